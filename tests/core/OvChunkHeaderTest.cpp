// Chunk headers: building a definition of the listed class with the header's
// flags, name, tag and attribute chunks, in the order the loader relies on; what
// builds nothing; the stored record's carried words.
#include "core/OvChunkHeaderBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvSgManager.h"
#include "core/OvSgNode.h"

namespace
{
// Both class records and the manager's own record refer to this slot by address. SetUp expects
// building the classes to have filled it.
OvNodeBase* g_pHdrTestManager = nullptr;
// Receives one line per step from HdrTestDef, in call order. SetUp empties it so that each test
// sees only its own steps.
std::vector<std::string> g_Steps;

class HdrTestManager : public OvManagerBase
{
    OV_DECLARE_NODE_CLASS(HdrTestManager)
};
OV_RTTI HdrTestManager::s_Rtti(OV_CLASS_KIND_MANAGER, "HdrTestManager", &OvManagerBase::s_Rtti,
                               OvMakeClassId("OqMC"), 0, 192, &g_pHdrTestManager, &OvNewObject<HdrTestManager>);

// A definition with one float attribute that notes what it looked like when its
// runtime data was made and when it was told it had been loaded.
class HdrTestDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(HdrTestDef)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        // Only an object of exactly this class declares the field. A null root is ignored.
        if (!pRoot || GetRtti() != &s_Rtti)
            return;
        OvAttributeType type;
        InitAttributeType(type, ATTR_TYPE_F32, 0, 0x7FFFFFFFu);
        // The attribute chunk test finds this field through the name "Speed" and the float type,
        // so both must stay in step with the chunk made there.
        pRoot->AddAttribute("Speed", type, &m_fSpeed, 1, -1, 0xFFFFFFFFu, nullptr);
    }
    int CreateRuntimeData() override
    {
        // Noted before the base class runs, so the text shows the state the definition had on
        // entry.
        g_Steps.push_back(Describe("runtime"));
        return OvDefNode::CreateRuntimeData();
    }
    int OnLoaded() override
    {
        g_Steps.push_back(Describe("loaded"));
        return 1;
    }
    // Puts step, name, tag, base flags as eight hex digits, an optional "header" and the speed
    // into one line that the tests compare as text. The speed is cut to an integer, so 2.5 appears
    // as 2.
    std::string Describe(const char* pcStep) const
    {
        char acFlags[32];
        std::snprintf(acFlags, sizeof acFlags, " %08x", m_uiBaseFlags);
        return std::string(pcStep) + " " + GetNameOrDefault() + " " + GetTagOrDefault() + acFlags +
               (GetChunkHeader() ? " header" : "") + " speed=" + std::to_string(int(m_fSpeed));
    }
    float m_fSpeed = 0.0f;
};
OV_RTTI HdrTestDef::s_Rtti(OV_CLASS_KIND_NODE, "HdrTestDef", &OvDefNode::s_Rtti, OvMakeClassId("OqDC"), 0, 212,
                           &g_pHdrTestManager, &OvNewObject<HdrTestDef>);

// Belongs to the same manager but is not a definition class, which gives the tests a known class
// id that must still build nothing.
class HdrTestSg : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(HdrTestSg)
};
OV_RTTI HdrTestSg::s_Rtti(OV_CLASS_KIND_NODE, "HdrTestSg", &OvSgNode::s_Rtti, OvMakeClassId("OqSC"), 0, 240,
                          &g_pHdrTestManager, &OvNewObject<HdrTestSg>);

class OvChunkHeaderTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the manager exists by the time SetUp looks
    // for it.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        m_pManager = dynamic_cast<HdrTestManager*>(g_pHdrTestManager);
        ASSERT_NE(m_pManager, nullptr);
        g_Steps.clear();
    }
    void TearDown() override
    {
        // Definitions built here are held by nothing: one reference and its
        // release send each through its manager into deferred deletion.
        for (int iPass = 0; iPass < 4 && m_pManager->m_pDefNodes; ++iPass)
        {
            // The pointers are collected first because a release unlinks a definition from the
            // very list being walked.
            std::vector<OvNodeBase*> defs;
            for (OvDefNode* pDef = m_pManager->m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
                defs.push_back(pDef);
            // Each definition gets its reference before the first release, which keeps the two
            // steps apart for the whole batch.
            for (OvNodeBase* pDef : defs)
                pDef->AddRef();
            for (OvNodeBase* pDef : defs)
                OvNodeBase::Release(pDef);
            // The releases only queue the definitions; this deletes them. Another pass follows if
            // any are still listed.
            m_App.FlushDeferred();
        }
        // Both lists must be empty, or a definition or instance would carry over into the next
        // test through the shared manager.
        EXPECT_EQ(m_pManager->m_pDefNodes, nullptr);
        EXPECT_EQ(m_pManager->m_pSgNodes, nullptr);
    }

    // A header that lists the test definition class.
    static void Prepare(OvChunkHeaderBase& rHeader, const char* pcName, const char* pcTag = nullptr)
    {
        // Names the class to build, not the class of the header, which is kept in m_cClassId.
        rHeader.m_cDefClassId = OvMakeClassId("OqDC");
        rHeader.SetNameText(pcName);
        rHeader.SetTagText(pcTag);
    }

    // A fresh application for each test, so the deferred queue and the registered definitions
    // start out empty.
    OvTestApplication m_App;
    HdrTestManager* m_pManager = nullptr;
};
}  // namespace

TEST_F(OvChunkHeaderTest, ANewHeaderCarriesItsConstructionValues)
{
    OvChunkHeaderBase header;
    EXPECT_EQ(header.m_cClassId, OV_DEFAULT_CLASS_ID);
    EXPECT_EQ(header.m_uiVersion, 0u);
    EXPECT_EQ(header.m_uiObjectSize, 0u);
    EXPECT_EQ(header.m_iParentIndex, -1);
    EXPECT_EQ(header.m_uiBaseFlags, 0u);
    EXPECT_EQ(header.m_uiExtFlags, 0u);
    EXPECT_EQ(header.m_uiMask, 1023u);
    EXPECT_EQ(header.m_pcName, nullptr);
    EXPECT_EQ(header.m_pDefNode, nullptr);
    EXPECT_EQ(header.GetThis(), nullptr);  // not a node
    EXPECT_EQ(header.ReservedHeaderQuery(), 0);

    // The class record made the prototype header and names the plain node manager.
    EXPECT_NE(OvChunkHeaderBase::s_Rtti.m_pPrototype, nullptr);
    EXPECT_EQ(OvChunkHeaderBase::s_Rtti.GetHeader()->m_uiObjectSize, 104u);
    EXPECT_EQ(header.GetManager(), OvSgManager::s_pInstance);

    // Names and tags are the header's own copies.
    char acName[] = "Crate";
    // The buffer is changed after the call to show that the header does not point into it.
    header.SetNameText(acName);
    acName[0] = 'X';
    EXPECT_STREQ(header.m_pcName, "Crate");
    header.SetNameText(nullptr);
    EXPECT_EQ(header.m_pcName, nullptr);
}

