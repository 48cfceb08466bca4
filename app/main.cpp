// Entry point of the starwake executable: the game's application object and main.
// The application makes its managers from their class records, the OpenGL window
// manager, the physics manager, the AI and nav-mesh managers and the
// adventure-game manager among them.
//
// Two switches of this program serve runs without a person in front of them (the
// run command on a machine without a display, the start-time benchmark, the
// README's screenshot): "-Frames <n>" ends the program (as the close button
// does) once n frames were presented, printing how long after the start the
// first frame with the act and the last frame were presented, and
// "-Screenshot <file.png>" saves the last frame through the image capture
// manager and prints where ("-ScreenshotAt <n> <file.png>", which may be
// given more than once, the n-th presented frame, to compare pictures of one
// run), and "-Type <n> <keys>" types the keys from the n-th presented frame
// on, one key a frame pair (down, then up; "\r" is Return, "{F1}" to "{F12}"
// the function keys), as SDL key events for the window, and "-Click <n> <x,y ...>" clicks the left
// mouse button at each window pixel (from the top left) in turn from the n-th
// presented frame on, one every kClickFrames frames (moved there, pressed in
// the next frame, released in the one after). "-TypeTimed <n> <keys> <hold ms>
// <gap ms>" types the keys from the n-th presented frame on as a person does,
// on the wall clock (each held for the hold, the next after the gap) whatever
// the frames do; "-ClickTap" presses and releases each click within one frame;
// "-SlowFrames <n> <m> <ms>" holds frames n to m for that long each (a slow
// machine); "-Place <x> <z> <heading>" puts the player at that place of the
// act's floor facing the heading (degrees), the camera behind it, in its first
// counted frames; "-PlaceAt <n> <x> <z> <heading>" (as often as wanted) does the
// same at the n-th frame, the camera behind it the frame after; "-Announce <n>"
// prints "Frame <n> presented" once the n-th frame is (a program outside that
// types through the window system waits for it);
// "-Drag <n> <x,y>x,y... ...>" drags with the left button held from the n-th
// presented frame on: each stroke (points joined by ">") is pressed at its first
// point, moved to each next one a frame apart and let go at its last (a stroke
// of one point is a click), and the next stroke starts kClickFrames frames
// later; "-Hold <n> <key*frames ...>" holds each key that many frames in turn
// from the n-th frame on (a player walking); both may be given more than once; "-Report <n>" (given as often
// as wanted) prints, at the n-th frame, where the player, the follow camera and the moving bodies
// stand, the terminal game that runs (and the beacon's target and knobs while it runs), whether the climb prompt is up, whether the HUD draws an icon or a
// prompt and the overlay the objective notice, the state of every objective and the
// number globals of every script instance (what a run's test reads back);
// "-FrameRates <n>" (as often as wanted) prints, at the n-th frame, the debug
// overlay's frames a second as that frame draws them: the statistics window's
// Fps row and the statistics text's lines beside it (the overlay's texts reach
// the picture a frame later: "-ScreenshotAt <n+1>" shows them);
// "-PassTiming" measures the counted frames pass by pass (each pass
// waits for the driver, so the frames run slower) and prints each pass's
// share with the last frame's line (the frame-cost benchmark reads it). Such a run repeats exactly: the clock advances by a
// fixed 1/60 s per frame whatever the machine's speed, and while an act loads
// (on the loader thread, done after however many frames it takes) no frame is
// counted, so the physics, the animation and the last picture are the same
// bytes on every run.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OvBuildId.h"
#include "actor/OvAIManager.h"
#include "actor/OvNavMeshManager.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "game/hud/OvAdventureGame_HudManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/minigames/OvAdventureGame_MiniGameManager.h"
#include "game/minigames/Starwake_MiniBeacon.h"
#include "game/screens/OvAdventureGame_ObjectivesManager.h"
#include "game/foes/SkarnActor.h"
#include "game/foes/SkarnmiteActor.h"
#include "game/foes/VorkanActor.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvSgBodyNode.h"
#include "render/OvFrameProfile.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "platform/CocoaGameApplication.h"
#include "platform/CocoaGameSyntheticKeys.h"
#include "platform/OvImageCaptureManagerBase.h"
#include "render/gl/OvWindowManager.h"
#include "runtime/OvClockManager.h"
#include "runtime/OvFileManagerBase.h"
#include "runtime/Starwake_OvApp.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lua.h"
#include "tools/overlay/OvROSManager.h"
#include "ui/CObjectEntry.h"
#include "ui/ObjectManager.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvRosSgStatsWindowNode.h"

