/*
 * Keeps the list of potentially-visible-set volumes, which volumes join and leave through
 * AddVolume and RemoveVolume under one spin lock.
 */
#include "render/OvPVSManager.h"

#include "core/OV_RTTI.h"

OvNodeBase* OvPVSManager::s_pInstance = nullptr;
OV_RTTI OvPVSManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvPVSManager", &OvManagerBase::s_Rtti, OvMakeClassId("OVPV"),
                             0, 192, &OvPVSManager::s_pInstance, &OvNewObject<OvPVSManager>);

OvPVSManager* OvPVSManager::Get()
{
    // Null while no instance exists, since dynamic_cast passes null through.
    return dynamic_cast<OvPVSManager*>(s_pInstance);
}

OvPVSManager::OvPVSManager()
{
    SetName("OvPVSManager");
    m_iPriority = -899;
    GrowArrayInit(&m_Volumes);
}

OvPVSManager::~OvPVSManager()
{
    if (m_Volumes.OwnsItems())
        GrowArrayEmpty(&m_Volumes);
    else
        GrowArrayFree(&m_Volumes);
}

void OvPVSManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The class record is shared, so a derived class must not write its icons into this one.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvLightNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvLightNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
}

void OvPVSManager::AddVolume(OvDefPvsVolumeNode* pVolume)
{
    if (!pVolume)
        return;
    OvSpinLockGuard guard(m_VolumeLock);
    m_Volumes.Append(static_cast<void*>(pVolume));
}

// Removes the first match only; a volume added twice stays listed once. Null or an unlisted volume
// changes nothing.
void OvPVSManager::RemoveVolume(OvDefPvsVolumeNode* pVolume)
{
    OvSpinLockGuard guard(m_VolumeLock);
    for (uint32_t i = 0; i < m_Volumes.GetCount(); ++i)
    {
        if (m_Volumes.m_ppItems[i] == pVolume)
        {
            m_Volumes.RemoveAt(i);
            return;
        }
    }
}
