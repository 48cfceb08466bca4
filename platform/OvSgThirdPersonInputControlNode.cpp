/*
 * Sums the held keys, mouse and pad readings of the definition's bindings into one inputState per
 * frame and passes it to the parent. Update runs the three steps, and each reads its own index
 * range of every binding block: movement first, then look, then actions. All three fetch a
 * binding's value through ValueOf, which finds the device through DeviceOf, so a missing device or
 * switched-off input drops out there. Movement is also turned by the camera's heading and carries
 * keyRamp over from frame to frame; the rest is worked out afresh.
 */
#include "platform/OvSgThirdPersonInputControlNode.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvMatrix44.h"
#include "core/OvSgTransformNode.h"
#include "platform/OvDefThirdPersonInputControlNode.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvPlayerInputOptions.h"
#include "platform/OvPointerMode.h"
#include "runtime/OvApp.h"
#include "runtime/OvNeighbourInterfaces.h"

OV_RTTI OvSgThirdPersonInputControlNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgThirdPersonInputControlNode",
                                                &OvSgNode::s_Rtti, OvMakeClassId("OICS"), 0,
                                                464 /* stored size */, &g_pAdventureGameManagerSlot,
                                                &OvNewObject<OvSgThirdPersonInputControlNode>);

namespace
{
// Length at or below which a vector counts as zero, both in Normalise3 and in the final test on
// the move vector.
constexpr float kEpsilon = 1.1920929e-7f;

// The device numbers as bindings store them. For any other number DeviceOf answers null, so
// ValueOf skips the binding.
enum : uint32_t
{
    kDeviceMouse = 1,
    kDeviceKeyboard = 2,
    kDevicePad = 3,
};

// Works in place and leaves a vector that is too short as it is, which avoids a division by zero;
// callers cannot assume unit length afterwards.
void Normalise3(float* pf)
{
    const float fLength = std::sqrt(pf[0] * pf[0] + pf[1] * pf[1] + pf[2] * pf[2]);
    if (fLength > kEpsilon)
    {
        pf[0] /= fLength;
        pf[1] /= fLength;
        pf[2] /= fLength;
    }
}
}  // namespace

namespace
{
// Looked up anew on each call, so no camera manager pointer outlives its use. Null without an
// application or a camera manager, which callers must test for.
OvCameraManagerInterface* Cameras()
{
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<OvCameraManagerInterface*>(pApp->GetCachedManager(OvCached_Camera)) : nullptr;
}

// A camera's world matrix this frame, the identity without the camera.
OvMatrix44 CameraWorld(const OvSgTransformNode* pCamera)
{
    return pCamera ? pCamera->WorldMatrix() : OvMatrix44();
}
}  // namespace

OvSgThirdPersonInputControlNode::OvSgThirdPersonInputControlNode() = default;

OvSgThirdPersonInputControlNode::~OvSgThirdPersonInputControlNode() = default;

// The icon names are set even when no attribute root is given. The attributes are added only when
// the object's own class is this one, so a derived class does not get them from here.
void OvSgThirdPersonInputControlNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAdventureGame.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAdventureGame.bmp";
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    // The value type and the editor widget share one word, with the widget bits shifted above the
    // type. The check boxes therefore edit whole 32-bit fields, which is why the invert flags are
    // not bool.
    const uint32_t uiCheckBox = ATTR_TYPE_U32 | (ATTR_WIDGET_FLAG_BIT << ATTR_WIDGET_SHIFT);
    decl.Add("CamInvertX_Mouse", uiCheckBox, &m_bCamInvertX_Mouse);
    decl.Add("CamInvertY_Mouse", uiCheckBox, &m_bCamInvertY_Mouse);
    decl.Add("CamInvertX_Keys", uiCheckBox, &m_bCamInvertX_Keys);
    decl.Add("CamInvertY_Keys", uiCheckBox, &m_bCamInvertY_Keys);
    decl.Add("CamInvertX_Gamepad", uiCheckBox, &m_bCamInvertX_Gamepad);
    decl.Add("CamInvertY_Gamepad", uiCheckBox, &m_bCamInvertY_Gamepad);
    decl.Add("ComboTest", ATTR_TYPE_U32 | (ATTR_WIDGET_ENUM << ATTR_WIDGET_SHIFT), &ComboTest);
    decl.Add("m_fKeyDirectionMul", ATTR_TYPE_F32, &m_fKeyDirectionMul);
    decl.Add("m_fMouseDirectionMul", ATTR_TYPE_F32, &m_fMouseDirectionMul);
    decl.Add("m_fGamePadDirectionMul", ATTR_TYPE_F32, &m_fGamePadDirectionMul);
}

