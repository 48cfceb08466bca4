// The emitter's rate channel, its stop and switch-off, and the field's copies.
#include <gtest/gtest.h>

#include <cmath>

#include "OvMdlParticleTestSupport.h"

using namespace mdltest;

namespace
{
// Drives emitters made from definitions in code, one Update at a time, and checks the rate they
// arrive at and when they switch off. KeyedDef supplies a definition with a three-key rate
// channel, Make turns it into an instance, and Step sets the application's frame time before
// updating, so channel time advances only by what a test passes in. The remaining tests cover an
// emitter without a definition, the declared attributes and the values a field instance takes from
// its definition.
class MdlEmitterTest : public Fixture
{
protected:
    // Keys at 0, 1, 2 with values 0, 10, 20 and the channel length.
    OvDefMdlEmitterNode* KeyedDef(float fLength, bool bLoop, uint32_t uiType = 7)
    {
        // The running number gives each definition its own name in the manager, which also shows
        // up in the traces.
        auto* pDef = Def<OvDefMdlEmitterNode>(("Keyed" + std::to_string(m_iDef++)).c_str());
        // 42 lies outside the 0 to 20 that the keys can produce, so a test can tell the
        // definition's rate from a sampled one.
        pDef->m_fRate = 42.0f;
        pDef->m_uiFlags = bLoop ? 1u : 0u;
        pDef->m_RateChannel.m_bPresent = true;
        pDef->m_RateChannel.m_uiTypeCode = uiType;
        pDef->m_RateChannel.m_bAnimated = true;
        pDef->m_RateChannel.m_fLength = fLength;
        pDef->m_RateChannel.m_Times = {0.0f, 1.0f, 2.0f};
        pDef->m_RateChannel.m_Values = {0.0f, 10.0f, 20.0f};
        return pDef;
    }
    // One update with the frame time dt.
    void Step(OvSgMdlEmitterNode* pEmitter, float fStep)
    {
        m_App.m_fFrameTime = fStep;
        pEmitter->Update();
    }
    int m_iDef = 0;
};
}  // namespace

TEST_F(MdlEmitterTest, TheRateFollowsTheKeysAndLoopsOrHolds)
{
    struct Case
    {
        float fLength;
        bool bLoop;
        float afSteps[3];
        float afRates[3];
        float fChannelTime;
    };
    // The steps add up. In the first row the times are 0.5, 1.5 and 2.5; the last wraps by the
    // length 2 to 0.5 and gives 5 again. Without the loop the time stays at 2.5 and the rate stays
    // at 15, not at the last key's 20, because no sample is taken beyond the length. With length 3
    // the same 2.5 is still sampled and yields the last key's value.
    const Case aCases[] = {
        {2.0f, true, {0.5f, 1.0f, 1.0f}, {5.0f, 15.0f, 5.0f}, 0.5f},     // past L: once round
        {2.0f, false, {0.5f, 1.0f, 1.0f}, {5.0f, 15.0f, 15.0f}, 2.5f},   // past L: the last sampled rate
        {3.0f, false, {0.5f, 1.0f, 1.0f}, {5.0f, 15.0f, 20.0f}, 2.5f},   // past the last key within L
        {2.0f, true, {1.5f, -1.0f, 0.25f}, {15.0f, 5.0f, 7.5f}, 0.75f},  // back and forth
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.fLength) + (c.bLoop ? " loop" : " hold"));
        auto* pEmitter = Make<OvSgMdlEmitterNode>(KeyedDef(c.fLength, c.bLoop));
        ASSERT_NE(pEmitter, nullptr);
        EXPECT_EQ(pEmitter->m_fCurrentRate, 42.0f) << "the definition's rate before the first update";
        for (int i = 0; i < 3; ++i)
        {
            Step(pEmitter, c.afSteps[i]);
            EXPECT_NEAR(pEmitter->m_fCurrentRate, c.afRates[i], 1e-5f) << "step " << i;
        }
        EXPECT_NEAR(pEmitter->m_fChannelTime, c.fChannelTime, 1e-5f);
    }
}

