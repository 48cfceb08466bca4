// The shader manager base: the definition tables per level, the cache buckets
// (order, lookup by the whole key, the index limit), Clear with a rebuild, and
// entries added with AddDefinition surviving a rebuild.
#include <gtest/gtest.h>

#include "render/gl/OvShaderManagerBase.h"
#include "render/gl/OvShader.h"

namespace
{
// Packs word 0 as the list bit in bit 0 and the index from bit 1 up, so Key(3, 0) gives 6 and
// Key(24, 1) gives 49. uiHigh is ORed in unshifted and must stay clear of the index bits, or it
// changes which entry the key names.
OvShaderKey Key(uint32_t uiIndex, uint32_t uiList, uint32_t uiWord7 = 0, uint32_t uiHigh = 0)
{
    OvShaderKey key;
    key.m_auiWords[0] = (uiIndex << 1) | uiList | uiHigh;
    key.m_auiWords[7] = uiWord7;
    return key;
}

class ShaderManagerTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may take a built manager
    // for granted; TearDown still runs.
    void SetUp() override { ASSERT_EQ(m_Manager.Init(), 1); }
    void TearDown() override { m_Manager.Clear(); }
    OvShaderManagerBase m_Manager;
};
}  // namespace

TEST_F(ShaderManagerTest, LevelsOneToThreeHoldTheEngineTablesAndLevelZeroNone)
{
    struct Row
    {
        uint32_t m_uiLevel;
        size_t m_uiCore;
        size_t m_uiCustom;
    };
    // Each row is level, core count, custom count. Level 0 still has a table, just an empty one,
    // while level 3 has one custom entry more than levels 1 and 2.
    for (const Row& row : {Row{0, 0, 0}, Row{1, 13, 25}, Row{2, 13, 25}, Row{3, 13, 26}})
    {
        const ShaderDefinitionTable* pTable = m_Manager.GetEffectiveTable(row.m_uiLevel);
        ASSERT_NE(pTable, nullptr);
        EXPECT_EQ(pTable->m_Core.size(), row.m_uiCore) << "level " << row.m_uiLevel;
        EXPECT_EQ(pTable->m_Custom.size(), row.m_uiCustom) << "level " << row.m_uiLevel;
    }
    const ShaderDefinitionTable& rLevel2 = *m_Manager.GetEffectiveTable(2);
    // Index 0 is a placeholder: it has no definition, and its template is a single blank rather
    // than a null pointer.
    EXPECT_EQ(rLevel2.m_Core[0].m_pDefinition, nullptr);
    EXPECT_STREQ(rLevel2.m_Core[0].m_pcTemplate, " ");
    EXPECT_EQ(rLevel2.m_Core[6].m_pDefinition, &HLSLBuilder::OvShader_Projector_Default3D);
    EXPECT_EQ(rLevel2.m_Core[12].m_pDefinition, &HLSLBuilder::OvShader_Default3D);
    EXPECT_EQ(rLevel2.m_Custom[1].m_pDefinition, &HLSLBuilder::OvShader_NrmGloss_CustomCarPaint);
    EXPECT_EQ(rLevel2.m_Custom[24].m_pDefinition, &HLSLBuilder::OvShader_Default3D);
    EXPECT_EQ(rLevel2.m_Custom[11].m_pDefinition, &HLSLBuilder::OvShader_Refract);
    const ShaderDefinitionTable& rLevel3 = *m_Manager.GetEffectiveTable(3);
    EXPECT_EQ(rLevel3.m_Custom[24].m_pDefinition, &HLSLBuilder::OvShader_Default);
    EXPECT_EQ(rLevel3.m_Custom[25].m_pDefinition, &HLSLBuilder::OvShader_Default);
    // Entries 24 and 25 share one definition, so the template is what tells them apart. The
    // comparison is between pointers, not between texts.
    EXPECT_NE(rLevel3.m_Custom[24].m_pcTemplate, rLevel3.m_Custom[25].m_pcTemplate);
}

TEST_F(ShaderManagerTest, KeysDifferingInWordSevenLieSideBySideNewestFirstAndAreFoundAgain)
{
    const OvShaderKey a = Key(3, 0, 0x11);
    const OvShaderKey b = Key(3, 0, 0x22);
    // Bit 20 raises word 0 from 6 to 0x100006 but leaves the low bits at 6, which is why the key
    // sorts ahead of the other two and still shares their bucket.
    const OvShaderKey other = Key(3, 0, 0, 1u << 20);   // larger word 0, same bucket
    // The order of creation matters to the checks below: this shader takes serial 0, pA serial 1
    // and pB serial 2.
    OvShader* pOther = m_Manager.FindOrCreateShader(nullptr, other, nullptr);
    OvShader* pA = m_Manager.FindOrCreateShader(nullptr, a, nullptr);
    OvShader* pB = m_Manager.FindOrCreateShader(nullptr, b, nullptr);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_NE(pA, pB);
    EXPECT_EQ(pA->m_uiSerial, 1u);
    EXPECT_EQ(pB->m_uiSerial, 2u);
    EXPECT_EQ(pB->m_uiLoaded, 1u);   // a load always ends with a usable pair
    EXPECT_EQ(pA->m_Key, a);

    // Bucket 6 is index 3 shifted left by one with list bit 0.
    const ShaderCacheBucket& rBucket = m_Manager.GetBucket(6);
    ASSERT_EQ(rBucket.m_Sorted.size(), 3u);
    EXPECT_EQ(rBucket.m_Sorted[0]->m_pShader, pOther);   // descending word 0
    EXPECT_EQ(rBucket.m_Sorted[1]->m_pShader, pB);       // newest first among equals
    EXPECT_EQ(rBucket.m_Sorted[2]->m_pShader, pA);
    // No lookup has followed the three creations yet, so the entry in use is the one created last.
    EXPECT_EQ(rBucket.m_pInUse->m_pShader, pB);

    // Finding a cached key must neither create a shader nor use up a serial: after three more
    // calls the count and the next serial are both still 3. Since a and b share word 0, the lookup
    // has to compare word 7 as well.
    EXPECT_EQ(m_Manager.FindOrCreateShader(nullptr, a, nullptr), pA);
    EXPECT_EQ(m_Manager.FindOrCreateShader(nullptr, b, nullptr), pB);
    EXPECT_EQ(m_Manager.FindOrCreateShader(nullptr, other, nullptr), pOther);
    EXPECT_EQ(m_Manager.GetShaderCount(), 3u);
    EXPECT_EQ(m_Manager.m_uiSerial, 3u);
}

