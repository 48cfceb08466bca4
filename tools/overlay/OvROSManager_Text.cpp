// The overlay's font and text: the font image and texture, the cell tables, the
// glyph scale, block alignment, screen text, world text and single glyphs.
#include <algorithm>
#include <cstring>

#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "render/OvDisplayList.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/gl/OvDefMaterialNode.h"
#include "tools/overlay/OvROSFont.h"
#include "tools/overlay/OvROSGlyphTrimTable.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvROSScreenSpace.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Turns strings into textured quads that the prim manager draws. The two string methods first
// refresh the glyph metrics from the current window, walk the text once to measure the block and
// count glyphs, shift the start point by the alignment, then walk it again and hand the printable
// bytes to a GlyphWriter. The writer looks up a byte's place in the font image in the cell tables,
// so LoadFont has to run before text shows the right cells. DrawGlyph stands apart: it draws one
// cell with whatever metrics the last refresh left.
constexpr uint32_t kNewline = 0x0A;

// The glyph quads of one text call: reservations of at most
// OV_ROS_GLYPHS_PER_RESERVATION glyphs, each committed on its own as one
// triangle strip, on the virtual screen of the current window.
class GlyphWriter
{
public:
    // bUnderScreens: at the head of the list the game's screens draw in, under
    // them, as text of the room is (see DrawWorldText); else the overlay's list.
    GlyphWriter(const OvROSManager& rOverlay, uint32_t uiColour, uint32_t uiGlyphs, bool bUnderScreens = false)
        : m_rOverlay(rOverlay), m_pPrims(OvPrimManager::Get()), m_uiColour(uiColour), m_uiLeft(uiGlyphs),
          m_uiList(bUnderScreens ? uint32_t(RenderList_PostPostProc) : OV_PRIM_LIST_OVERLAY)
    {
        if (m_pPrims)
        {
            // Both settings live in the shared prim manager, so the old list setting is kept and
            // put back by the destructor. m_Screen does the same for screen space.
            m_bWasUnderList = m_pPrims->IsUnderList();
            m_pPrims->SetUnderList(bUnderScreens);
        }
    }
    ~GlyphWriter()
    {
        // The last reservation is still open here. It is committed before the list setting goes
        // back, and m_Screen, being a member, is destroyed only after this body, so the glyphs go
        // out under the settings they were written with.
        Commit();
        if (m_pPrims)
            m_pPrims->SetUnderList(m_bWasUnderList);
    }
    // A copy would commit the same reservation twice and restore the settings twice.
    GlyphWriter(const GlyphWriter&) = delete;
    GlyphWriter& operator=(const GlyphWriter&) = delete;

