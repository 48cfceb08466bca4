#pragma once
// OvParticleManager ('OPAM', priority -920): the manager of every classic particle
// and particle-affector class. Beyond the two node lists every manager keeps, it
// holds the four global affector lists (affector instances that belong to no
// particle system and act on the particles of every system), the spawn-rate
// multiplier of every classic emitter and the switch that stops all particle
// updating and drawing, and the editor's "ParticleEngine Menu". Its own Update
// does nothing: the systems are driven by the scene traversal.
//
// Ownership: the class record owns the singleton. The four lists hold plain
// pointers and own nothing; an affector takes itself out of them when it goes,
// so no list keeps a destroyed instance.
// Thread: main thread only; no locks beyond the base's node-list lock.
// Errors: nothing is reported.
#include <cstdint>

#include "core/OvManagerBase.h"

class OvMenuEntry;
class OvSgNode;
class OvSgParticleSystemNode;

inline constexpr int32_t OV_PARTICLE_MANAGER_PRIORITY = -920;
inline constexpr const char* OV_PARTICLE_SYSTEM_ICON = "Icons/OvParticleSystemNode.bmp";
// The duplicate-name listing: x, first y and line spacing in pixels, colour 0xAARRGGBB.
inline constexpr float OV_PARTICLE_DUPLICATE_X = 32.0f;
inline constexpr float OV_PARTICLE_DUPLICATE_LINE = 16.0f;
inline constexpr uint32_t OV_PARTICLE_DUPLICATE_COLOUR = 0xFFFF0000u;

class OvParticleManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    // The class's manager slot, shared by every record the manager owns.
    static OvNodeBase* s_pInstance;
    static OvParticleManager* Get();

    OvParticleManager();
    ~OvParticleManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvParticleManager* CreateNew() override { return new OvParticleManager; }

    // Icons, the two switches (not saved) and the "ParticleEngine Menu".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The base's, then the four lists emptied.
    void DeleteRuntimeData() override;
    // RebuildGlobalAffectorLists.
    int Reset(OvMessage* pMessage) override { return RebuildGlobalAffectorLists(); }
    // Lists every duplicate instance name on screen, then clears ActiveDebugRender.
    void DebugRender() override;
    void Update() override {}
    // Joins the application's update list; always 1.
    int Open() override;
    // Unlinks every definition and instance of the two node lists, each before it
    // is let go: a node held by nothing but its listing (count 0) goes to the
    // deferred deletion, any other stays with its holders. Then empties the four lists.
    void Close() override;

    // Refills the four lists from the owner-less affector instances of the
    // instance list (list order, each once), then resets every node. Returns 1.
    int RebuildGlobalAffectorLists();
    void EmptyGlobalLists();

    // The system that owns an affector made below pNode: pNode's parent when that
    // is a particle system, else its nearest particle-system ancestor; null when none.
    static OvSgParticleSystemNode* FindOwningSystem(const OvSgNode* pNode);
    // Non-zero while every particle system stands still and draws nothing.
    static bool ParticlesDisabled();

    // --- Fields, in order -------------------------------------------------------------
    OvPtrArray m_GlobalCollisions;         // OvSgParticleCollBase*, not counted
    OvPtrArray m_GlobalForces;             // OvSgParticleForceBase*, not counted
    OvPtrArray m_GlobalAttributeVolumes;   // OvSgParticleAttributeVolumeBase*, not counted
    OvPtrArray m_GlobalAntiCollisions;     // OvSgParticleAntiCollisionBase*, not counted
    float GlobalSpawnRateMultiplier = 1.0f;
    uint32_t m_uiDisableParticles = 0;
};

// Removes every occurrence of pItem from the array (the last entry moves into the gap).
void OvRemoveFromPtrArray(OvPtrArray& rArray, const void* pItem);
// True when pItem is in the array.
bool OvPtrArrayContains(const OvPtrArray& rArray, const void* pItem);

// Menu entries of the particle menus: a creation entry carries the class id of the
// definition it makes (both flag bits, value 1, parameter 0); a submenu carries 0.
void OvAddParticleCreateEntry(OvMenuEntry* pParent, const char* pcLabel, const char (&acClassId)[5]);
OvMenuEntry* OvAddParticleSubMenu(OvMenuEntry* pParent, const char* pcLabel);
// The "Add Force" and "Add Collision" submenus; the world-physics collision only
// with the flag (the manager's menu has it, a system's does not).
void OvAddParticleAffectorMenus(OvMenuEntry* pParent, bool bWithWorldPhysics);
