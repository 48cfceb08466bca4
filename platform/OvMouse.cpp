#include "platform/OvMouse.h"

#include <cstring>

#include "platform/CocoaGame.h"
#include "platform/OvMouseLook.h"
#include "runtime/OvApp.h"

namespace
{
float s_fWindowManagerWidth = 0.0f;
float s_fWindowManagerHeight = 0.0f;

float FloatOf(uint32_t uiBits)
{
    float f = 0.0f;
    std::memcpy(&f, &uiBits, sizeof(f));
    return f;
}

// Mouse look asked for since the last Update.
bool s_bMouseLookWanted = false;

const OvInputButtonMapEntry s_aButtonMap[3] = {{1, 32}, {2, 16}, {4, 64}};
const OvInputAnalogMapEntry s_aAnalogMap[5] = {{0, 0}, {1, 3}, {2, 1}, {3, 4}, {4, 2}};
}  // namespace

void OvMouse::SetVirtualScreenSize(float fWidth, float fHeight)
{
    s_fWindowManagerWidth = fWidth;
    s_fWindowManagerHeight = fHeight;
}

OvMouse::OvMouse()
{
    if (OvApp* pApp = OvGetApp())
        pApp->SetMouse(this);
    m_ButtonNames.Add(OvString("Left"));
    m_ButtonNames.Add(OvString("Middle"));
    m_ButtonNames.Add(OvString("Right"));
    m_AnalogNames.Add(OvString("Horizontal-Abs"));
    m_AnalogNames.Add(OvString("Horizontal-Rel"));
    m_AnalogNames.Add(OvString("Vertical-Abs"));
    m_AnalogNames.Add(OvString("Vertical-Rel"));
    m_AnalogNames.Add(OvString("Wheel"));
}

OvMouse::~OvMouse()
{
    if (OvApp* pApp = OvGetApp())
        if (pApp->GetMouse() == static_cast<OvPlatformEventSink*>(this))
            pApp->SetMouse(nullptr);
    m_fX = m_fDX = m_fY = m_fDY = m_fWheel = 0.0f;
    m_uiButtons = 0;
}

void OvMouse::InitMappings()
{
    SetMappings(s_aButtonMap, 3, s_aAnalogMap, 5);
}

void OvRequestMouseLook()
{
    s_bMouseLookWanted = true;
}

void OvMouse::Update()
{
    CocoaGame_SetCursorVisible(0);
    // The wish of the frame before: held while the player is in the room,
    // given back the first frame a screen comes up.
    const bool bWasHeld = CocoaGame_IsMouseLook() != 0;
    CocoaGame_SetMouseLook(s_bMouseLookWanted ? 1 : 0);
    s_bMouseLookWanted = false;
    // Where the pointer stands now, as the window opens, gets the focus back or
    // gives a held pointer back: no motion may come for a long while, and a
    // screen draws its pointer, and takes a click, from its first frame.
    if (!m_bPositionKnown || (bWasHeld && !CocoaGame_IsMouseLook()))
        ReadPointerPosition();
    ApplyPointerState();
}

void OvMouse::ReadPointerPosition()
{
    float fX = 0.0f, fY = 0.0f;
    if (!CocoaGame_ReadPointerPosition(&fX, &fY))
        return;
    TakeEventPosition(int32_t(fX), int32_t(fY));
    m_bPositionKnown = true;
}

