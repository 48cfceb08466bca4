// The nano puzzle: presets, rules, the catalyst step and the explosion on a bare
// game; the turn, the meeting points, winning, failing and restarting on the
// written package run by the real manager; the element ids.
#include "game/minigames/Starwake_MiniNano.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "OvMiniNanoTestFixture.h"
#include "core/OvStringIdHash.h"
#include "game/minigames/Starwake_MiniNanoIds.h"

namespace
{
// A ring as text: '.' empty, the colour digit, '!' after a volatile molecule.
std::string RingText(const NanoMoleculeRing& ring)
{
    // A volatile molecule takes two characters, so a string can be longer than the ring:
    // "1..6..43!.46." is 12 slots, with the volatile 3 in slot 7. An inactive slot prints '.' even
    // when it has a colour, and colours must be single digits.
    std::string text;
    for (uint32_t j = 0; j < ring.m_uiMoleculeCount; ++j)
    {
        const NanoMolecule& m = ring.m_pMolecules[j];
        text += m.m_uiActive ? char('0' + m.m_uiColour) : '.';
        if (m.m_uiActive && m.m_uiVolatile)
            text += '!';
    }
    return text;
}

std::vector<uint32_t> Words(const NanoRuleCondition& c)
{
    // This order, with C before the first operator, is also that of the braces used for conditions
    // throughout these tests: {4, 6, 0, 3, 0} means count(4) > count(6).
    return {c.m_uiColourA, c.m_uiColourB, c.m_uiColourC, c.m_uiOperator1, c.m_uiOperator2};
}

// Catalyst ring slot position 4 (180 degrees at catalyst angle 0) lies on ring
// 0's path where a slot-0 molecule stands at this ring angle.
const float kRing0AngleAtPosition4 = std::atan2(145.0f, 68.0f) * 180.0f / 3.14159265f;

// A fresh game (catalyst colours all 3) with one molecule on ring 0, slot 0,
// standing at catalyst position 4, the game playing and the rings running.
class BareNano : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One draw is scripted for each of the eight catalysts. The source has to be in place
        // before ResetConditions, since that call initialises the game and makes the draws.
        ScriptedDraws().assign(8, 3);
        OvSetMiniGameRandSource(&NextScriptedDraw<1>);
        // Called for its side effect: a game without arrays is initialised here, and the lines
        // below index those arrays.
        m_Game.ResetConditions();
        // The words are active, volatile, touching and colour; a catalyst's three are active,
        // volatile and colour.
        m_Game.m_pRings[0].m_pMolecules[0] = {1, 0, 0, 2};
        // The angle is about 64.9 degrees, worked out from the offsets 145 and 68.
        m_Game.m_pRings[0].m_fAngle = kRing0AngleAtPosition4;
        m_Game.m_pCatalysts[4] = {1, 0, 5};
        // No manager runs this game, so state and phase are set by hand to skip the opening.
        m_Game.m_iState = OvMiniGameState_Playing;
        m_Game.m_iPhase = NanoPhase_Running;
    }
    // The scripted source is taken back so that it does not stay installed for later tests.
    void TearDown() override { OvSetMiniGameRandSource(nullptr); }
    // Returned by reference, so a test can put the molecule back to its starting words by
    // assignment.
    NanoMolecule& Molecule() { return m_Game.m_pRings[0].m_pMolecules[0]; }

    Starwake_MiniNano m_Game;
};
}  // namespace

