// The nano puzzle as the demo sets it up ("Easy" with a bomb on the inner
// ring) and as a player sees and plays it: the rings' tracks, the labelled
// buttons and rules card; turning the catalysts with pointer clicks onto the
// right meeting points wins, turning one onto the bomb's path loses.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "OvMiniNanoTestFixture.h"
#include "tools/pack/OvUiNanoPackage.h"
#include "ui/UiDrawnQuads.h"

namespace
{
const OvUiScreenElement* Find(const OvUiScreenDesc& desc, const std::string& name)
{
    for (const OvUiScreenElement& element : desc.m_Elements)
        if (element.m_Path == "MINIGAME_NANO\\" + name)
            return &element;
    return nullptr;
}
const OvUiScreenPicture* Picture(const OvUiScreenDesc& desc, const std::string& name)
{
    for (const OvUiScreenPicture& picture : desc.m_Pictures)
        if (picture.m_Name == name)
            return &picture;
    return nullptr;
}

}  // namespace

TEST(MiniNanoLooksTest, TheRingsTracksTheLabelsAndEachPresetsRulesAreDrawn)
{
    const OvUiScreenDesc desc = OvMakeNanoScreenDesc();
    // Each track's circle runs where its ring's slots turn.
    const struct
    {
        const char* m_pcTrack;
        float m_fX, m_fY, m_fRadius;
    } tracks[] = {{"TRACK_OUTER", 647.0f, 367.0f, 162.0f},
                  {"TRACK_INNER", 647.0f, 367.0f, 130.0f},
                  {"TRACK_CATALYSTS", 792.0f, 222.0f, 77.0f}};
    for (const auto& t : tracks)
    {
        SCOPED_TRACE(t.m_pcTrack);
        const OvUiScreenElement* pTrack = Find(desc, t.m_pcTrack);
        ASSERT_NE(pTrack, nullptr);
        const OvUiScreenPicture* pPicture = Picture(desc, pTrack->m_Texture);
        ASSERT_NE(pPicture, nullptr);
        EXPECT_NEAR(pTrack->m_fX + pTrack->m_fWidth * 0.5f, t.m_fX, 0.5f);
        EXPECT_NEAR(pTrack->m_fY + pTrack->m_fHeight * 0.5f, t.m_fY, 0.5f);
        // Inked texels, in layout units from the centre, lie on the ring.
        const float fScale = pTrack->m_fWidth / float(pPicture->m_uiWidth);
        size_t uiInked = 0;
        for (uint32_t y = 0; y < pPicture->m_uiHeight; ++y)
            for (uint32_t x = 0; x < pPicture->m_uiWidth; ++x)
                if (pPicture->m_Texels[size_t(y) * pPicture->m_uiWidth + x] >> 24)
                {
                    ++uiInked;
                    const float fX = (float(x) + 0.5f) * fScale - pTrack->m_fWidth * 0.5f;
                    const float fY = (float(y) + 0.5f) * fScale - pTrack->m_fHeight * 0.5f;
                    EXPECT_NEAR(std::sqrt(fX * fX + fY * fY), t.m_fRadius, 2.0f * fScale) << x << ", " << y;
                }
        EXPECT_GT(uiInked, size_t(pPicture->m_uiWidth * 2));
        EXPECT_GT(pTrack->m_uiPriority, Find(desc, "TMOL_101")->m_uiPriority) << "drawn behind the molecules";
    }
    for (const char* pcText : {"BTN_TOP_TEXT", "BTN_BTM_TEXT", "GAMERULES_TITLE"})
    {
        const OvUiScreenElement* pText = Find(desc, pcText);
        ASSERT_NE(pText, nullptr) << pcText;
        bool bWorded = false;
        for (const auto& [name, text] : desc.m_Strings)
            bWorded = bWorded || (name == pText->m_String && !text.empty());
        EXPECT_TRUE(bWorded) << pcText;
    }
    // The easy rule, count(4) > count(6): colour 4's swatch, then colour 6's;
    // the four presets' cards differ but the tutorial's, which is the easy one's.
    const OvUiScreenPicture* apRules[4];
    for (int i = 0; i < 4; ++i)
    {
        apRules[i] = Picture(desc, "gamerules_game0" + std::to_string(i + 1) + ".tga");
        ASSERT_NE(apRules[i], nullptr) << i;
    }
    const uint32_t uiLeft = apRules[0]->m_Texels[size_t(64) * 256 + 30];
    const uint32_t uiRight = apRules[0]->m_Texels[size_t(64) * 256 + 114];
    EXPECT_NE(uiLeft, uiRight);
    EXPECT_NE(apRules[0]->m_Texels, apRules[1]->m_Texels);
    EXPECT_NE(apRules[1]->m_Texels, apRules[2]->m_Texels);
    EXPECT_EQ(apRules[0]->m_Texels, apRules[3]->m_Texels);
    bool bFour = false, bSix = false;
    for (const auto& [name, uiColour] : desc.m_Textures)
    {
        bFour = bFour || (name == "mol_colour05.tga" && uiColour == uiLeft);
        bSix = bSix || (name == "mol_colour07.tga" && uiColour == uiRight);
    }
    EXPECT_TRUE(bFour) << "colour 4 on the left";
    EXPECT_TRUE(bSix) << "colour 6 on the right";
}

