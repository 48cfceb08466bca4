#pragma once
// OvNavMeshManager ('ONMM', node name "OvNavmeshManager"): owns the navigation-mesh
// definitions (OvDefNavMeshNode, in load order) and the nav-mesh holes. Every
// frame, in the manager update phase, it tells each parented hole whether the
// hole was updated in the previous frame (its stamp equals the frame counter),
// then counts up. Its reset frees and relinks every polygon as built before the
// holes reset. It carries the "NAV_CHARACTER_EVENTS" channel and the
// per-character sound caches of footsteps, and the editor's debug switches of
// collision and nav-mesh drawing (bound to the process-wide values of physics/).
//
// Ownership: the class record owns the one manager; it owns the sound-cache
// records and their instance references (given back by DeleteRuntimeData and the
// destructor). Thread: main thread. Errors: none reported.
#include <cstdint>
#include <vector>

#include "actor/OvNavMeshMessageHandler.h"
#include "core/OvManagerBase.h"

class OvResNavMesh;
struct NavCharacterSounds;

class OvNavMeshManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvNavMeshManager* Get();

    OvNavMeshManager();
    ~OvNavMeshManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvNavMeshManager* CreateNew() override { return new OvNavMeshManager; }
    // Icons and category "AI"; "Default Handler Material", "CurrentTestMaterial",
    // "DebugInfo", "ShowPvs", "ShowOpaque", none saved.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Gives back every sound cache; holes forget their meshes without unblocking.
    void DeleteRuntimeData() override;
    // Counter 0, every polygon freed and relinked, then the base reset (holes too).
    int Reset(OvMessage* pMessage) override;
    void Update() override;
    // Joins the update list (one reference); 1.
    int Open() override;

    uint32_t GetFrameCounter() const { return m_uiFrameCounter; }
    // The record of that character key, made and appended when there is none.
    NavCharacterSounds* FindOrAddSounds(const char* pcKey);
    const std::vector<NavCharacterSounds*>& GetSoundCaches() const { return m_SoundCaches; }
    // Every hole of the singleton that lists the mesh forgets it, without unblocking.
    static void ForgetMeshInHoles(const OvResNavMesh* pMesh);

    // --- Fields, in the engine's order ----------------------------------------------
    uint32_t CurrentTestMaterial = 0;             // editor value, 0-25; nothing reads it
    std::vector<NavCharacterSounds*> m_SoundCaches;  // owned
    OvNavMeshMessageHandler m_MessageHandler;
    uint32_t m_uiFrameCounter = 0;

private:
    void ReleaseSoundCaches();
};