TEST(StarwakeMiniNanoPresets, EveryPresetMatchesItsRowAndEasyAndTutorialDifferOnlyInTheRulesPicture)
{
    struct Row
    {
        const char* m_pcName;
        // A pointer to member lets a single loop run all four presets through the same checks.
        void (Starwake_MiniNano::*m_pfnPreset)();
        int32_t m_iDifficulty, m_iRulesPicture, m_iCentre;
        std::vector<uint32_t> m_Active, m_Colours;
        // In the notation of RingText, so colours, gaps and volatile molecules are compared in one
        // string.
        const char* m_apcRings[2];
        float m_afSpeeds[2];
        std::vector<std::vector<uint32_t>> m_Conditions;
    };
    // The fresh game's draws give every catalyst colour 3 but catalyst 4 colour 1.
    const Row rows[] = {
        {"Easy", &Starwake_MiniNano::Easy, 0, 0, 0, {1, 0, 1, 0, 1, 0, 1, 0}, {4, 3, 5, 3, 1, 3, 6, 3},
         {".334........", "......6.3.6."}, {-1.0f, 0.5f}, {{4, 6, 0, 3, 0}}},
        {"Tutorial", &Starwake_MiniNano::Tutorial, 3, 3, 0, {1, 0, 1, 0, 1, 0, 1, 0}, {4, 3, 5, 3, 1, 3, 6, 3},
         {".334........", "......6.3.6."}, {-1.0f, 0.5f}, {{4, 6, 0, 3, 0}}},
        {"Medium", &Starwake_MiniNano::Medium, 1, 1, 1, {1, 1, 0, 1, 0, 0, 1, 0}, {4, 5, 3, 1, 1, 3, 1, 3},
         {"2.33.522....", "..6.565...1."}, {0.6f, -0.6f}, {{4, 1, 0, 3, 0}, {5, 4, 0, 1, 0}}},
        {"Hard", &Starwake_MiniNano::Hard, 2, 2, 2, {1, 0, 0, 1, 1, 0, 1, 0}, {4, 3, 3, 3, 6, 3, 1, 3},
         {"6...3.2.4..2", "1..6..43!.46."}, {0.5f, -0.75f}, {{4, 6, 3, 3, 3}, {5, 1, 0, 1, 0}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.m_pcName);
        // Scripted again for every row, because each new game makes its own draws. The drawn
        // colours show where a preset leaves a catalyst alone: Medium keeps catalyst 4 inactive
        // and its row expects the drawn 1 there.
        ScriptNanoCatalystDraws({13, 13, 13, 13, 8, 13, 13, 13});
        OvSetMiniGameRandSource(&NextScriptedDraw<1>);
        Starwake_MiniNano game;
        // A condition no preset contains: if a preset only added to the list, this one would stay
        // at its head and fail the last comparison.
        game.AddCondition({9, 9, 9, 9, 9});
        (game.*row.m_pfnPreset)();
        // Fatal on purpose, since the loops below index the arrays.
        ASSERT_TRUE(game.HasArrays()) << "a fresh game is initialised first";
        EXPECT_EQ(game.m_iDifficulty, row.m_iDifficulty);
        EXPECT_EQ(game.m_iRulesPicture, row.m_iRulesPicture);
        EXPECT_EQ(game.m_iCentreMolecule, row.m_iCentre);
        for (uint32_t k = 0; k < NANO_CATALYST_COUNT; ++k)
        {
            EXPECT_EQ(game.m_pCatalysts[k].m_uiActive, row.m_Active[k]) << "catalyst " << k;
            EXPECT_EQ(game.m_pCatalysts[k].m_uiColour, row.m_Colours[k]) << "catalyst " << k;
        }
        for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
        {
            // Presets write the setup rings; the live rings are filled from them when the game
            // opens.
            EXPECT_EQ(RingText(game.m_pSetupRings[r]), row.m_apcRings[r]) << "ring " << r;
            EXPECT_EQ(game.m_pSetupRings[r].m_fSpeed, row.m_afSpeeds[r]) << "ring " << r;
        }
        std::vector<std::vector<uint32_t>> conditions;
        for (const NanoRuleCondition& c : game.m_Conditions)
            conditions.push_back(Words(c));
        EXPECT_EQ(conditions, row.m_Conditions) << "the earlier list emptied";
    }
    OvSetMiniGameRandSource(nullptr);
}

TEST(StarwakeMiniNanoRules, OperatorsCountsAndTheEmptyRule)
{
    struct Case
    {
        uint32_t m_uiOperator, a, b;
        bool m_bHolds;
    };
    // Operators 1 to 6 are ==, !=, >, >=, < and <=. Any other value tested here (0, 7 and 99)
    // holds for whatever counts it gets, which is how an unused second operator of 0 leaves a rule
    // unrestricted.
    const Case cases[] = {{0, 1, 2, true}, {1, 2, 2, true}, {1, 1, 2, false}, {2, 1, 2, true}, {2, 2, 2, false},
                          {3, 3, 2, true}, {3, 2, 2, false}, {4, 2, 2, true}, {4, 1, 2, false}, {5, 1, 2, true},
                          {5, 2, 2, false}, {6, 2, 2, true}, {6, 3, 2, false}, {7, 0, 5, true}, {99, 5, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Starwake_MiniNano::Compare(c.m_uiOperator, c.a, c.b), c.m_bHolds)
            << "operator " << c.m_uiOperator << " on " << c.a << ", " << c.b;

    Starwake_MiniNano game;
    game.ResetConditions();
    // Ring 0: two of colour 4, one volatile 4; ring 1: one of colour 6.
    game.m_pRings[0].m_pMolecules[0] = {1, 0, 0, 4};
    game.m_pRings[0].m_pMolecules[1] = {1, 0, 0, 4};
    // Neither this volatile molecule nor the inactive one after it is counted, so count(6) is 1,
    // from ring 1 alone.
    game.m_pRings[0].m_pMolecules[2] = {1, 1, 0, 6};
    game.m_pRings[0].m_pMolecules[3] = {0, 0, 0, 6};
    game.m_pRings[1].m_pMolecules[5] = {1, 0, 0, 6};
    // An empty list counts as not won; otherwise a game without rules would end on its first
    // frame.
    EXPECT_FALSE(game.CheckRules()) << "no conditions: never won";
    game.AddCondition({4, 6, 0, 3, 0});
    EXPECT_TRUE(game.CheckRules()) << "count(4) 2 > count(6) 1";
    // Count(6) is 1 and count(4) is 2, so equality fails while the first condition still holds.
    // Colour 9 plays no part, because the second operator is 0.
    game.AddCondition({6, 4, 9, 1, 0});
    EXPECT_FALSE(game.CheckRules()) << "every condition must hold";
    // The first half is 2 > 1 as before; no molecule has colour 9, so its count is 0.
    game.m_Conditions = {{4, 6, 9, 3, 4}};
    EXPECT_TRUE(game.CheckRules()) << "count(6) 1 >= count(9) 0";
    // The first half still holds, but the second now asks for count(6) 1 == count(9) 0.
    game.m_Conditions = {{4, 6, 9, 3, 1}};
    EXPECT_FALSE(game.CheckRules()) << "the second operator compares B with C";
    // Count(6) rises to 2 and so equals count(4).
    game.m_pRings[0].m_pMolecules[2].m_uiVolatile = 0;
    game.m_Conditions = {{4, 6, 0, 1, 0}};
    EXPECT_TRUE(game.CheckRules()) << "the molecule counts once it is no longer volatile";
}

TEST_F(BareNano, AMoleculeTakesACatalystsColourOncePerPassAndAgainOnlyAfterLeaving)
{
    // The molecule already stands at the catalyst, so a single step recolours it and sets its
    // touching flag, which blocks further takes until it has left.
    m_Game.UpdatePlaying();
    EXPECT_EQ(Molecule().m_uiColour, 5u);
    EXPECT_EQ(Molecule().m_uiTouching, 1u);
    // A different colour on the same catalyst makes a second take visible.
    m_Game.m_pCatalysts[4].m_uiColour = 1;
    m_Game.UpdatePlaying();
    m_Game.UpdatePlaying();
    EXPECT_EQ(Molecule().m_uiColour, 5u) << "still the same pass";

    // On a radius of 162, 3 degrees move the molecule about 8.5 units along its path, enough to
    // leave the catalyst's reach. The step must run while it is away, because that is when the
    // touching flag is cleared.
    m_Game.m_pRings[0].m_fAngle += 3.0f;
    m_Game.UpdatePlaying();
    EXPECT_EQ(Molecule().m_uiTouching, 0u) << "out of reach";
    m_Game.m_pRings[0].m_fAngle -= 3.0f;
    m_Game.UpdatePlaying();
    EXPECT_EQ(Molecule().m_uiColour, 1u) << "a new pass";

    // An inactive catalyst, a disabled ring of catalysts, or a phase other than running: nothing.
    struct Case
    {
        uint32_t m_uiActive, m_bEnabled;
        int32_t m_iPhase;
    };
    // Each case spoils just one of the three requirements and leaves the other two met.
    for (const Case& c : {Case{0, 1, NanoPhase_Running}, Case{1, 0, NanoPhase_Running}, Case{1, 1, NanoPhase_Exploding}})
    {
        // Clearing the touching flag matters as much as the colour: a flag left set would block
        // the take by itself and hide the requirement under test.
        Molecule() = {1, 0, 0, 2};
        m_Game.m_pCatalysts[4].m_uiActive = c.m_uiActive;
        m_Game.m_bCatalystsEnabled = c.m_bEnabled;
        m_Game.m_iPhase = c.m_iPhase;
        m_Game.UpdatePlaying();
        EXPECT_EQ(Molecule().m_uiColour, 2u) << c.m_uiActive << c.m_bEnabled << c.m_iPhase;
    }
}

TEST_F(BareNano, ARingTurnsOnlyWhileRunningByItsSpeedEachFrame)
{
    m_Game.m_pRings[1].m_fSpeed = -0.75f;
    m_Game.m_pRings[1].m_fAngle = 0.0f;
    m_Game.Update();
    m_Game.Update();
    // Two frames at -0.75 give -1.5. The angle is left negative, not brought into 0 to 360.
    EXPECT_FLOAT_EQ(m_Game.m_pRings[1].m_fAngle, -1.5f) << "no wrapping";
    // The speed stays at -0.75, so a turn in this state and phase would show as -2.25.
    m_Game.m_iState = OvMiniGameState_Idle;
    m_Game.m_iPhase = NanoPhase_Arriving;
    m_Game.Update();
    EXPECT_FLOAT_EQ(m_Game.m_pRings[1].m_fAngle, -1.5f);
}

TEST_F(BareNano, AVolatileMeetingExplodesTheBoardAndTheMoleculeKeepsItsColour)
{
    // Pass 0 makes the molecule volatile and pass 1 the catalyst; either side alone is enough to
    // explode the board.
    for (int iVolatileSide = 0; iVolatileSide < 2; ++iVolatileSide)
    {
        SCOPED_TRACE(iVolatileSide);
        Molecule() = {1, uint32_t(iVolatileSide == 0), 0, 2};
        m_Game.m_pCatalysts[4].m_uiVolatile = uint32_t(iVolatileSide == 1);
        // The first pass leaves the game exploding with its catalysts off, so phase and flag are
        // restored before the second.
        m_Game.m_iPhase = NanoPhase_Running;
        m_Game.m_bCatalystsEnabled = 1;
        // Operator 0 makes this rule hold for any counts, so only the explosion can keep the game
        // from being won.
        m_Game.AddCondition({2, 0, 0, 0, 0});
        m_Game.UpdatePlaying();
        EXPECT_EQ(m_Game.m_iPhase, NanoPhase_Exploding);
        EXPECT_EQ(m_Game.m_bCatalystsEnabled, 0u);
        EXPECT_EQ(Molecule().m_uiColour, 2u);
        EXPECT_EQ(m_Game.m_iResult, OvMiniGameResult_Running) << "an exploding board is not won";
        // The next pass then starts with an empty list, and the update after the loop cannot find
        // a rule that holds.
        m_Game.m_Conditions.clear();
    }
    // No package: nothing is still animating, so the next frame fails the game.
    m_Game.UpdatePlaying();
    EXPECT_EQ(m_Game.m_iResult, OvMiniGameResult_Fail);
    EXPECT_EQ(m_Game.m_iState, OvMiniGameState_Finishing);
}

TEST(StarwakeMiniNanoPreparation, AGameWithoutArraysIsInitialisedBeforeAnyPreparation)
{
    Starwake_MiniNano game;
    EXPECT_FALSE(game.HasArrays());
    // Any preparation call will do to initialise the game; here ResetConditions does it, and after
    // the shutdown Hard does.
    game.ResetConditions();
    ASSERT_TRUE(game.HasArrays());
    EXPECT_TRUE(game.m_Conditions.empty());
    EXPECT_EQ(game.m_uiCatalystCount, 8u);
    EXPECT_EQ(game.m_pSetupRings[0].m_fRadius, 162.0f);
    EXPECT_EQ(game.m_pSetupRings[1].m_fRadius, 130.0f);
    EXPECT_EQ(game.m_pSetupRings[1].m_uiActive, 1u);
    EXPECT_EQ(game.m_iControlCount, 2);

    // Shutdown returns the game to the state without arrays, so the preparation that follows has
    // to build them a second time.
    game.Shutdown();
    EXPECT_FALSE(game.HasArrays()) << "the rings go with the game";
    game.Hard();
    EXPECT_TRUE(game.HasArrays());
    // Slot 7 of ring 1 is the '3!' in Hard's row of the preset test.
    EXPECT_EQ(game.m_pSetupRings[1].m_pMolecules[7].m_uiVolatile, 1u);
}

TEST(StarwakeMiniNanoIds, EveryIdIsTheHashOfItsListedNameInOrder)
{
    // The list is compared with the id structure by position, so the order of the calls below is
    // part of the test: moving one name shifts every id after it.
    std::vector<std::string> names;
    const std::string e = "MINIGAME_NANO\\";
    auto add = [&](const std::string& name) { names.push_back(name); };
    auto numbered = [](const char* pcFormat, unsigned n) {
        char ac[64];
        std::snprintf(ac, sizeof(ac), pcFormat, n);
        return std::string(ac);
    };
    add("MINIGAME_NANO");
    for (const char* pc : {"BTN_OFF", "BTN_ON", "PRESS_START", "PRESS_END"})
        add(pc);
    add(e + "RING01");
    add(e + "RING02");
    // The rule is the outer loop, giving RULE01_MOL01, RULE01_MOL02, RULE01_MOL03 and then
    // RULE02_MOL01.
    for (unsigned r = 1; r <= 3; ++r)
        for (unsigned m = 1; m <= 3; ++m)
            add(e + numbered("RULE%02u", r) + numbered("_MOL%02u", m));
    for (unsigned r = 1; r <= 3; ++r)
        add(e + numbered("RULE%02u", r));
    for (unsigned r = 1; r <= 3; ++r)
        for (unsigned i = 1; i <= 2; ++i)
            add(e + numbered("RULE%02u", r) + numbered("_ICON%02u", i));
    for (const char* pc : {"none", "equal", "not_equal", "greater", "greater_equal", "less", "less_equal"})
        add(std::string("nano_rule_") + pc + ".tga");
    // All TMOL_ names come before the MOL_ names. The number joins ring and slot, both counted
    // from 1: ring 2, slot 5 is 205.
    for (const char* pcKind : {"TMOL_", "MOL_"})
        for (unsigned r = 1; r <= 2; ++r)
            for (unsigned j = 1; j <= 12; ++j)
                add(e + pcKind + numbered("%u", r * 100 + j));
    for (const char* pc : {"ANIMIN_START", "ANIMIN_END", "EXPLODE_START", "EXPLODE_END", "FLASHLOOP_START",
                           "FLASHLOOP_END"})
        add(pc);
    for (unsigned k = 1; k <= 8; ++k)
        add(e + numbered("CATALYST%02u", k));
    add(e + "CATALYSTS");
    // Nine positions serve eight catalysts, because 0 and 360 degrees have a label each, POS01 and
    // POS09.
    for (unsigned s = 1; s <= 9; ++s)
        add(numbered("POS%02u", s));
    for (unsigned k = 1; k <= 8; ++k)
        add(e + numbered("CAT%02u", k));
    for (unsigned t = 1; t <= 3; ++t)
        add(e + numbered("CAT_TARGET%02u", t));
    for (const char* pc : {"TURNRED_START", "TURNRED_END", "FLASH_START", "FLASH_END", "bomb.tga"})
        add(pc);
    for (const char* pc : {"CENTREMOL_06", "CENTREMOL_08", "CENTREMOL_10"})
        add(e + pc);
    for (const char* pc : {"LOOP_START", "LOOP_END", "COMPLETE_START", "COMPLETE_END", "ON", "OFF"})
        add(pc);
    add(e + "ENV_BG");
    add("BG_LAB");
    add("BG_SKARN");
    for (unsigned i = 1; i <= 4; ++i)
        add(e + numbered("ANIMBAR_SET%02u", i));
    for (const char* pc : {"CHIPS_RIGHT", "CHIPS_LEFT", "BTM_DOTS", "SKARNMANLOGO"})
        add(e + pc);
    for (unsigned i = 1; i <= 11; ++i)
        add(e + numbered("STRINGANIM%02u", i));
    add(e + "GAMERULES");
    for (unsigned i = 1; i <= 4; ++i)
        add(numbered("gamerules_game%02u.tga", i));
    add(e + "BTN_TOP");
    add(e + "BTN_BTM");
    for (const char* pcKind : {"cat_colour", "mol_colour"})
        for (unsigned c = 1; c <= 7; ++c)
            add(pcKind + numbered("%02u.tga", c));

    // Fatal, because with more names than ids the loop below would read past the structure.
    ASSERT_EQ(names.size(), NANO_ELEMENT_ID_COUNT);
    // The structure is read as one flat run of 32-bit words, which works only while it holds
    // nothing but such ids.
    const auto* puiIds = reinterpret_cast<const uint32_t*>(&g_NanoIds);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(puiIds[i], StringIdHash(names[i].c_str())) << i << " " << names[i];
    // One named field is checked as well: the flat comparison cannot tell whether the words are
    // divided among the fields as intended.
    EXPECT_EQ(g_NanoIds.m_auiAmbientOnce[1], StringIdHash("MINIGAME_NANO\\SKARNMANLOGO"));
}

// --- On the written package, run by the manager ------------------------------------------------

TEST_F(MiniNanoTest, TurningPlaysTheCatalystRingTheShortWayAcrossTheSeam)
{
    Nano().Easy();
    ASSERT_TRUE(OpenUntilPlaying());
    struct Case
    {
        float m_fFrom, m_fDelta, m_fTo;
        uint32_t m_uiFromLabel, m_uiToLabel;   // POS numbers
    };
    // Label n stands for (n - 1) * 45 degrees, and one place has two labels, 1 for 0 and 9 for
    // 360. From 360 a forward turn therefore starts at label 1 and a backward one at 9; from 0 a
    // backward turn also starts at 9. Without that, 360 to 45 would run through the whole circle.
    const Case cases[] = {{315.0f, 45.0f, 360.0f, 8, 9}, {360.0f, 45.0f, 45.0f, 1, 2}, {0.0f, -45.0f, 315.0f, 9, 8},
                          {45.0f, -45.0f, 0.0f, 2, 1},   {360.0f, -45.0f, 315.0f, 9, 8}, {90.0f, 45.0f, 135.0f, 3, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_fFrom);
        // The angle is placed directly and no frame runs between cases, so each turn is taken
        // without waiting for the previous animation to end.
        Nano().m_fCatalystAngle = c.m_fFrom;
        const int iTurnSounds = Heard(NANO_SOUND_TURN);
        Nano().Turn(c.m_fDelta);
        EXPECT_EQ(Nano().m_fCatalystAngle, c.m_fTo);
        const CObjectEntry* pRing = Element(g_NanoIds.m_uiCatalysts);
        ASSERT_NE(pRing, nullptr);
        // A turn back has its start after its end: labels 9 to 8 go from 8 *
        // OV_NANO_POSITION_FRAMES down to 7 times it.
        EXPECT_EQ(pRing->m_uiStartFrame, (c.m_uiFromLabel - 1) * OV_NANO_POSITION_FRAMES);
        EXPECT_EQ(pRing->m_uiEndFrame, (c.m_uiToLabel - 1) * OV_NANO_POSITION_FRAMES);
        EXPECT_EQ(Heard(NANO_SOUND_TURN), iTurnSounds + 1);
    }
    // The package's ring stands turned at the last label: POS04, 135 degrees.
    ASSERT_TRUE(FramesUntilNano([&] { return SceneManager::Get().IsObjectAnimationDone(g_NanoIds.m_uiCatalysts); }));
    // The element's rotation is in radians, while the game's own angle is in degrees.
    EXPECT_NEAR(Element(g_NanoIds.m_uiCatalysts)->m_State.m_fRotation, 0.75f * 3.14159265f, 1e-4f);
}

TEST_F(MiniNanoTest, NoCatalystActsWhileTheRingAnimatesAndTheMeetingPointFollowsThePositionModulo8)
{
    Nano().ResetConditions();
    Nano().m_pSetupRings[0].m_pMolecules[0] = {1, 0, 0, 2};
    // Each catalyst has its own index as colour, so the colour the molecule takes tells which
    // catalyst it met.
    for (uint32_t k = 0; k < 8; ++k)
        Nano().m_pCatalysts[k] = {1, 0, k};
    ASSERT_TRUE(OpenUntilPlaying());
    // Playing begins while the molecules are still arriving, and catalysts act only in the running
    // phase.
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iPhase == NanoPhase_Running; }));
    NanoMolecule& rMolecule = Nano().m_pRings[0].m_pMolecules[0];
    // A still ring keeps the molecule at the meeting position for as long as the test needs.
    Nano().m_pRings[0].m_fSpeed = 0.0f;

    // The ring turns to 45 degrees: catalyst 3 stands at position 4, but only once the ring is still.
    Nano().Turn(45.0f);
    Nano().m_pRings[0].m_fAngle = kRing0AngleAtPosition4;
    Frame();
    EXPECT_EQ(rMolecule.m_uiColour, 2u) << "the ring is still turning";
    ASSERT_TRUE(FramesUntilNano([&] { return rMolecule.m_uiColour != 2u; }));
    EXPECT_EQ(rMolecule.m_uiColour, 3u);
    EXPECT_GE(Heard(NANO_SOUND_MEET), 1);

    // Apply at other angles: the flashing point is that of (catalyst + step) mod 8.
    struct Case
    {
        float m_fAngle;
        uint32_t m_uiCatalyst;
        int32_t m_iPoint;   // CAT_TARGET number, 0 none
    };
    // The step is the angle divided by 45, and positions 4, 5 and 6 belong to points 3, 2 and 1.
    // At 315 degrees catalyst 5 gives (5 + 7) mod 8 = 4, so point 3; at 90 degrees catalyst 7
    // gives 9 mod 8 = 1, where no point flashes.
    const Case cases[] = {{0.0f, 4, 3}, {0.0f, 5, 2}, {0.0f, 6, 1}, {360.0f, 6, 1}, {360.0f, 4, 3},
                          {315.0f, 5, 3}, {270.0f, 7, 2}, {90.0f, 7, 0}, {0.0f, 3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_fAngle) + " " + std::to_string(c.m_uiCatalyst));
        // All three points go back to frame 0, so a flash from the previous case is not mistaken
        // for a new one.
        for (uint32_t uiId : g_NanoIds.m_auiMeetingPoints)
            SceneManager::Get().PlayObjectLabels(uiId, 0, 0, 0, false);
        Nano().m_fCatalystAngle = c.m_fAngle;
        // Called directly, Apply recolours the molecule wherever the catalyst stands, so the two
        // cases without a point still expect the new colour.
        Nano().Apply(0, 0, c.m_uiCatalyst);
        EXPECT_EQ(rMolecule.m_uiColour, c.m_uiCatalyst);
        for (int32_t t = 1; t <= 3; ++t)
            EXPECT_EQ(PlaysFrom(g_NanoIds.m_auiMeetingPoints[t - 1], OV_NANO_FLASH_START), t == c.m_iPoint) << t;
    }
}

