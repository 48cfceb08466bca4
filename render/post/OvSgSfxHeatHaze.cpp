/*
 * Shimmers the picture by drawing a copy of the screen back through a strip of horizontal bands
 * whose texture coordinates swing sideways. CreateRuntimeData makes the material and, through
 * SetBandCount, the two row arrays. Update refills those arrays from the wave time, and Render
 * turns them into strip vertices without changing them. The arrays double as the ready flag: while
 * they are null, Update and Render return at once.
 */
#include "render/post/OvSgSfxHeatHaze.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "render/OvRenderBackEnd.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSfxPrimHelpers.h"

OV_RTTI OvDefSfxHeatHaze::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxHeatHaze", &OvDefNode::s_Rtti, OvMakeClassId("OXHH"), 0,
                                 sizeof(OvDefSfxHeatHaze), &OvSfxManager::s_pInstance,
                                 &OvNewObject<OvDefSfxHeatHaze>);
OV_RTTI OvSgSfxHeatHaze::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxHeatHaze", &OvSgNode::s_Rtti, OvMakeClassId("OXHh"), 0,
                                sizeof(OvSgSfxHeatHaze), &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxHeatHaze>);

namespace
{
constexpr uint32_t kWriteMaskRgb = 0x7u << 2;     // WriteMaskRed, Green, Blue
constexpr uint32_t kWriteMaskAlpha = 0x1u << 5;   // WriteMaskAlpha
constexpr uint32_t kShaderOption0 = 1u << 25;     // the first shader option bit of the key
}  // namespace

OvSgNode* OvDefSfxHeatHaze::NewInstance() const
{
    return new OvSgSfxHeatHaze;
}

OvSgSfxHeatHaze::OvSgSfxHeatHaze()
{
    SetName("OvSgSfxHeatHaze");
}

OvSgSfxHeatHaze::~OvSgSfxHeatHaze()
{
    // DeleteRuntimeData leaves the material alone, so the reference is given back here.
    OvNodeBase::Release(m_pMaterial);
}

void OvSgSfxHeatHaze::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!pRoot)
        return;
    const OvAttributeType f32 = MakeAttributeType(ATTR_TYPE_F32);
    pRoot->AddAttribute("WaveA", f32, &WaveA);
    pRoot->AddAttribute("SpeedA", f32, &SpeedA);
    pRoot->AddAttribute("MagA", f32, &MagA);
    pRoot->AddAttribute("OffsetA", f32, &OffsetA);
    pRoot->AddAttribute("WaveB", f32, &WaveB);
    pRoot->AddAttribute("SpeedB", f32, &SpeedB);
    pRoot->AddAttribute("MagB", f32, &MagB);
    pRoot->AddAttribute("OffsetB", f32, &OffsetB);
    pRoot->AddAttribute("Colour", MakeAttributeType(0x20012u, 0, 0x7FFFFFFFu), &Colour);
    // Bound to the same field as "Colour", so a write through either name changes the one colour.
    pRoot->AddAttribute("ColourRGB", MakeAttributeType(0x10512u, 0, 0x7FFFFFFFu), &Colour);
    // Its own word, so a written value never reaches past the colour.
    pRoot->AddAttribute("ColourA", MakeAttributeType(0x10005u, 0, 0x7FFFFFFFu), &ColourA);
}

int OvSgSfxHeatHaze::CreateRuntimeData()
{
    OvSgScreenEffect::CreateRuntimeData();
    m_pRows.reset();
    m_pUvs.reset();
    // The new material is made before the old reference is dropped, so a repeated call replaces
    // the material instead of leaking it.
    OvDefMaterialNode* pMaterial = OvSfxCreateMaterial();
    OvNodeBase::Release(m_pMaterial);
    m_pMaterial = pMaterial;
    if (m_pMaterial)
    {
        m_pMaterial->SetName("HeatHaze");
        OvSfxSetPrimMaterial(m_pMaterial);
        m_pMaterial->m_Key.m_auiWords[0] |= kShaderOption0;
    }
    // Runs after the arrays were dropped, so each call starts from 20 bands whatever count was set
    // before: 21 rows, 42 vertices.
    SetBandCount(DEFAULT_BANDS);
    return 1;
}

void OvSgSfxHeatHaze::DeleteRuntimeData()
{
    // m_uiBands keeps its value; it is the null arrays that stop Update and Render afterwards.
    m_pRows.reset();
    m_pUvs.reset();
    OvSgScreenEffect::DeleteRuntimeData();
}

// Also refuses counts above OV_SFX_MAX_STRIP_ROWS - 1, because n bands need n + 1 row edges. A
// refused count leaves the old arrays in use.
bool OvSgSfxHeatHaze::SetBandCount(uint32_t uiBands)
{
    // A row is two vertices of a 16-bit strip; one band is the least that divides the screen.
    if (uiBands < 1 || uiBands > OV_SFX_MAX_STRIP_ROWS - 1)
        return false;
    m_uiBands = uiBands;
    m_pRows = std::make_unique<Row[]>(uiBands + 1);
    // Both arrays must have the same length, as Update and Render walk them with one index. The
    // coordinates start at zero and get their values at the next Update.
    m_pUvs = std::make_unique<RowUv[]>(uiBands + 1);
    return true;
}

