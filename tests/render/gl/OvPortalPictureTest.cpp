// The portal walk, end to end: two areas built in code meet at a doorway, the
// camera stands in the near one, the far one holds a single mesh behind the
// doorway. The real window layer opens a 64 x 64 window on the platform layer,
// the scene is drawn for a few frames (one frame late) and the back-buffer
// target is read back. With the doorway linked the far mesh shows through it;
// with the far area's doorway somewhere else nothing of that area is drawn.
//
// The picture is drawn with the fallback program pair (no shader cache): it
// draws texture times vertex colour into the back-buffer target.
//
// The scene, seen by the default camera at the origin looking down +z with 60
// degree fields of view on a square window; a point (x, y, z) lands at pixel
// 32 + 32 (-x, y) / (z tan 30), OpenGL's y up:
//   "Near" area: the camera; box x, y -10..10, z -10..5; a marker quad at z 4,
//          x -2.5..-1.5, y -0.5..0.5 (pixels x 52.8-64, y 25-39), magenta.
//   Doorway: the square x, y -1..1 in the plane z = 5 (pixels 20.9-43.1).
//   "Far" area: box x, y -10..10, z 5..20; a quad at z 10, x, y -2..2 (pixels
//          20.9-43.1, the doorway's own outline), green.
// The OpenGL path has no stencil buffer, so the portal punch only touches depth
// and the far mesh is not trimmed to the doorway; the probes stay inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvPictureTestFixture.h"
#ifdef OV_TEST_REAL_PRIM_BATCHER
// The render/debug tests run this file again with the prim manager open, so the
// punch quad goes through the real batcher and its built-in material.
#include "render/debug/OvDebugPictureTestFixture.h"
using OvPortalPictureBase = OvPrimPictureBase;
#else
using OvPortalPictureBase = OvPictureTest;
#endif
#include "render/OvAreaPortal.h"
#include "render/OvAreaRecords.h"
#include "render/OvDefAreaNode.h"
#include "render/OvPortalManager.h"
#include "render/OvSgAreaNode.h"
#include "tools/pack/OvPackLevelImage.h"

namespace
{
constexpr float kDoorZ = 5.0f;

const Rgb kFarGreen{40, 200, 60};
const Rgb kNearMagenta{200, 40, 180};
const Rgb kClearGrey{162, 162, 162};

// A square doorway x, y -1..1 in the plane z = fZ. Facing -z (towards the near
// side) the corners run so that (c1 - c0) x (c2 - c1) points along -z; facing +z
// they run the other way round, so the two frames of a pair at one place map
// the camera onto itself.
OvAreaPortalRecord Doorway(float fZ, bool bFacingMinusZ)
{
    const float aMinus[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};   // (x, y)
    const float aPlus[4][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    const auto& corners = bFacingMinusZ ? aMinus : aPlus;
    OvAreaPortalRecord record{};
    for (int c = 0; c < 4; ++c)
    {
        record.m_afCorners[c][0] = corners[c][0];
        record.m_afCorners[c][1] = corners[c][1];
        record.m_afCorners[c][2] = fZ;
    }
    return record;
}
}  // namespace

// The far doorway at the near one's place links the pair; one unit further on
// it has no partner, and an area with portals is drawn only through the walk.
struct PortalPictureCase
{
    const char* m_pcWhat;
    float m_fFarDoorZ;
    bool m_bLinked;
    Rgb m_InDoorway;
};
void PrintTo(const PortalPictureCase& c, std::ostream* pOut)
{
    *pOut << c.m_pcWhat;
}

class PortalPictureTest : public OvPortalPictureBase, public ::testing::WithParamInterface<PortalPictureCase>
{
protected:
    void SetUp() override
    {
        OvPortalPictureBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The walk runs once per window and frame; a window of an earlier test may
        // have had this one's address and frame number.
        m_pPortals = OvPortalManager::Get();
        ASSERT_NE(m_pPortals, nullptr);
        ResetPortalStamps();
        ASSERT_TRUE(m_pPortals->m_uiBaseFlags & Bnf_Enabled);
    }

    void TearDown() override
    {
        OvPortalPictureBase::TearDown();
        ResetPortalStamps();
    }

    void ResetPortalStamps()
    {
        if (!m_pPortals)
            return;
        m_pPortals->m_pWindowStamp = nullptr;
        m_pPortals->m_uiFrameStamp = 0xffffffu;
    }

    // An area of a definition built in code with one doorway, in the scene, its
    // box as given.
    OvSgAreaNode* MakeArea(const char* pcName, const OvAreaPortalRecord& door, const OvVector3& boxMin,
                           const OvVector3& boxMax)
    {
        OvDefAreaHeader header;
        header.SetNameText(pcName);
        // The flags an exported area carries: enabled, rendered, updated.
        header.m_uiBaseFlags = Bnf_BaseDefault;
        header.m_uiPortalCount = 1;
        header.m_PortalRecords = {door};
        auto* pDef = static_cast<OvDefAreaNode*>(header.CreateDefNode());
        pDef->SetChunkHeader(nullptr);
        pDef->AddRef();
        m_Held.push_back(pDef);
        // Instantiating runs the area's run-time set-up, which links its doorway.
        auto* pArea = static_cast<OvSgAreaNode*>(pDef->CreateInstance(0, pcName, m_pScene, 0));
        m_Instances.push_back(pArea);
        pArea->m_uiBaseFlags &= ~Bnf_ResetPending;
        pArea->AddSectionBox(OvBoundingBox(boxMin, boxMax));
        return pArea;
    }

