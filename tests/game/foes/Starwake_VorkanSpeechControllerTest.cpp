// The Vorkan speech lights: which rigs the scan keeps, the talk-joint tests of
// rooted and unrooted rigs, the fade of the light-on nodes, what the
// adventure-game manager runs, and records whose nodes left the scene.
#include <type_traits>

#include "FoeTestFixture.h"
#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OvSgTransformNodeRecord.h"
#include "game/foes/Starwake_VorkanSpeechController.h"
#include "render/OvSgRenderNode.h"

namespace
{
// An animator of a class derived from the animator's.
class OtherAnimator : public OvSgAnimatorNode
{
    OV_DECLARE_NODE_CLASS(OtherAnimator)
};
}  // namespace

OV_RTTI OtherAnimator::s_Rtti(OV_CLASS_KIND_NODE, "TestVorkanOtherAnimator", &OvSgAnimatorNode::s_Rtti,
                              OvMakeClassId("TVOA"), 0, OV_SG_TRANSFORM_NODE_STORED_SIZE,
                              &OvAnimationManager::s_pInstance, &OvNewObject<OtherAnimator>);

class VorkanSpeechTest : public FoeTest
{
protected:
    VorkanSpeechTest() : m_pPreviousManager(OvAnimationManager::s_pInstance)
    {
        OvAnimationManager::s_pInstance = &m_Manager;
        m_FoeApp.m_fFrameTime = 0.025f;
        m_pRigs = Add(m_pFoeModel, "Rigs");
    }
    ~VorkanSpeechTest() override
    {
        m_Controller.Reset();
        // The rigs go while their manager is installed: their last release unlists them.
        for (OvSgAnimatorNode* pAnimator : m_Listed)
        {
            pAnimator->RemoveFromTree(1, 0);
            m_Kept.erase(std::find(m_Kept.begin(), m_Kept.end(), pAnimator));
            OvNodeBase::Release(pAnimator);
        }
        m_FoeApp.FlushDeferred();
        OvAnimationManager::s_pInstance = m_pPreviousManager;
    }
    struct RigParts
    {
        OvSgAnimatorNode* pAnimator;
        OvSgRenderNode* pLeftOn;
        OvSgRenderNode* pRightOn;
        int32_t iTalk;
    };
    // A rig listed by the animation manager, under the rigs' node: its
    // joints, an optional "root" child, a "head" child with both light-on
    // render nodes and the two light-off nodes.
    template <class A = OvSgAnimatorNode>
    RigParts MakeRig(const char* pcName, const std::vector<std::string>& joints, bool bRooted = false,
                     bool bLights = true)
    {
        // Made while the fixture's manager is installed: it lists the rig.
        OvSgAnimatorNode* pAnimator = NewRiggedAnimator(joints);
        m_Listed.push_back(pAnimator);
        if constexpr (!std::is_same_v<A, OvSgAnimatorNode>)
        {
            // The same rig under an animator of another class (the plain one stays unnamed).
            auto* pDef = static_cast<OvDefAnimatorNode*>(pAnimator->GetDefinition());
            pAnimator = Keep(new A);
            pAnimator->SetDefinition(pDef);
            pAnimator->CreateArrays(*pDef);
            m_Manager.AddSgNode(pAnimator);
            m_Listed.push_back(pAnimator);
        }
        pAnimator->SetName(pcName);
        m_pRigs->AddChild(pAnimator);
        OvSgNode* pBase = bRooted ? Add(pAnimator, "Vorkan_ROOT") : pAnimator;
        OvSgNode* pHead = Add(pBase, "Bip_Head");
        RigParts parts{pAnimator, nullptr, nullptr, -1};
        Add(pHead, "OV_ENTITY_LightL_Off");
        if (bLights)
        {
            parts.pLeftOn = Add<OvSgRenderNode>(pHead, "x|OV_ENTITY_LightL_On");
            parts.pRightOn = Add<OvSgRenderNode>(pHead, "OV_ENTITY_LightR_On");
        }
        Add(pHead, "OV_ENTITY_LightR_Off");
        for (uint32_t i = 0; i < joints.size(); ++i)
            if (joints[i].find("Talk") != std::string::npos)
                parts.iTalk = int32_t(i);
        return parts;
    }
    // The talk joint's height in both frame buffers.
    static void Talk(const RigParts& rig, float fHeight)
    {
        for (uint32_t b : {0u, 1u})
            rig.pAnimator->m_aModelMatrices[b][size_t(rig.iTalk)].SetTranslation(OvVector3(0, fHeight, 0));
    }
    static float Alpha(const OvSgRenderNode* pNode) { return pNode->m_State.m_Colours.ColourMul.w; }

    OvAnimationManager m_Manager;
    OvNodeBase* m_pPreviousManager;
    OvSgTransformNode* m_pRigs = nullptr;
    std::vector<OvSgAnimatorNode*> m_Listed;
    Starwake_VorkanSpeechController m_Controller;
};