    void Add(uint8_t uiCode, float fX, float fY, float fZ, float fW, float fH)
    {
        if (!m_pPrims)
            return;
        // True for the first glyph, when both are 0, and again when a reservation is full. Commit
        // zeroes both, so a failed AddPrims leaves them equal: this glyph is dropped and the next
        // one tries again.
        if (m_uiCount == m_uiReserved)
        {
            Commit();
            // Asks for what the measure still expects, up to the limit. If the limit were 64, 100
            // glyphs would go out as 64 and then 36. The floor of 1 keeps the request from being
            // empty once the expected count is used up.
            const uint32_t uiWant = std::min<uint32_t>(std::max<uint32_t>(m_uiLeft, 1u), OV_ROS_GLYPHS_PER_RESERVATION);
            if (!m_pPrims->AddPrims(m_rOverlay.m_p2DMaterial, OV_PRIM_TRIANGLE_STRIP, 6 * uiWant, 4 * uiWant,
                                    &m_Handle, m_uiList))
                return;
            m_uiReserved = uiWant;
        }
        const float fU = m_rOverlay.m_afCellU[uiCode];
        const float fV = m_rOverlay.m_afCellV[uiCode];
        // A cell is 1/16 = 0.0625 of the texture on each side. The left and top edges start 0.001
        // inside it, which keeps sampling there off the neighbouring cell.
        const float uL = fU + 0.001f;
        const float vT = fV + 0.001f;
        const float uR = fU + 0.0625f;
        const float vB = fV + 0.0625f;
        // Four vertices and six indices a glyph: the third one, with m_uiCount at 2, fills
        // vertices 8 to 11 and indices 12 to 17 of the reservation.
        const uint32_t uiFirst = 4 * m_uiCount;
        OvVector3* pPositions = m_Handle.GetPositions() + uiFirst;
        uint32_t* puiColours = m_Handle.GetColours() + uiFirst;
        float* pfUvs = m_Handle.GetUvs(0) + 2 * uiFirst;
        // The corners run round the quad: top left, top right, bottom right, bottom left. The UVs
        // below must keep the same order.
        pPositions[0] = OvVector3(fX, fY, fZ);
        pPositions[1] = OvVector3(fX + fW, fY, fZ);
        pPositions[2] = OvVector3(fX + fW, fY + fH, fZ);
        pPositions[3] = OvVector3(fX, fY + fH, fZ);
        const float afUvs[8] = {uL, vT, uR, vT, uR, vB, uL, vB};
        for (uint32_t i = 0; i < 4; ++i)
            puiColours[i] = m_uiColour;
        std::memcpy(pfUvs, afUvs, sizeof(afUvs));
        uint16_t* puiIndices = m_Handle.GetIndices() + 6 * m_uiCount;
        const uint16_t b = uint16_t(m_Handle.m_uiFirstVertex + uiFirst);
        // A strip needs the last two corners swapped, hence b + 3 before b + 2. Repeating b + 2
        // and naming b + 4, the next glyph's first vertex, adds triangles of no area that lead to
        // the next quad without drawing between the two. Six is an even number of indices, so each
        // quad starts with the same winding.
        const uint16_t auiStrip[6] = {b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2), uint16_t(b + 2),
                                      uint16_t(b + 4)};
        std::memcpy(puiIndices, auiStrip, sizeof(auiStrip));
        ++m_uiCount;
        if (m_uiLeft > 0)
            --m_uiLeft;
        ++m_uiDrawn;
    }

    uint32_t GetDrawn() const { return m_uiDrawn; }

private:
    void Commit()
    {
        // The last glyph has no next one to join, so its two joining indices are cut off; its b +
        // 4 would name a vertex that was not written. Three glyphs commit 12 vertices, 16 indices
        // and 14 triangles, a strip having two triangles fewer than indices.
        if (m_pPrims && m_uiCount > 0)
            m_pPrims->CommitPrims(m_Handle, 4 * m_uiCount, 6 * m_uiCount - 4, int32_t(6 * m_uiCount - 2));
        m_uiCount = 0;
        m_uiReserved = 0;
    }

    const OvROSManager& m_rOverlay;
    OvPrimManager* m_pPrims;
    OvPrimHandle m_Handle;
    uint32_t m_uiColour;
    uint32_t m_uiLeft;          // glyphs the measure counted and not yet written
    uint32_t m_uiCount = 0;     // glyphs in the open reservation
    uint32_t m_uiReserved = 0;  // its capacity in glyphs
    uint32_t m_uiDrawn = 0;
    uint32_t m_uiList;
    bool m_bWasUnderList = false;
    // Nothing reads this member: it keeps the virtual screen on for as long as the writer lives.
    OvROSScreenSpaceScope m_Screen;
};

// The table holds widths in font pixels; fScaleX turns them into screen units, as it turns the 16
// pixel cell into m_fGlyphWidth.
float Advance(uint8_t uiCode, float fScaleX)
{
    return float(OvROSGlyphAdvancePixels(uiCode)) * fScaleX;
}
}  // namespace

// --- Font ---------------------------------------------------------------------------------------

