// The toolkit window: the close button, the update of its children and the
// drawing of its frame.
#include "tools/overlay/OvRosWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OvVector3.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "tools/overlay/OvRosWidgets.h"

namespace
{
// Builds a window whose panel, borders and round buttons are drawn as coloured triangles through
// the prim manager. The constructor adds a close button as the first child; Update runs the
// children's hit tests and picks the frame colours, and Draw sets the window's transform, draws
// title, frame and children, and resets it. The frame corners and round buttons share DrawFan, and
// the filled shapes end in AddShapes. Children are cast to OvRosWidgetBase unchecked, so nothing
// else may be added.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kCornerSegments = 15;

// Each byte halved, truncated.
constexpr uint32_t Halved(uint32_t uiColour)
{
    // The mask clears the bit a byte receives from its upper neighbour: 0xFFFF0000 shifts to
    // 0x7FFF8000 and becomes 0x7F7F0000.
    return (uiColour >> 1) & 0x7F7F7F7Fu;
}

// Draws nothing if there is no manager, no index or AddPrims refuses. Indices must come in threes,
// since a third of their count is committed as the triangle count.
void AddShapes(const OvVector3* pPositions, const uint32_t* puiColours, const uint16_t* puiIndices,
               uint32_t uiIndices, uint32_t uiVertices)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims || uiIndices == 0)
        return;
    // Drawn with the debug material itself: a pooled per-call copy takes only
    // its state words and keeps whatever stages its last user left on it.
    OvPrimHandle handle;
    if (!pPrims->AddPrims(pPrims->GetDebugMaterial(), OV_PRIM_TRIANGLE_LIST, uiIndices, uiVertices, &handle,
                          OV_PRIM_LIST_OVERLAY))
        return;
    std::memcpy(handle.GetPositions(), pPositions, uiVertices * sizeof(OvVector3));
    std::memcpy(handle.GetColours(), puiColours, uiVertices * sizeof(uint32_t));
    uint16_t* puiOut = handle.GetIndices();
    // The caller's indices count from its own first vertex; with m_uiFirstVertex at 100, index 2
    // becomes 102. The sum must fit in 16 bits.
    for (uint32_t i = 0; i < uiIndices; ++i)
        puiOut[i] = uint16_t(handle.m_uiFirstVertex + puiIndices[i]);
    pPrims->CommitPrims(handle, uiVertices, uiIndices / 3, -1);
}
}  // namespace

OvRosWindow::OvRosWindow()
{
    m_uiHoverColour = 0x80EFFFEFu;
    auto* pClose = new OvRosWidgetWedge;
    // The button is drawn at x0 + width + position.x, so its centre lies 10 units in from x0 and
    // 10 below the top.
    pClose->SetPosition(OvVector4{10.0f - m_Rect.width, -10.0f, -0.001f, 0.0f});
    pClose->m_NormalPair = OvRosColourPair{Halved(0xFFFF0000u), Halved(0x00FF0000u)};
    pClose->m_HoverPair = OvRosColourPair{0xFFFF0000u, 0x00FF0000u};
    pClose->m_SelectedPair = pClose->m_HoverPair;
    pClose->m_CurrentPair = pClose->m_NormalPair;
    pClose->m_iCommand = 1;
    // Its hit square where it will be drawn, so a press before the first frame
    // cannot land on a square around the window's origin.
    pClose->PlaceInParent(*this);
    AddChild(pClose);
}

OvRosWidgetWedge* OvRosWindow::GetCloseButton() const
{
    // Holds while the button added by the constructor stays the first child.
    return static_cast<OvRosWidgetWedge*>(GetChild(0));
}

void OvRosWindow::Update()
{
    OvRosWindowBase::Update();
    // The count is read on each pass, so a child's command that shortens the list does not send
    // the loop past its end.
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        static_cast<OvRosWidgetBase*>(GetChild(i))->UpdateWidget(this);
    m_CurrentPair = PickByState(m_NormalPair, m_HoverPair, m_SelectedPair);
}

void OvRosWindow::Draw()
{
    if (!HasFlag(OV_ROS_WB_VISIBLE))
        return;
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (pPrims)
        pPrims->SetTransform(m_Transform);
    DrawTitle();
    DrawFrame();
    // Selected button lines send their commands from DrawWidget, so OnCommand, and with it a
    // profile save or reload, can run in the middle of this loop.
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        static_cast<OvRosWidgetBase*>(GetChild(i))->DrawWidget(this);
    if (pPrims)
    {
        pPrims->ClearClipRect();
        pPrims->ResetTransform();
    }
}

void OvRosWindow::DrawBackground()
{
    // y0 is the top edge and the body extends down from it. The two triangles share the diagonal
    // from corner 0 to corner 2.
    const OvRosRect& r = m_Rect;
    const OvVector3 aCorners[4] = {{r.x0 + r.width, r.y0, 0.0f},
                                   {r.x0, r.y0, 0.0f},
                                   {r.x0, r.y0 - r.height, 0.0f},
                                   {r.x0 + r.width, r.y0 - r.height, 0.0f}};
    const uint32_t c = m_uiCurrentColour;
    const uint32_t auiColours[4] = {c, c, c, c};
    const uint16_t auiIndices[6] = {0, 1, 2, 2, 3, 0};
    AddShapes(aCorners, auiColours, auiIndices, 6, 4);
}

