// Reflectors and render-target entities headless: their set-up through the
// stand-in window services, when they queue their windows, the reflection
// camera against a reference computed here from plain mirror geometry, and
// their release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/OvTestTextureCreate.h"
#include "render/OvAreaTestFixture.h"
#include "render/OvBlitManager.h"
#include "render/OvReflectorNodes.h"
#include "render/OvRenderTargetNodes.h"
#include "render/OvResEntity.h"
#include "runtime/OvApp.h"
#include "runtime/OvTextureCreateInterface.h"
#include "tools/pack/OvPackViewEntities.h"
#include "world/OvSgCameraNode.h"

// Opens AdvanceRequest to the tests. The chunk tests define a class of the same name; if both
// files are linked into one program, the one-definition rule requires the two to stay the same
// token for token.
class OvReflectorTestAccess
{
public:
    static void Advance(OvSgReflectorNode& reflector, float fDelta) { reflector.AdvanceRequest(fDelta); }
};

namespace
{
struct Vec
{
    double x, y, z;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double f) const { return {x * f, y * f, z * f}; }
    double Dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
};

Vec ToVec(const OvVector3& v)
{
    return {v.x, v.y, v.z};
}

// Where a point appears in the camera's picture: normalised device x and y.
void Project(const OvMatrix44& viewProjection, const Vec& p, double& rX, double& rY)
{
    // Points are row vectors with w 1, multiplied from the left of the matrix. The divide by
    // clip.w follows, so callers must pass points for which it is not 0.
    const OvVector4 clip = TransformVector4(OvVector4(float(p.x), float(p.y), float(p.z), 1.0f), viewProjection);
    rX = clip.x / clip.w;
    rY = clip.y / clip.w;
}

// The shear H the reflection camera's view applies in the mirror's space: the
// view is Z^-1 x V0 with Z = W^-1 x H x W and V0 the look-at whose inverse is
// the camera's frame with its first row negated back; H's row 2 carries F, G.
void ShearOf(const OvSgCameraNode& camera, const OvMatrix44& mirror, double& rF, double& rG)
{
    // Starts from the camera's world matrix in the current frame buffer slot. That frame is stored
    // mirrored, so row 0 is negated again before it can serve as the inverse of V0.
    OvMatrix44 lookAtInverse = camera.GetWorldMatrix(FrameBufferIndex.load());
    for (int c = 0; c < 3; ++c)
        lookAtInverse.m[0][c] = -lookAtInverse.m[0][c];
    OvMatrix44 mirrorInverse;
    OvSgTransformNode::AffineInverse(mirror, mirrorInverse);
    // With V = Z^-1 x V0, the product V x V0^-1 leaves Z^-1 = W^-1 x H^-1 x W, and putting W
    // before it and W^-1 behind it leaves H^-1.
    const OvMatrix44 shearInverse = mirror * (camera.m_View * lookAtInverse) * mirrorInverse;
    // Apart from the two shear entries the result must be the identity; a wrong frame, a scale or
    // a shift in the view shows up here and not as an odd F or G.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(r == 2 && c < 2))
            {
                EXPECT_NEAR(shearInverse.m[r][c], r == c ? 1.0 : 0.0, 1e-4) << r << ", " << c;
            }
    // The inverse of this shear has the same two entries with the opposite sign, hence the minus.
    rF = -shearInverse.m[2][0];
    rG = -shearInverse.m[2][1];
}
}  // namespace

// Fixture that supplies by hand what a reflector or render target looks up elsewhere: a current
// window, a material whose stage 0 gives a texture, a texture service and an active camera. The
// Make functions build definitions straight from headers, without an image.
class ViewEntityTest : public OvAreaTest
{
protected:
    void SetUp() override
    {
        OvAreaTest::SetUp();
        m_Material.m_uiExtFlags |= Bnf_Static;
        m_Texture.m_uiExtFlags |= Bnf_Static;
        m_Texture.SetName("MirrorTexture");
        // The access object is a member of this fixture but is registered globally, so TearDown
        // has to take it out again before the fixture is destroyed.
        OvSetMaterialStageAccess(&m_Stages);
        m_pCurrent = UseStandInWindow();
        m_pCurrent->m_uiFlags = 0x400u;
        m_Textures.m_bUsedRecently = 1;
        m_pEntities->m_uiEnableReflectors = 1;
        m_App.m_fFrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // Both references go before the base tear-down: the stage access points into this object,
        // and the active camera may be m_pEye, which is in the fixture's keeping.
        OvSetMaterialStageAccess(nullptr);
        m_pCameras->SetActiveCamera(nullptr);
        OvAreaTest::TearDown();
    }

