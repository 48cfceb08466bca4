/*
 * Runs the overlays drawn over the game: fade, letterbox, titles, tutorials, pop-ups, the
 * objective notice, the save icon and the fact cards. Requests from scripts and game code either
 * go straight to one of two embedded screens, m_Overlays and m_Facts, or leave a flag that a later
 * Update acts on. Update first steps the room gate, then loads and updates the screens, and only
 * then runs the timers, the held notice and the title callback. Open publishes the manager to the
 * script services, and Close and the destructor withdraw it. Reset clears the state an ended act
 * leaves behind and closes the gate again.
 */
#include "game/hud/OvAdventureGame_OverlayManager.h"

#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameMiniGames.h"
#include "game/OvAdventureGamePause.h"
#include "game/OvSgPropNode.h"
#include "game/hud/OvScreenPackageWait.h"
#include "platform/OvPointerMode.h"
#include "runtime/OvClockManager.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvSgLuaScriptNode.h"
#include "ui/OvVelaToolManager.h"
#include "ui/SceneManager.h"

OV_RTTI OvAdventureGame_OverlayManager::s_Rtti(OV_CLASS_KIND_MANAGER, OV_OVERLAY_MANAGER_NAME, &OvManagerBase::s_Rtti,
                                               OvMakeClassId("OOVE"), 0, sizeof(OvAdventureGame_OverlayManager),
                                               &g_pOverlayManagerSlot,
                                               &OvNewObject<OvAdventureGame_OverlayManager>);

namespace
{
const uint32_t kLetterBox = StringIdHash("POPUP\\LETTERBOX");
const uint32_t kFade = StringIdHash("POPUP\\FADE");
const uint32_t kPopupObjectives = StringIdHash("POPUP\\POPUP_OBJECTIVES");
const uint32_t kCursor = StringIdHash("POPUP\\CURSOR");
const uint32_t kAnimStart = StringIdHash("ANIM_START");
const uint32_t kAnimEnd = StringIdHash("ANIM_END");
const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kArrow = StringIdHash("ARROW");
const uint32_t kPauseScene = StringIdHash(OV_PAUSE_SCENE);

// The save icon stays up at least this long, even if its hiding is asked for sooner.
constexpr float kSaveIconSeconds = 5.0f;
// Counts only frames in which neither the collections nor the pause screen is shown.
constexpr float kObjectiveSeconds = 10.0f;
constexpr int32_t kLinear = 0, kEased = 1;
constexpr uint32_t kMaxText = OvStringGenerator::TEXT_CAPACITY - 1;

// Source text of one tutorial topic, which BuildTopics turns into ids. The name must be upper
// case, because ShowTutorial upper-cases the requested name and then compares exactly.
struct TopicRow
{
    const char* m_pcName;
    const char* m_pcTitle;
    const char* m_apcHints[3];
    const char* m_apcPictures[3];
};
// The array size and the loops over it use the same bound, so a new topic needs both a row here
// and a larger OV_TUTORIAL_TOPICS. A row left out would hold null pointers, which BuildTopics does
// not check for.
const TopicRow kTopics[OV_TUTORIAL_TOPICS - 1] = {
    {"MOVEMENT",
     "TITLE_MOVEMENT",
     {"HINT_MOVEMENT_01", "HINT_MOVEMENT_02_MAC", "HINT_MOVEMENT_03"},
     {"tutimg_observation_01.tga", "tutimg_movement_01.tga", "tutimg_movement_02.tga"}},
    {"INTERACTION",
     "TITLE_INTERACTION",
     {"HINT_INTERACTION_01", "HINT_INTERACTION_02", "HINT_INTERACTION_03"},
     {"tutimg_interaction_01.tga", "tutimg_interaction_02.tga", "tutimg_interaction_03.tga"}},
    {"STEALTH",
     "TITLE_STEALTH",
     {"HINT_STEALTH_01", "HINT_STEALTH_02", "HINT_STEALTH_03"},
     {"tutimg_stealth_01.tga", "tutimg_stealth_02.tga", "tutimg_stealth_03.tga"}},
    {"STEALTHV2",
     "TITLE_STEALTH",
     {"HINT_STEALTHV2_01", "HINT_STEALTHV2_02", "HINT_STEALTHV2_03"},
     {"tutimg_stealthv2_01.tga", "tutimg_stealthv2_02.tga", "tutimg_stealthv2_03.tga"}},
    {"INVENTORY",
     "TITLE_INVENTORY",
     {"HINT_INVENTORY_01", "HINT_INVENTORY_02", "HINT_INVENTORY_03"},
     {"tutimg_inventory_01.tga", "tutimg_inventory_02.tga", "tutimg_inventory_03.tga"}},
    {"HINTS",
     "TITLE_HINTS",
     {"HINT_HINT_01", "HINT_HINT_02", "HINT_HINT_03"},
     {"tutimg_hint_01.tga", "tutimg_hint_02.tga", "tutimg_hint_03.tga"}},
    {"COLLECTIONS",
     "TITLE_COLLECTABLES",
     {"HINT_COLLECTABLE_01", "HINT_COLLECTABLE_02", "HINT_COLLECTABLE_03"},
     {"tutimg_collectable_01.tga", "tutimg_collectable_02.tga", "tutimg_collectable_03.tga"}},
};

SceneManager& Scenes()
{
    return SceneManager::Get();
}

float RealFrameTime()
{
    // Without a clock the result is 0, so the save icon and notice timers stand still.
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->m_fRawFrameTime : 0.0f;
}

// The text of a key of the pause package's string table, or "".
std::string SceneText(const std::string& key)
{
    const char* pcText = Scenes().GetSceneString(kPauseScene, StringIdHash(key.c_str()));
    return pcText ? pcText : "";
}

// Appends without passing the generators' capacity.
void AppendBounded(std::string& rOut, const std::string& text)
{
    // Text that does not fit is cut: with 3 characters of room left, a text of 10 adds its first
    // 3. The size test also keeps the unsigned subtraction from wrapping round to a huge count.
    if (rOut.size() < kMaxText)
        rOut.append(text, 0, kMaxText - rOut.size());
}
}  // namespace

