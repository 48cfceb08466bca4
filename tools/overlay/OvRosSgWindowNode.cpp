// The overlay window base: frame, background, status line, mouse move and resize,
// scroll and the child elements.
#include "tools/overlay/OvRosSgWindowNode.h"

#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"
#include "platform/OvMouse.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvROSScreenSpace.h"

// Gives overlay windows their glyph frame, background and status line, and turns mouse input into
// moves, resizes and events for child elements. Drawing uses coordinates in which the window's
// content spans the whole screen size W x H, while the window's rectangle and the pointer are in
// screen coordinates; ScreenToWindow converts between the two. A press records grab offsets and
// drag flags, the drag handler applies them to the rectangle, and the release clears the flags.
// DrawFrame also stores the close box that the next press is tested against, so hit testing
// follows the last drawn frame.
OV_RTTI OvRosSgWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosSgWindowNode", &OvSgWindowNode::s_Rtti,
                                  OvMakeClassId("ORWN"), 0, sizeof(OvRosSgWindowNode), &OvROSManager::s_pInstance,
                                  &OvNewObject<OvRosSgWindowNode>);

namespace
{
// One glyph quad of the overlay font over a local rectangle.
void DrawGlyphRect(const OvROSManager& rOverlay, uint8_t uiCode, float fX, float fY, float fW, float fH,
                   uint32_t uiColour)
{
    OvDebugManager* pDraw = OvDebugManager::Get();
    if (!pDraw)
        return;
    const float afUv[4] = {rOverlay.m_afCellU[uiCode], rOverlay.m_afCellV[uiCode], rOverlay.m_fCellWidth,
                           rOverlay.m_fCellHeight};
    const float afRect[4] = {fX, fY, fW, fH};
    pDraw->DrawGlyphQuad(afUv, afRect, uiColour, rOverlay.m_p2DMaterial);
}
}  // namespace

bool OvRosRectContains(const float* pfRect, float fX, float fY)
{
    // A negative extent reaches back from the start: start 10 with extent -4 covers 6 to 10. Both
    // ends count as inside, so two touching rectangles both contain their common edge.
    auto within = [](float fStart, float fExtent, float f) {
        const float fLow = fExtent < 0.0f ? fStart + fExtent : fStart;
        const float fHigh = fExtent < 0.0f ? fStart : fStart + fExtent;
        return f >= fLow && f <= fHigh;
    };
    return within(pfRect[0], pfRect[2], fX) && within(pfRect[1], pfRect[3], fY);
}

OvRosSgWindowNode::OvRosSgWindowNode()
{
    m_ChildElements.m_uiGrowStep = 1;
    // The leading blank keeps the first glyph cell of the status bar free, so the bar begins in
    // the column where the status text starts. No terminator is stored here; DrawStatusLine passes
    // the length itself.
    m_acHeaderBar[0] = ' ';
    std::memset(m_acHeaderBar + 1, 0x81, 119);
    std::memset(m_acBar, 0x81, 120);
    // Each meter holds 20 glyphs: ten equal ones, then five alternating pairs. The two meters
    // differ only in the pairs; i = 2 fills entries 14 and 15.
    std::memset(m_acMeterA, 0xA9, 10);
    std::memset(m_acMeterB, 0xA9, 10);
    for (int i = 0; i < 5; ++i)
    {
        m_acMeterA[10 + 2 * i] = char(0xAB);
        m_acMeterA[11 + 2 * i] = char(0xAA);
        m_acMeterB[10 + 2 * i] = char(0xAC);
        m_acMeterB[11 + 2 * i] = char(0xAD);
    }
}

OvRosSgWindowNode::~OvRosSgWindowNode()
{
    // The window owns its child elements. The array stores untyped pointers, so each must be cast
    // back to its class for delete to run the right destructor.
    for (uint32_t i = 0; i < m_ChildElements.m_uiCount; ++i)
    {
        delete static_cast<OvRosWindowElement*>(m_ChildElements.Get(i));
        m_ChildElements.m_ppItems[i] = nullptr;
    }
    m_ChildElements.m_uiCount = 0;
    // Storage that the array does not own must not be freed here; owned storage goes back through
    // std::free, so it has to come from the C allocator. The pointer and capacity are then cleared
    // so that no freed address stays behind.
    if (m_ChildElements.OwnsStorage())
        std::free(m_ChildElements.m_ppItems);
    m_ChildElements.m_ppItems = nullptr;
    m_ChildElements.m_uiCapacity = 0;
}

