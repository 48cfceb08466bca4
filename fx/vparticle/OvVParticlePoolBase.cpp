/*
 * Keeps one counted reference to a style definition and a plain list of the styles that spawn into
 * the pool; the list has no fixed order, because taking a user out moves another into its place.
 */
#include "fx/vparticle/OvVParticlePoolBase.h"

#include "fx/vparticle/OvDefVParticleStyleBase.h"

OvVParticlePoolBase::OvVParticlePoolBase()
{
    GrowArrayInit(&m_Users);
}

OvVParticlePoolBase::~OvVParticlePoolBase()
{
    SetDefinition(nullptr);
    GrowArrayFree(&m_Users);
}

void OvVParticlePoolBase::Release()
{
    SetDefinition(nullptr);
    GrowArrayFree(&m_Users);
}

void OvVParticlePoolBase::SetDefinition(OvDefVParticleStyleBase* pDefinition)
{
    // The new reference is taken before the old one goes, so passing the definition already held
    // cannot drop its last count in between.
    if (pDefinition)
        pDefinition->AddRef();
    OvDefVParticleStyleBase* pOld = m_pDefinition;
    m_pDefinition = pDefinition;
    OvNodeBase::Release(pOld);
}

bool OvVParticlePoolBase::HasUser(const OvSgVParticleStyleBase* pStyle) const
{
    for (uint32_t i = 0; i < m_Users.GetCount(); ++i)
    {
        if (m_Users.Get(i) == pStyle)
            return true;
    }
    return false;
}

bool OvVParticlePoolBase::RemoveUser(const OvSgVParticleStyleBase* pStyle)
{
    for (uint32_t i = 0; i < m_Users.GetCount(); ++i)
    {
        if (m_Users.Get(i) == pStyle)
            return m_Users.RemoveAt(i);
    }
    return false;
}
