// Depth of field, the colour filter, the HSV and overlay filters and god rays
// without OpenGL: what each queues and when, the constants they feed, the focus
// constant's clamps, the colour filter's blends and presets, and the god rays'
// light projection and quad colour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/OvTestApplication.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderState.h"
#include "render/OvRenderTestBackEnd.h"
#include "render/post/OvSfxManager.h"
#include "render/post/OvSgDOF.h"
#include "render/post/OvSgFilter.h"
#include "render/post/OvSgFilterHSV.h"
#include "render/post/OvSgFilterOverlay.h"
#include "render/post/OvSgGodRays.h"
#include "runtime/OvClockManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Tolerance is absolute, per component, and inclusive. A NaN in either vector makes its comparison
// false, so it counts as a mismatch and not as a pass.
bool Same(const OvVector4& a, const OvVector4& b, float fTolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= fTolerance && std::fabs(a.y - b.y) <= fTolerance &&
           std::fabs(a.z - b.z) <= fTolerance && std::fabs(a.w - b.w) <= fTolerance;
}
// Used in failure messages. std::to_string prints six decimals, enough to show a difference just
// over the 1e-5 default of Same.
std::string Text(const OvVector4& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ", " +
           std::to_string(v.w) + ")";
}
}  // namespace

// Replaces the running clock with one the tests set by hand, and keeps two lists of what a test
// makes: nodes go to m_Owned, definitions to m_Definitions. The lists are separate because
// TearDown releases the definitions last, after the base class has taken its own things down.
class OvPostEffectNodeTest : public OvDisplayListFixture
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }

    void SetUp() override
    {
        OvDisplayListFixture::SetUp();
        m_pSfx = OvSfxManager::Get();
        ASSERT_NE(m_pSfx, nullptr);
        m_Entities.Open();
        // The running clock is remembered before the swap so that TearDown can put it back. The
        // replacement is a member of the fixture, so a global pointer left on it would dangle once
        // the test object is destroyed.
        m_pSavedClock = OvClockManager::s_pInstance;
        m_Clock.m_uiExtFlags |= Bnf_Static;
        // A default frame time. Tests whose result depends on time set their own before they call
        // Update.
        m_Clock.m_fFrameTime = 0.1f;
        OvClockManager::s_pInstance = &m_Clock;
    }
    void TearDown() override
    {
        // Restored first, while m_Clock still exists.
        OvClockManager::s_pInstance = m_pSavedClock;
        // Children are taken off their definitions before the entity manager closes. The presets
        // added by FilterWithPresets are held by no list of the test, just by their parent.
        for (OvDefNode* pDef : m_Definitions)
        {
            for (OvDefNode* pChild = pDef->GetFirstChildDef(); pChild;)
            {
                // Read before the removal, after which the child's sibling link can't be relied
                // on.
                OvDefNode* pNext = pChild->GetNextSiblingDef();
                pChild->RemoveFromTree(1, 0);
                pChild = pNext;
            }
        }
        m_Entities.Close();
        // gtest runs TearDown even when the assertion in SetUp failed, so the pointer can be null
        // here.
        if (m_pSfx)
        {
            // The switches live in a manager shared by all tests of the process. Setting them here
            // covers a test that left early through an ASSERT while one was still 0.
            m_pSfx->m_uiEnableEmotionFilter = m_pSfx->m_uiEnableHSVFilter = m_pSfx->m_uiEnableGodRays = 1;
            m_pSfx->m_uiEnableAdaptiveBloom = 1;
        }
        OvDisplayListFixture::TearDown();
        // Comes after the base TearDown because instances refer back to their definition. Each
        // Release pairs with the AddRef in Definition().
        for (OvDefNode* pDef : m_Definitions)
            OvNodeBase::Release(pDef);
    }
    template <class T>
    T* Make(const char* pcName)
    {
        // The AddRef gives the test its own reference, which the entry in m_Owned stands for.
        // SetName replaces the name given by the constructor, so a test of constructor names can't
        // use Make.
        auto* p = new T;
        p->SetName(pcName);
        p->AddRef();
        m_Owned.push_back(p);
        return p;
    }
    template <class T>
    T* Definition()
    {
        // The same as Make but without a name, and into the list that TearDown releases last.
        auto* p = new T;
        p->AddRef();
        m_Definitions.push_back(p);
        return p;
    }
    // An instance of the definition, held by the test.
    OvSgNode* Instance(OvDefNode* pDef, const char* pcName)
    {
        // Unlike in Make, no AddRef follows: the pointer goes into m_Owned as CreateInstance
        // returns it. A null result isn't stored, and the tests assert on it.
        OvSgNode* p = pDef->CreateInstance(0, pcName, nullptr, 1);
        if (p)
            m_Owned.push_back(p);
        return p;
    }
    std::vector<OvDisplayListEntry*> Queue(uint32_t q) const
    {
        // Walks the linked list of queue q from its head, so the vector keeps the order in which
        // the entries are linked. Without a pass the result is empty, the same as for an empty
        // queue.
        std::vector<OvDisplayListEntry*> entries;
        if (WindowRenderPass* pPass = m_pWindow->GetNewestPass())
            for (OvDisplayListEntry* p = pPass->m_apHeads[q]; p; p = p->m_pNext)
                entries.push_back(p);
        return entries;
    }
    void SetTexturesOff(bool bOff)
    {
        // Changes the shared default render state, not a copy. TearDown doesn't undo it, so a test
        // that passes true must pass false before it ends.
        OvRenderStateBlock* pState = OvGetDefaultRenderState();
        pState->m_uiFlags = bOff ? (pState->m_uiFlags | OV_RENDER_DEBUG_TEXTURES_OFF)
                                 : (pState->m_uiFlags & ~OV_RENDER_DEBUG_TEXTURES_OFF);
    }
    OvSgFilter* FilterWithPresets(std::initializer_list<OvVector4> colours)
    {
        // Adds one preset child per colour, in list order, so the position in the list is the
        // index BlendToFilterColour takes. The intensity is the colour's alpha in all four
        // components: (0.2, 0.4, 0.6, 0.5) gets intensity (0.5, 0.5, 0.5, 0.5).
        auto* pDef = Definition<OvDefFilter>();
        for (const OvVector4& colour : colours)
        {
            auto* pPreset = new OvDefFilterColour;
            pPreset->m_FilterColour = colour;
            pPreset->m_FilterIntensity = OvVector4(colour.w, colour.w, colour.w, colour.w);
            pDef->AddChild(pPreset);
        }
        // The cast passes a null instance on as null and also gives null for a node of another
        // class, so one ASSERT_NE in the test covers both.
        return dynamic_cast<OvSgFilter*>(Instance(pDef, "Filter"));
    }
    // The block where the colour filter publishes its colour and intensity; the tests read the
    // result here and not from the filter.
    const OvRenderStateBlock& State() const { return *OvGetDefaultRenderState(); }

    OvSfxManager* m_pSfx = nullptr;
    OvEntityManager m_Entities;
    OvClockManager m_Clock;
    OvNodeBase* m_pSavedClock = nullptr;
    std::vector<OvDefNode*> m_Definitions;
};