TEST_F(MiniNanoTest, ARuleTrueAtTheStartWinsOnTheFirstPlayingFrameAndTheWonGameFreesItsSetup)
{
    Nano().Easy();
    Nano().m_Conditions = {{6, 4, 0, 3, 0}};   // two of colour 6 against one of 4
    // The callback is registered before the opening, so it is in place when the win ends the game.
    m_pGames->SetCallback(MakeScript("win", "global function Won() PropRecord('won') end\n"), "Won");
    g_PropRecords.clear();
    ASSERT_TRUE(OpenUntilPlaying());
    Frame();
    EXPECT_EQ(Nano().m_iResult, OvMiniGameResult_Success);
    // The rules are judged from the first playing frame, without waiting for the arrival to
    // finish.
    EXPECT_EQ(Nano().m_iPhase, NanoPhase_Arriving) << "the molecules are still arriving";
    EXPECT_EQ(Nano().m_bCatalystsEnabled, 0u);
    // Index 0 follows from Easy's m_iCentreMolecule of 0. Either a play from frame 0 or one from
    // the complete section is accepted.
    EXPECT_TRUE(PlaysFrom(g_NanoIds.m_auiCentreMolecules[0], 0) ||
                Element(g_NanoIds.m_auiCentreMolecules[0])->m_uiStartFrame == OV_NANO_COMPLETE_START);

    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iState == OvMiniGameState_Idle; }));
    // Comparing the whole list also proves that the callback ran just once.
    EXPECT_EQ(g_PropRecords, (std::vector<std::string>{"won"}));
    // The five blips have consecutive sound numbers from NANO_SOUND_BLIP1 on.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Heard(NANO_SOUND_BLIP1 + i), 1) << "blip " << i + 1;
    EXPECT_EQ(Heard(NANO_SOUND_SUCCESS), 1);
    EXPECT_FALSE(Nano().HasArrays()) << "the setup went with the won game";
    EXPECT_EQ(g_iModalInputCount, 0);
}

