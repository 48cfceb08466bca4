/*
 * Checks scene lights from their update to their place on the render stacks. A light's update puts
 * it into the light list of a scene, area, scope or parent node, and pushing such a node moves its
 * lights onto the runtime or mood stack, where a later pop takes them off. The fixture puts its
 * own nodes in place as the current update targets, which are shared state, and hands the old ones
 * back at the end. Other tests follow a light's colour and intensity from its definition and
 * animator channel, and the light manager's sun and default light.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OvLightTestFixture.h"
#include "OvSgAnimatorNodeStandIn.h"
#include "core/OvTransformNeighbours.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgSceneNode.h"

namespace
{
// A fake animator: a transform node of the animators' class id whose channel
// states a test writes (twenty words each; word 7 the flags, 12-15 the light values).
class OvFakeAnimator : public OvSgAnimatorNodeStandIn, public OvAnimatorChannels
{
public:
    // The node is its own channel source, so a light that looks up its animator's channels reads
    // what SetLight last wrote.
    OvAnimatorChannels* GetAnimatorChannels() override { return this; }
    uint32_t GetChannelCount() const override { return uint32_t(m_States.size()); }
    uint16_t GetExtraChannelCount() const override { return 0; }
    const OvAnimatorChannelState* GetChannelStates(uint32_t) const override
    {
        // Null stands for an animator without records. Clearing m_bHasStates gives that while the
        // channel count stays at 2, which keeps the missing-records case apart from the
        // index-past-the-count case.
        return m_bHasStates && !m_States.empty() ? m_States.data() : nullptr;
    }
    const OvMatrix44* GetChannelMatrices(uint32_t) const override { return nullptr; }
    const OvMatrix44* GetRenderChannelMatrices(uint32_t) const override { return nullptr; }

    void SetLight(uint32_t uiChannel, uint32_t uiFlags, float r, float g, float b, float fIntensity)
    {
        // The words start at zero and overwrite the channel's first 80 bytes, so flags and values
        // from an earlier call do not linger. This relies on a channel state being at least twenty
        // 32-bit words long, and uiChannel must be below the size of m_States.
        uint32_t auiWords[20] = {};
        auiWords[7] = uiFlags;
        const float af[4] = {r, g, b, fIntensity};
        std::memcpy(&auiWords[12], af, sizeof(af));
        std::memcpy(&m_States[uiChannel], auiWords, sizeof(auiWords));
    }

    // With two channels, index 1 is the last valid one and index 2 the first past the count.
    std::vector<OvAnimatorChannelState> m_States = std::vector<OvAnimatorChannelState>(2);
    bool m_bHasStates = true;
};

void ExpectColour(const OvVector4& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.x, r);
    EXPECT_FLOAT_EQ(c.y, g);
    EXPECT_FLOAT_EQ(c.z, b);
    EXPECT_FLOAT_EQ(c.w, a);
}
}  // namespace

class SgLightNodeTest : public OvLightTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. TearDown puts the shared pointers
        // back before that, so they no longer refer to this test's nodes when the base cleans up.
        OvLightTest::SetUp();
        m_pScenes = OvSceneGraphManager::Get();
        ASSERT_NE(m_pScenes, nullptr);
        // The updating scene, the updating area and the update scope outlive a single test, so
        // their old values are kept here for TearDown.
        m_pSavedScene = m_pScenes->m_pUpdatingScene;
        m_pSavedArea = m_pScenes->m_pUpdatingArea;
        m_pSavedScope = OvSgNode::CurrentUpdateScope;
        m_pScene = Keep(new OvSgSceneNode);
        m_pScene->AddRef();
        m_pArea = Keep(new OvSgRenderNode);
        m_pArea->AddRef();
        m_pScope = Keep(new OvSgRenderNode);
        m_pScope->AddRef();
        m_pParent = Keep(new OvSgRenderNode);
        m_pParent->AddRef();
        m_pScenes->m_pUpdatingScene = m_pScene;
        m_pScenes->m_pUpdatingArea = m_pArea;
        OvSgNode::CurrentUpdateScope = m_pScope;
    }
    void TearDown() override
    {
        m_pScenes->m_pUpdatingScene = m_pSavedScene;
        m_pScenes->m_pUpdatingArea = m_pSavedArea;
        OvSgNode::CurrentUpdateScope = m_pSavedScope;
        OvLightTest::TearDown();
    }
    void EmptyLists()
    {
        // Only the counts go back to 0. Old entries stay in memory, but Registered reads no
        // further than the count.
        for (OvSgNode* p : {static_cast<OvSgNode*>(m_pScene), static_cast<OvSgNode*>(m_pArea),
                            static_cast<OvSgNode*>(m_pScope), static_cast<OvSgNode*>(m_pParent)})
            p->m_Lights.m_uiCount = 0;
    }
    // Where the light registered: "scene", "area", "scope", "parent" or "".
    std::string Registered(OvSgLightNode* pLight)
    {
        // Matches are joined without a separator, so a light listed in two nodes gives "scenearea"
        // and one listed twice gives "scenescene". Either fails the comparison, which means the
        // tests also prove that a light registers just once.
        std::string where;
        const std::pair<const char*, OvSgNode*> nodes[] = {
            {"scene", m_pScene}, {"area", m_pArea}, {"scope", m_pScope}, {"parent", m_pParent}};
        for (const auto& [pcName, pNode] : nodes)
            for (uint32_t i = 0; i < pNode->m_Lights.m_uiCount; ++i)
                if (pNode->m_Lights.Get(i) == static_cast<OvNodeBase*>(pLight))
                    where += pcName;
        return where;
    }

    OvSceneGraphManager* m_pScenes = nullptr;
    OvSgSceneNode* m_pSavedScene = nullptr;
    OvSgNode* m_pSavedArea = nullptr;
    OvSgNode* m_pSavedScope = nullptr;
    OvSgSceneNode* m_pScene = nullptr;
    OvSgRenderNode* m_pArea = nullptr;
    OvSgRenderNode* m_pScope = nullptr;
    OvSgRenderNode* m_pParent = nullptr;
};

TEST_F(SgLightNodeTest, UpdateRegistersWithTheTargetItsFlagsChoose)
{
    constexpr uint32_t kEntity = OV_LIGHT_ALLOW_RUNTIME_ENTITY;
    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiFlags;
        const char* m_pcWhere;
    };
    // The cases fix the order of choice: parent area, then parent, then local scope, and the scene
    // when no scope bit is set. A runtime or a mood permission is enough to register, while
    // pre-lighting permissions alone are not. Bits 17, 18 and 28 keep a light out even when it has
    // the entity permission.
    const Case cases[] = {
        {"global", kEntity, "scene"},
        {"area permission alone", OV_LIGHT_ALLOW_RUNTIME_AREA, "scene"},
        {"mood light", OV_LIGHT_MOOD_AREA, "scene"},
        {"local scope", kEntity | OV_LIGHT_SCOPE_LOCAL, "scope"},
        {"parent", kEntity | OV_LIGHT_SCOPE_PARENT, "parent"},
        {"parent area", kEntity | OV_LIGHT_SCOPE_PARENT_AREA, "area"},
        {"area wins over parent and local", kEntity | OV_LIGHT_SCOPE_PARENT_AREA | OV_LIGHT_SCOPE_PARENT |
                                                OV_LIGHT_SCOPE_LOCAL, "area"},
        {"parent wins over local", kEntity | OV_LIGHT_SCOPE_PARENT | OV_LIGHT_SCOPE_LOCAL, "parent"},
        {"bit 17", kEntity | (1u << 17), ""},
        {"bit 18", kEntity | (1u << 18), ""},
        {"pre-lighting only", OV_LIGHT_ALLOW_PRELIGHT_AREA | OV_LIGHT_ALLOW_PRELIGHT_ENTITY, ""},
        {"bit 28", kEntity | OV_LIGHT_NO_REGISTER, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        EmptyLists();
        // Each light gets m_pParent, not just those with the parent bit, so the other cases also
        // show that a parent is ignored unless the flags ask for it.
        OvSgLightNode* pLight = MakeLight(MakeLightDef(LightType_Point | c.m_uiFlags), OvVector3(), OvVector3(0, 0, 1),
                                          m_pParent);
        pLight->Update();
        EXPECT_EQ(Registered(pLight), c.m_pcWhere);
    }

    // A missing target leaves the light unregistered this frame.
    EmptyLists();
    OvSgLightNode* pLocal = MakeLight(MakeLightDef(LightType_Point | kEntity | OV_LIGHT_SCOPE_LOCAL));
    // The light was made with a local scope, and the scope is taken away only before its update.
    // It must not fall back to the scene.
    OvSgNode::CurrentUpdateScope = nullptr;
    pLocal->Update();
    EXPECT_EQ(Registered(pLocal), "");

    // A disabled manager stops every update.
    OvSgLightNode* pGlobal = MakeLight(MakeLightDef(LightType_Point | kEntity));
    // The same flags reached the scene in the first table case, so the empty result here comes
    // from the cleared bit alone.
    m_pLights->m_uiBaseFlags &= ~Bnf_Enabled;
    pGlobal->Update();
    EXPECT_EQ(Registered(pGlobal), "");
}

TEST_F(SgLightNodeTest, TheSunLightIsTheLastUpdatedAndADestroyedSunLeavesNone)
{
    const uint32_t kSun = LightType_Directional | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_IS_SUN;
    OvSgLightNode* pFirst = MakeLight(MakeLightDef(kSun));
    // The second sun is made straight from its definition, because the test takes it apart itself
    // while pFirst lives on.
    auto* pSecond = dynamic_cast<OvSgLightNode*>(MakeLightDef(kSun)->CreateInstance(0, "Sun2", nullptr, 0));
    pFirst->Update();
    pSecond->Update();
    EXPECT_EQ(m_pLights->SunLight, pSecond);
    EXPECT_EQ(OvGetEntityLightingStandIn().m_pScatteringLight, pSecond) << "the scattering reads the same sun";
    // The light leaves its definition's instance list before it drops the definition pointer,
    // since that pointer is how the list is reached. The flush comes before the checks so that
    // deferred destruction has run by then.
    pSecond->GetDefinition()->RemoveInstance(pSecond);
    pSecond->SetDefinition(nullptr);
    OvNodeBase::Release(pSecond);
    m_App.FlushDeferred();
    // Destroying the sun clears both pointers and does not fall back to pFirst, although pFirst
    // still carries the sun flag. It takes over only at its next Update.
    EXPECT_EQ(m_pLights->SunLight, nullptr);
    EXPECT_EQ(OvGetEntityLightingStandIn().m_pScatteringLight, nullptr);
    pFirst->Update();
    EXPECT_EQ(m_pLights->SunLight, pFirst);
}

TEST_F(SgLightNodeTest, ApplyDefinitionTakesTheChannelOverrides)
{
    auto* pAnimator = Keep(new OvFakeAnimator);
    pAnimator->AddRef();
    struct Case
    {
        const char* m_pcName;
        uint32_t m_uiChannelFlags;
        uint32_t m_uiFalloff;
        float m_afExpected[4];
    };
    // A colour bit replaces its own component, while the intensity bit scales all four. With a
    // channel intensity of 10000 the results fit 10000 / 100^power: a factor of 1 for power 2,
    // 0.01 for power 3 and 10000 for power 0. The green value 0.25 therefore stays, becomes 0.0025
    // or becomes 2500.
    const Case cases[] = {
        {"no bits", 0, 2, {0.5f, 0.25f, 1.0f, 1.0f}},
        {"red", OV_CHANNEL_LIGHT_RED, 2, {0.9f, 0.25f, 1.0f, 1.0f}},
        {"green and blue", OV_CHANNEL_LIGHT_GREEN | OV_CHANNEL_LIGHT_BLUE, 2, {0.5f, 0.8f, 0.7f, 1.0f}},
        {"intensity, power 2", OV_CHANNEL_LIGHT_INTENSITY, 2, {0.5f, 0.25f, 1.0f, 1.0f}},
        {"intensity, power 3", OV_CHANNEL_LIGHT_INTENSITY, 3, {0.5e-2f, 0.25e-2f, 1.0e-2f, 1.0e-2f}},
        {"intensity, power 0", OV_CHANNEL_LIGHT_INTENSITY, 0, {5000.0f, 2500.0f, 10000.0f, 10000.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        OvDefLightNode* pDef = MakeLightDef(LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY |
                                                (c.m_uiFalloff << OV_LIGHT_FALLOFF_SHIFT),
                                            OvVector4(0.5f, 0.25f, 1.0f, 1.0f));
        // SetLight fills channel 1 only, so a look-up that ignored this index would read a record
        // that no case writes.
        pDef->m_iAnimatorControlChannelIndex = 1;
        OvSgLightNode* pLight = MakeLight(pDef, OvVector3(), OvVector3(0, 0, 1), pAnimator);
        // The record is written after the light is made, so the expected colour has to come from
        // the ApplyDefinition call below.
        pAnimator->SetLight(1, c.m_uiChannelFlags, 0.9f, 0.8f, 0.7f, 10000.0f);
        pLight->ApplyDefinition();
        ExpectColour(pLight->m_Colour, c.m_afExpected[0], c.m_afExpected[1], c.m_afExpected[2], c.m_afExpected[3]);
    }

    // Missing channel records, or a channel past the count, keep the definition's colour.
    OvDefLightNode* pDef = MakeLightDef(LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY, OvVector4(0.5f, 0.25f, 1, 1));
    pDef->m_iAnimatorControlChannelIndex = 1;
    OvSgLightNode* pLight = MakeLight(pDef, OvVector3(), OvVector3(0, 0, 1), pAnimator);
    // The red bit is set with 0.9, so a red of 0.5 afterwards shows that the override was skipped
    // and not merely without effect.
    pAnimator->SetLight(1, OV_CHANNEL_LIGHT_RED, 0.9f, 0, 0, 0);
    pAnimator->m_bHasStates = false;
    pLight->ApplyDefinition();
    ExpectColour(pLight->m_Colour, 0.5f, 0.25f, 1, 1);
    pAnimator->m_bHasStates = true;
    // The index is changed on the light, which has its own field beside the definition's. Index 2
    // equals the channel count and is therefore out of range.
    pLight->m_iAnimatorControlChannelIndex = 2;
    pLight->ApplyDefinition();
    ExpectColour(pLight->m_Colour, 0.5f, 0.25f, 1, 1);
    // No animator at all: the channel is forgotten.
    OvSgLightNode* pLoose = MakeLight(pDef);
    // The definition still names channel 1, so the -1 comes from the light finding no animator.
    pLoose->ApplyDefinition();
    EXPECT_EQ(pLoose->m_iAnimatorControlChannelIndex, -1);
    ExpectColour(pLoose->m_Colour, 0.5f, 0.25f, 1, 1);
}

TEST_F(SgLightNodeTest, IntensityRadiusAndShadowMulFollowTheDefinition)
{
    OvDefLightNode* pDef = MakeLightDef(LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY, OvVector4(0.3f, 0.6f, 0.9f, 1),
                                        4.0f);
    OvSgLightNode* pLight = MakeLight(pDef);
    // Intensity is the sum of red, green and blue times 0.333333: 0.3 + 0.6 + 0.9 = 1.8 gives
    // about 0.6. The fourth component is left out. The inverse radius is 1 / 4.
    EXPECT_FLOAT_EQ(pLight->m_fIntensity, 1.8f * 0.333333f);
    EXPECT_FLOAT_EQ(pLight->m_fInverseRadius, 0.25f);

    // Multiplier 0: intensity 0; the light registers but the traversal never pushes it.
    pLight->m_fIntensityMultiplier = 0.0f;
    // Update works the intensity out again from the multiplier, so no separate ApplyDefinition
    // call is needed here.
    pLight->Update();
    EXPECT_EQ(pLight->m_fIntensity, 0.0f);
    EXPECT_EQ(Registered(pLight), "scene");
    ActivateSceneLight(pLight, OvGetLightStacks());
    EXPECT_EQ(OvGetLightStacks().m_uiLocalCount, 0u);
    pLight->m_fIntensityMultiplier = 1.0f;
    // Activation goes by the stored intensity, which is still 0 from the update above, so it must
    // be recomputed before the light can be pushed.
    pLight->ApplyDefinition();
    ActivateSceneLight(pLight, OvGetLightStacks());
    EXPECT_EQ(OvGetLightStacks().m_uiLocalCount, 1u);

    // A zero radius keeps the previous inverse.
    pLight->m_fRadius = 0.0f;
    // 1 / 0 would give infinity, so the earlier 0.25 stays.
    pLight->ApplyDefinition();
    EXPECT_FLOAT_EQ(pLight->m_fInverseRadius, 0.25f);

    // ShadowMul after the dirty-flag step.
    pLight->AgeWorldMatrixFlags();
    EXPECT_EQ(pLight->m_Colour.w, 0.0f);
    pDef->m_uiLightFlags |= OV_LIGHT_ALLOW_SHADOW_MAP_CAST;
    pLight->AgeWorldMatrixFlags();
    EXPECT_EQ(pLight->m_Colour.w, 1.0f);
}

TEST_F(SgLightNodeTest, MoodAndRuntimeLightsGoToTheirOwnStacksAndAResetNodeHidesEnclosingLights)
{
    OvSgLightNode* pMood = MakeLight(MakeLightDef(LightType_Directional | OV_LIGHT_MOOD_ENTITY));
    OvSgLightNode* pRuntime = MakeLight(MakeLightDef(LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY));
    OvSgLightNode* pInner = MakeLight(MakeLightDef(LightType_Point | OV_LIGHT_ALLOW_RUNTIME_ENTITY));
    // The list stores untyped pointers, so each light is converted to its OvNodeBase part first.
    // Registered compares against that same address, and a direct conversion to void* could store
    // a different one.
    m_pArea->m_Lights.Append(static_cast<void*>(static_cast<OvNodeBase*>(pMood)));
    m_pArea->m_Lights.Append(static_cast<void*>(static_cast<OvNodeBase*>(pRuntime)));
    m_pScope->m_Lights.Append(static_cast<void*>(static_cast<OvNodeBase*>(pInner)));
    m_pScope->m_uiRenderFlags |= OV_RNF_RESET_LIGHT_STACK;
    // Both objects are made before any push and still show the later changes, so they act as views
    // of the shared stacks and not as copies.
    const OvLightStack runtime = OvLightManager::GetRuntimeLightStack();
    const OvLightStack mood = OvLightManager::GetMoodLightStack();

    m_pArea->PushRenderLights();
    EXPECT_EQ(mood.End(), 1u);
    EXPECT_EQ(mood.At(0), pMood);
    EXPECT_EQ(runtime.End(), 1u);
    EXPECT_EQ(runtime.At(0), pRuntime);
    m_pScope->PushRenderLights();
    // The visible range is now 1 to 2 and holds only pInner. The area's light stays at index 0,
    // below the start, so that the pop can bring it back.
    EXPECT_EQ(runtime.Start(), 1u);
    EXPECT_EQ(runtime.End(), 2u);
    EXPECT_EQ(runtime.At(1), pInner);
    EXPECT_EQ(mood.Start(), 1u) << "the enclosing mood light is hidden too";
    // Pops run in the reverse order of the pushes, and each one restores the range that was there
    // before its node.
    m_pScope->PopRenderLights();
    EXPECT_EQ(runtime.Start(), 0u);
    EXPECT_EQ(runtime.End(), 1u);
    m_pArea->PopRenderLights();
    EXPECT_EQ(runtime.End(), 0u);
    EXPECT_EQ(mood.End(), 0u);

    // The 129th push is dropped.
    OvLightStack stack = OvLightManager::GetRuntimeLightStack();
    // The pops above left the stack empty, so exactly OV_LIGHT_STACK_SIZE pushes fit. Pushing one
    // light repeatedly works because duplicates are not filtered out. A push onto a full stack
    // returns false and leaves the end where it is.
    for (uint32_t i = 0; i < OV_LIGHT_STACK_SIZE; ++i)
        EXPECT_TRUE(stack.Push(pRuntime));
    EXPECT_FALSE(stack.Push(pInner));
    EXPECT_EQ(stack.End(), OV_LIGHT_STACK_SIZE);
}

TEST_F(SgLightNodeTest, TheDescriptionListsRadiusIntensityFlagsColourAndShadowValues)
{
    OvDefLightNode* pSpot = MakeLightDef(LightType_Spot | OV_LIGHT_ALLOW_RUNTIME_ENTITY | OV_LIGHT_ALLOW_SHADOW_CAST |
                                             OV_LIGHT_SCOPE_LOCAL,
                                         OvVector4(0.5f, 0.25f, 0.75f, 1), 12.0f);
    // The colour sum 1.5 times 0.333333 falls just short of 0.5, hence 0.499999. The shadow lines
    // belong to lights with the shadow cast flag, so the second light below has none.
    EXPECT_STREQ(MakeLight(pSpot)->GetDescription().GetCString(),
                 "OvSgLightNode:\n\nLight Radius(m):12.000000\nIntensity:0.499999\n"
                 "AllowRayCast,RunTimeLightEntity,ShadowCast,Scope:ParentRenderable"
                 "\nLight Colour:\nR:0.500000\nG:0.250000\nB:0.750000"
                 "\nShadow Intensity:0.400000\nShadow Ambient Colour Blend:0.500000\nShadow Radius(m):4.000000");
    OvDefLightNode* pSun = MakeLightDef(LightType_Directional | OV_LIGHT_ALLOW_RUNTIME_AREA | OV_LIGHT_MOOD |
                                            OV_LIGHT_NO_RAY_CAST,
                                        OvVector4(1, 1, 1, 1), 1.0f);
    // OV_LIGHT_MOOD prints as both mood names, and a light without scope bits reads as Global.
    // Each name after the first brings its own comma, so with ray casts off the list begins with
    // one.
    EXPECT_STREQ(MakeLight(pSun)->GetDescription().GetCString(),
                 "OvSgLightNode:\n\nLight Radius(m):1.000000\nIntensity:0.999999\n"
                 ",RuntimeLightArea,MoodLightEntity,MoodLightArea,Scope:Global"
                 "\nLight Colour:\nR:1.000000\nG:1.000000\nB:1.000000");
    // A light without a definition has no values to print, so the text ends after the marker.
    auto* pOrphan = Keep(new OvSgLightNode);
    pOrphan->AddRef();
    EXPECT_STREQ(pOrphan->GetDescription().GetCString(), "OvSgLightNode:\nMissing Def!:");
}

TEST_F(SgLightNodeTest, TheManagerMakesTheDefaultLightSwitchedOffOutsideViewerMode)
{
    // These three checks end the test on failure, because the lines below read through both
    // pointers.
    ASSERT_EQ(m_pLights->CreateRuntimeData(), 1);
    ASSERT_NE(m_pLights->DefaultLightDef, nullptr);
    ASSERT_NE(m_pLights->DefaultLight, nullptr);
    EXPECT_STREQ(m_pLights->DefaultLightDef->GetName(), "OvDefaultPointLight");
    EXPECT_EQ(m_pLights->DefaultLightDef->m_uiLightFlags,
              uint32_t(LightType_Point) | OV_LIGHT_ALLOW_RUNTIME_AREA | OV_LIGHT_ALLOW_RUNTIME_ENTITY |
                  OV_LIGHT_BIT13 | OV_LIGHT_BIT14);
    EXPECT_EQ(m_pLights->DefaultLightDef->m_fRadius, 1000000.0f);
    EXPECT_EQ(m_pLights->DefaultLight->GetDefinition(), m_pLights->DefaultLightDef);
    EXPECT_EQ(m_pLights->DefaultLightOff, 1u);
    EXPECT_EQ(m_pLights->m_pDefNodes, m_pLights->DefaultLightDef) << "listed at the front";
    m_pLights->SetShLightScale(0.5f);
    EXPECT_EQ(m_pLights->GetShLightScale(), 0.5f);
    m_pLights->DeleteRuntimeData();
    EXPECT_EQ(m_pLights->DefaultLight, nullptr);
    EXPECT_EQ(m_pLights->DefaultLightDef, nullptr);
}
