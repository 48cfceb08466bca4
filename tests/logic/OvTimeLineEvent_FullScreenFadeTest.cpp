// The fade, time-slide and move timeline events: the fade's own material, its
// blend modes, shaping and colours, the quad it draws; the time multiplier on the
// clock or a node; the actor sent to its target.
#include "logic/OvTimeLineEvent_FullScreenFade.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/OvTestApplication.h"
#include "logic/OvTimeLineEvent_Move.h"
#include "logic/OvTimeLineEvent_TimeSlide.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "runtime/OvClockManager.h"

#include "OvTimelineEventFakes.h"

using ::testing::ElementsAre;

// Shared set-up for the fade, time-slide and move events. The batcher and the clock outlive a
// test, so the destructor detaches the fake and restores the clock's normal rate, even when an
// ASSERT ended the test early.
class TimelineScreenEventTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    TimelineScreenEventTest() { OvSetPrimBatcher(&m_Batcher); }
    ~TimelineScreenEventTest() override
    {
        OvSetPrimBatcher(nullptr);
        if (OvClockManager* pClock = OvClockManager::Get())
            pClock->m_fTimeScale = 1.0f;
        // Runtime data goes before the reference, and the newest nodes go first; deferred
        // deletions are flushed last, while m_App is still alive.
        for (auto it = m_Held.rbegin(); it != m_Held.rend(); ++it)
        {
            (*it)->DeleteRuntimeData();
            OvNodeBase::Release(*it);
        }
        m_App.FlushDeferred();
    }
    // The name is optional, and a null leaves the node unnamed, which the material test relies on.
    template <class T>
    T* Make(const char* pcName = nullptr)
    {
        T* pNode = new T;
        pNode->AddRef();
        if (pcName)
            pNode->SetName(pcName);
        m_Held.push_back(pNode);
        return pNode;
    }
    // The name is set before CreateRuntimeData, because the material made there takes its name
    // from the event's. Tests that read m_pMaterial need this call first.
    OvSgTimeLineEvent_FullScreenFade* Fade(const char* pcName = "Dusk")
    {
        auto* pFade = Make<OvSgTimeLineEvent_FullScreenFade>(pcName);
        pFade->CreateRuntimeData();
        return pFade;
    }

    OvTestApplication m_App;
    RecordingQuadBatcher m_Batcher;
    std::vector<OvNodeBase*> m_Held;
};