TEST_F(MiniNanoTest, WithoutConditionsTheGameRunsOnAndAnExplosionFailsAfterItsAnimationsThenRestartsTheSameSetup)
{
    Nano().ResetConditions();
    // A volatile molecule, kept away from the catalysts by the zero speed below until the test
    // moves it.
    Nano().m_pSetupRings[0].m_pMolecules[0] = {1, 1, 0, 2};
    Nano().m_pSetupRings[1].m_pMolecules[3] = {1, 0, 0, 4};
    Nano().m_pCatalysts[4] = {1, 0, 5};
    Nano().m_pSetupRings[0].m_fSpeed = 0.0f;
    ASSERT_TRUE(OpenUntilPlaying());
    EXPECT_EQ(Heard(NANO_SOUND_AMBIENCE), 1);
    // Long enough for the arrival to end, which the phase check below confirms.
    Frame(30);
    EXPECT_EQ(Nano().m_iResult, OvMiniGameResult_Running) << "no conditions: never won";
    ASSERT_EQ(Nano().m_iPhase, NanoPhase_Running);

    // The catalyst ring has not been turned, so catalyst 4 stands at position 4 and the volatile
    // molecule now meets it.
    Nano().m_pRings[0].m_fAngle = kRing0AngleAtPosition4;
    // Only the live ring is changed. The setup still says 4, so the colour after the restart shows
    // which of the two it was filled from.
    Nano().m_pRings[1].m_pMolecules[3].m_uiColour = 6;
    Frame();
    EXPECT_EQ(Nano().m_iPhase, NanoPhase_Exploding);
    // Position 4 belongs to point 3, which is index 2.
    EXPECT_TRUE(PlaysFrom(g_NanoIds.m_auiMeetingPoints[2], OV_NANO_TURNRED_START));
    // Slot 5 of ring 1 was never filled, yet it plays the explosion too.
    EXPECT_TRUE(PlaysFrom(g_NanoIds.m_auiMolecules[1][5], OV_NANO_EXPLODE_START)) << "every slot explodes";
    EXPECT_EQ(Nano().m_iResult, OvMiniGameResult_Running) << "not before the explosion has played";
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iResult == OvMiniGameResult_Fail; }, 60));

    // Nothing here opens the game again: after a failure it returns to playing by itself and,
    // unlike a won game, keeps its setup.
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iState == OvMiniGameState_Playing; }));
    EXPECT_EQ(Nano().m_iResult, OvMiniGameResult_Running);
    EXPECT_EQ(RingText(Nano().m_pRings[0]), "2!...........") << "the same setup again";
    EXPECT_EQ(Nano().m_pRings[1].m_pMolecules[3].m_uiColour, 4u) << "live colours from the setup";
    EXPECT_EQ(Nano().m_pRings[0].m_fAngle, 0.0f);
    EXPECT_EQ(Nano().m_bCatalystsEnabled, 1u);
}

