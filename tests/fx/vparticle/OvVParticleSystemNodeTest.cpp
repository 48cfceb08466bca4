// The V-particle system node: its attributes, the frame (queueing, the late
// pass and the published box), culling and submission, reset with a
// reservation, prewarm, moving, the bounding box it answers, its debug drawing,
// triggers and its lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "OvRecordingDebugManager.h"
#include "OvVParticleTestSupport.h"
#include "core/OvAttribute.h"
#include "core/OvBoundingBox.h"
#include "core/OvSgTransformNode.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvPlaneSet.h"
#include "fx/OvParticleManager.h"
#include "fx/vparticle/OvDefVParticleSystemNode.h"
#include "fx/vparticle/OvSgVParticleSystemNode.h"
#include "fx/vparticle/OvVParticleEmitter.h"
#include "fx/vparticle/OvVParticlePoolStandard.h"
#include "fx/vparticle/OvVParticleTypeContainerStandard.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvClockManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// An emitter double that counts what its system asks of it.
class CountingEmitter : public OvSgVParticleEmitterNode
{
public:
    // Does not call the base, so the emitter only counts and never spawns. Queue entries and
    // particles seen in these tests come from the system or from the test itself.
    void Update() override { ++m_iUpdates; }
    void PostTransformUpdate() override { ++m_iHandOvers; }
    int Reset(OvMessage* pMessage) override
    {
        ++m_iResets;
        // Reset, unlike the other overrides, goes on to the base class, so the emitter is really
        // reset as well as counted.
        return OvSgVParticleEmitterNode::Reset(pMessage);
    }
    // Returns the new count, which is never 0 here, so the system gets a non-zero answer from its
    // emitter.
    int Trigger(OvMessage*) override { return ++m_iTriggers; }
    int StopTrigger(OvMessage*) override { return ++m_iStops; }
    int m_iUpdates = 0, m_iHandOvers = 0, m_iResets = 0, m_iTriggers = 0, m_iStops = 0;
};
class CountingEmitterDef : public OvDefVParticleEmitterNode
{
public:
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return OvInstantiateVParticleTransform(this, new CountingEmitter, uiId, pcName, pParent, bWithChildren);
    }
};

class VParticleSystemNodeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    void SetUp() override
    {
        m_pWindows = OvWindowManagerBase::Get();
        m_pClock = OvClockManager::Get();
        m_pCameras = OvCameraManager::Get();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // the three managers without checking them.
        ASSERT_TRUE(m_pWindows && m_pClock && m_pCameras);
        m_pClock->m_fFrameTime = 0.5f;
        m_pSystemDef = m_Scene.Def<OvDefVParticleSystemNode>("SystemDef");
        m_pEmitterDef = m_Scene.Def<CountingEmitterDef>("EmitterDef");
        m_pSystem = m_Scene.Make<OvSgVParticleSystemNode>(m_pSystemDef, "System");
        m_pEmitter = m_Scene.Make<CountingEmitter>(m_pEmitterDef, "Emitter", m_pSystem);
        m_pFire = m_Scene.Material("Fire");
    }
    // Puts back state held by the managers, which the tests reach through Get() and do not own.
    // gtest calls this before the fixture's members are destroyed.
    void TearDown() override
    {
        // The list holds bare pointers to the systems queued by Update and Prewarm. It is emptied
        // while those systems still exist.
        GrowArrayFree(&m_pWindows->m_LateUpdateList);
        m_pClock->m_bPaused = 0;
        m_pCameras->m_uiFlags = 0;
        if (m_pCamera)
        {
            // The camera is taken out of the manager before the reference is given up, so the
            // manager is not left with a camera that may be gone.
            m_pCameras->SetActiveCamera(nullptr);
            OvNodeBase::Release(m_pCamera);
        }
        if (OvParticleManager* pParticles = OvParticleManager::Get())
            pParticles->m_uiDisableParticles = 0;
    }

    uint32_t Queued() const { return m_pWindows->m_LateUpdateList.GetCount(); }

    // A standard container of the system (the fixture's by default) holding one
    // particle at p, half-size 1.
    OvVParticleTypeContainerStandard* ContainerWithParticle(const OvVector3& p,
                                                            OvSgVParticleSystemNode* pSystem = nullptr)
    {
        // Row 0 holds the standard containers, which is what makes the unchecked cast valid.
        auto* pContainer = static_cast<OvVParticleTypeContainerStandard*>(
            (pSystem ? pSystem : m_pSystem)->GetTypeContainer(0, m_pFire));
        // Does by hand what joining a style would do: create the pool, append it to the container,
        // initialise it, and only then allocate. The code below writes to pool 0, so this is meant
        // for one call per system; a second would find the same container and append a pool that
        // stays empty.
        OvVParticlePoolBase* pPool = pContainer->CreatePool();
        pContainer->m_Pools.Append(static_cast<void*>(pPool));
        pPool->Init();
        uint32_t uiFirst = 0;
        pContainer->AllocateParticles(0, 1, &uiFirst);
        auto* pStandard = pContainer->GetStandardPool(0);
        pStandard->GetStream(OV_VSTREAM_POSITION)[0] = {p.x, p.y, p.z, 0.0f};
        pStandard->GetStream(OV_VSTREAM_LIFE)[0] = {0.0f, 0.0f, 0.001f, 1000.0f};
        // Both the current and the base scale are set to 1. A row with a scale of 0 would draw
        // nothing and would be left out of the system's box.
        pStandard->GetStream(OV_VSTREAM_SCALE)[0] = {1.0f, 1.0f, 1.0f, 0.0f};
        pStandard->GetStream(OV_VSTREAM_BASE_SCALE)[0] = {1.0f, 1.0f, 1.0f, 0.0f};
        pStandard->GetStream(OV_VSTREAM_COLOUR)[0] = {1.0f, 1.0f, 1.0f, 1.0f};
        return pContainer;
    }

    // An active camera whose one plane keeps x >= 0.
    void CameraSeeingPositiveX()
    {
        m_pCamera = new OvSgCameraNode;
        // The fixture holds this reference, and TearDown gives it up.
        m_pCamera->AddRef();
        m_pCameras->SetActiveCamera(m_pCamera);
        // GetViewPlanes only hands out a const set. The cast lets a test write the planes
        // directly, without a projection or a view matrix.
        OvPlaneSet& rPlanes = const_cast<OvPlaneSet&>(*m_pCamera->GetViewPlanes());
        rPlanes = OvPlaneSet();
        rPlanes.AddPlane(1.0f, 0.0f, 0.0f, 0.0f);
    }

    static bool Drawn(OvVParticleTypeContainerStandard* pContainer)
    {
        // Looks only at the first batch, which is enough for containers with a single particle. No
        // instance yet counts as not drawn.
        OvSgEntityNode* pInstance = pContainer->m_aBatches[0].GetInstance(0);
        return pInstance && (pInstance->m_uiBaseFlags & Bnf_ActiveRender);
    }
    static void Undraw(OvVParticleTypeContainerStandard* pContainer)
    {
        // Render sets the flag, and it would still be set at the next check. Clearing it first
        // makes Drawn answer for the latest Render alone.
        if (OvSgEntityNode* pInstance = pContainer->m_aBatches[0].GetInstance(0))
            pInstance->m_uiBaseFlags &= ~Bnf_ActiveRender;
    }

    static const OvAttribute* FindAttribute(const OV_RTTI& rClass, const char* pcName)
    {
        // Searches only the direct children of the class's root attribute and gives null when the
        // name is absent.
        const OvAttribute* pRoot = &rClass.m_RootAttribute;
        for (int32_t i = 0; i < pRoot->GetChildCount(); ++i)
            if (pRoot->GetChild(i)->m_Name.IsEqualCString(pcName))
                return pRoot->GetChild(i);
        return nullptr;
    }

    OvTestApplication m_App;
    // Built from m_App, so it has to be declared after it; it is then also destroyed first.
    vptest::Scene m_Scene{m_App};
    OvWindowManagerBase* m_pWindows = nullptr;
    OvClockManager* m_pClock = nullptr;
    OvCameraManager* m_pCameras = nullptr;
    OvSgCameraNode* m_pCamera = nullptr;
    OvDefVParticleSystemNode* m_pSystemDef = nullptr;
    CountingEmitterDef* m_pEmitterDef = nullptr;
    OvSgVParticleSystemNode* m_pSystem = nullptr;
    CountingEmitter* m_pEmitter = nullptr;
    OvDefMaterialNode* m_pFire = nullptr;
};

void ExpectBox(const OvVector3& lo, const OvVector3& hi, const OvVector3& wantLo, const OvVector3& wantHi)
{
    EXPECT_NEAR(lo.x, wantLo.x, 1e-5f);
    EXPECT_NEAR(lo.y, wantLo.y, 1e-5f);
    EXPECT_NEAR(lo.z, wantLo.z, 1e-5f);
    EXPECT_NEAR(hi.x, wantHi.x, 1e-5f);
    EXPECT_NEAR(hi.y, wantHi.y, 1e-5f);
    EXPECT_NEAR(hi.z, wantHi.z, 1e-5f);
}
}  // namespace