TEST_F(MdlEmitterTest, ALargeNegativeStepNeverTakesTheChannelBelowZero)
{
    auto* pEmitter = Make<OvSgMdlEmitterNode>(KeyedDef(2.0f, true));
    Step(pEmitter, 1.5f);
    // 1.5 - 1000 is held at 0 rather than wrapped backwards, even though this channel loops, and
    // the next step of 0.5 starts from there.
    Step(pEmitter, -1000.0f);
    EXPECT_EQ(pEmitter->m_fChannelTime, 0.0f);
    EXPECT_EQ(pEmitter->m_fCurrentRate, 0.0f);
    Step(pEmitter, 0.5f);
    EXPECT_NEAR(pEmitter->m_fCurrentRate, 5.0f, 1e-5f);
}

TEST_F(MdlEmitterTest, OnlyAnAnimatedF32ChannelReplacesTheDefinitionsRate)
{
    // Another type keeps its samples out; a plain "rate" chunk and no chunk at
    // all leave the definition's rate.
    auto* pOtherType = KeyedDef(2.0f, true, 5);
    auto* pPlain = KeyedDef(2.0f, true);
    pPlain->m_RateChannel.m_bAnimated = false;
    auto* pNone = KeyedDef(2.0f, true);
    pNone->m_RateChannel = OvMdlRateChannel{};
    for (OvDefMdlEmitterNode* pDef : {pOtherType, pPlain, pNone})
    {
        SCOPED_TRACE(pDef->GetName());
        auto* pEmitter = Make<OvSgMdlEmitterNode>(pDef);
        // Presence alone gives the instance its channel pointer, so a non-null pointer does not
        // mean that the channel drives the rate; type and animation decide that as well.
        EXPECT_EQ(pEmitter->m_pRateChannel != nullptr, pDef != pNone);
        for (int i = 0; i < 3; ++i)
            Step(pEmitter, 0.5f);
        EXPECT_EQ(pEmitter->m_fCurrentRate, 42.0f);
    }
}

TEST_F(MdlEmitterTest, StopTriggerSwitchesOffOnceNoChildShapeHasParticles)
{
    auto* pDef = KeyedDef(2.0f, true);
    auto* pShapeDef = Def<OvDefMdlParticleNode>("Shape");
    auto* pEmitter = Make<OvSgMdlEmitterNode>(pDef);
    auto* pShape = Make<OvSgMdlParticleNode>(pShapeDef, pEmitter, 0);
    // A shape of the same definition that is not the emitter's child does not count.
    auto* pElsewhere = Make<OvSgMdlParticleNode>(pShapeDef);
    // Live counts are written by hand, as no shape is updated here. If this one counted, the
    // switch-off further down could not happen.
    pElsewhere->m_uiLiveCount = 9;
    EXPECT_EQ(pEmitter->Trigger(nullptr), 1);
    pShape->m_uiLiveCount = 3;

    EXPECT_EQ(pEmitter->StopTrigger(nullptr), 1);
    EXPECT_EQ(pEmitter->m_bStopped, 1);
    EXPECT_EQ(pEmitter->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask) << "flags stay until the update";
    // StopTrigger only marks the emitter as stopped. The update is what looks at the child shapes,
    // and while one still has particles it leaves the switch-off pending and tries again on the
    // next update.
    Step(pEmitter, 0.1f);
    EXPECT_EQ(pEmitter->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask) << "a child still has particles";
    EXPECT_EQ(pEmitter->m_uiDisablePending, 1u);
    pShape->m_uiLiveCount = 0;
    Step(pEmitter, 0.1f);
    EXPECT_EQ(pEmitter->m_uiBaseFlags & Bnf_TriggerMask, 0u);
    EXPECT_EQ(pEmitter->m_uiDisablePending, 0u);

    // Trigger brings back the definition's rate and switches the emitter on.
    pEmitter->m_fCurrentRate = 0.0f;
    // Rate and time are both moved off their starting values so that the checks after Trigger
    // prove a reset and not leftovers.
    pEmitter->m_fChannelTime = 1.0f;
    EXPECT_EQ(pEmitter->Trigger(nullptr), 1);
    EXPECT_EQ(pEmitter->m_fCurrentRate, 42.0f);
    EXPECT_EQ(pEmitter->m_fChannelTime, 0.0f);
    EXPECT_EQ(pEmitter->m_bStopped, 0);
    EXPECT_EQ(pEmitter->m_uiBaseFlags & Bnf_TriggerMask, Bnf_TriggerMask);
}

