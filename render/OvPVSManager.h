#pragma once
// OvPVSManager: the manager singleton of the potentially-visible-set volumes
// ('OVPV', open priority -899). It lists the volume definitions that exist; its
// Enabled base flag switches the marking and gathering of entity sections through
// the sets on, its ActiveDebugRender flag (0x40) the debug display of the cells.
//
// Ownership: the class record owns the singleton. The volume list holds plain
// pointers (not counted, not owning): a volume joins it when its header builds it
// and leaves it in its DeleteRuntimeData, so it never lists a destroyed volume.
// Thread: the volume list is changed under its own spin lock (volumes may be built
// while an image loads); everything else runs on the main thread.
// Errors: nothing is reported.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"
#include "core/OvSpinLock.h"

class OvDefPvsVolumeNode;

class OvPVSManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvPVSManager* Get();

    // Name "OvPVSManager", priority -899, an empty volume list (grow step 1).
    OvPVSManager();
    // Frees the list's storage; the volumes are not the list's.
    ~OvPVSManager() override;
    // Sets the icon and the group only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    int CreateRuntimeData() override { return 1; }
    int Open() override { return 1; }

    bool IsGatheringEnabled() const { return (m_uiBaseFlags & Bnf_Enabled) != 0; }
    bool IsDebugDisplayOn() const { return (m_uiBaseFlags & Bnf_ActiveDebugRender) != 0; }

    // Appends a volume to the list (under the lock); nothing for null.
    void AddVolume(OvDefPvsVolumeNode* pVolume);
    // Moves the last volume into the removed one's place (under the lock); nothing
    // when it is not listed.
    void RemoveVolume(OvDefPvsVolumeNode* pVolume);
    uint32_t GetVolumeCount() const { return m_Volumes.GetCount(); }
    OvDefPvsVolumeNode* GetVolume(uint32_t i) const { return static_cast<OvDefPvsVolumeNode*>(m_Volumes.Get(i)); }

    OvPtrArray m_Volumes;          // OvDefPvsVolumeNode*, not owning
    uint32_t m_uiWord = 0;

private:
    OvSpinLock m_VolumeLock;
};
