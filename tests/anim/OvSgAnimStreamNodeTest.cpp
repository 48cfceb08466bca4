/*
 * Checks how a stream node advances its time, binds its channels to a rig and blends sampled
 * values into the animator. A test packs an input, loads it as a definition, makes a stream from
 * it and mostly calls Update, then reads the animator's states. The channel map belongs to the
 * definition and is shared by its streams, while time, weight and flags belong to each stream.
 * Pause and speed live in the manager reached through Get(), so tests that change them put them
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/OvResAnimStreamNode.h"
#include "core/OvAttributeAnimPlayer.h"
#include "core/OvAttributeChunk.h"
#include "script/LuaBoundObject.h"
#include "script/OvLuaScriptManager.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

#include "OvAnimStreamTestRig.h"

namespace
{
// Builds a stream with one curve on state word 8 that runs from 0 to 1. The curve's last argument
// falls back to 1 when fEnd is 0, so a stream with EndTime 0 still gets a curve of nonzero length.
OvPackAnimStreamInput Timed(float fEnd, uint32_t uiFlags)
{
    OvPackAnimStreamInput input;
    input.m_fStartTime = 0.0f;
    input.m_fEndTime = fEnd;
    input.m_uiFlags = uiFlags;
    input.m_Channels = {Scalar(8, 0.0f, 1.0f, fEnd > 0 ? fEnd : 1.0f)};
    return input;
}
}  // namespace

// Each row makes one AdvanceTime call with the step fStep * fScale * fSpeed. In "wraps", 1.9 +
// 0.25 = 2.15 passes the end at 2, so 0.15 is left and one loop is counted. In "half speed", 1.0 +
// 0.25 * 0.5 gives 1.125. The negative step would reach -0.15, is held at 0 and leaves the stream
// playing, unlike a stop at the end.
TEST_F(OvStreamTest, TimeAdvancesLoopsAndStops)
{
    struct Case
    {
        const char* pcName;
        float fEnd;
        uint32_t uiDefFlags;        // bit 0 looped
        uint32_t uiClear, uiSet;    // instance flag changes
        float fTime, fStep, fScale, fSpeed;
        bool bPaused;
        float fExpected;
        bool bPlaying, bWrapped;
        uint32_t uiLoops;
        bool bActiveUpdate;
    };
    const std::vector<Case> cases = {
        {"wraps", 2.0f, 1, 0, 0, 1.9f, 0.25f, 1, 1, false, 0.15f, true, true, 1, true},
        {"stops at the end", 2.0f, 0, 0, 0, 1.9f, 0.25f, 1, 1, false, 2.0f, false, false, 0, true},
        {"bit 26 also clears ActiveUpdate", 2.0f, 0, 0, OV_STREAM_STOP_UPDATE, 1.9f, 0.25f, 1, 1, false, 2.0f, false,
         false, 0, false},
        {"a paused manager", 2.0f, 1, 0, 0, 1.0f, 0.25f, 1, 1, true, 1.0f, true, false, 0, true},
        {"half speed", 2.0f, 1, 0, 0, 1.0f, 0.25f, 1, 0.5f, false, 1.125f, true, false, 0, true},
        {"a negative step stops at 0", 2.0f, 1, 0, 0, 0.1f, 0.25f, -1, 1, false, 0.0f, true, false, 0, true},
        {"EndTime 0 looping wraps", 0.0f, 1, 0, 0, 0.0f, 0.25f, 1, 1, false, 0.25f, true, true, 1, true},
        {"EndTime 0 stops", 0.0f, 0, 0, 0, 0.0f, 0.25f, 1, 1, false, 0.0f, false, false, 0, true},
        {"own loop setting off", 2.0f, 1, OV_STREAM_LOOP_FROM_DEF | OV_STREAM_LOOP, 0, 1.9f, 0.25f, 1, 1, false, 2.0f,
         false, false, 0, true},
        {"own loop setting on", 2.0f, 0, OV_STREAM_LOOP_FROM_DEF, OV_STREAM_LOOP, 1.9f, 0.25f, 1, 1, false, 0.15f, true,
         true, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        OvDefAnimStreamNode* pDef = LoadStream(Timed(c.fEnd, c.uiDefFlags));
        ASSERT_NE(pDef, nullptr) << m_Message;
        OvSgAnimStreamNode* pStream = Stream(pDef);
        // Bits are cleared before others are set, so a row can take the loop setting away from the
        // definition and give the stream its own in one go. PLAYING is added last, so that each
        // row starts as a playing stream whatever its masks are.
        pStream->m_uiFlags = ((pStream->m_uiFlags & ~c.uiClear) | c.uiSet) | OV_STREAM_PLAYING;
        // Set for each row, so that the row with OV_STREAM_STOP_UPDATE can show the bit being
        // removed while the others show it kept.
        pStream->m_uiBaseFlags |= Bnf_ActiveUpdate;
        pStream->LocalTime = c.fTime;
        pStream->LocalTimeScale = c.fScale;
        OvAnimationManager::Get()->SetPaused(c.bPaused);
        OvAnimationManager::Get()->SetSpeed(c.fSpeed);
        m_App.m_fFrameTime = c.fStep;
        pStream->AdvanceTime();
        EXPECT_NEAR(pStream->LocalTime, c.fExpected, 1e-6f);
        EXPECT_EQ(pStream->IsPlaying(), c.bPlaying);
        EXPECT_EQ((pStream->m_uiFlags & OV_STREAM_WRAPPED) != 0, c.bWrapped);
        EXPECT_EQ(pStream->GetLoopCount(), c.uiLoops);
        EXPECT_EQ((pStream->m_uiBaseFlags & Bnf_ActiveUpdate) != 0, c.bActiveUpdate);
        // The wrap bit lasts one advance.
        m_App.m_fFrameTime = 0.0f;
        pStream->AdvanceTime();
        // With an EndTime of 0 the time is at or past the end even after a step of 0, so the wrap
        // bit is checked just for streams with a real length.
        if (c.fEnd > 0.0f)
        {
            EXPECT_EQ(pStream->m_uiFlags & OV_STREAM_WRAPPED, 0u);
        }
        // The manager is shared by the rows, so a pause or a speed of 0.5 would otherwise carry
        // over into the next one.
        OvAnimationManager::Get()->SetPaused(0);
        OvAnimationManager::Get()->SetSpeed(1.0f);
    }
}

TEST_F(OvStreamTest, CreationResetTriggerAndRewind)
{
    OvPackAnimStreamInput input = Timed(4.0f, OV_STREAM_AUTO_PLAY | OV_STREAM_PLAY_LOOPED);
    // StartTime differs from 0 so that creation, which begins at 2, can be told apart from Reset,
    // which goes to 0.
    input.m_fStartTime = 2.0f;
    OvDefAnimStreamNode* pDef = LoadStream(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    OvSgAnimStreamNode* pStream = Stream(pDef);
    EXPECT_EQ(pStream->LocalTime, 2.0f);
    EXPECT_TRUE(pStream->IsPlaying());
    EXPECT_NE(pStream->m_uiFlags & OV_STREAM_AUTO_PLAY_OWN, 0u);
    EXPECT_NE(pStream->m_uiFlags & OV_STREAM_LOOP, 0u);
    EXPECT_EQ(pStream->m_uiRotaionBlendMode, OV_STREAM_BLEND_NONE);
    EXPECT_EQ(pStream->m_uiTranslationBlendMode, OV_STREAM_BLEND_NONE);
    EXPECT_EQ(pStream->GetChannelCount(), 1u);
    pStream->Reset(nullptr);
    EXPECT_EQ(pStream->LocalTime, 0.0f) << "Reset gives 0, not StartTime";
    EXPECT_TRUE(pStream->IsPlaying());

    // Stopped at its end, Trigger plays again from the first keys.
    pStream->m_uiFlags &= ~OV_STREAM_PLAYING;
    pStream->LocalTime = 4.0f;
    // Nonzero key positions stand for a stream that has already played. Trigger has to clear them
    // along with the time, or sampling would begin with positions that belong to the end of the
    // curves.
    std::fill(pStream->m_KeyIndices.begin(), pStream->m_KeyIndices.end(), uint16_t(1));
    // Bnf_Paused is assigned as the one flag, so the exact comparison with 0x181 below shows
    // everything Trigger leaves in the word.
    pStream->m_uiBaseFlags = Bnf_Paused;
    EXPECT_EQ(pStream->Trigger(nullptr), 1);
    EXPECT_EQ(pStream->LocalTime, 0.0f);
    EXPECT_TRUE(pStream->IsPlaying());
    EXPECT_EQ(pStream->m_KeyIndices, std::vector<uint16_t>(2, 0));
    EXPECT_EQ(pStream->m_uiBaseFlags, 0x181u);

    // Rewound by the manager, it stays still until the pause ends.
    m_App.m_fFrameTime = 0.5f;
    pStream->LocalTime = 1.0f;
    OvAnimationManager::Get()->PauseAndRewindStreams();
    EXPECT_EQ(pStream->LocalTime, 0.0f);
    EXPECT_FALSE(pStream->IsPlaying());
    // The rewind also cleared PLAYING. Setting it again by hand shows that the manager's pause
    // alone holds the time at 0; once the pause ends, the next advance adds the frame time of 0.5.
    pStream->m_uiFlags |= OV_STREAM_PLAYING;
    pStream->AdvanceTime();
    EXPECT_EQ(pStream->LocalTime, 0.0f);
    OvAnimationManager::Get()->SetPaused(0);
    pStream->AdvanceTime();
    EXPECT_EQ(pStream->LocalTime, 0.5f);

    // A definition without a resource: no channels, an update that does nothing.
    auto* pBare = new OvDefAnimStreamNode;
    pBare->AddRef();
    m_Defs.push_back(pBare);
    OvSgAnimatorNode* pAnimator = Animator(Rig({"A"}, {-1}));
    OvSgAnimStreamNode* pEmpty = Stream(pBare, pAnimator);
    EXPECT_EQ(pEmpty->GetChannelCount(), 0u);
    pEmpty->Update();
    // Flags still at 0 mean that the update wrote nothing into the animator's state.
    EXPECT_EQ(pAnimator->m_aStates[Bank()][0].GetFlags(), 0u);
}

// Names are compared by their last part. "Rig:Spine.001" finds "Head.001" through the shared
// ending, and "Foo|" finds "Arm|" although the text before the bar differs. The prefix OV_LOCATOR_
// is dropped before the comparison. The fifth rig entry, "Spine2", is not matched even by its own
// full name and gives 0xFFFF, just as "Nothing" does.
TEST_F(OvStreamTest, ChannelsBindByShortName)
{
    OvDefAnimatorNode* pRig =
        Rig({"Root|Spine", "Head.001", "Hips|Distance_Hips", "Arm|", "Spine2"}, {-1, 0, 0, 0, -1}, {}, {}, 1);
    OvPackAnimStreamInput input;
    input.m_fEndTime = 2.0f;
    input.m_Channels = {Scalar(8, 0, 1), Scalar(8, 0, 1), Scalar(8, 0, 1), Scalar(8, 0, 1), Scalar(8, 0, 1),
                        Scalar(8, 0, 1)};
    OvPackAnimChannel locator;
    // Over 2 seconds the locator moves 6 in x and 8 in z. The distance is therefore the root of 36
    // + 64, which is 10, the x velocity is 6 / 2 = 3 and the speed is 10 / 2 = 5.
    locator.m_Curves = {OvPackAnimCurve::FromPairs(8, {{0.0f, 0.0f}, {2.0f, 6.0f}}),
                        OvPackAnimCurve::FromPairs(10, {{0.0f, 0.0f}, {2.0f, 8.0f}})};
    input.m_Channels[2] = locator;
    // The value 7 appears nowhere in the expected map, so each entry checked below must have been
    // written by the binding, including the 0xFFFF ones.
    input.m_ChannelMap = {7, 7, 7, 7, 7, 7};
    input.m_ChannelNames = {"Spine", "Rig:Spine.001", "OV_LOCATOR_Distance_Hips", "Foo|", "Spine2", "Nothing"};
    OvDefAnimStreamNode* pDef = LoadStream(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    OvSgAnimatorNode* pAnimator = Animator(pRig);
    OvSgAnimStreamNode* pStream = Stream(pDef, pAnimator);
    // A new stream already carries the bind request. The first Update does the binding and clears
    // the bit, which is why later updates leave the map alone.
    ASSERT_NE(pStream->m_uiBaseFlags & OV_STREAM_BIND_REQUEST, 0u);
    pStream->Update();
    EXPECT_EQ(pStream->m_uiBaseFlags & OV_STREAM_BIND_REQUEST, 0u);
    EXPECT_EQ(pStream->m_bChannelsBound, 1u);
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 0xFFFF, 0xFFFF};
    for (uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pDef->m_puiChannelMap[i], expected[i]) << input.m_ChannelNames[i];
    EXPECT_EQ(pStream->m_iLocatorChannel, 2);
    EXPECT_FLOAT_EQ(pStream->m_vLocatorDisplacement.x, 6.0f);
    EXPECT_FLOAT_EQ(pStream->m_vLocatorDisplacement.z, 8.0f);
    EXPECT_FLOAT_EQ(pStream->m_vLocatorVelocity.x, 3.0f);
    EXPECT_FLOAT_EQ(pStream->m_fLocatorDistance, 10.0f);
    EXPECT_FLOAT_EQ(pStream->m_fLocatorSpeed, 5.0f);

    // Bound until asked again: a map changed by hand stays until bit 30 is set.
    pDef->m_puiChannelMap[0] = 3;
    pStream->Update();
    EXPECT_EQ(pDef->m_puiChannelMap[0], 3u);
    pStream->m_uiBaseFlags |= OV_STREAM_BIND_REQUEST;
    pStream->Update();
    EXPECT_EQ(pDef->m_puiChannelMap[0], 0u);

    // Two instances share the map: the last binding wins.
    OvSgAnimatorNode* pOther = Animator(Rig({"X", "Spine"}, {-1, 0}));
    OvSgAnimStreamNode* pSecond = Stream(pDef, pOther);
    pSecond->Update();
    EXPECT_EQ(pDef->m_puiChannelMap[0], 1u);
}

TEST_F(OvStreamTest, WithoutNamesOrWithTooFewTheMapIsSafe)
{
    OvDefAnimatorNode* pRig = Rig({"A", "B"}, {-1, 0});
    OvPackAnimStreamInput input;
    input.m_Channels = {Scalar(8, 0, 1), Scalar(9, 0, 1)};
    // The reversed order makes a kept map easy to tell from one filled in counting order.
    input.m_ChannelMap = {1, 0};
    OvDefAnimStreamNode* pLoaded = LoadStream(input);
    ASSERT_NE(pLoaded, nullptr) << m_Message;
    Stream(pLoaded, Animator(pRig))->Update();
    EXPECT_EQ(pLoaded->m_puiChannelMap[0], 1u) << "no RigChannelNames: the loaded map stays";
    EXPECT_EQ(pLoaded->m_puiChannelMap[1], 0u);

    // "B" is rig channel 1, so entry 0 becomes 1. Entry 1 was loaded as 0 and has to be
    // overwritten with 0xFFFF, or the nameless channel would go on driving "A".
    input.m_ChannelNames = {"B"};   // fewer names than channels
    OvDefAnimStreamNode* pShort = LoadStream(input);
    ASSERT_NE(pShort, nullptr) << m_Message;
    Stream(pShort, Animator(pRig))->Update();
    EXPECT_EQ(pShort->m_puiChannelMap[0], 1u);
    EXPECT_EQ(pShort->m_puiChannelMap[1], 0xFFFFu) << "a channel without a name drives nothing";

    // The first name has 311 characters. It ends up unbound, and the binding still goes on to the
    // next name, where "A" gives index 0.
    input.m_ChannelNames = {std::string(300, 'x') + "OV_LOCATOR_", "A"};   // its copy does not fit
    OvDefAnimStreamNode* pLong = LoadStream(input);
    ASSERT_NE(pLong, nullptr) << m_Message;
    Stream(pLong, Animator(pRig))->Update();
    EXPECT_EQ(pLong->m_puiChannelMap[0], 0xFFFFu);
    EXPECT_EQ(pLong->m_puiChannelMap[1], 0u);
}

TEST_F(OvStreamTest, StreamsBlendByWeightIntoTheCurrentBank)
{
    OvDefAnimatorNode* pRig = Rig({"A", "B", "C"}, {-1, 0, 0});
    // q1 is a quarter turn about y, while q0 is no rotation at all.
    const OvQuaternion q0(0, 0, 0, 1), q1(0, 0.70710677f, 0, 0.70710677f);
    // Ordinary channels need the four rotation curves and one more to be sampled.
    const OvVector3 two(2, 2, 2), six(6, 6, 6);
    OvPackAnimStreamInput first;
    first.m_Channels = {Full(q0, q0, OvVector3(0, 0, 0), OvVector3(0, 0, 0)), Full(q0, q0, two, two)};
    // The last argument makes this a step curve. Word 12 must therefore come out as 7, copied from
    // the second stream, and not as 6, the mean of 5 and 7.
    first.m_Channels[1].m_Curves.push_back(Line(12, 5.0f, 5.0f, 1.0f, true));
    first.m_ChannelMap = {0, 1};
    OvPackAnimStreamInput second;
    second.m_Channels = {Full(q1, q1, OvVector3(4, 4, 4), OvVector3(4, 4, 4)), Full(q0, q0, six, six),
                         Full(q0, q0, six, six), Full(q0, q0, six, six)};
    second.m_Channels[1].m_Curves.push_back(Line(12, 7.0f, 7.0f, 1.0f, true));
    second.m_ChannelMap = {0, 1, 0xFFFF, 5};   // 5: past the channels and extras
    OvDefAnimStreamNode* pFirst = LoadStream(first);
    OvDefAnimStreamNode* pSecond = LoadStream(second);
    ASSERT_TRUE(pFirst && pSecond) << m_Message;
    OvSgAnimatorNode* pAnimator = Animator(pRig);
    OvSgAnimStreamNode* pA = Stream(pFirst, pAnimator);
    OvSgAnimStreamNode* pB = Stream(pSecond, pAnimator);
    pA->m_fStreamWeight = 1.0f;
    pB->m_fStreamWeight = 0.5f;
    // The order matters: the first stream finds an unwritten state and fills it, and the second
    // then blends over it with its weight of 0.5, so word 8 of channel 1 becomes 2 + (6 - 2) * 0.5
    // = 4.
    pA->Update();
    pB->Update();
    const std::vector<OvAnimChannelState>& bank = pAnimator->m_aStates[Bank()];
    EXPECT_FLOAT_EQ(bank[1].GetFloat(8), 4.0f) << "half way from 2 to 6";
    EXPECT_FLOAT_EQ(bank[1].GetFloat(12), 7.0f) << "a step curve is copied";
    EXPECT_FLOAT_EQ(bank[0].GetFloat(8), 2.0f) << "half way from 0 to 4";
    EXPECT_NE(bank[0].GetFlags() & OV_STATE_WRITTEN, 0u);
    OvQuaternion q = q0;
    // The blend runs once for each of the four rotation curves, so the result is not the half-way
    // rotation. Each pass halves the angle that is left, and after four passes 1/16 of the 90
    // degrees remains, which puts the rotation at about 84.4 degrees.
    for (int k = 0; k < 4; ++k)
        q.Nlerp(q1, 0.5f);
    EXPECT_NEAR(bank[0].GetFloat(1), q.y, 1e-6f) << "once per rotation curve";
    EXPECT_NEAR(bank[0].GetFloat(3), q.w, 1e-6f);
    EXPECT_EQ(bank[2].GetFlags(), 0u) << "entry 0xFFFF is neither sampled nor blended";
    EXPECT_EQ(pB->m_ChannelStates[2].GetFlags(), 0u);
    EXPECT_EQ(pB->m_ChannelStates[3].GetFlags(), 0u);

    // A light stream on an unwritten state replaces it.
    OvSgAnimatorNode* pFresh = Animator(pRig);
    OvSgAnimStreamNode* pLight = Stream(pSecond, pFresh);
    // Had the weight been applied to an empty state, word 8 would be 6 * 0.3 = 1.8. The expected 6
    // shows that the first writer puts in its full value.
    pLight->m_fStreamWeight = 0.3f;
    pLight->Update();
    EXPECT_FLOAT_EQ(pFresh->m_aStates[Bank()][1].GetFloat(8), 6.0f);
    // Each written word sets the flag bit of its own index: 0x7F for words 0 to 6, 0x700 for 8 to
    // 10 and 0x1000 for 12, together 0x177F.
    EXPECT_EQ(pFresh->m_aStates[Bank()][1].GetFlags(), OV_STATE_WRITTEN | 0x177Fu) << "words 0-6, 8-10 and 12";
    EXPECT_EQ(pFresh->m_aStates[Bank() ^ 1u][1].GetFlags(), 0u) << "only the current bank";
}

TEST_F(OvStreamTest, AttributePlayersFollowTheStreamAndLeaveTheGroups)
{
    OvDefAnimatorNode* pRig = Rig({"A"}, {-1}, {}, {}, 0, 2);
    OvPackAnimStreamInput input;
    input.m_Channels = {Scalar(8, 0, 1)};
    input.m_ChannelMap = {0};
    // The curve goes from 0 to 4 within one second, so the player's buffer should hold 2 at the
    // stream time of 0.5.
    OvPackAttribute animated = OvPackAttribute::AnimatedFloat("Glow", {0.0f, 4.0f}, {0.0f, 1.0f}, 1.0f);
    animated.m_uiExtraFlags = OV_CHUNK_PLAYER_DRIVEN | (1u << 23);
    input.m_Attributes.push_back(animated);
    OvDefAnimStreamNode* pDef = LoadStream(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    OvSgAnimatorNode* pAnimator = Animator(pRig);
    OvSgAnimStreamNode* pStream = Stream(pDef, pAnimator);
    pStream->m_uiFlags |= OV_STREAM_MANUAL;
    pStream->LocalTime = 0.5f;
    pStream->m_fStreamWeight = 0.75f;
    pStream->Update();
    // Binding a second time must not create a second player or list the first one again, which the
    // two counts of 1 below confirm.
    pStream->m_uiBaseFlags |= OV_STREAM_BIND_REQUEST;
    pStream->Update();
    ASSERT_EQ(pStream->m_AttributePlayers.GetCount(), 1u) << "one player per animated chunk";
    auto* pPlayer = static_cast<OvAttributeAnimPlayer*>(pStream->m_AttributePlayers.Get(0));
    EXPECT_EQ(pPlayer->m_fWeight, 0.75f);
    float fValue = 0.0f;
    std::memcpy(&fValue, pPlayer->GetBuffer(), sizeof fValue);
    EXPECT_FLOAT_EQ(fValue, 2.0f) << "evaluated at the stream's time";
    ASSERT_EQ(pAnimator->GetAttributePlayerCount(1), 1u);
    EXPECT_EQ(pAnimator->GetAttributePlayer(1, 0), pPlayer);
    // The animator's group lists the very player object that the stream holds, so the stream has
    // to take it out of the group when it leaves the tree.
    pAnimator->AddChild(pStream);
    pStream->RemoveFromTree(1, 0);
    EXPECT_EQ(pAnimator->GetAttributePlayerCount(1), 0u);
}

TEST_F(OvStreamTest, ALocatorThatWrapsAddsBothParts)
{
    OvDefAnimatorNode* pRig = Rig({"Hips", "Distance"}, {-1, 0});
    OvPackAnimStreamInput input;
    input.m_fEndTime = 1.0f;
    input.m_uiFlags = OV_STREAM_PLAY_LOOPED;
    // The locator travels 10 in x and 20 in z per loop, which is why the expected z is twice the
    // expected x.
    input.m_Channels = {Full(OvQuaternion(), OvQuaternion(), OvVector3(0, 0, 0), OvVector3(10, 0, 20))};
    input.m_ChannelNames = {"OV_LOCATOR_Distance"};
    OvDefAnimStreamNode* pDef = LoadStream(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    struct Case
    {
        const char* pcName;
        float fTime, fStep, fWeight;
        float fExpectedX;
    };
    // Within the loop, 0.2 to 0.5 covers 3. When wrapping, 0.9 to 1.0 covers 1 and 0.0 to 0.1
    // covers another 1, giving 2; simply subtracting the two samples would give 1 - 9 = -8. At
    // weight 0.5 the first result is halved to 1.5.
    for (const Case& c : std::vector<Case>{{"within the loop", 0.2f, 0.3f, 1.0f, 3.0f},
                                           {"wrapping", 0.9f, 0.2f, 1.0f, 2.0f},
                                           {"by the weight", 0.2f, 0.3f, 0.5f, 1.5f}})
    {
        SCOPED_TRACE(c.pcName);
        // Each row gets an animator of its own, so no root motion from an earlier row is left in
        // m_RootDelta.
        OvSgAnimatorNode* pAnimator = Animator(pRig);
        OvSgAnimStreamNode* pStream = Stream(pDef, pAnimator);
        pStream->LocalTime = c.fTime;
        pStream->m_uiFlags |= OV_STREAM_PLAYING;
        pStream->m_fStreamWeight = c.fWeight;
        m_App.m_fFrameTime = c.fStep;
        pStream->Update();
        EXPECT_EQ(pStream->m_iLocatorChannel, 0);
        EXPECT_NEAR(pAnimator->m_RootDelta[1].x, c.fExpectedX, 1e-5f);
        EXPECT_NEAR(pAnimator->m_RootDelta[1].z, 2.0f * c.fExpectedX, 1e-5f);
        EXPECT_NEAR(pAnimator->m_RootRotation.w, 1.0f, 1e-6f);
    }
}

TEST_F(OvStreamTest, RotationBlendModesWorkAgainstTheRestRotation)
{
    OvQuaternion rest;
    rest.SetFromAxisAngle(OvVector3(0, 0, 1), 0.4f);
    const OvMatrix44 bind = rest.ToMatrix44();
    OvDefAnimatorNode* pRig = Rig({"A"}, {-1}, {}, {bind});
    OvQuaternion held, sampled;
    held.SetFromAxisAngle(OvVector3(1, 0, 0), 0.7f);
    sampled.SetFromAxisAngle(OvVector3(0, 1, 0), 0.3f);
    OvPackAnimStreamInput input;
    input.m_Channels = {Full(sampled, sampled, OvVector3(), OvVector3())};
    input.m_ChannelMap = {0};
    OvDefAnimStreamNode* pDef = LoadStream(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    OvQuaternion l;
    // For a channel without a parent this matrix is the inverse of the bind matrix. So l undoes
    // the rest rotation, and its conjugate, used below, is the rest rotation itself.
    l.SetFromMatrix(pRig->GetRelativeInverseMatrices()[0]);

    struct Case
    {
        const char* pcName;
        uint32_t uiRotation, uiTranslation;
    };
    for (const Case& c : std::vector<Case>{{"Add at weight 0", OV_STREAM_BLEND_ADD, 0}, {"translation mode only", 0, 1}})
    {
        SCOPED_TRACE(c.pcName);
        OvSgAnimatorNode* pAnimator = Animator(pRig);
        pAnimator->m_aStates[Bank()][0].SetRotation(held);
        // Marked as written so that the stream works with the held rotation; an unwritten state
        // would simply be replaced.
        pAnimator->m_aStates[Bank()][0].Flags() = OV_STATE_WRITTEN;
        OvSgAnimStreamNode* pStream = Stream(pDef, pAnimator);
        pStream->m_uiRotaionBlendMode = c.uiRotation;
        pStream->m_uiTranslationBlendMode = c.uiTranslation;
        // Add runs at weight 0, where the held rotation must come back unchanged. The other row
        // runs at full weight, so its expected value does not contain the held rotation.
        pStream->m_fStreamWeight = c.uiRotation ? 0.0f : 1.0f;
        pStream->Update();
        // Read from the stream's own channel state, not from the animator's bank.
        const OvQuaternion got = pStream->m_ChannelStates[0].GetRotation();
        OvQuaternion expected = held;
        if (!c.uiRotation)
        {
            // normalise(S x L^-1) with L^-1 the conjugate of a unit L.
            const OvQuaternion li(-l.x, -l.y, -l.z, l.w);
            const OvQuaternion& s = sampled;
            expected = OvQuaternion(s.w * li.x + s.x * li.w + s.y * li.z - s.z * li.y,
                                    s.w * li.y - s.x * li.z + s.y * li.w + s.z * li.x,
                                    s.w * li.z + s.x * li.y - s.y * li.x + s.z * li.w,
                                    s.w * li.w - s.x * li.x - s.y * li.y - s.z * li.z);
        }
        // q and -q describe the same rotation, so the absolute value of the dot product is
        // compared with 1.
        EXPECT_NEAR(std::fabs(got.Dot(expected)), 1.0f, 1e-5f);
    }
}

TEST_F(OvStreamTest, ScriptsReadAWrittenStreamsDurationInSeconds)
{
    OvPackAnimStreamInput input = Timed(2.5f, 0);
    // 2.5 has an exact binary form, so the script's number can be compared without a tolerance.
    input.m_fDuration = 2.5f;
    OvDefAnimStreamNode* pDef = LoadStream(input);
    ASSERT_NE(pDef, nullptr) << m_Message;
    OvLuaScriptManager* pLua = OvLuaScriptManager::Get();
    ASSERT_NE(pLua, nullptr);
    ASSERT_EQ(pLua->Open(), 1);
    lua_State* pState = pLua->GetState();
    // The definition is pushed onto the Lua stack and lua_setglobal pops it again, which makes it
    // the global that the script calls as "walk".
    LuaPushNode(pState, pDef);
    lua_setglobal(pState, "walk");
    ASSERT_EQ(luaL_loadstring(pState, "return walk:GetDuration()"), 0);
    // On success one result is on top of the stack; on failure the error text is there instead,
    // and the message prints it.
    ASSERT_EQ(lua_pcall(pState, 0, 1, 0), 0) << lua_tolstring(pState, -1, nullptr);
    EXPECT_EQ(lua_tonumber(pState, -1), 2.5);
    lua_settop(pState, 0);
    pLua->Close();
}