void OvRosSgWindowNode::Update()
{
    // The count is read again on each pass, so an element appended during an Update is updated in
    // the same pass. Null entries are skipped.
    for (uint32_t i = 0; i < m_ChildElements.m_uiCount; ++i)
        if (auto* pElement = static_cast<OvRosWindowElement*>(m_ChildElements.Get(i)))
            pElement->Update();
}

void OvRosSgWindowNode::DrawContents()
{
    // The order sets the layers: background below, children on it, frame and title on top.
    DrawBackground(1);
    RenderChildren();
    DrawFrame(1);
}

void OvRosSgWindowNode::RenderChildren()
{
    for (uint32_t i = 0; i < m_ChildElements.m_uiCount; ++i)
        if (auto* pElement = static_cast<OvRosWindowElement*>(m_ChildElements.Get(i)))
            pElement->Render();
}

uint32_t OvRosSgWindowNode::GetFrameColour() const
{
    return (m_uiBaseFlags & OV_ROS_FOCUSED) ? 0xFFFFFFFFu : 0x80FFFFFFu;
}

void OvRosSgWindowNode::DrawFrame(int bWithTitle)
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    // The scale must be refreshed before the glyph size is read, otherwise the frame would be laid
    // out with the size from an earlier call.
    pOverlay->UpdateGlyphScale();
    const float gw = pOverlay->GetGlyphWidth();
    const float gh = pOverlay->GetGlyphHeight();
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    const uint32_t uiColour = GetFrameColour();
    {
        OvROSScreenSpaceScope screen;
        // The edges stop one glyph short of each corner, which has its own glyph. With H = 1000
        // and gh = 20 the left edge runs from 20 to 980, where the bottom corner starts.
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_EDGE_LEFT, 0.0f, gh, gw, H - 2.0f * gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_EDGE_RIGHT, W - gw, gh, gw, H - 2.0f * gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_EDGE_BOTTOM, gw, H - gh, W - 2.0f * gw, gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_TITLE_MIDDLE, gw, 0.0f, W - 2.0f * gw, gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_TITLE_LEFT, 0.0f, 0.0f, gw, gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_TITLE_RIGHT, W - gw, 0.0f, gw, gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_CLOSE, W - gw, 0.0f, gw, gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_CORNER_BOTTOM_LEFT, 0.0f, H - gh, gw, gh, uiColour);
        DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_GRIP, W - gw, H - gh, gw, gh, uiColour);
    }
    // Kept in window coordinates, the same ones ScreenToWindow gives, and on the cell where the
    // close glyph was just drawn.
    m_CloseBox[0] = W - gw;
    m_CloseBox[1] = 0.0f;
    m_CloseBox[2] = gw;
    m_CloseBox[3] = gh;
    if (bWithTitle)
    {
        const char* pcTitle = GetNameOrDefault();
        const float afAt[4] = {gw, 0.0f, 0.0f, 0.0f};
        pOverlay->DrawDebugText(uiColour, afAt, OV_ROS_ALIGN_TOP_LEFT, pcTitle, int32_t(std::strlen(pcTitle)));
    }
}

void OvRosSgWindowNode::DrawBackground(int bFill)
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    // Done even when nothing is filled: a caller passing 0 still gets a current glyph size.
    pOverlay->UpdateGlyphScale();
    if (!bFill)
        return;
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    const float gh = pOverlay->GetGlyphHeight();
    OvROSScreenSpaceScope screen;
    // The fill starts below the title row, which DrawFrame covers with its own glyphs.
    DrawGlyphRect(*pOverlay, OV_ROS_GLYPH_BACKGROUND, 0.0f, gh, W, H - gh, GetFrameColour());
}

