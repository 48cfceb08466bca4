// The per-entity light choice: ambient sum, spherical-harmonics sum of the mood
// lights and the sampled block, and up to two dynamic lights, written as shader
// constants into the entity's lists of one frame buffer. Allocation-free: the
// candidates live in the manager and constants come from frame memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OvSgTransformNode.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvLightManager.h"
#include "render/light/OvSgLightNode.h"
#include "world/OvCameraManager.h"

namespace
{
constexpr float kHalfDegree = 0.008726646f;          // radians of half a degree
constexpr float kMinDirection = 1.1920929e-7f;
// WriteLights stores this in the fourth component of a record that has no usable inverse radius,
// so the sign of that component tells the two kinds of record apart.
constexpr float kDirectionW = -1000000.0f;
constexpr uint32_t kShPresent = 1u << 28;
// First registers of the blocks. In the pixel list, ambient takes 3, the two lights 4 to 7, SH 12
// to 18 and spot data 20 to 22, so a block that grows must not run into the next one.
constexpr uint32_t kPixelSh = 12;
constexpr uint32_t kPixelAmbient = 3;
constexpr uint32_t kVertexLights = 10;
constexpr uint32_t kPixelLights = 4;
constexpr uint32_t kPixelSpot = 20;

// Falls back to 1 without a window manager or a current window, so the ambient constant still has
// a defined fourth component.
float CurrentHdrRange()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    return pWindow ? pWindow->HD_Range : 1.0f;
}

// A vector too short to divide by comes back unchanged, so callers must not count on unit length.
OvVector3 NormalisedOrRaw(const OvVector3& v)
{
    const float fLength = std::sqrt(v.LengthSquared());
    return fLength > kMinDirection ? v * (1.0f / fLength) : v;
}

// The cone cosines of a spot light: equal angles are split by 0.001 degree
// (never below 0).
void SpotCosines(const OvDefLightNode& d, float& rfInner, float& rfOuter)
{
    // The angles may come in either order; the smaller becomes the inner one. They are full cone
    // angles in degrees, and kHalfDegree halves and converts them in one step: 60 becomes about
    // 0.5236 radians, cosine 0.866.
    float a = std::fmin(d.m_fInnerConeAngle, d.m_fOuterConeAngle);
    const float b = std::fmax(d.m_fInnerConeAngle, d.m_fOuterConeAngle);
    if (a == b)
        a = std::fmax(a - 0.001f, 0.0f);
    rfInner = std::cos(a * kHalfDegree);
    rfOuter = std::cos(b * kHalfDegree);
}

// Adds the mood lights of the current scope to the manager's SH block, which the caller has reset.
// Range is measured from the centre of the bounds, but the direction runs from the entity's
// position to the light.
void AddMoodLights(OvLightManager& m, const OvVector3& centre, float fRadius, const OvVector3& entityPosition)
{
    const OvLightStack mood = OvLightManager::GetMoodLightStack();
    for (uint32_t i = mood.Start(); i < mood.End(); ++i)
    {
        OvSgLightNode* pLight = mood.At(i);
        const OvDefLightNode* pDef = pLight ? pLight->GetLightDefinition() : nullptr;
        if (!pDef)
            continue;
        OvVector3 dir;
        float fWeight = 1.0f;
        switch (pDef->GetType())
        {
        case LightType_Point:
        {
            const float d2 = (pLight->GetPosition() - centre).LengthSquared();
            // The sphere around the entity's bounds must touch the light's sphere. Comparing
            // squares rejects distant lights without a square root.
            const float R = fRadius + pDef->m_fRadius;
            if (d2 > R * R)
                continue;
            dir = NormalisedOrRaw(pLight->GetPosition() - entityPosition);
            // Reaches 0 where the spheres just touch and is capped at 1 close up. With R = 4,
            // distance 2 gives 0.5 - 0.25 = 0.25, and distance 0.5 gives 1.75, capped to 1.
            fWeight = std::fmax(std::fmin(1.0f / std::sqrt(d2) - 1.0f / R, 1.0f), 0.0f);
            break;
        }
        case LightType_Spot:
        {
            dir = NormalisedOrRaw(pLight->GetPosition() - entityPosition);
            float a = pDef->m_fInnerConeAngle;
            float b = pDef->m_fOuterConeAngle;
            if (a > b)
                std::swap(a, b);
            if (a == b)
                a = std::fmax(a - 0.001f, 0.0f);
            const float fCosOuter = std::cos(b * kHalfDegree);
            fWeight = (dir.Dot(pLight->GetAxis()) - fCosOuter) / (std::cos(a * kHalfDegree) - fCosOuter);
            // The negated test also turns a NaN from the division into 0, which would otherwise
            // spread into the shared SH sum.
            if (!(fWeight >= 0.0f))
                fWeight = 0.0f;
            else if (fWeight > 1.0f)
                fWeight = 1.0f;
            break;
        }
        case LightType_Directional:
            dir = pLight->GetAxis();
            break;
        // Ambient, radial and area lights add nothing here; the continue moves on to the next
        // light in the stack.
        default:
            continue;
        }
        const float s = m.ShLightScale * fWeight;
        const OvVector4& c = pLight->m_Colour;
        // AddLightToSh sets the valid bit even for a weight of 0, so a spot that misses the entity
        // still makes the block count as present.
        AddLightToSh(m.ShAccumulator, dir, OvVector4(s * c.x, s * c.y, s * c.z, s * c.w));
    }
}