    // A four-vertex quad in the x-y plane from (x0, y0) to (x1, y1), normal +z,
    // grey vertex colours, its packet drawn with the view material.
    OvResEntity* MakeQuadMesh(float x0, float y0, float x1, float y1)
    {
        auto* pMesh = new OvResEntity;
        FillSections(*pMesh, {{OvVector3(x0, y0, 0), OvVector3(x1, y1, 0), -1, -1, 0, {&m_Material}}});
        pMesh->m_Bounds.m_LocalMin = pMesh->m_Bounds.m_WorldMin = OvVector3(x0, y0, 0);
        pMesh->m_Bounds.m_LocalMax = pMesh->m_Bounds.m_WorldMax = OvVector3(x1, y1, 0);
        // Order matters: vertex 0 to 1 runs along x and vertex 0 to 2 along y, the two edges from
        // which a render target takes its quad's width and height.
        const float afCorners[4][2] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}};
        std::vector<float> positions, normals;
        for (const auto& c : afCorners)
        {
            positions.insert(positions.end(), {c[0], c[1], 0.0f, 1.0f});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f, 0.0f});
        }
        // A stream is held as a byte vector, so the floats are copied out as raw bytes.
        const auto Bytes = [](const std::vector<float>& v) {
            const auto* p = reinterpret_cast<const uint8_t*>(v.data());
            return std::vector<uint8_t>(p, p + v.size() * sizeof(float));
        };
        pMesh->m_aStreams[OV_STREAMS_POSITION].push_back(Bytes(positions));
        pMesh->m_aStreams[OV_STREAMS_NORMAL].push_back(Bytes(normals));
        // Sixteen bytes are four vertices of four bytes. They are grey, not white, so that the
        // set-up's change to 0xFF can be seen.
        pMesh->m_aStreams[OV_STREAMS_COLOUR].push_back(std::vector<uint8_t>(16, 0x80));
        pMesh->m_uiVertexCount = 4;
        return pMesh;
    }

    // Builds a definition by filling a header directly. A null pMesh leaves it without an
    // associated node, which is how the queueing test gets its case without a mesh.
    OvDefReflectorNode* MakeReflectorDefinition(uint32_t uiFlags, OvResEntity* pMesh)
    {
        OvDefReflectorHeader header;
        header.SetNameText("Mirror");
        header.m_uiBaseFlags = Bnf_BaseDefault;
        header.m_uiViewWord = uiFlags;
        header.m_Fog.FogNear = 4.0f;
        header.m_Fog.FogFar = 40.0f;
        auto* pDef = static_cast<OvDefReflectorNode*>(header.CreateDefNode());
        pDef->SetChunkHeader(nullptr);
        pDef->AddRef();
        Keep(pDef);
        if (pMesh)
            pDef->SetAssociatedNode(pMesh);
        return pDef;
    }

    OvSgReflectorNode* MakeReflector(OvDefReflectorNode* pDef, const char* pcName = "Glass")
    {
        auto* pReflector = dynamic_cast<OvSgReflectorNode*>(pDef->CreateInstance(0, pcName, nullptr, 0));
        Keep(pReflector);
        pReflector->m_uiBaseFlags &= ~Bnf_ResetPending;
        return pReflector;
    }

    // The two angles differ, and fog and scatter get values of their own, so that the camera and
    // window checks can tell which field went where.
    OvDefRenderTargetNode* MakeTargetDefinition(uint32_t uiWord, OvResEntity* pMesh)
    {
        OvDefRenderTargetHeader header;
        header.SetNameText("Monitor");
        header.m_uiBaseFlags = Bnf_BaseDefault;
        header.m_uiViewWord = uiWord;
        header.m_afProjection[0] = 40.0f;
        header.m_afProjection[1] = 70.0f;
        header.m_afProjection[2] = 0.5f;
        header.m_afProjection[3] = 250.0f;
        header.m_Fog.FogFar = 30.0f;
        header.m_Fog.FogColour.g = 0.5f;
        header.m_Scatter.RaylieghHeight = 6.0f;
        header.m_Scatter.MieScatterParams.z = 0.25f;
        auto* pDef = static_cast<OvDefRenderTargetNode*>(header.CreateDefNode());
        pDef->SetChunkHeader(nullptr);
        pDef->AddRef();
        Keep(pDef);
        if (pMesh)
            pDef->SetAssociatedNode(pMesh);
        return pDef;
    }

    OvSgRenderTargetNode* MakeTarget(OvDefRenderTargetNode* pDef)
    {
        auto* pTarget = dynamic_cast<OvSgRenderTargetNode*>(pDef->CreateInstance(0, "Screen", nullptr, 0));
        Keep(pTarget);
        pTarget->m_uiBaseFlags &= ~Bnf_ResetPending;
        return pTarget;
    }

    // An active camera at the position looking along the direction.
    OvSgCameraNode* AimCamera(const OvVector3& at, const OvVector3& target)
    {
        // One camera serves a whole test: the first call makes it, later calls move it. Its far
        // plane of 500 is checked again on the reflection camera.
        if (!m_pEye)
        {
            m_pEye = Keep(new OvSgCameraNode);
            m_pEye->AddRef();
            m_pEye->FarZ = 500.0f;
        }
        // target is a point, not a direction: from (0, 0, 10) to the origin the camera looks along
        // -z. With +y as the up vector, eye and target must not lie on one vertical line.
        OvMatrix44 view;
        EXPECT_EQ(BuildLookAtMatrix(view, at, target, OvVector3(0, 1, 0)), 1);
        OvMatrix44 world;
        OvSgTransformNode::AffineInverse(view, world);
        world.SetTranslation(at);
        m_pEye->WorldMatrix() = world;
        m_pCameras->SetActiveCamera(m_pEye);
        return m_pEye;
    }

    static OvBuiltInAreaWindow* StandIn(OvWindowDisplayLists* pWindow)
    {
        return dynamic_cast<OvBuiltInAreaWindow*>(pWindow);
    }

    uint32_t Submitted() const { return m_pCurrent->GetSubmittedNodeCount(0); }

    OvTestTextureCreate m_Textures;
    OvNodeBase m_Material;
    OvNodeBase m_Texture;
    class Stages : public OvMaterialStageAccess
    {
    public:
        explicit Stages(ViewEntityTest* pTest) : m_pTest(pTest) {}
        OvNodeBase* GetStageTexture(OvNodeBase* pMaterial, uint32_t uiStage) const override
        {
            // Answers for one material and one stage, so a set-up that asks with another material
            // or stage ends up without a texture.
            return pMaterial == &m_pTest->m_Material && uiStage == 0 ? &m_pTest->m_Texture : nullptr;
        }
        ViewEntityTest* m_pTest;
    } m_Stages{this};
    OvBuiltInAreaWindow* m_pCurrent = nullptr;
    OvSgCameraNode* m_pEye = nullptr;
};

// --- Reflectors ------------------------------------------------------------------------------