namespace
{
// The one application object, made before main as the engine expects.
Starwake_OvApp g_App;

// Keep the renderer's, the prim and debug-draw managers', the physics and the
// navigation libraries, and with them their managers' records, in the program
// however the linker treats libraries nothing else names.
[[maybe_unused]] OV_RTTI* const g_pWindowManagerRecord = &OvWindowManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pPhysicsManagerRecord = &OvPhysicsManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pPrimManagerRecord = &OvPrimManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pDebugManagerRecord = &OvDebugManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pAIManagerRecord = &OvAIManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pNavMeshManagerRecord = &OvNavMeshManager::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pAdventureGameManagerRecord = &OvAdventureGameManager::s_Rtti;
// The Vorkan kind brings its script row and the game's speech lights with it.
[[maybe_unused]] OV_RTTI* const g_pVorkanRecord = &Starwake_SgVorkanActorNode::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pVorkanDefRecord = &Starwake_DefVorkanActorNode::s_Rtti;
// The Skarn and the Skarnmite, so levels that place them load them.
[[maybe_unused]] OV_RTTI* const g_pSkarnDefRecord = &Starwake_DefSkarnActorNode::s_Rtti;
[[maybe_unused]] OV_RTTI* const g_pSkarnmiteDefRecord = &Starwake_DefSkarnmiteActorNode::s_Rtti;

// Taken while the program's objects are made, before main.
const std::chrono::steady_clock::time_point g_Start = std::chrono::steady_clock::now();

struct FrameLimit
{
    long m_lFrames = 0;           // frames to present, 0 for no limit
    const char* m_pcScreenshot = nullptr;
    long m_lHookCalls = 0;
    bool m_bActShown = false;
    bool m_bClockFixed = false;
    bool m_bDone = false;
    long m_lTypeFrame = 0;        // the frame the first typed key goes down in
    std::vector<uint32_t> m_TypeKeys;
    long m_lClickFrame = 0;       // the frame the pointer moves to the first click
    std::vector<std::pair<int32_t, int32_t>> m_Clicks;   // window pixels
    bool m_bClickTap = false;     // press and release a click within one frame
    long m_lTimedFrame = 0;       // the frame the timed typing starts in
    std::vector<uint32_t> m_TimedKeys;
    long m_lHoldMs = 0, m_lGapMs = 0;
    bool m_bTimedStarted = false;
    long m_lSlowFrame = 0;        // frames m_lSlowFrame to m_lSlowLast last m_lSlowMs
    long m_lSlowLast = 0;
    long m_lSlowMs = 0;
    long m_lAnnounceFrame = 0;    // the frame whose presenting is printed
    bool m_bPlace = false;        // "-Place": the player put at a place of the room
    float m_afPlace[3] = {};      // x, z (m) and heading (degrees about the vertical)
    int m_iPlaceStep = 0;         // 1 once put, 2 once the camera is behind
    // "-PlaceAt": later placements, by the frame they are made in.
    struct Placement
    {
        long m_lFrame;
        float m_afPlace[3];
    };
    std::vector<Placement> m_PlacesAt;
    // The drags' pointer events, by the frame they go in: a move (-1), a press
    // (1) or a release (0) at a window pixel.
    struct PointerStep
    {
        long m_lFrame;
        int32_t m_iX, m_iY, m_iButton;
    };
    std::vector<PointerStep> m_Drags;
    size_t m_uiNextDrag = 0;
    // The held keys' events, by the frame they go in.
    struct KeyStep
    {
        long m_lFrame;
        uint8_t m_uiKey;
        bool m_bDown;
    };
    std::vector<KeyStep> m_Holds;
    size_t m_uiNextHold = 0;
    std::vector<long> m_ReportFrames;   // the frames whose state is printed
    std::vector<long> m_RateFrames;     // the frames whose overlay frame rates are printed
    std::vector<std::pair<long, const char*>> m_ShotsAt;   // frames saved besides the last, and where
};

// Frames from one synthesised click to the next: room for a screen's answer.
constexpr long kClickFrames = 40;

// Typed keys: each character a key, "{F1}" to "{F12}" the function keys.
std::vector<uint32_t> ParseKeys(const char* pcKeys)
{
    std::vector<uint32_t> keys;
    for (const char* pc = pcKeys; *pc; ++pc)
    {
        if (pc[0] == '{' && pc[1] == 'F')
        {
            char* pcEnd = nullptr;
            const long lNumber = std::strtol(pc + 2, &pcEnd, 10);
            if (pcEnd != pc + 2 && *pcEnd == '}' && lNumber >= 1 && lNumber <= 12)
            {
                keys.push_back(COCOAGAME_KEY_F1 + uint32_t(lNumber - 1));
                pc = pcEnd;
                continue;
            }
        }
        keys.push_back(uint8_t(*pc));
    }
    return keys;
}

// "x,y x,y ...": the points that parse; the rest is skipped.
std::vector<std::pair<int32_t, int32_t>> ParseClicks(const char* pcPoints)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    const char* pc = pcPoints;
    while (*pc)
    {
        char* pcEnd = nullptr;
        const long lX = std::strtol(pc, &pcEnd, 10);
        if (pcEnd == pc || *pcEnd != ',')
        {
            ++pc;
            continue;
        }
        const char* pcY = pcEnd + 1;
        const long lY = std::strtol(pcY, &pcEnd, 10);
        if (pcEnd != pcY)
            points.emplace_back(int32_t(lX), int32_t(lY));
        pc = pcEnd == pcY ? pcY : pcEnd;
    }
    return points;
}