void OvRosSgWindowNode::DrawGradientBar(const float* pfPoint, float fWidth, float fHeight, uint32_t uiLeft,
                                        uint32_t uiRight)
{
    if (OvDebugManager* pDraw = OvDebugManager::Get())
    {
        OvROSScreenSpaceScope screen;
        pDraw->DrawGradientRect2D(pfPoint, fWidth, fHeight, uiLeft, uiRight);
    }
}

void OvRosSgWindowNode::DrawStatusLine(const char* pcText)
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    const float gw = pOverlay->GetGlyphWidth();
    const float gh = pOverlay->GetGlyphHeight();
    const float fY = H - gh - 3.0f;
    // The bar's length in glyphs; a glyph width of 0 (no scale yet) or a negative
    // count prints none.
    const float fCount = gw > 0.0f ? W / gw + 1.5f : 0.0f;
    // Both bounds are tested before the conversion because a float outside the integer's range
    // must not be cast; a NaN fails the tests too and prints nothing.
    const int32_t iCount = fCount > 0.0f && fCount < 2147483647.0f ? int32_t(uint32_t(fCount)) : 0;
    const float afBar[4] = {0.0f, fY, 0.0f, 0.0f};
    pOverlay->DrawDebugText(0xFFB0B0B0u, afBar, OV_ROS_ALIGN_TOP_LEFT, m_acHeaderBar, iCount);
    const float afText[4] = {gw, fY, 0.0f, 0.0f};
    pOverlay->DrawDebugText(0xFFFFFFFFu, afText, OV_ROS_ALIGN_TOP_LEFT, pcText, 1000);
}

void OvRosSgWindowNode::PointerPosition(OvMouse* pMouse, float* pfScreen) const
{
    // Without a mouse the position stays (0, 0), so the handlers go on as if the pointer were in
    // the screen's top left corner.
    pfScreen[0] = 0.0f;
    pfScreen[1] = 0.0f;
    if (pMouse)
        pMouse->GetPosition(&pfScreen[0], &pfScreen[1]);
}

void OvRosSgWindowNode::ScreenToWindow(const float* pfScreen, float* pfLocal) const
{
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    const float* pfRect = GetRect();
    // With W = 1000, a window at x = 200 that is 500 wide and the pointer at 450, this gives 1000
    // / 500 x 250 = 500, the middle. The rectangle's width and height are divisors and must not be
    // 0.
    pfLocal[0] = (W / pfRect[2]) * (pfScreen[0] - pfRect[0]);
    pfLocal[1] = (H / pfRect[3]) * (pfScreen[1] - pfRect[1]);
}

void OvRosSgWindowNode::ForwardMouse(const float* pfLocal, void (OvRosWindowElement::*pfnEvent)(const float*))
{
    // A focus element gets the event wherever the pointer is, so a drag begun on it can go on
    // outside its rectangle. Without one, each element with flag bit 0 set under the pointer gets
    // it, overlapping ones included.
    if (m_pFocusElement)
    {
        (m_pFocusElement->*pfnEvent)(pfLocal);
        return;
    }
    for (uint32_t i = 0; i < m_ChildElements.m_uiCount; ++i)
    {
        auto* pElement = static_cast<OvRosWindowElement*>(m_ChildElements.Get(i));
        if (pElement && (pElement->m_uiFlags & 1u) && OvRosRectContains(pElement->m_afRect, pfLocal[0], pfLocal[1]))
            (pElement->*pfnEvent)(pfLocal);
    }
}