// The material's name is a fixed prefix plus the event's name, with "NoName" in place of a missing
// one.
TEST_F(TimelineScreenEventTest, TheFadeMakesItsOwnMaterial)
{
    ASSERT_NE(OvMaterialManager::Get(), nullptr);
    // The cast is needed for the list to compile: a bare nullptr has another type than the string,
    // and the element type could not be deduced.
    for (const char* pcName : {"Dusk", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(pcName ? pcName : "no name");
        auto* pFade = Make<OvSgTimeLineEvent_FullScreenFade>(pcName);
        pFade->CreateRuntimeData();
        OvDefMaterialNode* pMaterial = pFade->m_pMaterial;
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_STREQ(pMaterial->GetName(), pcName ? "OvSgTimeLineEvent_FullScreenFade_Mat_Dusk"
                                                  : "OvSgTimeLineEvent_FullScreenFade_Mat_NoName");
        EXPECT_EQ(pMaterial->GetStageCount(), 1u);
        EXPECT_EQ(pMaterial->GetStateBits(8, 3), 7u);
        const uint32_t uiState = pMaterial->m_BasicState_m_uiState;
        // The mask 0x7C keeps bits 2 to 6; the result 0x0C means bits 2 and 3 are set and bits 4
        // to 6 are clear.
        EXPECT_EQ(uiState & 0x7Cu, 0x0Cu);   // bit 2 and blending on; alpha test, depth write and test off
        // The shift drops bit 0 and the mask keeps six bits, so this reads bits 1 to 6 of the
        // second state word.
        EXPECT_EQ((pMaterial->m_BasicState_m_uiState1 >> 1) & 0x3Fu, 4u);
    }
}

// Mode 0 leaves the colour whole and puts the level in alpha. Modes 1 and 2 multiply the colour by
// the level, 0.5 * 0.5 = 0.25 for red, and set alpha to 1; they differ only in the blending
// written to the material.
TEST_F(TimelineScreenEventTest, BlendModesGiveTheirColoursAndBlending)
{
    struct Case
    {
        uint32_t uiMode;
        uint32_t uiBlend;
        float afOutput[4];
    };
    // FadeColour (0.5, 1, 0.25) at level 0.5 (LIN, elapsed 0.5 of a 1 s lead-in).
    const Case cases[] = {{0, 2, {0.5f, 1.0f, 0.25f, 0.5f}},
                          {1, 4, {0.25f, 0.5f, 0.125f, 1.0f}},
                          {2, 5, {0.25f, 0.5f, 0.125f, 1.0f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uiMode);
        OvSgTimeLineEvent_FullScreenFade* pFade = Fade();
        // The alpha of 0 shows that the output's alpha does not come from the fade colour.
        pFade->FadeColour = OvfRGBA(0.5f, 1.0f, 0.25f, 0.0f);
        pFade->m_uiBlendMode = c.uiMode;
        pFade->m_uiIntepMethod = 1;
        pFade->m_uiIsActive = 1;
        pFade->LocalTime = 0.5f;
        pFade->Update();
        EXPECT_EQ(pFade->m_pMaterial->GetStateBits(17, 5), c.uiBlend);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(pFade->m_afOutput[i], c.afOutput[i]) << i;
    }
}

// The fade lasts its default 2 s. With LIN at 1.5 s, 0.5 s of the 1 s lead-out remain, which gives
// 0.5. Lead times of 0 mean full strength throughout instead of a division by zero.
TEST_F(TimelineScreenEventTest, ShapingFollowsTheMethodAndTheLeadTimes)
{
    struct Case
    {
        const char* pcName;
        uint32_t uiMethod;
        float fIn;
        float fOut;
        float fElapsed;
        float fLevel;
    };
    // SIN and COS bend the linear level over a quarter turn: 0.5 becomes sin(pi / 4) or cos(pi /
    // 4), both about 0.7071. COS therefore runs backwards and is 0 where the linear level is 1.
    const Case cases[] = {
        {"LIN rising", 1, 1.0f, 1.0f, 0.5f, 0.5f},   {"LIN peak", 1, 1.0f, 1.0f, 1.0f, 1.0f},
        {"LIN falling", 1, 1.0f, 1.0f, 1.5f, 0.5f},  {"LIN at the end", 1, 1.0f, 1.0f, 2.0f, 0.0f},
        {"no lead times", 1, 0.0f, 0.0f, 0.0f, 1.0f}, {"no lead times, late", 1, 0.0f, 0.0f, 1.99f, 1.0f},
        {"SIN", 0, 1.0f, 1.0f, 0.5f, 0.70710677f},    {"COS", 2, 1.0f, 1.0f, 0.5f, 0.70710677f},
        {"COS at full", 2, 1.0f, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvSgTimeLineEvent_FullScreenFade* pFade = Fade();
        pFade->FadeColour = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        pFade->m_uiIntepMethod = c.uiMethod;
        pFade->m_fFadeInTime = c.fIn;
        pFade->m_fFadeOutTime = c.fOut;
        pFade->m_uiIsActive = 1;
        pFade->LocalTime = c.fElapsed;
        pFade->Update();
        // The blend mode is left at its default, where alpha carries the level. A tolerance is
        // used because a float cosine of pi / 2 is not exactly 0.
        EXPECT_NEAR(pFade->m_afOutput[3], c.fLevel, 1e-6f);
    }
}

TEST_F(TimelineScreenEventTest, TheQuadIsDrawnOnlyWhileActiveWithClampedColours)
{
    OvSgTimeLineEvent_FullScreenFade* pFade = Fade();
    // The output is written directly, without Update, so that out-of-range values reach Render.
    // They are clamped to 0..1 and scaled by 255: 1.5 gives 255, -0.5 gives 0, and 0.5 gives
    // 127.5, cut to 127.
    pFade->m_afOutput[0] = 1.5f;
    pFade->m_afOutput[1] = -0.5f;
    pFade->m_afOutput[2] = 0.5f;
    pFade->m_afOutput[3] = 1.0f;
    pFade->Render();
    EXPECT_TRUE(m_Batcher.m_Quads.empty());
    pFade->m_uiIsActive = 1;
    pFade->Render();
    ASSERT_EQ(m_Batcher.m_Quads.size(), 1u);
    EXPECT_EQ(m_Batcher.m_Quads[0].colour.r, 255);
    EXPECT_EQ(m_Batcher.m_Quads[0].colour.g, 0);
    EXPECT_EQ(m_Batcher.m_Quads[0].colour.b, 127);
    EXPECT_EQ(m_Batcher.m_Quads[0].colour.a, 255);
    EXPECT_EQ(m_Batcher.m_Quads[0].pMaterial, pFade->m_pMaterial);
    EXPECT_EQ(m_Batcher.m_Quads[0].uiQueue, 10u);

    // An override material draws with its own blending: the mode goes to the own one.
    OvDefMaterialNode* pOverride = OvMaterialManager::Get()->CreateMaterial();
    // Unlike in Make, no AddRef is done here; the destructor's Release gives up the reference that
    // came with CreateMaterial.
    m_Held.push_back(pOverride);
    // Remembered so that the check after Update can show the override's state was left untouched.
    const uint32_t uiOverrideState = pOverride->m_BasicState_m_uiState;
    OvSetCountedLink(pFade->m_pOverrideMaterial, static_cast<OvNodeBase*>(pOverride));
    pFade->m_uiBlendMode = 1;
    pFade->Update();
    pFade->Render();
    EXPECT_EQ(m_Batcher.m_Quads.back().pMaterial, pOverride);
    EXPECT_EQ(pOverride->m_BasicState_m_uiState, uiOverrideState);
    EXPECT_EQ(pFade->m_pMaterial->GetStateBits(17, 5), 4u);
    // Unlinked by hand, because the destructor releases the override, which is later in the list,
    // before the fade.
    OvSetCountedLink(pFade->m_pOverrideMaterial, static_cast<OvNodeBase*>(nullptr));

    // Reset ends the active state, so this Render adds nothing to the two quads already recorded.
    pFade->Reset(nullptr);
    pFade->Render();
    EXPECT_EQ(m_Batcher.m_Quads.size(), 2u);
}

// The scale runs from 1 to the target 0.25 over the 0.5 s lead-in and then holds: at 0.25 s it is
// 1 - 0.75 * 0.5 = 0.625. Ending the event puts the clock back to 1.
TEST_F(TimelineScreenEventTest, ATimeSlideRampsTheClockOrANode)
{
    OvClockManager* pClock = OvClockManager::Get();
    ASSERT_NE(pClock, nullptr);
    auto* pSlide = Make<OvSgTimeLineEvent_TimeSlide>();
    pSlide->m_fTargetTimeScale = 0.25f;
    pSlide->m_fLeadInTime = 0.5f;
    pSlide->m_uiIsActive = 1;
    for (float fElapsed : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        pSlide->LocalTime = fElapsed;
        pSlide->Update();
        EXPECT_FLOAT_EQ(pClock->m_fTimeScale, 1.0f - 0.75f * std::min(fElapsed / 0.5f, 1.0f)) << fElapsed;
    }
    pSlide->OnEnd();
    EXPECT_EQ(pClock->m_fTimeScale, 1.0f);

    auto* pNode = Make<OvSgNode>();
    // With a node linked, the multiplier goes to that node alone and the clock stays at 1.
    OvSetCountedLink(pSlide->m_pNodeToSetTimeMulOn, static_cast<OvNodeBase*>(pNode));
    pSlide->LocalTime = 1.0f;
    pSlide->Update();
    EXPECT_FLOAT_EQ(pNode->LocalTimeScale, 0.25f);
    EXPECT_EQ(pClock->m_fTimeScale, 1.0f);
    pSlide->OnEnd();
    EXPECT_FLOAT_EQ(pNode->LocalTimeScale, 0.25f);   // kept until a reset
    pSlide->Reset(nullptr);
    EXPECT_EQ(pNode->LocalTimeScale, 1.0f);
    OvSetCountedLink(pSlide->m_pNodeToSetTimeMulOn, static_cast<OvNodeBase*>(nullptr));
}

// Both links are checked for their kind before anything is sent: a target that is no transform
// node, or an actor that is only a transform node, leads to no call at all.
TEST_F(TimelineScreenEventTest, AMoveSendsTheActorToItsTarget)
{
    auto* pActor = Make<TestActorNode>("Hero");
    auto* pTarget = Make<OvSgTransformNode>("Door");
    auto* pMove = Make<OvSgTimeLineEvent_Move>();
    pMove->SetDuration(3.0f);
    OvSetCountedLink(pMove->m_pActor, static_cast<OvNodeBase*>(pActor));
    OvSetCountedLink(pMove->m_pTarget, static_cast<OvNodeBase*>(Make<OvSgNode>("NotATransform")));
    pMove->OnStart();
    EXPECT_TRUE(pActor->m_Calls.empty());
    OvSetCountedLink(pMove->m_pTarget, static_cast<OvNodeBase*>(pTarget));
    OvSetCountedLink(pMove->m_pActor, static_cast<OvNodeBase*>(pTarget));
    pMove->OnStart();
    EXPECT_TRUE(pActor->m_Calls.empty());
    OvSetCountedLink(pMove->m_pActor, static_cast<OvNodeBase*>(pActor));
    pMove->OnStart();
    // The order is part of the check: target and time are in place before the behaviour is chosen.
    // The time is the event's duration, 3 s.
    EXPECT_THAT(pActor->m_Calls, ElementsAre("target Door", "time 3.000000", "behaviour move"));
    OvSetCountedLink(pMove->m_pActor, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(pMove->m_pTarget, static_cast<OvNodeBase*>(nullptr));

    // The definitions' default durations.
    EXPECT_EQ(OvDefTimeLineEvent_Move().m_fDuration, 1.0f);
    // Temporaries are enough here, since only the value set by the constructor is read.
    EXPECT_EQ(OvDefTimeLineEvent_TimeSlide().m_fDuration, 2.0f);
    EXPECT_EQ(OvDefTimeLineEvent_FullScreenFade().m_fDuration, 2.0f);
}