TEST_F(MdlEmitterTest, AnEmitterWithoutChildShapesSwitchesOffInItsNextUpdate)
{
    auto* pEmitter = Make<OvSgMdlEmitterNode>(KeyedDef(2.0f, true));
    pEmitter->Trigger(nullptr);
    pEmitter->StopTrigger(nullptr);
    // With no child shape there is nothing to wait for, so a single update clears the trigger
    // flags.
    Step(pEmitter, 0.1f);
    EXPECT_EQ(pEmitter->m_uiBaseFlags & Bnf_TriggerMask, 0u);
}

TEST_F(MdlEmitterTest, WithoutADefinitionInitAndUpdateDoNothing)
{
    OvSgMdlEmitterNode emitter;
    // The emitter lives on the stack, so it gets the flag that these tests put on objects they own
    // directly instead of through Release.
    emitter.m_uiExtFlags |= Bnf_Static;
    EXPECT_EQ(emitter.CreateRuntimeData(), 0);
    EXPECT_EQ(emitter.m_bInitialised, 0);
    EXPECT_EQ(emitter.Reset(nullptr), 0);
    emitter.Update();
    EXPECT_EQ(emitter.m_pSystem, nullptr);
}

TEST_F(MdlEmitterTest, TheRateAttributeIsDeclaredWithItsRangeStepAndFlagWord)
{
    OvAttribute* pRoot = &OvDefMdlEmitterNode::s_Rtti.m_RootAttribute;
    ASSERT_NE(pRoot, nullptr);
    const OvAttribute* pRate = pRoot->FindChild("rate");
    ASSERT_NE(pRate, nullptr);
    EXPECT_EQ(pRate->GetTypeCode(), ATTR_TYPE_F32);
    EXPECT_EQ(pRate->m_Type.GetMinFloat(), 0.0f);
    EXPECT_EQ(pRate->m_Type.GetMaxFloat(), 100000.0f);
    EXPECT_EQ(pRate->m_Type.m_fStep, 1.0f);
    EXPECT_EQ(pRate->m_Type.m_fCoarseStep, 10.0f);
    EXPECT_EQ(pRate->m_Type.m_uiReserved, 1u);
    const OvAttribute* pLoop = pRoot->FindChild("LoopBlindDataAnims");
    ASSERT_NE(pLoop, nullptr);
    EXPECT_EQ(pLoop->GetKind(), 0x405u);
    // Bit 0 is the same bit that KeyedDef sets in m_uiFlags to make a channel loop.
    EXPECT_EQ(pLoop->m_iBitIndex, 0);
}

TEST_F(MdlEmitterTest, AFieldCopiesItsSixValuesAndDoesNothingInTheFrame)
{
    auto* pDef = Def<OvDefMdlParticleFieldNode>("Field");
    pDef->m_uiKind = 2;
    pDef->m_fMagnitude = 3.0f;
    pDef->m_fAttenuation = 0.5f;
    pDef->m_fMaxDistance = 12.0f;
    pDef->m_uiFieldFlags = 1;
    pDef->m_afDirection[0] = 0.25f;
    pDef->m_afDirection[2] = -1.0f;
    auto* pField = Make<OvSgMdlParticleFieldNode>(pDef);
    ASSERT_NE(pField, nullptr);
    EXPECT_EQ(pField->m_uiKind, 2u);
    EXPECT_EQ(pField->m_fMagnitude, 3.0f);
    EXPECT_EQ(pField->m_fAttenuation, 0.5f);
    EXPECT_EQ(pField->m_fMaxDistance, 12.0f);
    EXPECT_EQ(pField->m_uiFieldFlags, 1u);
    EXPECT_EQ(pField->m_afDirection[0], 0.25f);
    // The middle component was never set on the definition, so this also shows that an untouched
    // value arrives as 0.
    EXPECT_EQ(pField->m_afDirection[1], 0.0f);
    EXPECT_EQ(pField->m_afDirection[2], -1.0f);
    EXPECT_EQ(pField->m_fStrengthMultiplier, 1.0f);
    // Both flag words are saved first, so that any change made by the three frame calls would
    // show.
    const uint32_t uiBase = pField->m_uiBaseFlags;
    const uint32_t uiExt = pField->m_uiExtFlags;
    pField->Update();
    pField->Render();
    pField->DebugRender();
    EXPECT_EQ(pField->m_uiBaseFlags, uiBase);
    EXPECT_EQ(pField->m_uiExtFlags, uiExt);
}
