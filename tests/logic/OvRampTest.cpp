// Ramps: transitions written into u32 and f32 attributes frame by frame, the
// output mapping, captured values, target resolution, reset, blending with a child
// ramp, the paused clock, the infinity modes; the ramp kinds' curves and key
// editing, and their key attribute form; set-attribute nodes.
#include "logic/OvSgRamp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "OvLogicTestFixture.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMemoryFile.h"
#include "core/OvMenu.h"
#include "core/OvSgManager.h"
#include "core/OvXmlDocument.h"
#include "logic/OvDefRamp.h"
#include "logic/OvDefRampContainers.h"
#include "logic/OvDefRampMultiPoint.h"
#include "logic/OvRampFixedKinds.h"
#include "logic/OvRampManager.h"
#include "logic/OvSetAttr.h"
#include "runtime/OvClockManager.h"
#include "script/OvLuaScriptManager.h"

using ::testing::ElementsAre;

// A node with one attribute of each kind the setters meet, and a derived class
// that declares nothing of its own.
class TestValueNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TestValueNode)

public:
    // Ties each name to a member, so a ramp that writes "Level" changes m_fLevel. "Number" is
    // there as a type that the setters leave alone.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override
    {
        pRoot->AddAttribute("Level", MakeAttributeType(ATTR_TYPE_F32), &m_fLevel);
        pRoot->AddAttribute("Count", MakeAttributeType(ATTR_TYPE_U32), &m_uiCount);
        pRoot->AddAttribute("Number", MakeAttributeType(ATTR_TYPE_S32), &m_iNumber);
    }
    // These start values serve as marks: a test that still finds -1 or 7 knows that nothing was
    // written.
    float m_fLevel = -1.0f;
    uint32_t m_uiCount = 7;
    int32_t m_iNumber = 7;
};
class TestDerivedValueNode : public TestValueNode
{
    OV_DECLARE_NODE_CLASS(TestDerivedValueNode)

public:
    // Left empty on purpose: finding "Level" on this class only works if the lookup goes on to the
    // parent class.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
};
OV_RTTI TestValueNode::s_Rtti(OV_CLASS_KIND_NODE, "TestValueNode", &OvSgNode::s_Rtti, OvMakeClassId("OTVL"), 0, 240,
                              &OvSgManager::s_pInstance, &OvNewObject<TestValueNode>);
OV_RTTI TestDerivedValueNode::s_Rtti(OV_CLASS_KIND_NODE, "TestDerivedValueNode", &TestValueNode::s_Rtti,
                                     OvMakeClassId("OTVM"), 0, 240, &OvSgManager::s_pInstance,
                                     &OvNewObject<TestDerivedValueNode>);

namespace
{
// Adds to the scene fixture what ramps need: a chain of managers to search, a target node and
// helpers for targets, definitions and instances. What the helpers make is held by the fixture
// until TearDown.
class RampTest : public LogicSceneFixture
{
protected:
    void SetUp() override
    {
        LogicSceneFixture::SetUp();
        // The managers searched for targets by name: the scene's, then the ramps'.
        m_pLua->m_pNextManager = static_cast<OvManagerBase*>(OvSgManager::s_pInstance);
        // The order of this chain matters: a scene node is found before a ramp definition of the
        // same name, which the set-attribute test relies on.
        static_cast<OvManagerBase*>(OvSgManager::s_pInstance)->m_pNextManager =
            static_cast<OvManagerBase*>(OvRampManager::s_pInstance);
        // Half a second per frame, so a transition of 2 seconds moves on by a quarter in each
        // frame.
        m_App.m_fFrameTime = 0.5f;
        m_pValue = Value("valve", m_pRoot);
    }
    void TearDown() override
    {
        // These managers outlive the test, so the links are cut before the scene is released and
        // do not reach into the next test.
        m_pLua->m_pNextManager = nullptr;
        static_cast<OvManagerBase*>(OvSgManager::s_pInstance)->m_pNextManager = nullptr;
        LogicSceneFixture::TearDown();
    }
    template <class T = TestValueNode>
    T* Value(const char* pcName, OvSgNode* pParent)
    {
        auto* pManager = static_cast<OvManagerBase*>(OvSgManager::s_pInstance);
        // Created through the scene manager rather than with new, so that the node can be found by
        // name even without a parent.
        T* pNode = Adopt(static_cast<T*>(pManager->CreateNode(pcName, &T::s_Rtti)));
        if (pParent)
            pParent->AddChild(pNode);
        return pNode;
    }
    template <class D>
    D* Def()
    {
        D* pDef = Adopt(new D);
        // Adopt just stores the pointer. The reference that the fixture holds on a new object
        // therefore has to be added here.
        pDef->AddRef();
        return pDef;
    }
    OvSgRamp* Ramp(OvDefRamp* pDef, const char* pcAttribute, OvSgNode* pParent = nullptr)
    {
        // Has to be set before CreateInstance, because the instance takes the name over when it is
        // made. One definition can so serve "Level", "Count" and "Number" in turn.
        pDef->m_AttrString = pcAttribute;
        return Adopt(static_cast<OvSgRamp*>(pDef->CreateInstance(0, nullptr, pParent ? pParent : m_pValue, 0)));
    }

