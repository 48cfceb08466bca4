/*
 * Builds UI objects from package entries inside a scene's arena and keeps them findable by id in a
 * tree. GetObjectSize adds up the arena bytes an id needs, OpenArena sets the cursor, and
 * CreateObject then finds the entry, constructs the object at the cursor, links it into the tree
 * and attaches it. Calls such as PlayLabels reach it later through Find. CheckObjectPayload tests
 * the bounds of the data that FindObjectEntry and the size walk read.
 */
#include "ui/ObjectManager.h"

#include <algorithm>
#include <new>

#include "ui/CObjectEntry.h"
#include "ui/UiDefaultChunkHandlers.h"
#include "ui/UiObjectKinds.h"
#include "ui/UiPackage.h"

namespace
{
// One row per kind the factory can make. A kind without a row has size 0, which CheckObjectPayload
// takes as a record to skip.
struct KindRow
{
    uint32_t m_uiKind;
    uint32_t m_uiRecordSize;
};
// Record lengths: the last field each kind's code reads, plus its size.
constexpr KindRow kKinds[] = {
    {UiFourCc("GNRC"), 36}, {UiFourCc("GORD"), 24}, {UiFourCc("GROP"), 28}, {UiFourCc("HELP"), 12},
    {UiFourCc("MSGB"), 100}, {UiFourCc("PART"), 36}, {UiFourCc("SCIS"), 8}, {UiFourCc("TEXT"), 60},
    {UiFourCc("TXTR"), 52},
};

// The downcast relies on the tree holding CObjectEntry nodes, which is what CreateObject inserts.
// Null stays null.
CObjectEntry* AsObject(CToolTreeNode* p)
{
    return static_cast<CObjectEntry*>(p);
}
}  // namespace

uint32_t GetUiKindRecordSize(uint32_t uiKind)
{
    for (const KindRow& row : kKinds)
        if (row.m_uiKind == uiKind)
            return row.m_uiRecordSize;
    return 0;
}

ObjectManager& ObjectManager::Get()
{
    static ObjectManager s_Manager;
    return s_Manager;
}

CObjectEntry* ObjectManager::Find(uint32_t uiId) const
{
    return AsObject(FindInTree(m_pRoot, uiId));
}

CObjectEntry* ObjectManager::FindTextObject(uint32_t uiId) const
{
    CObjectEntry* p = Find(uiId);
    return p && p->GetKind() == UiFourCc("TEXT") ? p : nullptr;
}

CObjectEntry* ObjectManager::FindTextureObject(uint32_t uiId) const
{
    CObjectEntry* p = Find(uiId);
    return p && p->GetKind() == UiFourCc("TXTR") ? p : nullptr;
}

bool ObjectManager::IsBeingCreated(uint32_t uiId) const
{
    return std::find(m_Creating.begin(), m_Creating.end(), uiId) != m_Creating.end();
}

// A null arena leaves both pointers null, and CreateObject then builds nothing.
void ObjectManager::OpenArena(uint8_t* pArena, uint32_t uiSize)
{
    m_pCursor = pArena;
    m_pArenaEnd = pArena ? pArena + uiSize : nullptr;
}

void ObjectManager::CloseArena()
{
    m_pCursor = m_pArenaEnd = nullptr;
}

