#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "render/OvPvsTestFixture.h"

namespace
{
// The grid of the gathering tests: 4 x 2 x 4 unit cells from the origin.
constexpr uint32_t kColumns = 4;
constexpr uint32_t kRows = 2;
constexpr uint32_t kLayers = 4;

// Faces in cell order.
enum Face : uint32_t
{
    XNeg,
    XPos,
    YPos,
    YNeg,
    ZPos,
    ZNeg
};

// A volume in which every cell sees, towards each face, the sections the table
// lists for that face.
OvPackPvsVolume Seeing(const std::map<uint32_t, std::vector<uint32_t>>& byFace, uint32_t uiSections = 32)
{
    return OvPackBakePvsVolume(kColumns, kRows, kLayers, uiSections,
                               [byFace](uint32_t, uint32_t, uint32_t, uint32_t f) {
                                   auto it = byFace.find(f);
                                   return it == byFace.end() ? std::vector<uint32_t>{} : it->second;
                               });
}
}  // namespace

class PvsGatherTest : public OvPvsTest
{
protected:
    struct Section
    {
        float m_fX;                 // box centre (x, 0.5, 0.5), half size 0.25
        uint16_t m_uiPvs = 0;
        uint8_t m_uiClass = 0;
        bool m_bWithChild = false;
        float m_fZ = 0.5f;
    };

    // The entity definition "LevelMesh": one leaf section with a packet per entry
    // (a child link, when asked for, points at the last section, which has none),
    // and its instance at the origin.
    OvSgEntityNode* MakeLevel(const std::vector<Section>& sections)
    {
        std::vector<OvTestSection> tests;
        for (const Section& s : sections)
        {
            OvTestSection t;
            t.m_Min = OvVector3(s.m_fX - 0.25f, 0.25f, s.m_fZ - 0.25f);
            t.m_Max = OvVector3(s.m_fX + 0.25f, 0.75f, s.m_fZ + 0.25f);
            t.m_uiClass = s.m_uiClass;
            t.m_Materials = {&m_Stone};
            if (s.m_bWithChild)
                t.m_iFirstChild = int16_t(sections.size());
            tests.push_back(t);
        }
        OvTestSection childless;
        childless.m_Min = OvVector3(-100, -100, -100);
        childless.m_Max = OvVector3(-99, -99, -99);
        tests.push_back(childless);   // no packet: never a leaf
        m_pLevel = MakeDefinition(tests, OvVector3(-100, -100, -100), OvVector3(100, 100, 100), "LevelMesh");
        for (uint32_t i = 0; i < sections.size(); ++i)
        {
            OvEntitySection* pSection = m_pLevel->GetResource()->GetSection(i);
            pSection->m_auiPvsNumber[0] = uint8_t(sections[i].m_uiPvs & 0xFF);
            pSection->m_auiPvsNumber[1] = uint8_t(sections[i].m_uiPvs >> 8);
        }
        m_pEntity = MakeEntity(m_pLevel);
        return m_pEntity;
    }

    // The indices of the submitted sections, in submission order.
    std::vector<uint32_t> SubmittedIndices() const
    {
        std::vector<uint32_t> indices;
        const OvResEntityBase* pResource = m_pLevel->GetResource();
        for (OvEntitySection* pSection : m_Submitted)
            indices.push_back(uint32_t(pSection - pResource->GetSection(0)));
        return indices;
    }

    int Gather()
    {
        m_Submitted.clear();
        return GatherPvsVisibleSections(m_pLevel->GetResource(), m_pEntity);
    }

    OvDefEntityNode* m_pLevel = nullptr;
    OvSgEntityNode* m_pEntity = nullptr;
};

TEST_F(PvsGatherTest, OnlySectionsMarkedInSomeVolumeOrOutsideTheSetsAreSubmitted)
{
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    // 0: no PVS number; 1: seen ahead in the first volume; 2: seen only in the
    // second; 3: seen nowhere; 4: seen only behind (z-ve is not taken looking
    // along +z); 5: a number beyond the volumes' 32-section sets.
    MakeLevel({{0.5f, 0}, {1.5f, 1}, {2.5f, 2}, {3.5f, 3}, {1.0f, 4}, {2.0f, 40}});
    MakeVolume("AOwner:LevelMesh", Seeing({{ZPos, {1}}, {ZNeg, {4}}}), kColumns, kRows, kLayers);
    MakeVolume("BOwner:LevelMesh", Seeing({{XPos, {2}}}), kColumns, kRows, kLayers);
    // A third volume whose data was refused: it has no set and no say.
    testing::internal::CaptureStdout();
    OvPackPvsVolume refused = Seeing({});
    refused.m_Grid[3] = int16_t(refused.m_Cells.size());
    MakeVolume("COwner:LevelMesh", refused, kColumns, kRows, kLayers);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[COwner:LevelMesh]"), std::string::npos);
    ASSERT_EQ(m_pLevel->m_PvsData.GetCount(), 3u);
    MakeActiveCamera(OvVector3(1.5f, 0.5f, 1.5f));

    testing::internal::CaptureStdout();
    ASSERT_EQ(Gather(), 1);
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{0, 1, 2, 5}));
    ASSERT_EQ(Gather(), 1);
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{0, 1, 2, 5})) << "the sets are cleared and marked again";
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "PVS section number 40 lies beyond the volume's 32 sections; it is drawn [AOwner:LevelMesh]\n")
        << "reported once, by the first volume asked";
}