bool OvOverlayNeighbours::IsCollectionsShown()
{
    const OvAdventureGameCollectables* pCollectables = OvGetAdventureGameCollectables();
    return pCollectables && pCollectables->IsCollectionsShown();
}

bool OvOverlayNeighbours::IsPauseShown()
{
    return OvIsPauseShown();
}

std::string OvOverlayNeighbours::GetMiniGameName()
{
    return OvGetMiniGameName();
}

bool OvAdventureGame_OverlayManager::IsInGameScreenRefused()
{
    // Each source is consulted only if it exists, so with no application, overlay manager or game
    // manager the answer is false. Any single reason is enough to refuse.
    const OvApplicationInterface* pApp = OvGetApplication();
    if (pApp && pApp->GetRunState() != OV_RUN_STATE_RUNNING)
        return true;
    if (const OvAdventureGame_OverlayManager* pOverlay = Get())
        if (pOverlay->m_Overlays.IsPopupOpen() || pOverlay->m_Overlays.IsTutorialOpen() || pOverlay->IsFactOpen())
            return true;
    const OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // The act's end counts from when it is asked for: it may wait for a game's
    // result panel, and nothing opens between that panel and the end.
    return pGame && (pGame->m_bPlayerDead || pGame->m_bActEnding || pGame->m_bEndActRequested);
}

OvAdventureGame_OverlayManager* OvAdventureGame_OverlayManager::Get()
{
    // An empty slot, or one holding an object of another class, gives null, so callers have to
    // test the result.
    return dynamic_cast<OvAdventureGame_OverlayManager*>(g_pOverlayManagerSlot);
}

OvAdventureGame_OverlayManager::OvAdventureGame_OverlayManager()
{
    BuildTopics();
    m_iPriority = 10002;
    SetName(OV_OVERLAY_MANAGER_NAME);
}

OvAdventureGame_OverlayManager::~OvAdventureGame_OverlayManager()
{
    // Cleared only if it still points here, so a manager that has registered itself since is not
    // withdrawn by this one's destruction. Close makes the same test.
    if (OvGetScriptGameServices().m_pOverlay == this)
        OvGetScriptGameServices().m_pOverlay = nullptr;
    m_Facts.Shutdown();
    m_Overlays.Shutdown();
}