// Step 8: in viewer mode, with no other runtime light, the default light stands
// at the active camera.
void PushDefaultLight(OvLightManager& m, const OvSgEntityNode& entity)
{
    // The whole stack must be empty, not just the current scope. Once the default light has been
    // pushed, the end is no longer 0 and later entities do not push it again while it stays there.
    OvLightStack runtime = OvLightManager::GetRuntimeLightStack();
    if (m.DefaultLightOff != 0 || !m.m_bViewerOrTool || runtime.End() != 0 || !m.DefaultLight ||
        (entity.m_ShLighting.m_uiFlags & OV_LIGHT_SAMPLE_VALID))
        return;
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = pCameras ? dynamic_cast<OvSgTransformNode*>(pCameras->m_pActiveCamera) : nullptr;
    if (!pCamera)
        return;
    runtime.Push(m.DefaultLight);
    m.DefaultLight->WorldMatrix() = pCamera->WorldMatrix();
    // The matrix was written directly through the reference, so the changed flag is raised by
    // hand, before Update runs.
    m.DefaultLight->m_uiExtFlags |= OV_LIGHT_EXT_WORLD_CHANGED;
    m.DefaultLight->Update();
}

// Sums the ambient lights and fills m.Candidates from the current scope of the runtime stack,
// linked in stack order. The caller must have zeroed CandidateCount and the ambient sum. Entities
// with Bnf_NoLightSample are matched against the area permission, others against the entity
// permission.
void CollectCandidates(OvLightManager& m, OvSgEntityNode* pEntity, const OvVector3& centre, float fRadius)
{
    const bool bArea = (pEntity->m_uiBaseFlags & Bnf_NoLightSample) != 0;
    const uint32_t uiPermission = bArea ? OV_LIGHT_ALLOW_RUNTIME_AREA : OV_LIGHT_ALLOW_RUNTIME_ENTITY;
    const OvLightStack runtime = OvLightManager::GetRuntimeLightStack();
    uint32_t uiSpots = 0;
    LightCandidate* pPrevious = nullptr;
    for (uint32_t i = runtime.Start(); i < runtime.End(); ++i)
    {
        OvSgLightNode* pLight = runtime.At(i);
        const OvDefLightNode* pDef = pLight ? pLight->GetLightDefinition() : nullptr;
        if (!pDef || !(pDef->m_uiLightFlags & uiPermission) || (pDef->m_uiLightFlags & OV_LIGHT_EXCLUDED))
            continue;
        const uint32_t t = pDef->GetType();
        if (t == LightType_Ambient)
        {
            // Ambient lights are summed without using a candidate slot. The fourth component set
            // here does not reach the shader, because the caller puts the HDR range there.
            m.AmbientAccumulator.x += pLight->m_Colour.x;
            m.AmbientAccumulator.y += pLight->m_Colour.y;
            m.AmbientAccumulator.z += pLight->m_Colour.z;
            m.AmbientAccumulator.w = 1.0f;
            continue;
        }
        if (t == LightType_Spot && uiSpots++ >= 2)
            continue;
        // Goes on rather than stopping when the array is full, so ambient lights further up the
        // stack are still summed.
        if (m.CandidateCount == OV_LIGHT_MAX_CANDIDATES)
            continue;
        float d2 = 1.0f;
        float n = 1.0f;
        if (t == LightType_Point || t == LightType_Spot)
        {
            d2 = (pLight->GetPosition() - centre).LengthSquared();
            const float R = fRadius + pLight->m_fRadius;
            if (d2 > R * R)
                continue;
            // A ratio of squares, from 0 at the centre to 1 at the limit: distance 3 with R = 6
            // gives 9 / 36 = 0.25.
            n = d2 / (R * R);
        }
        pLight->m_pLastLitEntity = pEntity;
        LightCandidate& c = m.Candidates[m.CandidateCount++];
        c.m_pLight = pLight;
        c.m_fNormalisedDistance = n;
        // The type sets a base of 10000 per step above directional, so directional lights score 0
        // and come first. A point light at distance 5 with intensity 1 scores 25 + 10000 = 10025,
        // a spot at the same place 20025.
        c.m_fScore = (t == LightType_Directional ? 0.0f : d2 * pLight->m_fIntensity) + float(int32_t(t) - 1) * 10000.0f;
        c.m_pNext = nullptr;
        if (pPrevious)
            pPrevious->m_pNext = &c;
        pPrevious = &c;
    }
}

