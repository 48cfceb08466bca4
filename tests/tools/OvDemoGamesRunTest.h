#pragma once
// The demo's mini-game terminals as a player meets them: the act with its
// games, UI packages and drawing open; the player walks up to a terminal in
// short steps of "w" and stops, plays through the real pointer and keys, and
// walks away once the game lets it go. Shared by the game run tests.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "OvDemoEpisodeRunTest.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "ui/CLayoutView.h"
#include "ui/OvAdventureGame_VelaControl.h"

class OvDemoGamesRunTest : public OvDemoEpisodeRunTest
{
protected:
    // The loads a game asked for are read before the UI tool node goes: its
    // end waits for them, and no loader thread serves the queue here.
    void TearDown() override
    {
        if (auto* pFiles = dynamic_cast<OvFileManager*>(OvFileManager::s_pInstance))
            while (pFiles->ServeOneJob())
            {
            }
        OvDemoEpisodeRunTest::TearDown();
    }

    // The act loaded with the mini-game manager, the UI packages and the
    // drawing open, as the program has them; null (with a failure) otherwise.
    OvAdventureGame_MiniGameManager* LoadActWithGames()
    {
        OvAdventureGame_MiniGameManager* pGames = OpenMiniGames();
        EXPECT_NE(pGames, nullptr);
        if (!pGames)
            return nullptr;
        // The program's opening of the manager puts it on the render list,
        // where the playing game draws what is not in its layout.
        m_pApp->JoinRenderList(pGames);
        OpenUiPackages();
        OpenDrawing();
        if (HasFatalFailure())
            return nullptr;
        // The overlay's opening puts its font on the 2D material, whose flat
        // texel the beacon's traces sample; no overlay opens here, so the
        // material gets "Null White" in its place.
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        OvTextureManager* pTextures = OvTextureManager::Get();
        if (OvDefMaterialNode* p2D = pMaterials ? pMaterials->GetBuiltIn(OV_MATERIAL_OVROS_TEX2D) : nullptr)
            if (pTextures && pTextures->GetNullWhite())
                p2D->SetTexture(pTextures->GetNullWhite());
        LoadDemoAct();
        if (HasFatalFailure())
            return nullptr;
        OpenInput();
        if (HasFatalFailure())
            return nullptr;
        // The act's opening letterbox runs out first: its end puts the camera
        // behind the player, which would turn a walk held at that moment.
        bool bOpening = false;
        for (int i = 0; i < 30 || (i < 600 && (!bOpening || m_pAdventure->m_bInCutScene)); ++i)
        {
            MiniGameFrame();
            bOpening = bOpening || m_pAdventure->m_bInCutScene;
        }
        EXPECT_FALSE(m_pAdventure->m_bInCutScene) << "the act's opening never ended";
        EXPECT_FALSE(pGames->IsRunning()) << "a game started before the player came";
        return pGames;
    }

    OvSgActorNode* Player() { return dynamic_cast<OvSgActorNode*>(InstanceOf(kDemoPlayerActorName)); }
    // Where the last frame put the player: between frames, after the flip, its
    // copy of the world matrix is the one under OtherFrameBufferIndex (the one
    // under FrameBufferIndex still holds the frame before).
    OvVector3 PlayerAt()
    {
        OvSgActorNode* pPlayer = Player();
        return pPlayer ? pPlayer->GetTransformNode()->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation()
                       : OvVector3(0.0f, 0.0f, 0.0f);
    }
    static const OvDemoTerminal* FindTerminal(const std::string& name)
    {
        static const std::vector<OvDemoTerminal> s_Terminals = OvDemoTerminals();
        for (const OvDemoTerminal& terminal : s_Terminals)
            if (terminal.m_Name == name)
                return &terminal;
        return nullptr;
    }

