/*
 * Redraws a copy of the screen through a jittering strip and, when a track material is found, lays
 * a tracking band and a noise layer over it. CreateRuntimeData prepares the strip's material,
 * Update rebuilds positions and texture coordinates and looks up the track material, and Render
 * submits the strip first and the two overlays after it. The strip's jitter is drawn in Update,
 * but the band and the noise draw their random values in Render, so they keep moving while a
 * frozen clock holds the strip still.
 */
#include "render/post/OvSgSfxTV.h"

#include <string>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvCRand.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPrimHelpers.h"

OV_RTTI OvDefSfxTV::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxTV", &OvDefNode::s_Rtti, OvMakeClassId("OXTV"), 0,
                           sizeof(OvDefSfxTV), &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxTV>);
OV_RTTI OvSgSfxTV::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxTV", &OvSgNode::s_Rtti, OvMakeClassId("OXTv"), 0,
                          sizeof(OvSgSfxTV), &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxTV>);

namespace
{
// A draw of 0..99 as the effect scales it.
float Draw100(float fScale)
{
    // A scale of 0.01 gives 0 to 0.99 in steps of 0.01; callers that subtract 0.5 therefore get
    // -0.5 to 0.49.
    return float(OvCRand() % 100) * fScale;
}
}  // namespace

void OvDefSfxTV::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (pRoot)
        pRoot->AddAttribute("UidTrackMat", MakeAttributeType(ATTR_TYPE_STRING), &UidTrackMat);
}

OvSgNode* OvDefSfxTV::NewInstance() const
{
    return new OvSgSfxTV;
}

OvSgSfxTV::OvSgSfxTV()
{
    SetName("OvSgSfxTV");
}

OvSgSfxTV::~OvSgSfxTV()
{
    OvNodeBase::Release(m_pTrackMaterial);
    OvNodeBase::Release(m_pTVMaterial);
}

const OvDefSfxTV* OvSgSfxTV::Definition() const
{
    return dynamic_cast<const OvDefSfxTV*>(GetDefinition());
}

int OvSgSfxTV::CreateRuntimeData()
{
    OvSgScreenEffect::CreateRuntimeData();
    OvDefMaterialNode* pMaterial = OvSfxCreateMaterial();
    OvNodeBase::Release(m_pTVMaterial);
    m_pTVMaterial = pMaterial;
    if (!m_pTVMaterial)
        return 1;
    // An instance without a name gets "NoName_TV_Material".
    const std::string name = std::string(GetName() ? GetName() : "NoName") + "_TV_Material";
    m_pTVMaterial->SetName(name.c_str());
    // The general table's 2D program, not the screen-effect table.
    OvSfxSetPrimMaterial(m_pTVMaterial);
    OvSfxSetProgram(m_pTVMaterial, 0, OV_GENERAL_PROGRAM_2D);
    return 1;
}

void OvSgSfxTV::Update()
{
    const OvDefSfxTV* pDef = Definition();
    // A frozen clock also puts off the track material lookup at the end.
    if (!pDef || OvSfxClockFrozen())
        return;
    const float fWidth = OvSfxVirtualWidth();
    const float fRow = 0.1f * OvSfxVirtualHeight();
    // The coordinates are rebuilt on each pass because the jitter below is added to them;
    // otherwise the offsets would pile up from frame to frame. Position and v use the same tenth:
    // row 3 sits at 0.3 of the height with v = 0.3.
    for (uint32_t k = 0; k < ROWS; ++k)
    {
        m_aPositions[2 * k] = OvVector4(0.0f, float(k) * fRow, 0.0f, 0.0f);
        m_aPositions[2 * k + 1] = OvVector4(fWidth, float(k) * fRow, 0.0f, 0.0f);
        m_afUvs[2 * k][0] = 0.0f;
        m_afUvs[2 * k][1] = float(k) * 0.1f;
        m_afUvs[2 * k + 1][0] = 1.0f;
        m_afUvs[2 * k + 1][1] = float(k) * 0.1f;
    }
    // Between -0.0075 and 0.00735 of the texture width. Vertices 2 and 3 are row 1, and 4 and 5
    // are row 2, which follows at 0.66 of the shift. Both ends move together, so rows slide
    // without stretching.
    const float d1 = (Draw100(0.01f) - 0.5f) * 0.015f;
    m_afUvs[2][0] += d1;
    m_afUvs[3][0] += d1;
    m_afUvs[4][0] += 0.66f * d1;
    m_afUvs[5][0] += 0.66f * d1;
    // Row 8 (vertices 16 and 17) has its own draw, from -0.005 to 0.0049.
    const float d8 = (Draw100(0.01f) - 0.5f) * 0.01f;
    m_afUvs[16][0] += d8;
    m_afUvs[17][0] += d8;
    // Repeated until a material is found. While one is held, a changed "UidTrackMat" is not looked
    // up.
    if (!m_pTrackMaterial)
        m_pTrackMaterial = OvFindMaterialByName(pDef->UidTrackMat.GetCString());
}

