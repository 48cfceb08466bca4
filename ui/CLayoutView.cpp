/*
 * Turns the key-frame states of texture and gouraud objects into coloured quads and hands them to
 * the primitive sink. A start call first derives a horizontal stretch from the target's size. Each
 * draw method then combines key and parent colours into a UiQuad, and DrawQuad takes its corners
 * through the object, group and screen matrices before EmitBatch sends them on. Layout coordinates
 * span 1280 x 720, while the sink's vertices and the point conversions use a 1000-unit grid.
 * GetObjectRect works separately, giving an object's rectangle in layout pixels without the screen
 * stretch.
 */
#include "ui/CLayoutView.h"

#include <cmath>
#include <cstring>

#include "render/gl/OvWindowManager.h"
#include "ui/CTextureObject.h"
#include "ui/CustomTextureManager.h"
#include "ui/OvVelaToolManager.h"
#include "ui/UiObjectKinds.h"
#include "ui/UiPrimSink.h"
#include "ui/UiPackage.h"

CLayoutView::~CLayoutView()
{
    // The handler is erased by its four-character code alone, so the entry goes whichever view is
    // destroyed.
    ChunkHandlerMap::Erase(UiFourCc("PTEX"));
}

void CLayoutView::Start()
{
    StartWithTargetSize(OvWindowManager::GetCurrentTargetWidth(), OvWindowManager::GetCurrentTargetHeight());
    // Set after the call, because StartWithTargetSize clears the flag; in the other order the view
    // would stop following the target.
    m_bFollowsTarget = 1;
}

void CLayoutView::StartWithTargetSize(uint32_t uiWidth, uint32_t uiHeight)
{
    // The aspect in floating point: an integer quotient would read 4:3 as 1.
    const float fAspect = (uiWidth && uiHeight) ? float(uiWidth) / float(uiHeight) : 1.7777778f;
    // The stretch is relative to 16:9. A 1024 x 768 target has aspect 1.3333, so s is 1.3333 and
    // layout x 160 to 1120 fills the width; x 0 lands at -213.3, off the left edge. A zero width
    // or height falls back to 16:9, giving s = 1.
    const float s = 1.7777778f / fAspect;
    m_fUiScale = s;
    m_uiStartedWidth = uiWidth;
    m_uiStartedHeight = uiHeight;
    m_bFollowsTarget = 0;
    // From the identity, so a second start replaces the first stretch rather
    // than stacking on it: translate(-640, -360) x scale(s, 1, 1) x translate(640, 360).
    const float afStretch[16] = {s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -640.0f * s + 640.0f, 0, 0, 1};
    std::memcpy(m_fScreenMatrix, afStretch, sizeof(afStretch));
}

// Restarts the view only when it was started by Start and the size really changed. A view given an
// explicit size keeps it, and a zero dimension is ignored, so the last valid stretch stays in
// force.
void CLayoutView::FollowTarget(uint32_t uiWidth, uint32_t uiHeight)
{
    if (!m_bFollowsTarget || !uiWidth || !uiHeight || (uiWidth == m_uiStartedWidth && uiHeight == m_uiStartedHeight))
        return;
    StartWithTargetSize(uiWidth, uiHeight);
    // StartWithTargetSize has just cleared this; without setting it again only the first resize
    // would be followed.
    m_bFollowsTarget = 1;
}

void StartLayoutView(CLayoutView& rView)
{
    rView.Start();
}

float GetUiScale()
{
    const OvVelaToolManager* pManager = OvVelaToolManager::Get();
    return pManager ? pManager->m_LayoutView.m_fUiScale : 1.0f;
}

void ScreenToLayoutPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY)
{
    // Undoes the stretch about the centre of the 1000-unit width, so 500 maps to itself. With a
    // scale of 1.3333 the inverse is 0.75, and screen x 0 becomes 125 while 1000 becomes 875. The
    // stretch is horizontal only, so y passes through.
    const float fInverse = 1.0f / rView.m_fUiScale;
    rfX = (-1000.0f * fInverse + 1000.0f) * 0.5f + fX * fInverse;
    rfY = fY;
}

void LayoutToScreenPoint(const CLayoutView& rView, float fX, float fY, float& rfX, float& rfY)
{
    // Exact inverse of ScreenToLayoutPoint, so the two must change together: at scale 1.3333,
    // layout x 125 goes back to (125 - 125) / 0.75 = 0.
    const float fInverse = 1.0f / rView.m_fUiScale;
    rfX = (fX - (1000.0f - 1000.0f * fInverse) * 0.5f) / fInverse;
    rfY = fY;
}

