/*
 * Checks how a precomputed visibility volume is created, bound to an entity and asked which
 * sections a camera sees. The tests bake a small grid whose cells see known section numbers, turn
 * it into a volume node, mark it from a camera and read the set bits back, so a wrong cell or face
 * shows up as a wrong bit. Later tests send the same grid through a written image, first with its
 * chunk and resource read by hand, then by a full file load. Marking adds to bits that are already
 * set, so a test that wants one camera's result must clear the visible set first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/OvSgManager.h"
#include "render/OvDefLocatorNode.h"
#include "render/OvPvsTestFixture.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvFileManager.h"
#include "tools/pack/OvPackPvs.h"
#include "tools/pack/OvPackRenderHeaders.h"

#include "OvTestImageLoad.h"

namespace
{
// A 4 x 2 x 4 grid (columns x rows x layers) of unit cells from the origin; face f
// of every cell sees section f + 1, and each cell also sees section 20 + its
// grid position.
constexpr uint32_t kColumns = 4;
constexpr uint32_t kRows = 2;
constexpr uint32_t kLayers = 4;
// Two 32-bit words per face. The highest section used is 20 + 31 = 51, so all the bits the tests
// expect fit.
constexpr uint32_t kSections = 64;

// Grid index in the baked order: columns run fastest, then layers, then rows. Cell (2, 1, 2) is at
// 1 * 16 + 2 * 4 + 2 = 26. Swapping rows and layers here would make the expected bits name other
// cells.
uint32_t Position(uint32_t x, uint32_t y, uint32_t z)
{
    return y * kColumns * kLayers + z * kColumns + x;
}

// Bakes the test grid. Without a predicate all 32 positions get a cell; where a predicate answers
// false, the grid entry is -1 and no cell is found there.
OvPackPvsVolume Baked(const OvPackPvsHasCell& hasCell = nullptr)
{
    return OvPackBakePvsVolume(
        kColumns, kRows, kLayers, kSections,
        [](uint32_t x, uint32_t y, uint32_t z, uint32_t f) {
            // Sections are numbered from 1 but bits from 0, so section s is checked as bit s - 1.
            // Face 0 gives bit 0, and the cell at position 26 gives section 46, bit 45.
            return std::vector<uint32_t>{f + 1, 20 + Position(x, y, z)};
        },
        hasCell);
}

// Lists the set bits in ascending order, so a test can compare the whole set and also catch bits
// that should not be there. A volume with a word count of zero gives an empty list.
std::vector<uint32_t> SetBits(const OvDefPvsVolumeNode& volume)
{
    std::vector<uint32_t> bits;
    for (uint32_t i = 0; i < volume.GetSetWordCount() * 32; ++i)
    {
        if (volume.IsSectionBitSet(i, nullptr))
            bits.push_back(i);
    }
    return bits;
}
}  // namespace

// Adds an entity to bind to and a one-camera marking helper to the shared visibility fixture.
class PvsVolumeTest : public OvPvsTest
{
protected:
    // The entity definition "LevelMesh" the volumes of these tests belong to.
    OvDefEntityNode* LevelMesh() { return MakeDefinition({}, OvVector3(-1, -1, -1), OvVector3(1, 1, 1), "LevelMesh"); }

    // A volume over the test grid, marked from a camera at the place looking along +z.
    int MarkFrom(OvDefPvsVolumeNode* pVolume, const OvVector3& at)
    {
        OvSgCameraNode* pCamera = MakeActiveCamera(at);
        // Without the clear, bits from an earlier camera would remain and hide a face or cell that
        // this marking missed.
        pVolume->ClearVisibleSet();
        return pVolume->MarkVisibleSections(pCamera);
    }
};

TEST_F(PvsVolumeTest, TheChunkMakesAListedVolumeAndRemovingItLeavesTheManagersArray)
{
    OvDefPvsVolumeHeader fresh;
    // The fresh box is inverted, with its minimum far above its maximum, so it holds no point
    // until the stored settings are read.
    EXPECT_FLOAT_EQ(fresh.m_BoxMin.x, 1000000.0f);
    EXPECT_FLOAT_EQ(fresh.m_GridMax.z, -1000000.0f);

    // The counts go columns, layers, rows, unlike the columns, rows, layers of the bake call. Here
    // x ends at 1 + 4 * 0.5 = 3 and z at 3 + 3 * 4 = 15, the values expected below.
    OvDefPvsVolumeHeaderRecord record = OvPackPvsVolumeHeaderRecord({1, 2, 3}, {0.5f, 2, 4}, 4, 3, 2);
    record.m_afCellSize[3] = 9.0f;   // w is never taken
    OvDefPvsVolumeHeader header;
    header.SetNameText("Hall");
    header.ReadStoredSettings(record);
    auto* pVolume = dynamic_cast<OvDefPvsVolumeNode*>(header.CreateDefNode());
    ASSERT_NE(pVolume, nullptr);
    Keep(pVolume)->AddRef();
    // The header is a local of this test, so the node is detached from it while it still exists.
    pVolume->SetChunkHeader(nullptr);
    EXPECT_STREQ(pVolume->GetName(), "Hall");
    EXPECT_EQ(header.m_pDefNode, pVolume);
    EXPECT_FLOAT_EQ(pVolume->m_BoxMin.y, 2.0f);
    EXPECT_FLOAT_EQ(pVolume->m_BoxMax.x, 3.0f);
    EXPECT_FLOAT_EQ(pVolume->m_GridMax.z, 15.0f);
    EXPECT_FLOAT_EQ(pVolume->m_CellSize.z, 4.0f);
    EXPECT_EQ(pVolume->m_CellSize.w, 0.0f);
    EXPECT_EQ(pVolume->GetOwner(), nullptr);

    OvDefPvsVolumeNode* pSecond = MakeVolume("Second", Baked(), kColumns, kRows, kLayers);
    OvDefPvsVolumeNode* pThird = MakeVolume("Third", Baked(), kColumns, kRows, kLayers);
    ASSERT_EQ(m_pPvs->GetVolumeCount(), 3u);
    // Removal fills the gap with the last entry instead of shifting: Hall, Second, Third becomes
    // Third, Second. Code that holds a volume index across a removal can therefore end up with
    // another volume.
    pVolume->DeleteRuntimeData();
    ASSERT_EQ(m_pPvs->GetVolumeCount(), 2u);
    EXPECT_EQ(m_pPvs->GetVolume(0), pThird) << "the last volume moves into the removed one's place";
    EXPECT_EQ(m_pPvs->GetVolume(1), pSecond);
}

TEST_F(PvsVolumeTest, AVolumeBindsToTheEntityItsNameNamesAndLeavesItsListWhenRemoved)
{
    OvDefEntityNode* pLevel = LevelMesh();
    // A locator is listed beside the entities under its own name but is no entity definition, so a
    // volume that names it must stay without an owner.
    auto* pTorch = Keep(new OvDefLocatorNode);
    pTorch->AddRef();
    pTorch->SetName("Torch");
    m_pEntities->AppendDefNode(pTorch);

    struct Case
    {
        const char* m_pcName;
        bool m_bBinds;
    };
    // The owner's name is what follows the colon, or the whole name when there is none, and letter
    // case does not matter. A name that matches no entity leaves the owner null but still gives a
    // volume with a usable set.
    for (const Case& c : {Case{"HallOwner:LevelMesh", true}, Case{"LevelMesh", true}, Case{"levelmesh", true},
                          Case{"HallOwner:Torch", false}, Case{"HallOwner:Nowhere", false}, Case{"Hall", false}})
    {
        SCOPED_TRACE(c.m_pcName);
        // Taken before the volume exists, so the checks below compare against the list as this
        // case found it.
        const uint32_t uiListed = pLevel->m_PvsData.GetCount();
        OvDefPvsVolumeNode* pVolume = MakeVolume(c.m_pcName, Baked(), kColumns, kRows, kLayers);
        ASSERT_NE(pVolume, nullptr);
        EXPECT_EQ(pVolume->GetSetWordCount(), kSections / 32) << "the set takes the first face's word count";
        EXPECT_EQ(pVolume->GetOwner(), c.m_bBinds ? pLevel : nullptr);
        EXPECT_EQ(pLevel->m_PvsData.GetCount(), uiListed + (c.m_bBinds ? 1u : 0u));
        if (c.m_bBinds)
        {
            EXPECT_EQ(pLevel->m_PvsData.Get(uiListed), pVolume);
            // Removing the volume has to undo both directions of the link: the entity's list entry
            // and the volume's owner pointer.
            pVolume->DeleteRuntimeData();
            EXPECT_EQ(pLevel->m_PvsData.GetCount(), uiListed) << "a removed volume is no longer listed";
            EXPECT_EQ(pVolume->GetOwner(), nullptr);
        }
    }
}

TEST_F(PvsVolumeTest, OnlyACameraStrictlyInsideTheGridRegionFindsACell)
{
    OvDefPvsVolumeNode* pVolume = MakeVolume("Hall", Baked(), kColumns, kRows, kLayers);
    struct Case
    {
        OvVector3 m_At;
        int m_iFound;
    };
    // Each axis is tried at exactly its lower and upper bound, 0 and 4 for x and z, 0 and 2 for y,
    // and all of these miss. The point at 0.001 shows that the first cell is found just inside the
    // bound.
    const Case cases[] = {
        {OvVector3(2.5f, 1.5f, 2.5f), 1}, {OvVector3(0.0f, 1.0f, 1.0f), 0}, {OvVector3(4.0f, 1.0f, 1.0f), 0},
        {OvVector3(1.0f, 0.0f, 1.0f), 0}, {OvVector3(1.0f, 2.0f, 1.0f), 0}, {OvVector3(1.0f, 1.0f, 0.0f), 0},
        {OvVector3(1.0f, 1.0f, 4.0f), 0}, {OvVector3(0.001f, 0.001f, 0.001f), 1}, {OvVector3(-1, 1, 1), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_At.x << ", " << c.m_At.y << ", " << c.m_At.z);
        EXPECT_EQ(MarkFrom(pVolume, c.m_At), c.m_iFound);
    }
    // The cell at (2, 1, 2) sees section 20 + its position.
    ASSERT_EQ(MarkFrom(pVolume, OvVector3(2.5f, 1.5f, 2.5f)), 1);
    // Position 16 + 8 + 2 = 26 gives section 46 and bit 45. The neighbour in x would set bit 44,
    // which must stay clear.
    EXPECT_TRUE(pVolume->IsSectionBitSet(20 + Position(2, 1, 2) - 1, nullptr));
    EXPECT_FALSE(pVolume->IsSectionBitSet(20 + Position(1, 1, 2) - 1, nullptr));
}

TEST_F(PvsVolumeTest, NoCellFromAnEmptyGridPositionAPositionPastTheTableASkippedVolumeOrADisabledManager)
{
    // No cell at column 3 of any row and layer; the table stops after row 0.
    OvPackPvsVolume baked = Baked([](uint32_t x, uint32_t, uint32_t) { return x != 3; });
    // Keeps positions 0 to 15, which is row 0. Cell (2, 1, 1) has position 22 and so falls past
    // the end, though the camera is still inside the grid's box.
    baked.m_Grid.resize(kColumns * kLayers);
    OvDefPvsVolumeNode* pVolume = MakeVolume("Hall", baked, kColumns, kRows, kLayers);
    EXPECT_EQ(MarkFrom(pVolume, OvVector3(2.5f, 0.5f, 1.5f)), 1);
    EXPECT_EQ(MarkFrom(pVolume, OvVector3(3.5f, 0.5f, 1.5f)), 0) << "grid entry -1";
    EXPECT_EQ(MarkFrom(pVolume, OvVector3(2.5f, 1.5f, 1.5f)), 0) << "position past the table";
    EXPECT_EQ(SetBits(*pVolume), std::vector<uint32_t>{}) << "nothing was marked";

    OvBoundingBox box;
    // Starts at 0, a valid cell index, so the -1 expected below must have been written by the
    // lookup itself.
    int32_t iCell = 0;
    uint32_t uiVisible = 0;
    OvSgCameraNode* pCamera = MakeActiveCamera(OvVector3(2.5f, 0.5f, 1.5f));
    // The skip flag stops both the marking and the debug lookup, although this camera stands in a
    // cell that was found above.
    pVolume->m_uiExtFlags |= OV_PVS_VOLUME_SKIP;
    EXPECT_EQ(pVolume->MarkVisibleSections(pCamera), 0);
    EXPECT_EQ(pVolume->DebugFindCell(pCamera, box, iCell, uiVisible), 0);
    EXPECT_EQ(iCell, -1);
    // Cleared again so that the next zero can come from the disabled manager alone.
    pVolume->m_uiExtFlags &= ~OV_PVS_VOLUME_SKIP;

    m_pPvs->m_uiBaseFlags &= ~Bnf_Enabled;
    EXPECT_EQ(pVolume->MarkVisibleSections(pCamera), 0) << "a disabled manager marks nothing";
    EXPECT_EQ(SetBits(*pVolume), std::vector<uint32_t>{});
    EXPECT_EQ(pVolume->DebugFindCell(pCamera, box, iCell, uiVisible), 1) << "the debug lookup does not ask";
}

TEST_F(PvsVolumeTest, AViewStraightDownTakesEveryFaceButTheUpwardOne)
{
    OvDefPvsVolumeNode* pVolume = MakeVolume("Hall", Baked(), kColumns, kRows, kLayers);
    // The last vector is the view direction, here (0, -1, 0). The four side faces are at right
    // angles to it and are still taken; the face pointing against the view is the one left out.
    OvSgCameraNode* pCamera =
        MakeActiveCamera(OvVector3(1.5f, 1.5f, 1.5f), OvVector3(1, 0, 0), OvVector3(0, 0, 1), OvVector3(0, -1, 0));
    pVolume->ClearVisibleSet();
    ASSERT_EQ(pVolume->MarkVisibleSections(pCamera), 1);
    // Faces x-ve, x+ve, y-ve, z+ve, z-ve see sections 1, 2, 4, 5, 6 (bits 0, 1, 3, 4, 5).
    const uint32_t uiOwn = 20 + Position(1, 1, 1) - 1;
    EXPECT_EQ(SetBits(*pVolume), (std::vector<uint32_t>{0, 1, 3, 4, 5, uiOwn}));

    // Marking ORs: a second camera looking up adds the upward face.
    OvSgCameraNode* pUp =
        MakeActiveCamera(OvVector3(1.5f, 1.5f, 1.5f), OvVector3(1, 0, 0), OvVector3(0, 0, -1), OvVector3(0, 1, 0));
    // There is no clear before this call. Looking up leaves out the y-ve face, yet its bit 3 is
    // still expected, because the first camera set it.
    ASSERT_EQ(pVolume->MarkVisibleSections(pUp), 1);
    EXPECT_EQ(SetBits(*pVolume), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, uiOwn}));

    // A volume of fewer than five planes has no view plane: the slot it left
    // behind (still facing down) does not choose, every face is taken.
    pCamera->m_Frustum.m_uiPlaneCount = 4;
    pVolume->ClearVisibleSet();
    ASSERT_EQ(pVolume->MarkVisibleSections(pCamera), 1);
    EXPECT_EQ(SetBits(*pVolume), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, uiOwn}));
}

TEST_F(PvsVolumeTest, TheDebugLookupGivesTheCellsBoxPositionAndCountAndNamesTheFacesTaken)
{
    // Moves the grid's corner to (10, 0, -4), so the lookup has to subtract the origin before it
    // divides into cells. The camera at (13.5, 1.25, -1.5) is then at (3.5, 1.25, 2.5) in the
    // grid, which is cell (3, 1, 2).
    OvDefPvsVolumeNode* pVolume = MakeVolume("Hall", Baked(), kColumns, kRows, kLayers, {10, 0, -4});
    // Looking along +x: every face but x-ve.
    OvSgCameraNode* pCamera =
        MakeActiveCamera(OvVector3(13.5f, 1.25f, -1.5f), OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0));
    pVolume->ClearVisibleSet();
    ASSERT_EQ(pVolume->MarkVisibleSections(pCamera), 1);
    // Emptied after the marking, so the five texts counted below come from the lookup alone.
    OvGetDebugTextStandIn().m_Entries.clear();

    OvBoundingBox box;
    int32_t iCell = -7;
    uint32_t uiVisible = 0;
    ASSERT_EQ(pVolume->DebugFindCell(pCamera, box, iCell, uiVisible), 1);
    EXPECT_EQ(iCell, int32_t(Position(3, 1, 2)));
    // The box is in world space: the corner plus the cell's indices, 10 + 3, 0 + 1 and -4 + 2, and
    // one unit more on each axis for the maximum.
    EXPECT_FLOAT_EQ(box.vMin2.x, 13.0f);
    EXPECT_FLOAT_EQ(box.vMin2.y, 1.0f);
    EXPECT_FLOAT_EQ(box.vMin2.z, -2.0f);
    EXPECT_FLOAT_EQ(box.vMax2.x, 14.0f);
    EXPECT_FLOAT_EQ(box.vMax2.y, 2.0f);
    EXPECT_FLOAT_EQ(box.vMax2.z, -1.0f);
    EXPECT_EQ(uiVisible, 6u) << "sections 2 to 6 and the cell's own";

    const std::vector<OvDebugTextEntry>& texts = OvGetDebugTextStandIn().m_Entries;
    const char* apcFaces[] = {"x+ve", "y+ve", "y-ve", "z+ve", "z-ve"};
    ASSERT_EQ(texts.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(texts[i].m_Text, std::string("Plane Visible:") + apcFaces[i]);
        EXPECT_EQ(texts[i].m_uiColour, 0xFF0000FFu);
        EXPECT_FLOAT_EQ(texts[i].m_fX, 10.0f);
        // One line of text per face taken, 15 units apart from 700 to 760. The x-ve face is
        // skipped without leaving an empty line.
        EXPECT_FLOAT_EQ(texts[i].m_fY, 700.0f + 15.0f * float(i));
    }

    OvSgCameraNode* pOutside = MakeActiveCamera(OvVector3(0, 1, 0));
    EXPECT_EQ(pVolume->DebugFindCell(pOutside, box, iCell, uiVisible), 0);
    EXPECT_EQ(iCell, -1);
    // A miss overwrites the box with the inverted empty one, so the previous cell's box does not
    // remain in the caller's variable.
    EXPECT_FLOAT_EQ(box.vMin2.x, 1000000.0f);
    EXPECT_FLOAT_EQ(box.vMax2.x, -1000000.0f);
}

// --- Volumes from images ------------------------------------------------------------------------

namespace
{
struct ReadVolumeImage : OvTestReadImage
{
    explicit ReadVolumeImage(const std::vector<uint8_t>& bytes) : OvTestReadImage(bytes, "Levels/Hall.Epc", "Hall") {}
};

// Writes a one-volume image: the header chunk first, then the data block with its cells and grid.
// The volume may have been broken on purpose beforehand, as the header record is built from the
// constants and not from it.
std::vector<uint8_t> VolumeImage(const char* pcName, const OvPackPvsVolume& volume)
{
    OvImageWriter writer;
    writer.AddHeader(OvPackPvsVolumeHeader(pcName, OvPackPvsVolumeHeaderRecord({0, 0, 0}, {1, 1, 1}, kColumns,
                                                                                kLayers, kRows),
                                           0));
    writer.AddDataBlock(OvPackPvsVolumeResource(volume));
    return OvTestWriteImage(writer);
}
}  // namespace

class PvsVolumeImageTest : public PvsVolumeTest
{
protected:
    // Builds the volume of chunk 0 and its resource from the read image as the
    // loader does, then binds it; answers the volume and what binding printed.
    OvDefPvsVolumeNode* Build(const ReadVolumeImage& read, std::string& rPrinted)
    {
        // A fatal gtest assertion needs a function returning void, so a failed creation is
        // answered with null and the callers assert on that.
        const OvDefImageChunk& chunk = read.m_Image.GetChunk(0);
        OvImageCheck check("Levels/Hall.Epc");
        OvDefPvsVolumeHeader header;
        // Runs the class's record functions in the order given. They must succeed even for an
        // inconsistent volume, whose fault is expected only once the resource is bound.
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvDefPvsVolumeHeader::s_Rtti))
            EXPECT_TRUE(pfn(&header, read.m_Image.GetRootBlock(), chunk.m_uiOffset, check)) << check.GetMessage();
        header.SetNameText(chunk.m_pcName);
        auto* pVolume = dynamic_cast<OvDefPvsVolumeNode*>(header.CreateDefNode());
        if (!pVolume)
            return nullptr;
        Keep(pVolume)->AddRef();
        pVolume->SetChunkHeader(nullptr);
        auto* pResource = new OvResPvsVolume;
        for (OvImageRecordFunction pfn : OvGetImageRecordFunctions(&OvResPvsVolume::s_Rtti))
            EXPECT_TRUE(pfn(pResource, read.DataBlock(0), 0, check)) << check.GetMessage();
        // The resource must know its volume before OnLoaded runs, since that call does the
        // binding. Output is captured around this call alone, so what is returned holds the
        // messages of binding and none from reading.
        pVolume->SetAssociatedNode(pResource);
        testing::internal::CaptureStdout();
        pResource->OnLoaded();
        rPrinted = testing::internal::GetCapturedStdout();
        return pVolume;
    }
};

TEST_F(PvsVolumeImageTest, AStoredVolumeReadsItsCellsAndGridAndBindsToItsOwner)
{
    OvDefEntityNode* pLevel = LevelMesh();
    ReadVolumeImage read(VolumeImage("HallOwner:LevelMesh", Baked()));
    ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
    std::string printed;
    OvDefPvsVolumeNode* pVolume = Build(read, printed);
    ASSERT_NE(pVolume, nullptr);
    EXPECT_EQ(printed, "");
    EXPECT_FLOAT_EQ(pVolume->m_GridMax.x, 4.0f);
    // Layers and rows differ in this grid, so 2 here shows that the two counts were not swapped on
    // the way through the image.
    EXPECT_FLOAT_EQ(pVolume->m_GridMax.y, 2.0f);
    OvResPvsVolume* pResource = pVolume->GetVolumeResource();
    ASSERT_NE(pResource, nullptr);
    EXPECT_TRUE(pResource->IsUsable()) << pResource->GetFault();
    EXPECT_EQ(pResource->GetCellCount(), kColumns * kRows * kLayers);
    EXPECT_EQ(pResource->GetGridCount(), kColumns * kRows * kLayers);
    EXPECT_EQ(pVolume->GetOwner(), pLevel);
    // Cell (0, 1, 3) has position 16 + 12 = 28, so section 48 and bit 47 are expected.
    ASSERT_EQ(MarkFrom(pVolume, OvVector3(0.5f, 1.5f, 3.5f)), 1);
    EXPECT_TRUE(pVolume->IsSectionBitSet(20 + Position(0, 1, 3) - 1, nullptr));
}

TEST_F(PvsVolumeImageTest, AnInconsistentVolumeIsReportedByNameAndNeverReportsACellWithoutRefusingTheImage)
{
    OvDefEntityNode* pLevel = LevelMesh();
    struct Case
    {
        const char* m_pcWhat;
        std::function<void(OvPackPvsVolume&)> m_Break;
    };
    // Each case breaks one rule of a good volume: equal word counts on all faces, grid entries
    // from -1 to one below the cell count, and stored counts that the data can fill. With 32
    // cells, entry 32 is the first one too high and -2 the first too low.
    const Case cases[] = {
        {"a face with another word count", [](OvPackPvsVolume& v) { v.m_Cells[5].m_aFaces[2].m_Words.push_back(0); }},
        {"a grid entry beyond the cells", [](OvPackPvsVolume& v) { v.m_Grid[9] = int16_t(v.m_Cells.size()); }},
        {"a grid entry below -1", [](OvPackPvsVolume& v) { v.m_Grid[9] = -2; }},
        {"cells beyond the image", [](OvPackPvsVolume& v) { v.m_iCellCount = 100000; }},
        {"face words beyond the image", [](OvPackPvsVolume& v) { v.m_Cells[0].m_aFaces[0].m_iStoredCount = 100000; }},
        {"grid entries beyond the image", [](OvPackPvsVolume& v) { v.m_iGridCount = 100000; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        OvPackPvsVolume volume = Baked();
        c.m_Break(volume);
        ReadVolumeImage read(VolumeImage("HallOwner:LevelMesh", volume));
        ASSERT_EQ(read.m_eState, OvImageReadState::Ready) << read.m_Image.GetMessage();
        std::string printed;
        OvDefPvsVolumeNode* pVolume = Build(read, printed);
        ASSERT_NE(pVolume, nullptr);
        EXPECT_NE(printed.find("PVS volume not used: "), std::string::npos) << printed;
        EXPECT_NE(printed.find("[HallOwner:LevelMesh]\n"), std::string::npos) << printed;
        ASSERT_NE(pVolume->GetVolumeResource(), nullptr);
        EXPECT_FALSE(pVolume->GetVolumeResource()->IsUsable());
        // With no words in the set there is nothing to mark into, and both marking and the debug
        // lookup answer 0 for a camera inside the grid.
        EXPECT_EQ(pVolume->GetSetWordCount(), 0u);
        EXPECT_EQ(MarkFrom(pVolume, OvVector3(0.5f, 0.5f, 0.5f)), 0);
        OvBoundingBox box;
        int32_t iCell = 0;
        uint32_t uiVisible = 0;
        EXPECT_EQ(pVolume->DebugFindCell(MakeActiveCamera(OvVector3(0.5f, 0.5f, 0.5f)), box, iCell, uiVisible), 0);
        pVolume->DeleteRuntimeData();
    }
    EXPECT_EQ(pLevel->m_PvsData.GetCount(), 0u);
}

// The whole load: the volume is made in the image's node-creation step and its
// resource binds it to the entity the same image made before it.
class PvsVolumeLoadTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_Folder = std::filesystem::temp_directory_path() / ("ovpvs-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The loaded roots are released before the managers are drained and before the volume
        // count is checked, because a root still held could keep its nodes listed.
        for (OvNodeBase* pRoot : m_Roots)
            OvNodeBase::Release(pRoot);
        EXPECT_TRUE(OvTestDrainManagers(m_App, {dynamic_cast<OvManagerBase*>(OvFileManager::s_pInstance),
                                                OvSgManager::Get(), OvEntityManager::Get(), OvPVSManager::Get()}))
            << "nodes stayed listed";
        EXPECT_EQ(OvPVSManager::Get()->GetVolumeCount(), 0u);
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_Folder, error);
    }
    OvTestImageApplication m_App;
    std::filesystem::path m_Folder;
    std::vector<OvNodeBase*> m_Roots;
};

TEST_F(PvsVolumeLoadTest, ALoadedVolumeIsListedAndBoundToTheEntityOfItsImage)
{
    OvPVSManager* pManager = OvPVSManager::Get();
    ASSERT_NE(pManager, nullptr);
    pManager->m_uiBaseFlags |= Bnf_Enabled;
    OvImageWriter writer;
    // The entity's header goes in first, so the entity already exists when the volume looks for
    // the name after its colon.
    writer.AddHeader(OvPackEntityHeader("LevelMesh", OvPackDefaultEntityHeaderRecord()));
    writer.AddHeader(OvPackPvsVolumeHeader(
        "HallOwner:LevelMesh", OvPackPvsVolumeHeaderRecord({0, 0, 0}, {1, 1, 1}, kColumns, kLayers, kRows), 0));
    writer.AddDataBlock(OvPackPvsVolumeResource(Baked()));
    std::string message;
    OvDefFileNode* pRoot = OvTestLoadImageFile(writer, m_Folder, "Hall", m_Roots, &message);
    ASSERT_NE(pRoot, nullptr) << message;

    ASSERT_EQ(pManager->GetVolumeCount(), 1u);
    OvDefPvsVolumeNode* pVolume = pManager->GetVolume(0);
    EXPECT_STREQ(pVolume->GetName(), "HallOwner:LevelMesh");
    auto* pLevel = dynamic_cast<OvDefEntityNode*>(pVolume->GetOwner());
    ASSERT_NE(pLevel, nullptr);
    EXPECT_STREQ(pLevel->GetName(), "LevelMesh");
    // Both ends of the link are checked: the volume's owner above and the entity's list here.
    ASSERT_EQ(pLevel->m_PvsData.GetCount(), 1u);
    EXPECT_EQ(pLevel->m_PvsData.Get(0), pVolume);
    EXPECT_EQ(pVolume->GetSetWordCount(), kSections / 32);
}