    TestValueNode* m_pValue = nullptr;
};

TEST_F(RampTest, ATransitionWritesEachFrameThenTheEndValueOnce)
{
    auto* pDef = Def<OvDefRampLinear>();
    pDef->OutputMax = 10.0f;
    pDef->m_transitionTime = 2.0f;
    OvSgRamp* pRamp = Ramp(pDef, "Level");
    EXPECT_FLOAT_EQ(pRamp->TransitionTime, 2.0f);
    std::vector<float> written;
    for (int i = 0; i < 6; ++i)
    {
        // The mark is set again before each frame, which tells a frame that wrote 0 from one that
        // wrote nothing.
        m_pValue->m_fLevel = -1.0f;
        Frames(1);
        written.push_back(m_pValue->m_fLevel);
    }
    // The curve is at 0, 0.25, 0.5 and 0.75 in the first four frames and is scaled by 10. The
    // fifth frame writes the end value, and the sixth leaves the mark alone.
    EXPECT_THAT(written, ElementsAre(0.0f, 2.5f, 5.0f, 7.5f, 10.0f, -1.0f));
    EXPECT_EQ(pRamp->m_uiRunning, 0u);

    // With Loop the transition starts again.
    pRamp->Loop = 1;
    pRamp->Trigger(nullptr);
    Frames(5);
    EXPECT_FLOAT_EQ(m_pValue->m_fLevel, 10.0f);
    // Five frames bring the ramp to its end value as before. The sixth starts over at 0, where the
    // run without Loop had stopped.
    Frames(1);
    EXPECT_FLOAT_EQ(m_pValue->m_fLevel, 0.0f);

    // TransitionTime 0 writes nothing; a paused clock stops updates.
    pRamp->Loop = 0;
    pRamp->TransitionTime = 0.0f;
    pRamp->Trigger(nullptr);
    // Set after Trigger, so that just the two frames that follow are judged.
    m_pValue->m_fLevel = -1.0f;
    Frames(2);
    EXPECT_EQ(m_pValue->m_fLevel, -1.0f);
    // With a usable time again, the paused clock is the one thing left that can hold the ramp
    // back.
    pRamp->TransitionTime = 2.0f;
    OvClockManager::Get()->m_bPaused = 1;
    Frames(2);
    EXPECT_EQ(m_pValue->m_fLevel, -1.0f);
    EXPECT_EQ(pRamp->m_fElapsed, 0.0f);
    OvClockManager::Get()->m_bPaused = 0;
}

TEST_F(RampTest, ValuesAreMappedClampedAndCaptured)
{
    auto* pDef = Def<OvDefRampLinear>();
    pDef->OutputMin = 2.0f;
    pDef->OutputMax = 4.0f;
    OvSgRamp* pRamp = Ramp(pDef, "Level");
    // No frame runs before ApplyValue, so the target has to be resolved by hand.
    pRamp->ResolveTarget();
    pRamp->ApplyValue(0.5f);
    // The mapping is not a plain blend between OutputMin and OutputMax, which would give 3 here.
    EXPECT_FLOAT_EQ(m_pValue->m_fLevel, 5.0f);

    // An u32 target clamps.
    OvSgRamp* pCount = Ramp(pDef, "Count");
    pCount->ResolveTarget();
    struct Case
    {
        float fOffset;
        uint32_t uiExpected;
    };
    // The offset is added to the mapped 5. That gives -95, which is held at 0; about 5e9, which is
    // held at the largest 32-bit value; and 5.9, which loses its fraction. NaN becomes 0.
    for (const Case& c : {Case{-100.0f, 0u}, Case{5e9f, 0xFFFFFFFFu}, Case{0.9f, 5u}, Case{NAN, 0u}})
    {
        pCount->RampValueOffset = c.fOffset;
        pCount->ApplyValue(0.5f);
        EXPECT_EQ(m_pValue->m_uiCount, c.uiExpected) << c.fOffset;
    }
    // Other types are left alone.
    OvSgRamp* pNumber = Ramp(pDef, "Number");
    pNumber->ResolveTarget();
    // Makes sure that the attribute was found, so that the unchanged number below is due to its
    // type and not to a failed lookup.
    ASSERT_NE(pNumber->GetResolvedAttribute(), nullptr);
    pNumber->ApplyValue(1.0f);
    EXPECT_EQ(m_pValue->m_iNumber, 7);

    // A captured 5 scales the curve; the end write ignores it.
    auto* pPlain = Def<OvDefRampLinear>();
    pPlain->m_transitionTime = 1.0f;
    OvSgRamp* pCaptured = Ramp(pPlain, "Level");
    pCaptured->TakeAttributeValueAsOutputMax = 1;
    pCaptured->m_uiBaseFlags &= ~Bnf_ResetPending;   // its post-reset capture is not the point here
    pCaptured->ResolveTarget();
    m_pValue->m_fLevel = 5.0f;
    pCaptured->Trigger(nullptr);
    // Trigger takes the 5 before it writes the start of the curve; in the other order it would
    // capture its own 0.
    EXPECT_FLOAT_EQ(pCaptured->m_fCapturedValue, 5.0f);
    EXPECT_FLOAT_EQ(m_pValue->m_fLevel, 0.0f);
    // The earlier ramps hang under the same node and would go on writing in the frames below,
    // pRamp even to the same attribute.
    pRamp->m_uiRunning = pCount->m_uiRunning = pNumber->m_uiRunning = 0;
    Frames(1);
    Frames(1);
    // The first frame after the trigger is still at time 0. The second is halfway through the
    // second-long transition and gives 0.5 * 5 = 2.5; the third writes the end value 1, not 5.
    EXPECT_FLOAT_EQ(m_pValue->m_fLevel, 2.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(m_pValue->m_fLevel, 1.0f);
}

TEST_F(RampTest, TargetsResolveByNameOrParentAndKeepSearching)
{
    auto* pDef = Def<OvDefRampLinear>();
    OvSgRamp* pNamed = Ramp(pDef, "Level", m_pRoot);
    // No node has this name yet, and the ramp hangs under the root, so its target stays null until
    // the node is created below.
    pNamed->TargetUid = "later";
    Frames(2);
    EXPECT_EQ(pNamed->GetTarget(), nullptr);
    TestValueNode* pLater = Value<TestDerivedValueNode>("later", m_pRoot);   // the attribute of a parent class
    Frames(1);
    EXPECT_EQ(pNamed->GetTarget(), pLater);
    // Reading 0 instead of the initial -1 shows that the first write comes in the same frame in
    // which the target is found.
    EXPECT_FLOAT_EQ(pLater->m_fLevel, 0.0f);

    OvSgRamp* pParented = Ramp(pDef, "Level");
    Frames(1);
    EXPECT_EQ(pParented->GetTarget(), m_pValue);

    // Reset with an empty name keeps the flags; with a name it restarts.
    OvSgRamp* pUnnamed = Ramp(pDef, "");
    pUnnamed->m_uiBaseFlags &= ~Bnf_ActiveRender;
    pUnnamed->m_uiResetBaseFlags = Bnf_BaseDefault;
    EXPECT_EQ(pUnnamed->Reset(nullptr), 1);
    EXPECT_EQ(pUnnamed->m_uiBaseFlags & Bnf_ActiveRender, 0u);
    // Cleared first, so that the 1 checked below can only come from Reset.
    pNamed->m_uiRunning = 0;
    pNamed->Reset(nullptr);
    EXPECT_EQ(pNamed->m_uiRunning, 1u);
    EXPECT_NE(pNamed->m_uiBaseFlags & Bnf_ResetPending, 0u);
    EXPECT_EQ(pNamed->GetTarget(), pLater);
}

TEST_F(RampTest, GetValueBlendsWithTheFirstChildRamp)
{
    auto* pDef = Def<OvDefRampLinear>();
    OvSgRamp* pParent = Ramp(pDef, "Level");
    pParent->BlendChildMode = OV_RAMP_BLEND_ADD;
    EXPECT_FLOAT_EQ(pParent->GetValue(0.25f, 0, 0), 0.25f);
    OvSgRamp* pChild = Ramp(pDef, "Level", pParent);
    pChild->RampValueMultiplier = 2.0f;
    // The child gives 0.25 * 2 = 0.5. Adding makes 0.25 + 0.5 = 0.75, and dividing below makes
    // 0.25 / 0.5 = 0.5.
    EXPECT_FLOAT_EQ(pParent->GetValue(0.25f, 0, 0), 0.75f);
    pParent->BlendChildMode = OV_RAMP_BLEND_DIVIDE;
    EXPECT_FLOAT_EQ(pParent->GetValue(0.25f, 0, 0), 0.5f);

    // A first child that is not a ramp is ignored.
    OvSgRamp* pOther = Ramp(pDef, "Level");
    pOther->BlendChildMode = OV_RAMP_BLEND_MULTIPLY;
    // The plain node is added before the ramp and so is the first child. If the search went on to
    // the second child, multiplying would give 0.25.
    MakeNode<OvSgNode>("plain", pOther);
    Ramp(pDef, "Level", pOther);
    EXPECT_FLOAT_EQ(pOther->GetValue(0.5f, 0, 0), 0.5f);
}

TEST_F(RampTest, ApplyInfinityHoldsRepeatsOrPassesThrough)
{
    struct Case
    {
        uint32_t uiPre;
        uint32_t uiPost;
        uint32_t uiInvert;
        float t;
        float expected;
    };
    // Mode 0 holds the end value, mode 1 repeats and mode 3 passes t through. When repeating,
    // whole numbers land on the end nearest the range: 2 gives 1 and -1 gives 0. InvertX makes the
    // modes change sides: 2.25 falls under PreInf 0 and is held at 1, while -0.25 falls under
    // PostInf 1 and repeats to 0.75. Infinities, NaN and 3e9, which exceeds a 32-bit integer, must
    // still give a value in range.
    const Case aCases[] = {
        {0, 0, 0, 0.5f, 0.5f},      {0, 0, 0, -3.0f, 0.0f},     {0, 0, 0, 2.0f, 1.0f},
        {1, 0, 0, -1.0f, 0.0f},     {1, 0, 0, -0.25f, 0.75f},   {0, 1, 0, 2.0f, 1.0f},
        {0, 2, 0, 2.25f, 0.25f},    {0, 3, 0, 2.0f, 2.0f},      {3, 0, 0, -2.0f, -2.0f},
        {0, 1, 1, 2.25f, 1.0f},     {0, 1, 1, -0.25f, 0.75f},   {1, 1, 0, INFINITY, 1.0f},
        {1, 1, 0, -INFINITY, 0.0f}, {1, 1, 0, NAN, 0.0f},       {0, 1, 0, 3e9f, 1.0f},
    };
    OvDefRamp ramp;
    for (const Case& c : aCases)
    {
        ramp.PreInf = c.uiPre;
        ramp.PostInf = c.uiPost;
        ramp.InvertX = c.uiInvert;
        EXPECT_FLOAT_EQ(ramp.ApplyInfinity(c.t), c.expected)
            << c.uiPre << "/" << c.uiPost << "/" << c.uiInvert << " at " << c.t;
    }
}

TEST_F(RampTest, TheKindsCurves)
{
    auto* pLinear = Def<OvDefRampMultiPointLinear>();
    // Without keys the curve is 0.
    EXPECT_EQ(pLinear->Curve(0.5f), 0.0f);
    pLinear->AddPoint(0.0f, 0.0f);
    EXPECT_EQ(pLinear->Curve(0.7f), 0.0f);   // one key: its y
    pLinear->AddPoint(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(pLinear->Curve(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(pLinear->Curve(1.5f), 1.0f);
    pLinear->PostInf = 1;
    // The same 1.5 that was held at 1 now repeats and is read at 0.5.
    EXPECT_FLOAT_EQ(pLinear->Curve(1.5f), 0.5f);

    auto* pBezier = Def<OvDefRampMultiPointBezier1D>();
    pBezier->AddPoint(0.0f, 0.0f);
    pBezier->AddPoint(0.5f, 1.0f);
    pBezier->AddPoint(1.0f, 0.0f);
    // The middle key pulls the curve without lying on it: 0.25 * 0 + 0.5 * 1 + 0.25 * 0 = 0.5.
    EXPECT_FLOAT_EQ(pBezier->Curve(0.5f), 0.5f);
    while (pBezier->GetPointCount() < 10)
        pBezier->AddPoint(0.3f, 0.2f);
    // Ten keys are the limit: a further one is refused, and the unchanged count comes back.
    EXPECT_EQ(pBezier->AddPoint(0.5f, 0.5f), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(pBezier->GetPoint(i).x, float(i) / 9.0f);
    pBezier->SetPointX(3, 0.9f);
    pBezier->MovePointBy(3, 0.5f, 0.1f, 0);
    EXPECT_FLOAT_EQ(pBezier->GetPoint(3).x, 3.0f / 9.0f);
    pBezier->RemovePoint(0);
    EXPECT_FLOAT_EQ(pBezier->GetPoint(8).x, 1.0f);

    auto* pSine = Def<OvDefRampSinWave>();
    // One full wave lifted into 0 to 1: 0.5 plus half the sine of a whole turn times t.
    const float afSine[][2] = {{0.0f, 0.5f}, {0.25f, 1.0f}, {0.5f, 0.5f}, {0.75f, 0.0f}};
    for (const auto& row : afSine)
        EXPECT_NEAR(pSine->Curve(row[0]), row[1], 1e-6f) << row[0];

    auto* pRandom = Def<OvDefRampRandom>();
    for (int i = 0; i < 20; ++i)
    {
        const float f = pRandom->Curve(0.3f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 0.999f);
        // The random values are whole thousandths, so 1000 times the value has to lie close to an
        // integer.
        EXPECT_NEAR(std::round(f * 1000.0f), f * 1000.0f, 1e-3f);
    }
    pRandom->m_AttrString = "Level";
    auto* pRandomRamp = Adopt(static_cast<OvSgRampRandom*>(pRandom->CreateInstance(0, nullptr, m_pValue, 0)));
    EXPECT_TRUE(pRandomRamp->AttributeName.IsEmpty());   // random instances do not take it
    pRandomRamp->DampenRandom = 1;
    pRandomRamp->AccumMultiplier = 0.0f;
    // Planted so that it would show if Reset kept it. With the multiplier at 0 the random part
    // adds nothing, and 0.5 is what Reset starts from.
    pRandomRamp->m_fAccumulator = 0.9f;
    pRandomRamp->Reset(nullptr);
    EXPECT_FLOAT_EQ(pRandomRamp->GetDampedValue(0.3f, 0, 1), 0.5f);

    auto* pVector = Def<OvDefRampMultiPointVector4>();
    EXPECT_EQ(pVector->Curve(0.5f), 0.0f);
    // The later key is added first, yet 0.5 gives 3, halfway between 2 and 4. The other components
    // are 0, so the result comes from w. A key outside the range is refused with 0.
    pVector->AddKey(1.0f, OvVector4(0, 0, 0, 4));
    pVector->AddKey(0.0f, OvVector4(0, 0, 0, 2));
    EXPECT_EQ(pVector->AddKey(1.5f, OvVector4()), 0u);
    EXPECT_FLOAT_EQ(pVector->Curve(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(pVector->Curve(1.0f), 4.0f);
    EXPECT_FLOAT_EQ(pVector->Evaluate(7.0f, 0, 0), 4.0f);
}

TEST_F(RampTest, BezierTwoDimensionalSamplesFollowDeCasteljau)
{
    auto* pRamp = Def<OvDefRampMultiPointBezier2D>();
    const float afKeys[][2] = {{0.0f, 0.0f}, {0.2f, 0.9f}, {0.6f, 0.1f}, {1.0f, 1.0f}};
    for (const auto& key : afKeys)
        pRamp->AddPoint(key[0], key[1]);
    const auto& samples = pRamp->GetSamples();
    // The step is 0.1 divided by the number of keys, here 0.025, which makes 40 steps and two more
    // samples. It is computed in float like the samples, so that the rounding agrees.
    const float d = 0.1f / 4.0f;
    ASSERT_EQ(samples.size(), size_t(int(1.0f / d) + 2));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // The last sample has s = 41 * 0.025 = 1.025, just beyond the end of the curve. This
        // calculation does not clamp s either.
        const double s = double(float(i) * d);
        double ax[4];
        double ay[4];
        for (int k = 0; k < 4; ++k)
        {
            ax[k] = afKeys[k][0];
            ay[k] = afKeys[k][1];
        }
        // Blends neighbours in place. Going upwards in k, ax[k + 1] still holds the value of the
        // previous level when it is read; after three levels slot 0 holds the point on the curve.
        for (int level = 3; level > 0; --level)
            for (int k = 0; k < level; ++k)
            {
                ax[k] = (1 - s) * ax[k] + s * ax[k + 1];
                ay[k] = (1 - s) * ay[k] + s * ay[k + 1];
            }
        EXPECT_NEAR(samples[i].x, ax[0], 1e-5) << i;
        EXPECT_NEAR(samples[i].y, ay[0], 1e-5) << i;
    }
    // Ten keys sample about 102 times.
    auto* pTen = Def<OvDefRampMultiPointBezier2D>();
    // The last two of the twelve keys are refused. As the keys share the height 0.5, the curve is
    // flat and must give 0.5 below.
    for (int i = 0; i < 12; ++i)
        pTen->AddPoint(float(i) / 11.0f, 0.5f);
    EXPECT_EQ(pTen->GetPointCount(), 10u);
    EXPECT_NEAR(double(pTen->GetSamples().size()), 102.0, 1.0);
    EXPECT_FLOAT_EQ(pTen->Curve(0.5f), 0.5f);
}

TEST_F(RampTest, KeyEditingFollowsItsRules)
{
    auto* pRamp = Def<OvDefRampMultiPointLinear>();
    pRamp->AddPoint(0.5f, 0.0f);
    pRamp->AddPoint(1.0f, 1.0f);
    // The place at 0.5 is taken, so the new key goes halfway to the next one: (0.5 + 1.0) / 2 =
    // 0.75. The return value is the new count, or 0 for a refused key, as with x = 1.2 below.
    EXPECT_EQ(pRamp->AddPoint(0.5f, 0.5f), 3u);
    EXPECT_FLOAT_EQ(pRamp->GetPoint(1).x, 0.75f);
    EXPECT_EQ(pRamp->AddPoint(1.2f, 0.0f), 0u);
    EXPECT_EQ(pRamp->GetPointCount(), 3u);

    // SetPointX: within the neighbours, never onto another key.
    struct Case
    {
        uint32_t uiIndex;
        float x;
        float expected;
    };
    // The cases build on each other, starting from keys at 0.5, 0.75 and 1. Key 1 moves to 0.6 and
    // then refuses 0.4 and 1.0, which pass or meet a neighbour. Key 0 moves to 0.55 but not past
    // 0.6, and key 2 stays at 1. Index 5 does not exist; that call just has to do no harm, and the
    // check below is skipped.
    for (const Case& c : {Case{1, 0.6f, 0.6f}, Case{1, 0.4f, 0.6f}, Case{1, 1.0f, 0.6f}, Case{0, 0.55f, 0.55f},
                          Case{0, 0.7f, 0.55f}, Case{2, 1.7f, 1.0f}, Case{2, 0.58f, 1.0f}, Case{5, 0.2f, -1.0f}})
    {
        pRamp->SetPointX(c.uiIndex, c.x);
        if (c.uiIndex < pRamp->GetPointCount())
        {
            EXPECT_FLOAT_EQ(pRamp->GetPoint(c.uiIndex).x, c.expected) << c.uiIndex << " to " << c.x;
        }
    }

    // Removing the middle key moves the last one into its place, unsorted.
    pRamp->RemovePoint(1);
    ASSERT_EQ(pRamp->GetPointCount(), 2u);
    EXPECT_FLOAT_EQ(pRamp->GetPoint(1).x, 1.0f);
    // An index past the end is ignored.
    pRamp->RemovePoint(9);
    EXPECT_EQ(pRamp->GetPointCount(), 2u);
    pRamp->MovePoint(1, 1.0f, 3.0f, 1);
    EXPECT_FLOAT_EQ(pRamp->GetPoint(1).y, 1.0f);
    auto* pEmpty = Def<OvDefRampMultiPointLinear>();
    // The count is unsigned, so removing from an empty ramp must not wrap it below 0.
    pEmpty->RemovePoint(0);
    EXPECT_EQ(pEmpty->GetPointCount(), 0u);
}

TEST_F(RampTest, KeysRoundTripThroughTheXmlForm)
{
    // Takes one ramp's attributes through a tree, XML text and the parser into another ramp. The
    // text is returned so that a test can also look for element names.
    auto roundTrip = [](OvDefRamp* pFrom, OvDefRamp* pTo) {
        OvAttribute tree;
        tree.SetName("Node");
        pFrom->WriteAttributes(&tree, 0);
        OvMemoryFile file;
        EXPECT_EQ(OvAttribute::WriteXml(&tree, &file), 1);
        OvMemoryFile readBack(file.Text());
        OvXmlDocument document;
        EXPECT_EQ(document.Load(&readBack), 1);
        pTo->ReadAttributes(&document.GetRoot());
        return file.Text();
    };
    auto* pLinear = Def<OvDefRampMultiPointLinear>();
    pLinear->AddPoint(0.0f, 0.25f);
    pLinear->AddPoint(0.5f, 0.75f);
    pLinear->OutputMax = 3.0f;
    auto* pLinearCopy = Def<OvDefRampMultiPointLinear>();
    // The copy starts with a key of its own. The count of 2 below shows that reading replaces the
    // keys instead of adding to them.
    pLinearCopy->AddPoint(0.9f, 0.9f);
    const std::string text = roundTrip(pLinear, pLinearCopy);
    EXPECT_NE(text.find("<OvRampPoints>"), std::string::npos) << text;
    ASSERT_EQ(pLinearCopy->GetPointCount(), 2u);
    EXPECT_FLOAT_EQ(pLinearCopy->GetPoint(1).x, 0.5f);
    EXPECT_FLOAT_EQ(pLinearCopy->GetPoint(1).y, 0.75f);
    EXPECT_FLOAT_EQ(pLinearCopy->OutputMax, 3.0f);

    auto* pVector = Def<OvDefRampMultiPointVector4>();
    pVector->AddKey(0.25f, OvVector4(1, 2, 3, 4));
    auto* pVectorCopy = Def<OvDefRampMultiPointVector4>();
    const std::string vectorText = roundTrip(pVector, pVectorCopy);
    EXPECT_NE(vectorText.find("<Pos>"), std::string::npos) << vectorText;
    ASSERT_EQ(pVectorCopy->GetKeyCount(), 1u);
    EXPECT_FLOAT_EQ(pVectorCopy->m_Positions[0], 0.25f);
    EXPECT_EQ(pVectorCopy->m_Values[0], OvVector4(1, 2, 3, 4));

    auto* pGroup = Def<OvDefRampGroup4>();
    pGroup->SetName("Fog");
    // The sub ramps take their names from the group, so the name is set first. The copy needs this
    // call too, before it reads, to have sub ramps to fill.
    pGroup->CreateRuntimeData();
    EXPECT_STREQ(pGroup->GetSubRamp(2)->GetName(), "Fog_MPLin_2");
    pGroup->GetSubRamp(2)->AddPoint(0.5f, 0.125f);
    auto* pGroupCopy = Def<OvDefRampGroup4>();
    pGroupCopy->CreateRuntimeData();
    const std::string groupText = roundTrip(pGroup, pGroupCopy);
    EXPECT_NE(groupText.find("<Ramp_3>"), std::string::npos) << groupText;
    ASSERT_EQ(pGroupCopy->GetSubRamp(2)->GetPointCount(), 1u);
    EXPECT_FLOAT_EQ(pGroupCopy->GetSubRamp(2)->GetPoint(0).y, 0.125f);
    // The neighbour stays empty, so the key went back to the sub ramp it came from. The group's
    // own curve is 0 although a sub ramp has a key.
    EXPECT_EQ(pGroupCopy->GetSubRamp(1)->GetPointCount(), 0u);
    EXPECT_EQ(pGroup->Curve(0.5f), 0.0f);
}

TEST_F(RampTest, SetAttributeNodesWriteOnTriggerAndReset)
{
    auto* pDef = Def<OvDefSetAttr>();
    pDef->AttributeName = "Count";
    auto* pSetter = Adopt(static_cast<OvSgSetAttr*>(pDef->CreateInstance(0, nullptr, m_pValue, 0)));
    pSetter->AttributeValue = 3.9f;
    pSetter->Trigger(nullptr);   // before the first reset: nothing resolved
    EXPECT_EQ(m_pValue->m_uiCount, 7u);
    pSetter->Reset(nullptr);     // ResetAttr 0: resolves, writes nothing
    EXPECT_EQ(pSetter->GetTarget(), m_pValue);
    EXPECT_EQ(m_pValue->m_uiCount, 7u);
    // Conversion to u32 holds negative values at 0, drops the fraction of 3.9 and holds 5e9 at the
    // maximum. The 1e9 in the check merely picks out that last case.
    for (float f : {-3.5f, 3.9f, 5e9f})
    {
        pSetter->AttributeValue = f;
        pSetter->Trigger(nullptr);
        EXPECT_EQ(m_pValue->m_uiCount, f < 0 ? 0u : f > 1e9f ? 4294967295u : 3u) << f;
    }
    pSetter->ResetAttr = 1;
    pSetter->AttributeResetValue = 12.0f;
    // With ResetAttr set, Reset writes AttributeResetValue at once, without a trigger.
    pSetter->Reset(nullptr);
    EXPECT_EQ(m_pValue->m_uiCount, 12u);

    // An instance wins over a definition of the same name; f32 exactly.
    auto* pNamedDef = Def<OvDefRampLinear>();
    pNamedDef->SetName("shared");
    static_cast<OvManagerBase*>(OvRampManager::s_pInstance)->AddDefNode(pNamedDef);
    // Has no parent and shares its name with the definition. It is found first because the scene
    // manager comes before the ramp manager in the chain.
    TestValueNode* pShared = Value("shared", nullptr);
    auto* pFloatDef = Def<OvDefSetAttr>();
    pFloatDef->AttributeName = "Level";
    pFloatDef->TargetUid = "shared";
    pFloatDef->AttributeValue = 0.1f;
    auto* pFloatSetter = Adopt(static_cast<OvSgSetAttr*>(pFloatDef->CreateInstance(0, nullptr, m_pRoot, 0)));
    pFloatSetter->Reset(nullptr);
    pFloatSetter->Trigger(nullptr);
    EXPECT_EQ(pFloatSetter->GetTarget(), pShared);
    EXPECT_EQ(pShared->m_fLevel, 0.1f);
    // The ramp manager outlives the test and must not keep a definition that the fixture releases.
    static_cast<OvManagerBase*>(OvRampManager::s_pInstance)->RemoveDefNode(pNamedDef);

    // An empty name does nothing; other types stay.
    auto* pEmptyDef = Def<OvDefSetAttr>();
    auto* pEmpty = Adopt(static_cast<OvSgSetAttr*>(pEmptyDef->CreateInstance(0, nullptr, m_pValue, 0)));
    pEmpty->AttributeValue = 99.0f;
    pEmpty->m_uiBaseFlags &= ~Bnf_ActiveRender;
    pEmpty->Reset(nullptr);
    pEmpty->Trigger(nullptr);
    EXPECT_EQ(pEmpty->GetTarget(), nullptr);
    auto* pIntDef = Def<OvDefSetAttr>();
    pIntDef->AttributeName = "Number";
    pIntDef->AttributeValue = 99.0f;
    auto* pInt = Adopt(static_cast<OvSgSetAttr*>(pIntDef->CreateInstance(0, nullptr, m_pValue, 0)));
    // Reset has to come first, since it resolves the target; the trigger then meets an s32
    // attribute and leaves it alone.
    pInt->Reset(nullptr);
    pInt->Trigger(nullptr);
    EXPECT_EQ(m_pValue->m_iNumber, 7);
}

TEST_F(RampTest, TheRampManagersMenu)
{
    OvMenuEntry* pRoot = OvRampManager::s_Rtti.m_pMenu->GetRoot();
    // Stops the test on a different count, because the lines below use the children by index.
    ASSERT_EQ(pRoot->GetChildCount(), 3);
    EXPECT_STREQ(pRoot->GetChild(0)->m_Label.GetCString(), "Fixed Function Ramps");
    EXPECT_EQ(pRoot->GetChild(0)->GetChildCount(), 4);
    // The space at the end belongs to the label and is compared as well.
    EXPECT_STREQ(pRoot->GetChild(2)->GetChild(0)->m_Label.GetCString(), "Add SetAttrNode ");
    EXPECT_STREQ(OvRampManager::s_Rtti.m_pcCategory, "Core");
    EXPECT_EQ(static_cast<OvManagerBase*>(OvRampManager::s_pInstance)->FindClassOfId(OvMakeClassId("ORLG")), nullptr);
}
}  // namespace
