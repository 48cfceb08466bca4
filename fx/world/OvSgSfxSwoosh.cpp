/*
 * Draws the trail of a moving blade as bands between stored positions of its base and tip. Update
 * advances the pulse and queues the node for LateUpdate, which reads the world matrix and hands
 * the blade to AddSample. That keeps a ring of samples spaced by sweep distance, not by time, plus
 * a pending edge for movement since the newest sample. Render joins pending edge and samples into
 * fading triangles, using the pending fraction to move tail and fade smoothly between samples.
 * Reset empties the ring; PostReset reloads the instance values from the definition.
 */
#include "fx/world/OvSgSfxSwoosh.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvClassId.h"
#include "core/OvVector4.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefSfxSwoosh::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxSwoosh", &OvDefTransformNode::s_Rtti,
                               OvMakeClassId("OXSW"), 0, sizeof(OvDefSfxSwoosh), &OvSfxManager::s_pInstance,
                               &OvNewObject<OvDefSfxSwoosh>);
OV_RTTI OvSgSfxSwoosh::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxSwoosh", &OvSgTransformNode::s_Rtti,
                              OvMakeClassId("OXSw"), 0, sizeof(OvSgSfxSwoosh), &OvSfxManager::s_pInstance,
                              &OvNewObject<OvSgSfxSwoosh>);

namespace
{
// Compared with a squared length: vectors shorter than 2^-23, about 1.19e-7, count as null.
constexpr double kZeroSquared = 1.4210854715202004e-14;   // 2^-46
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kMinStep = 1e-6f;
constexpr float kSweepTolerance = 0.0001f;
constexpr float kFlatU = 0.96875f;
constexpr float kFlatV = 0.53125f;
constexpr uint32_t kDebugRed = 0xFFFF0000u;
constexpr uint32_t kDebugBlack = 0xFF000000u;

bool IsZero(const OvVector3& v)
{
    return double(v.LengthSquared()) < kZeroSquared;
}

// |v| x sin(angle between v and the unit direction d); 0 for a null v.
float SideDistance(const OvVector3& v, const OvVector3& d)
{
    if (IsZero(v))
        return 0.0f;
    const float fLength = v.Length();
    // Rounding can push the cosine just past 1, where acos gives NaN. For v = (3, 4, 0) and d =
    // (1, 0, 0) the cosine is 0.6 and the result 5 x 0.8 = 4.
    const float fCos = std::clamp((v * (1.0f / fLength)).Dot(d), -1.0f, 1.0f);
    return fLength * std::sin(std::acos(fCos));
}

OvVector3 Lerp(const OvVector3& a, const OvVector3& b, float f)
{
    return a + (b - a) * f;
}

uint32_t ColourWord(const OvfRGBA& c, float fAlphaScale)
{
    // Only alpha is scaled, so the trail fades through blending and keeps its hue.
    const float af[4] = {c.r, c.g, c.b, c.a * fAlphaScale};
    return OvFxColour(af).GetWord();
}

// One drawn row: the blade edge from base to tip.
struct Row
{
    OvVector3 m_vBase;
    OvVector3 m_vTip;
};
}  // namespace

// --- Definition ---------------------------------------------------------------------------

void OvDefSfxSwoosh::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    const OvAttributeDeclarer declare{pRoot};
    declare.Add("Flags", 0x20005u, &Flags);
    // The position in this list is the bit number, Hard_Edge 0 up to Fixed_Width 6, so the order
    // must stay in step with the OV_SWOOSH_ masks.
    const char* const apcBits[] = {"Hard_Edge",       "Pulse",         "Pulse_Loop", "Linear_Fade_Off",
                                   "Override_Start", "Linear_Pulse_Movement", "Fixed_Width"};
    for (int32_t i = 0; i < 7; ++i)
        declare.Add(apcBits[i], 0x10405u, &Flags, i, 1u << i);
    OvFxDeclare(pRoot, "Pulse_Position", ATTR_TYPE_F32, &Pulse_Position);
    OvFxDeclare(pRoot, "Pulse_Speed", ATTR_TYPE_F32, &Pulse_Speed);
    OvFxDeclare(pRoot, "Quads", ATTR_TYPE_U32, &Quads);
    OvFxDeclare(pRoot, "Width", ATTR_TYPE_F32, &Width);
    OvFxDeclare(pRoot, "Length", ATTR_TYPE_F32, &Length);
    OvFxDeclare(pRoot, "Soft_Edge_Width", ATTR_TYPE_F32, &Soft_Edge_Width);
    OvFxDeclare(pRoot, "Start_Colour", ATTR_TYPE_FRGBA, &Start_Colour);
    OvFxDeclare(pRoot, "End_Colour", ATTR_TYPE_FRGBA, &End_Colour);
    OvFxDeclare(pRoot, "Pulse_Colour", ATTR_TYPE_FRGBA, &Pulse_Colour);
}

