#pragma once
// OvFileManager: the file manager the engine instantiates ("OvFileManager", 'OFIM',
// priority -999, so it opens first of all managers and starts the loader thread).
// It adds to OvFileManagerBase the platform's preferences folder, folder removal,
// the frame counter and two registries that nothing in this program fills.
//
// The preferences folder stands where the original kept "~/Library/Preferences":
// $XDG_CONFIG_HOME when it is set and absolute, else $HOME/.config, else the empty
// text. The game's own sub-paths below it stay as the game names them.
//
// Ownership: made by its class record at start-up (static singleton, stored in
// s_pInstance, the global file-manager slot); the application caches it too. The
// program ends without closing it; the loader thread is then stopped and joined by
// the thread layer's exit handler, and the manager itself is never destroyed by a
// static destructor.
// Thread: as OvFileManagerBase; Update on the main thread.
// Errors: as OvFileManagerBase.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvString.h"
#include "runtime/OvFileManagerBase.h"

class OvFileManager : public OvFileManagerBase
{
public:
    // "OvFileManager", 'OFIM', parent OvFileManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    // The global file-manager slot: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built or after they are released.
    static OvFileManager* Get();

    // Names the manager "OvFileManager"; empty registries, frame counter 0.
    OvFileManager();
    // Stops the loader thread first, then frees the registries (destroying the
    // first one's entries when it owns them).
    ~OvFileManager() override;

    // The base's icons and flag, category "Core"; no attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // Raises the frame counter, then builds what the loader thread read.
    void Update() override
    {
        ++m_uiFrameCounter;
        OvFileManagerBase::Update();
    }
    // Takes the object out of the second registry if it is there (the last entry
    // takes its place), then destroys it. Null is ignored.
    void ReleaseRegistered(OvDummyBaseClass* pObject) override;

    // The user's preferences folder, without a trailing '/'; empty when unknown.
    virtual OvString GetPreferencesFolder();

    // Removes the empty folder at the path as given (no resolution); true on success.
    bool RemoveDirectory(const char* pcPath);

    // --- Fields, in the engine's order ----------------------------------------------
    OvPtrArray m_FirstRegistry;      // nothing adds to it
    OvPtrArray m_SecondRegistry;     // ReleaseRegistered's; nothing adds to it
    uint32_t m_uiFrameCounter = 0;   // raised by every Update
};
