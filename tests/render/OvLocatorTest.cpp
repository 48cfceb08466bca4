/*
 * Checks how locators, instance definitions and markers travel from a packed image to listed
 * definitions and on to scene nodes. An instance definition makes no node of its own kind: it
 * finds another listed definition through its name and places an instance of that one at its own
 * placement, so the target has to be listed first. A marker only carries a word and adds nothing
 * to the scene. The first group of tests builds definitions by hand or reads single chunks, while
 * the last loads a whole image file through the managers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/OvSgManager.h"
#include "render/OvDefInstanceNode.h"
#include "render/OvDefLocatorNode.h"
#include "render/OvDefPvsNode.h"
#include "render/OvPvsTestFixture.h"
#include "render/OvSgLocatorNode.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackLocators.h"

#include "OvTestImageLoad.h"

namespace
{
// A placement turned a quarter about y and moved.
OvMatrix44 Placement(float x, float y, float z, float fYawDegrees = 90.0f)
{
    // With 0 as the last argument this is a plain move, used where a rotation would only blur what
    // is being checked.
    OvMatrix44 m;
    m.SetRotationEulerDegrees(OvVector3(0.0f, fYawDegrees, 0.0f));
    m.SetTranslation(OvVector3(x, y, z));
    return m;
}

void ExpectNear(const OvVector3& a, const OvVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

bool SameMatrix(const OvMatrix44& a, const OvMatrix44& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f)
                return false;
    return true;
}

// A definition whose instance comes with a following sibling under the parent.
class OvTestPairDef : public OvDefLocatorNode
{
public:
    // Only the first node is returned, so a caller that has to reach the second must walk on along
    // the siblings. The second is put under the same parent, which is why this definition is
    // instanced with one.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        OvSgNode* pFirst = OvDefLocatorNode::CreateInstance(uiId, pcName, pParent, bWithChildren);
        auto* pSecond = new OvSgLocatorNode;
        Instantiate(pSecond, 0, "PairSecond", pParent, 0, 1);
        return pFirst;
    }
};
}  // namespace

class LocatorTest : public OvPvsTest
{
protected:
    template <class TDef>
    TDef* MakeDef(const char* pcName, const OvMatrix44& placement = OvMatrix44())
    {
        auto* pDef = Keep(new TDef);
        pDef->AddRef();
        pDef->SetName(pcName);
        pDef->m_LocalToWorld = placement;
        // Being in this list is what lets an instance definition find the target by its name.
        m_pEntities->AppendDefNode(pDef);
        return pDef;
    }

    OvSgNode* Instance(OvDefNode* pDef, OvSgNode* pParent = nullptr, int bWithChildren = 0)
    {
        // Null is a regular result, as markers and unresolved instance definitions make nothing,
        // so it is passed on and only a real node is kept.
        OvSgNode* pInstance = pDef->CreateInstance(0, nullptr, pParent, bWithChildren);
        return pInstance ? Keep(pInstance) : nullptr;
    }
};

TEST_F(LocatorTest, ThePlacedChunksGiveListedDefinitionsWithTheirPlacementAndMarkerWord)
{
    OvDefPlacedHeaderRecord locator = OvPackPlacedHeaderRecordAt(1, 2, 3);
    locator.m_uiTransformFlags = OV_DTF_FACE_CAMERA | OV_DTF_HAS_LOD;
    locator.m_iAnimatorChannel = 5;
    OvDefPlacedHeaderRecord marker = OvPackPlacedHeaderRecordAt(7, 8, 9);
    // A marker uses the record's flags field as its word, so all 32 bits have to come through
    // unchanged.
    marker.m_uiTransformFlags = 0xABCD1234u;
    marker.m_iAnimatorChannel = 77;   // not read
    OvImageWriter writer;
    writer.AddHeader(OvPackLocatorHeader("Spawn", locator));
    // The animator channel is left as the pack helper sets it, and arrives in the definition as
    // -1.
    writer.AddHeader(OvPackInstanceHeader("OV_INSTANCE_Crate_07", OvPackPlacedHeaderRecordAt(4, 5, 6)));
    writer.AddHeader(OvPackPvsMarkerHeader("Marker", marker));
    OvTestReadImage read(OvTestWriteImage(writer), "Levels/Yard.Epc", "Yard");
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();

    OvDefLocatorHeader locatorHeader;
    OvDefInstanceHeader instanceHeader;
    OvDefPvsHeader markerHeader;
    // Same order as the AddHeader calls above, since chunk i is read into header i.
    OvDefPlacedHeaderBase* apHeaders[] = {&locatorHeader, &instanceHeader, &markerHeader};
    std::vector<OvDefNode*> defs;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const OvDefImageChunk& chunk = read.m_Image.GetChunk(i);
        OvImageCheck check("Levels/Yard.Epc");
        // Each record function registered for the header's class is run on the same chunk offset,
        // and any one failing reports its message.
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(apHeaders[i]->GetRtti()))
            EXPECT_TRUE(pfn(apHeaders[i], read.m_Image.GetRootBlock(), chunk.m_uiOffset, check)) << check.GetMessage();
        // The name comes from the chunk and not from the record, so it has to be set before the
        // definition is created from the header.
        apHeaders[i]->SetNameText(chunk.m_pcName);
        OvDefNode* pDef = apHeaders[i]->CreateDefNode();
        ASSERT_NE(pDef, nullptr);
        Keep(pDef)->AddRef();
        // The headers are locals of this test, so the definition must not go on pointing at one.
        // The link from the header to its definition stays and is checked next.
        pDef->SetChunkHeader(nullptr);
        EXPECT_EQ(apHeaders[i]->m_pDefNode, pDef);
        defs.push_back(pDef);
    }
    auto* pLocator = dynamic_cast<OvDefLocatorNode*>(defs[0]);
    auto* pInstance = dynamic_cast<OvDefInstanceNode*>(defs[1]);
    auto* pMarker = dynamic_cast<OvDefPvsNode*>(defs[2]);
    ASSERT_TRUE(pLocator && pInstance && pMarker);
    EXPECT_STREQ(pLocator->GetName(), "Spawn");
    EXPECT_EQ(pLocator->m_uiOvDefTransformFlags, OV_DTF_FACE_CAMERA | OV_DTF_HAS_LOD);
    EXPECT_EQ(pLocator->m_iAnimatorControlChannelIndex, 5);
    ExpectNear(pLocator->m_LocalToWorld.GetTranslation(), OvVector3(1, 2, 3));
    ExpectNear(pInstance->m_LocalToWorld.GetTranslation(), OvVector3(4, 5, 6));
    EXPECT_EQ(pInstance->m_iAnimatorControlChannelIndex, -1);
    ExpectNear(pMarker->m_LocalToWorld.GetTranslation(), OvVector3(7, 8, 9));
    EXPECT_EQ(pMarker->GetMarkerWord(), 0xABCD1234u);
    // Nothing here appended the definitions by hand, so finding them in the list shows that
    // creating them from their headers did it.
    for (OvDefNode* pDef : defs)
    {
        bool bListed = false;
        for (OvDefNode* p = m_pEntities->GetFirstDefNode(); p; p = p->m_pNextDef)
            bListed = bListed || p == pDef;
        EXPECT_TRUE(bListed) << pDef->GetName();
    }

    // A marker adds nothing to the scene and keeps its word.
    auto* pParent = Keep(new OvSgTransformNode);
    // A parent is given and children are asked for, so a marker that made a node after all would
    // show up below the parent.
    pParent->AddRef();
    EXPECT_EQ(pMarker->CreateInstance(0, nullptr, pParent, 1), nullptr);
    EXPECT_EQ(pParent->GetFirstChild(), nullptr);
    EXPECT_EQ(pMarker->GetMarkerWord(), 0xABCD1234u);
}

TEST_F(LocatorTest, ALocatorInstanceIsATransformNodeAtTheDefinitionsPlacement)
{
    auto* pDef = MakeDef<OvDefLocatorNode>("Spawn", Placement(1, 2, 3));
    // Set on the definition before instancing, because the new node takes the channel over from
    // it.
    pDef->m_iAnimatorControlChannelIndex = 4;
    auto* pLocator = dynamic_cast<OvSgLocatorNode*>(Instance(pDef));
    ASSERT_NE(pLocator, nullptr);
    EXPECT_EQ(pLocator->GetDefinition(), pDef);
    // The instance has no parent, so its local and world matrices both have to equal the
    // definition's placement.
    EXPECT_TRUE(SameMatrix(*pLocator->GetLocalMatrix(), pDef->m_LocalToWorld));
    EXPECT_TRUE(SameMatrix(pLocator->WorldMatrix(), pDef->m_LocalToWorld));
    EXPECT_EQ(pLocator->m_iAnimatorControlChannelIndex, 4);
    ExpectNear(pLocator->Translate, OvVector3(1, 2, 3));
}

TEST_F(LocatorTest, AnInstanceDefinitionPlacesTheDefinitionItsNameNames)
{
    // The targets stand unturned at the origin, so the position and the quarter turn found later
    // can only come from the instance definition.
    MakeDef<OvDefLocatorNode>("Tree_Big", Placement(0, 0, 0, 0));
    MakeDef<OvDefLocatorNode>("Barrel", Placement(0, 0, 0, 0));
    MakeDef<OvDefLocatorNode>("Lamp", Placement(0, 0, 0, 0));
    struct Case
    {
        const char* m_pcName;
        const char* m_pcTarget;     // null: nothing is made
        const char* m_pcInstance;
        bool m_bFound;              // base flag 0x10000 afterwards
    };
    // Taking out each OV_INSTANCE_ leaves the instance's name, and dropping that name's last
    // underscore part leaves the target: OV_INSTANCE_Tree_Big_2 gives Tree_Big_2 and then
    // Tree_Big. Underscores inside the target's name survive. Lamp without a number part makes
    // nothing, yet the found bit is still up afterwards; Ghost_1 has the right form but no listed
    // target, and its bit goes down.
    const Case cases[] = {
        {"OV_INSTANCE_Tree_Big_2", "Tree_Big", "Tree_Big_2", true},
        {"Barrel_OV_INSTANCE_3", "Barrel", "Barrel_3", true},
        {"OV_INSTANCE_OV_INSTANCE_Barrel_12", "Barrel", "Barrel_12", true},
        {"OV_INSTANCE_Lamp", nullptr, nullptr, true},
        {"OV_INSTANCE__Lamp", nullptr, nullptr, true},
        {"OV_INSTANCE_Ghost_1", nullptr, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        auto* pDef = MakeDef<OvDefInstanceNode>(c.m_pcName, Placement(4, 5, 6));
        pDef->m_iAnimatorControlChannelIndex = 3;
        // Raised beforehand so that the Ghost case can show it being taken down.
        pDef->m_uiBaseFlags |= OV_INSTANCE_TARGET_FOUND;
        OvSgNode* pMade = Instance(pDef);
        EXPECT_EQ((pDef->m_uiBaseFlags & OV_INSTANCE_TARGET_FOUND) != 0, c.m_bFound);
        if (!c.m_pcTarget)
        {
            EXPECT_EQ(pMade, nullptr);
            continue;
        }
        // From here on the target's instance is checked: it belongs to the target definition but
        // takes its placement, channel and name from the instance definition.
        auto* pPlaced = dynamic_cast<OvSgTransformNode*>(pMade);
        ASSERT_NE(pPlaced, nullptr);
        ASSERT_NE(pPlaced->GetDefinition(), nullptr);
        EXPECT_STREQ(pPlaced->GetDefinition()->GetName(), c.m_pcTarget);
        EXPECT_EQ(pDef->GetInstanceCount(), 0u) << "the instance belongs to the target";
        EXPECT_STREQ(pPlaced->GetName(), c.m_pcInstance);
        EXPECT_TRUE(SameMatrix(*pPlaced->GetLocalMatrix(), pDef->m_LocalToWorld));
        ExpectNear(pPlaced->Translate, OvVector3(4, 5, 6));
        // Translation and rotation are also kept apart from the matrix, so they have to be set
        // along with it or the two would disagree.
        ExpectNear(pPlaced->Rotation, pDef->m_LocalToWorld.GetEulerDegrees());
        EXPECT_NEAR(pPlaced->Rotation.y, 90.0f, 1e-3f);
        EXPECT_EQ(pPlaced->m_iAnimatorControlChannelIndex, 3);
        EXPECT_NE(pPlaced->m_uiExtFlags & OV_EXT_MADE_BY_INSTANCE, 0u);
    }
}

TEST_F(LocatorTest, ThePlacedInstanceItsSubtreeAndItsFollowingSiblingsAreMarked)
{
    auto* pTree = MakeDef<OvTestPairDef>("Tree");
    auto* pBranch = MakeDef<OvDefLocatorNode>("Branch");
    // Gives the placed instance a child, as marking has to reach below the node that was made.
    pTree->AddChild(pBranch);
    auto* pParent = Keep(new OvSgTransformNode);
    pParent->AddRef();
    // Added before the instance, so it comes earlier among the siblings. It must stay unmarked,
    // which rules out marking all of the parent's children.
    auto* pEarlier = new OvSgTransformNode;
    pParent->AddChild(pEarlier);

    auto* pDef = MakeDef<OvDefInstanceNode>("OV_INSTANCE_Tree_1");
    // The parent now holds pEarlier, the tree instance with its branch, and PairSecond, in that
    // order. The last two and the branch have to carry the mark.
    OvSgNode* pMade = Instance(pDef, pParent, 1);
    ASSERT_NE(pMade, nullptr);
    ASSERT_NE(pMade->GetFirstChild(), nullptr);
    ASSERT_NE(pMade->GetNextSibling(), nullptr);
    EXPECT_STREQ(pMade->GetNextSibling()->GetName(), "PairSecond");
    for (OvSgNode* pNode : {pMade, pMade->GetFirstChild(), pMade->GetNextSibling()})
        EXPECT_NE(pNode->m_uiExtFlags & OV_EXT_MADE_BY_INSTANCE, 0u) << pNode->GetName();
    EXPECT_EQ(pEarlier->m_uiExtFlags & OV_EXT_MADE_BY_INSTANCE, 0u);
    EXPECT_EQ(pParent->m_uiExtFlags & OV_EXT_MADE_BY_INSTANCE, 0u);
    // Tree and Branch are each kept by the fixture, so the link between them is undone before it
    // lets them go.
    pBranch->RemoveFromTree(0, 0);
}

TEST_F(LocatorTest, CommandFortyPutsTheLocatorAtTheFlyCameraInItsParentsSpace)
{
    auto* pParent = Keep(new OvSgTransformNode);
    pParent->AddRef();
    *pParent->GetLocalMatrixForWrite() = Placement(10, 0, 0, 0);
    // No scene update runs in this test, so both world matrices are filled in by hand to match the
    // local one.
    pParent->GetWorldMatrix(0) = pParent->GetWorldMatrix(1) = Placement(10, 0, 0, 0);
    auto* pDef = MakeDef<OvDefLocatorNode>("Spawn", Placement(1, 1, 1, 0));
    auto* pLocator = dynamic_cast<OvSgLocatorNode*>(Instance(pDef, pParent));
    ASSERT_NE(pLocator, nullptr);
    // Without inheritance the parent's position would not matter, and the expected values below
    // would be wrong.
    ASSERT_TRUE(pLocator->InheritsTransform());

    auto* pFly = Keep(new OvSgCameraNode);
    pFly->AddRef();
    pFly->AddRef();   // the camera manager's
    pFly->GetWorldMatrix(0) = pFly->GetWorldMatrix(1) = Placement(12, 3, 4);
    m_pCameras->m_pDebugCamera = pFly;

    // Neighbouring codes, zero and the negated code must all leave the locator where its
    // definition put it.
    for (int iCode : {0, 39, 41, -40})
    {
        pLocator->OnDebugCommand(iCode);
        ExpectNear(pLocator->Translate, OvVector3(1, 1, 1));
        ExpectNear(pLocator->Rotation, OvVector3(0, 0, 0));
    }
    pLocator->HandleEditorCommand(OV_LOCATOR_CMD_PLACE_AT_FLY_CAMERA);
    // The camera stands at (12, 3, 4) and the parent at (10, 0, 0) without a turn, so in the
    // parent's space the locator lands at (2, 3, 4) and takes over the camera's quarter turn as it
    // is.
    ExpectNear(pLocator->Translate, OvVector3(2, 3, 4));
    ExpectNear(pLocator->Rotation, Placement(0, 0, 0).GetEulerDegrees());
    ExpectNear(pLocator->GetLocalMatrix()->GetTranslation(), OvVector3(2, 3, 4));
}

TEST_F(LocatorTest, TheDebugViewDrawsTheAxesTheGlyphAndTheNameWithThePosition)
{
    auto* pDef = MakeDef<OvDefLocatorNode>("Spawn", Placement(1, 2, 3));
    auto* pLocator = dynamic_cast<OvSgLocatorNode*>(Instance(pDef));
    ASSERT_NE(pLocator, nullptr);
    pLocator->SetName("Spawn_A");
    // The bit is raised by the test, and the check after drawing shows that DebugRender does not
    // take it down.
    pLocator->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    pLocator->DebugRender();
    EXPECT_NE(pLocator->m_uiBaseFlags & Bnf_ActiveDebugRender, 0u) << "a locator keeps drawing";

    const OvMatrix44& world = pLocator->WorldMatrix();
    // One line for each axis, running from the position minus the matrix row to the position plus
    // it. The rows have unit length here, so each line is 2 long with the locator in its middle.
    ASSERT_EQ(m_Lines.m_Lines.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Lines.m_Lines[i].m_uiColour, 0xFF00C000u);
        ExpectNear(m_Lines.m_Lines[i].m_A, OvVector3(1, 2, 3) - world.GetRow(i));
        ExpectNear(m_Lines.m_Lines[i].m_B, OvVector3(1, 2, 3) + world.GetRow(i));
    }
    const std::vector<OvDebugTextEntry>& texts = OvGetDebugTextStandIn().m_Entries;
    // The glyph comes first, then the name with the position to two decimals. Both are anchored at
    // the same world point, and the leading line break keeps the name from being written over the
    // glyph.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].m_Text, std::string(1, char(234)));
    EXPECT_EQ(texts[0].m_uiColour, 0xFFFFFFFFu);
    EXPECT_EQ(texts[0].m_iMode, 4);
    EXPECT_EQ(texts[1].m_Text, "\nSpawn_A:(1.00,2.00,3.00)");
    EXPECT_EQ(texts[1].m_uiColour, 0x80FF80C0u);
    EXPECT_EQ(texts[1].m_iMode, 3);
    for (const OvDebugTextEntry& text : texts)
    {
        EXPECT_TRUE(text.m_bWorld);
        ExpectNear(text.m_Point, OvVector3(1, 2, 3));
        EXPECT_FLOAT_EQ(text.m_fScale, 1.0f);
    }
}

// The whole load: the placed chunks become listed definitions in the image's
// node-creation step, and an instance definition of the image places the locator
// the same image made.
class LocatorLoadTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the classes are built and numbered by the
    // time an image is loaded.
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_Folder = std::filesystem::temp_directory_path() / ("ovlocator-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The kept nodes go first, because the drain that follows fails the test if nodes are
        // still listed.
        for (OvNodeBase* pNode : m_Keep)
            OvNodeBase::Release(pNode);
        EXPECT_TRUE(OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance),
                                                OvSgManager::Get(), OvEntityManager::Get()}))
            << "nodes stayed listed";
        std::error_code error;
        // With an error code given, a folder that cannot be removed neither throws nor fails the
        // test.
        std::filesystem::remove_all(m_Folder, error);
    }
    OvDefNode* Listed(const char* pcName)
    {
        // Returns the first definition of that name, or null. Null passes through the dynamic
        // casts in the test and is caught by its one combined assertion.
        for (OvDefNode* p = OvEntityManager::Get()->GetFirstDefNode(); p; p = p->m_pNextDef)
        {
            if (std::strcmp(p->GetNameOrDefault(), pcName) == 0)
                return p;
        }
        return nullptr;
    }
    OvTestImageApplication m_App;
    std::filesystem::path m_Folder;
    // TearDown releases each entry once, so a node belongs in here exactly once and with a
    // reference to give away.
    std::vector<OvNodeBase*> m_Keep;
};

TEST_F(LocatorLoadTest, ALoadedInstanceDefinitionPlacesTheLocatorOfItsImage)
{
    OvDefPlacedHeaderRecord marker = OvPackPlacedHeaderRecordAt(7, 8, 9);
    marker.m_uiTransformFlags = 0x5A5Au;
    OvImageWriter writer;
    writer.AddHeader(OvPackLocatorHeader("Tree_Big", OvPackPlacedHeaderRecordAt(1, 2, 3)));
    writer.AddHeader(OvPackInstanceHeader("OV_INSTANCE_Tree_Big_2", OvPackPlacedHeaderRecordAt(4, 5, 6)));
    writer.AddHeader(OvPackPvsMarkerHeader("Marker", marker));
    std::string message;
    ASSERT_NE(OvTestLoadImageFile(writer, m_Folder, "Yard", m_Keep, &message), nullptr) << message;

    auto* pTree = dynamic_cast<OvDefLocatorNode*>(Listed("Tree_Big"));
    auto* pPlacer = dynamic_cast<OvDefInstanceNode*>(Listed("OV_INSTANCE_Tree_Big_2"));
    auto* pMarker = dynamic_cast<OvDefPvsNode*>(Listed("Marker"));
    ASSERT_TRUE(pTree && pPlacer && pMarker);
    EXPECT_EQ(pMarker->GetMarkerWord(), 0x5A5Au);
    EXPECT_EQ(pMarker->CreateInstance(0, nullptr, nullptr, 1), nullptr);

    OvSgNode* pMade = pPlacer->CreateInstance(0, nullptr, nullptr, 1);
    ASSERT_NE(pMade, nullptr);
    // Kept as soon as it is known to exist, so that it is released even when one of the later
    // checks fails.
    m_Keep.push_back(pMade);
    EXPECT_NE(dynamic_cast<OvSgLocatorNode*>(pMade), nullptr);
    // The node belongs to the locator definition loaded from the same image, not to the instance
    // definition that was asked to make it.
    EXPECT_EQ(pMade->GetDefinition(), pTree);
    EXPECT_STREQ(pMade->GetName(), "Tree_Big_2");
    // The position is the instance definition's (4, 5, 6) and not the (1, 2, 3) packed for
    // Tree_Big itself.
    ExpectNear(dynamic_cast<OvSgTransformNode*>(pMade)->Translate, OvVector3(4, 5, 6));
    EXPECT_NE(pPlacer->m_uiBaseFlags & OV_INSTANCE_TARGET_FOUND, 0u);
}