    // The two meshes loaded through the loader; the scene, window and camera; the
    // near area with the camera and the marker, the far area (doorway at
    // fFarDoorZ) with the far mesh.
    void BuildScene(float fFarDoorZ)
    {
        OvLevelImageBuilder level;
        level.m_Textures = {{"PortalPicture_Tex_White", 4, 4, false, OvRGBA(255, 255, 255, 255)}};
        level.m_Materials = {{"PortalPicture_Mat", 0, false, true}};
        const float afMarker[4][3] = {{-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f},
                                      {-0.5f, -0.5f, 0.0f}};
        const float afFar[4][3] = {{-2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {2.0f, -2.0f, 0.0f},
                                   {-2.0f, -2.0f, 0.0f}};
        OvLevelMesh marker = OvLevelMesh::Quad("PortalPicture_NearMarker", afMarker,
                                               OvRGBA(kNearMagenta.r, kNearMagenta.g, kNearMagenta.b, 255), 0);
        marker.m_afPosition[0] = -2.0f;
        marker.m_afPosition[2] = 4.0f;
        OvLevelMesh farMesh = OvLevelMesh::Quad("PortalPicture_FarMesh", afFar,
                                                OvRGBA(kFarGreen.r, kFarGreen.g, kFarGreen.b, 255), 0);
        farMesh.m_afPosition[2] = 10.0f;
        level.m_Meshes = {marker, farMesh};
        OvImageWriter writer;
        ASSERT_TRUE(level.Build(writer)) << level.GetError();
        std::string message;
        ASSERT_NE(OvTestLoadImageFile(writer, m_Folder, "PortalPicture", m_Roots, &message), nullptr) << message;

        MakeSceneAndWindow("PortalPictureScene", "PortalPictureWindow");

        m_pNear = MakeArea("PortalPicture_Near", Doorway(kDoorZ, true), OvVector3(-10, -10, -10),
                           OvVector3(10, 10, kDoorZ));
        m_pFar = MakeArea("PortalPicture_Far", Doorway(fFarDoorZ, false), OvVector3(-10, -10, kDoorZ),
                          OvVector3(10, 10, 20));
        // The camera's area is found by its box: the near one only.
        ASSERT_EQ(m_pNear->ContainsPoint(OvVector3()), 1);
        ASSERT_EQ(m_pFar->ContainsPoint(OvVector3()), 0);

        PlaceMesh("PortalPicture_NearMarker", m_pNear);
        PlaceMesh("PortalPicture_FarMesh", m_pFar);
    }

    OvPortalManager* m_pPortals = nullptr;
    OvSgAreaNode* m_pNear = nullptr;
    OvSgAreaNode* m_pFar = nullptr;
};

const PortalPictureCase kPortalPictureCases[] = {
    {"Linked", kDoorZ, true, kFarGreen},
    {"FarDoorwayElsewhere", kDoorZ + 1.0f, false, kClearGrey},
};

TEST_P(PortalPictureTest, TheFarMeshShowsThroughTheDoorwayOnlyWhenItIsLinked)
{
    const PortalPictureCase& c = GetParam();
    BuildScene(c.m_fFarDoorZ);
    ASSERT_EQ(m_pNear->GetAreaDefinition()->GetPortal(0)->m_uiLinked, c.m_bLinked ? 1u : 0u);
    ASSERT_EQ(m_pFar->GetAreaDefinition()->GetPortal(0)->m_uiLinked, c.m_bLinked ? 1u : 0u);

    RunFrames(3);
    const Frame frame = ReadBackBufferTarget();
    // The walk started from the camera's area and drew it: its marker is there
    // either way, and the clear colour beside it.
    EXPECT_EQ(m_pCameras->GetDefaultCamera()->GetCurrentArea(), m_pNear);
    EXPECT_EQ(m_pNear->GetAreaDefinition()->GetPortal(0)->m_uiSeen, c.m_bLinked ? 1u : 0u);
    struct Probe
    {
        const char* m_pcWhat;
        int32_t m_iX, m_iY;
        Rgb m_Expected;
    };
    const Probe aProbes[] = {
        {"doorway centre", 32, 32, c.m_InDoorway},
        {"doorway, near its lower left corner", 23, 23, c.m_InDoorway},
        {"doorway, near its upper right corner", 41, 41, c.m_InDoorway},
        {"near marker", 58, 32, kNearMagenta},
        {"clear colour", 10, 10, kClearGrey},
    };
    for (const Probe& p : aProbes)
    {
        const Rgb got = frame.At(p.m_iX, p.m_iY);
        EXPECT_TRUE(NearRgb(got, p.m_Expected))
            << p.m_pcWhat << " at (" << p.m_iX << ", " << p.m_iY << "): got " << got << ", expected " << p.m_Expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Doorways, PortalPictureTest, ::testing::ValuesIn(kPortalPictureCases),
                         [](const ::testing::TestParamInfo<PortalPictureCase>& info) { return info.param.m_pcWhat; });