void OvAdventureGame_OverlayManager::BuildTopics()
{
    for (int32_t i = 0; i < OV_TUTORIAL_TOPICS - 1; ++i)
    {
        OvTutorialTopic& rTopic = m_aTopics[i];
        rTopic.m_Name = OvString(kTopics[i].m_pcName);
        rTopic.m_uiTitle = StringIdHash(kTopics[i].m_pcTitle);
        for (int32_t j = 0; j < 3; ++j)
        {
            rTopic.m_auiHints[j] = StringIdHash(kTopics[i].m_apcHints[j]);
            rTopic.m_auiPictures[j] = StringIdHash(kTopics[i].m_apcPictures[j]);
        }
        // With three pages each, these topics take the three-page branch in ShowTutorial.
        rTopic.m_iPages = 3;
    }
}

void OvAdventureGame_OverlayManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
    // The attribute is given the member's address, and Update passes the member's value on to the
    // screen every frame.
    if (pRoot)
        pRoot->AddAttribute("Force_Letterbox", MakeAttributeType(ATTR_TYPE_U32, 0, 0x7FFFFFFFu), &Force_Letterbox);
}

int OvAdventureGame_OverlayManager::CreateRuntimeData()
{
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
    return 1;
}

int OvAdventureGame_OverlayManager::Open()
{
    // Close leaves this flag set, so opening again does not join the update list twice. If there
    // is no application yet the flag stays false and a later Open tries again.
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    // Outside the join test, because Close clears this pointer and each new Open has to set it
    // again.
    OvGetScriptGameServices().m_pOverlay = this;
    return 1;
}

void OvAdventureGame_OverlayManager::Close()
{
    if (OvGetScriptGameServices().m_pOverlay == this)
        OvGetScriptGameServices().m_pOverlay = nullptr;
}

void OvAdventureGame_OverlayManager::SetNeighbours(OvOverlayNeighbours* pNeighbours)
{
    // Null restores the default neighbours, so Update and ShowMiniGameCard can use the pointer
    // without a test.
    m_pNeighbours = pNeighbours ? pNeighbours : &m_DefaultNeighbours;
}

// --- Update ------------------------------------------------------------------------------------------

void OvAdventureGame_OverlayManager::StepScreens()
{
    if (m_Overlays.m_bInitialised && m_Overlays.m_bLoaded)
    {
        // m_bHideOverlays is the switch and m_bKeepHidden follows it every frame once the package
        // is loaded, so a value written to m_bKeepHidden elsewhere lasts only until the next step.
        if (m_Overlays.m_bHideOverlays)
        {
            m_Overlays.HideScene();
            m_Overlays.m_bKeepHidden = 1;
        }
        else
            m_Overlays.m_bKeepHidden = 0;
    }
    else if (m_Overlays.m_bInitialised && !m_Overlays.m_bLoadPending && !m_bPackageRefused)
        m_Overlays.Start();
    // Two separate tests rather than an else, so a successful Init can be followed by Start in the
    // same update.
    if (!m_Facts.m_bInitialised)
        m_Facts.Init();
    if (m_Facts.m_bInitialised && !m_Facts.m_bLoaded && !m_Facts.m_bLoadPending)
        m_Facts.Start();
}

void OvAdventureGame_OverlayManager::RefusePackage()
{
    std::fprintf(stderr,
                 "OvAdventureGame_OverlayManager: the overlay package \"%s\" is missing or refused; the overlays stay "
                 "off\n",
                 m_Overlays.m_sLayoutPath.c_str());
    // Stops StepScreens from starting the package again after the Unload below, and keeps Update
    // from reporting it again. Reset does not clear it, so a refusal outlasts the act.
    m_bPackageRefused = true;
    m_Overlays.Unload();
}