int OvSgThirdPersonInputControlNode::CreateRuntimeData()
{
    if (OvCameraManagerInterface* pCameras = Cameras())
        pCameras->SetDefaultCameraFov(65.0f, 65.0f);
    return 1;
}

// Asks the input manager singleton first and falls back to the application's cached manager. Mouse
// and keyboard come from slot 0; only the pad has a selectable slot.
OvInputDevice* OvSgThirdPersonInputControlNode::DeviceOf(uint32_t uiDevice) const
{
    auto* pInput = dynamic_cast<OvInputManagerBase*>(OvInputManager::s_pInstance);
    if (!pInput)
    {
        OvApp* pApp = OvGetApp();
        pInput = pApp ? dynamic_cast<OvInputManagerBase*>(pApp->GetCachedManager(OvCached_Input)) : nullptr;
    }
    if (!pInput)
        return nullptr;
    switch (uiDevice)
    {
    case kDeviceMouse: return pInput->m_apMice[0];
    case kDeviceKeyboard: return pInput->m_apKeyboards[0];
    // ComboTest is an editable attribute, so it is checked against the table size before it is
    // used as an index; a value out of range reads as no pad.
    case kDevicePad: return ComboTest < OvInputManagerBase::kTableSize ? pInput->m_apGamepads[ComboTest] : nullptr;
    default: return nullptr;
    }
}

// False means the binding does not count at all; true with both results 0 means the device is
// there but at rest. The results are cleared first, so they are defined on every return.
bool OvSgThirdPersonInputControlNode::ValueOf(uint32_t uiDevice, int32_t iElement, uint32_t uiAnalog, float fScaleX,
                                              float fScaleY, float& rfX, float& rfY) const
{
    rfX = rfY = 0.0f;
    // Element -1 marks an unbound slot and must be caught before the casts to unsigned below.
    if (iElement == -1)
        return false;
    OvInputDevice* pDevice = DeviceOf(uiDevice);
    if (!pDevice)
        return false;
    const OvApp* pApp = OvGetApp();
    // Input is refused only when an application exists and its input flag is clear; without an
    // application the reading goes on.
    if (pApp && !(pApp->m_uiAppFlags & OV_APP_INPUT))
        return false;
    if (uiAnalog)
    {
        // One reading feeds both axes, and the scales choose the direction: 0.5 with scales (0,
        // -1) gives (0, -0.5).
        const float v = pDevice->GetAnalog(uint32_t(iElement));
        rfX = v * fScaleX;
        rfY = v * fScaleY;
    }
    else if (pDevice->IsHeld(uint32_t(iElement)))
    {
        // A held key or button yields the scales themselves, so a key with scales (0, 1) reads (0,
        // 1) while down.
        rfX = fScaleX;
        rfY = fScaleY;
    }
    return true;
}