TEST_F(VorkanSpeechTest, TheScanKeepsOnlyVorkanRigsOfTheAnimatorClassWithATalkJoint)
{
    MakeRig("OV_ANIMATOR_VORKAN_a", {"Root", "a|b/OV_ENTITY_Talk"});
    MakeRig("OV_ANIMATOR_vorkan_b", {"Root", "OV_ENTITY_Talk.1"});       // no talk joint
    MakeRig("OV_ANIMATOR_skarn", {"Root", "OV_ENTITY_Talk"});            // not a Vorkan
    MakeRig<OtherAnimator>("OV_ANIMATOR_vorkan_c", {"OV_ENTITY_Talk"});  // not exactly an animator
    MakeRig("my_ov_animator_Vorkan_d", {"OV_ENTITY_Talk"}, true, false);
    m_Controller.Update();
    ASSERT_EQ(m_Controller.GetRecordCount(), 2);
    // The manager lists its newest node first.
    const Starwake_VorkanSpeechController::Record& rRooted = m_Controller.GetRecord(0);
    const Starwake_VorkanSpeechController::Record& rPlain = m_Controller.GetRecord(1);
    EXPECT_STREQ(rPlain.m_pAnimator->GetName(), "OV_ANIMATOR_VORKAN_a");
    EXPECT_EQ(rPlain.m_iTalkJoint, 1);
    EXPECT_EQ(rPlain.m_bRooted, 0u);
    EXPECT_NE(rPlain.m_pLeftOn, nullptr);
    EXPECT_NE(rPlain.m_pRightOff, nullptr);
    EXPECT_EQ(rRooted.m_bRooted, 1u);
    EXPECT_EQ(rRooted.m_pLeftOn, nullptr);
    EXPECT_NE(rRooted.m_pLeftOff, nullptr);
    // At most 32 records.
    for (int i = 0; i < 40; ++i)
        MakeRig(("OV_ANIMATOR_vorkan_" + std::to_string(i)).c_str(), {"OV_ENTITY_Talk"});
    m_Controller.Reset();
    m_Controller.Update();
    EXPECT_EQ(m_Controller.GetRecordCount(), 32);
}

TEST_F(VorkanSpeechTest, WithoutAMatchingRigEveryUpdateScansAgain)
{
    m_Controller.Update();
    EXPECT_EQ(m_Controller.GetRecordCount(), 0);
    MakeRig("OV_ANIMATOR_vorkan", {"OV_ENTITY_Talk"});
    m_Controller.Update();
    EXPECT_EQ(m_Controller.GetRecordCount(), 1);
}

TEST_F(VorkanSpeechTest, LightsReachFullAnEighthOfASecondAfterSpeechStartsAndGoOutAsLong)
{
    struct Case
    {
        bool bRooted;
        float fSilent, fSpeaking;   // talk-joint heights
    };
    for (const Case& c : {Case{false, -1.2f, -1.0f}, Case{true, 0.0025f, 0.003f}})
    {
        const RigParts rig = MakeRig("OV_ANIMATOR_vorkan", {"Root", "OV_ENTITY_Talk"}, c.bRooted);
        m_Controller.Reset();
        Talk(rig, c.fSilent);
        m_Controller.Update();
        ASSERT_EQ(m_Controller.GetRecordCount(), 1) << c.bRooted;
        EXPECT_EQ(Alpha(rig.pLeftOn), 0.0f);
        Talk(rig, c.fSpeaking);
        std::vector<float> levels;
        for (int i = 0; i < 6; ++i)
        {
            m_Controller.Update();
            levels.push_back(Alpha(rig.pLeftOn));
            EXPECT_EQ(Alpha(rig.pRightOn), levels.back());
        }
        EXPECT_NEAR(levels[0], 0.2f, 1e-5f) << c.bRooted;
        EXPECT_LT(levels[3], 1.0f) << c.bRooted;
        EXPECT_EQ(levels[4], 1.0f) << c.bRooted;   // 5 frames of 0.025 s
        EXPECT_EQ(levels[5], 1.0f) << c.bRooted;
        Talk(rig, c.fSilent);
        for (int i = 0; i < 5; ++i)
            m_Controller.Update();
        EXPECT_NEAR(Alpha(rig.pLeftOn), 0.0f, 1e-6f) << c.bRooted;
        rig.pAnimator->SetName("done");
    }
}

TEST_F(VorkanSpeechTest, ARecordWhoseLightOrRigLeftTheSceneDrivesNothing)
{
    const RigParts rig = MakeRig("OV_ANIMATOR_vorkan", {"OV_ENTITY_Talk"});
    Talk(rig, 0.0f);
    m_Controller.Update();
    EXPECT_GT(Alpha(rig.pLeftOn), 0.0f);
    rig.pRightOn->RemoveFromTree(0, 0);
    const float fBefore = Alpha(rig.pLeftOn);
    m_Controller.Update();
    EXPECT_EQ(Alpha(rig.pLeftOn), fBefore);
}

TEST_F(VorkanSpeechTest, TheGamesControllerIsTheVorkansAndRunsOnlyInEpisodeTwoWithAnAct)
{
    const RigParts rig = MakeRig("OV_ANIMATOR_vorkan", {"OV_ENTITY_Talk"});
    Talk(rig, 0.0f);
    m_pGame->m_pSpeechController = std::make_unique<Starwake_VorkanSpeechController>();
    m_pGame->m_iAct = 0;
    m_pGame->m_iEpisode = 1;
    m_pGame->Update();
    EXPECT_EQ(Alpha(rig.pLeftOn), 1.0f);   // untouched: the render node's own
    rig.pLeftOn->m_State.m_Colours.ColourMul.w = 0.0f;
    m_pGame->m_iEpisode = 2;
    m_pGame->Update();
    EXPECT_NEAR(Alpha(rig.pLeftOn), 0.2f, 1e-5f);
    m_pGame->m_pSpeechController.reset();
}