TEST_F(ShaderManagerTest, ListBitChoosesTheBucketAndIndicesPast24CreateNothing)
{
    // Index 24 is the last one the cache takes. The two keys differ in bit 0 alone, giving word 0
    // the values 48 and 49 and so two separate buckets.
    OvShader* pCore = m_Manager.FindOrCreateShader(nullptr, Key(24, 0), nullptr);
    OvShader* pCustom = m_Manager.FindOrCreateShader(nullptr, Key(24, 1), nullptr);
    EXPECT_NE(pCore, pCustom);
    EXPECT_EQ(m_Manager.GetBucket(48).m_Sorted.size(), 1u);
    EXPECT_EQ(m_Manager.GetBucket(49).m_Sorted.size(), 1u);
    // A refused index returns null before anything is counted, so the shader count and the next
    // serial both stay at 2.
    for (uint32_t uiIndex : {25u, 30u, 63u})
        for (uint32_t uiList : {0u, 1u})
            EXPECT_EQ(m_Manager.FindOrCreateShader(nullptr, Key(uiIndex, uiList), nullptr), nullptr);
    EXPECT_EQ(m_Manager.GetShaderCount(), 2u);
    EXPECT_EQ(m_Manager.m_uiSerial, 2u);
}

TEST_F(ShaderManagerTest, ClearAndRebuildRestartSerialsAndMakeNewShaders)
{
    // The load counter is static and shared with the other tests in the process, so the test
    // measures differences from this starting value.
    const uint32_t uiLoads = OvShader::s_uiLoadCalls;
    m_Manager.FindOrCreateShader(nullptr, Key(1, 0), nullptr);
    m_Manager.FindOrCreateShader(nullptr, Key(2, 0), nullptr);
    EXPECT_EQ(OvShader::s_uiLoadCalls, uiLoads + 2);
    m_Manager.Clear();
    EXPECT_EQ(m_Manager.GetShaderCount(), 0u);
    EXPECT_EQ(m_Manager.GetEffectiveTable(1), nullptr);
    ASSERT_NE(m_Manager.GetRegisteredTable(1), nullptr);   // the registered tables stay
    ASSERT_EQ(m_Manager.Init(), 1);
    OvShader* pAgain = m_Manager.FindOrCreateShader(nullptr, Key(2, 0), nullptr);
    ASSERT_NE(pAgain, nullptr);
    // The same key held serial 1 before Clear. Serial 0 together with a third load shows that the
    // shader was made anew and not taken from a leftover entry.
    EXPECT_EQ(pAgain->m_uiSerial, 0u);
    EXPECT_EQ(OvShader::s_uiLoadCalls, uiLoads + 3);
    EXPECT_EQ(m_Manager.GetShaderCount(), 1u);
}

TEST_F(ShaderManagerTest, AddedDefinitionsSurviveARebuildAtTheIndexTheyReceived)
{
    // The manager stores the address of this definition, and the fixture's TearDown runs after the
    // test's locals are gone, so the object is static.
    static OvShaderDefinitionBase s_Extra("Extra");
    const ShaderDefinitionEntry entry{&s_Extra, "// Extra\n"};
    // The arguments are list, level and entry. The new entry goes at the end and its index is
    // returned: custom level 2 held 25 entries, so it gets 25, and core level 3 held 13, so it
    // gets 13. Level 4 does not exist and gives -1.
    const int32_t iIndex = m_Manager.AddDefinition(1, 2, entry);
    EXPECT_EQ(iIndex, 25);
    EXPECT_EQ(m_Manager.AddDefinition(0, 3, entry), 13);
    EXPECT_EQ(m_Manager.AddDefinition(0, 4, entry), -1);
    m_Manager.Clear();
    m_Manager.Init();
    const ShaderDefinitionEntry* pFound = m_Manager.GetDefinition(2, Key(uint32_t(iIndex), 1));
    ASSERT_NE(pFound, nullptr);
    EXPECT_EQ(pFound->m_pDefinition, &s_Extra);
    EXPECT_EQ(m_Manager.GetEffectiveTable(2)->m_Custom.size(), 26u);
    // An addition belongs to the level it was made for; level 1 keeps its 25 custom entries.
    EXPECT_EQ(m_Manager.GetEffectiveTable(1)->m_Custom.size(), 25u);
    EXPECT_EQ(m_Manager.GetEffectiveTable(3)->m_Core.size(), 14u);
    // A second build replaces the effective tables instead of stacking them.
    m_Manager.BuildShaderDefinitionTables();
    // One effective table for each of the levels 0 to 3.
    EXPECT_EQ(m_Manager.m_EffectiveTables.size(), 4u);
    EXPECT_EQ(m_Manager.GetEffectiveTable(2)->m_Custom.size(), 26u);
}