TEST_F(ViewEntityTest, AReflectorSizesItselfFromItsMeshAndMakesItsCamerasAndWindow)
{
    // The quad is off centre in y: its height is 2.5 with edges at -1 and 1.5, so a half height
    // read from one corner would give 1 or 1.5 and not 1.25.
    OvResEntity* pMesh = MakeQuadMesh(-2.0f, -1.0f, 2.0f, 1.5f);
    OvDefReflectorNode* pDef = MakeReflectorDefinition(OvPackReflectorFlags(false, 2, 0), pMesh);
    OvSgReflectorNode* pReflector = MakeReflector(pDef);

    EXPECT_FLOAT_EQ(pReflector->m_fWidth, 4.0f);
    EXPECT_FLOAT_EQ(pReflector->m_fHeight, 2.5f);
    EXPECT_FLOAT_EQ(pReflector->m_fHalfWidth, 2.0f);
    EXPECT_FLOAT_EQ(pReflector->m_fHalfHeight, 1.25f);
    EXPECT_EQ(pReflector->m_afPlaneNormal[2], 1.0f);
    EXPECT_EQ(pMesh->m_aStreams[OV_STREAMS_COLOUR][0], std::vector<uint8_t>(16, 0xFF)) << "white vertices";
    EXPECT_GE(pMesh->m_uiUploadCount, 1u) << "uploaded again";
    EXPECT_EQ(pReflector->m_pTexture, &m_Texture);

    OvSgCameraNode* pCamera = pReflector->GetReflectionCamera();
    ASSERT_NE(pCamera, nullptr);
    EXPECT_STREQ(pCamera->GetName(), "OvReflectorCamera");
    EXPECT_EQ(pCamera->m_bOwnerUpdated, 1u);
    EXPECT_FLOAT_EQ(pCamera->m_fAspect, 1.0f);
    EXPECT_FLOAT_EQ(pCamera->NearZ, 0.1f);
    ASSERT_NE(pReflector->m_pSpareCamera, nullptr);
    EXPECT_STREQ(pReflector->m_pSpareCamera->GetName(), "OvReflectorCamera");
    EXPECT_EQ(pReflector->m_pSpareCamera->m_bOwnerUpdated, 0u);
    EXPECT_FLOAT_EQ(pReflector->m_pSpareCamera->m_fAspect, 0.75f);
    EXPECT_FLOAT_EQ(pReflector->m_pSpareCamera->GetLocalMatrix()->m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(pReflector->m_pSpareCamera->GetLocalMatrix()->m[3][2], -5.0f);

    OvBuiltInAreaWindow* pWindow = StandIn(pReflector->GetWindow());
    ASSERT_NE(pWindow, nullptr);
    EXPECT_STREQ(pWindow->GetName(), "OvRelectorWindow_Glass");
    // NormalRender, CubeEnvRender, RenderTargetRender, ReflectorRender, ClearColourRGBA.
    EXPECT_EQ(pWindow->m_uiFlags & 0x781u, 0x781u);
    EXPECT_EQ(pWindow->m_uiFlags & (0x10u | 0x2000u), 0u) << "neither bit 4 nor AllowOvRosDebugCamera";
    EXPECT_NE(pWindow->m_uiBaseFlags & 0x20000u, 0u) << "AuxiliaryView";
    EXPECT_EQ(pWindow->m_pActiveCamera, pCamera);
    EXPECT_EQ(pWindow->m_pRenderTarget, &m_Texture);
    EXPECT_FLOAT_EQ(pWindow->m_Fog.FogFar, pReflector->m_State.m_Fog.FogFar) << "the instance's fog at Init";
    EXPECT_FLOAT_EQ(pWindow->m_Fog.FogNear, 4.0f);
}

TEST_F(ViewEntityTest, TheNamedCameraTakesTheDefinitionsNameAndGoesWithTheReflector)
{
    // The named camera comes from the application's create-by-class-name.
    OvApp app;
    app.m_pFirstManager = m_pCameras.get();
    // The list of managers ends with the camera manager, so a create by class name has no other
    // manager to go to.
    m_pCameras->m_pNextManager = nullptr;
    if (m_pCameras->GetClasses().GetCount() == 0)
        m_pCameras->AddClass(&OvSgCameraNode::s_Rtti);
    OvDefReflectorNode* pDef = MakeReflectorDefinition(OvPackReflectorFlags(false, 1, 0), MakeQuadMesh(-1, -1, 1, 1));
    OvSgReflectorNode* pReflector = MakeReflector(pDef);
    auto* pNamed = dynamic_cast<OvSgCameraNode*>(pReflector->m_pNamedCamera);
    ASSERT_NE(pNamed, nullptr);
    EXPECT_STREQ(pNamed->GetName(), "Mirror");

    // RemoveFromTree detaches it and drops its held area.
    OvSgNode parent;
    // parent and area are locals that take part in reference counting, so the test holds a
    // reference to each; otherwise the last release could try to delete a stack object.
    parent.AddRef();
    parent.AddChild(pNamed);
    OvSgNode area;
    area.AddRef();
    pNamed->SetCurrentArea(&area);
    // An extra reference keeps the camera readable after the reflector has let go of it; the count
    // of 1 further down is this one.
    pNamed->AddRef();
    pReflector->RemoveFromTree(1, 0);
    EXPECT_EQ(pNamed->GetParent(), nullptr);
    EXPECT_EQ(pNamed->GetCurrentArea(), nullptr);
    EXPECT_EQ(area.GetRefCount(), 1);

    // Releasing the resources lets go of the named camera, the window and both
    // reflection cameras.
    OvSgCameraNode* pCamera = pReflector->GetReflectionCamera();
    pCamera->AddRef();
    pReflector->DeleteRuntimeData();
    EXPECT_EQ(pReflector->m_pNamedCamera, nullptr);
    EXPECT_EQ(pReflector->GetWindow(), nullptr);
    EXPECT_EQ(pReflector->GetReflectionCamera(), nullptr);
    EXPECT_EQ(pReflector->m_pSpareCamera, nullptr);
    EXPECT_EQ(pNamed->GetRefCount(), 1) << "only the test's reference";
    EXPECT_EQ(pCamera->GetRefCount(), 2) << "the test's and the camera manager's list";
    OvNodeBase::Release(pNamed);
    OvNodeBase::Release(pCamera);
    parent.RemoveFromTree(1, 0);
}

TEST_F(ViewEntityTest, CreatingAndDeletingReflectorsTwiceLeavesNothingBehind)
{
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        OvDefReflectorNode* pDef =
            MakeReflectorDefinition(OvPackReflectorFlags(false, 2, 0), MakeQuadMesh(-1, -1, 1, 1));
        OvSgReflectorNode* pReflector = MakeReflector(pDef);
        AimCamera(OvVector3(0, 0, 10), OvVector3());
        pReflector->Update();
        pReflector->Render();
        // The list is not emptied between rounds, so the count is 1 after the first and 2 after
        // the second.
        EXPECT_EQ(Submitted(), uint32_t(iRound + 1));
        // The instance goes before its definition, because it was created from that definition and
        // refers to it.
        for (OvNodeBase* pNode : {static_cast<OvNodeBase*>(pReflector), static_cast<OvNodeBase*>(pDef)})
        {
            // Takes the node out of the fixture's list, so that tear-down does not release it a
            // second time. Both nodes went through Keep, so find does not return end, which erase
            // must not be given.
            m_Owned.erase(std::find(m_Owned.begin(), m_Owned.end(), pNode));
            if (pNode == pReflector)
                pReflector->RemoveFromTree(1, 0);
            OvNodeBase::Release(pNode);
        }
        m_App.FlushDeferred();
    }
}