TEST_F(OvPostEffectNodeTest, EachEffectQueuesInItsListUnlessItsOwnTestsHold)
{
    struct Case
    {
        const char* m_pcName;
        OvSgNode* m_pEffect;
        uint32_t m_uiQueue;
        // Null for an effect that has no switch of its own; the switch-off round then expects it
        // to queue as usual.
        uint32_t* m_puiSwitch;
        bool m_bSuppressionSkips;
        bool m_bTexturesOffSkips;
    };
    // The order matters: the god rays are addressed as aCases[2] after the loop.
    const Case aCases[] = {
        {"HSV filter", Make<OvSgFilterHSV>("HSV"), OV_QUEUE_POST_POST_PROC, &m_pSfx->m_uiEnableHSVFilter, true, true},
        {"overlay filter", Make<OvSgFilterOverlay>("Overlay"), OV_QUEUE_POST_POST_PROC, nullptr, false, false},
        {"god rays", Make<OvSgGodRays>("GodRays"), OV_QUEUE_POST_DOF, &m_pSfx->m_uiEnableGodRays, true, false},
    };
    enum Condition
    {
        kNone,
        kSuppressed,
        kSwitchOff,
        kTexturesOff
    };
    for (const Case& c : aCases)
    {
        // One condition at a time. Each round first sets both switches, the texture flag and the
        // offscreen flag again, so nothing carries over from the round before.
        for (Condition e : {kNone, kSuppressed, kSwitchOff, kTexturesOff})
        {
            SCOPED_TRACE(std::string(c.m_pcName) + " condition " + std::to_string(int(e)));
            m_pSfx->m_uiEnableHSVFilter = m_pSfx->m_uiEnableGodRays = 1;
            SetTexturesOff(e == kTexturesOff);
            m_pWindow->m_uiBaseFlags = e == kSuppressed ? (m_pWindow->m_uiBaseFlags | OV_WINDOW_BASE_OFFSCREEN)
                                                        : (m_pWindow->m_uiBaseFlags & ~OV_WINDOW_BASE_OFFSCREEN);
            if (e == kSwitchOff && c.m_puiSwitch)
                *c.m_puiSwitch = 0;
            // A new pass for each round, so that the entry count below covers this one Render
            // call.
            BeginPass(m_pWindow);
            c.m_pEffect->Render();
            // An effect is expected to queue unless the condition of this round is one its row
            // says it honours.
            bool bExpected = true;
            if (e == kSuppressed)
                bExpected = !c.m_bSuppressionSkips;
            else if (e == kSwitchOff)
                bExpected = c.m_puiSwitch == nullptr;
            else if (e == kTexturesOff)
                bExpected = !c.m_bTexturesOffSkips;
            const std::vector<OvDisplayListEntry*> entries = Queue(c.m_uiQueue);
            ASSERT_EQ(entries.size(), bExpected ? 1u : 0u);
            if (bExpected)
            {
                EXPECT_EQ(entries[0]->m_pNode, c.m_pEffect);
            }
        }
    }
    // Both flags sit in state that outlives the loop, and the checks below need them cleared.
    SetTexturesOff(false);
    m_pWindow->m_uiBaseFlags &= ~OV_WINDOW_BASE_OFFSCREEN;

    // The adaptive bloom switch stops only the god rays' drawing, not their entry.
    m_pSfx->m_uiEnableAdaptiveBloom = 0;
    BeginPass(m_pWindow);
    aCases[2].m_pEffect->Render();
    EXPECT_EQ(Queue(OV_QUEUE_POST_DOF).size(), 1u);
    m_pSfx->m_uiEnableAdaptiveBloom = 1;

    // The colour filter never takes an entry; two overlays queue in order.
    BeginPass(m_pWindow);
    Make<OvSgFilter>("Filter")->Render();
    OvSgFilterOverlay* pFirst = Make<OvSgFilterOverlay>("First");
    OvSgFilterOverlay* pSecond = Make<OvSgFilterOverlay>("Second");
    pFirst->Render();
    pSecond->Render();
    WindowRenderPass* pPass = m_pWindow->GetNewestPass();
    // The filter and both overlays were rendered into one pass. All other lists being empty, and
    // the overlay list holding exactly two entries, together show that the filter queued nothing
    // anywhere.
    for (uint32_t q = 0; q < OV_DISPLAY_LIST_COUNT; ++q)
        if (q != OV_QUEUE_POST_POST_PROC)
        {
            EXPECT_TRUE(pPass->IsQueueEmpty(q)) << q;
        }
    const std::vector<OvDisplayListEntry*> overlays = Queue(OV_QUEUE_POST_POST_PROC);
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0]->m_pNode, pFirst);
    EXPECT_EQ(overlays[1]->m_pNode, pSecond);
}

