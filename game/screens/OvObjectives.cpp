/*
 * Keeps trees of objectives by value: a list holds records and each record holds a list of
 * sub-objectives, so copying, searching, saving, loading and evaluating recurse through the pair.
 * Records come from an objectives file through ReadDefinition or from a save group through Load;
 * both stop at OV_OBJECTIVE_MAX_DEPTH and report the loss through one flag passed down the
 * recursion. Append is the single way a record enters a list, and it keeps the capacity and grow
 * step in line with the vector.
 */
#include "game/screens/OvObjectives.h"

#include <cstdio>
#include <cstring>

#include "core/OvAttribute.h"
#include "core/OvStringIdHash.h"
#include "game/OvTypedAttributes.h"

namespace
{
char UpperAscii(char c)
{
    // Bytes outside a to z pass through unchanged, so accented letters have to match exactly.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool SameIdNoCase(const OvString& a, const OvString& b)
{
    const char* pcA = a.GetCString();
    const char* pcB = b.GetCString();
    for (; *pcA && *pcB; ++pcA, ++pcB)
        if (UpperAscii(*pcA) != UpperAscii(*pcB))
            return false;
    // The loop stops when either string ends, so equality needs both to stand on their terminator:
    // "KEY" against "KEY2" compares 0 with '2' and fails.
    return *pcA == *pcB;
}

// A word's index is its state value, so the order must follow the OV_OBJECTIVE_ enum: "ACTIVE" at
// index 2 is OV_OBJECTIVE_ACTIVE.
constexpr const char* kStateWords[] = {"SECRET", "LOCKED", "ACTIVE", "COMPLETE", "FAILED"};
}  // namespace

bool OvObjectiveStateOfWord(const char* pcWord, uint32_t& ruiState)
{
    for (uint32_t i = 0; i < 5; ++i)
        if (pcWord && std::strcmp(pcWord, kStateWords[i]) == 0)
        {
            ruiState = i;
            return true;
        }
    // ruiState is untouched here, so ReadDefinition keeps the state a new record starts with when
    // the word is unknown.
    return false;
}

// --- ObjectiveList -------------------------------------------------------------------------------

ObjectiveList::ObjectiveList() = default;

ObjectiveList::ObjectiveList(const ObjectiveList& rOther) : OvActorObjectiveList()
{
    // Appending one by one gives the copy its own capacity and grow step, counted up from 0 and 1,
    // not the source's. Hint cursors are kept.
    for (const Objective& rRecord : rOther.m_Records)
        Append(rRecord);
}

ObjectiveList& ObjectiveList::operator=(const ObjectiveList& rOther)
{
    if (this != &rOther)
    {
        // The source may sit inside this list's records.
        const ObjectiveList copy(rOther);
        DestroyRecords();
        for (const Objective& rRecord : copy.m_Records)
            Append(rRecord);
    }
    return *this;
}

ObjectiveList::~ObjectiveList() = default;

void ObjectiveList::Init()
{
    Clear();
}

void ObjectiveList::Clear()
{
    // clear() alone would keep the vector's storage; the swap lets the temporary free it. The
    // capacity must then return to 0, or Append would skip its reserve.
    std::vector<Objective>().swap(m_Records);
    m_uiCapacity = 0;
    m_uiGrowStep = 1;
}

void ObjectiveList::Append(const Objective& rObjective)
{
    if (m_Records.size() >= m_uiCapacity)
    {
        // Starting from 0 with step 1, the capacity runs 1, 2, 4, 7, 11, 17: each new step is half
        // the capacity plus one.
        m_uiCapacity += m_uiGrowStep;
        m_Records.reserve(m_uiCapacity);
        // From 131070 on, half plus one would be 65536, which wraps to 0 in 16 bits and would stop
        // the growth, so the step stays at 65535.
        m_uiGrowStep = m_uiCapacity >= 131070u ? uint16_t(0xFFFF) : uint16_t(m_uiCapacity / 2 + 1);
    }
    m_Records.push_back(rObjective);
}

// The answer points into a vector's storage, so it holds only until that list grows, is emptied or
// is reassigned.
Objective* ObjectiveList::FindObjective(const OvString& id, bool bRecursive)
{
    for (Objective& rRecord : m_Records)
    {
        if (SameIdNoCase(rRecord.m_Id, id))
            return &rRecord;
        if (bRecursive)
            if (Objective* pFound = rRecord.m_SubObjectives.FindObjective(id, true))
                return pFound;
    }
    return nullptr;
}

void ObjectiveList::AddUnique(const Objective& rObjective)
{
    if (FindObjective(rObjective.m_Id, false))
        return;
    Append(rObjective);
    // Append copies the cursor too, so it is reset on the stored copy. Cursors inside the record's
    // sub-objectives are copied as they were.
    m_Records.back().m_uiHintCursor = 0;
}

void ObjectiveList::Assign(const ObjectiveList& rSource)
{
    DestroyRecords();
    for (const Objective& rRecord : rSource.m_Records)
    {
        Append(rRecord);
        m_Records.back().m_uiHintCursor = 0;
    }
}

void ObjectiveList::Save(OvAttribute* pGroup) const
{
    for (const Objective& rRecord : m_Records)
        rRecord.Save(pGroup);
}

void ObjectiveList::Load(OvAttribute* pGroup)
{
    bool bTruncated = false;
    Load(pGroup, 1, bTruncated);
    if (bTruncated)
        std::fprintf(stderr, "Objectives in the save group \"%s\" nest deeper than %u levels; the deeper ones are dropped\n",
                     pGroup ? pGroup->m_Name.GetCString() : "", OV_OBJECTIVE_MAX_DEPTH);
}

void ObjectiveList::Load(OvAttribute* pGroup, uint32_t uiDepth, bool& rbTruncated)
{
    DestroyRecords();
    if (!pGroup)
        return;
    if (uiDepth > OV_OBJECTIVE_MAX_DEPTH)
    {
        // Save writes a "SubObjectives" group even for a record that has none, so an empty group
        // one level too deep is normal and loses nothing.
        if (pGroup->GetChildCount() > 0)
            rbTruncated = true;
        return;
    }
    for (int32_t i = 0; i < pGroup->GetChildCount(); ++i)
    {
        Objective record;
        if (record.Load(pGroup->GetChild(i), uiDepth, rbTruncated))
            Append(record);
    }
}

// --- Objective -----------------------------------------------------------------------------------

int32_t Objective::Evaluate() const
{
    if (m_uiState == OV_OBJECTIVE_COMPLETE)
        return 1;
    if (m_uiState == OV_OBJECTIVE_FAILED)
        return 2;
    // Without this test the loop below would not run, and an objective without sub-objectives
    // would count as complete.
    if (m_SubObjectives.IsEmpty())
        return 0;
    // The first sub-objective that is not complete decides, in list order: results 1, 0, 2 answer
    // 0, and the third is not looked at.
    for (uint32_t i = 0; i < m_SubObjectives.GetCount(); ++i)
    {
        const int32_t iResult = m_SubObjectives[i].Evaluate();
        if (iResult != 1)
            return iResult;
    }
    return 1;
}

void Objective::Save(OvAttribute* pGroup) const
{
    OvAttribute* pRecord = AddAttributeGroup(pGroup, "Objective");
    OvString id = m_Id;
    uint32_t uiTitle = m_uiTitle, uiState = m_uiState, uiCursor = m_uiHintCursor;
    WriteAttributes(pRecord,
                    {{"Tag", "OvS", &id}, {"VelaHash", "u", &uiTitle}, {"State", "u", &uiState}, {"Count", "u", &uiCursor}});
    OvAttribute* pHints = AddAttributeGroup(pRecord, "Hints");
    for (const OvString& rHint : m_Hints)
    {
        OvString hint = rHint;
        WriteAttributes(pHints, {{"Hint", "OvS", &hint}});
    }
    m_SubObjectives.Save(AddAttributeGroup(pRecord, "SubObjectives"));
}

bool Objective::Load(OvAttribute* pGroup, uint32_t uiDepth, bool& rbTruncated)
{
    if (!pGroup || !pGroup->IsNamed("Objective"))
        return false;
    // These names must match those Save writes; a group that lacks one is refused, and the caller
    // then drops the record with its sub-objectives.
    if (!ReadAttributes(pGroup, {{"Tag", "OvS", &m_Id},
                                 {"VelaHash", "u", &m_uiTitle},
                                 {"State", "u", &m_uiState},
                                 {"Count", "u", &m_uiHintCursor}}))
        return false;
    for (int32_t i = 0; i < pGroup->GetChildCount(); ++i)
    {
        OvAttribute* pChild = pGroup->GetChild(i);
        if (pChild->IsNamed("Hints"))
        {
            for (int32_t j = 0; j < pChild->GetChildCount(); ++j)
                if (pChild->GetChild(j)->IsNamed("Hint"))
                    m_Hints.push_back(pChild->GetChild(j)->m_Text);
        }
        else if (pChild->IsNamed("SubObjectives"))
        {
            // uiDepth is this record's own level. At level 16 the list is loaded as level 17,
            // where it keeps nothing and sets the flag if there was something to keep.
            m_SubObjectives.Load(pChild, uiDepth + 1, rbTruncated);
        }
    }
    return true;
}

Objective Objective::ReadDefinition(OvAttribute* pElement, uint32_t uiDepth, bool& rbTruncated)
{
    Objective record;
    for (int32_t i = 0; pElement && i < pElement->GetChildCount(); ++i)
    {
        OvAttribute* pChild = pElement->GetChild(i);
        if (pChild->IsNamed("ID"))
            record.m_Id = pChild->m_Text;
        else if (pChild->IsNamed("TitleHash"))
            record.m_uiTitle = StringIdHash(pChild->m_Text.GetCString());
        else if (pChild->IsNamed("DefaultState"))
            OvObjectiveStateOfWord(pChild->m_Text.GetCString(), record.m_uiState);
        else if (pChild->IsNamed("Hints"))
        {
            // Unlike Load, this takes each child as a hint whatever its name.
            for (int32_t j = 0; j < pChild->GetChildCount(); ++j)
                record.m_Hints.push_back(pChild->GetChild(j)->m_Text);
        }
        else if (pChild->IsNamed("SubObjectives"))
        {
            for (int32_t j = 0; j < pChild->GetChildCount(); ++j)
            {
                if (uiDepth >= OV_OBJECTIVE_MAX_DEPTH)
                {
                    rbTruncated = true;
                    break;
                }
                // Siblings whose IDs differ only in ASCII case count as one, and the first in the
                // file wins.
                record.m_SubObjectives.AddUnique(ReadDefinition(pChild->GetChild(j), uiDepth + 1, rbTruncated));
            }
        }
    }
    return record;
}