// The strokes of "-Drag", from frame lFrame on, as pointer steps.
std::vector<FrameLimit::PointerStep> ParseDrags(long lFrame, const char* pcStrokes)
{
    std::vector<FrameLimit::PointerStep> steps;
    const std::string strokes = pcStrokes;
    size_t uiAt = 0;
    while (uiAt < strokes.size())
    {
        const size_t uiEnd = std::min(strokes.find(' ', uiAt), strokes.size());
        const auto points = ParseClicks(strokes.substr(uiAt, uiEnd - uiAt).c_str());
        uiAt = uiEnd + 1;
        if (points.empty())
            continue;
        long lAt = lFrame;
        steps.push_back({lAt++, points.front().first, points.front().second, -1});
        steps.push_back({lAt++, points.front().first, points.front().second, 1});
        for (size_t i = 1; i < points.size(); ++i)
            steps.push_back({lAt++, points[i].first, points[i].second, -1});
        steps.push_back({lAt++, points.back().first, points.back().second, 0});
        lFrame = lAt + kClickFrames;
    }
    return steps;
}

// The keys of "-Hold", from frame lFrame on, as key steps: "<key>*<frames>"
// holds the key that many frames, the next one going down in the frame after;
// a character that is no key ("." say) waits as long.
std::vector<FrameLimit::KeyStep> ParseHolds(long lFrame, const char* pcKeys)
{
    std::vector<FrameLimit::KeyStep> steps;
    for (const char* pc = pcKeys; *pc;)
    {
        if (*pc == ' ')
        {
            ++pc;
            continue;
        }
        const uint8_t uiKey = uint8_t(*pc++);
        long lFrames = 1;
        if (*pc == '*')
        {
            char* pcEnd = nullptr;
            lFrames = std::max(1L, std::strtol(pc + 1, &pcEnd, 10));
            pc = pcEnd;
        }
        steps.push_back({lFrame, uiKey, true});
        steps.push_back({lFrame + lFrames, uiKey, false});
        lFrame += lFrames + 1;
    }
    return steps;
}

// "-Place": puts the player on the floor at (x, z) facing the heading (the
// first counted frame that has a player), or (bCamera) the camera behind it,
// as a player who just walked there sees it; false without a player yet.
bool PlacePlayer(const float (&rafPlace)[3], bool bCamera)
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    OvSgActorNode* pPlayer = pGame ? pGame->GetPlayerActorNode() : nullptr;
    if (!pPlayer)
        return false;
    if (bCamera)
    {
        pGame->SnapCamera(1);
        return true;
    }
    OvMatrix44 place;
    place.SetRotationEulerDegrees(OvVector3(0.0f, rafPlace[2], 0.0f));
    const OvVector3 now = pPlayer->GetTransformNode() ? pPlayer->GetTransformNode()->WorldMatrix().GetTranslation()
                                                      : OvVector3();
    place.SetTranslation(OvVector3(rafPlace[0], now.y, rafPlace[1]));
    pPlayer->TeleportToMatrix(place, 1);
    return true;
}