OvSgNode* OvDefSfxSwoosh::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pSwoosh = new OvSgSfxSwoosh;
    Instantiate(pSwoosh, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pSwoosh, m_iAnimatorControlChannelIndex);
    // The instance values start as the definition's, as after every reset.
    pSwoosh->PostReset();
    pSwoosh->AddRef();
    return pSwoosh;
}

void OvDefSfxSwoosh::OnAttributesChanged(int iReason)
{
    // Render's shrinking tail needs a last sample with another before it, hence at least two.
    if (Quads < 2)
        Quads = 2;
}

// --- Instance -----------------------------------------------------------------------------

void OvSgSfxSwoosh::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "Length", 0x10007u, &Length);
    OvFxDeclare(pRoot, "Start_Colour", 0x10011u, &Start_Colour);
    OvFxDeclare(pRoot, "End_Colour", 0x10011u, &End_Colour);
    OvFxDeclare(pRoot, "Pulse_Start_Colour", 0x10011u, &Pulse_Start_Colour);
}

OvDefSfxSwoosh* OvSgSfxSwoosh::GetSwooshDefinition() const
{
    return dynamic_cast<OvDefSfxSwoosh*>(GetDefinition());
}

int OvSgSfxSwoosh::Reset(OvMessage* pMessage)
{
    // The count alone decides which slots are read, so old samples can stay in the ring.
    m_uiSampleCount = 0;
    m_uiNewestSample = 0;
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgSfxSwoosh::PostReset()
{
    const OvDefSfxSwoosh* pDef = GetSwooshDefinition();
    if (!pDef)
        return;
    m_fWidth = pDef->Width;
    Length = pDef->Length;
    Start_Colour = pDef->Start_Colour;
    End_Colour = pDef->End_Colour;
    Pulse_Start_Colour = pDef->Pulse_Colour;
    m_fPulsePhase = pDef->Pulse_Position;
    m_bPulseForward = pDef->Pulse_Speed >= 0.0f ? 1u : 0u;
}

const OvSwooshSample& OvSgSfxSwoosh::GetSample(uint32_t uiBack) const
{
    // Steps back from the newest sample, 0 being the newest itself; callers keep uiBack below
    // m_uiSampleCount. Adding the ring size first keeps the unsigned subtraction from wrapping: in
    // a ring of 8 with the newest at 1, three back is (1 + 8 - 3) % 8 = 6.
    return m_Samples[(m_uiNewestSample + OV_SWOOSH_RING - uiBack % OV_SWOOSH_RING) % OV_SWOOSH_RING];
}

void OvSgSfxSwoosh::StoreSample(const OvVector3& base, const OvVector3& tip, uint32_t bKey)
{
    m_uiSampleCount = uint16_t(std::min<uint32_t>(m_uiSampleCount + 1u, OV_SWOOSH_RING));
    m_uiNewestSample = uint16_t((m_uiNewestSample + 1u) % OV_SWOOSH_RING);
    OvSwooshSample& rSample = m_Samples[m_uiNewestSample];
    rSample.m_vBase = base;
    rSample.m_vTip = tip;
    rSample.m_bKey = bKey;
}

void OvSgSfxSwoosh::Update()
{
    // Queued before the early returns, as a swoosh without a pulse still has to take samples.
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->AppendLateUpdate(this);
    const OvDefSfxSwoosh* pDef = GetSwooshDefinition();
    if (!pDef || !(pDef->Flags & OV_SWOOSH_PULSE) || pDef->Pulse_Speed == 0.0f)
        return;
    const bool bLoop = (pDef->Flags & OV_SWOOSH_PULSE_LOOP) != 0;
    // The speed is in phase per second: at 0.5 a crossing takes 2 seconds. Without Pulse_Loop the
    // phase then stays at the end it reached.
    const float d = std::fabs(pDef->Pulse_Speed) * OvFxFrameDelta();
    if (m_bPulseForward)
    {
        m_fPulsePhase += d;
        if (m_fPulsePhase >= 1.0f)
        {
            m_fPulsePhase = 1.0f;
            if (bLoop)
                m_bPulseForward = 0;
        }
    }
    else
    {
        m_fPulsePhase -= d;
        if (m_fPulsePhase <= 0.0f)
        {
            m_fPulsePhase = 0.0f;
            if (bLoop)
                m_bPulseForward = 1;
        }
    }
}

void OvSgSfxSwoosh::LateUpdate()
{
    if (OvFxClockFrozen())
        return;
    const OvMatrix44& world = WorldMatrix();
    const OvVector3 base = world.GetTranslation();
    // Normalised so that node scale does not change the blade length. A collapsed axis becomes
    // null, which makes tip and base equal, and AddSample ignores such a blade.
    OvVector3 axis = world.GetRow(2);
    if (Vector3NormaliseGetLength(axis) <= 1.1920929e-7f)
        axis = OvVector3();
    AddSample(base, base + axis * Length);
}

// Averages how far the newest sample's tip and base lie from the line through the given blade. A
// blade sliding 2 units sideways gives 2; one of length 2 turning 90 degrees about its base gives
// (2 + 0) / 2 = 1; sliding along its own line gives 0.
float OvSgSfxSwoosh::SweepDistance(const OvVector3& base, const OvVector3& tip) const
{
    const OvVector3 d = OvFxNormalise(tip - base);
    const OvSwooshSample& rNewest = m_Samples[m_uiNewestSample];
    const float fU = SideDistance(rNewest.m_vTip - base, d);
    const float fV = SideDistance(rNewest.m_vBase - tip, d * -1.0f);
    return 0.5f * (fV + fU);
}

void OvSgSfxSwoosh::AddSample(const OvVector3& base, const OvVector3& tip)
{
    if (IsZero(tip - base))
        return;
    if (m_uiSampleCount == 0)
    {
        OvSwooshSample& rFirst = m_Samples[m_uiNewestSample];
        rFirst.m_vBase = base;
        rFirst.m_vTip = tip;
        rFirst.m_bKey = 1;
        m_uiSampleCount = 1;
        m_vPendingBase = base;
        m_vPendingTip = tip;
        m_fPendingSweep = 0.0f;
        return;
    }
    float m = SweepDistance(base, tip);
    // m is measured from the stored sample, not from the last call, so slow movement adds up until
    // it passes the tolerance.
    if (std::fabs(m - m_fPendingSweep) <= kSweepTolerance)
        return;
    if (m < m_fPendingSweep)
    {
        // Swinging back: the turning edge becomes a key sample.
        if (m_Samples[m_uiNewestSample].m_bKey)
            return;
        // The pending edge is the farthest point reached, so it is stored instead of the blade
        // passed in; the next call measures from this key.
        StoreSample(m_vPendingBase, m_vPendingTip, 1);
        m_fPendingSweep = 0.0f;
        return;
    }
    const OvDefSfxSwoosh* pDef = GetSwooshDefinition();
    if (!pDef)
        return;
    // A definition of length 0 gives no ratio: the trail keeps its last width.
    if (!(pDef->Flags & OV_SWOOSH_FIXED_WIDTH) && Length != 0.0f && pDef->Length != 0.0f)
        m_fWidth = pDef->Width * Length / pDef->Length;
    // The sweep one quad covers: a width of 2 over 10 quads gives 0.2.
    const float fStep = m_fWidth / float(pDef->UsedQuads());
    // A zero or negative width would never leave the loop; one call stores at
    // most a ring's worth.
    if (fStep > kMinStep)
    {
        for (uint32_t uiStored = 0; m > fStep && uiStored < OV_SWOOSH_RING; ++uiStored)
        {
            // q is a share of what remains, so it grows while the samples stay evenly spaced. With
            // m = 0.5 and fStep = 0.2 it is 0.4, then 0.2 / 0.3 = 0.667, which puts samples at 40%
            // and 80% of the way and leaves 0.1 pending.
            const float q = fStep / m;
            const OvSwooshSample previous = m_Samples[m_uiNewestSample];
            StoreSample(Lerp(previous.m_vBase, base, q), Lerp(previous.m_vTip, tip, q), 0);
            m -= fStep;
        }
    }
    m_vPendingBase = base;
    m_vPendingTip = tip;
    m_fPendingSweep = m;
}

float OvSgSfxSwoosh::PendingFraction(const OvDefSfxSwoosh& rDef) const
{
    const float fStep = m_fWidth / float(rDef.UsedQuads());
    // The negated test also sends a NaN step to 0.
    if (!(fStep > kMinStep))
        return 0.0f;
    // A pending 0.1 against a step of 0.2 gives 0.5. The clamp matters when AddSample stopped at
    // its ring limit with more than one step left.
    return std::clamp(m_fPendingSweep / fStep, 0.0f, 1.0f);
}

void OvSgSfxSwoosh::Render()
{
    if (OvFxDrawingShadowMap())
        return;
    const OvDefSfxSwoosh* pDef = GetSwooshDefinition();
    if (!pDef || m_uiSampleCount == 0)
        return;
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    const uint32_t uiFlags = pDef->Flags;
    const bool bHard = (uiFlags & OV_SWOOSH_HARD_EDGE) != 0;
    const bool bPulse = (uiFlags & OV_SWOOSH_PULSE) != 0;
    const bool bOverride = (uiFlags & OV_SWOOSH_OVERRIDE_START) != 0;
    const uint32_t uiQuads = pDef->UsedQuads();
    // The sample count holds n to OV_SWOOSH_RING at most, which is what keeps aRows and auiFringed
    // within bounds.
    const uint32_t n = std::min<uint32_t>(m_uiSampleCount, uiQuads);
    const float fFrac = PendingFraction(*pDef);
    const OvVector3 nodePosition = WorldMatrix().GetTranslation();

    // Rows 0 .. n: the current blade, then the samples from the newest back.
    Row aRows[OV_SWOOSH_RING + 1];
    // Override_Start pins each base to the node's present position, turning the trail into a fan.
    aRows[0].m_vBase = bOverride ? nodePosition : m_vPendingBase;
    aRows[0].m_vTip = m_vPendingTip;
    for (uint32_t i = 0; i < n; ++i)
    {
        const OvSwooshSample& rSample = GetSample(i);
        Row& rRow = aRows[i + 1];
        rRow.m_vBase = bOverride ? nodePosition : rSample.m_vBase;
        rRow.m_vTip = rSample.m_vTip;
        // Once enough samples exist, the last row slides towards the newer one: with fFrac 0.25 it
        // sits 75% of the way out. When a new sample pushes it off the end it has nearly reached
        // its neighbour, so the tail does not jump.
        if (i == n - 1 && i > 0 && m_uiSampleCount >= uiQuads)
        {
            // The old end retracts while the new end advances.
            const Row& rNewer = aRows[i];
            rRow.m_vBase = Lerp(rNewer.m_vBase, rRow.m_vBase, 1.0f - fFrac);
            rRow.m_vTip = Lerp(rNewer.m_vTip, rRow.m_vTip, 1.0f - fFrac);
        }
    }
    // The rows that get a soft fringe, each with the row it points away from.
    uint32_t auiFringed[OV_SWOOSH_RING];
    uint32_t uiFringes = 0;
    if (!bHard)
    {
        if (m_fPendingSweep != 0.0f)
            auiFringed[uiFringes++] = 0;
        // Row r holds sample r - 1. The last row is left out because a fringe needs row r + 1 to
        // point away from.
        for (uint32_t r = 1; r < n; ++r)
            if (GetSample(r - 1).m_bKey)
                auiFringed[uiFringes++] = r;
    }
    // k counts bands: n for the trail and one for each fringe. With n = 4, two fringes and a pulse
    // that is 6 bands, 7 rows, 21 vertices and 72 indices.
    const uint32_t k = n + uiFringes;
    const uint32_t uiRowVertices = bPulse ? 3u : 2u;
    const uint32_t uiVertices = uiRowVertices * (k + 1);
    const uint32_t uiBandIndices = bPulse ? 12u : 6u;
    const uint32_t uiIndices = uiBandIndices * k;

    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
    if (pMaterial)
    {
        // A pooled material can carry state from an earlier use.
        pMaterial->ResetMaterial();
        OvTextureManager* pTextures = OvTextureManager::Get();
        pMaterial->SetStageTexture(0, pTextures ? pTextures->GetNullWhite() : nullptr);
        pMaterial->SetStateBits(0, 2, 0);   // "Off (Backfaces on)"
        pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
        pMaterial->m_BasicState_m_uiState &= ~OV_MS_DEPTH_WRITE;
        pMaterial->SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, 3);   // "Add (SrcModPlusDst)"
        pMaterial->SetStateBits(OV_MS_FILL_SHIFT, 2, (m_uiBaseFlags & Bnf_ActiveDebugRender) ? 1u : 2u);
    }
    OvPrimHandle handle;
    if (!pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, uiIndices, uiVertices, &handle, OV_SWOOSH_LIST))
        return;
    OvVector3* pPositions = handle.GetPositions();
    uint32_t* pColours = handle.GetColours();
    float* pfUv = handle.GetUvs(0);
    uint16_t* pIndices = handle.GetIndices();
    // Positions and colours are written relative to the handle, but the indices need this base
    // added.
    const uint32_t uiFirst = handle.m_uiFirstVertex;

    float h = m_fPulsePhase;
    // Eases the pulse at both ends of its travel: phase 0.25 gives about 0.15, 0.5 gives 0.5.
    if (!(uiFlags & OV_SWOOSH_LINEAR_PULSE))
        h = (std::sin(m_fPulsePhase * kPi - kHalfPi) + 1.0f) * 0.5f;
    // Maps 0 to 1 onto 0.05 to 0.95, keeping the pulse line off the base and tip.
    if (!bHard)
        h = 0.9f * h + 0.05f;

    auto WriteRow = [&](uint32_t uiRow, const Row& rRow, uint32_t uiBase, uint32_t uiPulse, uint32_t uiTip) {
        uint32_t v = uiRow * uiRowVertices;
        pPositions[v] = rRow.m_vBase;
        pColours[v] = uiBase;
        if (bPulse)
        {
            ++v;
            pPositions[v] = Lerp(rRow.m_vBase, rRow.m_vTip, h);
            pColours[v] = uiPulse;
        }
        ++v;
        pPositions[v] = rRow.m_vTip;
        pColours[v] = uiTip;
    };
    auto WriteBand = [&](uint32_t uiSlot, uint32_t uiRowA, uint32_t uiRowB) {
        const uint32_t a = uiFirst + uiRowA * uiRowVertices;
        const uint32_t b = uiFirst + uiRowB * uiRowVertices;
        uint16_t* p = pIndices + uiSlot * uiBandIndices;
        // These lists depend on WriteRow's vertex order of base, pulse, tip. With two vertices in
        // a row, a = 100 and b = 102, the triangles are 100, 103, 102 and 100, 101, 103.
        const uint32_t auiTwo[6] = {a, b + 1, b, a, a + 1, b + 1};
        const uint32_t auiThree[12] = {a, b + 1, b, a, a + 1, b + 1, a + 1, b + 2, b + 1, a + 1, a + 2, b + 2};
        const uint32_t* pSource = bPulse ? auiThree : auiTwo;
        for (uint32_t i = 0; i < uiBandIndices; ++i)
            p[i] = uint16_t(pSource[i]);
    };

    const uint32_t uiStart = ColourWord(Start_Colour, 1.0f);
    WriteRow(0, aRows[0], uiStart, ColourWord(Pulse_Start_Colour, 1.0f), uiStart);
    const bool bLinearFade = (uiFlags & OV_SWOOSH_LINEAR_FADE_OFF) != 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Age from 0 to 1; fFrac advances it between samples, so alpha does not jump when a new
        // sample shifts the rows by one. For i = 1, n = 4 and fFrac 0.5, t is 0.375: the linear
        // fade keeps 0.625 of the alpha, the sine curve about 0.83.
        const float t = std::min((float(i) + fFrac) / float(n), 1.0f);
        const float f = bLinearFade ? t : std::sin((1.0f - t) * -kHalfPi) + 1.0f;
        const float fKeep = 1.0f - f;
        WriteRow(i + 1, aRows[i + 1], ColourWord(Start_Colour, fKeep), ColourWord(Pulse_Start_Colour, fKeep),
                 ColourWord(End_Colour, fKeep));
        WriteBand(i, i, i + 1);
    }
    for (uint32_t j = 0; j < uiFringes; ++j)
    {
        const uint32_t r = auiFringed[j];
        const Row& rRow = aRows[r];
        const Row& rOther = aRows[r + 1];
        // Points from the next older row's middle to this row's, so the fringe lies ahead of the
        // edge in its direction of travel. Its alpha of 0 makes the edge fade out across
        // Soft_Edge_Width.
        OvVector3 dir = (rRow.m_vBase + rRow.m_vTip) * 0.5f - (rOther.m_vBase + rOther.m_vTip) * 0.5f;
        if (!IsZero(dir))
            dir = OvFxNormalise(dir);
        const OvVector3 offset = dir * pDef->Soft_Edge_Width;
        const Row fringe{rRow.m_vBase + offset, rRow.m_vTip + offset};
        WriteRow(n + 1 + j, fringe, ColourWord(Start_Colour, 0.0f), ColourWord(Pulse_Start_Colour, 0.0f),
                 ColourWord(End_Colour, 0.0f));
        WriteBand(n + j, r, n + 1 + j);
    }
    for (uint32_t v = 0; v < uiVertices; ++v)
    {
        pfUv[2 * v] = kFlatU;
        pfUv[2 * v + 1] = kFlatV;
    }
    pPrims->CommitPrims(handle, uiVertices, bPulse ? 4 * k : 2 * k, -1);
}