TEST_F(ViewEntityTest, AReflectorQueuesItsWindowOnlyWhenEverythingAllowsIt)
{
    struct Case
    {
        const char* m_pcWhat;
        bool m_bAuxiliary;
        uint32_t m_uiEnable;
        bool m_bMesh;
        int m_bUsed;
        uint32_t m_uiSubmitted;
    };
    // The first case meets all conditions; each of the others breaks exactly one of them, so a
    // failure names the condition.
    for (const Case& c : {Case{"due", false, 1, true, 1, 1}, Case{"inside an auxiliary view", true, 1, true, 1, 0},
                          Case{"reflectors off", false, 0, true, 1, 0}, Case{"no mesh", false, 1, false, 1, 0},
                          Case{"texture off screen", false, 1, true, 0, 0}})
    {
        SCOPED_TRACE(c.m_pcWhat);
        m_pCurrent->EmptySubmittedNodes(0);
        m_pCurrent->m_uiBaseFlags = c.m_bAuxiliary ? 0x20000u : 0u;
        // The window being drawn clears to a dark blue the reflection takes over.
        m_pCurrent->m_uiClearColour = 0xFF102040u;
        // The float colour is no exact conversion of the packed one: 0x10 / 255 is about 0.0627,
        // not 0.0625. The checks below thus see whether both are copied or one is computed from
        // the other.
        m_pCurrent->m_afClearColour[0] = 0.0625f;
        m_pCurrent->m_afClearColour[1] = 0.125f;
        m_pEntities->m_uiEnableReflectors = c.m_uiEnable;
        m_Textures.m_bUsedRecently = c.m_bUsed;
        OvDefReflectorNode* pDef =
            MakeReflectorDefinition(OvPackReflectorFlags(false, 2, 0), c.m_bMesh ? MakeQuadMesh(-1, -1, 1, 1) : nullptr);
        OvSgReflectorNode* pReflector = MakeReflector(pDef);
        AimCamera(OvVector3(0, 0, 10), OvVector3());
        pReflector->Update();
        pReflector->Render();
        EXPECT_EQ(Submitted(), c.m_uiSubmitted);
        if (c.m_uiSubmitted)
        {
            EXPECT_EQ(m_pCurrent->GetSubmittedNode(0, 0), pReflector->GetWindow()->GetWindowNode());
            OvBuiltInAreaWindow* pWindow = StandIn(pReflector->GetWindow());
            // Where the room shows its clear colour (its sky), so does the mirror.
            EXPECT_EQ(pWindow->m_uiClearColour, 0xFF102040u) << "the drawing window's clear colour";
            EXPECT_EQ(pWindow->m_afClearColour[0], 0.0625f);
            EXPECT_EQ(pWindow->m_afClearColour[1], 0.125f);
            EXPECT_EQ(pWindow->m_pSceneRoots, &m_pCurrent->m_OwnScenes);
            EXPECT_EQ(pReflector->m_uiRenderRequest, 0u);
        }
    }
    m_pCurrent->m_uiBaseFlags = 0;
    m_pEntities->m_uiEnableReflectors = 1;

    // A request made while the texture is off screen waits for it.
    m_pCurrent->EmptySubmittedNodes(0);
    OvSgReflectorNode* pOnce =
        MakeReflector(MakeReflectorDefinition(OvPackReflectorFlags(false, 1, 0), MakeQuadMesh(-1, -1, 1, 1)));
    m_Textures.m_bUsedRecently = 0;
    // Update uses up mode 1 on its first pass, but the request stays at 1, because Render clears
    // it when the window is queued and not before.
    for (int i = 0; i < 3; ++i)
    {
        pOnce->Update();
        pOnce->Render();
    }
    EXPECT_EQ(Submitted(), 0u);
    m_Textures.m_bUsedRecently = 1;
    for (int i = 0; i < 3; ++i)
    {
        pOnce->Update();
        pOnce->Render();
    }
    EXPECT_EQ(Submitted(), 1u) << "served once, the first frame it is on screen";
    pOnce->Reset(nullptr);
    pOnce->Update();
    pOnce->Render();
    EXPECT_EQ(Submitted(), 2u) << "and once more after a reset";
}

