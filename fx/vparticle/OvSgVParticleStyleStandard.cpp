/*
 * Writes the starting values of new standard particles and names their material and container
 * class. Spawn settles the life range, cuts the count to the container's room, allocates rows,
 * calls the emitter on them, then fills one stream after another over the same row range. Base
 * scale and base colour are written first and stay free of ramps; the current values are derived
 * from them.
 */
#include "fx/vparticle/OvSgVParticleStyleStandard.h"

#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "fx/vparticle/OvDefVParticleStyleStandard.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"
#include "logic/OvDefRamp.h"
#include "render/gl/OvDefMaterialNode.h"

namespace
{
// A life that never ends: such particles keep a normalised age of 0.
constexpr float IMMORTAL_LIFE = 3.14e10f;

OvVParticleRow Times(const OvVParticleRow& a, const OvVParticleRow& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}
}  // namespace

void OvSgVParticleStyleStandard::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    // The exact class is compared, so an instance of a derived class adds nothing here. With a
    // null root the icons are still set.
    if (GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_VPARTICLE_STYLE_ICON;
    s_Rtti.m_pcIcon2 = OV_VPARTICLE_STYLE_ICON;
    if (!pRoot)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("ScaleMul", ATTR_TYPE_F32, &ScaleMul);
    decl.Add("ColourMul", ATTR_TYPE_VECTOR4 | (ATTR_WIDGET_BUTTON << ATTR_WIDGET_SHIFT), &ColourMul);
}

void OvSgVParticleStyleStandard::PostResetUpdate()
{
    LeavePool();
    JoinPool();
}

int32_t OvSgVParticleStyleStandard::GetTypeIndex() const
{
    return OvVParticleTypeContainerStandard::s_iTypeIndex;
}

OvDefMaterialNode* OvSgVParticleStyleStandard::GetMaterial() const
{
    const auto* pDef = dynamic_cast<const OvDefVParticleStyleStandard*>(GetDefinition());
    // The cast gives null for a missing reference and for a node of another class alike; both fall
    // back to the manager's default.
    if (auto* pMaterial = pDef ? dynamic_cast<OvDefMaterialNode*>(pDef->ReferenceMaterial) : nullptr)
        return pMaterial;
    const OvVParticleManager* pManager = OvVParticleManager::Get();
    return pManager ? pManager->m_pDefaultParticleMaterial2D : nullptr;
}

