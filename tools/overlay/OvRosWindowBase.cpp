// The toolkit's root: pointer, hit test, selection and dragging, commands, and
// the 3D text every window and widget draws with.
#include "tools/overlay/OvRosWindowBase.h"

#include <cstring>

#include "core/OvNodeBase.h"
#include "core/OvVector3.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvSgWindowNode.h"
#include "tools/overlay/OvROSGlyphTrimTable.h"
#include "tools/overlay/OvROSManager.h"

OvVector4 OvRosPointer;

namespace
{
constexpr uint32_t kLeftButton = OV_ROS_MOUSE_PRIMARY;
// At 256 glyphs a batch holds 1024 vertices, so its own indices run from 0 to 1023 and fit in 16
// bits.
constexpr uint32_t kGlyphsPerBatch = 256;
constexpr float kCell = 16.0f;

bool Within(float fValue, float fStart, float fExtent)
{
    // A negative extent makes fStart the upper bound: fStart 10 with fExtent -4 accepts 6 to 10,
    // ends included.
    return fExtent >= 0.0f ? (fStart <= fValue && fValue <= fStart + fExtent)
                           : (fStart + fExtent <= fValue && fValue <= fStart);
}

// Glyph quads gathered in fixed buffers and submitted a batch at a time.
class GlyphBatch
{
public:
    GlyphBatch(const OvROSManager& rOverlay, OvPrimManager& rPrims, uint32_t uiColour)
        : m_rOverlay(rOverlay), m_rPrims(rPrims), m_uiColour(uiColour)
    {
    }
    // Sends the last, partly filled batch, so text is complete only once the object goes out of
    // scope.
    ~GlyphBatch() { Submit(); }
    // A copy would hold the same pending glyphs and submit them a second time from its own
    // destructor.
    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;

    void Add(uint8_t uiCode, const OvVector4& rPen)
    {
        // A full batch must go out before the writes below, which would otherwise run past the end
        // of the arrays.
        if (m_uiCount == kGlyphsPerBatch)
            Submit();
        // The start moves in by 0.001 and the size shrinks by the same amount, so the far edge
        // stays on the cell's edge: a cell at 0.5 with width 0.0625 is sampled from 0.501 to
        // 0.5625.
        const float u = m_rOverlay.m_afCellU[uiCode] + 0.001f;
        const float v = m_rOverlay.m_afCellV[uiCode] + 0.001f;
        const float s = m_rOverlay.m_fCellWidth - 0.001f;
        const uint32_t uiFirst = 4 * m_uiCount;
        // The pen is the glyph's top left corner as the viewer sees it. The corners go top left,
        // top right, bottom right, bottom left, and the UVs below must keep that order.
        m_aPositions[uiFirst + 0] = OvVector3(rPen.x, rPen.y, rPen.z);
        m_aPositions[uiFirst + 1] = OvVector3(rPen.x - kCell, rPen.y, rPen.z);
        m_aPositions[uiFirst + 2] = OvVector3(rPen.x - kCell, rPen.y - kCell, rPen.z);
        m_aPositions[uiFirst + 3] = OvVector3(rPen.x, rPen.y - kCell, rPen.z);
        const float afUvs[8] = {u, v, u + s, v, u + s, v + s, u, v + s};
        std::memcpy(&m_afUvs[2 * uiFirst], afUvs, sizeof(afUvs));
        for (uint32_t i = 0; i < 4; ++i)
            m_auiColours[uiFirst + i] = m_uiColour;
        // Two triangles share the diagonal from corner 0 to corner 2. For the third glyph uiFirst
        // is 8, which gives 8, 9, 10, 10, 11, 8.
        const uint16_t auiQuad[6] = {0, 1, 2, 2, 3, 0};
        for (uint32_t i = 0; i < 6; ++i)
            m_auiIndices[6 * m_uiCount + i] = uint16_t(uiFirst + auiQuad[i]);
        ++m_uiCount;
    }

private:
    void Submit()
    {
        if (m_uiCount == 0)
            return;
        const uint32_t uiVertices = 4 * m_uiCount;
        const uint32_t uiIndices = 6 * m_uiCount;
        OvPrimHandle handle;
        if (m_rPrims.AddPrims(m_rOverlay.m_p3DMaterial, OV_PRIM_TRIANGLE_LIST, uiIndices, uiVertices, &handle,
                              OV_PRIM_LIST_OVERLAY))
        {
            std::memcpy(handle.GetPositions(), m_aPositions, uiVertices * sizeof(OvVector3));
            std::memcpy(handle.GetColours(), m_auiColours, uiVertices * sizeof(uint32_t));
            std::memcpy(handle.GetUvs(0), m_afUvs, 2 * uiVertices * sizeof(float));
            uint16_t* puiIndices = handle.GetIndices();
            // The stored indices count from the batch's own first vertex, so they are shifted to
            // where the vertices were placed: with m_uiFirstVertex 100, index 5 becomes 105.
            for (uint32_t i = 0; i < uiIndices; ++i)
                puiIndices[i] = uint16_t(m_auiIndices[i] + handle.m_uiFirstVertex);
            m_rPrims.CommitPrims(handle, uiVertices, 2 * m_uiCount, -1);
        }
        // Also reached when AddPrims fails: those glyphs are dropped and the next ones start in an
        // empty batch.
        m_uiCount = 0;
    }