bool OvAdventureGame_OverlayManager::IsRoomCovered()
{
    // A menu covers the room even when there is no overlay manager. The HUD manager steps its own
    // gate with this same answer.
    if (IsUiMenuScreenOpen())
        return true;
    const OvAdventureGame_OverlayManager* pManager = Get();
    if (!pManager)
        return false;
    const OvAdventureGame_Overlays& rOverlays = pManager->m_Overlays;
    // A fade that was asked for but could not start yet counts as cover too, since Fade records
    // the request before it checks whether it may show. The letterbox does not count.
    return rOverlays.m_bFadeShown || rOverlays.m_bFadeRequested || rOverlays.m_bTitleShown;
}

void OvAdventureGame_OverlayManager::Update()
{
    // Stepped before the screens update, so the gate sees the fade and title flags as the last
    // frame and the requests since then left them.
    m_RoomGate.Step(IsRoomCovered());
    StepScreens();
    // Comes after StepScreens, which is where a load is started, and before the scene check below,
    // which means something only for a loaded package.
    OvWaitForScreenPackage(m_Overlays);
    // A package that counts as loaded but has no scene is treated as missing or refused.
    if (m_Overlays.m_bLoaded && !m_bPackageRefused &&
        !OvVelaToolManager::GetSceneManager().FindScene(m_Overlays.m_uiSceneId))
        RefusePackage();

    m_Overlays.Update();
    m_Facts.Update();

    const float fDelta = RealFrameTime();
    if (m_bSaveIconShowing)
    {
        m_fSaveIconTime += fDelta;
        // Both conditions are needed. A hide asked for at 2 seconds takes effect on the first
        // update at or past 5 seconds, and one asked for at 8 seconds on the next update.
        if (m_bSaveIconHideAsked && m_fSaveIconTime >= kSaveIconSeconds)
        {
            m_Overlays.ShowSaveIcon(false);
            m_bSaveIconShowing = m_bSaveIconHideAsked = 0;
            m_fSaveIconTime = 0.0f;
        }
    }

    // Tests the same menu and gate conditions under which ShowObjectiveNotice holds a text, so a
    // replayed text is not put straight back on hold.
    if (m_uiHeldObjectiveText && !IsUiMenuScreenOpen() && m_RoomGate.IsOpen())
    {
        const uint32_t uiText = m_uiHeldObjectiveText;
        m_uiHeldObjectiveText = 0;
        ShowObjectiveNotice(uiText);
    }
    m_Overlays.RetryObjectiveText();
    // A notice seen for 4 seconds before a long pause still has 6 seconds left afterwards.
    if (m_bObjectiveTiming && !m_pNeighbours->IsCollectionsShown() && !m_pNeighbours->IsPauseShown())
    {
        m_fObjectiveTime += fDelta;
        if (m_fObjectiveTime >= kObjectiveSeconds)
        {
            m_Overlays.DropObjectiveNotice();
            m_bObjectiveTiming = 0;
        }
    }

    // The pop-up can close without going through this manager, so the mark is dropped here once
    // the screen reports it closed.
    if (m_bPopupFromService && !m_Overlays.m_bPopupOpen)
        m_bPopupFromService = 0;

    if (m_bTitleCallbackPending && !m_Overlays.m_bTitleShown)
    {
        // Cleared before the call, so a callback that shows another title can arm the flag again
        // without it being wiped afterwards.
        m_bTitleCallbackPending = 0;
        OvFirePropCallback(m_TitleScript, m_TitleFunction);
    }

    // Copied after the screen has updated, so a changed value first counts in the screen's next
    // update.
    m_Overlays.m_uiLetterBoxOverride = Force_Letterbox;

    // An open fact gives way to a menu, and ShowFact refuses new ones while the menu is up.
    if (IsUiMenuScreenOpen() && m_Facts.IsPopupOpen())
        m_Facts.Close();
}

// --- Fade, letterbox, titles -------------------------------------------------------------------------

void OvAdventureGame_OverlayManager::LetterBoxOut()
{
    // The request is withdrawn before the early return, so one still waiting is cancelled even
    // when no bars are up. The return keeps the closing animation from playing over nothing.
    m_Overlays.m_bLetterBoxRequested = 0;
    if (!m_Overlays.m_bLetterBoxShown)
        return;
    m_Overlays.m_bLetterBoxShown = 0;
    Scenes().ShowObject(kLetterBox, true);
    Scenes().PlayObjectLabels(kLetterBox, kAnimEnd, kAnimStart, kEased, true);
}