// On the early return the parent is handed nothing and keyRamp stands still. The hand-over comes
// last because the three steps before it fill different fields of the same record.
void OvSgThirdPersonInputControlNode::Update()
{
    auto* pDefinition = dynamic_cast<OvDefThirdPersonInputControlNode*>(GetDefinition());
    auto* pActor = dynamic_cast<OvThirdPersonControlTarget*>(GetParent());
    if (!pDefinition || !pActor || pActor->GetAnimationControllerLink() == 0)
        return;
    UpdateActions();
    UpdateLook();
    UpdateMovement();
    pActor->TakeInputState(&inputState);
}

void OvSgThirdPersonInputControlNode::UpdateActions()
{
    // Both arrays are cleared before the definition is looked up, so a missing definition gives no
    // actions instead of last frame's.
    for (float& f : inputState.pressed)
        f = 0.0f;
    for (float& f : inputState.held)
        f = 0.0f;
    auto* pDefinition = dynamic_cast<OvDefThirdPersonInputControlNode*>(GetDefinition());
    if (!pDefinition)
        return;
    // Every block adds to the same totals, so several bindings of one action work side by side.
    for (const auto& block : pDefinition->bindings)
    {
        for (uint32_t a = 0; a < OvDefThirdPersonInputControlNode::kActionCount; ++a)
        {
            const ThirdPersonBinding& b = block[OvDefThirdPersonInputControlNode::kActionFirst + a];
            float vx = 0.0f;
            float vy = 0.0f;
            if (!ValueOf(b.device, b.element, b.analog, b.scaleX, b.scaleY, vx, vy))
                continue;
            // An analogue element has no moment of being pressed, so its value goes into both
            // arrays and pressed stays up as long as the element is deflected.
            if (b.analog)
            {
                inputState.pressed[a] += vx;
                inputState.held[a] += vx;
            }
            else
            {
                // Not null here: ValueOf has just answered true for this device number, which
                // needs the same lookup to succeed.
                OvInputDevice* pDevice = DeviceOf(b.device);
                if (pDevice->WasPressed(uint32_t(b.element)))
                    inputState.pressed[a] += b.scaleX;
                if (pDevice->IsHeld(uint32_t(b.element)))
                    inputState.held[a] += b.scaleX;
            }
        }
    }
    for (uint32_t a = 0; a < OvDefThirdPersonInputControlNode::kActionCount; ++a)
    {
        // Two buttons held for one action sum to 2 and are cut to 1; a sum below zero from
        // negative scales becomes 0.
        inputState.pressed[a] = std::fmin(std::fmax(inputState.pressed[a], 0.0f), 1.0f);
        inputState.held[a] = std::fmin(std::fmax(inputState.held[a], 0.0f), 1.0f);
    }
}

namespace
{
// The pad's dead zone: short deflections, and any while the pointer was used last, read nothing.
void PadDeadZone(float& rfX, float& rfY)
{
    // The length is taken for each binding separately, after its scales. With scales (1, 0) a
    // reading of 0.3 becomes 0, while 0.5 passes unchanged and is not stretched to start from
    // zero.
    if (std::sqrt(rfX * rfX + rfY * rfY) < 0.4f || g_bPointerMode != 0)
        rfX = rfY = 0.0f;
}
}  // namespace