    // How far the player stands from the terminal's box along the floor.
    float FromTerminal(const char* pcTerminal)
    {
        const OvDemoTerminal* pTerminal = FindTerminal(pcTerminal);
        const OvVector3 at = PlayerAt();
        return pTerminal ? std::hypot(at.x - pTerminal->m_afPosition[0], at.z - pTerminal->m_afPosition[1]) : 0.0f;
    }
    // How far the player stands from the terminal's box's centre straight out
    // from the face it stands before (the larger of the two floor distances).
    float FromTerminalFace(const char* pcTerminal)
    {
        const OvDemoTerminal* pTerminal = FindTerminal(pcTerminal);
        const OvVector3 at = PlayerAt();
        return pTerminal ? std::max(std::abs(at.x - pTerminal->m_afPosition[0]),
                                    std::abs(at.z - pTerminal->m_afPosition[1]))
                         : 0.0f;
    }
    // How far from the box's centre a walk straight at a face opens it: the
    // reach of the terminal's push-into volume along the floor; the two tests
    // below say clearly within or beyond it.
    static float FloorReach() { return kDemoTerminalRadius; }
    bool InsideVolume(const char* pcTerminal) { return FromTerminalFace(pcTerminal) < kDemoTerminalRadius - 0.1f; }
    bool OutsideVolume(const char* pcTerminal) { return FromTerminal(pcTerminal) > kDemoTerminalRadius + 0.05f; }

    // Holds the key for the frames (half a second at 30), then lets it go and
    // stands still for as many; true as soon as a game runs.
    bool Step(uint32_t uiKey, int iFrames = 30)
    {
        Key(true, uiKey);
        bool bRunning = false;
        for (int i = 0; i < iFrames && !bRunning; ++i)
        {
            MiniGameFrame();
            bRunning = m_pMiniGames->IsRunning();
        }
        Key(false, uiKey);
        for (int i = 0; i < iFrames && !bRunning; ++i)
        {
            MiniGameFrame();
            bRunning = m_pMiniGames->IsRunning();
        }
        return bRunning;
    }

    // The player stood at a point of the floor, facing along (fFaceX, fFaceZ)
    // with the camera behind, and left there for half a second.
    void PlacePlayerAt(float fX, float fZ, float fFaceX = 0.0f, float fFaceZ = 1.0f)
    {
        OvSgActorNode* pPlayer = Player();
        if (!pPlayer)
            return;
        const OvMatrix44 place = FloorPlace(fX, fZ, fFaceX, fFaceZ);
        PlaceActor(pPlayer, place);
        for (int i = 0; i < 30; ++i)
            MiniGameFrame();
    }
    // How far a floor point stands from the nearest loose crate's square
    // where the crate came to rest, in m (far when there is none).
    float FromCrates(float fX, float fZ)
    {
        float fNearest = 1.0e6f;
        const std::map<std::string, OvSgBodyNode*> bodies = Boxes();
        for (const OvDemoBox& box : OvDemoBoxes())
        {
            const auto found = bodies.find(box.m_Name);
            if (found == bodies.end())
                continue;
            const OvVector3 at = found->second->GetPosition();
            const float fDx = std::max(std::fabs(fX - at.x) - box.m_fHalf, 0.0f);
            const float fDz = std::max(std::fabs(fZ - at.z) - box.m_fHalf, 0.0f);
            fNearest = std::min(fNearest, std::hypot(fDx, fDz));
        }
        return fNearest;
    }
    // Whether the player's body walks the floor line from (fX, fZ) to the
    // terminal's box without meeting a crate: the walks up start on such a line.
    bool ClearOfCrates(const OvDemoTerminal& rTerminal, float fX, float fZ)
    {
        const float fToX = rTerminal.m_afPosition[0], fToZ = rTerminal.m_afPosition[1];
        const int iSamples = int(std::ceil(std::hypot(fToX - fX, fToZ - fZ) / 0.1f));
        for (int i = 0; i <= iSamples; ++i)
        {
            const float t = float(i) / float(std::max(iSamples, 1));
            if (FromCrates(fX + t * (fToX - fX), fZ + t * (fToZ - fZ)) < kPlayerClearance)
                return false;
        }
        return true;
    }
    // The standing body's radius (0.375 m) and a margin: the floor a player needs.
    static constexpr float kPlayerClearance = 0.4f;

