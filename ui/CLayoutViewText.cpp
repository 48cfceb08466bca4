// The layout view's text drawing: glyph quads laid out line by line, batched by
// font page.
#include <cmath>

#include "ui/CLayoutView.h"
#include "ui/CTextObject.h"
#include "ui/CustomTextureManager.h"
#include "ui/ObjectManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/SceneManager.h"
#include "ui/UiObjectKinds.h"
#include "ui/UiPackage.h"
#include "ui/UiPrimSink.h"
#include "ui/UiText.h"

namespace
{
inline constexpr float kInv255 = 0.003921569f;
// Glyphs a batch holds: 6 indices each within the batcher's 3000.
inline constexpr uint32_t kBatchGlyphs = 500;

// Clamps before the cast, because converting a negative or oversized float to an unsigned integer
// is undefined. The fraction is cut, not rounded: 0.5 becomes 127.5 and then 127.
uint32_t ColourByte(float f)
{
    const float v = f * 255.0f;
    return uint32_t(v <= 0.0f ? 0.0f : (v >= 255.0f ? 255.0f : v));
}

// The page texture: the global table's entry first, then the package's own.
const CustomTextureEntry* FindPage(const CTextObject& object, uint32_t uiPage)
{
    if (const CustomTextureTable* pGlobal = OvVelaToolManager::FindGlobalTextures())
        if (const CustomTextureEntry* pEntry = pGlobal->Find(uiPage))
            return pEntry;
    return object.m_pPackage ? object.m_pPackage->m_CustomTextures.FindTexture(uiPage) : nullptr;
}

// The open batch of glyph quads on one page, handed over when committed.
struct GlyphBatch
{
    CLayoutView* m_pView = nullptr;
    const CTextObject* m_pObject = nullptr;
    const CustomTextureEntry* m_pPage = nullptr;
    // Quads the open batch may take. It is set when the batch opens and is at most kBatchGlyphs,
    // which keeps the writes inside the two arrays below.
    uint32_t m_uiCapacity = 0;   // glyphs
    uint32_t m_uiGlyphs = 0;
    bool m_bOpen = false;
    UiPrimVertex m_aVertices[4 * kBatchGlyphs];
    uint16_t m_aIndices[6 * kBatchGlyphs];

    // Does nothing for a closed or empty batch, so callers need not check first. It reads m_pPage,
    // so a new page may be stored only after the old batch is committed.
    void Commit()
    {
        if (m_bOpen && m_uiGlyphs != 0)
            m_pView->EmitBatch(MakeUiMaterial(0, true, m_pPage->m_pTexture), m_pObject->GetPriority(), m_aVertices,
                               4 * m_uiGlyphs, m_aIndices, 6 * m_uiGlyphs, m_pObject);
        m_bOpen = false;
        m_uiGlyphs = 0;
    }
};
}  // namespace

void CLayoutView::DrawTextObject(const KeyFrame& state, CObjectEntry* pParent, CTextObject& rObject)
{
    const float r = state.m_fRotation;
    const float c = std::cos(r), s = std::sin(r);
    // Standing on its side the text is not drawn.
    if (std::fabs(c) < 1.1920929e-7f)
        return;
    // Laid out for row vectors: the first two rows rotate, and elements 12 and 13 hold the
    // translation that DrawGlyphs adds to each corner.
    float afMatrix[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, (rObject.RecordFloat(0x34) + state.m_fX) * 0.78125f,
                          (rObject.RecordFloat(0x38) + state.m_fY) * 1.3888888f, 0, 1};
    float afColour[4] = {state.m_ucRed * kInv255, state.m_ucGreen * kInv255, state.m_ucBlue * kInv255,
                         state.m_ucAlpha * kInv255};
    if (const CGroupObject* pGroup = pParent ? pParent->AsGroup() : nullptr)
    {
        // With row vectors the left factor applies first: the text's own matrix, then the group's,
        // then the screen matrix below.
        MultiplyUiMatrix(afMatrix, pGroup->m_fTransform, afMatrix);
        // The group's colour is on a 0 to 255 scale, so it is brought to 0 to 1 before
        // multiplying. Alpha 128 under a group alpha of 128 gives about 0.252, which ColourByte
        // turns into 64.
        for (int i = 0; i < 4; ++i)
            afColour[i] *= pGroup->m_fColour[i] * kInv255;
    }
    MultiplyUiMatrix(afMatrix, m_fScreenMatrix, afMatrix);
    // Tested after the group's colour is multiplied in, so a fully transparent group also spares
    // the decoding and layout of its texts.
    if (afColour[3] == 0.0f)
        return;
    // The linked object may not have existed when the text was built, so the lookup is repeated at
    // each draw until it succeeds. An id of 0 means no link.
    if (rObject.RecordWord(0x0c) && !rObject.m_pLinked)
        rObject.m_pLinked = ObjectManager::Get().Find(rObject.RecordWord(0x0c));
    static uint16_t s_ausText[UI_TEXT_BUFFER_UNITS];
    rObject.DecodeCurrentText(s_ausText);
    const uint32_t uiColour = (ColourByte(afColour[3]) << 24) | (ColourByte(afColour[0]) << 16) |
                              (ColourByte(afColour[1]) << 8) | ColourByte(afColour[2]);
    DrawGlyphs(s_ausText, state.m_fX, state.m_fY, afMatrix, rObject, uiColour, state.m_fScaleX, state.m_fScaleY);
}