void OvSgThirdPersonInputControlNode::UpdateLook()
{
    auto* pDefinition = dynamic_cast<OvDefThirdPersonInputControlNode*>(GetDefinition());
    if (!pDefinition)
        return;
    // Sensitivity 2 is neutral: 0 gives 0.5, 2 gives 1 and 4 gives 1.5. The cast comes before the
    // subtraction, since an unsigned 0 or 1 minus 2 would wrap round.
    const float a = (float(OvGetPlayerInputOptions().m_uiMouseSensitivity) - 2.0f) * 0.25f + 1.0f;
    float fLookX = 0.0f;
    float fLookY = 0.0f;
    for (const auto& block : pDefinition->bindings)
    {
        for (uint32_t e = OvDefThirdPersonInputControlNode::kLookFirst;
             e < OvDefThirdPersonInputControlNode::kActionFirst; ++e)
        {
            const ThirdPersonBinding& b = block[e];
            float vx = 0.0f;
            float vy = 0.0f;
            if (!ValueOf(b.device, b.element, b.analog, b.scaleX, b.scaleY, vx, vy))
                continue;
            float m = 0.0f;
            uint32_t bInvertX = 0;
            uint32_t bInvertY = 0;
            switch (b.device)
            {
            case kDeviceMouse:
                m = a * m_fMouseDirectionMul;
                bInvertX = m_bCamInvertX_Mouse;
                bInvertY = m_bCamInvertY_Mouse;
                break;
            case kDeviceKeyboard:
                m = m_fKeyDirectionMul;
                bInvertX = m_bCamInvertX_Keys;
                bInvertY = m_bCamInvertY_Keys;
                break;
            case kDevicePad:
                // The dead zone comes before the multiplier, so neither the sensitivity nor
                // m_fGamePadDirectionMul shifts its threshold.
                PadDeadZone(vx, vy);
                m = a * m_fGamePadDirectionMul;
                bInvertX = m_bCamInvertX_Gamepad;
                bInvertY = m_bCamInvertY_Gamepad;
                break;
            // ValueOf has already turned away other device numbers, so this is only a backstop.
            default: continue;
            }
            fLookX += (bInvertX ? -m : m) * vx;
            // With neutral sensitivity and the default multiplier 0.05, a mouse reading of 10
            // gives 0.5 here and -0.5 after the flip below; with the invert flag set it ends as
            // 0.5.
            float fY = (bInvertY ? -m : m) * vy;
            // The mouse's y grows downwards on screen.
            if (b.device == kDeviceMouse)
                fY = -fY;
            fLookY += fY;
        }
    }
    inputState.look[0] = fLookX;
    inputState.look[1] = fLookY;
    inputState.look[2] = 0.0f;
    inputState.look[3] = 0.0f;
}