    const OvROSManager& m_rOverlay;
    OvPrimManager& m_rPrims;
    uint32_t m_uiColour;
    uint32_t m_uiCount = 0;
    OvVector3 m_aPositions[4 * kGlyphsPerBatch];
    uint32_t m_auiColours[4 * kGlyphsPerBatch];
    float m_afUvs[8 * kGlyphsPerBatch];
    uint16_t m_auiIndices[6 * kGlyphsPerBatch];
};
}  // namespace

bool OvRosHitTest(const OvRosRect& rRect, float fOriginX, float fOriginY)
{
    const float fX = OvRosPointer.x - fOriginX;
    const float fY = OvRosPointer.y - fOriginY;
    // y0 is the top edge, so the range starts at y0 - height: the default rectangle covers y from
    // -600 to 600.
    return Within(fX, rRect.x0, rRect.width) && Within(fY, rRect.y0 - rRect.height, rRect.height);
}

OvInputDevice* OvRosGetMouse()
{
    OvInputManager* pInput = OvInputManager::Get();
    return pInput && pInput->m_uiMouseCount > 0 ? pInput->m_apMice[0] : nullptr;
}

void OvRosDrawText(uint32_t uiColour, const OvVector4& rStart, const char* pcText, OvVector4* pPen)
{
    OvVector4 pen = pPen ? *pPen : rStart;
    const OvROSManager* pOverlay = OvROSManager::Get();
    OvPrimManager* pPrims = OvPrimManager::Get();
    // Leaving here keeps *pPen as the caller set it.
    if (!pcText || !*pcText || !pOverlay || !pPrims)
        return;
    {
        // The batch's fixed buffers (about 32 KB) live on the stack: no allocation per frame.
        GlyphBatch batch(*pOverlay, *pPrims, uiColour);
        for (const char* pc = pcText; *pc; ++pc)
        {
            // Codes from 0x80 up would be negative in a signed char, fail the test against 0x20
            // and index the tables wrongly; the pointer glyph 0xA0 is one of them.
            const uint8_t uiCode = uint8_t(*pc);
            if (uiCode == ' ')
            {
                pen.x -= kCell;
            }
            else if (uiCode == '\n')
            {
                // The line start is rStart's x even when drawing began at *pPen, so a caller can
                // continue a line and still wrap to its margin.
                pen.x = rStart.x;
                pen.y -= kCell;
            }
            else if (uiCode > 0x20)
            {
                batch.Add(uiCode, pen);
                // The table narrows the advance per glyph: 'A' (65) reads entry 33, and an entry
                // of 5 would move the pen 11 units. Control codes other than newline neither draw
                // nor move the pen.
                pen.x -= kCell - float(OvROSGlyphTrimTable[(uiCode - 32u) & 0xFFu]);
            }
        }
    }
    if (pPen)
        *pPen = pen;
}

// --- The window base ----------------------------------------------------------------------

OvRosWindowBase::OvRosWindowBase()
{
    m_Children.m_uiGrowStep = 1;
}