TEST_F(ViewEntityTest, WithTwoWindowsInAFrameTheReflectionGoesOnlyIntoTheFirst)
{
    OvSgReflectorNode* pReflector =
        MakeReflector(MakeReflectorDefinition(OvPackReflectorFlags(false, 2, 0), MakeQuadMesh(-1, -1, 1, 1)));
    AimCamera(OvVector3(0, 0, 10), OvVector3());
    auto* pSecond = new OvBuiltInAreaWindow;
    pSecond->AddRef();
    pSecond->m_uiFlags = 0x400u;
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        // One Update per frame but two Renders: the first Render serves the request and clears it,
        // and the second finds none.
        pReflector->Update();
        m_Services.m_pCurrentWindow = m_pCurrent;
        pReflector->Render();
        m_Services.m_pCurrentWindow = pSecond;
        pReflector->Render();
    }
    m_Services.m_pCurrentWindow = m_pCurrent;
    EXPECT_EQ(Submitted(), 2u);
    EXPECT_EQ(pSecond->GetSubmittedNodeCount(0), 0u);
    OvNodeBase::Release(pSecond);
}

TEST_F(ViewEntityTest, TheReflectionCameraSeesWhatTheEyeSeesInTheMirror)
{
    // A 4 x 3 mirror at the origin facing +z.
    OvSgReflectorNode* pReflector =
        MakeReflector(MakeReflectorDefinition(OvPackReflectorFlags(false, 2, 0), MakeQuadMesh(-2.0f, -1.5f, 2.0f, 1.5f)));
    // K is the eye mirrored in the plane z = 0, T the camera's place straight behind the mirror's
    // centre. F and G follow as K.x / K.z and K.y / K.z: for the eye (3, 0, 10), F is 3 / -10 =
    // -0.3.
    struct Case
    {
        OvVector3 m_Eye;
        Vec m_K;
        Vec m_T;
        double m_fF, m_fG;
    };
    // K, T, F and G from tools/reference/reflection_camera.py.
    for (const Case& c : {Case{OvVector3(0, 0, 10), {0, 0, -10}, {0, 0, -10}, 0.0, 0.0},
                          Case{OvVector3(3, 0, 10), {3, 0, -10}, {0, 0, -10}, -0.3, 0.0},
                          Case{OvVector3(-2, 4, 6), {-2, 4, -6}, {0, 0, -6}, 0.33333, -0.66667}})
    {
        SCOPED_TRACE(::testing::Message() << "eye " << c.m_Eye.x << ", " << c.m_Eye.y << ", " << c.m_Eye.z);
        AimCamera(c.m_Eye, OvVector3());
        pReflector->UpdateReflectionCamera();
        OvSgCameraNode* pQ = pReflector->GetReflectionCamera();
        // The mirror is at the origin, so the length of T is the distance to its plane. The near
        // plane thus lies on the mirror and cuts away what is between it and the camera.
        const double fNear = std::sqrt(c.m_T.Dot(c.m_T));
        EXPECT_NEAR(pQ->NearZ, fNear, 1e-4);
        // Half width over distance gives the tangent of half the angle, and 57.29578 turns radians
        // into degrees: with near 10, 2 x atan(0.2) is about 22.62 degrees.
        EXPECT_NEAR(pQ->HorizFov, 2.0 * std::atan(2.0 / fNear) * 57.29578, 1e-3);
        EXPECT_NEAR(pQ->VertFov, 2.0 * std::atan(1.5 / fNear) * 57.29578, 1e-3);
        EXPECT_FLOAT_EQ(pQ->FarZ, 500.0f) << "the eye's far plane";

        // The frame: at T, facing the mirror, mirrored (first row negated).
        const OvMatrix44& world = pQ->WorldMatrix();
        const Vec at = ToVec(world.GetTranslation());
        EXPECT_NEAR(at.x, c.m_T.x, 1e-4);
        EXPECT_NEAR(at.y, c.m_T.y, 1e-4);
        EXPECT_NEAR(at.z, c.m_T.z, 1e-4);
        EXPECT_NEAR(world.m[2][2], 1.0, 1e-5) << "looking along +z at the mirror";
        EXPECT_NEAR(world.m[0][0], 1.0, 1e-5) << "first row negated: x flips";
        EXPECT_EQ(std::memcmp(pQ->GetLocalMatrix(), &world, sizeof(world)), 0);

        // The virtual eye K is where the sheared view puts its eye.
        const OvVector3 eyeK = TransformPoint(OvVector3(float(c.m_K.x), float(c.m_K.y), float(c.m_K.z)), pQ->m_View);
        EXPECT_NEAR(eyeK.Length(), 0.0, 1e-3) << "K sits at the view's eye";
        double fF = 0.0, fG = 0.0;
        ShearOf(*pQ, pReflector->WorldMatrix(), fF, fG);
        EXPECT_NEAR(fF, c.m_fF, 1e-4);
        EXPECT_NEAR(fG, c.m_fG, 1e-4);

        // Reference: a point p in front of the mirror appears where the line
        // from K to p crosses the mirror plane, the rectangle filling the picture
        // (x mirrored, y down).
        const OvMatrix44 viewProjection = pQ->m_View * pQ->m_Projection;
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ((&pQ->m_ViewProjection.m[0][0])[k], (&viewProjection.m[0][0])[k]) << "V x P";
        for (const Vec& p : {Vec{0.5, 0.25, 3.0}, Vec{-1.0, 1.0, 7.0}, Vec{1.5, -1.0, 0.0}})
        {
            // Solves K.z + (p.z - K.z) x t = 0. For K = (0, 0, -10) and p = (0.5, 0.25, 3), t is
            // 10 / 13, the hit is (0.385, 0.192) and the picture position (-0.192, -0.128).
            const double t = -c.m_K.z / (p.z - c.m_K.z);
            const Vec hit = c.m_K + (p - c.m_K) * t;
            double x = 0.0, y = 0.0;
            Project(pQ->m_ViewProjection, p, x, y);
            EXPECT_NEAR(x, -hit.x / 2.0, 1e-4);
            EXPECT_NEAR(y, -hit.y / 1.5, 1e-4);
        }
    }

    // Culling follows the sheared picture: seen from (3, 0, 10), a box at
    // (-4, 0, 8) shows in the mirror (the line from K crosses the mirror at
    // x -0.9) though it lies outside the mirror's frustum from T.
    {
        AimCamera(OvVector3(3, 0, 10), OvVector3());
        pReflector->UpdateReflectionCamera();
        OvSgCameraNode* pQ = pReflector->GetReflectionCamera();
        OvBoundingBox seen{OvVector3(), OvVector3()};
        // Seen from T = (0, 0, -10), even the corner at x -3.8, z 8.2 crosses the plane at x
        // -2.09, past the half width of 2, so planes built without the shear would reject this
        // box.
        seen.vMin2 = OvVector3(-4.2f, -0.2f, 7.8f);
        seen.vMax2 = OvVector3(-3.8f, 0.2f, 8.2f);
        OvBoundingBox beside = seen;
        // The line from K to (8, 0, 8) crosses the plane at x 5.78, well past the edge at 2, so
        // this box has to be culled.
        beside.vMin2 = OvVector3(7.8f, -0.2f, 7.8f);
        beside.vMax2 = OvVector3(8.2f, 0.2f, 8.2f);
        EXPECT_NE(OvClassifyEntityBox(seen, pQ->GetViewPlanes(), false), 0);
        EXPECT_EQ(OvClassifyEntityBox(beside, pQ->GetViewPlanes(), false), 0);
    }

    // An eye on the mirror plane: T falls back to R + (1, 1, 1).
    AimCamera(OvVector3(5, 0, 0), OvVector3(0, 0, 0));
    pReflector->UpdateReflectionCamera();
    OvSgCameraNode* pQ = pReflector->GetReflectionCamera();
    // R is the origin here, so T is (1, 1, 1) and its length, the near distance, is the square
    // root of 3.
    EXPECT_NEAR(pQ->NearZ, std::sqrt(3.0), 1e-5);
    EXPECT_NEAR(pQ->WorldMatrix().m[3][0], 1.0, 1e-5);
    EXPECT_NEAR(pQ->WorldMatrix().m[3][2], 1.0, 1e-5);

    // A mirror of no width keeps the projection it had.
    pReflector->m_fHalfWidth = 0.0f;
    const OvMatrix44 before = pQ->m_Projection;
    // The eye moves back to a place that would give near 10 instead of the square root of 3, so a
    // recomputed projection would differ from the saved one.
    AimCamera(OvVector3(0, 0, 10), OvVector3());
    pReflector->UpdateReflectionCamera();
    EXPECT_EQ(std::memcmp(&pQ->m_Projection, &before, sizeof(before)), 0);
}