    // The way a key ("w" by default) walks the player near the terminal, as a
    // unit floor vector (the camera keeps its bearing as the player moves; one
    // step from the terminal finds it), tried from a step well clear of every
    // terminal's volume (a corner or a side of the terminal's square, in the
    // room, 2 m from every terminal's box and 1.5 m clear of every crate, where
    // nothing stops or turns the step: the next place is tried when something
    // does), and kept only when the walk up along it from 3 m out meets no
    // crate; false (with a failure) when the key does not walk or opens a game.
    bool WayOfKey(const OvDemoTerminal& rTerminal, float& rfWayX, float& rfWayZ, uint32_t uiKey = 'w')
    {
        OvVector3 from, to;
        float fLength = 0.0f;
        for (const auto& corner : {std::array<float, 2>{3.0f, -3.0f}, std::array<float, 2>{-3.0f, -3.0f},
                                   std::array<float, 2>{3.0f, 3.0f}, std::array<float, 2>{-3.0f, 3.0f},
                                   std::array<float, 2>{3.0f, 0.0f}, std::array<float, 2>{0.0f, -3.0f},
                                   std::array<float, 2>{-1.3f, -2.0f}})
        {
            const float fX = rTerminal.m_afPosition[0] + corner[0], fZ = rTerminal.m_afPosition[1] + corner[1];
            bool bClear = fX > kDemoRoomMin[0] + 1.0f && fX < kDemoRoomMax[0] - 1.0f &&
                          fZ > kDemoRoomMin[1] + 1.0f && fZ < kDemoRoomMax[1] - 1.0f;
            for (const OvDemoTerminal& other : OvDemoTerminals())
                bClear = bClear && std::hypot(fX - other.m_afPosition[0], fZ - other.m_afPosition[1]) >= 2.0f;
            if (!bClear || FromCrates(fX, fZ) < 1.5f)
                continue;
            PlacePlayerAt(fX, fZ);
            from = PlayerAt();
            if (Step(uiKey))
            {
                ADD_FAILURE() << "a game opened away from " << rTerminal.m_Name;
                return false;
            }
            to = PlayerAt();
            fLength = std::hypot(to.x - from.x, to.z - from.z);
            if (fLength > 0.3f &&
                ClearOfCrates(rTerminal, rTerminal.m_afPosition[0] - 3.0f * (to.x - from.x) / fLength,
                              rTerminal.m_afPosition[1] - 3.0f * (to.z - from.z) / fLength))
                break;
            fLength = 0.0f;
        }
        EXPECT_GT(fLength, 0.3f) << "\"" << char(uiKey) << "\" does not walk the player on a way clear of the crates";
        if (fLength <= 0.3f)
            return false;
        // The way the key walks once the player has turned to it, with the
        // camera snapped behind a player facing +z (a place's default): the
        // step measured above bends while the body turns.
        switch (uiKey)
        {
        case 's': rfWayX = 0.0f, rfWayZ = -1.0f; break;
        case 'a': rfWayX = 1.0f, rfWayZ = 0.0f; break;
        case 'd': rfWayX = -1.0f, rfWayZ = 0.0f; break;
        default: rfWayX = (to.x - from.x) / fLength, rfWayZ = (to.z - from.z) / fLength; break;
        }
        return true;
    }

    // The player put 3 m before the terminal, on the way "w" walks, walks up
    // in half-second steps and stops: true once the game runs (within 12
    // steps). With fStepFrameSeconds the walk up runs on frames that long (a
    // slow machine's), each step still half a second held and half a second
    // let go; the way is found on the fixture's frames. Needs LoadActWithGames.
    bool StepUpToTerminal(const char* pcTerminal, float fStepFrameSeconds = 0.0f)
    {
        const OvDemoTerminal* pTerminal = FindTerminal(pcTerminal);
        EXPECT_NE(pTerminal, nullptr) << pcTerminal;
        EXPECT_NE(Player(), nullptr);
        float fWayX = 0.0f, fWayZ = 0.0f;
        if (!pTerminal || !Player() || !m_pMiniGames || !WayOfKey(*pTerminal, fWayX, fWayZ))
            return false;
        // Where that way starts at a wall (the circuit's, from the front), the
        // walk comes in across the room toward the terminal's side wall instead.
        const float fStartZ = pTerminal->m_afPosition[1] - 3.0f * fWayZ;
        if (fStartZ < kDemoRoomMin[1] + 1.0f || fStartZ > kDemoRoomMax[1] - 1.0f)
        {
            fWayX = pTerminal->m_afPosition[0] < 0.5f * (kDemoRoomMin[0] + kDemoRoomMax[0]) ? -1.0f : 1.0f;
            fWayZ = 0.0f;
        }
        // Facing along the way, with the camera snapped behind, "w" walks it.
        PlacePlayerAt(pTerminal->m_afPosition[0] - 3.0f * fWayX, pTerminal->m_afPosition[1] - 3.0f * fWayZ, fWayX,
                      fWayZ);
        const float fFrameSeconds = m_fFrameSeconds;
        if (fStepFrameSeconds > 0.0f)
            m_fFrameSeconds = fStepFrameSeconds;
        const int iStepFrames = std::max(1, int(std::lround(0.5f / m_fFrameSeconds)));
        for (int iStep = 0; iStep < 12; ++iStep)
            if (Step('w', iStepFrames))
            {
                m_fFrameSeconds = fFrameSeconds;
                return true;
            }
        m_fFrameSeconds = fFrameSeconds;
        const OvVector3 at = PlayerAt();
        ADD_FAILURE() << "no game at " << pcTerminal << "; the player stopped at " << at.x << ", " << at.z
                      << ", the terminal stands at " << pTerminal->m_afPosition[0] << ", "
                      << pTerminal->m_afPosition[1];
        return false;
    }

