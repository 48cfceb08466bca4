/*
 * Checks how areas get from an image chunk into the running scene and how they behave there. The
 * first tests write an image in memory, read it back, fill a chunk header through the class's
 * record functions and have the header make the area definition. Later tests start from
 * definitions and instances made with the base fixture's helpers and look at bounds, point lookup,
 * removal and shutdown, reading the order of calls from a log. Three tests cover the entity class
 * that areas derive from. The last one compares the registered class records with a table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/OvTestMaterial.h"
#include "core/OvMemoryFile.h"
#include "render/OvAreaTestFixture.h"
#include "render/OvDefCubeEnvNode.h"
#include "render/OvSgCubeEnvNode.h"
#include "runtime/OvDefImage.h"
#include "tools/pack/OvPackAreaHeaders.h"

#include "OvTestImageLoad.h"

namespace
{
// Reads the given bytes as an image with one fixed path; the refusal test looks for that path in
// the message.
struct ReadImage : OvTestReadImage
{
    explicit ReadImage(const std::vector<uint8_t>& bytes) : OvTestReadImage(bytes, "Levels/Cave.Epc", "Cave") {}
};

// A square portal in the plane x = fX.
OvAreaPortalRecord Portal(float fX)
{
    // The corners run round the square, so corner 2 is (fX, 2, 2) and the mean is (fX, 1, 1),
    // which the portal test relies on.
    return OvPackMakePortal({{fX, 0, 0}, {fX, 2, 0}, {fX, 2, 2}, {fX, 0, 2}});
}
}  // namespace

class AreaChunkTest : public OvAreaTest
{
protected:
    // Reads chunk 0 of the image into a header as the loader does and builds the definition.
    OvDefAreaNode* BuildFromImage(const ReadImage& read, OvDefAreaHeader& rHeader)
    {
        const OvDefImageChunk& chunk = read.m_Image.GetChunk(0);
        OvImageCheck check("Levels/Cave.Epc");
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvDefAreaHeader::s_Rtti))
            EXPECT_TRUE(pfn(&rHeader, read.m_Image.GetRootBlock(), chunk.m_uiOffset, check)) << check.GetMessage();
        // The name and the attributes come from the chunk, not from its record, and must be in
        // place before the definition is made: portal targets are read from the attributes.
        rHeader.SetNameText(chunk.m_pcName);
        rHeader.m_pAttributeChunks = chunk.m_pAttributeChunks;
        auto* pDef = dynamic_cast<OvDefAreaNode*>(rHeader.CreateDefNode());
        if (pDef)
        {
            Keep(pDef)->AddRef();
            // The chunks and the header belong to the image, which goes first here.
            pDef->SetChunkHeader(nullptr);
            pDef->m_pAttributeChunks = nullptr;
        }
        return pDef;
    }
};

TEST_F(AreaChunkTest, AChunkWithoutPortalsGivesAWorldPlacedDefinitionWithTheChunksValues)
{
    OvDefAreaHeaderRecord record = OvPackDefaultAreaHeaderRecord();
    record.m_uiEntityFlags = 0x4000u | OV_DEF_SHADOW_FOCUS;
    record.m_iLodIndex = 3;
    record.m_afLodDistances[2] = 25.0f;
    record.m_uiLodWord = 9;
    record.m_fFogNear = 2.0f;
    record.m_fFogFar = 40.0f;
    // Arrays in the record turn into named members: colour index 1 is g and 3 is a, and Mie
    // parameter 3 is w.
    record.m_afFogColour[1] = 0.5f;
    record.m_afFogColour[3] = 0.75f;
    record.m_Scatter.m_fRaylieghHeight = 8.0f;
    record.m_Scatter.m_fDepthMultiplier = 3.0f;
    record.m_Scatter.m_afMieScatterParams[3] = 4.0f;
    OvImageWriter writer;
    writer.AddHeader(OvPackAreaHeader("Cave", record));
    ReadImage read(OvTestWriteImage(writer));
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();

    OvDefAreaHeader header;
    OvDefAreaNode* pDef = BuildFromImage(read, header);
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->GetPortalCount(), 0u);
    EXPECT_EQ(pDef->m_pPortals, nullptr);
    EXPECT_STREQ(pDef->GetName(), "Cave");
    EXPECT_EQ(header.m_pDefNode, pDef);
    EXPECT_EQ(m_pAreas->GetFirstDefNode(), pDef);
    // An area is placed in world space, so it must not take on a parent's transform.
    EXPECT_EQ(pDef->m_uiOvDefTransformFlags & OV_DTF_INHERIT_TRANSFORM, 0u);
    const OvMatrix44 identity;
    // Compared byte by byte, so the matrix has to be exactly the identity, not just close to it.
    EXPECT_EQ(std::memcmp(&pDef->m_LocalToWorld, &identity, sizeof(OvMatrix44)), 0);
    EXPECT_EQ(pDef->m_iAnimatorControlChannelIndex, -1);
    EXPECT_EQ(pDef->m_uiRenderFlags, 0x4000u | OV_DEF_SHADOW_FOCUS);
    EXPECT_EQ(pDef->m_Lod.m_iIndex, 3);
    EXPECT_FLOAT_EQ(pDef->m_Lod.m_afDistances[2], 25.0f);
    EXPECT_EQ(pDef->m_Lod.m_uiWord, 9u);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogNear, 2.0f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogFar, 40.0f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogColour.g, 0.5f);
    EXPECT_FLOAT_EQ(pDef->m_Fog.FogColour.a, 0.75f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.RaylieghHeight, 8.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.DepthMultiplier, 3.0f);
    EXPECT_FLOAT_EQ(pDef->m_Scatter.MieScatterParams.w, 4.0f);
}

TEST_F(AreaChunkTest, PortalsTakeTheirCornersAndTheirTargetsFromPortalAttributeChunks)
{
    OvDefAreaHeaderRecord record = OvPackDefaultAreaHeaderRecord();
    // 0x0103 & 0xFF is 3, matching the three records below; the definition still keeps the whole
    // word.
    record.m_uiPortalCount = 0x0103u;   // only the low byte counts
    OvPackHeader packed = OvPackAreaHeader("Hall", record, {Portal(1.0f), Portal(2.0f), Portal(3.0f)});
    // Targets are found by attribute name without regard to case. The first of the two attributes
    // for portal 0 wins, and Portal 12 lies past the three portals and must not be taken for
    // portal 1.
    packed.m_Attributes.push_back(OvPackAttribute::Text("portal 1", "Cellar"));
    packed.m_Attributes.push_back(OvPackAttribute::Text("Portal 0", "Garden"));
    packed.m_Attributes.push_back(OvPackAttribute::Text("Portal 0", "Ignored"));
    packed.m_Attributes.push_back(OvPackAttribute::Text("Portal 12", "NotThisOne"));
    OvImageWriter writer;
    writer.AddHeader(packed);
    ReadImage read(OvTestWriteImage(writer));
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();

    OvDefAreaHeader header;
    OvDefAreaNode* pDef = BuildFromImage(read, header);
    ASSERT_NE(pDef, nullptr);
    EXPECT_EQ(pDef->m_uiPortalCountWord, 0x0103u);
    ASSERT_EQ(pDef->GetPortalCount(), 3u);
    // Portal 2 has no attribute, so its name is empty.
    const char* apcNames[] = {"Garden", "Cellar", ""};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const OvAreaPortal* pPortal = pDef->GetPortal(i);
        EXPECT_STREQ(pPortal->m_Name.GetCString(), apcNames[i]) << i;
        EXPECT_FLOAT_EQ(pPortal->m_aCorners[2].x, float(i + 1)) << i;
        EXPECT_FLOAT_EQ(pPortal->m_aCorners[2].y, 2.0f) << i;
        EXPECT_EQ(pPortal->m_aCorners[2].w, 0.0f) << i;
        EXPECT_FLOAT_EQ(pPortal->m_Centre.x, float(i + 1)) << "the centre is the corners' mean";
        EXPECT_FLOAT_EQ(pPortal->m_Centre.z, 1.0f);
        // The sign is left out of the check because it depends on which way round the corners run.
        EXPECT_NEAR(std::abs(pPortal->m_Plane.x), 1.0f, 1e-6f) << "the plane faces along x";
        // Making the definition stores just the names of the targets; no area is linked yet.
        EXPECT_EQ(pPortal->m_pLinkedArea, nullptr);
        EXPECT_EQ(pPortal->m_uiLinked, 0u);
        EXPECT_EQ(pPortal->m_uiSeen, 0u);
    }
    EXPECT_EQ(m_App.m_RegisteredDefs, std::vector<OvDefNode*>{pDef});
}

TEST_F(AreaChunkTest, PortalRecordsThatDoNotLieInTheImageRefuseIt)
{
    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiCount;
        std::vector<OvAreaPortalRecord> m_Records;
        // Null means that the image has to be accepted.
        const char* m_pcMessage;
    };
    // 255 portals with one record run past the end of the image, and 2 portals without records
    // have no data to point to. 256 has a low byte of 0, so it asks for no portals and needs no
    // data.
    const Case cases[] = {
        {"count past the image", 255, {Portal(0.0f)}, "portal records do not lie inside the image"},
        {"portals without data", 2, {}, "2 portals but no portal data"},
        {"a count of 256 is 0 portals", 256, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        OvDefAreaHeaderRecord record = OvPackDefaultAreaHeaderRecord();
        record.m_uiPortalCount = c.m_uiCount;
        OvImageWriter writer;
        writer.AddHeader(OvPackAreaHeader("Bad", record, c.m_Records));
        ReadImage read(OvTestWriteImage(writer));
        if (!c.m_pcMessage)
        {
            EXPECT_EQ(read.m_eState, OvImageReadState::Ready) << c.m_pcName << ": " << read.m_Image.GetMessage();
            continue;
        }
        EXPECT_EQ(read.m_eState, OvImageReadState::Refused) << c.m_pcName;
        EXPECT_NE(read.m_Image.GetMessage().find(c.m_pcMessage), std::string::npos)
            << c.m_pcName << ": " << read.m_Image.GetMessage();
        EXPECT_NE(read.m_Image.GetMessage().find("Levels/Cave.Epc"), std::string::npos) << c.m_pcName;
    }
}

TEST_F(AreaChunkTest, ANewInstanceCarriesTheAreaFlagsAndWithAResourceItsOverridesAndBounds)
{
    OvDefAreaNode* pBare = MakeAreaDefinition("Bare", 0);
    auto* pPlain = dynamic_cast<OvSgAreaNode*>(Keep(pBare->CreateInstance(0, nullptr, nullptr, 0)));
    ASSERT_NE(pPlain, nullptr);
    const uint32_t uiBase = OV_AREA_SEEN_THROUGH_PORTAL | OV_AREA_HAS_PORTALS | OV_AREA_BASE_CONSTRUCTION;
    EXPECT_EQ(pPlain->m_uiBaseFlags & uiBase, uiBase);
    EXPECT_EQ(pPlain->m_uiExtFlags & 0x300u, 0x300u);
    EXPECT_FALSE(pPlain->InheritsTransform());
    EXPECT_EQ(pPlain->GetSectionBoxCount(), 0u) << "no resource, no bounds";
    EXPECT_TRUE(pPlain->m_OverrideSets.empty());
    EXPECT_EQ(m_Log, std::vector<std::string>{std::string("link ") + pPlain->GetName()})
        << "run-time data links the portals";

    OvDefAreaNode* pDef = MakeAreaDefinition("Rocky", 0);
    auto* pResource = new OvResEntity;
    SetBounds(*pResource, OvVector3(-5, 0, -5), OvVector3(5, 3, 5));
    // One section with two materials gives one override set with two entries.
    FillSections(*pResource, {{OvVector3(), OvVector3(1, 1, 1), -1, -1, 0, {&m_Stone, &m_Moss}}});
    pDef->SetAssociatedNode(pResource);
    auto* pArea = dynamic_cast<OvSgAreaNode*>(Keep(pDef->CreateInstance(0, nullptr, nullptr, 0)));
    ASSERT_NE(pArea, nullptr);
    ASSERT_EQ(pArea->m_OverrideSets.size(), 1u);
    EXPECT_EQ(pArea->m_OverrideSets[0].size(), 2u);
    ASSERT_EQ(pArea->GetSectionBoxCount(), 1u);
    EXPECT_FLOAT_EQ(pArea->GetSectionBox(0)->vMax2.y, 3.0f);
    // A corner of the box counts as inside; a point 0.01 above it does not.
    EXPECT_EQ(pArea->ContainsPoint(OvVector3(5, 3, -5)), 1);
    EXPECT_EQ(pArea->ContainsPoint(OvVector3(5, 3.01f, -5)), 0);
}

TEST_F(AreaChunkTest, GetBoundsNeverAnswersAnEmptyList)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Empty", 0);
    auto* pArea = dynamic_cast<OvSgAreaNode*>(Keep(pDef->CreateInstance(0, nullptr, nullptr, 0)));
    ASSERT_EQ(pArea->GetSectionBoxCount(), 0u);
    // This getter can change the area: on an empty list it appends a zero box and returns that, so
    // the count goes from 0 to 1 and the result is not null.
    OvBoundingBox* pBox = pArea->GetBounds();
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pArea->GetSectionBoxCount(), 1u);
    for (const OvVector3& v : {pBox->vMin, pBox->vMax, pBox->vMin2, pBox->vMax2})
        EXPECT_EQ(v.LengthSquared(), 0.0f);
    EXPECT_EQ(pArea->GetBounds(), pBox) << "a second call appends nothing";
    EXPECT_EQ(pArea->GetSectionBoxCount(), 1u);
    EXPECT_EQ(pArea->ContainsPoint(OvVector3()), 1) << "the zero box holds only the origin";
    EXPECT_EQ(pArea->ContainsPoint(OvVector3(0.001f, 0, 0)), 0);
}

TEST_F(AreaChunkTest, FindingAnAreaSkipsDisabledAndParentlessAreasOnlyForTheLiveLookup)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Zone", 0);
    OvSgNode* pRoot = Keep(new OvSgNode);
    pRoot->AddRef();
    // This area has no parent, so it is on the manager's list but outside the tree.
    OvLoggingArea* pLoose = MakeArea("Loose", pDef, nullptr, OvVector3(0, 0, 0), OvVector3(10, 10, 10));
    OvLoggingArea* pOff = MakeArea("Off", pDef, pRoot, OvVector3(0, 0, 0), OvVector3(10, 10, 10));
    OvLoggingArea* pLive = MakeArea("Live", pDef, pRoot, OvVector3(0, 0, 0), OvVector3(10, 10, 10));
    pOff->m_uiBaseFlags &= ~Bnf_Enabled;
    // The instance list is newest first: Live, Off, Loose.
    m_pAreas->m_pSgNodes->m_uiBaseFlags &= ~Bnf_Enabled;
    pLive->m_uiBaseFlags |= Bnf_Enabled;

    struct Case
    {
        OvVector3 m_Point;
        OvSgAreaNode* m_pLive;
        OvSgAreaNode* m_pAny;
    };
    const Case cases[] = {
        {OvVector3(5, 5, 5), pLive, pLive},
        {OvVector3(10, 0, 10), pLive, pLive},   // on the boundary
        {OvVector3(10.01f, 5, 5), nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        // Both lookups hand back a counted reference that the caller has to release; for the last
        // point they find nothing and return null.
        OvSgAreaNode* pFound = m_pAreas->FindAreaAtPoint(c.m_Point);
        EXPECT_EQ(pFound, c.m_pLive);
        OvNodeBase::Release(pFound);
        pFound = m_pAreas->FindAnyAreaAtPoint(c.m_Point);
        EXPECT_EQ(pFound, c.m_pAny);
        OvNodeBase::Release(pFound);
    }

    // Now no area is both enabled and in the tree, so the live lookup finds none. The other lookup
    // still takes the head of the list, Live, disabled or not.
    pLive->m_uiBaseFlags &= ~Bnf_Enabled;
    EXPECT_EQ(m_pAreas->FindAreaAtPoint(OvVector3(1, 1, 1)), nullptr) << "Off is disabled, Loose has no parent";
    const int32_t iCount = pLive->GetRefCount();
    OvSgAreaNode* pAny = m_pAreas->FindAnyAreaAtPoint(OvVector3(1, 1, 1));
    EXPECT_EQ(pAny, pLive);
    EXPECT_EQ(pLive->GetRefCount(), iCount + 1) << "the caller holds a reference";
    OvNodeBase::Release(pAny);
    // Removal from the tree does not take an area off the manager's list, so the lookup that
    // ignores parents still finds Live.
    pLive->RemoveFromTree(1, 0);
    pOff->RemoveFromTree(1, 0);
    pAny = m_pAreas->FindAnyAreaAtPoint(OvVector3(1, 1, 1));
    EXPECT_EQ(pAny, pLive) << "the first in list order, parent or not";
    OvNodeBase::Release(pAny);
    EXPECT_EQ(m_pAreas->FindAreaAtPoint(OvVector3(1, 1, 1)), nullptr);
    (void)pLoose;
}

TEST_F(AreaChunkTest, NoAreasFindNothing)
{
    EXPECT_EQ(m_pAreas->FindAreaAtPoint(OvVector3()), nullptr);
    EXPECT_EQ(m_pAreas->FindAnyAreaAtPoint(OvVector3()), nullptr);
}

TEST_F(AreaChunkTest, RemovalDetachesCamerasThenPortalsBeforeLeavingTheTree)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Room", 1);
    OvSgNode* pRoot = Keep(new OvSgNode);
    pRoot->AddRef();
    OvLoggingArea* pArea = MakeArea("Room", pDef, pRoot);
    auto* pCamera = new OvSgCameraNode;
    pCamera->AddRef();
    Keep(pCamera);
    m_pCameras->AddSgNode(pCamera);
    pCamera->SetCurrentArea(pArea);
    // Making an area logs the linking of its portals, so the log is emptied to leave just what the
    // removal adds.
    m_Log.clear();
    bool bCameraLetGoFirst = false;
    // Samples the camera at the moment the portals are detached; a check after RemoveFromTree
    // could not tell which came first. The lambda refers to locals of this test, so it has to be
    // cleared before they go out of scope.
    m_pPortalSystem->m_OnDetach = [&](OvSgAreaNode*) { bCameraLetGoFirst = pCamera->GetCurrentArea() == nullptr; };

    pArea->RemoveFromTree(1, 1);
    EXPECT_TRUE(bCameraLetGoFirst);
    EXPECT_EQ(pCamera->GetCurrentArea(), nullptr);
    EXPECT_EQ(m_Log, std::vector<std::string>{"detach Room linked"}) << "the portals let go before the removal";
    EXPECT_EQ(pArea->GetParent(), nullptr);
    m_pPortalSystem->m_OnDetach = nullptr;
}

TEST_F(AreaChunkTest, CloseHasThePortalSystemLetGoOfEveryArea)
{
    OvDefAreaNode* pDef = MakeAreaDefinition("Room", 0);
    MakeArea("A", pDef);
    MakeArea("B", pDef);
    m_Log.clear();
    m_pAreas->Close();
    // B comes before A because the list runs newest first. The exact match also shows that neither
    // area is detached twice.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"detach B unlinked", "detach A unlinked"}));
}

TEST_F(AreaChunkTest, InvalidatingOverrideMaterialsMarksEveryMaterialOfEverySet)
{
    // The empty material slot in the middle must be passed over without ending the walk, since
    // Moss comes after it.
    OvDefEntityNode* pDef = MakeDefinition({{OvVector3(), OvVector3(1, 1, 1), -1, -1, 0, {&m_Stone, nullptr, &m_Moss}}});
    OvSgEntityNode* pEntity = MakeEntity(pDef);
    ASSERT_EQ(pEntity->m_OverrideSets.size(), 1u);
    pEntity->InvalidateOverrideMaterials();
    for (OvTestMaterial* p : {&m_Stone, &m_Moss})
    {
        // Both bits of 0x60 have to be set, hence the comparison with the mask rather than with 0.
        EXPECT_EQ(p->m_uiRuntimeFlags & 0x60u, 0x60u) << p->GetName();
        EXPECT_NE(p->m_uiExtFlags & 0x80000000u, 0u) << p->GetName();
    }
    // Lava belongs to none of this entity's sets, so its flags must stay untouched.
    EXPECT_EQ(m_Lava.m_uiRuntimeFlags, 0u);
}

TEST_F(AreaChunkTest, AnEntityContainsAPointInItsWorldBoxBoundariesIncluded)
{
    OvDefEntityNode* pDef = MakeDefinition({}, OvVector3(-1, -1, -1), OvVector3(1, 1, 1));
    // The local box from -1 to 1, moved by 10 along x, spans 9 to 11 in x.
    OvSgEntityNode* pEntity = MakeEntity(pDef, OvVector3(10, 0, 0));
    // This point is a corner of the world box, while the origin, checked next, lies inside the
    // local box but outside the world box. Testing against the local box would fail both lines.
    EXPECT_EQ(pEntity->ContainsPoint(OvVector3(11, 1, -1)), 1);
    EXPECT_EQ(pEntity->ContainsPoint(OvVector3(0, 0, 0)), 0);
}

// Callers (picking, the interactable's focus, the selection box) read either
// pair of the box as the world box: an entity away from the origin gives its
// world box in both, not its mesh's local box in the first.
TEST_F(AreaChunkTest, AnEntitysBoundingBoxIsItsWorldBoxInBothPairs)
{
    OvDefEntityNode* pDef = MakeDefinition({}, OvVector3(-1, -2, -1), OvVector3(1, 2, 1));
    // Adding the position (10, 0, -4) to the local corners gives the world corners (9, -2, -5) and
    // (11, 2, -3).
    OvSgEntityNode* pEntity = MakeEntity(pDef, OvVector3(10, 0, -4));
    OvBoundingBox box;
    ASSERT_EQ(pEntity->GetBoundingBox(box), 1);
    for (const OvVector3& v : {box.vMin, box.vMin2})
    {
        EXPECT_FLOAT_EQ(v.x, 9.0f);
        EXPECT_FLOAT_EQ(v.y, -2.0f);
        EXPECT_FLOAT_EQ(v.z, -5.0f);
    }
    for (const OvVector3& v : {box.vMax, box.vMax2})
    {
        EXPECT_FLOAT_EQ(v.x, 11.0f);
        EXPECT_FLOAT_EQ(v.y, 2.0f);
        EXPECT_FLOAT_EQ(v.z, -3.0f);
    }
    // The stored record keeps the mesh's local box.
    EXPECT_FLOAT_EQ(pEntity->GetBox().vMin.x, -1.0f);
}

namespace
{
// Packs four characters with the first in the lowest byte: OARM becomes 0x4D52414F. The casts to
// uint8_t keep a character above 127 from spreading its sign into the higher bytes. The string
// must hold at least four characters.
OvClassId OvClassIdOf(const char* pcId)
{
    return uint32_t(uint8_t(pcId[0])) | (uint32_t(uint8_t(pcId[1])) << 8) | (uint32_t(uint8_t(pcId[2])) << 16) |
           (uint32_t(uint8_t(pcId[3])) << 24);
}
}  // namespace

TEST(AreaClassRecords, TheAreaAndCubeMapClassesHaveTheirIdsParentsAndManagers)
{
    OvTestBuildAndNumberClasses();
    struct Case
    {
        const OV_RTTI* m_pRecord;
        const char* m_pcId;
        const OV_RTTI* m_pParent;
        // This is the address of the manager's static pointer, not the manager itself, so the
        // comparison does not depend on which manager is current.
        OvNodeBase** m_ppManager;
        // A size of 0 leaves the object size unchecked.
        uint32_t m_uiSize;
    };
    const Case cases[] = {
        {&OvAreaManager::s_Rtti, "OARM", &OvManagerBase::s_Rtti, &OvAreaManager::s_pInstance, 192},
        {&OvDefAreaNode::s_Rtti, "ODAN", &OvDefEntityNode::s_Rtti, &OvAreaManager::s_pInstance, 0},
        {&OvSgAreaNode::s_Rtti, "OSAN", &OvSgEntityNode::s_Rtti, &OvAreaManager::s_pInstance, 0},
        {&OvDefAreaHeader::s_Rtti, "OVAH", &OvChunkHeaderBase::s_Rtti, &OvAreaManager::s_pInstance, 320},
        {&OvDefCubeEnvHeader::s_Rtti, "OCVH", &OvChunkHeaderBase::s_Rtti, &OvEntityManager::s_pInstance, 336},
        {&OvDefCubeEnvNode::s_Rtti, "OCVD", &OvDefEntityNode::s_Rtti, &OvEntityManager::s_pInstance, 0},
        {&OvSgCubeEnvNode::s_Rtti, "OCVI", &OvSgEntityNode::s_Rtti, &OvEntityManager::s_pInstance, 0},
    };
    for (const Case& c : cases)
    {
        const char* pcName = c.m_pRecord->GetName();
        EXPECT_EQ(c.m_pRecord->GetClassId(), OvClassIdOf(c.m_pcId)) << pcName;
        EXPECT_EQ(c.m_pRecord->GetParent(), c.m_pParent) << pcName;
        EXPECT_EQ(c.m_pRecord->GetManagerSlot(), c.m_ppManager) << pcName;
        if (c.m_uiSize)
        {
            EXPECT_EQ(c.m_pRecord->GetHeader()->m_uiObjectSize, c.m_uiSize) << pcName;
        }
    }
    auto* pManager = OvAreaManager::Get();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->m_iPriority, -940);
    EXPECT_NE(pManager->m_uiManagerFlags & 0x10u, 0u);
    EXPECT_STREQ(OvAreaManager::s_Rtti.m_pcCategory, "Gfx");
    EXPECT_STREQ(OvAreaManager::s_Rtti.m_pcIcon, "Icons/OvAreaNode.bmp");
    EXPECT_NE(pManager->FindClassOfId(OvMakeClassId("OVAH")), nullptr) << "the image binder finds the area chunk";
}