void OvSgSfxTV::Render()
{
    if (!Definition() || !m_pTVMaterial)
        return;
    // Without a copy the stage stays empty and the strip is still drawn.
    if (auto* pCopy = dynamic_cast<OvDefTextureNode*>(
            OvGetRenderBackEnd()->GetScreenTarget(OV_SFX_SCREEN_COPY_CATEGORY, OV_SFX_SCREEN_COPY_SIZE, 0, 0)))
        m_pTVMaterial->SetTexture(pCopy);
    {
        OvSfxPrimStrip strip(m_pTVMaterial, 2 * ROWS, OV_QUEUE_PRE_POST_PROC);
        for (uint32_t i = 0; i < 2 * ROWS; ++i)
            strip.SetVertex(i, m_aPositions[i], m_uiColour, m_afUvs[i][0], m_afUvs[i][1]);
        strip.Commit();
    }
    if (!m_pTrackMaterial)
        return;
    // Passing one row height centres the band near row 1, the row with the strongest jitter.
    DrawBand(OvSfxVirtualWidth(), 0.1f * OvSfxVirtualHeight());
    DrawNoise();
}

void OvSgSfxTV::DrawBand(float fWidth, float fRowHeight)
{
    OvSfxPrimStrip band(m_pTrackMaterial, 6, OV_QUEUE_POST_PROC);
    if (!band.IsValid())
        return;
    const float y1 = fRowHeight;
    // Half the band's height, from 4.08 to about 11.92 units. The offset t below moves the whole
    // band by -2 to 1.96. The order of these draws decides which value each one takes from the
    // shared random sequence.
    const float s = (Draw100(0.0066f) + 0.34f) * 12.0f;
    const float t = (Draw100(0.01f) - 0.5f) * 4.0f;
    const float uL = Draw100(0.01f);
    const float vT = Draw100(0.01f);
    // The right edge lies 0.2 to 0.992 beyond the left one, so the texture's horizontal stretch
    // changes on each draw.
    const float uR = Draw100(0.008f) + uL + 0.2f;
    const float vB = vT + 0.2f;
    const float vM = vT + 0.1f;
    // With y1 = 100, s = 6 and t = 1 the rows lie at 95, 101 and 107.
    const float afY[3] = {y1 - s + t, y1 + t, y1 + s + t};
    const float afV[3] = {vT, vM, vB};
    // The edge rows have the middle row's colour with alpha 0, so alpha rises to the centre line
    // and falls again without a hard border.
    const uint32_t auiColour[3] = {BAND_EDGE_COLOUR, STRIP_COLOUR, BAND_EDGE_COLOUR};
    for (uint32_t r = 0; r < 3; ++r)
    {
        band.SetVertex(2 * r, OvVector4(0.0f, afY[r], 0.0f, 0.0f), auiColour[r], uL, afV[r]);
        band.SetVertex(2 * r + 1, OvVector4(fWidth, afY[r], 0.0f, 0.0f), auiColour[r], uR, afV[r]);
    }
    band.Commit();
}

void OvSgSfxTV::DrawNoise()
{
    OvSfxPrimStrip noise(m_pTrackMaterial, 4, OV_QUEUE_POST_PROC);
    if (!noise.IsValid())
        return;
    // The start point moves on each draw while the span stays at three repeats.
    const float a = Draw100(0.01f);
    const float b = Draw100(0.01f);
    // The whole virtual screen as constants, the texture three times across.
    noise.SetVertex(0, OvVector4(0.0f, 0.0f, 0.0f, 0.0f), NOISE_COLOUR, a, b);
    noise.SetVertex(1, OvVector4(1000.0f, 0.0f, 0.0f, 0.0f), NOISE_COLOUR, a + 3.0f, b);
    noise.SetVertex(2, OvVector4(0.0f, 1000.0f, 0.0f, 0.0f), NOISE_COLOUR, a, b + 3.0f);
    noise.SetVertex(3, OvVector4(1000.0f, 1000.0f, 0.0f, 0.0f), NOISE_COLOUR, a + 3.0f, b + 3.0f);
    noise.Commit();
}