void OvSgThirdPersonInputControlNode::UpdateMovement()
{
    // Only the two move vectors are reset. cameraForward and cameraRight are written when there is
    // movement and otherwise keep their last values.
    std::memset(inputState.move, 0, sizeof(inputState.move));
    std::memset(inputState.inputMove, 0, sizeof(inputState.inputMove));
    auto* pDefinition = dynamic_cast<OvDefThirdPersonInputControlNode*>(GetDefinition());
    if (!pDefinition)
        return;
    // The value keyRamp heads for this frame: 1 while a keyboard movement binding is held, else 0.
    float k = 0.0f;
    float fInX = 0.0f;
    float fInZ = 0.0f;
    float fKeyX = 0.0f;
    float fKeyZ = 0.0f;
    for (const auto& block : pDefinition->bindings)
    {
        for (uint32_t e = OvDefThirdPersonInputControlNode::kMoveFirst; e < OvDefThirdPersonInputControlNode::kLookFirst;
             ++e)
        {
            const ThirdPersonBinding& b = block[e];
            float vx = 0.0f;
            float vy = 0.0f;
            if (!ValueOf(b.device, b.element, b.analog, b.scaleX, b.scaleY, vx, vy))
                continue;
            if (b.device == kDeviceKeyboard)
            {
                if (vx * vx + vy * vy > 0.001f)
                    k = 1.0f;
                // Keys are summed apart because only they are faded. Opposite keys cancel in the
                // sum but still hold the target at 1, so the ramp keeps rising.
                fKeyX += vx;
                fKeyZ += vy;
                continue;
            }
            if (b.device == kDevicePad)
            {
                // The dead zone judges the value before the multiplier; with the default 2, a
                // deflection of 0.5 already gives full movement.
                PadDeadZone(vx, vy);
                vx *= m_fGamePadDirectionMul;
                vy *= m_fGamePadDirectionMul;
            }
            fInX += vx;
            fInZ += vy;
        }
    }
    // The keys fade in and out by game time, a tenth of the way each 1/60 s,
    // and the frame a key goes down already moves: counted per frame after
    // use, a slow machine's walk started several times slower and a short
    // press at a few frames a second did not move at all.
    const float fShare = 1.0f - std::pow(0.9f, GetDeltaTime() * 60.0f);
    // From 0, one step of 1/60 s gives 0.1 and one of 1/30 s gives 1 - 0.81 = 0.19, the same as
    // two short steps (0.1 + 0.9 * 0.1).
    keyRamp = std::fmin(std::fmax(keyRamp + (k - keyRamp) * fShare, 0.0f), 1.0f);
    // The ramp scales this frame's key sum, so once the keys are up they add nothing at once; the
    // falling ramp only sets how strongly the next press begins.
    fInX += fKeyX * keyRamp * m_fKeyDirectionMul;
    fInZ += fKeyZ * keyRamp * m_fKeyDirectionMul;

    if (fInX * fInX + fInZ * fInZ > 1.0000001e-6f)
    {
        OvCameraManagerInterface* pCameras = Cameras();
        const OvMatrix44 debugWorld = CameraWorld(pCameras ? pCameras->GetDebugTransformCamera() : nullptr);
        const OvMatrix44 defaultWorld = CameraWorld(pCameras ? pCameras->GetDefaultTransformCamera() : nullptr);
        const float(*pWorld)[4] = pCameras && pCameras->IsDebugCameraOverride() ? debugWorld.m : defaultWorld.m;
        // Rows 2 and 0 are the camera's forward and right axes. Dropping y keeps the movement
        // level however far the camera is tilted.
        float f[3] = {pWorld[2][0], 0.0f, pWorld[2][2]};
        float r[3] = {pWorld[0][0], 0.0f, pWorld[0][2]};
        // Right is derived from the flattened forward, so the two stay perpendicular and of unit
        // length: forward (0, 0, 1) gives right (1, 0, 0).
        if (f[0] * f[0] + f[2] * f[2] >= 1.4210855e-14f)
        {
            Normalise3(f);
            r[0] = f[2];
            r[2] = -f[0];
        }
        else
        {
            // A camera looking straight up or down has no level forward part, so the right axis is
            // used and forward is derived from it by the inverse turn.
            Normalise3(r);
            f[0] = -r[2];
            f[2] = r[0];
        }
        float* pMove = inputState.move;
        // With the camera facing +x, forward is (1, 0, 0) and right is (0, 0, -1), so input x = 1
        // alone moves along -z.
        pMove[0] = f[0] * fInZ + r[0] * fInX;
        pMove[1] = 0.0f;
        pMove[2] = f[2] * fInZ + r[2] * fInX;
        pMove[3] = 0.0f;
        // The rows handed on are the debug camera's, whichever camera gave the axes.
        for (int i = 0; i < 3; ++i)
        {
            inputState.cameraForward[i] = debugWorld.m[2][i];
            inputState.cameraRight[i] = debugWorld.m[0][i];
        }
        inputState.cameraForward[3] = 0.0f;
        inputState.cameraRight[3] = 0.0f;

        // Length is capped at 1 but never raised: input (1, 1) comes out about 0.71 on each axis,
        // while a slight stick deflection keeps its slower speed.
        const float fMoveSq = pMove[0] * pMove[0] + pMove[2] * pMove[2];
        if (std::sqrt(fMoveSq) <= kEpsilon)
            pMove[0] = pMove[2] = 0.0f;
        else if (fMoveSq > 1.0f)
            Normalise3(pMove);
        // The same input before the camera turn, capped in the same way; elements 1 and 3 stay 0
        // from the clearing above.
        inputState.inputMove[0] = fInX;
        inputState.inputMove[2] = fInZ;
        if (fInX * fInX + fInZ * fInZ > 1.0f)
            Normalise3(inputState.inputMove);
    }
}