TEST_F(PvsGatherTest, TheDistanceTestUsesTheLevelsRowAndColumnFourMinusTheClassForChildlessSections)
{
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    m_Services.m_CullTable = {100, 100, 100, 100, 1, 4, 9, 16};
    // Apex at (0.5, 0.5, 0.5); the centres lie 3.5, 3.5, 3.5, 0.5 and 1.5 along x.
    MakeLevel({{4.0f, 0, 1}, {4.0f, 0, 2}, {4.0f, 0, 2, true}, {1.0f, 0, 4}, {2.0f, 0, 4}});
    MakeVolume("LevelMesh", Seeing({}), kColumns, kRows, kLayers);
    MakeActiveCamera(OvVector3(0.5f, 0.5f, 0.5f));

    struct Case
    {
        int32_t m_iLevel;
        std::vector<uint32_t> m_Expected;
    };
    for (const Case& c : {Case{1, {0, 2, 3}}, Case{0, {0, 1, 2, 3, 4}}, Case{-1, {0, 1, 2, 3, 4}},
                          Case{2, {0, 1, 2, 3, 4}}})
    {
        SCOPED_TRACE(c.m_iLevel);
        m_Services.m_iCullLevel = c.m_iLevel;
        ASSERT_EQ(Gather(), 1);
        EXPECT_EQ(SubmittedIndices(), c.m_Expected);
    }
}

TEST_F(PvsGatherTest, TheWindowManagersDistanceTableKeepsAClassOneSectionFarthest)
{
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    // The window manager's table: row r holds b, 2b, 4b, 8b with b = 100 x 4^r.
    m_Services.m_CullTable.clear();
    for (float b = 100.0f; b <= 25600.0f; b *= 4.0f)
        m_Services.m_CullTable.insert(m_Services.m_CullTable.end(), {b, 2 * b, 4 * b, 8 * b});
    m_Services.m_iCullLevel = 0;
    // Every centre lies 20 units from the apex: squared 400, row 0's third entry.
    MakeLevel({{20.5f, 0, 1}, {20.5f, 0, 2}, {20.5f, 0, 3}, {20.5f, 0, 4}});
    MakeVolume("LevelMesh", Seeing({}), kColumns, kRows, kLayers);
    MakeActiveCamera(OvVector3(0.5f, 0.5f, 0.5f));
    ASSERT_EQ(Gather(), 1);
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{0, 1})) << "800 and 400 keep it; 200 and 100 do not";
}

TEST_F(PvsGatherTest, ASectionWhollyBehindAViewPlaneIsDroppedUnlessCullingIsOffOrTheVolumeHasNoPlanes)
{
    // Ahead of the camera, behind it, and beside it beyond the side planes.
    MakeLevel({{1.5f, 0, 0, false, 10.0f}, {1.5f, 0, 0, false, -10.0f}, {40.0f, 0, 0, false, 10.0f}});
    MakeVolume("LevelMesh", Seeing({}), kColumns, kRows, kLayers);
    OvSgCameraNode* pCamera = MakeActiveCamera(OvVector3(1.5f, 0.5f, 1.5f));
    ASSERT_EQ(Gather(), 1);
    EXPECT_EQ(SubmittedIndices(), std::vector<uint32_t>{0});

    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    ASSERT_EQ(Gather(), 1);
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{0, 1, 2}));
    m_pCameras->m_uiFlags &= ~OV_CAMERA_FLAG_CULLING_OFF;

    pCamera->m_Frustum.m_uiPlaneCount = 0;
    ASSERT_EQ(Gather(), 1);
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(PvsGatherTest, ACameraOutsideEveryGridGathersNothingAndTheDebugDisplaySaysSo)
{
    MakeLevel({{0.5f, 0}, {1.5f, 1}});
    MakeVolume("LevelMesh", Seeing({{ZPos, {1}}}), kColumns, kRows, kLayers);
    MakeActiveCamera(OvVector3(1.5f, 2.5f, 1.5f));
    m_pPvs->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    EXPECT_EQ(Gather(), 0);
    EXPECT_TRUE(m_Submitted.empty());
    const std::vector<OvDebugTextEntry> errors = Texts("Pvs Error:Not In A Cell");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].m_uiColour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(errors[0].m_fX, 700.0f);
    EXPECT_FLOAT_EQ(errors[0].m_fY, 10.0f);
    EXPECT_TRUE(m_Lines.m_Lines.empty());

    // Without the debug flag nothing is drawn; without volumes nothing is asked.
    OvGetDebugTextStandIn().m_Entries.clear();
    m_pPvs->m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
    EXPECT_EQ(Gather(), 0);
    EXPECT_TRUE(OvGetDebugTextStandIn().m_Entries.empty());
}