TEST_F(OvPostEffectNodeTest, InstancesWaitForAMessageExceptGodRays)
{
    struct Case
    {
        OvDefNode* m_pDef;
        const char* m_pcClass;
        const char* m_pcName;
        bool m_bRenders;
    };
    const Case aCases[] = {
        {Definition<OvDefDOF>(), "OvSgDOF", "OvSgDOF", false},
        {Definition<OvDefFilter>(), "OvSgFilter", nullptr, false},
        {Definition<OvDefFilterHSV>(), "OvSgFilterHSV", "OvSgFilterHSV", false},
        {Definition<OvDefFilterOverlay>(), "OvSgFilterOverlay", "OvSgFilterOverlay", false},
        {Definition<OvDefGodRays>(), "OvSgGodRays", "OvSgGodRays", true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcClass);
        OvSgNode* pInstance = Instance(c.m_pDef, "Made");
        ASSERT_NE(pInstance, nullptr);
        EXPECT_STREQ(pInstance->GetRtti()->GetName(), c.m_pcClass);
        // Of the five, the god rays alone start with the render flag set. The others are created
        // without it and so have to be switched on later.
        EXPECT_EQ((pInstance->m_uiBaseFlags & Bnf_ActiveRender) != 0, c.m_bRenders);
        EXPECT_EQ(pInstance->GetDefinition(), c.m_pDef);
    }
    // The constructors name the instances after their class.
    for (OvSgNode* p : {static_cast<OvSgNode*>(new OvSgDOF), static_cast<OvSgNode*>(new OvSgFilterHSV),
                        static_cast<OvSgNode*>(new OvSgFilterOverlay), static_cast<OvSgNode*>(new OvSgGodRays)})
    {
        // Done by hand and not through Make, whose SetName would overwrite the name under test.
        p->AddRef();
        m_Owned.push_back(p);
        EXPECT_STREQ(p->GetName(), p->GetRtti()->GetName());
    }
}