OvRosWindowBase::~OvRosWindowBase()
{
    // The loop reads the child pointers from the array, so the array is freed last.
    for (uint32_t i = 0; i < m_Children.GetCount(); ++i)
        delete GetChild(i);
    GrowArrayFree(&m_Children);
}

int OvRosWindowBase::OnCommand(OvRosWindowBase* pSender, int32_t iFromWidget, int32_t iCommand)
{
    if (iCommand == 1)
    {
        // Clearing the bit only disables the window; nothing is deleted. The command counts as
        // handled even when there is no overlay or window.
        if (OvROSManager* pOverlay = OvROSManager::Get())
            if (pOverlay->m_pWindow)
                pOverlay->m_pWindow->m_uiBaseFlags &= ~Bnf_Enabled;
        return 1;
    }
    if (iCommand == 2)
        return OnUserCommand(pSender, iFromWidget, iCommand);
    return 0;
}

void OvRosWindowBase::Update()
{
    OvInputDevice* pMouse = OvRosGetMouse();
    // Without a mouse both states are false, so nothing is selected or dragged, but hover still
    // follows the last stored pointer.
    const bool bPressed = pMouse && pMouse->WasPressed(kLeftButton);
    const bool bHeld = pMouse && pMouse->IsHeld(kLeftButton);
    const OvVector4 position = GetPosition();
    if (OvRosHitTest(m_Rect, position.x, position.y))
    {
        if (bPressed)
        {
            // Keeping the offset stops the window from jumping to the pointer: pressed at (-480,
            // 30) on a window at (-500, 20) it is (-20, -10), and a pointer moved to (-470, 30)
            // puts the window at (-490, 20).
            m_DragOffset = OvVector4{position.x - OvRosPointer.x, position.y - OvRosPointer.y, 0.0f, 0.0f};
            SetSelected(true);
            m_uiFlags |= OV_ROS_WB_DRAGGING;
        }
        SetHover(true);
    }
    else
    {
        if (bPressed)
        {
            SetSelected(false);
            // Releasing the button leaves the dragging bit set, and only bHeld stops the movement.
            // A press outside must therefore clear it, or holding the button there would drag the
            // window.
            m_uiFlags &= ~OV_ROS_WB_DRAGGING;
        }
        SetHover(false);
    }
    // The window follows the pointer while the button is held, also outside its
    // rectangle; the offset's z being 0, it takes the pointer's z.
    if (bHeld && HasFlag(OV_ROS_WB_DRAGGING))
        SetPosition(OvRosPointer.x + m_DragOffset.x, OvRosPointer.y + m_DragOffset.y,
                    OvRosPointer.z + m_DragOffset.z);
    // Picked after the flags have changed, so the colour matches this update's state.
    m_uiCurrentColour = PickByState(m_uiNormalColour, m_uiHoverColour, m_uiSelectedColour);
}

void OvRosWindowBase::SetSelected(bool bOn)
{
    m_uiFlags = bOn ? (m_uiFlags | OV_ROS_WB_SELECTED) : (m_uiFlags & ~OV_ROS_WB_SELECTED);
}

void OvRosWindowBase::SetHover(bool bOn)
{
    m_uiFlags = bOn ? (m_uiFlags | OV_ROS_WB_HOVER) : (m_uiFlags & ~OV_ROS_WB_HOVER);
}

void OvRosWindowBase::Draw()
{
    DrawTitle();
}

void OvRosWindowBase::DrawTitle()
{
    if (!HasFlag(OV_ROS_WB_VISIBLE) || !HasFlag(OV_ROS_WB_TITLE))
        return;
    // With the default rectangle this is (95, 597.5): 5 units in from the viewer's left edge at x
    // = 100, since text runs towards -x.
    const OvVector4 at{-m_Rect.x0 - 5.0f, m_Rect.y0 - 2.5f, -0.001f, 0.0f};
    DrawText(m_uiTitleColour, at, m_Title.GetCString(), nullptr);
}

void OvRosWindowBase::DrawText(uint32_t uiColour, const OvVector4& rStart, const char* pcText, OvVector4* pPen)
{
    OvRosDrawText(uiColour, rStart, pcText, pPen);
}
