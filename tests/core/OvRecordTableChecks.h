#pragma once
// Checks shared by the registry tests of a folder's class records. A table row
// names the record (pRecord), its class (pcName), its parent class (pcParent)
// and its four-letter id (pcId); the table lists the records in registration order.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/OV_RTTI.h"

// The row's record carries its name, its parent's name and its id, and the id
// is not in ids yet (it is added).
template <class Row>
void OvExpectRecordRow(const Row& row, std::set<OvClassId>& rIds)
{
    EXPECT_STREQ(row.pRecord->GetName(), row.pcName);
    ASSERT_NE(row.pRecord->GetParent(), nullptr);
    EXPECT_STREQ(row.pRecord->GetParent()->GetName(), row.pcParent);
    const OvClassId cId = row.pRecord->GetClassId();
    EXPECT_EQ(std::memcmp(&cId, row.pcId, 4), 0);
    EXPECT_TRUE(rIds.insert(cId).second) << "duplicate id " << row.pcId;
}

// The global record list (newest first) meets the table's records in reverse
// table order, and the is-kind-of matrix among them equals the parent walk.
template <class Row, size_t N>
void OvExpectRegistrationOrderAndKindOf(const Row (&aRows)[N])
{
    std::vector<const OV_RTTI*> listed;
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        for (const Row& row : aRows)
        {
            if (row.pRecord == pRecord)
                listed.insert(listed.begin(), pRecord);
        }
    }
    ASSERT_EQ(listed.size(), N);
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(listed[i], aRows[i].pRecord) << "position " << i << ": " << aRows[i].pcName;
    for (const Row& a : aRows)
        for (const Row& b : aRows)
            EXPECT_EQ(OV_RTTI::IsKindOf(a.pRecord, b.pRecord) != 0, OV_RTTI::IsKindOfByName(a.pRecord, b.pcName) != 0)
                << a.pcName << " / " << b.pcName;
}