void ObjectManager::CreateObject(uint32_t uiId, UiPackage* pPackage)
{
    // Tested first, so even an object that already exists is attached again only while an arena is
    // open.
    if (!m_pCursor)
        return;
    if (IsBeingCreated(uiId))
        return;   // a child leading back to its own ancestor
    UiObjectEntryView entry;
    if (!FindObjectEntry(pPackage, uiId, entry))
        return;
    CObjectEntry* pObject = Find(uiId);
    if (!pObject)
    {
        const uint32_t uiSize = UiKindStorageSize(entry);
        // The object is built in place, so the room is compared first; one that does not fit
        // leaves cursor and tree as they were.
        if (uiSize == 0 || uiSize > uint64_t(m_pArenaEnd - m_pCursor))
            return;
        pObject = ConstructUiObject(m_pCursor, entry);
        if (!pObject)
            return;
        // The cursor moves on and the tree learns the id before Attach runs, so objects created
        // during Attach land behind this one and can find it.
        m_pCursor += uiSize;
        pObject->m_uiId = uiId;
        pObject->m_uiTreeKey = uiId;
        pObject->ClearTreeLinks();
        InsertIntoTree(m_pRoot, pObject);
    }
    // The id stays on the stack while Attach runs, so a nested CreateObject for it returns at once
    // instead of recursing without end.
    m_Creating.push_back(uiId);
    pObject->Attach();
    m_Creating.pop_back();
}

void ObjectManager::DestroyObject(uint32_t uiId)
{
    CObjectEntry* pObject = Find(uiId);
    if (!pObject)
        return;
    pObject->Detach();
    // Its group forgets it, so no slot keeps a destroyed object.
    if (CGroupObject* pGroup = pObject->m_pParent ? pObject->m_pParent->AsGroup() : nullptr)
        for (uint32_t i = 0; i < pGroup->GetChildCount(); ++i)
            if (pGroup->m_ppChildren[i] == pObject)
                pGroup->m_ppChildren[i] = nullptr;
    RemoveFromIdTree(m_pRoot, pObject);
    // Only the destructor runs: the storage belongs to the arena, and the cursor does not move
    // back.
    pObject->~CObjectEntry();
}

uint32_t ObjectManager::GetObjectSize(uint32_t uiId, UiPackage* pPackage)
{
    std::vector<uint32_t> ancestors;
    return GetObjectSize(uiId, pPackage, ancestors);
}

// Walks groups depth first. rAncestors holds just the path to the current id, so siblings may
// repeat: a group listing child 7 twice counts it twice, though CreateObject builds it once. The
// sum can thus exceed what is used.
uint32_t ObjectManager::GetObjectSize(uint32_t uiId, UiPackage* pPackage, std::vector<uint32_t>& rAncestors)
{
    if (std::find(rAncestors.begin(), rAncestors.end(), uiId) != rAncestors.end())
        return 0;
    UiObjectEntryView entry;
    if (!FindObjectEntry(pPackage, uiId, entry))
        return 0;
    uint32_t uiSize = UiKindStorageSize(entry);
    if (uiSize == 0 || entry.m_uiKind != UiFourCc("GROP"))
        return uiSize;
    rAncestors.push_back(uiId);
    // A group record keeps its child count at 20 and, at 24, the payload offset of its array of
    // 4-byte child ids.
    const uint32_t uiCount = entry.m_Payload.Word(uint64_t(entry.m_uiRecord) + 20);
    const uint32_t uiIds = entry.m_Payload.Word(uint64_t(entry.m_uiRecord) + 24);
    for (uint32_t i = 0; i < uiCount; ++i)
        uiSize += GetObjectSize(entry.m_Payload.Word(uint64_t(uiIds) + 4u * i), pPackage, rAncestors);
    rAncestors.pop_back();
    return uiSize;
}

bool ObjectManager::IsAnimationDone(uint32_t uiId) const
{
    CObjectEntry* p = Find(uiId);
    // An unknown id counts as done, so a caller waiting for the animation is not held up by an
    // object that is gone.
    return !p || !p->m_bPlaying;
}

bool ObjectManager::PlayLabels(uint32_t uiId, uint32_t uiStart, uint32_t uiLoop, uint32_t uiEnd, int32_t iEase,
                               int32_t iLoops, bool bPropagate)
{
    CObjectEntry* p = Find(uiId);
    return p && p->PlayLabels(uiStart, uiLoop, uiEnd, iEase, iLoops, bPropagate);
}