TEST_F(VParticleSystemNodeTest, DefaultsAndAttributesAreDeclaredInTheirOrder)
{
    EXPECT_EQ(m_pSystemDef->m_uiMaxParticles, 2048u);
    EXPECT_EQ(m_pSystemDef->m_uiParticleReservation, 0u);
    EXPECT_EQ(m_pSystem->CullRender, 1u);
    EXPECT_EQ(m_pSystem->CullUpdate, 0u);
    EXPECT_STREQ(OvDefVParticleSystemNode::s_Rtti.m_pcIcon, "Icons/OvVParticleSystem.bmp");
    EXPECT_STREQ(OvSgVParticleSystemNode::s_Rtti.m_pcIcon2, "Icons/OvVParticleSystem.bmp");

    const char* apcFlags[] = {"SystemSpace",   "LitParticles",       "PLSLitParticles", "BloomParticles",
                              "GlowParticles", "AccumulateParticles"};
    const OvAttribute* pRoot = &OvDefVParticleSystemNode::s_Rtti.m_RootAttribute;
    // Six switches and the render list. The loop checks name and position together, so a
    // reordering fails just as a missing attribute does.
    ASSERT_EQ(pRoot->GetChildCount(), 7);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(pRoot->GetChild(i)->m_Name.IsEqualCString(apcFlags[i])) << apcFlags[i];
        // Only the low 16 bits of the kind are compared; anything above them is ignored.
        EXPECT_EQ(pRoot->GetChild(i)->m_Type.m_uiKind & 0xFFFFu, 0x405u) << apcFlags[i];
    }
    const OvAttribute* pList = pRoot->GetChild(6);
    EXPECT_TRUE(pList->m_Name.IsEqualCString("RenderListOverride"));
    EXPECT_EQ(pList->m_Type.m_uiKind & 0xFFFFu, 0x706u);
    // The first name stands for no override, so every list sits one place above its queue number:
    // choice 35 means queue 34.
    ASSERT_EQ(pList->m_EnumNames.GetCount(), 36);
    EXPECT_STREQ(pList->m_EnumNames[0].GetCString(), "No Override (-1)");
    EXPECT_STREQ(pList->m_EnumNames[1].GetCString(), "RenderList_Default_Opaque");
    EXPECT_STREQ(pList->m_EnumNames[35].GetCString(), "RenderList_PostAlpha");

    const OvAttribute* pInstanceRoot = &OvSgVParticleSystemNode::s_Rtti.m_RootAttribute;
    ASSERT_EQ(pInstanceRoot->GetChildCount(), 2);
    EXPECT_TRUE(pInstanceRoot->GetChild(0)->m_Name.IsEqualCString("CullRender"));
    EXPECT_TRUE(pInstanceRoot->GetChild(1)->m_Name.IsEqualCString("CullUpdate"));
    EXPECT_NE(FindAttribute(OvSgVParticleSystemNode::s_Rtti, "CullUpdate"), nullptr);
}

TEST_F(VParticleSystemNodeTest, UpdateQueuesOncePerCallUnlessParticlesAreOffOrTheClockHolds)
{
    // Two calls in the same frame give two entries for the same system, and Update does nothing to
    // merge them.
    m_pSystem->Update();
    m_pSystem->Update();
    EXPECT_EQ(Queued(), 2u) << "no duplicate check";
    EXPECT_EQ(m_pWindows->m_LateUpdateList.Get(1), m_pSystem);

    m_pClock->m_bPaused = 1;
    // Being paused is not enough to decide: with 2 step frames the clock still holds and nothing
    // is queued, while with exactly 1 the update goes through.
    m_pClock->m_iStepFrames = 2;
    m_pSystem->Update();
    EXPECT_EQ(Queued(), 2u) << "paused";
    m_pClock->m_iStepFrames = 1;
    m_pSystem->Update();
    EXPECT_EQ(Queued(), 3u) << "stepping one frame";
    m_pClock->m_bPaused = 0;

    OvParticleManager* pParticles = OvParticleManager::Get();
    ASSERT_NE(pParticles, nullptr);
    // The clock runs again by now, so the switch alone stops the queueing. TearDown sets it back
    // to 0.
    pParticles->m_uiDisableParticles = 1;
    m_pSystem->Update();
    EXPECT_EQ(Queued(), 3u) << "particles off";
}

TEST_F(VParticleSystemNodeTest, AnEmptySystemPublishesTheSmallCubeAroundItsPlace)
{
    m_pSystem->SetPosition(OvVector3(1.0f, 2.0f, 3.0f));
    // With no particles the box is the position plus and minus 0.1 on each axis, so x = 1 gives
    // 0.9 to 1.1. The published box and the working box must agree.
    m_pSystem->UpdateBounds();
    ExpectBox(m_pSystem->m_PublishedMin, m_pSystem->m_PublishedMax, OvVector3(0.9f, 1.9f, 2.9f),
              OvVector3(1.1f, 2.1f, 3.1f));
    ExpectBox(m_pSystem->m_BoxMin, m_pSystem->m_BoxMax, OvVector3(0.9f, 1.9f, 2.9f), OvVector3(1.1f, 2.1f, 3.1f));

    // In system space the cube sits at the translation of last frame's copy.
    m_pSystemDef->SystemSpace = 1;
    // Writes only the copy that is not current. The result around x = 5 shows that the translation
    // is read from there and not from the position set above.
    m_pSystem->GetWorldMatrix(OtherFrameBufferIndex.load()).m[3][0] = 5.0f;
    m_pSystem->GetWorldMatrix(OtherFrameBufferIndex.load()).m[3][1] = 0.0f;
    m_pSystem->GetWorldMatrix(OtherFrameBufferIndex.load()).m[3][2] = 0.0f;
    m_pSystem->UpdateBounds();
    ExpectBox(m_pSystem->m_PublishedMin, m_pSystem->m_PublishedMax, OvVector3(4.9f, -0.1f, -0.1f),
              OvVector3(5.1f, 0.1f, 0.1f));

    // A held clock or a system not updating leaves the box as it was.
    m_pSystemDef->SystemSpace = 0;
    // SystemSpace was just switched off, so a recomputed box would go back to 0.9. That it stays
    // at 4.9 proves that UpdateBounds left it alone.
    m_pSystem->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    m_pSystem->UpdateBounds();
    EXPECT_NEAR(m_pSystem->m_PublishedMin.x, 4.9f, 1e-5f);
    // The flag is restored first, so that in the next check only the held clock can stop the
    // update.
    m_pSystem->m_uiBaseFlags |= Bnf_ActiveUpdate;
    m_pClock->m_bPaused = 1;
    m_pClock->m_iStepFrames = 0;
    m_pSystem->UpdateBounds();
    EXPECT_NEAR(m_pSystem->m_PublishedMin.x, 4.9f, 1e-5f);
}