void OvAdventureGame_OverlayManager::FadeIn()
{
    m_Overlays.m_bFadeRequested = 0;
    if (!m_Overlays.m_bFadeShown)
        return;
    m_Overlays.m_bFadeShown = 0;
    // Fade(true) plays the same labels the other way round, so for the fade ANIM_START is the
    // covered state. The letterbox differs: there ANIM_START is where the bars end up when they
    // leave.
    Scenes().PlayObjectLabels(kFade, kAnimStart, kAnimEnd, kEased, true);
}

void OvAdventureGame_OverlayManager::Fade(bool bOn)
{
    if (!bOn)
    {
        FadeIn();
        return;
    }
    // Recorded even if the fade cannot show now because of a title, a menu or a mini-game.
    // IsRoomCovered reads it, and FadeIn withdraws it.
    m_Overlays.m_bFadeRequested = 1;
    if (m_Overlays.m_bFadeShown || m_Overlays.m_bTitleShown || IsUiMenuScreenOpen() || OvIsMiniGameRunning())
        return;
    m_Overlays.m_bFadeShown = 1;
    Scenes().PlayObjectLabels(kFade, kAnimEnd, kAnimStart, kEased, true);
}

void OvAdventureGame_OverlayManager::SetLetterBox(bool bOn)
{
    if (bOn)
        m_Overlays.ShowLetterBox();
    else
        LetterBoxOut();
}

void OvAdventureGame_OverlayManager::ShowTitles()
{
    m_Overlays.ShowTitles();
    // Update fires the callback once the title is no longer shown. If no title comes up at all,
    // that happens on the next update, so a script waiting for it is not left hanging.
    m_bTitleCallbackPending = 1;
}

void OvAdventureGame_OverlayManager::SetCallback(OvNodeBase* pScript, const char* pcFunction)
{
    // One script and function pair is kept, so a second call replaces the first. A null function
    // name is stored as an empty one.
    m_TitleScript.Set(pScript);
    m_TitleFunction = OvString(pcFunction ? pcFunction : "");
}

void OvAdventureGame_OverlayManager::SetHudCallback(uint32_t uiIndex, OvNodeBase* pScript, const char* pcFunction)
{
    // The index comes from scripts as well, so one outside the array is ignored.
    if (uiIndex >= uint32_t(OV_OVERLAY_CONTROLS))
        return;
    m_Overlays.m_aCallbacks[uiIndex].m_Script.Set(pScript);
    m_Overlays.m_aCallbacks[uiIndex].m_Function = OvString(pcFunction ? pcFunction : "");
}

// --- Tutorials, pop-ups, notice, save icon -----------------------------------------------------------

void OvAdventureGame_OverlayManager::ShowTutorial(const char* pcTopic)
{
    if (!m_bTutorialsOn || !pcTopic)
        return;
    // Makes the request independent of case: "movement" becomes "MOVEMENT" and matches the first
    // row. A name that matches no row shows nothing.
    OvString name(pcTopic);
    name.MakeUpper();
    for (int32_t i = 0; i < OV_TUTORIAL_TOPICS - 1; ++i)
    {
        const OvTutorialTopic& t = m_aTopics[i];
        if (std::strcmp(t.m_Name.GetCString(), name.GetCString()) != 0)
            continue;
        switch (t.m_iPages)
        {
        case 1:
            m_Overlays.ShowTutorial1(t.m_uiTitle, t.m_auiHints[0], t.m_auiPictures[0]);
            break;
        case 2:
            m_Overlays.ShowTutorial2(t.m_uiTitle, t.m_auiHints[0], t.m_auiPictures[0], t.m_auiHints[1],
                                     t.m_auiPictures[1]);
            break;
        case 3:
            m_Overlays.ShowTutorial3(t.m_uiTitle, t.m_auiHints[0], t.m_auiPictures[0], t.m_auiHints[1],
                                     t.m_auiPictures[1], t.m_auiHints[2], t.m_auiPictures[2]);
            break;
        default:
            break;
        }
        return;
    }
}

