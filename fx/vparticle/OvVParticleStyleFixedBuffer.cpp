/*
 * Lets a style spawn into a ring of rows without a batch running over the ring's end. The
 * instance's Spawn hands itself to a static helper, which looks up the style's pool, compares
 * cursor and size, and calls the standard spawning once or twice.
 */
#include "fx/vparticle/OvVParticleStyleFixedBuffer.h"

#include "core/OV_RTTI.h"
#include "fx/vparticle/OvVParticleManager.h"
#include "fx/vparticle/OvVParticlePoolFixedBuffer.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "fx/vparticle/OvVParticleTypeContainerFixedBuffer.h"

void OvSgVParticleStyleFixedBuffer::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_STYLE_ICON);
}

int32_t OvSgVParticleStyleFixedBuffer::GetTypeIndex() const
{
    return OvVParticleTypeContainerFixedBuffer::s_iTypeIndex;
}

void OvSgVParticleStyleFixedBuffer::Spawn(uint32_t uiCount, OvSgVParticleEmitterNode* pEmitter, float fTimeStep)
{
    SpawnIntoRing(*this, uiCount, pEmitter, fTimeStep);
}

void OvSgVParticleStyleFixedBuffer::SpawnIntoRing(OvSgVParticleStyleStandard& rStyle, uint32_t uiCount,
                                                  OvSgVParticleEmitterNode* pEmitter, float fTimeStep)
{
    OvVParticleTypeContainerBase* pContainer = rStyle.m_pTypeContainer;
    // The sign is tested before the cast, because -1 would become 4294967295 as an index. With no
    // container, no pool index or another kind of pool, pRing is null and the spawn goes through
    // unsplit.
    const auto* pRing = pContainer && rStyle.m_iPoolIndex >= 0
                            ? dynamic_cast<const OvVParticlePoolFixedBuffer*>(pContainer->GetPool(uint32_t(rStyle.m_iPoolIndex)))
                            : nullptr;
    const uint32_t N = pRing ? pRing->GetCount() : 0;
    const uint32_t c = pRing ? pRing->GetCursor() : 0;
    // The sum is taken in 64 bits so a huge count cannot wrap past the test. With N = 500 and c =
    // 480, 20 particles fit exactly and are not split; 50 become 20, then 30.
    if (pRing && uint64_t(uiCount) + c > N)
    {
        // The qualified name bypasses virtual dispatch; a plain Spawn call would re-enter the
        // override and recurse without end.
        rStyle.OvSgVParticleStyleStandard::Spawn(N - c, pEmitter, fTimeStep);
        rStyle.OvSgVParticleStyleStandard::Spawn(uiCount - (N - c), pEmitter, fTimeStep);
        return;
    }
    rStyle.OvSgVParticleStyleStandard::Spawn(uiCount, pEmitter, fTimeStep);
}

void OvDefVParticleStyleFixedBuffer::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    OvDeclareVParticleClass(s_Rtti, GetRtti(), pRoot, OV_VPARTICLE_STYLE_ICON);
}

OvSgNode* OvDefVParticleStyleFixedBuffer::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                         int bWithChildren)
{
    return InstantiateStyle(new OvSgVParticleStyleFixedBuffer, uiId, pcName, pParent, bWithChildren);
}
