#include "fx/vparticle/OvVParticlePoolBase.h"

OvVParticlePoolBase::OvVParticlePoolBase()
{
    GrowArrayInit(&m_Users);
}

OvVParticlePoolBase::~OvVParticlePoolBase()
{
    GrowArrayFree(&m_Users);
}

void OvVParticlePoolBase::Release()
{
    m_pDefinition = nullptr;
    GrowArrayFree(&m_Users);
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