// Where the player, the follow camera and the moving bodies stand, the
// terminal game that runs, whether an overlay pop-up is open and drawn, whether the climb prompt is up, every
// objective's state and every script instance's number globals and tables of flags, one a line.
void PrintReport()
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // The actor's body: the nearest transform at or above the actor.
    OvSgNode* pActor = pGame ? pGame->GetPlayerActorNode() : nullptr;
    while (pActor && !dynamic_cast<OvSgTransformNode*>(pActor))
        pActor = pActor->GetParent();
    if (auto* pPlayer = dynamic_cast<OvSgTransformNode*>(pActor))
    {
        const OvVector3 at = pPlayer->WorldMatrix().GetTranslation();
        std::printf("Player: %.3f %.3f %.3f %s\n", double(at.x), double(at.y), double(at.z),
                    pPlayer->GetNameOrDefault());
    }
    else
        std::printf("Player: none\n");
    // Where the follow camera stands, and the terminal game that runs.
    if (const OvSgAdventureGame_CameraController* pCamera = pGame ? pGame->m_pCameraController : nullptr)
    {
        const OvVector3 at = pCamera->m_PositionSpring.m_vValue;
        std::printf("Camera: %.3f %.3f %.3f\n", double(at.x), double(at.y), double(at.z));
    }
    // Where each moving body (the loose crates, the actors' bodies) stands.
    if (const OvPhysicsManager* pPhysics = OvPhysicsManager::Get())
        for (uint32_t i = 0; i < pPhysics->GetBodies().m_uiCount; ++i)
        {
            const OvSgBodyNode* pBody = pPhysics->GetBodies().m_ppItems[i];
            const OvVector3& at = pBody->GetPosition();
            const OvSgNode* pNode = pBody->GetLinkedNode();
            std::printf("Body: %.3f %.3f %.3f %s\n", double(at.x), double(at.y), double(at.z),
                        pNode ? pNode->GetNameOrDefault() : "-");
        }
    if (const OvAdventureGame_MiniGameManager* pGames = OvAdventureGame_MiniGameManager::Get())
        std::printf("MiniGame: %s\n", pGames->IsRunning() ? pGames->GetMiniGameID().GetCString() : "none");
    // The beacon's target and knobs while it is the game that runs (a run tunes it from them).
    if (OvAdventureGame_MiniGameManager* pGames = OvAdventureGame_MiniGameManager::Get())
        if (const auto* pBeacon = dynamic_cast<const Starwake_MiniBeacon*>(pGames->GetBeaconMiniGame());
            pBeacon && pGames->GetCurrentGame() == pBeacon && pGames->IsRunning())
            std::printf("Beacon: target %.4f %.4f %.4f player %.4f %.4f %.4f state %d result %d\n",
                        double(pBeacon->m_fTargetAmplitude), double(pBeacon->m_fTargetFrequency),
                        double(pBeacon->m_fTargetPhaseShift), double(pBeacon->m_fPlayerAmplitude),
                        double(pBeacon->m_fPlayerFrequency), double(pBeacon->m_fPhaseSpeed), pBeacon->m_iState,
                        pBeacon->m_iResult);
    // The overlay's pop-up frames: whether one is open (its buttons answer)
    // and whether one is drawn (shown and not clear); drawn while none is
    // open, it would cover the room with buttons that answer nothing.
    if (const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
    {
        bool bDrawn = false;
        for (const char* pcFrame : {"POPUP\\POPUP_GENERIC", "POPUP\\POPUP_TUTS"})
        {
            const CObjectEntry* pFrame = ObjectManager::Get().Find(StringIdHash(pcFrame));
            bDrawn = bDrawn || (pFrame && pFrame->m_bVisible && pFrame->m_State.m_ucAlpha > 0);
        }
        const OvAdventureGame_Overlays& rOverlays = pOverlay->m_Overlays;
        std::printf("Popup: open %d drawn %d\n", rOverlays.IsPopupOpen() || rOverlays.IsTutorialOpen() ? 1 : 0,
                    bDrawn ? 1 : 0);
    }
    // Whether the HUD's climb prompt is up (a player before a climbable face).
    if (pGame)
        std::printf("Hud: climb %d\n", pGame->IsClimbIconShown() ? 1 : 0);
    // Whether the HUD draws an icon or a prompt this frame, and the overlay the
    // objective notice (each reaches the picture a frame later).
    {
        const OvAdventureGame_HudManager* pHud = OvAdventureGame_HudManager::Get();
        const OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
        const bool bIcons = pHud && pHud->m_Hud.m_bSceneShown &&
                            (pHud->m_Hud.m_bStealthShown || pHud->m_Hud.m_bInteractShown);
        const bool bNotice =
            pOverlay && pOverlay->m_Overlays.m_bSceneShown && pOverlay->m_Overlays.m_bObjectiveShown;
        std::printf("Hud: drawn %d notice %d\n", bIcons ? 1 : 0, bNotice ? 1 : 0);
    }
    struct Walk
    {
        static void Objectives(const ObjectiveList& rList)
        {
            for (uint32_t i = 0; i < rList.GetCount(); ++i)
            {
                std::printf("Objective %s: %u\n", rList[i].m_Id.GetCString(), rList[i].m_uiState);
                Objectives(rList[i].m_SubObjectives);
            }
        }
    };
    if (const OvAdventureGame_ObjectivesManager* pObjectives = OvAdventureGame_ObjectivesManager::Get())
        Walk::Objectives(pObjectives->m_GlobalObjectives);
    OvLuaScriptManager* pScripts = OvLuaScriptManager::Get();
    lua_State* pState = pScripts ? pScripts->GetState() : nullptr;
    for (OvSgNode* pNode = pState ? pScripts->GetFirstSgNode() : nullptr; pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pScript = dynamic_cast<OvSgLuaScriptNode*>(pNode);
        if (!pScript || pScript->GetEnvironmentRef() == -2)
            continue;
        const int iTop = lua_gettop(pState);
        lua_rawgeti(pState, LUA_REGISTRYINDEX, pScript->GetEnvironmentRef());
        if (lua_istable(pState, -1))
        {
            lua_pushnil(pState);
            while (lua_next(pState, -2))
            {
                // Keys are read as they are: a number key converted in place would upset lua_next.
                if (lua_type(pState, -2) == LUA_TSTRING && lua_type(pState, -1) == LUA_TNUMBER)
                    std::printf("Global %s %s: %g\n", pScript->GetNameOrDefault(), lua_tostring(pState, -2),
                                double(lua_tonumber(pState, -1)));
                else if (lua_type(pState, -2) == LUA_TSTRING && lua_istable(pState, -1))
                {
                    // A table of flags (the solved terminals): its string keys with
                    // number or true/false values, as "table.key".
                    lua_pushnil(pState);
                    while (lua_next(pState, -2))
                    {
                        const int iType = lua_type(pState, -1);
                        if (lua_type(pState, -2) == LUA_TSTRING && (iType == LUA_TNUMBER || iType == LUA_TBOOLEAN))
                            std::printf("Global %s %s.%s: %g\n", pScript->GetNameOrDefault(),
                                        lua_tostring(pState, -4), lua_tostring(pState, -2),
                                        iType == LUA_TNUMBER ? double(lua_tonumber(pState, -1))
                                                             : double(lua_toboolean(pState, -1)));
                        lua_pop(pState, 1);
                    }
                }
                lua_pop(pState, 1);
            }
        }
        lua_settop(pState, iTop);
    }
    std::fflush(stdout);
}