TEST_F(VParticleSystemNodeTest, TheBoxTakesInTheParticlesOnlyWhileACullSwitchIsOn)
{
    OvVParticleTypeContainerStandard* pContainer = ContainerWithParticle(OvVector3(10.0f, 0.0f, 0.0f));
    // A zero-size quad draws nothing and stays out of the box.
    uint32_t uiFirst = 0;
    // Only position and life are written to this second row; its scale is left as allocated. Were
    // it counted, the box would reach x = 50.
    pContainer->AllocateParticles(0, 1, &uiFirst);
    pContainer->GetStandardPool(0)->GetStream(OV_VSTREAM_POSITION)[uiFirst] = {50.0f, 0.0f, 0.0f, 0.0f};
    pContainer->GetStandardPool(0)->GetStream(OV_VSTREAM_LIFE)[uiFirst] = {0.0f, 0.0f, 0.001f, 1000.0f};
    m_pSystem->UpdateBounds();
    // The particle covers x from 9 to 11 and y and z from -1 to 1. Joined with the cube of 0.1
    // around the origin this gives x from -0.1 to 11.
    ExpectBox(m_pSystem->m_PublishedMin, m_pSystem->m_PublishedMax, OvVector3(-0.1f, -1.0f, -1.0f),
              OvVector3(11.0f, 1.0f, 1.0f));
    // Both switches are now off, so the particles are not measured and only the small cube
    // remains.
    m_pSystem->CullRender = 0;
    m_pSystem->UpdateBounds();
    ExpectBox(m_pSystem->m_PublishedMin, m_pSystem->m_PublishedMax, OvVector3(-0.1f, -0.1f, -0.1f),
              OvVector3(0.1f, 0.1f, 0.1f));
    // CullRender is still 0: either switch alone is enough to bring the particles back into the
    // box.
    m_pSystem->CullUpdate = 1;
    m_pSystem->UpdateBounds();
    EXPECT_NEAR(m_pSystem->m_PublishedMax.x, 11.0f, 1e-5f);

    // In system space the particle's box is turned by the system's matrix
    // (here a quarter turn about z: x becomes y) before the translation.
    m_pSystemDef->SystemSpace = 1;
    // The turn is written to the current matrix and the translation below to the other copy, so
    // the expected box holds only if each part is read from its own copy.
    OvMatrix44& rNow = m_pSystem->GetWorldMatrix(FrameBufferIndex.load());
    rNow = OvMatrix44();
    rNow.m[0][0] = 0.0f;
    rNow.m[0][1] = 1.0f;
    rNow.m[1][0] = -1.0f;
    rNow.m[1][1] = 0.0f;
    OvMatrix44& rBefore = m_pSystem->GetWorldMatrix(OtherFrameBufferIndex.load());
    rBefore = OvMatrix44();
    rBefore.m[3][2] = 4.0f;
    m_pSystem->UpdateBounds();
    // The turn takes the particle's x range of 9 to 11 to y, and its y range of -1 to 1 to x. The
    // shift of 4 then moves z from -1 to 1 to 3 to 5. The small cube, now at (0, 0, 4), only adds
    // the lower y of -0.1.
    ExpectBox(m_pSystem->m_PublishedMin, m_pSystem->m_PublishedMax, OvVector3(-1.0f, -0.1f, 3.0f),
              OvVector3(1.0f, 11.0f, 5.0f));
}