    // Mini-game frames until the game plays (its package loaded, the intro
    // card closed), then a second for the card's closing animation; false
    // when it never does.
    bool PlayWhenLoaded(OvAdventureGame_MiniGameBase& rGame)
    {
        if (!MiniGameFramesUntil([&] { return rGame.m_iState == OvMiniGameState_Playing; }))
        {
            ADD_FAILURE() << "the package " << rGame.m_sLayoutPath << " never loaded";
            return false;
        }
        for (int i = 0; i < 60; ++i)
            MiniGameFrame();
        return true;
    }
    // The act loaded again from the episode's save (its numbers forgotten) and
    // its frames played until the restore has finished (two seconds at the
    // least, ten at the most), the script manager's update bringing the
    // scripts' globals back; afterFrame, when given, checks each frame.
    void RestoreTheSave(const std::function<void(int)>& afterFrame = nullptr)
    {
        m_pAdventure->m_iAct = -1;
        ASSERT_TRUE(m_pAdventure->LoadSaveGame(m_pAdventure->m_iProfile, 1));
        AdoptRequestedAct();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 120 || (i < 600 && m_pAdventure->m_iActLoadState != 0); ++i)
        {
            MiniGameFrame();
            OvLuaScriptManager::Get()->Update();
            if (afterFrame)
                afterFrame(i);
            if (HasFatalFailure())
                return;
        }
        ASSERT_EQ(m_pAdventure->m_iActLoadState, 0) << "the act's load or restore did not finish";
    }
    // The act loaded with its games, the player stepped up to the terminal
    // and its game playing: that game, or null (with a failure) otherwise.
    OvAdventureGame_MiniGameBase* PlayAtTerminal(const char* pcTerminal)
    {
        OvAdventureGame_MiniGameManager* pGames = LoadActWithGames();
        if (!pGames || !StepUpToTerminal(pcTerminal))
            return nullptr;
        OvAdventureGame_MiniGameBase* pGame = pGames->GetCurrentGame();
        EXPECT_NE(pGame, nullptr) << "no game runs at " << pcTerminal;
        return pGame && PlayWhenLoaded(*pGame) ? pGame : nullptr;
    }
    // The real pointer moved to a window pixel, its motion reported relative to
    // where it stood, as SDL reports a move.
    void SdlPointerMoveToPixel(int32_t iX, int32_t iY)
    {
        const int32_t iDx = iX - m_aiSdlPixel[0], iDy = iY - m_aiSdlPixel[1];
        m_aiSdlPixel[0] = iX;
        m_aiSdlPixel[1] = iY;
        PushPointerEvent(cocoagame_test::Motion(iX, iY, iDx, iDy, cocoagame_test::GameWindowId()));
        PumpSdl();
    }
    // Frames until the game is over and the room runs again, closing the
    // result card as a player does; false when it never ends.
    bool BackInTheRoom()
    {
        return MiniGameFramesUntil([&] { return !m_pMiniGames->IsRunning(); });
    }

    // A left click where the pointer stands, through SDL's events, a frame
    // after each step.
    void ClickLeft()
    {
        SdlLeftButton(true);
        MiniGameFrame();
        SdlLeftButton(false);
        MiniGameFrame();
    }
    // A left click at a point of the UI layout.
    void ClickLayout(float fX, float fY)
    {
        PointAtLayout(fX, fY);
        MiniGameFrame();
        ClickLeft();
    }
    // Frames until a card opens over the lost game (its texts come from the
    // pause package, which this fixture does not load). Then the card is
    // closed as a player does and the room runs again; false (with a
    // failure) when either does not happen.
    bool FailCardThenBackInTheRoom()
    {
        OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
        EXPECT_NE(pOverlay, nullptr);
        if (!pOverlay)
            return false;
        bool bCard = false;
        for (int i = 0; i < 600 && !bCard; ++i)
        {
            MiniGameFrame();
            bCard = pOverlay->m_Overlays.IsPopupOpen();
        }
        EXPECT_TRUE(bCard) << "no card after the loss";
        if (!bCard)
            return false;
        const bool bBack = BackInTheRoom();
        EXPECT_TRUE(bBack) << "the lost game holds the player";
        return bBack;
    }

    // A beacon knob turned clockwise by fTurn of a revolution with the real
    // pointer: pressed inside the knob a little up and right of its centre
    // (where the stretched layout of the window puts it), dragged round it in
    // 32 steps 128 layout pixels out, and let go. The turn starts that way, away
    // from the knob's 360/0 point (straight up), so a turn under one revolution
    // never crosses it. The knob's value once the pointer stood at the turn's
    // start (the step there from the press changes it a few hundredths at most).
    float TurnBeaconKnob(Starwake_MiniBeacon& rBeacon, int32_t iKnob, float fTurn)
    {
        const float& rfValue = iKnob == OV_BEACON_RIGHT_KNOB ? rBeacon.m_fPlayerFrequency : rBeacon.m_fPlayerAmplitude;
        const OvAdventureGame_VelaControl& rKnob = *rBeacon.m_ppControls[iKnob];
        // Layout pixels; the pointer's are the mouse's units times 1.28 across, 0.72 down.
        const float fScale = GetUiScale();
        const float fTurnX = (rKnob.m_fPosX - 640.0f) * fScale + 640.0f, fTurnY = rKnob.m_fPosY;
        const float fPressX = fTurnX + 9.0f * fScale, fPressY = rKnob.m_fPosY - 24.0f;
        SdlPointerTo(fPressX / 1.28f, fPressY / 0.72f);
        for (int i = 0; i < 3; ++i)
            MiniGameFrame();
        SdlLeftButton(true);
        MiniGameFrame();
        EXPECT_EQ(rBeacon.m_bGrab, 1) << "knob " << iKnob << " not taken";
        // Radians clockwise from straight up.
        const float fStart = std::atan2(fPressX - fTurnX, fTurnY - fPressY);
        const auto pointAt = [&](float fAngle) {
            SdlPointerTo((fTurnX + 128.0f * std::sin(fAngle)) / 1.28f, (fTurnY - 128.0f * std::cos(fAngle)) / 0.72f);
        };
        pointAt(fStart);
        MiniGameFrame();
        const float fBefore = rfValue;
        for (int i = 1; i <= 32; ++i)
        {
            pointAt(fStart + fTurn * 6.2831853f * float(i) / 32.0f);
            MiniGameFrame();
        }
        SdlLeftButton(false);
        MiniGameFrame();
        return fBefore;
    }

    // With the game over and back in the room, the player walks away from
    // the terminal with "s": it moves, and no game opens again.
    void WalkAway()
    {
        ASSERT_FALSE(m_pMiniGames->IsRunning()) << "the game still runs";
        for (uint32_t i = 0; i < m_pAdventure->GetModalScreenCount(); ++i)
            ASSERT_NE(m_pAdventure->m_ModalScreens.Get(i), m_pMiniGames) << "the game still holds the room";
        const OvVector3 before = PlayerAt();
        bool bReopened = false;
        const auto away = [&] {
            const OvVector3 at = PlayerAt();
            return std::hypot(at.x - before.x, at.z - before.z);
        };
        // Back the way it came; where something stands behind it, aside. Only
        // a metre: further on another terminal may stand in the way (the
        // panel's stands 4 m behind the lights').
        for (uint32_t uiKey : {uint32_t('s'), uint32_t('a'), uint32_t('d')})
        {
            for (int i = 0; i < 4 && !bReopened && away() <= 1.0f; ++i)
                bReopened = Step(uiKey);
            if (bReopened || away() > 1.0f)
                break;
        }
        const OvVector3 after = PlayerAt();
        EXPECT_FALSE(bReopened) << "walking away opened a game";
        EXPECT_GT(std::hypot(after.x - before.x, after.z - before.z), 1.0f) << "the player does not walk away";
    }
};