class MiniNanoPlayTest : public MiniNanoTest
{
protected:
    // The demo's game: "Easy", catalyst 4 drawn red, and a bomb in the inner ring's first slot.
    void OpenTheDemosGame()
    {
        // No name, so no cards come between the clicks and the game.
        m_pGames->SetMiniGameID("");
        m_Neighbours.m_MiniGame.clear();
        ScriptNanoCatalystDraws({0, 0, 0, 0, 0, 0, 0, 0});
        Nano().Easy();
        Nano().m_pSetupRings[1].m_pMolecules[0].m_uiActive = 1;
        Nano().m_pSetupRings[1].m_pMolecules[0].m_uiVolatile = 1;
        ASSERT_TRUE(OpenUntilPlaying());
    }
    // One click on a button (0 top, turning back; 1 bottom, turning on) through
    // the pointer's events, then frames until the catalyst ring has turned.
    void Press(int iButton)
    {
        g_bPointerMode = 1;
        MoveToLayout(iButton ? 920.6f : 943.8f, iButton ? 304.5f : 177.3f);
        Frame();
        Click(true);
        Frame();
        Click(false);
        ASSERT_NE(Nano().m_fCatalystAngle, m_fAngleBefore) << "the click turned the ring";
        m_fAngleBefore = Nano().m_fCatalystAngle;
        ASSERT_TRUE(FramesUntilNano([] {
            return SceneManager::Get().IsObjectAnimationDone(StringIdHash("MINIGAME_NANO\\CATALYSTS"));
        }));
        Frame(40);   // past the input delay
    }
    float m_fAngleBefore = 0.0f;
};

TEST_F(MiniNanoPlayTest, TurningTheColourFourCatalystOntoTheOuterRingsPathWins)
{
    OpenTheDemosGame();
    if (HasFatalFailure())
        return;
    Press(0);
    Press(0);
    EXPECT_EQ(Nano().m_fCatalystAngle, 270.0f);
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iResult != OvMiniGameResult_Running; }, 1200));
    EXPECT_EQ(Nano().m_iResult, OvMiniGameResult_Success);
}

TEST_F(MiniNanoPlayTest, TurningACatalystOntoTheBombsPathBlowsTheBoardUp)
{
    OpenTheDemosGame();
    if (HasFatalFailure())
        return;
    Press(1);
    EXPECT_EQ(Nano().m_fCatalystAngle, 45.0f);
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iResult != OvMiniGameResult_Running; }, 1200));
    EXPECT_EQ(Nano().m_iResult, OvMiniGameResult_Fail);
}

// The molecules are drawn where the game has them, so a colour changes at the
// meeting point a player sees it reach, and they move round as their rings
// turn; the bomb wears its own picture, not one more colour.
TEST_F(MiniNanoPlayTest, EachMoleculeIsDrawnWhereTheGameHasItAndMovesAsItsRingTurns)
{
    OpenTheDemosGame();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(FramesUntilNano([&] { return Nano().m_iPhase == NanoPhase_Running; }));
    const auto where = [&](uint32_t r, uint32_t j) {
        const NanoMoleculeRing& ring = Nano().m_pRings[r];
        // The ring is drawn at the angle it had before this frame's step.
        const float t = (30.0f * float(j) + ring.m_fAngle - ring.m_fSpeed) * 0.017453292f;
        return std::array<float, 2>{ring.m_fCentreX + ring.m_fRadius * std::sin(t),
                                    ring.m_fCentreY - ring.m_fRadius * std::cos(t)};
    };
    std::vector<std::map<uint32_t, UiDrawnQuad>> frames;
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        Frame(30);
        frames.push_back(UiDrawnQuads([] { SceneManager::Get().Draw(); }));
        size_t uiSeen = 0;
        for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
            for (uint32_t j = 0; j < NANO_MOLECULE_COUNT; ++j)
            {
                if (!Nano().m_pRings[r].m_pMolecules[j].m_uiActive)
                    continue;
                const auto found = frames.back().find(g_NanoIds.m_auiMoleculeImages[r][j]);
                ASSERT_NE(found, frames.back().end()) << "molecule " << r << ", " << j << " is not drawn";
                ++uiSeen;
                const std::array<float, 2> expected = where(r, j);
                EXPECT_NEAR(found->second.m_fX, expected[0], 1.5f) << "molecule " << r << ", " << j;
                EXPECT_NEAR(found->second.m_fY, expected[1], 1.5f) << "molecule " << r << ", " << j;
            }
        EXPECT_EQ(uiSeen, 7u) << "the demo's six molecules and its bomb";
    }
    for (const auto& ring : g_NanoIds.m_auiMoleculeImages)
        for (uint32_t uiImage : ring)
            if (frames[0].count(uiImage) && frames[1].count(uiImage))
            {
                const UiDrawnQuad& at = frames[0].at(uiImage);
                const UiDrawnQuad& later = frames[1].at(uiImage);
                EXPECT_GT(std::hypot(later.m_fX - at.m_fX, later.m_fY - at.m_fY), 8.0f) << "a molecule stood still";
            }

    // The bomb's picture: a dark body in a red ring, clear round it.
    const OvUiScreenDesc desc = OvMakeNanoScreenDesc();
    const OvUiScreenPicture* pBomb = Picture(desc, "bomb.tga");
    ASSERT_NE(pBomb, nullptr);
    const uint32_t uiSide = pBomb->m_uiWidth;
    std::map<uint32_t, size_t> colours;
    for (uint32_t uiTexel : pBomb->m_Texels)
        ++colours[uiTexel];
    EXPECT_EQ(pBomb->m_Texels[0] >> 24, 0u) << "its corner is clear";
    EXPECT_EQ(pBomb->m_Texels[size_t(uiSide / 2 + 2) * uiSide + uiSide / 2], 0xFF181818u) << "a dark body";
    bool bRed = false;
    for (const auto& [uiColour, uiCount] : colours)
        bRed = bRed || (uiColour == 0xFFFF2828u && uiCount > uiSide);
    EXPECT_TRUE(bRed) << "a red ring round it";
    for (const auto& [name, uiColour] : desc.m_Textures)
        EXPECT_NE(name, "bomb.tga") << "the bomb is a plain colour again";
}