void CLayoutView::DrawGlyphs(const uint16_t* pusText, float fX, float fY, const float* pfMatrix,
                             CTextObject& rObject, uint32_t uiColour, float fScaleX, float fScaleY)
{
    const float W = rObject.m_pScene ? rObject.m_pScene->m_fSceneWidth : 1280.0f;
    const float H = rObject.m_pScene ? rObject.m_pScene->m_fSceneHeight : 720.0f;
    const UiFont font = rObject.GetFont();
    // Besides having nothing to draw, a scene width or height of 0 must stop here, since both are
    // divisors when the vertices are written.
    if (!font.IsValid() || !pusText || !pusText[0] || W == 0.0f || H == 0.0f)
        return;
    const uint32_t uiFlags = rObject.RecordWord(0x20);
    // The low 16 bits choose the alignment: 1 centres, 2 aligns right, other values start at the
    // given x. The next byte turns wrapping on and the top byte fitting, so 0x00010001 is centred,
    // wrapped text.
    const uint32_t uiAlign = uiFlags & 0xFFFFu;
    const bool bWrap = ((uiFlags >> 16) & 0xFFu) != 0;
    const bool bFit = (uiFlags >> 24) != 0;

    static uint16_t s_ausWrapped[UI_TEXT_BUFFER_UNITS];
    if (bWrap)
    {
        // Wrapping comes before measuring and layout, so the fit below and the line loop both work
        // on the wrapped text.
        WrapText(font, pusText, s_ausWrapped, UI_TEXT_BUFFER_UNITS, float(GetObjectRect(rObject.m_pLinked).m_iWidth));
        pusText = s_ausWrapped;
    }
    float k = 1.0f;
    if (bFit)
    {
        const int32_t m = MeasureTextWidth(font, pusText);
        const float fFit = rObject.RecordFloat(0x24) * W;
        // Fitting only shrinks, and only horizontally. With a record value of 0.25 and a 1280 wide
        // scene the limit is 320, so a text measuring 400 gets k = 0.8, while one measuring 200
        // keeps 1.
        if (m != 0 && fFit <= float(m))
            k = fFit / float(m);
    }
    const float gx = k * W * font.GetScaleX();
    const float gy = H * font.GetScaleY();
    float fBaseline = fY * H;

    // Static because 2000 vertices and 3000 indices are a lot for the stack. It outlives the call,
    // so its state is reset below before use.
    static GlyphBatch s_Batch;
    s_Batch.m_pView = this;
    s_Batch.m_pObject = &rObject;
    s_Batch.m_bOpen = false;
    s_Batch.m_uiGlyphs = 0;
    const float* m = pfMatrix;
    for (uint32_t uiLine = 0; pusText[uiLine];)
    {
        float fPen = fX * W;
        const float fLineWidth = float(MeasureLineWidth(font, pusText + uiLine));
        // Adding 0.5 before cutting rounds the shift to a whole pixel: a scaled line width of 101
        // gives 50.5, so the pen moves left by 51.
        if (uiAlign == 1)
            fPen -= std::trunc(fLineWidth * 0.5f * fScaleX * gx + 0.5f);
        else if (uiAlign == 2)
            fPen -= std::trunc(fLineWidth * fScaleX * gx + 0.5f);
        uint32_t i = uiLine;
        for (; pusText[i] && pusText[i] != 10; ++i)
        {
            const std::optional<UiGlyph> glyph = FindGlyph(font, pusText[i]);
            // A character the font lacks takes no space at all, whereas a glyph without an image
            // still moves the pen by its advance.
            if (!glyph)
                continue;
            if (!glyph->m_usHasImage)
            {
                fPen += float(glyph->m_sAdvance) * fScaleX * gx;
                continue;
            }
            const CustomTextureEntry* pPage = FindPage(rObject, glyph->m_uiPage);
            if (!pPage)
            {
                // A missing page ends the whole text, later lines included, but the glyphs already
                // batched are still drawn.
                s_Batch.Commit();
                return;
            }
            if (!s_Batch.m_bOpen || pPage != s_Batch.m_pPage || s_Batch.m_uiGlyphs == s_Batch.m_uiCapacity)
            {
                s_Batch.Commit();
                uint32_t n = 0;
                // Counts the run of glyphs on this page up to the line's end to size the batch.
                // The current glyph counts itself, so n is at least 1. A run of 620 opens a batch
                // of 500 and, once that is full, another of 120.
                for (uint32_t j = i; pusText[j] && pusText[j] != 10; ++j)
                {
                    const std::optional<UiGlyph> next = FindGlyph(font, pusText[j]);
                    if (!next || next->m_uiPage != glyph->m_uiPage)
                        break;
                    ++n;
                }
                s_Batch.m_pPage = pPage;
                s_Batch.m_uiCapacity = n < kBatchGlyphs ? n : kBatchGlyphs;
                s_Batch.m_bOpen = true;
            }
            // The first character of a line has no left neighbour; at index 0, reading i - 1 would
            // leave the buffer.
            if (i != uiLine)
                fPen += float(GetKerning(font, pusText[i], pusText[i - 1])) * gx;
            const float fLeft = float(glyph->m_sOffsetX) * gx + fPen;
            const float fRight = fLeft + float(glyph->m_usWidth) * fScaleX * gx;
            const float fTop = fBaseline - float(glyph->m_sOffsetY) * gy;
            const float fBottom = fTop + float(glyph->m_usHeight) * gy * fScaleY;
            const float Tw = pPage->m_uiWidth ? float(pPage->m_uiWidth) : 1.0f;
            const float Th = pPage->m_uiHeight ? float(pPage->m_uiHeight) : 1.0f;
            // Shifts the coordinates back by half a texel. On a 512 wide page with corner U 0, a
            // glyph at x 64 and 16 wide spans 63.5/512 to 79.5/512.
            const float u = pPage->m_afCornerUV[0] - 0.5f / Tw, v = pPage->m_afCornerUV[1] - 0.5f / Th;
            const float uL = u + float(glyph->m_usX) / Tw, uR = u + float(glyph->m_usX + glyph->m_usWidth) / Tw;
            const float vT = v + float(glyph->m_usY) / Th, vB = v + float(glyph->m_usY + glyph->m_usHeight) / Th;
            const float afCorner[4][4] = {
                {fLeft, fTop, uL, vT}, {fRight, fTop, uR, vT}, {fLeft, fBottom, uL, vB}, {fRight, fBottom, uR, vB}};
            const uint32_t uiBase = 4 * s_Batch.m_uiGlyphs;
            for (uint32_t q = 0; q < 4; ++q)
            {
                const float px = afCorner[q][0], py = afCorner[q][1];
                UiPrimVertex& rVertex = s_Batch.m_aVertices[uiBase + q];
                // The matrix works on scene pixels, and the result is then rescaled to the
                // 1000-unit space: 640 in a 1280 wide scene becomes 500.
                rVertex.m_fX = (px * m[0] + py * m[4] + m[12]) * 1000.0f / W;
                rVertex.m_fY = (px * m[1] + py * m[5] + m[13]) * 1000.0f / H;
                rVertex.m_fZ = 0.0f;
                rVertex.m_fU = afCorner[q][2];
                rVertex.m_fV = afCorner[q][3];
                rVertex.m_uiColour = uiColour;
            }
            // The corners run top-left, top-right, bottom-left, bottom-right, so the two triangles
            // share the edge 1-2. The second glyph's indices are 4, 5, 6, 6, 5, 7.
            static const uint16_t s_aQuad[6] = {0, 1, 2, 2, 1, 3};
            for (uint32_t q = 0; q < 6; ++q)
                s_Batch.m_aIndices[6 * s_Batch.m_uiGlyphs + q] = uint16_t(uiBase + s_aQuad[q]);
            ++s_Batch.m_uiGlyphs;
            fPen += float(glyph->m_sAdvance) * fScaleX * gx;
        }
        // A batch ends with its line, which matches the capacity count above, as that also stops
        // at the line break.
        s_Batch.Commit();
        // Stepping over the line break lets the outer loop progress on an empty line, which only
        // lowers the baseline.
        if (pusText[i] == 10)
            ++i;
        uiLine = i;
        fBaseline += float(font.GetLineHeight()) * gy;
    }
}