// Steps 13 to 18: the sorted candidates become light records, spot data and counts.
void WriteLights(OvLightManager& m, OvSgEntityNode* pEntity, uint32_t uiBank, uint32_t& rFlags)
{
    // The first candidate is the list head because CollectCandidates links them in array order.
    LightCandidate* pHead = SortLightCandidates(m.CandidateCount ? &m.Candidates[0] : nullptr);
    const uint32_t uiKept = std::min(m.CandidateCount, m.m_uiMaxDynamicVertexLightsPerEntity);
    uint32_t k = 0;
    for (LightCandidate* p = pHead; p && k < uiKept; p = p->m_pNext)
        m.SelectedLights[k++] = p;
    // At most two lights reach the shader. This never exceeds the number copied into
    // SelectedLights above, so the loop below reads filled entries. Overwriting CandidateCount
    // loses the number collected.
    const uint32_t uiCount = std::min({m.CandidateCount, 2u, m.m_uiMaxDynamicVertexLightsPerEntity});
    m.CandidateCount = uiCount;
    // Both record slots are always written: the light registers are shared by every draw, so an unused
    // slot left unwritten would light this entity with the previous entity's light. An unused slot is a
    // black directional light, whose unit axis keeps a shader's normalise well defined.
    float afRecords[2][8] = {{0, 0, 0, 0, 0, 0, 1, kDirectionW}, {0, 0, 0, 0, 0, 0, 1, kDirectionW}};
    float afSpot[12] = {};
    uint32_t uiSpots = 0;
    for (uint32_t j = 0; j < uiCount; ++j)
    {
        const OvSgLightNode* pLight = m.SelectedLights[j]->m_pLight;
        const OvDefLightNode* pDef = pLight->GetLightDefinition();
        const uint32_t t = pDef ? pDef->GetType() : 0u;
        float* r = afRecords[j];
        r[0] = pLight->m_Colour.x;
        r[1] = pLight->m_Colour.y;
        r[2] = pLight->m_Colour.z;
        r[3] = 0.0f;
        const OvMatrix44& world = pLight->WorldMatrix();
        // A directional light sends row 2 of its world matrix, the axis; other types send row 3,
        // the position, with the inverse radius.
        if (t == LightType_Directional)
        {
            r[4] = world.m[2][0];
            r[5] = world.m[2][1];
            r[6] = world.m[2][2];
            r[7] = world.m[2][3];
        }
        else
        {
            r[4] = world.m[3][0];
            r[5] = world.m[3][1];
            r[6] = world.m[3][2];
            r[7] = pLight->m_fInverseRadius;
        }
        // Written as a negated comparison so that zero, negative, tiny and NaN values are all
        // replaced.
        if (!(r[7] > 0.000001f))
            r[7] = kDirectionW;
        // The flag word holds counters: directional from bit 0, point from bit 5, spot from bit 10
        // and the total from bit 20. One directional and one point light add 1 + 0x20 + 0x200000 =
        // 0x200021. The counts are added to what the word already holds.
        if (t == LightType_Directional)
            rFlags += 1u;
        else if (t == LightType_Point)
            rFlags += 1u << 5;
        else if (t == LightType_Spot)
        {
            rFlags += 1u << 10;
            if (uiSpots < 2 && pDef)
            {
                // The two axes fill floats 0 to 7 and the inner and outer cosine pairs floats 8 to
                // 11, which makes three registers.
                std::memcpy(&afSpot[4 * uiSpots], world.m[2], 4 * sizeof(float));
                SpotCosines(*pDef, afSpot[8 + 2 * uiSpots], afSpot[9 + 2 * uiSpots]);
                ++uiSpots;
            }
        }
        rFlags += 1u << 20;
    }
    OvShaderConstantList& rPixel = pEntity->m_aConstantSets[uiBank].m_ListA;
    OvPushFrameRegisters(pEntity->m_aListB[uiBank], kVertexLights, 4, &afRecords[0][0]);
    OvPushFrameRegisters(rPixel, kPixelLights, 4, &afRecords[0][0]);
    if (uiSpots)
        OvPushFrameRegisters(rPixel, kPixelSpot, 3, afSpot);
}
}  // namespace