void OvSgSfxSwoosh::DebugRender()
{
    if (m_uiSampleCount == 0)
        return;
    OvDebugManager* pDebug = OvDebugManager::Get();
    const OvDefSfxSwoosh* pDef = GetSwooshDefinition();
    if (!pDebug || !pDef)
        return;
    const bool bOverride = (pDef->Flags & OV_SWOOSH_OVERRIDE_START) != 0;
    const OvVector3 nodePosition = WorldMatrix().GetTranslation();
    auto Line = [pDebug](uint32_t uiColour, const OvVector3& a, const OvVector3& b) {
        pDebug->DrawLineTwoColour(uiColour, uiColour, OvVector4(a.x, a.y, a.z, 1.0f), OvVector4(b.x, b.y, b.z, 1.0f));
    };
    // Shows the stored samples without the retracting tail; key samples and the pending edge are
    // red.
    Line(kDebugRed, bOverride ? nodePosition : m_vPendingBase, m_vPendingTip);
    const uint32_t n = std::min<uint32_t>(m_uiSampleCount, pDef->UsedQuads());
    for (uint32_t i = 0; i < n; ++i)
    {
        const OvSwooshSample& rSample = GetSample(i);
        Line(rSample.m_bKey ? kDebugRed : kDebugBlack, bOverride ? nodePosition : rSample.m_vBase, rSample.m_vTip);
    }
}
