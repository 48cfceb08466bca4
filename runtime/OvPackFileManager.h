#pragma once
// OvPackFileManager: the list of open packs ("OvPackFileManager", 'OPFM', default
// priority, category "Utils"). The file manager asks it first whenever it opens or
// tests a name, and goes to the disk only when no open pack holds the name.
//
// Nothing in the program adds a pack, so every lookup fails and all files come from
// the disk; AddPack exists for a future pack opener and for tests.
//
// Ownership: made by its class record at start-up (static singleton, stored in
// s_pInstance, the global pack-manager slot). It owns its pack records and
// releases them at Close and destruction; packed files must be closed first.
// Thread: the list is not locked: packs are added before files are looked up and
// released after the last lookup. Lookups may come from any thread; each pack's
// reads are serialised by its mutex.
// Errors: a name that no pack holds gives null or 0.
#include <cstdint>

#include "core/OvManagerBase.h"

class OvOpenPack;
class OvPackedFile;
struct OvPackDirectory;

// What a pack opener lists for one file; the name may use '/' or '\'.
struct OvPackEntrySource
{
    const char* m_pcName;
    uint32_t m_uiSize;      // bytes
    uint32_t m_uiOffset;    // of the file's first byte within the pack
};

// Builds a pack directory in one heap block (freed with free(), or by the pack
// record that takes it): the names copied with '/' turned into '\' and runs of
// separators made single, the entries sorted by name ignoring letter case. Null
// when the block cannot be allocated or a name is null or longer than 511
// characters.
OvPackDirectory* OvBuildPackDirectory(const OvPackEntrySource* pSources, uint32_t uiCount);

class OvPackFileManager : public OvManagerBase
{
public:
    // "OvPackFileManager", 'OPFM', parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    // The global pack-manager slot: the singleton once built.
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built or after they are released.
    static OvPackFileManager* Get();

    // Names the manager "OvPackFileManager"; no packs.
    OvPackFileManager();
    ~OvPackFileManager() override;

    // Declares nothing; category "Utils".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvPackFileManager* CreateNew() override { return new OvPackFileManager; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // Returns 1; joins no list.
    int Open() override { return 1; }
    // Unlinks and releases every pack, front first.
    void Close() override;

    // Appends an open pack to the end of the list and takes ownership of it.
    // Earlier packs win when two hold the same name.
    void AddPack(OvOpenPack* pPack);
    OvOpenPack* GetFirstPack() const { return m_pFirstPack; }

    // A new packed file for the first pack, in list order, that holds the name;
    // null when none does. The caller owns the file.
    OvPackedFile* OpenPackedFile(const char* pcName);
    // 1 when some open pack holds the name, else 0.
    int HasPackedFile(const char* pcName);

    // The index of the name's entry in the pack's directory, or -1. The name may
    // use '/' or '\' and doubled separators; letter case is ignored.
    static int32_t FindPackedFile(const OvOpenPack* pPack, const char* pcName);

    // The form names take in a directory: '/' made '\', runs of separators made
    // single. pcOut holds 512 bytes; false for a null name or one over 511 characters.
    static bool MakePackName(const char* pcName, char* pcOut);
    // Compares two names ignoring ASCII letter case: below 0, 0 or above 0.
    static int CompareNames(const char* pcA, const char* pcB);

private:
    void ReleasePacks();

    OvOpenPack* m_pFirstPack = nullptr;
};