TEST_F(VParticleSystemNodeTest, CullingSkipsOnlyCullRenderSystemsOutsideAPlane)
{
    CameraSeeingPositiveX();
    m_pSystem->SetPosition(OvVector3(-10.0f, 0.0f, 0.0f));
    // System and particle both lie at x = -10, so the whole box is on the negative side of the
    // plane x >= 0.
    OvVParticleTypeContainerStandard* pContainer = ContainerWithParticle(OvVector3(-10.0f, 0.0f, 0.0f));
    struct Case
    {
        const char* pcName;
        uint32_t uiCullRender, uiCullUpdate;
        // The first two flags take away a means of culling. bInView turns the plane round to keep
        // x <= 0, which puts the same box inside without moving the system.
        bool bCullingOff, bNoPlanes, bInView;
        bool bDrawn;
    };
    const Case aCases[] = {
        {"CullRender, outside: nothing", 1, 0, false, false, false, false},
        {"CullRender and CullUpdate, outside: nothing", 1, 1, false, false, false, false},
        {"only CullUpdate, outside: drawn", 0, 1, false, false, false, true},
        {"no culling: drawn", 0, 0, false, false, false, true},
        {"box culling off: drawn", 1, 0, true, false, false, true},
        {"a camera without planes: drawn", 1, 0, false, true, false, true},
        {"CullRender, inside: drawn", 1, 0, false, false, true, true},
    };
    OvPlaneSet& rPlanes = const_cast<OvPlaneSet&>(*m_pCamera->GetViewPlanes());
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        m_pSystem->CullRender = c.uiCullRender;
        m_pSystem->CullUpdate = c.uiCullUpdate;
        m_pCameras->m_uiFlags = c.bCullingOff ? OV_CAMERA_FLAG_CULLING_OFF : 0u;
        rPlanes = OvPlaneSet();
        if (!c.bNoPlanes)
            rPlanes.AddPlane(c.bInView ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
        // The box depends on the two switches, so it is rebuilt for each case before Render tests
        // it against the planes.
        m_pSystem->UpdateBounds();
        Undraw(pContainer);
        m_pSystem->Render();
        EXPECT_EQ(Drawn(pContainer), c.bDrawn);
    }

    // Particles off: nothing at all.
    m_pCameras->m_uiFlags = OV_CAMERA_FLAG_CULLING_OFF;
    OvParticleManager::Get()->m_uiDisableParticles = 1;
    Undraw(pContainer);
    m_pSystem->Render();
    EXPECT_FALSE(Drawn(pContainer));
}

TEST_F(VParticleSystemNodeTest, SubmissionCarriesTheDefinitionsSwitchesOntoTheBatches)
{
    OvVParticleTypeContainerStandard* pContainer = ContainerWithParticle(OvVector3(0.0f, 0.0f, 0.0f));
    m_pSystemDef->LitParticles = 1;
    m_pSystemDef->PLSLitParticles = 0;
    m_pSystemDef->BloomParticles = 1;
    // Bloom, glow and accumulate get the different values 1, 2 and 3, so a mix-up between them
    // would show on the instance.
    m_pSystemDef->GlowParticles = 2;
    m_pSystemDef->AccumulateParticles = 3;
    m_pSystemDef->SystemSpace = 1;
    m_pSystemDef->RenderListOverride = 35;
    m_pSystem->UpdateBounds();
    m_pSystem->Render();
    OvSgEntityNode* pInstance = pContainer->m_aBatches[0].GetInstance(0);
    OvDefRuntimeEntityNode* pEntity = pContainer->m_aBatches[0].GetDefinition(0);
    ASSERT_TRUE(pInstance && pEntity);
    EXPECT_TRUE(pInstance->m_uiBaseFlags & Bnf_RuntimeLit);
    // The sense is inverted: the definition says whether to light, while the entity's flag
    // disables it. PLSLitParticles = 0 therefore sets the flag, and 1 clears it below.
    EXPECT_TRUE(pInstance->m_uiRenderFlags & OV_ENT_DISABLE_PLS);
    EXPECT_EQ(pInstance->m_State.m_Colours.EnableBloom, 1u);
    EXPECT_EQ(pInstance->m_State.m_Colours.EnableGlow, 2u);
    EXPECT_EQ(pInstance->m_State.m_Colours.EnableAccumulate, 3u);
    EXPECT_TRUE(pInstance->m_uiTransformFlags & OV_TF_INHERIT_TRANSFORM) << "the batches follow the system";
    // Choice 35 less the leading entry for no override gives queue 34.
    EXPECT_EQ(pEntity->GetRuntimeResource()->GetSection(0)->GetQueue(), 34u);
    // The scene's entity culling sees the system's box, not the resource's empty bounds.
    ASSERT_FALSE(pInstance->m_Boxes.empty());
    EXPECT_EQ(pInstance->GetBox().vMax2.x, m_pSystem->m_PublishedMax.x);
    EXPECT_EQ(pInstance->GetBox().vMin2.y, m_pSystem->m_PublishedMin.y);

    // The second pass uses the same instance with the opposite values, so Render must also clear
    // what it set before and not only add flags.
    m_pSystemDef->LitParticles = 0;
    m_pSystemDef->PLSLitParticles = 1;
    m_pSystemDef->SystemSpace = 0;
    m_pSystemDef->RenderListOverride = 0;
    m_pSystem->CullRender = 0;
    m_pSystem->Render();
    EXPECT_FALSE(pInstance->m_uiBaseFlags & Bnf_RuntimeLit);
    EXPECT_FALSE(pInstance->m_uiRenderFlags & OV_ENT_DISABLE_PLS);
    EXPECT_FALSE(pInstance->m_uiTransformFlags & OV_TF_INHERIT_TRANSFORM);
    // Choice 0 means no override, which brings the section back to its usual queue 31.
    EXPECT_EQ(pEntity->GetRuntimeResource()->GetSection(0)->GetQueue(), 31u);
    // Without a box of its own the system's batches are never culled.
    EXPECT_GE(pInstance->GetBox().vMax2.x, 1000000.0f);
    EXPECT_LE(pInstance->GetBox().vMin2.z, -1000000.0f);
}

