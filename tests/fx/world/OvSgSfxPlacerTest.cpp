// The placer: its target found by name, the timer, Trigger and the copy of a
// child's local translation into the target's local matrix.
#include <gtest/gtest.h>

#include <set>

#include "OvWorldFxTestFixture.h"
#include "fx/world/OvSgSfxPlacer.h"

using namespace lightningtest;

// Checks a placer that copies the local translation of one of its children onto a target node
// found by name. Each test builds a placer through Placer(), moves the target to a marker position
// and updates, so a target that has left the marker shows that a placement took place. The fixture
// keeps its own references to the children and takes them out of the tree before the base fixture
// clears up.
class OvSgSfxPlacerTest : public OvWorldEffectTest
{
protected:
    // A placer aimed at "Target" with children at the given local positions.
    OvSgSfxPlacer* Placer(std::initializer_list<OvVector3> children)
    {
        auto* pPlacer = Instance<OvSgSfxPlacer>(Definition<OvDefSfxPlacer>(), "Placer");
        if (!pPlacer)
            return nullptr;
        for (const OvVector3& position : children)
            pPlacer->AddChild(Child(position));
        // The name has to be in place before CreateRuntimeData, which looks the target up; a name
        // set later is taken up by a Reset.
        pPlacer->NodeToPlace.AssignCString("Target");
        pPlacer->CreateRuntimeData();
        return pPlacer;
    }
    OvSgTransformNode* Child(const OvVector3& position)
    {
        auto* pChild = new OvSgTransformNode;
        pChild->GetLocalMatrixForWrite()->SetTranslation(position);
        m_Children.push_back(pChild);
        pChild->AddRef();
        return pChild;
    }
    OvVector3 TargetPosition() const { return m_pTarget->GetLocalMatrix()->GetTranslation(); }
    void MoveTargetAway() { m_pTarget->GetLocalMatrixForWrite()->SetTranslation(OvVector3(-9, -9, -9)); }
    // Updates the placer once; whether that placed the target.
    bool Placed(OvSgSfxPlacer* pPlacer)
    {
        // (-9, -9, -9) is the mark for not placed, so no child may stand there.
        MoveTargetAway();
        pPlacer->Update();
        return !Near(TargetPosition(), OvVector3(-9, -9, -9));
    }

    void SetUp() override
    {
        OvWorldEffectTest::SetUp();
        // The base's Placed is named in full because the Placed of this class, with other
        // parameters, hides it.
        m_pTarget = OvWorldEffectTest::Placed("Target", OvVector3());
    }
    void TearDown() override
    {
        for (OvSgTransformNode* pChild : m_Children)
        {
            pChild->RemoveFromTree(0, 0);
            OvNodeBase::Release(pChild);
        }
        OvWorldEffectTest::TearDown();
    }

    OvSgTransformNode* m_pTarget = nullptr;
    std::vector<OvSgTransformNode*> m_Children;
};

TEST_F(OvSgSfxPlacerTest, DefaultsPlaceEveryFrameOnTheOnlyChildsLocalPosition)
{
    auto* pPlacer = Placer({OvVector3(1, 2, 3)});
    ASSERT_EQ(pPlacer->m_pTarget, m_pTarget);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Placed(pPlacer)) << i;
        EXPECT_TRUE(Near(TargetPosition(), OvVector3(1, 2, 3)));
        EXPECT_EQ(m_pTarget->GetLocalMatrix()->m[3][3], 1.0f);
    }
}

TEST_F(OvSgSfxPlacerTest, TimedPlacementsFollowInitialDelayAndDelayFromThePreviousPlacement)
{
    auto* pPlacer = Placer({OvVector3(1, 2, 3)});
    pPlacer->InitialDelay = 2.0f;
    pPlacer->Delay = 1.0f;
    // Reset loads InitialDelay into the timer; CreateRuntimeData ran before the delays were set.
    pPlacer->Reset(nullptr);
    std::vector<int> placedFrames;
    for (int iFrame = 1; iFrame <= 16; ++iFrame)   // 0.25 s a frame
        if (Placed(pPlacer))
            placedFrames.push_back(iFrame);
    // 2 s / 0.25 s gives frame 8, then 1 s / 0.25 s = 4 frames to each next placement.
    EXPECT_EQ(placedFrames, (std::vector<int>{8, 12, 16}));
}