void OvAdventureGame_OverlayManager::TutorialsOff()
{
    // Under manual control the request is ignored and tutorials stay as they were.
    if (!m_bTutorialsOnManualControl)
        m_bTutorialsOn = 0;
}

void OvAdventureGame_OverlayManager::ShowPopup(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString,
                                               int32_t iLabel1, int32_t iLabel2)
{
    m_Overlays.ShowPopup(uiHeader, uiDescription, uiString, iLabel1, iLabel2);
    m_bPopupFromService = 1;
}

void OvAdventureGame_OverlayManager::ShowMessage(uint32_t uiHeader, uint32_t uiDescription, uint32_t uiString,
                                                 int32_t iLabel)
{
    m_Overlays.ShowMessage(uiHeader, uiDescription, uiString, iLabel);
    m_bPopupFromService = 1;
}

void OvAdventureGame_OverlayManager::ShowObjectiveNotice(uint32_t uiText)
{
    // With the bars or the fade up the notice is dropped, not held, and this applies to a held
    // text being replayed too.
    if (m_Overlays.m_bLetterBoxShown || m_Overlays.m_bFadeShown)
        return;
    if (IsUiMenuScreenOpen() || !m_RoomGate.IsOpen())
    {
        // Only one text is held, so a later request replaces it. Zero means that nothing is held.
        m_uiHeldObjectiveText = uiText;
        return;
    }
    m_Overlays.ShowObjectiveNotice(uiText);
    // Every new notice gets the full time, even when it replaces one that is still up.
    m_fObjectiveTime = 0.0f;
    m_bObjectiveTiming = 1;
}

void OvAdventureGame_OverlayManager::ShowSaveIcon(bool bShow)
{
    if (!bShow)
    {
        // Only noted here. Update takes the icon down once its minimum time has passed.
        m_bSaveIconHideAsked = 1;
        return;
    }
    m_bSaveIconShowing = 1;
    m_fSaveIconTime = 0.0f;
    m_Overlays.ShowSaveIcon(true);
}

void OvAdventureGame_OverlayManager::ShowMiniGameCard(int32_t iKind)
{
    // Every string key below starts with this name, so without one there is no card to build.
    const std::string name = m_pNeighbours->GetMiniGameName();
    if (name.empty())
        return;
    std::string title, body;
    switch (iKind)
    {
    // The instructions: for a game named "X" the keys run from "X_STRING01" to "X_STRING05". A
    // missing one is skipped without ending the search, so 01 and 03 alone still give two
    // paragraphs.
    case 0:
        title = SceneText(name + "_TITLE");
        for (int32_t i = 1; i <= 5; ++i)
        {
            const std::string text = SceneText(name + "_STRING0" + std::to_string(i));
            if (text.empty())
                continue;
            AppendBounded(body, text);
            AppendBounded(body, "\n\n");
        }
        break;
    case 1:
        title = SceneText("MINI_SUCCESS");
        body = SceneText(name + "_SUCCESS");
        break;
    case 2:
        title = SceneText("MINI_FAIL");
        body = SceneText(name + "_FAIL");
        break;
    default:
        break;
    }
    // An unknown kind arrives here with an empty title and body. The pointers belong to local
    // strings and are valid only until this method returns.
    m_Overlays.ShowCardText(title.c_str(), "", body.c_str(), 0);
}

// --- Pointer mode, facts -------------------------------------------------------------------------------

void OvAdventureGame_OverlayManager::EnterPointerMode()
{
    m_Overlays.BeginModalInput();
    // A plain flag, not a count: one LeavePointerMode clears it however many times the mode was
    // entered.
    g_bPointerMode = 1;
}

void OvAdventureGame_OverlayManager::LeavePointerMode()
{
    m_Overlays.EndModalInput();
    g_bPointerMode = 0;
}

void OvAdventureGame_OverlayManager::ShowCard(uint32_t uiTitle, uint32_t uiDescription, uint32_t uiPicture)
{
    m_Facts.ShowCard(uiTitle, uiDescription, uiPicture);
}