void OvSgSfxHeatHaze::SetWaveA(float fSpeed, float fMagnitude, float fOffset, float fWave)
{
    SpeedA = fSpeed;
    MagA = fMagnitude;
    OffsetA = fOffset;
    WaveA = fWave;
}

void OvSgSfxHeatHaze::SetWaveB(float fSpeed, float fMagnitude, float fOffset, float fWave)
{
    SpeedB = fSpeed;
    MagB = fMagnitude;
    OffsetB = fOffset;
    WaveB = fWave;
}

// All four pointers are written without a test, so the caller must pass valid ones.
void OvSgSfxHeatHaze::GetWaveA(float* pfSpeed, float* pfMagnitude, float* pfOffset, float* pfWave) const
{
    *pfSpeed = SpeedA;
    *pfMagnitude = MagA;
    *pfOffset = OffsetA;
    *pfWave = WaveA;
}

void OvSgSfxHeatHaze::GetWaveB(float* pfSpeed, float* pfMagnitude, float* pfOffset, float* pfWave) const
{
    *pfSpeed = SpeedB;
    *pfMagnitude = MagB;
    *pfOffset = OffsetB;
    *pfWave = WaveB;
}

// Reconciles two ways of writing the alpha. If "ColourA" was set to 300 while 255 was applied, it
// differs, so the colour's alpha becomes min(300, 255) = 255. If instead the colour's own alpha
// was set to 100, "ColourA" still equals the applied value and takes over the 100. When both
// changed, "ColourA" wins.
OvRGBA OvSgSfxHeatHaze::GetStripColour()
{
    if (ColourA != m_uiAppliedColourA)
        Colour.a = uint8_t(std::min<uint32_t>(ColourA, 255u));
    ColourA = Colour.a;
    m_uiAppliedColourA = ColourA;
    return Colour;
}

void OvSgSfxHeatHaze::Update()
{
    // A frozen clock leaves the time and the rows as they are, so Render goes on drawing the same
    // still distortion.
    if (!m_pRows || !m_pUvs || m_uiBands == 0 || OvSfxClockFrozen())
        return;
    m_fWaveTime += GetDeltaTime();
    const float fWidth = OvSfxVirtualWidth();
    const float fBands = float(m_uiBands);
    const float fSpacing = fWidth / fBands;
    const float fStep = 1.0f / fBands;
    // Runs up to and including m_uiBands, since the last band needs its lower edge.
    for (uint32_t i = 0; i <= m_uiBands; ++i)
    {
        const float s = float(i) * fStep;
        // With the default values at time 0 the top row (s = 0) is not shifted, while the bottom
        // row (s = 1) moves by 2 * 0.1 * sin(1), about 0.168 of the picture's width.
        const float fShift = std::sin(m_fWaveTime * SpeedA + OffsetA + s * WaveA) * MagA +
                             std::sin(m_fWaveTime * SpeedB + OffsetB + s * WaveB) * MagB;
        m_pRows[i].m_Left = OvVector4(0.0f, fSpacing * float(i), 0.0f, 0.0f);
        m_pRows[i].m_Right = OvVector4(fWidth, fSpacing * float(i), 0.0f, 0.0f);
        // Both ends get the same shift, so a row slides without being stretched. Its u range may
        // leave 0..1.
        m_pUvs[i] = {fShift, s, fShift + 1.0f, s};
    }
}

void OvSgSfxHeatHaze::Render()
{
    if (!m_pRows || !m_pUvs || m_uiBands == 0)
        return;
    auto* pCopy = dynamic_cast<OvDefTextureNode*>(
        OvGetRenderBackEnd()->GetScreenTarget(OV_SFX_SCREEN_COPY_CATEGORY, OV_SFX_SCREEN_COPY_SIZE, 0, 0));
    // The texture needs a stage to go into, so a material without one is left alone.
    if (!pCopy || !m_pMaterial || m_pMaterial->GetStageCount() == 0)
        return;
    // Writes colour but keeps the target's alpha. Set again on each draw, so a change made to the
    // state in between does not last.
    m_pMaterial->m_BasicState_m_uiState1 = (m_pMaterial->m_BasicState_m_uiState1 | kWriteMaskRgb) & ~kWriteMaskAlpha;
    m_pMaterial->SetTexture(pCopy);
    const uint32_t uiVertices = (m_uiBands + 1) * 2;
    // Under the bloom, glow and accumulation composites of the same list: the
    // copy was taken before them, so drawn after them it would wipe them out.
    OvSfxPrimStrip strip(m_pMaterial, uiVertices, OV_QUEUE_PRE_DOF, true);
    if (!strip.IsValid())
        return;
    const uint32_t uiColour = GetStripColour().GetWord();
    for (uint32_t i = 0; i <= m_uiBands; ++i)
    {
        const RowUv& uv = m_pUvs[i];
        // Left vertices take the even indices and right ones the odd, the zigzag order in which
        // each pair of neighbouring rows forms two triangles.
        strip.SetVertex(2 * i, m_pRows[i].m_Left, uiColour, uv.m_fLeftU, uv.m_fLeftV);
        strip.SetVertex(2 * i + 1, m_pRows[i].m_Right, uiColour, uv.m_fRightU, uv.m_fRightV);
    }
    strip.Commit();
}