// Projects one light onto nine basis terms and adds it to what the block holds, so the caller
// resets the block between entities. The direction is not normalised here. For direction (1, 0,
// 0), coefficients 0, 3 and 8 gain 0.2353, 0.4706 and 0.2206 times the colour, and the rest gain
// nothing.
LightSampleBlock& AddLightToSh(LightSampleBlock& rBlock, const OvVector3& dir, const OvVector4& colour)
{
    const float x = dir.x;
    const float y = dir.y;
    const float z = dir.z;
    const float afBasis[9] = {0.2352944f,          0.4705892f * y,       0.4705892f * z,
                              0.4705892f * x,      0.8823523f * x * y,   0.8823523f * y * z,
                              0.0735296f * 3.0f * z * z, 0.8823523f * x * z, 0.2205881f * (x * x - y * y)};
    // The fourth channel of c1..c3 uses a constant one unit in the last place smaller.
    const float fFourth = 0.47058916f;
    const float afFourth[3] = {fFourth * y, fFourth * z, fFourth * x};
    for (int i = 0; i < 9; ++i)
    {
        OvVector4& c = rBlock.m_aCoefficients[i];
        c.x += colour.x * afBasis[i];
        c.y += colour.y * afBasis[i];
        c.z += colour.z * afBasis[i];
        c.w += colour.w * (i >= 1 && i <= 3 ? afFourth[i - 1] : afBasis[i]);
    }
    rBlock.m_uiFlags |= OV_LIGHT_SAMPLE_VALID;
    return rBlock;
}

// Relinks the nodes in place, without recursion or extra memory. Scores 3, 1, 2 become 1, 3, 2
// after the pass of width 1 and 1, 2, 3 after the pass of width 2.
LightCandidate* SortLightCandidates(LightCandidate* pHead)
{
    if (!pHead)
        return nullptr;
    for (uint32_t uiWidth = 1;; uiWidth *= 2)
    {
        LightCandidate* pRest = pHead;
        LightCandidate* pTail = nullptr;
        pHead = nullptr;
        uint32_t uiMerges = 0;
        while (pRest)
        {
            ++uiMerges;
            LightCandidate* a = pRest;
            uint32_t uiA = 0;
            LightCandidate* b = pRest;
            // Steps b to the start of the second run while counting the real length of the first,
            // which may be shorter than uiWidth at the end of the list.
            while (b && uiA < uiWidth)
            {
                b = b->m_pNext;
                ++uiA;
            }
            uint32_t uiB = uiWidth;
            while (uiA > 0 || (uiB > 0 && b))
            {
                LightCandidate* pTake;
                // The second run's front goes first only when it is strictly smaller.
                if (uiA == 0)
                {
                    pTake = b;
                    b = b->m_pNext;
                    --uiB;
                }
                else if (uiB == 0 || !b || !(a->m_fScore - b->m_fScore > 0.0f))
                {
                    pTake = a;
                    a = a->m_pNext;
                    --uiA;
                }
                else
                {
                    pTake = b;
                    b = b->m_pNext;
                    --uiB;
                }
                if (pTail)
                    pTail->m_pNext = pTake;
                else
                    pHead = pTake;
                pTail = pTake;
            }
            // Both runs are used up, so b is the first node of the next pair, or null at the end.
            pRest = b;
        }
        // The last node taken may still point at a node already placed earlier; without this the
        // list could loop.
        pTail->m_pNext = nullptr;
        // A single merge covered the whole list, so it is fully sorted.
        if (uiMerges <= 1)
            return pHead;
    }
}