// The debug overlay's frames a second as this frame drew them: the statistics
// window's Fps row and the statistics text's lines, or "not shown".
void PrintFrameRates()
{
    const OvROSManager* pOverlay = OvROSManager::Get();
    const bool bDebugMode = pOverlay && pOverlay->m_iDebugMode == 1;
    const auto* pStats = bDebugMode ? dynamic_cast<OvRosSgStatsWindowNode*>(pOverlay->m_pStatsWindow) : nullptr;
    if (pStats && (pStats->m_uiBaseFlags & Bnf_ActiveRender) && pStats->m_acFpsText[0])
        std::printf("Fps row: %s\n", pStats->m_acFpsText);
    else
        std::printf("Fps row: not shown\n");
    const auto* pEdit = bDebugMode ? dynamic_cast<OvRosMouseWindowNode*>(pOverlay->m_pEditWindow) : nullptr;
    const std::string text = OvRosMouseWindowNode::GetFrameStats().m_acText;
    const bool bText = pEdit && pEdit->m_bShowStats == 1 && !text.empty();
    if (!bText)
        std::printf("Stats text: not shown\n");
    for (size_t uiAt = 0; bText && uiAt < text.size();)
    {
        const size_t uiEnd = std::min(text.find('\n', uiAt), text.size());
        std::printf("Stats text: %s\n", text.substr(uiAt, uiEnd - uiAt).c_str());
        uiAt = uiEnd + 1;
    }
    std::fflush(stdout);
}

// Saves the frame being presented and prints where.
void SaveScreenshot(const char* pcPath)
{
    std::string error;
    if (OvImageCaptureManagerBase::SaveScreenshot(pcPath, &error))
        std::printf("Screenshot: %s\n", pcPath);
    else
        std::fprintf(stderr, "%s\n", error.c_str());
    std::fflush(stdout);
}

double MillisecondsSinceStart()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_Start).count();
}
FrameLimit g_Limit;

// A frame of a counted run, in microseconds: a little under 1/60 s, so the
// physics manager's fixed 1/60 s step runs exactly once every frame.
constexpr int64_t kFixedFrameMicroseconds = 16666;
// "-FrameMs" makes the counted frames longer, as a slow machine's.
int64_t g_iFrameMicroseconds = kFixedFrameMicroseconds;