TEST_F(MiniNanoTest, TheButtonsTurnTheCatalystsByPointerAndByPad)
{
    Nano().Easy();
    ASSERT_TRUE(OpenUntilPlaying());
    g_bPointerMode = 1;
    MoveToLayout(920.6f, 304.5f);   // the bottom button's position lies inside its outline
    Frame();
    EXPECT_EQ(Nano().m_iSelection, 1);
    EXPECT_EQ(Overlay().m_iCursorMode, 1) << "the hand over a button";
    // The accept button going down this frame, as the mouse reports it.
    m_pMouse->m_uiPressed = 32;
    // The press is visible to one update only and is cleared right after, so it turns the ring
    // once, by 45 degrees.
    m_pGames->Update();
    m_pMouse->m_uiPressed = 0;
    EXPECT_EQ(Nano().m_fCatalystAngle, 45.0f);
    MoveToLayout(100.0f, 100.0f);
    Frame();
    // With the pointer off both buttons nothing is selected.
    EXPECT_EQ(Nano().m_iSelection, -1);

    g_bPointerMode = 0;
    Frame();
    EXPECT_EQ(Nano().m_iSelection, 0) << "the pad starts on the top button";
    m_pPad->m_uiPressed = 32;   // accept
    m_pGames->Update();
    m_pPad->m_uiPressed = 0;
    // The ring stood at 45 after the pointer's press, and the top button takes those 45 degrees
    // off again.
    EXPECT_EQ(Nano().m_fCatalystAngle, 0.0f) << "the top button turns back";
}