TEST_F(ViewEntityTest, AMirrorFacingItsMinusZSeesFromTheEyeNotFromItsReflectionInTheFloor)
{
    // The same 4 x 3 mirror with its mesh facing -z, the eye in front of it
    // above its centre: the picture is seen from K, above the centre too.
    OvSgReflectorNode* pReflector =
        MakeReflector(MakeReflectorDefinition(OvPackReflectorFlags(false, 2, 0), MakeQuadMesh(-2.0f, -1.5f, 2.0f, 1.5f)));
    // Only the instance's plane normal is turned; the mesh stays as made. The camera set-up has to
    // take the mirror's front side from this value.
    pReflector->m_afPlaneNormal[2] = -1.0f;
    const Vec eyeK{-2, 4, 6};
    AimCamera(OvVector3(-2, 4, -6), OvVector3());
    pReflector->UpdateReflectionCamera();
    OvSgCameraNode* pQ = pReflector->GetReflectionCamera();
    EXPECT_NEAR(pQ->WorldMatrix().m[3][2], 6.0, 1e-4) << "T behind the mirror";
    const OvVector3 atEye = TransformPoint(OvVector3(float(eyeK.x), float(eyeK.y), float(eyeK.z)), pQ->m_View);
    EXPECT_NEAR(atEye.Length(), 0.0, 1e-3) << "K sits at the view's eye";
    // F and G from tools/reference/reflection_camera.py.
    double fF = 0.0, fG = 0.0;
    ShearOf(*pQ, pReflector->WorldMatrix(), fF, fG);
    // K.x / K.z is -2 / 6 and K.y / K.z is 4 / 6, the same rule as for a mirror facing +z; the
    // signs turn because K.z is now positive.
    EXPECT_NEAR(fF, -0.33333, 1e-4);
    EXPECT_NEAR(fG, 0.66667, 1e-4);
    // A point in front of the mirror appears where the line from K to it
    // crosses the mirror plane: y down the picture as for a mirror facing +z.
    for (const Vec& p : {Vec{0.5, 0.25, -3.0}, Vec{-1.0, -2.0, -7.0}, Vec{1.5, -1.0, 0.0}})
    {
        const double t = -eyeK.z / (p.z - eyeK.z);
        const Vec hit = eyeK + (p - eyeK) * t;
        double x = 0.0, y = 0.0;
        Project(pQ->m_ViewProjection, p, x, y);
        // x is compared by size alone, so this test does not fix which way the picture runs
        // sideways; y is compared with its sign.
        EXPECT_NEAR(std::fabs(x), std::fabs(hit.x) / 2.0, 1e-4);
        EXPECT_NEAR(y, -hit.y / 1.5, 1e-4);
    }
}