void OvRosSgWindowNode::OnMouseDown(OvMouse* pMouse)
{
    float afScreen[2];
    PointerPosition(pMouse, afScreen);
    float afLocal[2];
    ScreenToWindow(afScreen, afLocal);
    // Closing only clears a flag; the node stays alive and the rest of the press is still handled.
    if (OvRosRectContains(m_CloseBox, afLocal[0], afLocal[1]))
        m_uiBaseFlags &= ~Bnf_ActiveRender;

    const float px = afScreen[0];
    const float py = afScreen[1];
    const float* pfRect = GetRect();
    const float x = pfRect[0];
    const float y = pfRect[1];
    const float w = pfRect[2];
    const float h = pfRect[3];
    // The distances from the pointer to the edges are kept so that the window does not jump when
    // the drag starts. With x = 100, w = 300 and the pointer at 395, the left grab is -295 and the
    // right grab 5.
    m_fGrabX = x - px;
    m_fGrabY = y - py;
    m_fRightGrab = x + w - px;
    m_fBottomGrab = y + h - py;
    m_uiDragFlags = 0;
    // A window that cannot be resized shifts in 0, so neither resize bit is set. A press near the
    // bottom right corner of a resizable one sets both, and both sizes follow the pointer.
    const uint32_t uiResizable = m_bResizable ? 1u : 0u;
    if (px > x + w - OV_ROS_GRAB_BAND)
        m_uiDragFlags |= uiResizable << 2;
    if (py > y + h - OV_ROS_GRAB_BAND)
        m_uiDragFlags |= uiResizable << 1;
    // Resizing goes before moving: the top band starts a move only when no resize bit was set, so
    // the top right corner of a resizable window changes its width.
    if (!(m_uiDragFlags & (OV_ROS_DRAG_WIDTH | OV_ROS_DRAG_HEIGHT)) && py < y + OV_ROS_GRAB_BAND)
        m_uiDragFlags = OV_ROS_DRAG_MOVE;

    ForwardMouse(afLocal, &OvRosWindowElement::OnMouseDown);
}

void OvRosSgWindowNode::OnMouseDrag(OvMouse* pMouse)
{
    float afScreen[2];
    PointerPosition(pMouse, afScreen);
    const float px = afScreen[0];
    const float py = afScreen[1];
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    const float* pfRect = GetRect();
    float x = pfRect[0];
    float y = pfRect[1];
    float w = pfRect[2];
    float h = pfRect[3];
    if (m_uiDragFlags & OV_ROS_DRAG_WIDTH)
    {
        // The left edge stays put: with x = 100 and a right grab of 5, a pointer at 450 gives a
        // width of 355. The grab is not changed at the minimum size, so the window grows again
        // only once the pointer is back at the edge.
        w = m_fRightGrab + px - x;
        if (w < OV_ROS_MIN_WINDOW_SIZE)
            w = OV_ROS_MIN_WINDOW_SIZE;
    }
    if (m_uiDragFlags & OV_ROS_DRAG_HEIGHT)
    {
        h = m_fBottomGrab + py - y;
        if (h < OV_ROS_MIN_WINDOW_SIZE)
            h = OV_ROS_MIN_WINDOW_SIZE;
    }
    if (m_uiDragFlags & OV_ROS_DRAG_MOVE)
    {
        x = px + m_fGrabX;
        y = py + m_fGrabY;
        // Kept on the screen; the grab follows the pointer so that the window
        // moves at once when the pointer comes back.
        if (x < 0.0f)
        {
            x = 0.0f;
            m_fGrabX = -px;
        }
        if (y < 0.0f)
        {
            y = 0.0f;
            m_fGrabY = -py;
        }
        // Tested after the left side, so for a window wider than the screen this one decides: its
        // right edge meets the screen's and x falls below 0.
        if (x + w > W)
        {
            x = W - w;
            m_fGrabX = x - px;
        }
        if (y + h > H)
        {
            y = H - h;
            m_fGrabY = y - py;
        }
    }
    // The new rectangle must be set before the conversion, which reads it; the elements then get
    // positions relative to where the window is now.
    SetRect(x, y, w, h);
    float afLocal[2];
    ScreenToWindow(afScreen, afLocal);
    ForwardMouse(afLocal, &OvRosWindowElement::OnMouseDrag);
}

void OvRosSgWindowNode::OnMouseUp(OvMouse* pMouse)
{
    m_uiDragFlags = 0;
    float afScreen[2];
    PointerPosition(pMouse, afScreen);
    float afLocal[2];
    ScreenToWindow(afScreen, afLocal);
    ForwardMouse(afLocal, &OvRosWindowElement::OnMouseUp);
}

void OvRosSgWindowNode::Scroll(float fDelta)
{
    // A positive delta counts only while the offset is below 0, so at 0 it changes nothing.
    // Negative deltas are added without a lower limit.
    if ((fDelta > 0.0f && m_fScrollOffset < 0.0f) || fDelta < 0.0f)
        m_fScrollOffset += fDelta;
}
