#pragma once
// ObjectManager: the store of the live UI objects: the AVL tree of objects by id,
// the arena cursor of the scene being activated, the "OBJS" entries of the loaded
// packages and the kind factory (GNRC, GORD, GROP, HELP, MSGB, PART, SCIS, TEXT,
// TXTR).
//
// Ownership: one static instance; it owns no object (the scene arenas do).
// Thread: main thread. Errors: an id without an entry, a kind not in the table,
// no open arena or no room left create nothing; an id already registered is
// attached again rather than built twice; a group child that leads back to one
// of its ancestors is cut (counts 0 and is not created).
#include <cstdint>
#include <string>
#include <vector>

#include "ui/CToolTreeNode.h"
#include "ui/UiPackageFormat.h"

class CObjectEntry;
class UiPackage;
struct UiObjectEntryView;

// "OBJS": next, previous, count, then 16-byte entries (id, kind, record, package).
inline constexpr uint32_t UI_OBJS_HEADER_SIZE = 12;
inline constexpr uint32_t UI_OBJS_ENTRY_SIZE = 16;

class ObjectManager
{
public:
    static ObjectManager& Get();
    virtual ~ObjectManager() = default;

    CObjectEntry* Find(uint32_t uiId) const;
    CObjectEntry* FindTextObject(uint32_t uiId) const;
    CObjectEntry* FindTextureObject(uint32_t uiId) const;
    void CreateObject(uint32_t uiId, UiPackage* pPackage);
    void DestroyObject(uint32_t uiId);
    uint32_t GetObjectSize(uint32_t uiId, UiPackage* pPackage);
    virtual bool IsAnimationDone(uint32_t uiId) const;
    bool PlayLabels(uint32_t uiId, uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase, int32_t iLoops,
                    bool bPropagate);
    bool SeekBetweenLabels(uint32_t uiId, uint32_t uiLabel1, uint32_t uiLabel2, float fT);

    // The arena the next objects are built in; Close empties the cursor.
    void OpenArena(uint8_t* pArena, uint32_t uiSize);
    void CloseArena();
    uint8_t* GetCursor() const { return m_pCursor; }
    // The id's creation is under way (it is an ancestor of what is being made).
    bool IsBeingCreated(uint32_t uiId) const;
    CToolTreeNode* GetRoot() const { return m_pRoot; }

private:
    uint32_t GetObjectSize(uint32_t uiId, UiPackage* pPackage, std::vector<uint32_t>& rAncestors);

    CToolTreeNode* m_pRoot = nullptr;
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pArenaEnd = nullptr;
    std::vector<uint32_t> m_Creating;   // ids whose creation is under way (a group's ancestors)
};

// The package's entry of the id, the most recently registered chunk first.
bool FindObjectEntry(UiPackage* pPackage, uint32_t uiId, UiObjectEntryView& rEntry);
// The "OBJS" handler's operations.
void AddObjectChunk(const UiPayload& payload);
void RemoveObjectChunk(const UiPayload& payload);
// Checks an "OBJS" payload: the entries, each record of its kind's length, group child-id arrays.
bool CheckObjectPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset);
// The record length of a kind code (0: not in the table).
uint32_t GetUiKindRecordSize(uint32_t uiKind);