// A drawn system's batch entities are its children and hold it as their saved
// parent. Taken out with the subtree it hangs in (its act let go), the system
// and its batches go with the frame's deletions; moved on its own, it keeps
// its batches.
TEST_F(VParticleSystemNodeTest, ADrawnSystemTakenOutWithItsSubtreeGoesWithItsBatches)
{
    const auto listed = [](const char* pcName) {
        // Walks the manager's linked list of instances and compares names. A system that is kept
        // alive by mistake would still be found here.
        for (OvSgNode* p = OvVParticleManager::Get()->GetFirstSgNode(); p; p = p->m_pNextInstance)
            if (std::string(p->GetNameOrDefault()) == pcName)
                return true;
        return false;
    };
    auto* pRoom = new OvSgTransformNode;
    // The test's own reference to the room, given up after the room has been taken out of the
    // tree.
    pRoom->AddRef();
    pRoom->SetName("Room");
    OvSgNode* pMade = m_pSystemDef->CreateInstance(0, "Rain", pRoom, 0);
    auto* pRain = dynamic_cast<OvSgVParticleSystemNode*>(pMade);
    ASSERT_NE(pRain, nullptr);
    pRain->m_uiBaseFlags &= ~Bnf_ResetPending;
    OvNodeBase::Release(pMade);   // the room keeps it

    OvVParticleTypeContainerStandard* pContainer = ContainerWithParticle(OvVector3(0.0f, 0.0f, 0.0f), pRain);
    pRain->UpdateBounds();
    // Render is what creates the batch entities and ties them to the system. Without it there
    // would be nothing that could keep the system alive.
    pRain->Render();
    OvSgEntityNode* pBatch = pContainer->m_aBatches[0].GetInstance(0);
    ASSERT_NE(pBatch, nullptr) << "no batch entity was made";
    EXPECT_EQ(pBatch->GetParent(), pRain);

    // Moved out of the room and back: the batches stay.
    pRain->AddRef();
    pRain->RemoveFromTree(0, 1);
    pRoom->AddChild(pRain);
    OvNodeBase::Release(pRain);
    // The same pointer as before the move: the batch was kept, not let go and made anew.
    EXPECT_EQ(pContainer->m_aBatches[0].GetInstance(0), pBatch) << "a move let the batches go";

    // The first argument is 1 here and was 0 for the move. With 1 the system has to let its
    // batches go, which ends the hold they have on each other.
    pRoom->RemoveFromTree(1, 1);
    OvNodeBase::Release(pRoom);
    m_App.FlushDeferred();
    // The second flush covers deletions that are only queued while the first one runs.
    m_App.FlushDeferred();
    EXPECT_FALSE(listed("Rain")) << "the system and its batches keep each other alive";
}

TEST_F(VParticleSystemNodeTest, RemovingMovesTheLastIntoTheGapAndRowsPastTheEndGiveNothing)
{
    auto* pSecond = m_Scene.Make<CountingEmitter>(m_pEmitterDef, "Second", m_pSystem);
    auto* pThird = m_Scene.Make<CountingEmitter>(m_pEmitterDef, "Third", m_pSystem);
    ASSERT_EQ(m_pSystem->m_Emitters.GetCount(), 3u);
    // Adding an emitter that is already listed returns its index, 1, and adds nothing; the count
    // of 2 after one removal confirms it.
    EXPECT_EQ(m_pSystem->AddEmitter(pSecond), 1);
    m_pSystem->RemoveEmitter(m_pEmitter);
    ASSERT_EQ(m_pSystem->m_Emitters.GetCount(), 2u);
    // The list was Emitter, Second, Third. Removing the first puts Third in its place and leaves
    // Second where it was, so the order is not kept and an index is not stable across a removal.
    EXPECT_EQ(m_pSystem->GetEmitter(0), pThird);
    EXPECT_EQ(m_pSystem->GetEmitter(1), pSecond);
    m_pSystem->RemoveEmitter(m_pEmitter);
    EXPECT_EQ(m_pSystem->m_Emitters.GetCount(), 2u) << "an absent emitter changes nothing";

    // A row index equal to the row count is the first one past the end. Both lookups must answer
    // null there, including the one that otherwise creates containers.
    EXPECT_EQ(m_pSystem->GetTypeContainer(m_pSystem->GetRowCount(), m_pFire), nullptr);
    EXPECT_EQ(m_pSystem->FindTypeContainer(m_pSystem->GetRowCount(), m_pFire), nullptr);
    // Names only match as a whole: BlueFire and Fire, SmokeDark and smoke stay apart.
    OvVParticleTypeContainerBase* pFire = m_pSystem->GetTypeContainer(0, m_pFire);
    EXPECT_NE(m_pSystem->GetTypeContainer(0, m_Scene.Material("BlueFire")), pFire);
    // The comparison ignores case, so fire finds the container made for Fire.
    EXPECT_EQ(m_pSystem->GetTypeContainer(0, m_Scene.Material("fire")), pFire);
    OvVParticleTypeContainerBase* pSmoke = m_pSystem->GetTypeContainer(0, m_Scene.Material("smoke"));
    EXPECT_NE(m_pSystem->GetTypeContainer(0, m_Scene.Material("SmokeDark")), pSmoke);
    // Fire, BlueFire, smoke and SmokeDark: four containers from five different names asked for.
    EXPECT_EQ(m_pSystem->GetRow(0)->GetCount(), 4u);
}