TEST_F(OvPostEffectNodeTest, FocusConstantClampsTheZoneToTheCameraRange)
{
    OvSgCameraNode* pCamera = Make<OvSgCameraNode>("Camera");
    // With 1 and 100 the projection terms are (100 + 1) / (100 - 1) = 101/99 and 2 * 100 * 1 /
    // (100 - 1) = 200/99, the numbers in the lambda below. Changing either plane means changing
    // them too.
    pCamera->SetNearZ(1.0f);
    pCamera->SetFarZ(100.0f);
    pCamera->BuildProjectionMatrix();
    // z / w of the projection: -1 at NearZ, 1 at FarZ.
    auto depth = [](float d) { return (101.0f / 99.0f * d - 200.0f / 99.0f) / d; };
    // The expected vector holds the depth of the zone's near edge, of the focus and of the zone's
    // far edge; w is the last argument passed through unchanged.
    struct Case
    {
        const char* m_pcWhat;
        float m_fFocal, m_fNear, m_fFar;
        OvVector4 m_Expected;
    };
    // The widths are measured from the focal length as given: 10 - 5 = 5 and 10 + 40 = 50.
    // Clamping comes afterwards, which the second row shows: its far edge is 0.5 + 5 = 5.5, not 1
    // + 5 = 6. In the third row 90 + 40 = 130 becomes 100 and gives depth 1, and in the last 10 -
    // 20 = -10 becomes 1 and gives -1.
    const Case aCases[] = {
        {"inside", 10.0f, 5.0f, 40.0f, {depth(5.0f), depth(10.0f), depth(50.0f), 0.75f}},
        {"focus below NearZ", 0.5f, 0.0f, 5.0f, {-1.0f, -1.0f, depth(5.5f), 0.75f}},
        {"far beyond FarZ", 90.0f, 5.0f, 40.0f, {depth(85.0f), depth(90.0f), 1.0f, 0.75f}},
        {"near width past NearZ", 10.0f, 20.0f, 40.0f, {-1.0f, depth(10.0f), depth(50.0f), 0.75f}},
    };
    for (const Case& c : aCases)
    {
        const OvVector4 got = OvDofConstant(*pCamera, c.m_fFocal, c.m_fNear, c.m_fFar, 0.75f);
        EXPECT_TRUE(Same(got, c.m_Expected)) << c.m_pcWhat << ": " << Text(got);
    }
}

TEST_F(OvPostEffectNodeTest, DepthOfFieldAttributesHaveAFloorButNoCeiling)
{
    OvSgDOF* pDof = Make<OvSgDOF>("Dof");
    EXPECT_EQ(pDof->m_iBlurPasses, 5);
    EXPECT_EQ(pDof->GetMaterial().GetStageCount(), 3u);
    // Attributes belong to the class, not to the object. BindToObject points m_pValue at the field
    // of one object, so it has to run before the value is read or clamped.
    const OvAttribute& root = OvSgDOF::s_Rtti.m_RootAttribute;
    for (const char* pcName : {"FocusWidthNear", "FocusWidthFar", "FocalLength", "Blurriness"})
    {
        SCOPED_TRACE(pcName);
        OvAttribute* pAttribute = root.FindChild(pcName);
        ASSERT_NE(pAttribute, nullptr);
        EXPECT_EQ(pAttribute->m_Type.m_uiKind, 0x10007u);
        pAttribute->BindToObject(pDof);
        float* pfValue = static_cast<float*>(pAttribute->m_pValue);
        *pfValue = -3.0f;
        // -3 is raised to exactly 0, while 1e30 below passes through unchanged.
        pAttribute->Clamp();
        EXPECT_EQ(*pfValue, 0.0f);
        *pfValue = 1.0e30f;
        pAttribute->Clamp();
        EXPECT_EQ(*pfValue, 1.0e30f);
    }
    // The focus constant goes to the pixel program only, once.
    pDof->CreateRuntimeData();
    // The second call checks that the constant isn't added again.
    pDof->CreateRuntimeData();
    // The loop above left the four attributes at 1e30, yet the constant starts at (5, 10, 0, 1),
    // so creating the runtime data doesn't read them.
    ASSERT_EQ(pDof->GetMaterial().m_FragmentUserData.size(), 1u);
    EXPECT_TRUE(pDof->GetMaterial().m_VertexUserData.empty());
    EXPECT_TRUE(Same(pDof->GetMaterial().m_FragmentUserData[0].GetUpdateValue(), OvVector4(5.0f, 10.0f, 0.0f, 1.0f)));
}