// The clock's time source in a counted run: the time of the frame being ticked.
OvTimeval FixedFrameTime(void*)
{
    const OvClockManager* pClock = OvClockManager::Get();
    const int64_t iMicroseconds = int64_t(pClock ? pClock->m_uiFrameCount : 0) * g_iFrameMicroseconds;
    OvTimeval time;
    time.m_iSeconds = int32_t(iMicroseconds / 1000000);
    time.m_iMicroseconds = int32_t(iMicroseconds % 1000000);
    return time;
}

// From now on every frame lasts g_iFrameMicroseconds; the history the clock
// averages starts full of such frames, so no frame differs from another.
void FixTheClock()
{
    OvClockManager* pClock = OvClockManager::Get();
    if (!pClock)
        return;
    pClock->SetTimeSource(&FixedFrameTime, nullptr);
    pClock->RestartTimer();
    // The sample as the clock computes it from the time source.
    const float fMilliseconds = float(double(g_iFrameMicroseconds) * 0.001);
    pClock->m_History.assign(pClock->m_uiHistoryLength, float(double(fMilliseconds) * 0.001));
    pClock->m_uiHistoryPos = 0;
}

// Runs before each presented frame reaches the window (and once when the window
// opens, before any frame).
void AtPresent(OvWindowManager*, void* pUser)
{
    auto& rLimit = *static_cast<FrameLimit*>(pUser);
    if (rLimit.m_lHookCalls == 0 && !rLimit.m_bClockFixed)
    {
        rLimit.m_bClockFixed = true;
        FixTheClock();
    }
    // The act is adopted by a frame's update, and that frame's draw shows it.
    if (!rLimit.m_bActShown && g_App.m_pActRoot)
    {
        rLimit.m_bActShown = true;
        std::printf("Act: first frame presented %.1f ms after the start\n", MillisecondsSinceStart());
        // The frames drawn while the act loaded drew random numbers, as many as
        // the machine took frames: the act's own draws start from one place.
        OvRandom::Engine().Seed(1);
        std::srand(1);
    }
    // Frames drawn while the act loads are not counted.
    if (rLimit.m_bDone || g_App.m_bLoadPending)
        return;
    ++rLimit.m_lHookCalls;
    if (rLimit.m_lHookCalls == 1)
        OvFrameProfile::Reset();
    // Put once the act's player is there, the camera snapped the frame after.
    if (rLimit.m_iPlaceStep == 1)
        rLimit.m_iPlaceStep = PlacePlayer(rLimit.m_afPlace, true) ? 2 : 1;
    else if (rLimit.m_bPlace && rLimit.m_iPlaceStep == 0)
        rLimit.m_iPlaceStep = PlacePlayer(rLimit.m_afPlace, false) ? 1 : 0;
    for (const FrameLimit::Placement& rPlace : rLimit.m_PlacesAt)
        if (rLimit.m_lHookCalls == rPlace.m_lFrame || rLimit.m_lHookCalls == rPlace.m_lFrame + 1)
            PlacePlayer(rPlace.m_afPlace, rLimit.m_lHookCalls != rPlace.m_lFrame);
    if (!rLimit.m_TypeKeys.empty() && rLimit.m_lHookCalls >= rLimit.m_lTypeFrame)
    {
        const long lStep = rLimit.m_lHookCalls - rLimit.m_lTypeFrame;
        const size_t uiKey = size_t(lStep / 2);
        if (uiKey < rLimit.m_TypeKeys.size())
            CocoaGame_PushKeyEvent(rLimit.m_TypeKeys[uiKey], lStep % 2 == 0);
    }
    if (!rLimit.m_Clicks.empty() && rLimit.m_lHookCalls >= rLimit.m_lClickFrame)
    {
        const long lStep = rLimit.m_lHookCalls - rLimit.m_lClickFrame;
        const size_t uiClick = size_t(lStep / kClickFrames);
        const long lPhase = lStep % kClickFrames;
        if (uiClick < rLimit.m_Clicks.size() && lPhase <= 2)
        {
            const auto& [iX, iY] = rLimit.m_Clicks[uiClick];
            if (lPhase == 1 && rLimit.m_bClickTap)
            {
                CocoaGame_PushPointerEvent(iX, iY, 1);
                CocoaGame_PushPointerEvent(iX, iY, 0);
            }
            else if (lPhase < 2 || !rLimit.m_bClickTap)
                CocoaGame_PushPointerEvent(iX, iY, lPhase == 0 ? -1 : lPhase == 1 ? 1 : 0);
        }
    }
    while (rLimit.m_uiNextDrag < rLimit.m_Drags.size() &&
           rLimit.m_Drags[rLimit.m_uiNextDrag].m_lFrame <= rLimit.m_lHookCalls)
    {
        const FrameLimit::PointerStep& rStep = rLimit.m_Drags[rLimit.m_uiNextDrag++];
        CocoaGame_PushPointerEvent(rStep.m_iX, rStep.m_iY, rStep.m_iButton);
    }
    while (rLimit.m_uiNextHold < rLimit.m_Holds.size() &&
           rLimit.m_Holds[rLimit.m_uiNextHold].m_lFrame <= rLimit.m_lHookCalls)
    {
        const FrameLimit::KeyStep& rStep = rLimit.m_Holds[rLimit.m_uiNextHold++];
        CocoaGame_PushKeyEvent(rStep.m_uiKey, rStep.m_bDown ? 1 : 0);
    }
    if (std::find(rLimit.m_ReportFrames.begin(), rLimit.m_ReportFrames.end(), rLimit.m_lHookCalls) !=
        rLimit.m_ReportFrames.end())
        PrintReport();
    if (std::find(rLimit.m_RateFrames.begin(), rLimit.m_RateFrames.end(), rLimit.m_lHookCalls) !=
        rLimit.m_RateFrames.end())
        PrintFrameRates();
    if (!rLimit.m_TimedKeys.empty() && !rLimit.m_bTimedStarted && rLimit.m_lHookCalls >= rLimit.m_lTimedFrame)
    {
        // SDL's queue takes events from any thread, as the system's does.
        rLimit.m_bTimedStarted = true;
        std::thread([keys = rLimit.m_TimedKeys, lHold = rLimit.m_lHoldMs, lGap = rLimit.m_lGapMs] {
            for (const uint32_t uiKey : keys)
            {
                CocoaGame_PushKeyEvent(uiKey, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(lHold));
                CocoaGame_PushKeyEvent(uiKey, 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(lGap));
            }
        }).detach();
    }
    if (rLimit.m_lHookCalls == rLimit.m_lAnnounceFrame)
    {
        std::printf("Frame %ld presented\n", rLimit.m_lAnnounceFrame);
        std::fflush(stdout);
    }
    for (const auto& [lFrame, pcPath] : rLimit.m_ShotsAt)
        if (rLimit.m_lHookCalls == lFrame)
            SaveScreenshot(pcPath);
    if (rLimit.m_lSlowMs > 0 && rLimit.m_lHookCalls >= rLimit.m_lSlowFrame && rLimit.m_lHookCalls <= rLimit.m_lSlowLast)
        std::this_thread::sleep_for(std::chrono::milliseconds(rLimit.m_lSlowMs));
    if (rLimit.m_lFrames <= 0 || rLimit.m_lHookCalls <= rLimit.m_lFrames)
        return;
    rLimit.m_bDone = true;
    std::printf("Frames: %ld presented, the last %.1f ms after the start\n", rLimit.m_lFrames, MillisecondsSinceStart());
    if (OvFrameProfile::IsOn())
        std::fputs(OvFrameProfile::Report().c_str(), stdout);
    if (rLimit.m_pcScreenshot)
        SaveScreenshot(rLimit.m_pcScreenshot);
    // As the close button: the platform layer ends the run loop and the program.
    std::raise(SIGTERM);
}

