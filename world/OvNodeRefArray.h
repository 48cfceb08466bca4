#pragma once
// OvNodeRefArray: a growable array of counted node references, used for the
// membership lists of a project and the project list of a workspace.
//
// Ownership: every entry holds one reference, dropped by Remove/Clear and by the
// destructor. Growth: empty arrays hold no storage; a full array grows to 4
// entries, then by half its capacity. Thread: one thread changes an array at a
// time; the count is raised and lowered by atomic adds so readers see whole
// values. Errors: none.
#include <cstdint>

class OvNodeBase;

class OvNodeRefArray
{
public:
    OvNodeRefArray() = default;
    ~OvNodeRefArray();
    OvNodeRefArray(const OvNodeRefArray&) = delete;
    OvNodeRefArray& operator=(const OvNodeRefArray&) = delete;

    // Appends with a reference; answers the new entry's index.
    uint32_t Append(OvNodeBase* pNode);
    // Index of the node, or -1.
    int32_t Find(const OvNodeBase* pNode) const;
    bool Contains(const OvNodeBase* pNode) const { return Find(pNode) >= 0; }
    // Moves the last entry into the node's place and releases it; 1 when it was there.
    int Remove(OvNodeBase* pNode);
    // Releases every entry and frees the storage.
    void Clear();

    uint32_t GetCount() const;
    uint32_t GetCapacity() const { return m_uiCapacity; }
    OvNodeBase* Get(uint32_t uiIndex) const { return uiIndex < GetCount() ? m_ppItems[uiIndex] : nullptr; }

private:
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    OvNodeBase** m_ppItems = nullptr;
};
