#pragma once
// Objectives: the player's goals. An Objective is one record (state, title text
// id, hint cursor, ID, hints, nested sub-objectives); an ObjectiveList holds
// records by value and grows like the engine's growable arrays. The same list
// type is the act's defined objectives, the global objectives and each actor's
// own list (as its OvActorObjectiveList).
//
// Ownership: copies are deep and exact; a record owns its hints and
// sub-objectives. Records copied in by AddUnique and Assign start their hint
// cursor at 0.
// Thread: main thread. Errors: saved groups and objectives files nested deeper
// than OV_OBJECTIVE_MAX_DEPTH lose the deeper sub-objectives, with one message.
#include <cstdint>
#include <vector>

#include "actor/OvActorScreens.h"
#include "core/OvString.h"

class OvAttribute;
struct Objective;

enum : uint32_t
{
    OV_OBJECTIVE_SECRET = 0,
    OV_OBJECTIVE_LOCKED = 1,
    OV_OBJECTIVE_ACTIVE = 2,
    OV_OBJECTIVE_COMPLETE = 3,
    OV_OBJECTIVE_FAILED = 4,
};

// Levels of objectives a list keeps, the top level being 1: deeper ones would
// let a crafted file or save exhaust the stack.
inline constexpr uint32_t OV_OBJECTIVE_MAX_DEPTH = 16;

class ObjectiveList : public OvActorObjectiveList
{
public:
    ObjectiveList();
    ObjectiveList(const ObjectiveList& rOther);
    ObjectiveList& operator=(const ObjectiveList& rOther);
    ~ObjectiveList() override;

    // Empty, storage freed, grow step 1.
    void Init();
    // Destroys the records and frees the storage.
    void Clear() override;
    // Destroys the records; the storage stays.
    void DestroyRecords();
    bool IsEmpty() const override;
    uint32_t GetCount() const;
    uint32_t GetCapacity() const { return m_uiCapacity; }
    uint16_t GetGrowStep() const { return m_uiGrowStep; }
    Objective& operator[](uint32_t i);
    const Objective& operator[](uint32_t i) const;

    // The record whose ID equals the key without regard to ASCII case, or null;
    // recursive searches each record's sub-objectives before the next record.
    Objective* FindObjective(const OvString& id, bool bRecursive);
    // Appends a copy (hint cursor 0) unless the ID is already at the top level.
    void AddUnique(const Objective& rObjective);
    // This list emptied, then a copy of every source record appended in order.
    void Assign(const ObjectiveList& rSource);
    // One "Objective" group per record.
    void Save(OvAttribute* pGroup) const override;
    // Replaces the records with the group's "Objective" children; others add none.
    void Load(OvAttribute* pGroup) override;
    // As Load; uiDepth is the level these records sit at (the top is 1).
    // rbTruncated is set when deeper records were dropped.
    void Load(OvAttribute* pGroup, uint32_t uiDepth, bool& rbTruncated);

    void Append(const Objective& rObjective);

private:
    std::vector<Objective> m_Records;
    uint32_t m_uiCapacity = 0;
    uint16_t m_uiGrowStep = 1;
};

struct Objective
{
    uint32_t m_uiState = OV_OBJECTIVE_SECRET;
    uint32_t m_uiTitle = 0;        // text id of the title label
    uint32_t m_uiHintCursor = 0;   // the hint the next query answers
    OvString m_Id;
    std::vector<OvString> m_Hints;
    ObjectiveList m_SubObjectives;

    // 0 undecided, 1 complete, 2 failed; writes nothing.
    int32_t Evaluate() const;
    void Save(OvAttribute* pGroup) const;
    // False when the group is not an "Objective" group or lacks an entry.
    bool Load(OvAttribute* pGroup, uint32_t uiDepth, bool& rbTruncated);
    // A record read from one objective definition of an objectives file.
    static Objective ReadDefinition(OvAttribute* pElement, uint32_t uiDepth, bool& rbTruncated);
};

// The list's members that use its records are defined once Objective is
// complete: a vector of an incomplete type may not be used before then.
inline void ObjectiveList::DestroyRecords()
{
    m_Records.clear();
}
inline bool ObjectiveList::IsEmpty() const
{
    return m_Records.empty();
}
inline uint32_t ObjectiveList::GetCount() const
{
    return uint32_t(m_Records.size());
}
inline Objective& ObjectiveList::operator[](uint32_t i)
{
    return m_Records[i];
}
inline const Objective& ObjectiveList::operator[](uint32_t i) const
{
    return m_Records[i];
}

// The state of an objectives-file state word; false for any other word.
bool OvObjectiveStateOfWord(const char* pcWord, uint32_t& ruiState);