void OvROSManager::LoadFont()
{
    const uint32_t* puiWords = OvROSFontTextureWords();
    if (OvTextureManager* pTextures = OvTextureManager::Get())
    {
        OvDefTextureNode* pTexture = pTextures->CreateTexture("OvrosFont", OV_ROS_FONT_SIZE, OV_ROS_FONT_SIZE, 1, 0,
                                                              puiWords, nullptr);
        // The reference that CreateTexture returns must be accounted for either way. A different
        // texture takes over the member and the old one is released; the same pointer means two
        // references are now held, so the extra one is given back.
        if (pTexture != m_pFontTexture)
        {
            OvDefTextureNode* pOld = m_pFontTexture;
            m_pFontTexture = pTexture;   // the create operation's reference
            OvNodeBase::Release(pOld);
        }
        else
        {
            OvNodeBase::Release(pTexture);
        }
        if (m_pFontTexture)
        {
            m_pFontTexture->SetName("OvT_Texture_OvROS_Font");
            // Clears the low four flag bits and sets bits 0 and 2, so they end as 5 whatever they
            // were; the higher bits keep their values.
            m_pFontTexture->m_uiSamplerFlags = (m_pFontTexture->m_uiSamplerFlags & ~0xFu) | 0x1u | 0x4u;
        }
    }
    std::fill(std::begin(m_afCellU), std::end(m_afCellU), 0.0f);
    std::fill(std::begin(m_afCellV), std::end(m_afCellV), 0.0f);
    // Cells start at code 32, sixteen to a row. 'A' is 65, so i is 33: column 1, row 2, giving U
    // 0.0625 and V 0.125. The index reaches 287, so the tables need at least 288 entries. Codes
    // below 32 keep the 0 of the fill and share the first cell.
    for (uint32_t i = 0; i < 256; ++i)
    {
        m_afCellU[32 + i] = float(i % 16) * 0.0625f;
        m_afCellV[32 + i] = float(i / 16) * 0.0625f;
    }
    m_fCellWidth = 0.0625f;
    m_fCellHeight = 0.0625f;
}

void OvROSManager::UpdateGlyphScale()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    if (!pWindow)
        return;
    const float* pfRect = pWindow->GetViewport();
    const float W = pWindows->m_fVirtualWidth;
    const float H = pWindows->m_fVirtualHeight;
    const uint32_t TW = pWindows->DefaultTargetWidth;
    const uint32_t TH = pWindows->DefaultTargetHeight;
    // A window or target of no size has no scale: the previous metrics stay.
    if (pfRect[2] == 0.0f || pfRect[3] == 0.0f || TW == 0 || TH == 0)
        return;
    // Virtual units per target pixel, times the virtual size over the viewport's, so text grows in
    // units as the viewport shrinks. With W 1024, a target 2048 wide and a viewport 512 wide this
    // is 0.5 * 2 = 1, and a glyph is 16 units wide.
    m_fScaleX = (W / float(TW)) * (W / pfRect[2]);
    m_fScaleY = (H / float(TH)) * (H / pfRect[3]);
    m_fGlyphWidth = 16.0f * m_fScaleX;
    m_fGlyphHeight = 16.0f * m_fScaleY;
}

void OvROSManager::AlignTextBlock(float* pfPoint, uint32_t uiAlignment, float fWidth, float fHeight)
{
    // A negative alignment becomes a huge unsigned value, so it ends here too and the point stays
    // the block's top left corner.
    if (uiAlignment > OV_ROS_ALIGN_BOTTOM_RIGHT)
        return;
    const uint32_t uiColumn = uiAlignment / 3;   // 0 left, 1 centre, 2 right
    const uint32_t uiRow = uiAlignment % 3;      // 0 top, 1 centre, 2 bottom
    // Column and row count half sizes. Alignment 5 is column 1, row 2: the point moves left by
    // half the width and up by the full height.
    pfPoint[0] -= fWidth * 0.5f * float(uiColumn);
    pfPoint[1] -= fHeight * 0.5f * float(uiRow);
}

// --- Screen text ----------------------------------------------------------------------------