bool ObjectManager::SeekBetweenLabels(uint32_t uiId, uint32_t uiLabel1, uint32_t uiLabel2, float fT)
{
    CObjectEntry* p = Find(uiId);
    return p && p->SeekBetweenLabels(uiLabel1, uiLabel2, fT);
}

// --- Entries -----------------------------------------------------------------------------------

bool FindObjectEntry(UiPackage* pPackage, uint32_t uiId, UiObjectEntryView& rEntry)
{
    if (!pPackage)
        return false;
    for (const UiPayload& payload : pPackage->m_ObjectChunks)
    {
        // The search needs a chunk's entries in ascending id order. Signed bounds let an empty
        // chunk start with iHigh at -1, which skips the loop.
        int64_t iLow = 0, iHigh = int64_t(payload.Word(8)) - 1;
        while (iLow <= iHigh)
        {
            const int64_t iMiddle = iLow + (iHigh - iLow) / 2;
            const uint32_t uiAt = UI_OBJS_HEADER_SIZE + uint32_t(iMiddle) * UI_OBJS_ENTRY_SIZE;
            const uint32_t uiHere = payload.Word(uiAt);
            if (uiHere < uiId)
                iLow = iMiddle + 1;
            else if (uiHere > uiId)
                iHigh = iMiddle - 1;
            else
            {
                rEntry.m_pPackage = pPackage;
                rEntry.m_Payload = payload;
                rEntry.m_uiEntry = uiAt;
                rEntry.m_uiId = uiId;
                rEntry.m_uiKind = payload.Word(uiAt + 4);
                rEntry.m_uiRecord = payload.Word(uiAt + 8);
                return true;
            }
        }
    }
    return false;
}

void AddObjectChunk(const UiPayload& payload)
{
    if (CurrentUiPackage)
        PushUiPayload(CurrentUiPackage->m_ObjectChunks, payload);
}

void RemoveObjectChunk(const UiPayload& payload)
{
    if (CurrentUiPackage)
        UnlinkUiPayload(CurrentUiPackage->m_ObjectChunks, payload);
}

// On failure ruiOffset tells where: 0 for the header or entry count, the entry for a bad record,
// the child count field for a bad id array.
bool CheckObjectPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    ruiOffset = 0;
    if (!payload.Has(0, UI_OBJS_HEADER_SIZE))
    {
        rError = "the object payload is shorter than its header";
        return false;
    }
    const uint32_t uiCount = payload.Word(8);
    // The product is taken in 64 bits: 0x10000000 entries of 16 bytes would wrap to 0 in 32 bits
    // and pass.
    if (!payload.Has(UI_OBJS_HEADER_SIZE, uint64_t(uiCount) * UI_OBJS_ENTRY_SIZE))
    {
        rError = std::to_string(uiCount) + " object entries do not fit in the payload";
        return false;
    }
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        ruiOffset = UI_OBJS_HEADER_SIZE + i * UI_OBJS_ENTRY_SIZE;
        const uint32_t uiKind = payload.Word(ruiOffset + 4);
        const uint32_t uiRecord = payload.Word(ruiOffset + 8);
        const uint32_t uiSize = GetUiKindRecordSize(uiKind);
        if (uiSize == 0)
            continue;   // a kind the factory does not make: never read
        if (!payload.Has(uiRecord, uiSize))
        {
            rError = "the record of object entry " + std::to_string(i) + " at " + std::to_string(uiRecord) +
                     " lies outside the payload";
            return false;
        }
        if (uiKind == UiFourCc("GROP"))
        {
            ruiOffset = uiRecord + 20;
            const uint32_t uiChildren = payload.Word(uint64_t(uiRecord) + 20);
            const uint32_t uiIds = payload.Word(uint64_t(uiRecord) + 24);
            if (!payload.Has(uiIds, uint64_t(uiChildren) * 4))
            {
                rError = "the " + std::to_string(uiChildren) + " child ids of group entry " + std::to_string(i) +
                         " lie outside the payload";
                return false;
            }
        }
    }
    return true;
}