TEST_F(OvChunkHeaderTest, AHeaderBuildsADefinitionOfItsClassWithItsFlagsNameAndTag)
{
    OvChunkHeaderBase header;
    Prepare(header, "Crate", "Loot");
    header.m_uiBaseFlags = 0x00001234u;
    header.m_uiExtFlags = 0x00C00005u;

    OvDefNode* pDef = header.CreateDefNode();
    ASSERT_NE(pDef, nullptr);
    EXPECT_NE(dynamic_cast<HdrTestDef*>(pDef), nullptr);
    EXPECT_EQ(header.m_pDefNode, pDef);
    EXPECT_EQ(pDef->GetChunkHeader(), &header);
    EXPECT_STREQ(pDef->GetName(), "Crate");
    EXPECT_STREQ(pDef->GetTag(), "Loot");
    // The stored base flags replace the defaults completely: none of the bits of 0x40080381, seen
    // in the first step below, are left.
    EXPECT_EQ(pDef->m_uiBaseFlags, 0x00001234u);
    // Every stored bit, and the definition's own place in its manager's list.
    EXPECT_EQ(pDef->m_uiExtFlags, 0x00C00005u | Bnf_Managed);
    EXPECT_EQ(m_pManager->m_pDefNodes, pDef);
    EXPECT_EQ(pDef->m_cClassId, OvMakeClassId("OqDC"));
    EXPECT_TRUE(m_App.m_RegisteredDefs.empty());  // no chunks: no per-frame tracks

    // Runtime data first, with the automatic name and default flags; OnLoaded last.
    ASSERT_EQ(g_Steps.size(), 2u);
    // rfind with position 0 tests for a prefix. Only the start of the automatic name is compared,
    // so whatever follows the class name may vary.
    EXPECT_EQ(g_Steps[0].rfind("runtime HdrTestDef", 0), 0u) << g_Steps[0];
    EXPECT_NE(g_Steps[0].find("NoTag 40080381 speed=0"), std::string::npos) << g_Steps[0];
    // By now the name, tag, flags and header link are all in place, so OnLoaded can rely on them.
    EXPECT_EQ(g_Steps[1], "loaded Crate Loot 00001234 header speed=0");
}

TEST_F(OvChunkHeaderTest, AListedDefinitionStaysFlaggedManagedWhateverTheStoredFlags)
{
    OvChunkHeaderBase header;
    Prepare(header, "Barrel");
    header.m_uiExtFlags = 0;
    OvDefNode* pDef = header.CreateDefNode();
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->m_uiExtFlags, Bnf_Managed);

    // So its last release goes through its manager, which unlinks it first.
    pDef->AddRef();
    OvNodeBase::Release(pDef);
    EXPECT_EQ(m_pManager->m_pDefNodes, nullptr);
    EXPECT_TRUE(m_App.IsQueuedForDeletion(pDef));
    m_App.FlushDeferred();
    EXPECT_EQ(m_pManager->m_pDefNodes, nullptr);
}

TEST_F(OvChunkHeaderTest, UnknownOrNonDefinitionClassesBuildNothing)
{
    OvChunkHeaderBase built;
    Prepare(built, "Kept");
    // A real definition serves as the marker: a failed build must leave both the header's pointer
    // and the manager's list as they were.
    OvDefNode* pKept = built.CreateDefNode();
    ASSERT_NE(pKept, nullptr);

    struct Case
    {
        const char* pcWhat;
        OvClassId cClassId;
    };
    // The rows fail for different reasons: the first two ids lead to no listed class, while the
    // last two name classes that exist but do not make definitions.
    const Case cases[] = {
        {"default id", OV_DEFAULT_CLASS_ID},
        {"id no manager lists", OvMakeClassId("OqZZ")},
        {"instance class", OvMakeClassId("OqSC")},
        {"manager class", OvMakeClassId("OqMC")},
    };
    for (const Case& c : cases)
    {
        OvChunkHeaderBase header;
    Prepare(header, "Nothing");
        header.m_cDefClassId = c.cClassId;
        header.m_pDefNode = pKept;
        EXPECT_EQ(header.CreateDefNode(), nullptr) << c.pcWhat;
        EXPECT_EQ(header.m_pDefNode, pKept) << c.pcWhat;
    }
    EXPECT_EQ(m_pManager->m_pSgNodes, nullptr);
    // The kept definition is still the head of the list and has no successor, so no failed attempt
    // left an object behind.
    EXPECT_EQ(m_pManager->m_pDefNodes, pKept);
    EXPECT_EQ(pKept->m_pNextDef, nullptr);
}

TEST_F(OvChunkHeaderTest, TwoHeadersOfOneNameBuildTwoDefinitions)
{
    OvChunkHeaderBase first;
    Prepare(first, "Twin");
    OvChunkHeaderBase second;
    Prepare(second, "Twin");
    OvDefNode* pFirst = first.CreateDefNode();
    OvDefNode* pSecond = second.CreateDefNode();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    // The name is not used to look up an existing definition. Each header gets a new one, and each
    // definition links back to its own header.
    EXPECT_NE(pFirst, pSecond);
    EXPECT_STREQ(pFirst->GetName(), "Twin");
    EXPECT_STREQ(pSecond->GetName(), "Twin");
    EXPECT_EQ(pSecond->GetChunkHeader(), &second);
}