float OvROSManager::DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iAlignment,
                                  const char* pcText, int32_t iMaxChars)
{
    UpdateGlyphScale();
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    // An empty string must not reach the loops below: they handle a byte first and look for the
    // NUL only at p[1].
    if (!pcText || !*pcText || W < 0.0f || afPosition[0] > W || afPosition[1] > H)
        return 0.0f;
    const float gw = m_fGlyphWidth;
    const float gh = m_fGlyphHeight;
    const auto* pucText = reinterpret_cast<const uint8_t*>(pcText);

    float fLine = 0.0f;
    float fWidest = 0.0f;
    float fBlockHeight = gh;
    uint32_t uiGlyphs = 0;
    for (const uint8_t* p = pucText;; ++p)
    {
        const uint8_t c = *p;
        if (c == kNewline)
        {
            fWidest = std::max(fWidest, fLine);
            fBlockHeight += gh;
            fLine = 0.0f;
        }
        else if (c <= 0x20)
        {
            fLine += 0.5f * gw;
        }
        else
        {
            fLine += Advance(c, m_fScaleX);
            ++uiGlyphs;
        }
        // Measuring stops once a line passes the screen width, so an overlong text reports the
        // width reached so far.
        if (p[1] == 0 || fLine > W)
            break;
    }
    const float fBlockWidth = std::max(fWidest, fLine);
    // Blanks and newlines alone draw nothing and report 0, although they were measured.
    if (uiGlyphs == 0)
        return 0.0f;
    float afStart[2] = {afPosition[0], afPosition[1]};
    AlignTextBlock(afStart, uint32_t(iAlignment), fBlockWidth, fBlockHeight);
    // With iMaxChars 0 the call only measures. Alignment and return value use the measured block
    // whatever the limit, so text revealed a character at a time does not shift as it grows.
    if (iMaxChars == 0 || afStart[0] > W || afStart[1] > H)
        return fBlockWidth;

    GlyphWriter writer(*this, uiColour, uiGlyphs);
    float px = afStart[0];
    float py = afStart[1];
    fLine = 0.0f;
    int32_t iCounted = 0;
    for (const uint8_t* p = pucText;; ++p)
    {
        const uint8_t c = *p;
        if (c == kNewline)
        {
            px = afStart[0];
            // Lines sit slightly closer than the block height counts them.
            py += 0.99f * gh;
            fLine = 0.0f;
        }
        else if (c <= 0x20)
        {
            fLine += 0.5f * gw;
            px += 0.5f * gw;
            // Blanks count towards iMaxChars but newlines do not: "ab", a newline and "cd" with a
            // limit of 3 draw a, b and c.
            if (iMaxChars != -1)
                ++iCounted;
        }
        else
        {
            // Repeats the sums of the measuring pass, so both passes stop at the same byte of an
            // overlong line and no more glyphs are written than were counted.
            fLine += Advance(c, m_fScaleX);
            writer.Add(c, px, py, afPosition[2], gw, gh);
            px += Advance(c, m_fScaleX);
            if (iMaxChars != -1)
                ++iCounted;
        }
        // Passing the right or bottom edge ends the whole text, not just the current line.
        if (p[1] == 0 || (iMaxChars != -1 && iCounted == iMaxChars) || fLine > W || px > W || py > H)
            break;
    }
    return fBlockWidth;
}

// --- World text --------------------------------------------------------------------------------