TEST_F(OvPostEffectNodeTest, ColourFilterBlendsLinearlyAndEndsExactlyOnTheTarget)
{
    // Preset 0 has intensity 0.5 and preset 1 has intensity 1, both from their alpha.
    OvSgFilter* pFilter = FilterWithPresets({OvVector4(0.2f, 0.4f, 0.6f, 0.5f), OvVector4(0.0f, 1.0f, 0.0f, 1.0f)});
    ASSERT_NE(pFilter, nullptr);
    pFilter->CreateRuntimeData();
    EXPECT_NE(pFilter->m_pMaterial, nullptr);
    // Triggered: on, and blending to preset 0 over DefaultBlendTime (1 s).
    pFilter->m_uiBaseFlags &= ~Bnf_TriggerMask;
    // The trigger bits were cleared just before, so the next check proves that Trigger itself sets
    // them.
    EXPECT_EQ(pFilter->Trigger(nullptr), 1);
    EXPECT_EQ(pFilter->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    m_Clock.m_fFrameTime = 0.25f;
    // A quarter of the 1 s blend from white: red is 1 + (0.2 - 1) * 0.25 = 0.8 and alpha 1 + (0.5
    // - 1) * 0.25 = 0.875. The intensity rises from 0 towards 0.5 and reaches 0.125.
    pFilter->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(0.8f, 0.85f, 0.9f, 0.875f))) << Text(State().m_FilterColour);
    EXPECT_TRUE(Same(State().m_FilterIntensity, OvVector4(0.125f, 0.125f, 0.125f, 0.125f)));

    // A reset leaves the blend going.
    pFilter->Reset(nullptr);
    EXPECT_EQ(pFilter->m_fDuration, 1.0f);

    // A delta past the end finishes in that Update, exactly on the target.
    m_Clock.m_fFrameTime = 5.0f;
    // Elapsed time would be 0.25 + 5 = 5.25 of 1 s. The checks use exact equality because the
    // target itself must be published, not an interpolated value with rounding in it. Elapsed and
    // duration both return to 0, which marks the filter as having no blend under way.
    pFilter->Update();
    EXPECT_EQ(State().m_FilterColour.x, 0.2f);
    EXPECT_EQ(State().m_FilterColour.w, 0.5f);
    EXPECT_EQ(pFilter->m_fElapsed, 0.0f);
    EXPECT_EQ(pFilter->m_fDuration, 0.0f);

    // -1 blends back to white and no intensity.
    pFilter->BlendToFilterColour(-1, 0.5f);
    m_Clock.m_fFrameTime = 0.5f;
    // The frame time equals the duration, so the blend ends in this one Update.
    pFilter->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Same(State().m_FilterIntensity, OvVector4(0.0f, 0.0f, 0.0f, 0.0f)));

    // A time of 0 or less sets the ends but never moves the current values; a
    // later blend starts from where they stayed.
    for (float fTime : {0.0f, -1.0f})
    {
        // Preset 1 becomes the target, but the Update that follows still publishes white.
        pFilter->BlendToFilterColour(1, fTime);
        EXPECT_TRUE(Same(pFilter->m_ToColour, OvVector4(0.0f, 1.0f, 0.0f, 1.0f)));
        pFilter->Update();
        EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(1.0f, 1.0f, 1.0f, 1.0f))) << fTime;
    }
    // Starts from the white still being shown, not from the green target that the zero-time calls
    // had set.
    pFilter->BlendToFilterColour(1, 1.0f);
    EXPECT_TRUE(Same(pFilter->m_FromColour, OvVector4(1.0f, 1.0f, 1.0f, 1.0f)));

    // A preset past the children changes nothing.
    const OvVector4 to = pFilter->m_ToColour;
    // Recorded while the 1 s blend to preset 1 is pending, so the call below would show up as a
    // duration of 3.
    const float fDuration = pFilter->m_fDuration;
    // The filter has children 0 and 1, so 2 is the first index out of range.
    pFilter->BlendToFilterColour(2, 3.0f);
    EXPECT_TRUE(Same(pFilter->m_ToColour, to));
    EXPECT_EQ(pFilter->m_fDuration, fDuration);
}