void OvMouse::ApplyPointerState()
{
    const float afValues[5] = {m_fX, m_fDX, m_fY, m_fDY, m_fWheel};
    const uint32_t uiHeldBefore = m_uiHeld;
    // A button pressed since the last frame is a new press, even when it was
    // held through a clear and let go in between.
    for (uint32_t i = 0; i < m_uiButtonMapCount; ++i)
        if (m_aButtonMap[i].m_uiRawMask & m_uiFreshDown)
            m_uiSwallowed &= ~m_aButtonMap[i].m_uiEngineBits;
    ApplyRawState(m_uiButtons | m_uiFreshDown, afValues);
    // A button held in the last frame, let go and pressed again since: released
    // and pressed in this one.
    for (uint32_t i = 0; i < m_uiButtonMapCount; ++i)
        if ((m_aButtonMap[i].m_uiRawMask & m_uiFreshDown) && (m_aButtonMap[i].m_uiEngineBits & uiHeldBefore))
        {
            m_uiPressed |= m_aButtonMap[i].m_uiEngineBits;
            m_uiReleased |= m_aButtonMap[i].m_uiEngineBits;
        }
    m_uiFreshDown = 0;
    m_fDX = m_fDY = m_fWheel = 0.0f;
}

void OvMouse::GetPosition(float* pfX, float* pfY) const
{
    if (pfX)
        *pfX = m_fX;
    if (pfY)
        *pfY = m_fY;
}

void OvMouse::SetPosition(float fX, float fY)
{
    m_fX = fX;
    m_fY = fY;
}

void OvMouse::SetCursorVisible(int bVisible)
{
    m_bCursorVisible = bVisible ? 1 : 0;
    CocoaGame_SetCursorVisible(m_bCursorVisible);
}

void OvMouse::TakeEventPosition(int32_t iX, int32_t iY)
{
    const CocoaGameVideoConfig* pConfig = CocoaGame_GetVideoConfig();
    const float fModeWidth = pConfig ? float(pConfig->mode.width) : 0.0f;
    const float fModeHeight = pConfig ? float(pConfig->mode.height) : 0.0f;
    const float fWmWidth = s_fWindowManagerWidth > 0.0f ? s_fWindowManagerWidth : fModeWidth;
    const float fWmHeight = s_fWindowManagerHeight > 0.0f ? s_fWindowManagerHeight : fModeHeight;
    // Without a video mode there is no scale; the position stays as it was
    // rather than turning into a division by zero.
    if (fModeWidth <= 0.0f || fModeHeight <= 0.0f)
        return;
    m_fX = float(iX) / fModeWidth * fWmWidth;
    m_fY = (fModeHeight - float(iY)) / fModeHeight * fWmHeight;
}

void OvMouse::HandlePlatformEvent(const OvPlatformEvent* pEvent)
{
    if (!pEvent)
        return;
    // m_auiData[0] is the modifier mask; the payload follows.
    const uint32_t* puiPayload = &pEvent->m_auiData[1];
    switch (pEvent->m_iKind)
    {
    case OV_PLATFORM_EVENT_MOUSE_MOVE:
        TakeEventPosition(int32_t(puiPayload[0]), int32_t(puiPayload[1]));
        m_bPositionKnown = true;
        m_fDX += FloatOf(puiPayload[2]);
        m_fDY += FloatOf(puiPayload[3]);
        break;
    case OV_PLATFORM_EVENT_MOUSE_DOWN:
    {
        // The press is where the system pointer is, even with no motion since a
        // move request put the position elsewhere: what it hits is tested there.
        TakeEventPosition(int32_t(puiPayload[0]), int32_t(puiPayload[1]));
        const uint32_t uiBit = 1u << (puiPayload[2] & 31);
        if (!(m_uiButtons & uiBit))
            m_uiFreshDown |= uiBit;
        m_uiButtons |= uiBit;
        break;
    }
    case OV_PLATFORM_EVENT_MOUSE_UP:
        m_uiButtons &= ~(1u << (puiPayload[2] & 31));
        break;
    case OV_PLATFORM_EVENT_SCROLL:
        m_fWheel += FloatOf(puiPayload[1]);
        break;
    case OV_PLATFORM_EVENT_DEACTIVATED:
        m_uiButtons = m_uiFreshDown = 0;
        break;
    case OV_PLATFORM_EVENT_ACTIVATED:
        m_uiButtons = m_uiFreshDown = 0;
        // The pointer came back from another window: read where it stands.
        m_bPositionKnown = false;
        break;
    default:
        break;
    }
}