TEST_F(ViewEntityTest, TheRefractingVariantBendsTheEyeThroughTheSurface)
{
    // A see-through pane at (1, 2, 0) facing +z, ratio 0.75, depth scale
    // (1, 1, 2), eye at (4, 3, 6); T, near, F and G from
    // tools/reference/reflection_camera.py.
    OvSgReflectorNode* pReflector =
        MakeReflector(MakeReflectorDefinition(OvPackReflectorFlags(true, 2, 0), MakeQuadMesh(-2.0f, -1.5f, 2.0f, 1.5f)));
    pReflector->WorldMatrix().SetTranslation(OvVector3(1, 2, 0));
    pReflector->m_fRefractionRatio = 0.75f;
    pReflector->m_afDepthScale[2] = 2.0f;
    AimCamera(OvVector3(4, 3, 6), OvVector3(1, 2, 0));
    pReflector->UpdateReflectionCamera();
    OvSgCameraNode* pQ = pReflector->GetReflectionCamera();
    // Relative to the pane the eye is at (3, 1, 6), a length of 6.7823. The ratio scales the
    // sideways part to (2.25, 0.75); keeping the length leaves a depth of 6.3541, and the depth
    // scale of 2 makes it 12.70827.
    EXPECT_NEAR(pQ->NearZ, 12.70827, 1e-3);
    EXPECT_NEAR(pQ->WorldMatrix().m[3][0], 1.0, 1e-4);
    EXPECT_NEAR(pQ->WorldMatrix().m[3][1], 2.0, 1e-4);
    EXPECT_NEAR(pQ->WorldMatrix().m[3][2], 12.70827, 1e-3) << "on the far side of the pane";
    EXPECT_NEAR(pQ->WorldMatrix().m[2][2], -1.0, 1e-5) << "looking back at the pane";
    double fF = 0.0, fG = 0.0;
    ShearOf(*pQ, pReflector->WorldMatrix(), fF, fG);
    // The bent offset over that depth: 2.25 / 12.70827 = 0.17705 for F and 0.75 / 12.70827 =
    // 0.05902 for G.
    EXPECT_NEAR(fF, 0.17705, 1e-4);
    EXPECT_NEAR(fG, 0.05902, 1e-4) << "G with the opposite sign of the mirror's";
}

// --- Render-target entities -------------------------------------------------------------------