TEST_F(MiniNanoTest, TheIntroHoldsTheEnvironmentsBackgroundAndAnUnknownEnvironmentShowsNone)
{
    struct Case
    {
        int32_t m_iEnvironment;
        bool m_bShown;
        uint32_t m_uiFrame;   // BG_LAB 0, BG_SKARN 1
    };
    for (const Case& c : {Case{1, true, 1}, Case{0, true, 0}, Case{2, false, 0}, Case{-1, false, 0}})
    {
        SCOPED_TRACE(c.m_iEnvironment);
        // Prepared anew in each round, because the abort at its end frees the setup.
        Nano().Tutorial();
        Nano().m_iEnvironment = c.m_iEnvironment;
        ASSERT_TRUE(OpenUntilPlaying());
        const CObjectEntry* pBackground = Element(g_NanoIds.m_uiBackground);
        ASSERT_NE(pBackground, nullptr);
        EXPECT_EQ(pBackground->m_bVisible, c.m_bShown);
        // The frame is compared only for a background that is shown; for an unknown environment
        // just the visibility counts.
        if (c.m_bShown)
        {
            EXPECT_EQ(pBackground->m_uiFrame, c.m_uiFrame);
        }
        Nano().Abort();
        // The abort takes some frames to complete, and the next round may open the game only when
        // the manager is no longer running one.
        ASSERT_TRUE(FramesUntilNano([&] { return !m_pGames->IsRunning(); }));
        EXPECT_FALSE(Nano().HasArrays()) << "an aborted game takes its setup with it";
    }
}