void OvSgVParticleStyleStandard::Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep)
{
    // The negated test also turns away a NaN multiplier, before 1 / life is computed from it.
    if (!(LifeMul > 0.0f))
        return;
    const auto* pDef = dynamic_cast<const OvDefVParticleStyleStandard*>(GetDefinition());
    OvVParticleManager* pManager = OvVParticleManager::Get();
    if (!pDef || !pManager)
        return;
    float fLo = pDef->LifeMin;
    float fHi = pDef->LifeMax;
    // A lone bound of 0 becomes 0.001 so that 1 / life stays finite: 0 and 2 turn into 0.001 and
    // 2. A negative bound stays, and the particles then get IMMORTAL_LIFE below.
    if (fLo == 0.0f)
    {
        if (fHi == 0.0f)
            return;
        if (fHi > 0.0f)
            fLo = 0.001f;
    }
    else if (fLo > 0.0f && fHi == 0.0f)
    {
        fHi = 0.001f;
    }
    const float fRange = fHi - fLo;
    OvVParticleTypeContainerBase* pContainer = m_pTypeContainer;
    if (!pContainer || m_iPoolIndex < 0)
        return;
    const uint32_t uiPool = uint32_t(m_iPoolIndex);
    // 64 bits keep the sum below from wrapping. With a limit of 100, 90 held and 20 asked for, 10
    // are made; a container already over its limit gives a negative count and ends the call. A
    // limit of -1 means none.
    int64_t iCount = uiCount;
    const int64_t iTotal = pContainer->GetTotalCount();
    if (pContainer->m_iMaxParticles != -1 && pContainer->m_iMaxParticles <= iTotal + iCount)
        iCount = int64_t(pContainer->m_iMaxParticles) - iTotal;
    if (iCount <= 0)
        return;
    uint32_t uiFirst = 0;
    const uint32_t uiLast = pContainer->AllocateParticles(uiPool, uint32_t(iCount), &uiFirst);
    // Both ends are inclusive: first 8 and last 11 make 4 rows.
    const uint32_t uiNew = uiLast - uiFirst + 1;
    if (pEmitter)
        pEmitter->Spawn(pContainer, uiPool, uiFirst, uiNew);

    auto* pPool = dynamic_cast<OvVParticlePoolStandard*>(pContainer->GetPool(uiPool));
    if (!pPool)
        return;
    const uint32_t uiEnd = uiFirst + uiNew;
    OvVParticleRow* pLife = pPool->GetStream(OV_VSTREAM_LIFE);
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        if (fLo > 0.0f && fHi > 0.0f)
        {
            const float a = pManager->DrawFloat();
            const float b = pManager->DrawFloat();
            const float fLife = (b * fRange + fLo) * LifeMul;
            // The row holds age, normalised age, 1 / life and life. The age starts at a random
            // part of the time step, so a batch does not age in lockstep. Bounds 1 and 3, b = 0.5
            // and LifeMul 2 give a life of 4 and a rate of 0.25.
            pLife[i] = {a * fTimeStep, 0.0f, 1.0f / fLife, fLife};
        }
        else
        {
            pLife[i] = {pManager->DrawFloat() * fTimeStep, 0.0f, 0.0f, IMMORTAL_LIFE};
        }
    }

    OvVParticleRow* pScale = pPool->GetStream(OV_VSTREAM_SCALE);
    OvVParticleRow* pBaseScale = pPool->GetStream(OV_VSTREAM_BASE_SCALE);
    const OvVector4& rMin = pDef->ScaleMin;
    const OvVector4& rMax = pDef->ScaleMax;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        float x, y, z;
        if (pDef->LockScaleRand)
        {
            const float r = pManager->DrawFloat();
            // One draw over the x bounds serves all three axes, so the scale is uniform and the y
            // and z bounds play no part.
            x = y = z = (r * (rMax.x - rMin.x) + rMin.x) * ScaleMul;
        }
        else
        {
            const float r0 = pManager->DrawFloat();
            const float r1 = pManager->DrawFloat();
            const float r2 = pManager->DrawFloat();
            x = (r2 * (rMax.x - rMin.x) + rMin.x) * ScaleMul;
            y = (r1 * (rMax.y - rMin.y) + rMin.y) * ScaleMul;
            z = (r0 * (rMax.z - rMin.z) + rMin.z) * ScaleMul;
        }
        // The fourth component is carried over because it belongs to the acceleration, which the
        // next loop writes.
        pScale[i] = {x, y, z, pScale[i].w};
        pBaseScale[i] = {x, y, z, pBaseScale[i].w};
    }
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        const float a = pManager->DrawFloat() * (pDef->AccMax - pDef->AccMin) + pDef->AccMin;
        pScale[i].w = a;
        pBaseScale[i].w = a;
    }

    OvVParticleRow* pBase = pPool->GetStream(OV_VSTREAM_BASE_COLOUR);
    const OvVParticleRow mul{ColourMul.x, ColourMul.y, ColourMul.z, ColourMul.w};
    const OvVector4& cMin = pDef->ColourMin;
    const OvVector4 d = pDef->ColourMax - cMin;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        if (pDef->ColourLifetime)
        {
            // The definition's minimum and maximum colours are passed over here; a colour ramp, if
            // there is one, is multiplied in below.
            pBase[i] = mul;
        }
        else if (pDef->LockColourRand)
        {
            const float r = pManager->DrawFloat();
            pBase[i] = Times({r * d.x + cMin.x, r * d.y + cMin.y, r * d.z + cMin.z, r * d.w + cMin.w}, mul);
        }
        else
        {
            const float r0 = pManager->DrawFloat();
            const float r1 = pManager->DrawFloat();
            const float r2 = pManager->DrawFloat();
            const float r3 = pManager->DrawFloat();
            pBase[i] = Times({r3 * d.x + cMin.x, r2 * d.y + cMin.y, r1 * d.z + cMin.z, r0 * d.w + cMin.w}, mul);
        }
    }
    OvVParticleRow* pColour = pPool->GetStream(OV_VSTREAM_COLOUR);
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
        pColour[i] = pBase[i];

    OvVParticleRow* pTile = pPool->GetStream(OV_VSTREAM_TILE);
    const uint32_t uiDim = pDef->TexTilesDim;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
    {
        // A dimension of n means n * n tiles: with 4, a random word of 37 picks tile 37 % 16 = 5.
        if (uiDim <= 1)
            pTile[i] = pDef->GetTile(0);
        else if (pDef->TexTilesMode == OV_VTILES_STATIC)
            pTile[i] = pDef->GetTile(pDef->TexTilesArg);
        else if (pDef->TexTilesMode == OV_VTILES_RANDOM)
            pTile[i] = pDef->GetTile(pManager->DrawWord() % (uiDim * uiDim));
        else if (pDef->TexTilesMode == OV_VTILES_ANIMATE)
            pTile[i] = pDef->GetTile(0);
    }

    if (const OvDefRampMultiPointVector4* pRamp = pDef->GetColourRamp())
    {
        const OvVParticleRow v = VParticleRampLookup(pRamp, 0.0f);
        for (uint32_t i = uiFirst; i < uiEnd; ++i)
            pColour[i] = Times(v, pBase[i]);
    }
    if (OvDefRamp* pRamp = pDef->GetScaleRamp())
    {
        // A curve value of 0.5 on a base scale of 2 gives a current scale of 1; the acceleration
        // in w is not scaled.
        const float f = pRamp->Curve(0.0f);
        for (uint32_t i = uiFirst; i < uiEnd; ++i)
            pScale[i] = {f * pBaseScale[i].x, f * pBaseScale[i].y, f * pBaseScale[i].z, pScale[i].w};
    }
}