TEST_F(OvPostEffectNodeTest, ColourFilterPublishesNeutralWhenOffKeepsValuesWhilePausedAndLastWriterWins)
{
    OvSgFilter* pFirst = FilterWithPresets({OvVector4(0.5f, 0.5f, 0.5f, 1.0f)});
    OvSgFilter* pSecond = FilterWithPresets({OvVector4(0.25f, 0.0f, 0.0f, 0.0f)});
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    // Longer than the 1 s blend, so one Update takes each filter to its preset.
    m_Clock.m_fFrameTime = 2.0f;
    pFirst->Trigger(nullptr);
    pSecond->Trigger(nullptr);
    pFirst->Update();
    pSecond->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(0.25f, 0.0f, 0.0f, 0.0f)));
    // The blend of this filter is already over, but its Update publishes again and replaces what
    // the other one wrote. The order of the Update calls decides the result.
    pFirst->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(0.5f, 0.5f, 0.5f, 1.0f)));

    // Switched off: neutral at once, the blend untouched; on again: its own values.
    m_pSfx->m_uiEnableEmotionFilter = 0;
    // The blend is requested while the switch is off. With a frame time of 2 s it would have
    // finished in the next Update had time been counted, but elapsed stays 0.
    pFirst->BlendToFilterColour(-1, 1.0f);
    pFirst->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Same(State().m_FilterIntensity, OvVector4(0.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(pFirst->m_fElapsed, 0.0f);
    m_pSfx->m_uiEnableEmotionFilter = 1;
    m_Clock.m_fFrameTime = 0.5f;
    // Half of the 1 s blend from 0.5 to 1 gives 0.75. The blend asked for while switched off
    // therefore starts now and from the filter's own colour, not from the neutral one published
    // meanwhile.
    pFirst->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(0.75f, 0.75f, 0.75f, 1.0f)));

    // Paused (not single-stepping): nothing written, nothing advanced.
    m_Clock.m_bPaused = 1;
    // Paused needs both the pause flag and no frames left to step.
    m_Clock.m_iStepFrames = 0;
    // Had this filter run, it would have published (0.25, 0, 0, 0), so the unchanged colour below
    // shows that both stood still.
    pSecond->Update();
    pFirst->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(0.75f, 0.75f, 0.75f, 1.0f)));
    EXPECT_EQ(pFirst->m_fElapsed, 0.5f);
    // A single step runs.
    m_Clock.m_iStepFrames = 1;
    // Elapsed goes from 0.5 to 1 s, the end of the blend, so the step lands on white.
    pFirst->Update();
    EXPECT_TRUE(Same(State().m_FilterColour, OvVector4(1.0f, 1.0f, 1.0f, 1.0f)));
    m_Clock.m_bPaused = 0;
}