void OvROSManager::DrawWorldText(uint32_t uiColour, const float afPosition[3], int32_t iAlignment,
                                 const char* pcText, int32_t iCount, float fScale)
{
    if (!pcText || iCount == 0 || !*pcText)
        return;
    // A count of 0 or more bounds the bytes read; -1 reads to the NUL.
    const size_t uiLength = iCount < 0 ? std::strlen(pcText) : strnlen(pcText, size_t(iCount));
    if (uiLength == 0)
        return;
    UpdateGlyphScale();
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
    if (!pCamera)
        return;
    const OvVector3 point(afPosition[0], afPosition[1], afPosition[2]);
    OvPrimManager* pPrims = OvPrimManager::Get();
    const OvMatrix44 transform = pPrims ? *pPrims->GetTransform() : OvMatrix44();
    const OvVector3 view = TransformPoint(point, transform * pCamera->m_View);
    // The negated comparison drops a NaN depth as well as a point at or before the near plane.
    if (!(view.z > pCamera->NearZ))
        return;
    const OvVector3 screen = pCamera->WorldToScreen(point);
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    const float gw = m_fGlyphWidth;
    const float gh = m_fGlyphHeight;
    const auto* pucText = reinterpret_cast<const uint8_t*>(pcText);

    float fLine = 0.0f;
    float fWidest = 0.0f;
    float fBlockHeight = gh;
    uint32_t uiGlyphs = 0;
    for (size_t i = 0; i < uiLength; ++i)
    {
        const uint8_t c = pucText[i];
        if (c == kNewline)
        {
            fWidest = std::max(fWidest, fLine);
            fBlockHeight += gh;
            fLine = 0.0f;
        }
        else
        {
            // Blanks are counted here too, unlike in DrawDebugText, so uiGlyphs is an upper limit.
            // The writer may reserve more than it fills and commits only what was written.
            fLine += c <= 0x20 ? 0.5f * gw : Advance(c, m_fScaleX);
            ++uiGlyphs;
        }
    }
    const float fBlockWidth = std::max(fWidest, fLine);
    float afStart[2] = {screen.x, screen.y};
    // The block was measured at scale 1, so it is scaled as a whole: 100 units at fScale 0.5 align
    // as 50, matching the scaled steps of the drawing loop.
    AlignTextBlock(afStart, uint32_t(iAlignment), fBlockWidth * fScale, fBlockHeight * fScale);
    // The last line is measured unscaled.
    if (fLine > W || afStart[0] > W || afStart[1] > H)
        return;

    // Text of the room stands in the room: the game's screens over it (a
    // mini-game's panel, the pause screen) hide it as they hide the room.
    GlyphWriter writer(*this, uiColour, uiGlyphs, true);
    float px = afStart[0];
    float py = afStart[1];
    for (size_t i = 0; i < uiLength; ++i)
    {
        const uint8_t c = pucText[i];
        if (c == kNewline)
        {
            px = afStart[0];
            py += gh * fScale;
        }
        else if (c <= 0x20)
        {
            px += 0.5f * gw * fScale;
        }
        else
        {
            // All glyphs share the depth of the projected anchor point. Their size does not depend
            // on the distance to the camera; fScale alone changes it.
            writer.Add(c, px, py, screen.z, gw * fScale, gh * fScale);
            px += Advance(c, m_fScaleX) * fScale;
        }
        if (i + 1 == uiLength || px > W || py > H)
            break;
    }
}

// --- One glyph ---------------------------------------------------------------------------------

void OvROSManager::DrawGlyph(uint8_t uiCode, const float afPosition[3], uint32_t uiColour)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    OvROSScreenSpaceScope screen;
    OvPrimHandle handle;
    if (pPrims->AddPrims(m_p2DMaterial, OV_PRIM_TRIANGLE_STRIP, 4, 4, &handle, OV_PRIM_LIST_OVERLAY))
    {
        const float fX = afPosition[0];
        const float fY = afPosition[1];
        const float fZ = afPosition[2];
        const float gw = m_fGlyphWidth;
        const float gh = m_fGlyphHeight;
        const float uL = m_afCellU[uiCode] + 0.001f;
        const float vT = m_afCellV[uiCode] + 0.001f;
        const float uR = m_afCellU[uiCode] + 0.0625f;
        const float vB = m_afCellV[uiCode] + 0.0625f;
        const OvVector3 aCorners[4] = {{fX, fY, fZ}, {fX + gw, fY, fZ}, {fX + gw, fY + gh, fZ}, {fX, fY + gh, fZ}};
        const float afUvs[8] = {uL, vT, uR, vT, uR, vB, uL, vB};
        const uint16_t b = handle.m_uiFirstVertex;
        // A single quad needs no joining indices, so four are enough: top left, top right, bottom
        // left, bottom right make the two triangles committed below.
        const uint16_t auiOrder[4] = {b, uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)};
        for (uint32_t i = 0; i < 4; ++i)
        {
            handle.GetPositions()[i] = aCorners[i];
            handle.GetColours()[i] = uiColour;
            handle.GetIndices()[i] = auiOrder[i];
        }
        std::memcpy(handle.GetUvs(0), afUvs, sizeof(afUvs));
        pPrims->CommitPrims(handle, 4, 2, -1);
    }
}