void OvRosWindow::DrawFrame()
{
    DrawBackground();

    // The bands lie around the window's origin, which the default rectangle
    // is centred on.
    const float hw = m_Rect.width * 0.5f;
    const float hh = m_Rect.height * 0.5f;
    const float bw = m_fBorderWidth;
    const float bh = m_fBorderHeight;
    const uint32_t A = m_CurrentPair.a;
    const uint32_t B = m_CurrentPair.b;
    const OvVector3 aBands[16] = {
        {hw, hh + bh, 0.0f},  {-hw, hh + bh, 0.0f},  {-hw, hh, 0.0f},       {hw, hh, 0.0f},
        {hw, -hh, 0.0f},      {-hw, -hh, 0.0f},      {-hw, -hh - bh, 0.0f}, {hw, -hh - bh, 0.0f},
        {hw, hh, 0.0f},       {hw, -hh, 0.0f},       {hw + bw, -hh, 0.0f},  {hw + bw, hh, 0.0f},
        {-hw, -hh, 0.0f},     {-hw, hh, 0.0f},       {-hw - bw, hh, 0.0f},  {-hw - bw, -hh, 0.0f},
    };
    // A lies along the panel and B along the outer edge, so the colour blends outwards across each
    // band.
    const uint32_t auiBandColours[16] = {B, B, A, A, A, A, B, B, A, A, B, B, A, A, B, B};
    uint16_t auiBandIndices[24];
    const uint16_t auiQuad[6] = {0, 1, 2, 2, 3, 0};
    // Each band owns four vertices: q = 2 gives the indices 8, 9, 10, 10, 11, 8.
    for (uint16_t q = 0; q < 4; ++q)
        for (uint16_t i = 0; i < 6; ++i)
            auiBandIndices[6 * q + i] = uint16_t(4 * q + auiQuad[i]);
    AddShapes(aBands, auiBandColours, auiBandIndices, 24, 16);

    // In DrawFan angle 0 points up and rising angles turn towards -x, so 0 to 90 fills the corner
    // at (-hw, hh). A quarter turn in 15 segments is 6 degrees each.
    const struct
    {
        float x, y, fStart, fEnd;
    } aCorners[4] = {{hw, hh, 270.0f, 360.0f}, {-hw, hh, 0.0f, 90.0f}, {-hw, -hh, 90.0f, 180.0f},
                     {hw, -hh, 180.0f, 270.0f}};
    for (const auto& c : aCorners)
        DrawFan(OvVector4{c.x, c.y, 0.0f, 0.0f}, c.fStart, c.fEnd, bw, kCornerSegments, A, B);

    // The line lies 20 below the top. It takes the normal pair, so hovering does not change it,
    // and its top colour byte is forced to 0xFF.
    if (OvDebugManager* pDraw = OvDebugManager::Get())
        pDraw->DrawLineTwoColour(m_NormalPair.b | 0xFF000000u, m_NormalPair.a | 0xFF000000u,
                                 OvVector4{hw, hh - 20.0f, 0.0f, 0.0f}, OvVector4{-hw, hh - 20.0f, 0.0f, 0.0f},
                                 nullptr);
}

void OvRosWindow::DrawFan(const OvVector4& rCentre, float fStart, float fEnd, float fRadius, uint32_t uiSegments,
                          uint32_t uiCentre, uint32_t uiRim)
{
    // The local arrays hold OV_ROS_FAN_MAX_SEGMENTS triangles, so the count is clamped. A count of
    // 0 returns before the division by uiSegments.
    const uint32_t n = std::min(uiSegments, OV_ROS_FAN_MAX_SEGMENTS);
    if (n == 0)
        return;
    // The step of the segments asked for: a clamped fan stops short of its end.
    const float fStep = (fEnd - fStart) / float(uiSegments);
    OvVector3 aPositions[3 * OV_ROS_FAN_MAX_SEGMENTS];
    uint32_t auiColours[3 * OV_ROS_FAN_MAX_SEGMENTS];
    uint16_t auiIndices[3 * OV_ROS_FAN_MAX_SEGMENTS];
    for (uint32_t i = 0; i < n; ++i)
    {
        const float a0 = (fStart + float(i) * fStep) * kDegreesToRadians;
        // The same expression gives the next segment's start angle, so neighbouring triangles meet
        // without a gap.
        const float a1 = (fStart + float(i + 1) * fStep) * kDegreesToRadians;
        aPositions[3 * i] = OvVector3(rCentre.x, rCentre.y, rCentre.z);
        aPositions[3 * i + 1] =
            OvVector3(rCentre.x - fRadius * std::sin(a0), rCentre.y + fRadius * std::cos(a0), rCentre.z);
        aPositions[3 * i + 2] =
            OvVector3(rCentre.x - fRadius * std::sin(a1), rCentre.y + fRadius * std::cos(a1), rCentre.z);
        auiColours[3 * i] = uiCentre;
        auiColours[3 * i + 1] = uiRim;
        auiColours[3 * i + 2] = uiRim;
        for (uint32_t k = 0; k < 3; ++k)
            auiIndices[3 * i + k] = uint16_t(3 * i + k);
    }
    AddShapes(aPositions, auiColours, auiIndices, 3 * n, 3 * n);
}