TEST_F(OvPostEffectNodeTest, FilterColourViewsShareTheirStorage)
{
    const OvAttribute& root = OvDefFilterColour::s_Rtti.m_RootAttribute;
    struct View
    {
        const char* m_pcWhole;
        const char* m_pcRgb;
        const char* m_pcAlpha;
    };
    // Held as a definition of its own, without a parent filter.
    auto* pPreset = Definition<OvDefFilterColour>();
    for (const View& v : {View{"FilterColour", "FilterColourRGB", "FilterColourA"},
                          View{"FilterIntensity", "FilterIntensityRGB", "FilterIntensityA"}})
    {
        SCOPED_TRACE(v.m_pcWhole);
        OvAttribute* pWhole = root.FindChild(v.m_pcWhole);
        OvAttribute* pRgb = root.FindChild(v.m_pcRgb);
        OvAttribute* pAlpha = root.FindChild(v.m_pcAlpha);
        ASSERT_TRUE(pWhole && pRgb && pAlpha);
        EXPECT_EQ(pWhole->m_Type.m_uiKind, 0x20011u);
        EXPECT_EQ(pRgb->m_Type.m_uiKind, 0x10511u);
        EXPECT_EQ(pAlpha->m_Type.m_uiKind, 0x10007u);
        // All three views are bound to the same preset; otherwise comparing their addresses would
        // say nothing.
        for (OvAttribute* p : {pWhole, pRgb, pAlpha})
            p->BindToObject(pPreset);
        float* pfWhole = static_cast<float*>(pWhole->m_pValue);
        float* pfAlpha = static_cast<float*>(pAlpha->m_pValue);
        // The RGB view starts at the first float of the whole. The alpha view is the fourth, which
        // is shown by writing through one view and reading through the other, in both directions.
        EXPECT_EQ(pRgb->m_pValue, pWhole->m_pValue);
        *pfAlpha = 0.3f;
        EXPECT_EQ(pfWhole[3], 0.3f);
        pfWhole[3] = 0.7f;
        EXPECT_EQ(*pfAlpha, 0.7f);
    }
    // The first round of the loop left 0.7 here, so the attribute writes reached the member
    // itself.
    EXPECT_EQ(pPreset->m_FilterColour.w, 0.7f);
}