TEST_F(OvSgSfxPlacerTest, ANegativeDelayPlacesOnlyOnTriggerWhichAlsoUnpauses)
{
    auto* pPlacer = Placer({OvVector3(1, 2, 3)});
    pPlacer->InitialDelay = 0.5f;
    pPlacer->Delay = -1.0f;
    pPlacer->Reset(nullptr);
    // Eight frames are 2 s, four times the initial delay, so a timer that did count down would
    // have run out.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(Placed(pPlacer));
    EXPECT_EQ(pPlacer->m_fTimer, 0.5f) << "the initial delay is not counted down";

    // Paused is set and the trigger bits are cleared so that both changes made by Trigger can be
    // seen. It places at once, with no Update.
    pPlacer->m_uiBaseFlags = (pPlacer->m_uiBaseFlags | Bnf_Paused) & ~Bnf_TriggerMask;
    MoveTargetAway();
    EXPECT_EQ(pPlacer->Trigger(nullptr), 1);
    EXPECT_TRUE(Near(TargetPosition(), OvVector3(1, 2, 3)));
    EXPECT_EQ(pPlacer->m_uiBaseFlags & Bnf_Paused, 0u);
    EXPECT_EQ(pPlacer->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
    EXPECT_EQ(pPlacer->m_fTimer, 0.5f);
}

TEST_F(OvSgSfxPlacerTest, EveryChildCanBeChosenAndAPlainSceneNodeChildGivesTheOrigin)
{
    auto* pPlacer = Placer({OvVector3(1, 0, 0), OvVector3(2, 0, 0), OvVector3(3, 0, 0)});
    std::set<float> seen;
    // If the three children are equally likely, 60 picks miss one of them with a chance of about
    // 8e-11.
    for (int i = 0; i < 60; ++i)
    {
        ASSERT_TRUE(Placed(pPlacer));
        seen.insert(TargetPosition().x);
    }
    EXPECT_EQ(seen, (std::set<float>{1.0f, 2.0f, 3.0f}));

    auto* pPlain = Instance<OvSgSfxPlacer>(Definition<OvDefSfxPlacer>(), "PlainPlacer");
    auto* pChild = new OvSgNode;
    pChild->AddRef();
    pPlain->AddChild(pChild);
    pPlain->NodeToPlace.AssignCString("Target");
    pPlain->Reset(nullptr);
    EXPECT_TRUE(Placed(pPlain));
    EXPECT_TRUE(Near(TargetPosition(), OvVector3()));
    // m_Children takes transform nodes only, so this child is taken off and released by hand.
    pChild->RemoveFromTree(0, 0);
    OvNodeBase::Release(pChild);
}

TEST_F(OvSgSfxPlacerTest, TheTargetStaysForUnknownNamesAndIsDroppedWhenTheNameIsEmptiedAndReset)
{
    auto* pPlacer = Placer({OvVector3(1, 2, 3)});
    ASSERT_EQ(pPlacer->m_pTarget, m_pTarget);
    pPlacer->NodeToPlace.AssignCString("Nobody");
    pPlacer->Reset(nullptr);
    EXPECT_EQ(pPlacer->m_pTarget, m_pTarget);
    pPlacer->NodeToPlace.AssignCString("");
    pPlacer->Reset(nullptr);
    EXPECT_EQ(pPlacer->m_pTarget, nullptr);
    // Update copes with having no target: it leaves the node where it is.
    EXPECT_FALSE(Placed(pPlacer));
}