TEST_F(VParticleSystemNodeTest, ResetSharesTheReservationEvenlyAndResetsTheEmitters)
{
    // The third container is in another row, so the share is right only if the containers of all
    // rows are counted.
    OvVParticleTypeContainerBase* apContainers[3] = {m_pSystem->GetTypeContainer(0, m_Scene.Material("A")),
                                                     m_pSystem->GetTypeContainer(0, m_Scene.Material("B")),
                                                     m_pSystem->GetTypeContainer(1, m_Scene.Material("C"))};
    for (OvVParticleTypeContainerBase* pContainer : apContainers)
    {
        OvVParticlePoolBase* pPool = pContainer->CreatePool();
        pContainer->m_Pools.Append(static_cast<void*>(pPool));
        pPool->Init();
        // Puts two particles into each pool, so that the first reset has something to empty.
        pPool->Allocate(2, nullptr);
    }
    const struct
    {
        // The share is the reservation divided by the 3 containers, rounded down: 10 / 3 = 3 and 2
        // / 3 = 0. A share of 0 sets no limit, so the containers stay at -1.
        uint32_t uiReservation, uiShare;
        int32_t iLimit;
    } aCases[] = {{0, 0, -1}, {2, 0, -1}, {10, 3, 3}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.uiReservation);
        for (OvVParticleTypeContainerBase* pContainer : apContainers)
            pContainer->m_iMaxParticles = -1;
        m_pSystemDef->m_uiParticleReservation = c.uiReservation;
        const int iResets = m_pEmitter->m_iResets;
        EXPECT_EQ(m_pSystem->Reset(nullptr), 1);
        EXPECT_EQ(m_pEmitter->m_iResets, iResets + 1);
        EXPECT_EQ(m_pSystem->m_uiReservationShare, c.uiShare);
        for (OvVParticleTypeContainerBase* pContainer : apContainers)
        {
            EXPECT_EQ(pContainer->GetTotalCount(), 0u) << "reset empties the pools";
            EXPECT_EQ(pContainer->m_iMaxParticles, c.iLimit);
            EXPECT_GE(static_cast<OvVParticlePoolStandard*>(pContainer->GetPool(0))->GetCapacity(), c.uiShare);
        }
    }
}

TEST_F(VParticleSystemNodeTest, PrewarmRunsWholeStepsOfEnabledEmittersAndQueuesALatePassEach)
{
    auto* pOff = m_Scene.Make<CountingEmitter>(m_pEmitterDef, "Off", m_pSystem);
    pOff->m_uiBaseFlags &= ~Bnf_Enabled;
    // 1.0 / 0.25 makes 4 whole steps, and both numbers are exact in binary, so rounding cannot
    // lose one. Each step updates the enabled emitter, hands over its transform and queues the
    // system once.
    m_pSystem->Prewarm(1.0f, 0.25f);
    EXPECT_EQ(m_pEmitter->m_iUpdates, 4);
    EXPECT_EQ(m_pEmitter->m_iHandOvers, 4);
    EXPECT_EQ(pOff->m_iUpdates, 0);
    EXPECT_EQ(Queued(), 4u);

    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    // A negative, zero or NaN duration and a step that is not positive all run no step. An
    // infinite duration also gives nothing; it is not cut to the limit that a large finite one
    // gets.
    const std::pair<float, float> aNothing[] = {{-1.0f, 0.25f}, {1.0f, 0.0f}, {1.0f, -0.5f}, {NaN, 0.1f},
                                                {Inf, 0.1f},    {0.0f, 0.1f}};
    for (auto [fDuration, fStep] : aNothing)
        m_pSystem->Prewarm(fDuration, fStep);
    EXPECT_EQ(m_pEmitter->m_iUpdates, 4);
    EXPECT_EQ(Queued(), 4u);

    m_pSystem->Prewarm(1.0e9f, 1.0f);
    // A billion steps are cut to 10000, added to the 4 entries already in the queue.
    EXPECT_EQ(Queued(), 4u + 10000u) << "capped";

    m_pSystem->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pSystem->Prewarm(1.0f, 0.25f);
    EXPECT_EQ(Queued(), 4u + 10000u) << "a disabled system";
}