TEST_F(OvPostEffectNodeTest, ScreenFiltersFeedTheirVectorsToTheTwoPixelConstants)
{
    OvSgFilterHSV* pHsv = Make<OvSgFilterHSV>("HSV");
    OvSgFilterOverlay* pOverlay = Make<OvSgFilterOverlay>("Overlay");
    // The constants checked below are created here, so both calls must come before the table is
    // used.
    pHsv->CreateRuntimeData();
    pOverlay->CreateRuntimeData();
    struct Case
    {
        OvSgScreenFilter* m_pFilter;
        OvVector4 m_First, m_Second;   // constants before the first Update
    };
    const Case aCases[] = {{pHsv, {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
                           {pOverlay, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pFilter->GetName());
        // A reference, not a copy, so the checks after Update see the new values.
        const std::vector<OvMaterialUserData>& rConstants = c.m_pFilter->GetMaterial().m_FragmentUserData;
        ASSERT_EQ(rConstants.size(), 2u);
        EXPECT_EQ(rConstants[0].m_uiRegister, 0u);
        EXPECT_EQ(rConstants[1].m_uiRegister, 1u);
        EXPECT_TRUE(Same(rConstants[0].GetUpdateValue(), c.m_First));
        EXPECT_TRUE(Same(rConstants[1].GetUpdateValue(), c.m_Second));
        // The render value is separate from the update value and is still zero here, since nothing
        // has handed the update side over yet.
        EXPECT_TRUE(Same(rConstants[0].GetRenderValue(), OvVector4(0.0f, 0.0f, 0.0f, 0.0f)));
        c.m_pFilter->SetFilterVectors(OvVector4(0.1f, 0.2f, 0.3f, 0.4f), OvVector4(0.5f, 0.6f, 0.7f, 0.8f));
        OvVector4 first, second;
        c.m_pFilter->GetFilterVectors(first, second);
        EXPECT_TRUE(Same(first, OvVector4(0.1f, 0.2f, 0.3f, 0.4f)));
        EXPECT_TRUE(Same(second, OvVector4(0.5f, 0.6f, 0.7f, 0.8f)));
        // Setting the vectors changes just the filter; it is Update that copies them into the
        // constants.
        c.m_pFilter->Update();
        EXPECT_TRUE(Same(rConstants[0].GetUpdateValue(), first));
        EXPECT_TRUE(Same(rConstants[1].GetUpdateValue(), second));
    }
    // The overlay's own vectors start with a zero multiplier: once updated it
    // would turn the frame black.
    OvSgFilterOverlay* pFresh = Make<OvSgFilterOverlay>("Fresh");
    OvVector4 multiplier, tint;
    // Compare with the constants above, which start with a multiplier of 1. Constants and vectors
    // disagree until the first Update copies the zero multiplier over.
    pFresh->GetFilterVectors(multiplier, tint);
    EXPECT_TRUE(Same(multiplier, OvVector4(0.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Same(tint, OvVector4(1.0f, 1.0f, 1.0f, 0.0f)));

    // The HSV attributes name the vectors' components.
    const OvAttribute& root = OvSgFilterHSV::s_Rtti.m_RootAttribute;
    const char* apcNames[] = {"Hue", "Sat", "Val", "HSV_Bri", "Hue_Add", "Sat_Add", "Val_Add", "HSV_Con"};
    // The values 1 to 8 differ, so an attribute bound to the wrong component is caught. The names
    // are in component order: HSV_Bri, the fourth, is w of the first vector, and HSV_Con, the
    // eighth, is w of the second.
    pHsv->SetFilterVectors(OvVector4(1.0f, 2.0f, 3.0f, 4.0f), OvVector4(5.0f, 6.0f, 7.0f, 8.0f));
    for (int i = 0; i < 8; ++i)
    {
        OvAttribute* pAttribute = root.FindChild(apcNames[i]);
        ASSERT_NE(pAttribute, nullptr) << apcNames[i];
        pAttribute->BindToObject(pHsv);
        EXPECT_EQ(*static_cast<float*>(pAttribute->m_pValue), float(i + 1)) << apcNames[i];
    }
}

TEST_F(OvPostEffectNodeTest, GodRaysLightFadesOutBehindTheCameraAndFarOffScreen)
{
    // With the identity the point is already in camera space, which makes the expected values easy
    // to work out: u = 0.5 + 0.5 * x / z and v = 0.5 - 0.5 * y / z. For (1, 1, 2) that is 0.75 and
    // 0.25; x = 8 gives 2.5 and y = 7 gives -1.25.
    const OvMatrix44 identity;
    struct Case
    {
        const char* m_pcWhat;
        OvVector4 m_Point;
        float m_fU, m_fV, m_fFade;
    };
    // Serves twice: as a mark that u and v aren't checked for a row, and below as a colour
    // channel.
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    const Case aCases[] = {
        {"centre", {0.0f, 0.0f, 2.0f, 1.0f}, 0.5f, 0.5f, 1.0f},
        {"right and up", {1.0f, 1.0f, 2.0f, 1.0f}, 0.75f, 0.25f, 1.0f},
        {"behind", {0.0f, 0.0f, -2.0f, 1.0f}, 0.5f, 0.5f, 0.0f},
        {"u past 2", {8.0f, 0.0f, 2.0f, 1.0f}, 2.5f, 0.5f, 0.0f},
        {"v below -1", {0.0f, 7.0f, 2.0f, 1.0f}, 0.5f, -1.25f, 0.0f},
        {"on the camera plane", {1.0f, 0.0f, 0.0f, 1.0f}, fNan, fNan, 0.0f},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.m_pcWhat);
        const OvGodRaysLight light = OvGodRaysProject(c.m_Point, identity);
        // Compared exactly, as the target fade in these rows is either 0 or 1 with nothing
        // between.
        EXPECT_EQ(light.m_fTargetFade, c.m_fFade);
        // With z at 0 the division has no usable result, so the fade of 0 is the one thing checked
        // there.
        if (std::isnan(c.m_fU))
            continue;
        EXPECT_FLOAT_EQ(light.m_fU, c.m_fU);
        EXPECT_FLOAT_EQ(light.m_fV, c.m_fV);
    }

    // The quad colour: channels scaled by the fade, clamped, truncated.
    struct Colour
    {
        float r, g, b, fade;
        OvRGBA expected;
    };
    // The second row shows the truncation: 0.97 * 255 = 247.35 gives 247 and 0.5 * 0.97 * 255 =
    // 123.7 gives 123, where rounding would give 124. A NaN channel becomes 0.
    const Colour aColours[] = {
        {1.0f, 1.0f, 1.0f, 1.0f, OvRGBA(255, 255, 255, 255)},
        {1.0f, 0.5f, 0.25f, 0.97f, OvRGBA(247, 123, 61, 255)},
        {2.0f, -1.0f, 1.5f, 0.9f, OvRGBA(255, 0, 255, 255)},
        {fNan, 0.0f, 1.0f, 0.5f, OvRGBA(0, 0, 127, 255)},
    };
    for (const Colour& c : aColours)
    {
        const OvRGBA got = OvGodRaysColour(c.r, c.g, c.b, c.fade);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        // Alpha stays at 255 whatever the fade; the fade acts on the colour channels alone.
        EXPECT_EQ(got.a, 255);
    }
}