TEST_F(OvChunkHeaderTest, AttributeChunksAreBoundAppliedAndRegisteredBeforeOnLoaded)
{
    OvChunkHeaderBase header;
    Prepare(header, "Cart");
    const float fSpeed = 2.5f;
    // Name and type match the attribute HdrTestDef declares, which is what lets the stored value
    // reach m_fSpeed.
    OvAttributeChunk* pChunk = OvCreateAttributeChunk("Speed", ATTR_TYPE_F32, &fSpeed, sizeof fSpeed);
    ASSERT_NE(pChunk, nullptr);
    header.m_pAttributeChunks = pChunk;

    OvDefNode* pDef = header.CreateDefNode();
    ASSERT_NE(pDef, nullptr);
    EXPECT_FLOAT_EQ(static_cast<HdrTestDef*>(pDef)->m_fSpeed, 2.5f);
    // The definition takes over the same chunk list, not a copy.
    EXPECT_EQ(pDef->m_pAttributeChunks, pChunk);
    // Having chunks is what gets a definition registered; the header without chunks in the earlier
    // test registers none.
    EXPECT_EQ(m_App.m_RegisteredDefs, std::vector<OvDefNode*>{pDef});
    ASSERT_EQ(g_Steps.size(), 2u);
    // The speed already reads 2, from 2.5 cut to an integer, so the chunk was applied before
    // OnLoaded ran.
    EXPECT_EQ(g_Steps[1], "loaded Cart NoTag 00000000 header speed=2");
    // The definition owns the list now and frees it with its runtime data.
    m_App.UnregisterDefNode(pDef);
}

TEST_F(OvChunkHeaderTest, StoredWordsAreCarriedUnchanged)
{
    // The braces zero the whole record, so a field not set below has a known value. The values set
    // are nearly all different, which lets a mix-up between two fields show.
    OvChunkHeaderRecord record{};
    record.m_cClassId = OvMakeClassId("OCHB");
    record.m_uiVersion = 3;
    record.m_uiObjectWord = 0xABCD;
    record.m_uiObjectSize = 104;
    record.m_cDefClassId = OvMakeClassId("OqDC");
    record.m_uiDataOffset = 0x200;
    record.m_uiWord48 = 0x11111111u;
    record.m_iParentIndex = 4;
    record.m_uiBaseFlags = 0x181;
    record.m_uiExtFlags = 0x1F;
    record.m_Slot64 = {0x22222222u, 0x33333333u};
    record.m_uiMask = 0x3FEu;  // an animation channel in the low ten bits
    record.m_uiWord100 = 0x44444444u;

    OvChunkHeaderBase header;
    header.ReadStoredWords(record);
    EXPECT_EQ(header.m_cClassId, OvMakeClassId("OCHB"));
    EXPECT_EQ(header.m_uiVersion, 3u);
    EXPECT_EQ(header.m_uiObjectWord, 0xABCDu);
    EXPECT_EQ(header.m_uiObjectSize, 104u);
    EXPECT_EQ(header.m_cDefClassId, OvMakeClassId("OqDC"));
    EXPECT_EQ(header.m_uiDataOffset, 0x200u);
    EXPECT_EQ(header.m_uiWord48, 0x11111111u);
    EXPECT_EQ(header.m_iParentIndex, 4);
    EXPECT_EQ(header.m_uiBaseFlags, 0x181u);
    EXPECT_EQ(header.m_uiExtFlags, 0x1Fu);
    // The two stored halves form one 64-bit word with the first as the low part: 0x33333333 moved
    // up 32 bits, plus 0x22222222.
    EXPECT_EQ(header.m_uiSlot64, 0x3333333322222222ull);
    EXPECT_EQ(header.m_uiMask, 0x3FEu);
    EXPECT_EQ(header.m_uiWord100, 0x44444444u);
}