void ReadFrameSwitches(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "-Frames") == 0)
            g_Limit.m_lFrames = std::strtol(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "-Screenshot") == 0)
            g_Limit.m_pcScreenshot = argv[i + 1];
        else if (std::strcmp(argv[i], "-Type") == 0 && i + 2 < argc)
        {
            g_Limit.m_lTypeFrame = std::strtol(argv[i + 1], nullptr, 10);
            g_Limit.m_TypeKeys = ParseKeys(argv[i + 2]);
        }
        else if (std::strcmp(argv[i], "-Click") == 0 && i + 2 < argc)
        {
            g_Limit.m_lClickFrame = std::strtol(argv[i + 1], nullptr, 10);
            g_Limit.m_Clicks = ParseClicks(argv[i + 2]);
        }
        else if (std::strcmp(argv[i], "-TypeTimed") == 0 && i + 4 < argc)
        {
            g_Limit.m_lTimedFrame = std::strtol(argv[i + 1], nullptr, 10);
            g_Limit.m_TimedKeys = ParseKeys(argv[i + 2]);
            g_Limit.m_lHoldMs = std::max(0L, std::strtol(argv[i + 3], nullptr, 10));
            g_Limit.m_lGapMs = std::max(0L, std::strtol(argv[i + 4], nullptr, 10));
        }
        else if (std::strcmp(argv[i], "-Drag") == 0 && i + 2 < argc)
        {
            const auto steps = ParseDrags(std::strtol(argv[i + 1], nullptr, 10), argv[i + 2]);
            g_Limit.m_Drags.insert(g_Limit.m_Drags.end(), steps.begin(), steps.end());
        }
        else if (std::strcmp(argv[i], "-Hold") == 0 && i + 2 < argc)
        {
            const auto steps = ParseHolds(std::strtol(argv[i + 1], nullptr, 10), argv[i + 2]);
            g_Limit.m_Holds.insert(g_Limit.m_Holds.end(), steps.begin(), steps.end());
        }
        else if (std::strcmp(argv[i], "-Report") == 0)
            g_Limit.m_ReportFrames.push_back(std::strtol(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "-FrameRates") == 0)
            g_Limit.m_RateFrames.push_back(std::strtol(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "-ScreenshotAt") == 0 && i + 2 < argc)
            g_Limit.m_ShotsAt.emplace_back(std::strtol(argv[i + 1], nullptr, 10), argv[i + 2]);
        else if (std::strcmp(argv[i], "-FrameMs") == 0)
        {
            const long lMs = std::strtol(argv[i + 1], nullptr, 10);
            if (lMs > 0 && lMs <= 1000)
                g_iFrameMicroseconds = int64_t(lMs) * 1000;
        }
        else if (std::strcmp(argv[i], "-Announce") == 0)
            g_Limit.m_lAnnounceFrame = std::strtol(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "-Place") == 0 && i + 3 < argc)
        {
            g_Limit.m_bPlace = true;
            for (int j = 0; j < 3; ++j)
                g_Limit.m_afPlace[j] = std::strtof(argv[i + 1 + j], nullptr);
        }
        else if (std::strcmp(argv[i], "-PlaceAt") == 0 && i + 4 < argc)
            g_Limit.m_PlacesAt.push_back({std::strtol(argv[i + 1], nullptr, 10),
                                          {std::strtof(argv[i + 2], nullptr), std::strtof(argv[i + 3], nullptr),
                                           std::strtof(argv[i + 4], nullptr)}});
        else if (std::strcmp(argv[i], "-SlowFrames") == 0 && i + 3 < argc)
        {
            g_Limit.m_lSlowFrame = std::strtol(argv[i + 1], nullptr, 10);
            g_Limit.m_lSlowLast = std::strtol(argv[i + 2], nullptr, 10);
            g_Limit.m_lSlowMs = std::max(0L, std::strtol(argv[i + 3], nullptr, 10));
        }
    }
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-ClickTap") == 0)
            g_Limit.m_bClickTap = true;
        else if (std::strcmp(argv[i], "-PassTiming") == 0)
            OvFrameProfile::SetOn(true);
    }
    // Given in any order, played in the order of their frames.
    std::stable_sort(g_Limit.m_Drags.begin(), g_Limit.m_Drags.end(),
                     [](const auto& rA, const auto& rB) { return rA.m_lFrame < rB.m_lFrame; });
    std::stable_sort(g_Limit.m_Holds.begin(), g_Limit.m_Holds.end(),
                     [](const auto& rA, const auto& rB) { return rA.m_lFrame < rB.m_lFrame; });
    if (g_Limit.m_pcScreenshot && g_Limit.m_lFrames <= 0)
        g_Limit.m_lFrames = 1;
    if (g_Limit.m_lFrames > 0 || !g_Limit.m_TypeKeys.empty() || !g_Limit.m_Clicks.empty() ||
        !g_Limit.m_TimedKeys.empty() || g_Limit.m_lAnnounceFrame > 0 || !g_Limit.m_Drags.empty() ||
        !g_Limit.m_Holds.empty() || !g_Limit.m_ReportFrames.empty() || !g_Limit.m_RateFrames.empty() ||
        !g_Limit.m_ShotsAt.empty() || g_Limit.m_bPlace || !g_Limit.m_PlacesAt.empty())
    {
        OvWindowManager::SetBeforeEndRenderHook(&AtPresent, &g_Limit);
        g_App.m_bWaitForActLoads = true;
        OvFileManagerBase::s_bServeAtOnce = true;
    }
}
}  // namespace

int main(int argc, char** argv)
{
    // Line by line, so a log piped to a file or another program arrives as it
    // is written and in order with the error stream.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("Build ID: %s\n", OV_BUILD_ID);
    std::fflush(stdout);
    ReadFrameSwitches(argc, argv);
    return PlatformMain(argc, argv);
}