TEST_F(VParticleSystemNodeTest, SetPositionLeavesTheSystemUnrotatedAtThePointWithItsEmitters)
{
    OvMatrix44* pLocal = m_pSystem->GetLocalMatrixForWrite();
    *pLocal = OvMatrix44();
    // Gives the system a quarter turn about y and a scale of 2, so there is something for
    // SetPosition to remove.
    pLocal->m[0][0] = 0.0f;
    pLocal->m[0][2] = -2.0f;
    pLocal->m[2][0] = 2.0f;
    pLocal->m[2][2] = 0.0f;
    m_pEmitter->GetLocalMatrixForWrite()->m[3][1] = 1.0f;
    m_pSystem->SetPosition(OvVector3(3.0f, 4.0f, 5.0f));
    const OvMatrix44& rWorld = m_pSystem->WorldMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rWorld.m[r][c], r == c ? 1.0f : 0.0f) << r << c;
    EXPECT_EQ(rWorld.GetTranslation().x, 3.0f);
    // Both frame copies of the matrix hold the new place, so code that reads the other copy does
    // not see the old one for a frame.
    EXPECT_EQ(m_pSystem->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation().z, 5.0f) << "committed";
    const OvVector3 emitter = m_pEmitter->GetWorldPosition();
    EXPECT_EQ(emitter.x, 3.0f);
    // The emitter's own offset of 1 is added to the system's y of 4, which shows that the children
    // are placed anew in the same call.
    EXPECT_EQ(emitter.y, 5.0f);
}

TEST_F(VParticleSystemNodeTest, TheAnsweredBoxIsTheUnitCubePlacedByTheWorldMatrix)
{
    OvMatrix44& rWorld = m_pSystem->GetWorldMatrix(FrameBufferIndex.load());
    rWorld = OvMatrix44();
    rWorld.m[0][0] = 2.0f;
    rWorld.m[3][0] = 1.0f;
    rWorld.m[3][1] = 2.0f;
    rWorld.m[3][2] = 3.0f;
    OvBoundingBox box;
    EXPECT_EQ(m_pSystem->GetBoundingBox(box), 1);
    ExpectBox(box.vMin, box.vMax, OvVector3(-1.0f, -1.0f, -1.0f), OvVector3(1.0f, 1.0f, 1.0f));
    // The first pair is the cube in local space, the second the same cube in the world: x is -1 *
    // 2 + 1 = -1 to 1 * 2 + 1 = 3, while y and z are only shifted.
    ExpectBox(box.vMin2, box.vMax2, OvVector3(-1.0f, 1.0f, 2.0f), OvVector3(3.0f, 3.0f, 4.0f));
    // A larger caller box is kept.
    OvBoundingBox large(OvVector3(-3.0f, 0.0f, 0.0f), OvVector3(0.0f, 0.0f, 0.0f));
    m_pSystem->GetBoundingBox(large);
    // The cube is merged into the caller's box: its x of -3 is lower and stays, while its zeros
    // are widened to -1 and 1.
    ExpectBox(large.vMin, large.vMax, OvVector3(-3.0f, -1.0f, -1.0f), OvVector3(1.0f, 1.0f, 1.0f));
}

TEST_F(VParticleSystemNodeTest, TriggerSwitchesTheSystemOnAndForwardsStopsLeaveItsFlags)
{
    // Starts with all trigger bits off and the pause bit on, so each flag that Trigger has to
    // change is in the opposite state.
    m_pSystem->m_uiBaseFlags = (m_pSystem->m_uiBaseFlags & ~Bnf_TriggerMask) | Bnf_Paused;
    EXPECT_EQ(m_pSystem->Trigger(nullptr), 1);
    EXPECT_EQ(m_pSystem->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    EXPECT_FALSE(m_pSystem->m_uiBaseFlags & Bnf_Paused);
    EXPECT_EQ(m_pEmitter->m_iTriggers, 1);
    EXPECT_EQ(m_pSystem->StopTrigger(nullptr), 1);
    // StopTrigger reaches the emitters only. The system keeps its bits, so particles that are
    // already out can go on.
    EXPECT_EQ(m_pSystem->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    EXPECT_EQ(m_pEmitter->m_iStops, 1);
}

TEST_F(VParticleSystemNodeTest, DebugRenderDrawsTheContainersWhileEnabled)
{
    // Has to exist before DebugRender, whose calls it records although it is passed to nothing.
    OvRecordingDebugManager debug;
    ContainerWithParticle(OvVector3(0.0f, 0.0f, 0.0f));
    m_pSystem->m_uiBaseFlags &= ~Bnf_Enabled;
    m_pSystem->DebugRender();
    EXPECT_TRUE(debug.m_Calls.empty());
    m_pSystem->m_uiBaseFlags |= Bnf_Enabled;
    m_pSystem->DebugRender();
    ASSERT_FALSE(debug.m_Calls.empty());
    // The standard container marks a particle with a cross, where the 3D one draws its three axes.
    EXPECT_EQ(debug.m_Calls[0].m_Name, "DrawCross");
}