void MultiplyUiMatrix(const float* pA, const float* pB, float* pOut)
{
    // The product is built in a local array because callers pass the same matrix as input and
    // output. With row vectors, pA's transform applies first and pB's second.
    float afResult[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            afResult[r * 4 + c] = pA[r * 4 + 0] * pB[0 * 4 + c] + pA[r * 4 + 1] * pB[1 * 4 + c] +
                                  pA[r * 4 + 2] * pB[2 * 4 + c] + pA[r * 4 + 3] * pB[3 * 4 + c];
    std::memcpy(pOut, afResult, sizeof(afResult));
}

CLayoutView& GetUiLayoutView()
{
    // One fallback shared by all callers while no tool manager exists. Anything set on it does not
    // carry over to the manager's own view.
    static CLayoutView s_Unstarted;
    OvVelaToolManager* pManager = OvVelaToolManager::Get();
    return pManager ? pManager->m_LayoutView : s_Unstarted;
}

namespace
{
inline constexpr float kInv255 = 0.003921569f;
// Alphas and sizes at or below this count as nothing to draw.
inline constexpr float kTiny = 1.1754944e-37f;
inline constexpr float kLayoutToPrimX = 0.78125f;      // 1000 / 1280
inline constexpr float kLayoutToPrimY = 1.3888888f;    // 1000 / 720

uint32_t Argb(float a, float r, float g, float b)
{
    // Clamps before converting, so an over-bright product cannot spill into the neighbouring
    // channel; fractions are cut, so 0.5 gives 127.
    auto byte = [](float f) {
        const float v = f * 255.0f;
        return uint32_t(v <= 0.0f ? 0.0f : (v >= 255.0f ? 255.0f : v));
    };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}
}  // namespace

void CLayoutView::EmitBatch(const UiPrimMaterial& material, uint32_t uiPriority, const UiPrimVertex* pVertices,
                            uint32_t uiVertices, const uint16_t* pIndices, uint32_t uiIndices,
                            const CObjectEntry* pObject)
{
    UiPrimSink& rSink = GetUiPrimSink();
    if (!m_bPrimTransformSet)
    {
        // DrawQuad has already transformed the vertices, so the sink must not transform them
        // again. This runs only while the flag is clear.
        rSink.SetIdentityTransform();
        rSink.CloseOpenBatches();
        m_bPrimTransformSet = 1;
    }
    // An object kept on top goes to the bucket drawn last, whatever its priority:
    // screens of a low priority draw in it too.
    const uint32_t uiBucket = UiBucketOfPriority(pObject && pObject->IsOnTop() ? 0 : uiPriority);
    rSink.DrawBatch(material, uiBucket, pVertices, uiVertices, pIndices, uiIndices, pObject);
}

void CLayoutView::DrawTextureObject(const KeyFrame& state, CObjectEntry* pParent, CTextureObject& rObject)
{
    float r = state.m_ucRed * kInv255, g = state.m_ucGreen * kInv255, b = state.m_ucBlue * kInv255,
          a = state.m_ucAlpha * kInv255;
    // Group colours are on a 0 to 255 scale, like the key's bytes. A parent that is not a group
    // leaves the colour untinted.
    if (const CGroupObject* pGroup = pParent ? pParent->AsGroup() : nullptr)
    {
        r *= pGroup->m_fColour[0] * kInv255;
        g *= pGroup->m_fColour[1] * kInv255;
        b *= pGroup->m_fColour[2] * kInv255;
        a *= pGroup->m_fColour[3] * kInv255;
    }
    if (a <= kTiny)
        return;
    UiQuad quad;
    if (const CustomTextureEntry* pEntry = rObject.m_pTexture)
    {
        // Half-texel insets keep the bilinear filter inside the image.
        const float du = pEntry->m_uiWidth ? 0.5f / float(pEntry->m_uiWidth) : 0.0f;
        const float dv = pEntry->m_uiHeight ? 0.5f / float(pEntry->m_uiHeight) : 0.0f;
        const float* c = pEntry->m_afCornerUV;
        // Corners run top-left, top-right, bottom-right, bottom-left, the order DrawQuad uses, and
        // each inset points inwards. For a 1 x 1 texture the inset is 0.5, so a full 0 to 1 range
        // collapses onto the texel's centre.
        const float afU[4] = {c[0] + du, c[2] - du, c[4] - du, c[6] + du};
        const float afV[4] = {c[1] + dv, c[3] + dv, c[5] - dv, c[7] - dv};
        std::memcpy(quad.m_afU, afU, sizeof(afU));
        std::memcpy(quad.m_afV, afV, sizeof(afV));
        quad.m_pTexture = pEntry->m_pTexture;
    }
    const uint32_t uiColour = Argb(a, r, g, b);
    for (uint32_t& ruiCorner : quad.m_auiColour)
        ruiCorner = uiColour;
    // Record offsets depend on the object's kind: gouraud objects keep the same values elsewhere.
    quad.m_fPivotX = rObject.RecordFloat(0x2c);
    quad.m_fPivotY = rObject.RecordFloat(0x30);
    quad.m_uiBlend = rObject.RecordWord(0x24);
    quad.m_pTrack = &rObject.m_Track;
    DrawQuad(state, pParent, quad, rObject.GetPriority(), &rObject);
}

void CLayoutView::DrawGouraudObject(const GouraudKeyFrame& key, CObjectEntry* pParent, CGouraudObject& rObject)
{
    // The key's corners run top-left, bottom-left, top-right, bottom-right.
    static const int s_aiKeyCorner[4] = {0, 2, 3, 1};
    UiQuad quad;
    for (int i = 0; i < 4; ++i)
    {
        // Reorders the key's corners to DrawQuad's clockwise order: quad corner 1, top-right,
        // reads key corner 2.
        const uint8_t* puc = key.m_aucCorners[s_aiKeyCorner[i]];
        uint32_t auiChannel[4] = {puc[0], puc[1], puc[2], puc[3]};   // red, green, blue, alpha
        if (pParent)
        {
            // The tint is the parent's key colour, whatever the parent's kind, not the group
            // colour that texture objects use. A channel of 200 under a parent's 128 gives 100.
            const uint8_t aucParent[4] = {pParent->m_State.m_ucRed, pParent->m_State.m_ucGreen,
                                          pParent->m_State.m_ucBlue, pParent->m_State.m_ucAlpha};
            for (int k = 0; k < 4; ++k)
                auiChannel[k] = uint32_t(float(auiChannel[k]) * float(aucParent[k]) * kInv255);
        }
        if (auiChannel[3] == 0)
            return;
        quad.m_auiColour[i] = (auiChannel[3] << 24) | (auiChannel[0] << 16) | (auiChannel[1] << 8) | auiChannel[2];
    }
    quad.m_uiBlend = rObject.RecordWord(0x10);
    quad.m_fPivotX = rObject.RecordFloat(0x18);
    quad.m_fPivotY = rObject.RecordFloat(0x1c);
    quad.m_pTrack = &rObject.m_Track;
    DrawQuad(key.m_Key, pParent, quad, rObject.GetPriority(), &rObject);
}

void CLayoutView::DrawQuad(const KeyFrame& state, CObjectEntry* pParent, const UiQuad& quad, uint32_t uiPriority,
                           const CObjectEntry* pObject)
{
    if (!quad.m_pTrack)
        return;
    // Track sizes are fractions of the whole layout: a width of 0.1 is 128 pixels.
    const float W = 1280.0f * quad.m_pTrack->m_fWidth;
    const float H = 720.0f * quad.m_pTrack->m_fHeight;
    if (W <= kTiny || H <= kTiny)
        return;
    const float ax = quad.m_fPivotX, ay = quad.m_fPivotY;
    const float sx = state.m_fScaleX, sy = state.m_fScaleY;
    // Corners are taken relative to the pivot, itself a fraction of the layout rather than of the
    // quad. With W 128, pivot x 0.05 and scale 2, left is -128.5 and right 127.5; at position 0.25
    // the matrix adds 384, giving 255.5 to 511.5 around the same centre as unscaled. The
    // half-pixel shift comes after the key's scale, so that scale does not enlarge it.
    const float fLeft = -1280.0f * ax * sx - 0.5f;
    const float fRight = (-1280.0f * ax + W) * sx - 0.5f;
    const float fTop = -720.0f * ay * sy - 0.5f;
    const float fBottom = (-720.0f * ay + H) * sy - 0.5f;
    const float afCorners[4][2] = {{fLeft, fTop}, {fRight, fTop}, {fRight, fBottom}, {fLeft, fBottom}};

    const float c = std::cos(state.m_fRotation), s = std::sin(state.m_fRotation);
    float afMatrix[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 1280.0f * (ax + state.m_fX), 720.0f * (ay + state.m_fY),
                          0, 1};
    if (const CGroupObject* pGroup = pParent ? pParent->AsGroup() : nullptr)
        MultiplyUiMatrix(afMatrix, pGroup->m_fTransform, afMatrix);
    // The screen stretch must come last, after object and group, so that it acts about the
    // layout's centre and not about a pivot.
    MultiplyUiMatrix(afMatrix, m_fScreenMatrix, afMatrix);

    UiPrimVertex aVertices[4];
    for (int i = 0; i < 4; ++i)
    {
        const float px = afCorners[i][0], py = afCorners[i][1], pz = quad.m_fDepth;
        const float x = px * afMatrix[0] + py * afMatrix[4] + pz * afMatrix[8] + afMatrix[12];
        const float y = px * afMatrix[1] + py * afMatrix[5] + pz * afMatrix[9] + afMatrix[13];
        aVertices[i].m_fX = x * kLayoutToPrimX;
        aVertices[i].m_fY = y * kLayoutToPrimY;
        aVertices[i].m_fZ = quad.m_fDepth;
        aVertices[i].m_fU = quad.m_afU[i];
        aVertices[i].m_fV = quad.m_afV[i];
        aVertices[i].m_uiColour = quad.m_auiColour[i];
    }
    static const uint16_t s_aIndices[6] = {0, 1, 2, 0, 2, 3};
    EmitBatch(MakeUiMaterial(quad.m_uiBlend, false, quad.m_pTexture), uiPriority, aVertices, 4, s_aIndices, 6,
              pObject);
}

UiRect CLayoutView::GetObjectRect(const CObjectEntry* pObject) const
{
    // A null object yields the whole layout.
    UiRect rect{0, 0, 1280, 720};
    if (!pObject)
        return rect;
    const KeyFrame& st = pObject->m_State;
    const float w = 1280.0f * pObject->m_Track.m_fWidth, h = 720.0f * pObject->m_Track.m_fHeight;
    const float ax = pObject->RecordFloat(0x08), ay = pObject->RecordFloat(0x0c);
    // Moves each edge away from or towards a fixed point: edges 100 and 200 about 150 with factor
    // 2 become 50 and 250. The point is passed by value, so it holds still while the edges change.
    auto scaleAbout = [](float& rfL, float& rfT, float& rfR, float& rfB, float fPx, float fPy, float fKx, float fKy) {
        rfL = fPx + (rfL - fPx) * fKx;
        rfR = fPx + (rfR - fPx) * fKx;
        rfT = fPy + (rfT - fPy) * fKy;
        rfB = fPy + (rfB - fPy) * fKy;
    };
    float fLeft, fTop;
    const CObjectEntry* pParent = pObject->m_pParent;
    if (pParent)
    {
        const KeyFrame& p = pParent->m_State;
        fLeft = 1280.0f * (st.m_fX + p.m_fX);
        fTop = 720.0f * (st.m_fY + p.m_fY);
    }
    else
    {
        fLeft = 1280.0f * st.m_fX;
        fTop = 720.0f * st.m_fY;
    }
    float fRight = fLeft + w, fBottom = fTop + h;
    // Both sizes are divisors below, so an empty object skips the scaling and keeps its plain
    // position.
    if (w > 0.0f && h > 0.0f)
    {
        if (pParent)
        {
            // ScaleRectAboutParentPivot: the parent's scale about its pivot, then the
            // object's own about its pivot within the scaled parent.
            const KeyFrame& p = pParent->m_State;
            const float pax = pParent->RecordFloat(0x0c), pay = pParent->RecordFloat(0x10);
            scaleAbout(fLeft, fTop, fRight, fBottom, 1280.0f * (p.m_fX + pax), 720.0f * (p.m_fY + pay), p.m_fScaleX,
                       p.m_fScaleY);
            scaleAbout(fLeft, fTop, fRight, fBottom, fLeft + 1280.0f * p.m_fScaleX * ax,
                       fTop + 720.0f * p.m_fScaleY * ay, 1280.0f * st.m_fScaleX / w, 720.0f * st.m_fScaleY / h);
        }
        else
        {
            // ScaleRectAboutPivot.
            scaleAbout(fLeft, fTop, fRight, fBottom, fLeft + 1280.0f * ax, fTop + 720.0f * ay,
                       1280.0f * st.m_fScaleX / w, 720.0f * st.m_fScaleY / h);
        }
    }
    rect.m_iX = int32_t(fLeft);
    rect.m_iY = int32_t(fTop);
    // Edges are cut to whole pixels before subtracting, so position plus width meets the cut right
    // edge: 10.6 to 20.5 gives x 10 and width 10.
    rect.m_iWidth = int32_t(fRight) - int32_t(fLeft);
    rect.m_iHeight = int32_t(fBottom) - int32_t(fTop);
    return rect;
}