void SelectEntityLights(OvLightManager& m, OvSgEntityNode* pEntity, uint32_t uiBank)
{
    if (!pEntity)
        return;
    // Keeps the index at 0 or 1, the two frame buffers.
    uiBank &= 1u;
    m.AmbientAccumulator = OvVector4(0.0f, 0.0f, 0.0f, 0.0f);
    m.CandidateCount = 0;
    const bool bDynamic = !(pEntity->m_uiRenderFlags & OV_RNF_NO_DYNAMIC_LIGHTS);
    const bool bSh = bDynamic && m.m_uiEnableSphericalHarmonics != 0;

    OvBoundingBox box;
    pEntity->GetBoundingBox(box);
    const OvVector3 centre = (box.vMin2 + box.vMax2) * 0.5f;
    // Squared half diagonal of the box: a 2 by 2 by 2 box gives 3, a radius of about 1.732. An
    // empty or NaN size returns before any constant or flag is written.
    const float r2 = (centre - box.vMax2).LengthSquared();
    if (!(r2 > 0.0f))
        return;
    const float fRadius = std::sqrt(r2);
    const OvVector3 entityPosition = pEntity->GetWorldPosition();

    // The accumulator is shared by all entities, so the previous one's light must go first. A
    // clear valid bit means AddLightToSh has added nothing, which saves the reset.
    if (m.ShAccumulator.m_uiFlags & OV_LIGHT_SAMPLE_VALID)
        m.ShAccumulator = LightSampleBlock();
    if (bSh)
        AddMoodLights(m, centre, fRadius, entityPosition);
    if (pEntity->m_ShLighting.m_uiFlags & OV_LIGHT_SAMPLE_VALID)
    {
        AccumulateShLighting(m.ShAccumulator, pEntity->m_ShLighting, 1.0f);
        // Without this the entity's own block would not be packed below while SH is switched off.
        m.m_uiEnableSphericalHarmonics = 1;
    }
    OvEntityConstantSet& rSet = pEntity->m_aConstantSets[uiBank];
    uint32_t& rFlags = rSet.m_uiFlags;
    if (m.m_uiEnableSphericalHarmonics != 0)
    {
        const bool bValid = (m.ShAccumulator.m_uiFlags & OV_LIGHT_SAMPLE_VALID) != 0;
        // The flag word outlives this call, so the bit is cleared as well as set.
        rFlags = bValid ? rFlags | kShPresent : rFlags & ~kShPresent;
        if (bValid)
        {
            float afPacked[28];
            PackShLightingConstants(m.ShAccumulator, afPacked);
            OvPushFrameRegisters(rSet.m_ListA, kPixelSh, 7, afPacked);
        }
    }
    // Must come before the collection, which reads the stack again and so finds the default light.
    PushDefaultLight(m, *pEntity);
    if (bDynamic)
        CollectCandidates(m, pEntity, centre, fRadius);

    const OvVector4& k = pEntity->m_AmbientMultiplier;
    // Multipliers of 0.5 over two ambient lights with red 0.4 and 0.2 give red 0.3; without
    // ambient lights the colour is black.
    pEntity->m_AmbientColour = OvVector4(k.x * m.AmbientAccumulator.x, k.y * m.AmbientAccumulator.y,
                                         k.z * m.AmbientAccumulator.z, CurrentHdrRange());
    OvPushFrameRegisters(rSet.m_ListA, kPixelAmbient, 1, &pEntity->m_AmbientColour.x);
    // Taken before WriteLights, which lowers CandidateCount, even to 0 when the per-entity limit
    // is 0.
    const bool bAnyCandidate = m.CandidateCount != 0;
    WriteLights(m, pEntity, uiBank, rFlags);
    if (bAnyCandidate)
        pEntity->m_State.m_uiLighting = rFlags;
}
