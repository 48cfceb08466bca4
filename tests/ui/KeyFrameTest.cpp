/*
 * Checks how key frame tracks are evaluated and played. Tests build tracks of keys, attach them to
 * objects in a scene and activate it, then either ask for the state at a frame or start a labelled
 * range and count ticks until it is done. Playing moves an object's current frame one step per
 * tick, and between two keys the state is blended from both. Find returns the live object, so its
 * frame, state and list flags can be read directly after a scene call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiSceneTestSupport.h"

using namespace uitest;

namespace
{
constexpr uint32_t kScene = 1;

OvUiKey Coloured(uint32_t uiFrame, uint8_t ucRed, float fX = 0.0f, const char* pcLabel = nullptr)
{
    OvUiKey key = Key(uiFrame, pcLabel);
    key.m_aucColour[0] = ucRed;
    key.m_aucColour[1] = 255 - ucRed;
    key.m_fX = fX;
    return key;
}

class KeyFrameTest : public UiSceneTest
{
protected:
    // One marker (a KeyFrame kind that never draws) per track, in an active scene.
    void LoadMarkers(std::vector<OvUiTrack> tracks)
    {
        std::vector<OvUiObject> objects;
        std::vector<uint32_t> roots;
        for (uint32_t i = 0; i < tracks.size(); ++i)
        {
            // Objects are numbered from 100 in track order, so track 0 drives object 100. The
            // track id is copied directly, which has to happen before the tracks are moved into
            // Load.
            OvUiObject o = Object(100 + i, "HELP", nullptr);
            o.m_uiTrack = tracks[i].m_uiId;
            objects.push_back(o);
            roots.push_back(100 + i);
        }
        Load(std::move(tracks), objects, {Scene(kScene, roots)});
        ASSERT_TRUE(m_Scenes.ActivateScene(kScene, false, 0));
    }
    KeyFrame At(uint32_t uiId, uint32_t uiFrame, int32_t iEase = 0)
    {
        KeyFrame state{};
        Find(uiId)->m_iEaseMode = iEase;
        Find(uiId)->EvaluateAtFrame(state, uiFrame);
        return state;
    }
};
}  // namespace

TEST_F(KeyFrameTest, EvaluationBetweenBeforeAndAfterKeys)
{
    OvUiKey hidden = Coloured(10, 0, 1.0f);
    hidden.m_usVisible = 0;
    LoadMarkers({Track("Fade", {Coloured(0, 255, 0.0f), hidden}),
                 Track("Late", {Coloured(5, 40, 2.0f), Coloured(10, 80, 4.0f)})});
    // The eased t is (1 - cos(pi * t)) / 2: frame 2 of 10 has t 0.2 and gives 0.0955, so red is
    // 255 + trunc(-24.35) = 231 and the frame, 0.955, truncates to 0. Easing thus changes the
    // state's frame as well as its values.
    const struct
    {
        uint32_t m_uiId, m_uiFrame;
        int32_t m_iEase;
        uint8_t m_ucRed, m_ucGreen;
        float m_fX;
        uint32_t m_uiStateFrame;
        uint16_t m_usVisible;
    } cases[] = {
        {100, 5, 0, 128, 127, 0.5f, 5, 1},      // 255 + trunc(-127.5)
        {100, 5, 1, 128, 127, 0.5f, 4, 1},      // eased t is just below 0.5: the frame truncates to 4
        {100, 2, 1, 231, 24, 0.0954915f, 0, 1}, // eased t about 0.0955
        {100, 10, 0, 0, 255, 1.0f, 10, 0},      // on b's frame: b's switch
        {100, 9, 0, 26, 229, 0.9f, 9, 1},       // a's switch until then
        {101, 2, 0, 40, 215, 2.0f, 5, 1},       // before the first key: the key and its frame
        {101, 20, 0, 80, 175, 4.0f, 10, 1},     // after the last key
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_uiFrame);
        const KeyFrame s = At(c.m_uiId, c.m_uiFrame, c.m_iEase);
        EXPECT_EQ(s.m_ucRed, c.m_ucRed);
        EXPECT_EQ(s.m_ucGreen, c.m_ucGreen);
        EXPECT_NEAR(s.m_fX, c.m_fX, 1e-5f);
        EXPECT_EQ(s.m_uiFrame, c.m_uiStateFrame);
        EXPECT_EQ(s.m_usVisible, c.m_usVisible);
    }
}

TEST_F(KeyFrameTest, OneKeyTwelveKeysAndTheChannelMask)
{
    OvUiKey deep = Key(3);
    deep.m_fDepth = 7.0f;
    std::vector<OvUiKey> twelve;
    for (uint32_t i = 0; i < 12; ++i)
        twelve.push_back(Coloured(10 * i, uint8_t(20 * i), float(i * i)));
    LoadMarkers({Track("One", {deep}), Track("Twelve", twelve), Track("Fade", {Coloured(0, 255), Coloured(10, 0)})});
    // Activation alone has evaluated the object: no tick has run, and frame 0 lies before its one
    // key at frame 3.
    EXPECT_EQ(Find(100)->m_State.m_fDepth, 7.0f);

    // Halving over twelve keys finds the same pairs a scan would.
    for (uint32_t f = 0; f <= 115; f += 3)
    {
        const uint32_t i = std::min<uint32_t>(f / 10, 10);
        // On a key's frame the pair ends at that key. Frame 30 uses keys 2 and 3 with t 1 and
        // gives x 9; frame 33 uses keys 3 and 4 with t 0.3 and gives 9 + 7 * 0.3 = 11.1.
        const uint32_t uiB = (f % 10 == 0 && f > 0) ? f / 10 : i + 1;
        const uint32_t uiA = uiB - 1;
        const KeyFrame s = At(101, f);
        if (f >= 110)
        {
            EXPECT_EQ(s.m_fX, 121.0f) << f;
            continue;
        }
        const float t = float(f - 10 * uiA) / 10.0f;
        EXPECT_NEAR(s.m_fX, float(uiA * uiA) + float(uiB * uiB - uiA * uiA) * t, 1e-4f) << f;
        EXPECT_EQ(s.m_ucRed, uint8_t(20 * uiA + int32_t(20.0f * t))) << f;
    }

    // Red frozen: it keeps what was written; the rest follows the keys.
    CObjectEntry* pFade = Find(102);
    pFade->EditRenderState().m_ucRed = 50;
    pFade->SetChannelMask(0x10);
    pFade->m_uiFrame = 5;
    pFade->Evaluate();
    EXPECT_EQ(pFade->m_State.m_ucRed, 50);
    EXPECT_EQ(pFade->m_State.m_ucGreen, 127);
    // Clearing the mask evaluates again by itself: red goes from 50 to the track's 128 without a
    // call to Evaluate.
    pFade->SetChannelMask(0);
    EXPECT_EQ(pFade->m_State.m_ucRed, 128);
}

TEST_F(KeyFrameTest, GouraudCornersInterpolateAndAreNeverFrozen)
{
    OvUiKey a = Key(0, "A"), b = Key(10, "B");
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
        {
            a.m_aucCorners[c][i] = 0;
            b.m_aucCorners[c][i] = uint8_t(40 * (c + 1) + i);
        }
    Load({Track("G", {a, b}, 56)}, {Object(5, "GORD", "G")}, {Scene(kScene, {5})});
    ASSERT_TRUE(m_Scenes.ActivateScene(kScene, false, 0));
    auto* pQuad = static_cast<CGouraudObject*>(Find(5));
    // With eight bits of the mask set the corners still have to follow the keys. Corner 0, byte 1
    // goes from 0 to 41 and is 20 at the halfway frame 5.
    pQuad->SetChannelMask(0xFF);
    ASSERT_TRUE(pQuad->SeekBetweenLabels(OvUiId("A"), OvUiId("B"), 0.5f));
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pQuad->m_ExtendedKey.m_aucCorners[c][i], uint8_t((40 * (c + 1) + i) / 2)) << c << " " << i;
}

TEST_F(KeyFrameTest, PlayingFromLabelToLabelLoopsPingPongsAndSeeks)
{
    LoadMarkers({Track("Walk", {Key(0, "A"), Key(10, "S1"), Key(21, "S2"), Key(30, "B")}),
                 Track("Pong", {Key(0, "L"), Key(4, "E")})});
    const uint32_t A = OvUiId("A"), B = OvUiId("B");
    CObjectEntry* pWalk = Find(100);

    for (const auto& [uiFrom, uiTo, uiEnd] : {std::tuple{A, B, 30u}, std::tuple{B, A, 0u}})
    {
        ASSERT_TRUE(m_Scenes.PlayObjectLabels(100, uiFrom, uiTo, 0, false));
        Ticks(29);
        EXPECT_FALSE(m_Scenes.IsObjectAnimationDone(100));
        Ticks(1);
        EXPECT_TRUE(m_Scenes.IsObjectAnimationDone(100));
        EXPECT_EQ(pWalk->m_uiFrame, uiEnd);
        EXPECT_FALSE(pWalk->m_bInUpdateList);
    }

    // Loops 2: one pass, then two from the loop label (S2 at 21) to the end.
    ASSERT_TRUE(m_Scenes.PlayObjectLabelsLooped(100, OvUiId("S1"), OvUiId("S2"), B, 0, 2, false));
    // S1 to B is 20 frames and S2 to B is 9, so the first pass and two loops take 20 + 9 + 9 = 38
    // ticks; this stops one short.
    Ticks(20 + 9 + 8);
    EXPECT_FALSE(m_Scenes.IsObjectAnimationDone(100));
    Ticks(1);
    EXPECT_TRUE(m_Scenes.IsObjectAnimationDone(100));
    EXPECT_EQ(pWalk->m_uiFrame, 30u);

    // For ever, until Stop.
    ASSERT_TRUE(m_Scenes.PlayObjectLabelsLooped(100, A, A, B, 0, -1, false));
    Ticks(200);
    EXPECT_FALSE(m_Scenes.IsObjectAnimationDone(100));
    pWalk->Stop();
    EXPECT_TRUE(m_Scenes.IsObjectAnimationDone(100));

    // Start equal to end: to the loop label and back, once per loop count.
    CObjectEntry* pPong = Find(101);
    // From 4 down to 0 and back up takes 8 ticks, and two loops take 16. The limit of 20 below
    // keeps a play that does not end from hanging the test.
    ASSERT_TRUE(pPong->PlayLabels(OvUiId("E"), OvUiId("L"), OvUiId("E"), 0, 2, false));
    std::vector<uint32_t> frames;
    for (int i = 0; i < 20 && pPong->m_bPlaying; ++i)
    {
        Ticks(1);
        frames.push_back(pPong->m_uiFrame);
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4}));

    // A seek lands truncated, idle, and leaves the update list at the next tick.
    ASSERT_TRUE(m_Scenes.SeekObjectBetweenLabels(100, OvUiId("S1"), OvUiId("S2"), 0.5f));
    EXPECT_EQ(pWalk->m_uiFrame, 15u);
    EXPECT_FALSE(pWalk->m_bPlaying);
    EXPECT_TRUE(pWalk->m_bInUpdateList);
    Ticks(1);
    EXPECT_FALSE(pWalk->m_bInUpdateList);
    // Cleared by hand so the next seeks show when the flag is set: landing on 15 again leaves it
    // clear, while going to 0 sets it.
    pWalk->m_bDirty = false;
    ASSERT_TRUE(m_Scenes.SeekObjectBetweenLabels(100, OvUiId("S1"), OvUiId("S2"), 0.5f));
    EXPECT_FALSE(pWalk->m_bDirty);   // the frame it started from
    ASSERT_TRUE(m_Scenes.SeekObjectBetweenLabels(100, A, A, 0.5f));
    EXPECT_TRUE(pWalk->m_bDirty);

    // A missing label resets and answers false.
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(100, A, B, 0, false));
    Ticks(5);
    EXPECT_FALSE(m_Scenes.PlayObjectLabels(100, A, OvUiId("Nope"), 0, false));
    EXPECT_EQ(pWalk->m_uiFrame, 0u);
    EXPECT_FALSE(pWalk->m_bPlaying);
    EXPECT_FALSE(m_Scenes.PlayObjectLabels(999, A, B, 0, false));
    EXPECT_TRUE(m_Scenes.IsObjectAnimationDone(999));

    // A moved labelled key retargets the animation.
    uint8_t* pKey = FindKeyFrameLabel(pWalk->m_Track, B);
    ASSERT_NE(pKey, nullptr);
    const uint32_t uiNewFrame = 12;
    // The frame number sits 4 bytes into the key's record. B moves from 30 to 12, and the play
    // that follows ends after 12 ticks, so a changed label frame takes effect at the next start.
    std::memcpy(pKey + 4, &uiNewFrame, 4);
    ASSERT_TRUE(m_Scenes.PlayObjectLabels(100, A, B, 0, false));
    Ticks(12);
    EXPECT_TRUE(m_Scenes.IsObjectAnimationDone(100));
}

TEST_F(KeyFrameTest, PlayToLabelOfAGouraudObjectBetweenKeysResetsIt)
{
    Load({Track("G", {Key(0, "A"), Key(10, "B"), Key(20, "C")}, 56)}, {Object(5, "GORD", "G")}, {Scene(kScene, {5})});
    ASSERT_TRUE(m_Scenes.ActivateScene(kScene, false, 0));
    CObjectEntry* pQuad = Find(5);
    ASSERT_TRUE(pQuad->PlayToLabel(OvUiId("B"), 0));
    Ticks(10);
    EXPECT_EQ(pQuad->m_uiFrame, 10u);
    ASSERT_TRUE(pQuad->SeekBetweenLabels(OvUiId("B"), OvUiId("C"), 0.5f));
    EXPECT_EQ(pQuad->m_uiFrame, 15u);
    // Frame 15 lies between B and C. The call refuses to start from there and puts the object back
    // to 0, whereas it did start from frame 0, on key A.
    EXPECT_FALSE(pQuad->PlayToLabel(OvUiId("C"), 0));
    EXPECT_EQ(pQuad->m_uiFrame, 0u);
}