void OvAdventureGame_OverlayManager::ShowFact(const char* pcTitle, const char* pcDescription)
{
    // A fact asked for now is dropped, not queued. ShowCard has no such test.
    if (IsUiMenuScreenOpen() || m_Facts.IsPopupOpen())
        return;
    m_Facts.ShowFact(StringIdHash(pcTitle ? pcTitle : ""), StringIdHash(pcDescription ? pcDescription : ""));
}

void OvAdventureGame_OverlayManager::ShutdownFacts()
{
    m_Facts.Shutdown();
}

// --- Reset ---------------------------------------------------------------------------------------------

int OvAdventureGame_OverlayManager::Reset(OvMessage* pMessage)
{
    // The message is not read, so null will do. The letterbox and fade go through their usual
    // methods, which play the closing animations only if they are up.
    LetterBoxOut();
    FadeIn();
    // Goes straight to the screen, past the minimum display time that ShowSaveIcon(false) would
    // respect.
    m_Overlays.ShowSaveIcon(false);
    m_bSaveIconShowing = m_bSaveIconHideAsked = 0;
    m_fSaveIconTime = 0.0f;
    // The same label as start and end puts the notice back at the beginning of its entry animation
    // without playing it.
    Scenes().PlayObjectLabels(kPopupObjectives, kAnimInStart, kAnimInStart, kLinear, true);
    m_Overlays.m_bObjectiveShown = 0;
    m_bObjectiveTiming = 0;
    m_uiHeldObjectiveText = 0;
    // From here on, notices are held until the next act's room has been seen. The text held for
    // the ended act was dropped just above, so it cannot appear in the new one.
    m_RoomGate.Close();
    m_Overlays.m_bHideOverlays = 0;
    m_Overlays.m_bKeepHidden = 0;
    m_Overlays.SetObjectiveText(0);
    m_Overlays.ShowVehicleButtons(false, true);
    // Cleared so that the overlay controls do not call into scripts of the ended act.
    for (OvOverlayCallback& rCallback : m_Overlays.m_aCallbacks)
    {
        rCallback.m_Script.Clear();
        rCallback.m_Function = OvString("");
    }
    m_Overlays.m_iCursorMode = 0;
    Scenes().PlayObjectLabels(kCursor, kArrow, kArrow, kLinear, false);
    m_Overlays.HideTitle();
    // Without this the next Update would see the title gone and fire the ended act's callback.
    m_bTitleCallbackPending = 0;
    m_TitleScript.Clear();
    m_Overlays.ClosePopup(true);
    m_Facts.Close();
    return 1;
}

// --- Script methods ------------------------------------------------------------------------------------

namespace
{
using OverlayManager = OvAdventureGame_OverlayManager;

// These two wrappers take the script node type that Lua code passes and hand it on as the base
// pointer the manager's methods expect.
void OverlaySetCallback(OverlayManager* pManager, OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    pManager->SetCallback(pScript, pcFunction);
}
void OverlaySetHudCallback(OverlayManager* pManager, uint32_t uiSlot, OvSgLuaScriptNode* pScript,
                           const char* pcFunction)
{
    pManager->SetHudCallback(uiSlot, pScript, pcFunction);
}

void RegisterOverlayManagerMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_OVERLAY_MANAGER_NAME>(pState, "SetCallback", &OverlaySetCallback);
    OvLuaRegisterMemberForm<OV_OVERLAY_MANAGER_NAME>(pState, "SetHudCallback", &OverlaySetHudCallback);
    OvLuaRegisterMethod(pState, "ShowTitles", &OverlayManager::ShowTitles);
    OvLuaRegisterMethod(pState, "ShowTutorial", &OverlayManager::ShowTutorial);
    OvLuaRegisterMethod(pState, "ShowFact", &OverlayManager::ShowFact);
    OvLuaRegisterMethod(pState, "TutorialsOff", &OverlayManager::TutorialsOff);
}
// Carries the registration function to the Lua bindings. Nothing else here refers to that
// function, so without this object scripts would not get these methods.
const OvLuaClassMethods g_OverlayManagerMethods(OV_OVERLAY_MANAGER_NAME, &RegisterOverlayManagerMethods);
}  // namespace