TEST_F(PvsGatherTest, TheDebugDisplayBoxesEachFoundCellAndNamesItsVolumeCellAndCount)
{
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    MakeLevel({{0.5f, 1}, {1.5f, 2}, {2.5f, 3}});
    // The first volume lies elsewhere; the second and third hold the camera.
    MakeVolume("AOwner:LevelMesh", Seeing({{ZPos, {1}}}), kColumns, kRows, kLayers, {50, 0, 0});
    MakeVolume("BOwner:LevelMesh", Seeing({{ZPos, {1, 2}}}), kColumns, kRows, kLayers);
    MakeVolume("COwner:LevelMesh", Seeing({{XNeg, {3}}, {ZNeg, {2}}}), kColumns, kRows, kLayers, {1, 0, 0});
    MakeActiveCamera(OvVector3(2.5f, 1.5f, 0.5f));
    m_pPvs->m_uiBaseFlags |= Bnf_ActiveDebugRender;
    ASSERT_EQ(Gather(), 1);
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{0, 1, 2}));

    const std::vector<OvDebugTextEntry>& texts = OvGetDebugTextStandIn().m_Entries;
    std::vector<std::string> lines;
    for (const OvDebugTextEntry& entry : texts)
    {
        if (entry.m_Text.rfind("Volume[", 0) == 0)
        {
            EXPECT_EQ(entry.m_uiColour, 0xFFFFFFFFu);
            EXPECT_FLOAT_EQ(entry.m_fX, 700.0f);
            EXPECT_FLOAT_EQ(entry.m_fY, 500.0f + 15.0f * float(lines.size()));
            lines.push_back(entry.m_Text);
        }
    }
    // Grid positions: (2, 1, 0) -> 18 in the second volume, (1, 1, 0) -> 17 in the third.
    EXPECT_EQ(lines, (std::vector<std::string>{"Volume[1] Cell[18], Visible Sections[2]",
                                               "Volume[2] Cell[17], Visible Sections[1]"}));
    ASSERT_EQ(m_Lines.m_Lines.size(), 24u) << "one twelve-line box per found cell";
    for (const OvRecordingLineSink::Line& line : m_Lines.m_Lines)
        EXPECT_EQ(line.m_uiColour, 0xFFFF0000u);
    float fMinX = 1e9f;
    for (uint32_t i = 0; i < 12; ++i)
        fMinX = std::min({fMinX, m_Lines.m_Lines[i].m_A.x, m_Lines.m_Lines[i].m_B.x});
    EXPECT_FLOAT_EQ(fMinX, 2.0f) << "the first box is the second volume's cell";
}

TEST_F(PvsGatherTest, TheEntityRenderSubmitsThroughTheSetsWhileTheManagerIsEnabled)
{
    m_pWindow->m_uiBaseFlags &= ~Bnf_ResetPending;
    m_pCameras->m_uiFlags |= OV_CAMERA_FLAG_CULLING_OFF;
    OvSgEntityNode* pEntity = MakeLevel({{0.5f, 1}, {1.5f, 2}, {2.5f, 0}});
    MakeVolume("LevelMesh", Seeing({{ZPos, {2}}}), kColumns, kRows, kLayers);
    MakeActiveCamera(OvVector3(1.5f, 0.5f, 1.5f));
    m_Submitted.clear();
    pEntity->Render();
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{1, 2}));

    m_pPvs->m_uiBaseFlags &= ~Bnf_Enabled;
    m_Submitted.clear();
    pEntity->Render();
    EXPECT_EQ(SubmittedIndices(), (std::vector<uint32_t>{0, 1, 2})) << "the ordinary walk";
}