TEST_F(ViewEntityTest, ARenderTargetMakesItsQuadCameraAndWindowOnce)
{
    OvResEntity* pMesh = MakeQuadMesh(-3.0f, -1.0f, 3.0f, 1.0f);
    OvDefRenderTargetNode* pDef = MakeTargetDefinition(OvPackRenderTargetWord(2, 0), pMesh);
    OvSgRenderTargetNode* pTarget = MakeTarget(pDef);
    EXPECT_FLOAT_EQ(pTarget->m_fQuadWidth, 6.0f) << "vertex 0 to vertex 1";
    EXPECT_FLOAT_EQ(pTarget->m_fQuadHeight, 2.0f) << "vertex 0 to vertex 2";
    float afEntry[4];
    // The stored words are the bits of four floats; memcpy reads them without breaking the
    // aliasing rules. Entry 2 is the z of the first normal, 1 for this quad.
    std::memcpy(afEntry, pTarget->m_auiFirstStreamEntry, sizeof(afEntry));
    EXPECT_EQ(afEntry[2], 1.0f) << "the second stream's first entry";
    EXPECT_EQ(pMesh->m_aStreams[OV_STREAMS_COLOUR][0], std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(pTarget->m_pTexture, &m_Texture);

    OvSgCameraNode* pCamera = pTarget->GetCamera();
    ASSERT_NE(pCamera, nullptr);
    EXPECT_STREQ(pCamera->GetName(), "CameraForRenderTarget_Screen");
    // The order is crossed: the second angle becomes the horizontal field of view and the first
    // the vertical one, unlike in a reflector definition, where the first goes to m_fHorizFov.
    EXPECT_FLOAT_EQ(pCamera->HorizFov, 70.0f) << "the second angle";
    EXPECT_FLOAT_EQ(pCamera->VertFov, 40.0f) << "the first angle";
    EXPECT_FLOAT_EQ(pCamera->NearZ, 0.5f);
    EXPECT_FLOAT_EQ(pCamera->FarZ, 250.0f);
    EXPECT_NE(pCamera->m_uiBaseFlags & 0x20000u, 0u);

    OvBuiltInAreaWindow* pWindow = StandIn(pTarget->GetWindow());
    ASSERT_NE(pWindow, nullptr);
    EXPECT_STREQ(pWindow->GetName(), "OvSgRenderTargetNode");
    EXPECT_EQ(pWindow->m_uiFlags & 0x100u, 0x100u) << "RenderTargetRender";
    EXPECT_EQ(pWindow->m_uiFlags & (0x10u | 0x400u | 0x200u | 0x80u | 0x2000u | 0x40000u), 0u);
    EXPECT_NE(pWindow->m_uiBaseFlags & 0x20000u, 0u);
    EXPECT_FALSE(pWindow->m_bAutomaticAspect);
    EXPECT_EQ(pWindow->m_pActiveCamera, pCamera);
    EXPECT_EQ(pWindow->m_pRenderTarget, &m_Texture);

    // A camera given through SetCamera is shown and kept by a later set-up.
    auto* pOwn = Keep(new OvSgCameraNode);
    pOwn->AddRef();
    pTarget->SetCamera(pOwn);
    EXPECT_EQ(pWindow->m_pActiveCamera, pOwn);
    // A second set-up on a finished instance must make no new window and must not put a camera of
    // its own in place of the given one.
    pTarget->CreateRuntimeData();
    EXPECT_EQ(pTarget->GetCamera(), pOwn);
    EXPECT_EQ(pTarget->GetWindow(), pWindow);
}

TEST_F(ViewEntityTest, ARenderTargetDrawsTheCurrentWindowsScenesInWhiteWithItsOwnFog)
{
    OvSgRenderTargetNode* pTarget = MakeTarget(MakeTargetDefinition(OvPackRenderTargetWord(3, 4), MakeQuadMesh(-1, -1, 1, 1)));
    OvBuiltInAreaWindow* pWindow = StandIn(pTarget->GetWindow());
    ASSERT_NE(pWindow, nullptr);

    // Inside another off-screen view nothing draws, and the request stays.
    m_pCurrent->m_uiBaseFlags = 0x20000u;
    // Update runs once in this test; the request has to survive two refused Renders before the
    // third one serves it.
    pTarget->Update();
    pTarget->Render();
    EXPECT_EQ(Submitted(), 0u);
    EXPECT_EQ(pTarget->m_uiRenderPending, 1u);
    // Off screen: pending until the texture is used again.
    m_pCurrent->m_uiBaseFlags = 0;
    m_Textures.m_bUsedRecently = 0;
    pTarget->Render();
    EXPECT_EQ(Submitted(), 0u);
    EXPECT_EQ(pTarget->m_uiRenderPending, 1u);

    m_Textures.m_bUsedRecently = 1;
    pTarget->Render();
    ASSERT_EQ(Submitted(), 1u);
    EXPECT_EQ(m_pCurrent->GetSubmittedNode(0, 0), pWindow);
    EXPECT_EQ(pTarget->m_uiRenderPending, 0u);
    EXPECT_EQ(pWindow->m_uiClearColour, 0xFFFFFFFFu);
    EXPECT_EQ(pWindow->m_afClearColour[3], 1.0f);
    EXPECT_EQ(pWindow->m_uiFlags & 0x3u, 0x3u) << "ClearColourRGBA and ClearDepth";
    EXPECT_EQ(pWindow->m_pSceneRoots, &m_pCurrent->m_OwnScenes);
    EXPECT_FLOAT_EQ(pWindow->m_Fog.FogFar, 30.0f);
    EXPECT_FLOAT_EQ(pWindow->m_Fog.FogColour.g, 0.5f);
    EXPECT_FLOAT_EQ(pWindow->m_Scatter.RaylieghHeight, 6.0f);
    EXPECT_FLOAT_EQ(pWindow->m_Scatter.MieScatterParams.z, 0.25f);

    // A window with scenes of its own keeps them.
    OvSgNode scene;
    scene.AddRef();
    pWindow->m_OwnScenes.Append(&scene);
    // Set to null first, because the earlier Render pointed it at the current window's scenes; if
    // it stays null, Render has left the window's own scenes in charge.
    pWindow->m_pSceneRoots = nullptr;
    pTarget->m_uiRenderPending = 1;
    pTarget->Render();
    EXPECT_EQ(pWindow->m_pSceneRoots, nullptr);
}

TEST_F(ViewEntityTest, TheTargetsCameraFollowsTheEntityWithOrthonormalAxesUnlessFixed)
{
    // Mode 0 asks for no renders; following the entity has to work all the same, since Update
    // moves the camera.
    OvSgRenderTargetNode* pTarget = MakeTarget(MakeTargetDefinition(OvPackRenderTargetWord(0, 0), MakeQuadMesh(-1, -1, 1, 1)));
    OvSgCameraNode* pCamera = pTarget->GetCamera();
    // A scaled and skewed placement at (4, 5, 6).
    OvMatrix44 placement(OvVector3(2, 0, 0), OvVector3(1, 3, 0), OvVector3(0, 0, 0.5f), OvVector3(4, 5, 6));
    // The first two axes have lengths 2 and about 3.16 and a dot product of 2, so both scale and
    // skew have to be removed for the camera's world matrix.
    pTarget->WorldMatrix() = placement;
    pTarget->Update();
    const OvMatrix44& world = pCamera->WorldMatrix();
    EXPECT_EQ(std::memcmp(pCamera->GetLocalMatrix(), &placement, sizeof(placement)), 0) << "the local takes it as is";
    EXPECT_FLOAT_EQ(world.m[3][0], 4.0f);
    EXPECT_FLOAT_EQ(world.m[3][2], 6.0f);
    // Dots the columns of the 3 x 3 part. For a square matrix, orthonormal columns mean
    // orthonormal rows too, so checking one set is enough.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            const double fDot = double(world.m[0][a]) * world.m[0][b] + double(world.m[1][a]) * world.m[1][b] +
                                double(world.m[2][a]) * world.m[2][b];
            EXPECT_NEAR(fDot, a == b ? 1.0 : 0.0, 1e-5) << a << ", " << b;
        }
    EXPECT_EQ(pCamera->m_uiBaseFlags & Bnf_ActiveUpdate, 0u) << "updated by its owner only";
    EXPECT_NEAR(pCamera->m_View.m[3][2], -(6.0 * world.m[2][2] + 5.0 * world.m[1][2] + 4.0 * world.m[0][2]), 1e-4)
        << "the view follows the new frame";

    pTarget->m_uiCameraFixed = 1;
    pTarget->WorldMatrix().SetTranslation(OvVector3(9, 9, 9));
    pTarget->Update();
    // The entity is now at 9, but a fixed camera stays at the 4 from the Update before.
    EXPECT_FLOAT_EQ(pCamera->WorldMatrix().m[3][0], 4.0f);
}
