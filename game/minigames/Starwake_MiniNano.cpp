/*
 * Runs a puzzle in which the player turns a wheel of coloured catalysts in 45 degree steps beside
 * two rotating rings of molecules. A molecule that comes within reach of a catalyst takes its
 * colour, and the round is won when the colour counts meet every condition. ApplyPreset fills a
 * setup copy of the rings, Start copies it to the live rings, and play recolours only the live
 * ones. The state methods carry the round through m_iState, while m_iPhase orders arrival, running
 * and explosion within play. UpdateDisplay draws the board and also advances the ring angles.
 */
#include "game/minigames/Starwake_MiniNano.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniNanoIds.h"
#include "runtime/OvGameNeighbours.h"
#include "ui/CObjectEntry.h"
#include "ui/KeyFrame.h"
#include "ui/OvAdventureGame_VelaControl.h"
#include "ui/SceneManager.h"

namespace
{
// The format must take exactly one unsigned. snprintf cuts at 63 characters and still terminates,
// so a longer name would hash to a different id without any error.
std::string Name(const char* pcFormat, unsigned uiNumber)
{
    char acBuffer[64];
    std::snprintf(acBuffer, sizeof(acBuffer), pcFormat, uiNumber);
    return acBuffer;
}

uint32_t Hash(const std::string& text)
{
    return StringIdHash(text.c_str());
}

// Elements of the screen are hashed with the MINIGAME_NANO prefix, labels and textures without it;
// mixing the two gives a different id. Indices run from 0 and names from 1, so ring 1, slot 11
// becomes MOL_212.
NanoElementIds MakeIds()
{
    NanoElementIds d{};
    const std::string e = "MINIGAME_NANO\\";
    d.m_uiScene = StringIdHash("MINIGAME_NANO");
    d.m_uiBtnOff = StringIdHash("BTN_OFF");
    d.m_uiBtnOn = StringIdHash("BTN_ON");
    d.m_uiPressStart = StringIdHash("PRESS_START");
    d.m_uiPressEnd = StringIdHash("PRESS_END");
    for (unsigned r = 0; r < 2; ++r)
        d.m_auiRings[r] = Hash(e + Name("RING%02u", r + 1));
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned m = 0; m < 3; ++m)
            d.m_auiRuleMolecules[r][m] = Hash(e + Name("RULE%02u", r + 1) + Name("_MOL%02u", m + 1));
    for (unsigned r = 0; r < 3; ++r)
        d.m_auiRules[r] = Hash(e + Name("RULE%02u", r + 1));
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned i = 0; i < 2; ++i)
            d.m_auiRuleIcons[r][i] = Hash(e + Name("RULE%02u", r + 1) + Name("_ICON%02u", i + 1));
    // The order follows the operator numbers in Compare: 0 for none, 1 for equal, up to 6 for less
    // or equal. The two must change together.
    const char* const apcIcons[7] = {"nano_rule_none.tga",    "nano_rule_equal.tga",         "nano_rule_not_equal.tga",
                                     "nano_rule_greater.tga", "nano_rule_greater_equal.tga", "nano_rule_less.tga",
                                     "nano_rule_less_equal.tga"};
    for (unsigned i = 0; i < 7; ++i)
        d.m_auiRuleIconTextures[i] = StringIdHash(apcIcons[i]);
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned j = 0; j < 12; ++j)
            d.m_auiMoleculeImages[r][j] = Hash(e + Name("TMOL_%u", r + 1) + Name("%02u", j + 1));
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned j = 0; j < 12; ++j)
            d.m_auiMolecules[r][j] = Hash(e + Name("MOL_%u", r + 1) + Name("%02u", j + 1));
    d.m_uiAnimInStart = StringIdHash("ANIMIN_START");
    d.m_uiAnimInEnd = StringIdHash("ANIMIN_END");
    d.m_uiExplodeStart = StringIdHash("EXPLODE_START");
    d.m_uiExplodeEnd = StringIdHash("EXPLODE_END");
    d.m_uiFlashLoopStart = StringIdHash("FLASHLOOP_START");
    d.m_uiFlashLoopEnd = StringIdHash("FLASHLOOP_END");
    for (unsigned k = 0; k < 8; ++k)
        d.m_auiCatalystSlots[k] = Hash(e + Name("CATALYST%02u", k + 1));
    d.m_uiCatalysts = Hash(e + "CATALYSTS");
    for (unsigned s = 0; s < 9; ++s)
        d.m_auiPositions[s] = Hash(Name("POS%02u", s + 1));
    for (unsigned k = 0; k < 8; ++k)
        d.m_auiCatalystImages[k] = Hash(e + Name("CAT%02u", k + 1));
    for (unsigned t = 0; t < 3; ++t)
        d.m_auiMeetingPoints[t] = Hash(e + Name("CAT_TARGET%02u", t + 1));
    d.m_uiTurnRedStart = StringIdHash("TURNRED_START");
    d.m_uiTurnRedEnd = StringIdHash("TURNRED_END");
    d.m_uiFlashStart = StringIdHash("FLASH_START");
    d.m_uiFlashEnd = StringIdHash("FLASH_END");
    d.m_uiBomb = StringIdHash("bomb.tga");
    // Index 0, 1 and 2 give CENTREMOL_06, CENTREMOL_08 and CENTREMOL_10, so m_iCentreMolecule is
    // an index and not the number in the name.
    for (unsigned c = 0; c < 3; ++c)
        d.m_auiCentreMolecules[c] = Hash(e + Name("CENTREMOL_%02u", 6 + 2 * c));
    d.m_uiLoopStart = StringIdHash("LOOP_START");
    d.m_uiLoopEnd = StringIdHash("LOOP_END");
    d.m_uiCompleteStart = StringIdHash("COMPLETE_START");
    d.m_uiCompleteEnd = StringIdHash("COMPLETE_END");
    d.m_uiOn = StringIdHash("ON");
    d.m_uiOff = StringIdHash("OFF");
    d.m_uiBackground = Hash(e + "ENV_BG");
    d.m_auiBackgroundLabels[0] = StringIdHash("BG_LAB");
    d.m_auiBackgroundLabels[1] = StringIdHash("BG_SKARN");
    for (unsigned i = 0; i < 4; ++i)
        d.m_auiAmbientLoops[i] = Hash(e + Name("ANIMBAR_SET%02u", i + 1));
    d.m_auiAmbientLoops[4] = Hash(e + "CHIPS_RIGHT");
    d.m_auiAmbientLoops[5] = Hash(e + "CHIPS_LEFT");
    d.m_auiAmbientOnce[0] = Hash(e + "BTM_DOTS");
    d.m_auiAmbientOnce[1] = Hash(e + "SKARNMANLOGO");
    for (unsigned i = 0; i < 11; ++i)
        d.m_auiAmbientOnce[2 + i] = Hash(e + Name("STRINGANIM%02u", i + 1));
    d.m_uiGameRules = Hash(e + "GAMERULES");
    for (unsigned i = 0; i < 4; ++i)
        d.m_auiRulesPictures[i] = Hash(Name("gamerules_game%02u.tga", i + 1));
    d.m_auiButtons[0] = Hash(e + "BTN_TOP");
    d.m_auiButtons[1] = Hash(e + "BTN_BTM");
    for (unsigned c = 0; c < 7; ++c)
        d.m_auiCatalystTextures[c] = Hash(Name("cat_colour%02u.tga", c + 1));
    for (unsigned c = 0; c < 7; ++c)
        d.m_auiMoleculeTextures[c] = Hash(Name("mol_colour%02u.tga", c + 1));
    return d;
}

SceneManager& Scenes()
{
    return SceneManager::Get();
}

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kInputDelay = 0.5f;   // the shared screen input delay, seconds
// Kept squared so that CatalystStep needs no square root: a catalyst and a molecule touch when
// their centres are 3 layout units apart or less.
constexpr float kTouchDistanceSquared = 9.0f;

// Button positions and polygon bounds relative to them, layout units.
constexpr float kButtonPositions[2][2] = {{943.8f, 177.3f}, {920.6f, 304.5f}};
// Fourteen x, y pairs for each button, the same 14 that Init passes to SetPolygonBound.
constexpr float kButtonBounds[2][28] = {
    {-29.3f, -45.0f, -17.5f, -43.9f, -0.1f, -25.7f, 13.9f, -2.0f,  22.1f, 28.4f,  22.1f, 53.2f,  15.8f, 62.8f,
     0.6f,   62.5f,  -4.2f,  52.0f,  -5.2f, 27.9f,  -12.5f, 5.3f, -25.0f, -14.7f, -35.8f, -24.8f, -37.8f, -35.2f},
    {24.5f, -51.9f, 37.9f, -46.2f, 39.4f, -35.7f, 29.9f,  -12.7f, 16.3f,  6.8f,  -0.6f, 22.9f, -34.7f, 39.7f,
     -45.5f, 36.1f, -49.2f, 24.4f, -46.2f, 15.7f, -18.3f, 2.6f,   -1.4f, -12.2f, 9.1f,  -29.2f, 14.5f, -44.8f}};

// One preset: the catalysts and molecules it sets, slot:colour, -1 ending a list.
struct PresetMolecule
{
    int32_t m_iSlot, m_iColour, m_bVolatile;
};
// A ring list has room for seven entries. Some presets already use six molecules and the end mark,
// so a longer list needs a larger array.
struct Preset
{
    int32_t m_iRulesPicture;
    int32_t m_iCentreMolecule;
    int32_t m_aiActiveCatalysts[4];
    int32_t m_aiCatalystColours[8];   // -1 keeps the colour
    PresetMolecule m_aRings[2][7];
    float m_afSpeeds[2];
    NanoRuleCondition m_aConditions[2];
    uint32_t m_uiConditionCount;
};

// Entries left out of a list are filled with zeros, which would read as slot 0 switched on with
// colour 0. The negative slot stops ApplyPreset before it gets to them.
constexpr PresetMolecule kEnd = {-1, 0, 0};
// Easy (and Tutorial, with rules picture 3), Medium, Hard.
constexpr Preset kPresets[3] = {
    {0, 0, {0, 2, 4, 6}, {4, -1, 5, 3, -1, -1, 6, -1},
     {{{1, 3, 0}, {2, 3, 0}, {3, 4, 0}, kEnd}, {{6, 6, 0}, {8, 3, 0}, {10, 6, 0}, kEnd}},
     {-1.0f, 0.5f}, {{4, 6, 0, 3, 0}}, 1},
    {1, 1, {0, 1, 3, 6}, {4, 5, -1, 1, -1, -1, 1, -1},
     {{{0, 2, 0}, {2, 3, 0}, {3, 3, 0}, {5, 5, 0}, {6, 2, 0}, {7, 2, 0}, kEnd},
      {{2, 6, 0}, {4, 5, 0}, {5, 6, 0}, {6, 5, 0}, {10, 1, 0}, kEnd}},
     {0.6f, -0.6f}, {{4, 1, 0, 3, 0}, {5, 4, 0, 1, 0}}, 2},
    {2, 2, {0, 3, 4, 6}, {4, -1, -1, 3, 6, -1, 1, -1},
     {{{0, 6, 0}, {4, 3, 0}, {6, 2, 0}, {8, 4, 0}, {11, 2, 0}, kEnd},
      {{0, 1, 0}, {3, 6, 0}, {6, 4, 0}, {7, 3, 1}, {9, 4, 0}, {10, 6, 0}, kEnd}},
     {0.5f, -0.75f}, {{4, 6, 3, 3, 3}, {5, 1, 0, 1, 0}}, 2},
};

void InitRing(NanoMoleculeRing& rRing, float fRadius)
{
    rRing.m_fAngle = 0.0f;
    rRing.m_fSpeed = 0.0f;
    rRing.m_fRadius = fRadius;
    rRing.m_pMolecules = std::make_unique<NanoMolecule[]>(NANO_MOLECULE_COUNT);
    rRing.m_fCentreX = 647.0f;
    rRing.m_fCentreY = 367.0f;
    rRing.m_uiActive = 1;
    rRing.m_uiMoleculeCount = NANO_MOLECULE_COUNT;
}

// Ring 0 is the outer one. With the wheel centred on (792, 222) and a radius of 77, its position 6
// lies at (715, 222), about 160 units from the ring centre, and position 5 near (738, 276), about
// 128 units away. Radii of 162 and 130 bring both within the 3 unit reach, so moving a centre or
// changing a radius can end all contact.
std::unique_ptr<NanoMoleculeRing[]> MakeRings()
{
    auto pRings = std::make_unique<NanoMoleculeRing[]>(NANO_RING_COUNT);
    InitRing(pRings[0], 162.0f);
    InitRing(pRings[1], 130.0f);
    return pRings;
}

void SetRotation(uint32_t uiId, float fDegrees)
{
    if (KeyFrame* pState = Scenes().EditObjectRenderState(uiId))
    {
        pState->m_fRotation = fDegrees * kDegreesToRadians;
        // A ring is a group: its slots are drawn through the group's transform,
        // which an edited state does not recompute by itself.
        if (CObjectEntry* pObject = Scenes().FindObject(uiId))
            pObject->UpdateTransform();
    }
}

// An element's turn that its animations leave alone: a molecule image plays
// its slot's animations along with it, whose keys would set it back to the
// ring's turn every frame.
void HoldRotation(uint32_t uiId, float fDegrees)
{
    CObjectEntry* pObject = Scenes().FindObject(uiId);
    if (!pObject)
        return;
    // Set only when the bit is missing, because UpdateDisplay comes through here for each molecule
    // image on every call.
    if (!(pObject->m_ucChannelMask & UI_CHANNEL_ROTATION))
        pObject->SetChannelMask(UI_CHANNEL_ROTATION);
    SetRotation(uiId, fDegrees);
}

bool Done(uint32_t uiId)
{
    return Scenes().IsObjectAnimationDone(uiId);
}
}  // namespace

// Filled during static initialisation, so a static object in another source file can't count on
// these ids being ready in its constructor.
const NanoElementIds g_NanoIds = MakeIds();

// The script table is registered from its own file, which nothing else references.
Starwake_MiniNano::Starwake_MiniNano()
{
    OvLinkMiniNanoBindings();
}

Starwake_MiniNano::~Starwake_MiniNano() = default;

// --- Set-up -----------------------------------------------------------------------------------

void Starwake_MiniNano::Init()
{
    OvAdventureGame_MiniGameBase::Init();
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    // Without a manager, or with an episode below 1, the layout comes from the first episode's
    // folder.
    const OvString folder = pGame && pGame->GetEpisode() >= 1 ? pGame->GetEpisodeDataFolder(pGame->GetEpisode())
                                                              : OvDefaultEpisodeDataFolder(1);
    m_sLayoutPath = std::string(folder.GetCString()) + NANO_LAYOUT_FOLDER;
    m_uiSceneId = g_NanoIds.m_uiScene;

    // The control index carries the meaning: HandleInput, OnSelect and OnActivate take 0 as the
    // top button and 1 as the bottom one, so the ids, positions and bounds must keep that order.
    AllocControls(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        auto* pButton = new UI_Button(g_NanoIds.m_auiButtons[i]);
        pButton->m_uiLabelA = g_NanoIds.m_uiPressStart;
        pButton->m_uiLabelB = g_NanoIds.m_uiPressEnd;
        pButton->m_uiLabelC = g_NanoIds.m_uiPressEnd;
        pButton->m_fPosX = kButtonPositions[i][0];
        pButton->m_fPosY = kButtonPositions[i][1];
        pButton->SetPolygonBound(kButtonBounds[i], 14);
        m_ppControls[i] = pButton;
    }

    // Colours 0 to 2 come up twice as often as 3 to 6.
    m_pCatalysts = std::make_unique<NanoCatalyst[]>(NANO_CATALYST_COUNT);
    // ApplyPreset later overwrites a colour only where its table holds 0 or more, so a catalyst
    // marked -1 keeps the colour it already had, at first the one drawn here.
    for (uint32_t k = 0; k < NANO_CATALYST_COUNT; ++k)
        m_pCatalysts[k].m_uiColour = uint32_t(OvMiniGameRand() % 10) % 7;
    m_fCatalystCentreX = 792.0f;
    m_fCatalystCentreY = 222.0f;
    m_fCatalystRadius = 77.0f;
    m_uiCatalystCount = NANO_CATALYST_COUNT;

    // Two separate sets: presets write the setup rings and Apply recolours the live ones. A new
    // round can therefore begin with the setup colours and not with those the last round left
    // behind.
    m_pSetupRings = MakeRings();
    m_pRings = MakeRings();
}

void Starwake_MiniNano::Shutdown()
{
    m_pRings.reset();
    m_pSetupRings.reset();
    OvAdventureGame_MiniGameBase::Shutdown();
}

// Lets a preset or a reset arrive before Init has run, or after Shutdown has freed the rings.
// Running Init again replaces the arrays and draws new catalyst colours, so it is skipped while
// they exist.
void Starwake_MiniNano::EnsureInitialised()
{
    if (!m_bInitialised || !HasArrays())
        Init();
}

void Starwake_MiniNano::ResetConditions()
{
    EnsureInitialised();
    m_Conditions.clear();
}

// A difficulty outside the range changes nothing. Tutorial takes the easy board and differs only
// in its rules picture. Ring changes reach play at the next Start, but catalysts and conditions
// have no setup copy, so a call during a round changes those at once.
void Starwake_MiniNano::ApplyPreset(int32_t iDifficulty)
{
    if (iDifficulty < NanoDifficulty_Easy || iDifficulty > NanoDifficulty_Tutorial)
        return;
    EnsureInitialised();
    // The value is used as the index, so Easy, Medium and Hard must stay 0, 1 and 2.
    const Preset& p = kPresets[iDifficulty == NanoDifficulty_Tutorial ? 0 : iDifficulty];
    m_iDifficulty = iDifficulty;
    m_iRulesPicture = iDifficulty == NanoDifficulty_Tutorial ? 3 : p.m_iRulesPicture;
    m_iCentreMolecule = p.m_iCentreMolecule;
    m_Conditions.clear();
    for (uint32_t k = 0; k < NANO_CATALYST_COUNT; ++k)
    {
        m_pCatalysts[k].m_uiActive = 0;
        if (p.m_aiCatalystColours[k] >= 0)
            m_pCatalysts[k].m_uiColour = uint32_t(p.m_aiCatalystColours[k]);
    }
    for (int32_t k : p.m_aiActiveCatalysts)
        m_pCatalysts[k].m_uiActive = 1;
    for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
    {
        NanoMoleculeRing& rRing = m_pSetupRings[r];
        for (uint32_t j = 0; j < rRing.m_uiMoleculeCount; ++j)
            rRing.m_pMolecules[j].m_uiActive = 0;
        for (const PresetMolecule& m : p.m_aRings[r])
        {
            if (m.m_iSlot < 0)
                break;
            NanoMolecule& rMolecule = rRing.m_pMolecules[m.m_iSlot];
            rMolecule.m_uiActive = 1;
            rMolecule.m_uiColour = uint32_t(m.m_iColour);
            if (m.m_bVolatile)
                rMolecule.m_uiVolatile = 1;
        }
        rRing.m_fSpeed = p.m_afSpeeds[r];
    }
    for (uint32_t i = 0; i < p.m_uiConditionCount; ++i)
        m_Conditions.push_back(p.m_aConditions[i]);
}

// --- Frame ------------------------------------------------------------------------------------

void Starwake_MiniNano::Start()
{
    OvAdventureGame_MiniGameBase::Start();
    m_iSelection = m_iPreviousSelection = 0;
    if (!HasArrays())
        return;
    // Only what a round or a preset can change is copied. Centre, radius and molecule count stay
    // as they are, since InitRing gave both sets the same values.
    for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
    {
        const NanoMoleculeRing& rSetup = m_pSetupRings[r];
        NanoMoleculeRing& rLive = m_pRings[r];
        rLive.m_uiActive = rSetup.m_uiActive;
        rLive.m_fSpeed = rSetup.m_fSpeed;
        rLive.m_fAngle = 0.0f;
        for (uint32_t j = 0; j < NANO_MOLECULE_COUNT; ++j)
        {
            rLive.m_pMolecules[j].m_uiVolatile = rSetup.m_pMolecules[j].m_uiVolatile;
            rLive.m_pMolecules[j].m_uiActive = rSetup.m_pMolecules[j].m_uiActive;
            rLive.m_pMolecules[j].m_uiColour = rSetup.m_pMolecules[j].m_uiColour;
        }
    }
    // Succeed and an explosion both clear this flag. Unless it is set again here, the wheel would
    // stay hidden and touch nothing in the next round.
    m_bCatalystsEnabled = 1;
    // Angle 0 belongs with the wheel's first frame, chosen just below. Resetting one without the
    // other would put the contact test out of step with the picture.
    m_fCatalystAngle = 0.0f;
    // A label id of 0 names no label, which puts an element on its first frame.
    Scenes().PlayObjectLabels(g_NanoIds.m_uiCatalysts, 0, 0, 0, false);
    for (uint32_t uiId : g_NanoIds.m_auiMeetingPoints)
        Scenes().PlayObjectLabels(uiId, 0, 0, 0, false);
    BeginModalInput();
    PlaySound(NANO_SOUND_AMBIENCE, 1);
}

void Starwake_MiniNano::Stop()
{
    OvAdventureGame_MiniGameBase::Stop();
    EndModalInput();
}

void Starwake_MiniNano::UpdateStarting()
{
    // Returning here leaves m_iState alone, so the set-up can be tried again on a later update.
    // Once it goes through, the last line moves on to Playing, and the entrance animations are
    // started once per round.
    if (!m_bLoaded || !HasArrays())
        return;
    for (uint32_t uiId : g_NanoIds.m_auiMeetingPoints)
        Scenes().ShowObject(uiId, true);
    if (m_iRulesPicture >= 0 && m_iRulesPicture < 4)
        Scenes().SetObjectTexture(g_NanoIds.m_uiGameRules, g_NanoIds.m_auiRulesPictures[m_iRulesPicture]);
    // UpdatePlaying holds this phase until the entrance animations have ended; the rings turn and
    // the catalysts act only in the Running phase.
    m_iPhase = NanoPhase_Arriving;
    for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
    {
        if (!m_pRings[r].m_uiActive)
            continue;
        for (uint32_t j = 0; j < NANO_MOLECULE_COUNT; ++j)
            if (m_pRings[r].m_pMolecules[j].m_uiActive)
                Scenes().PlayObjectLabels(g_NanoIds.m_auiMolecules[r][j], g_NanoIds.m_uiAnimInStart,
                                          g_NanoIds.m_uiAnimInEnd, 0, true);
    }
    // One centre picture is lit and the others are put out. An index outside 0 to 2 leaves all
    // three on the OFF label.
    for (int32_t c = 0; c < 3; ++c)
    {
        const uint32_t uiLabel = c == m_iCentreMolecule ? g_NanoIds.m_uiOn : g_NanoIds.m_uiOff;
        Scenes().PlayObjectLabels(g_NanoIds.m_auiCentreMolecules[c], uiLabel, uiLabel, 0, true);
    }
    // Only two backgrounds exist: any other environment shows neither.
    if (m_iEnvironment == 0 || m_iEnvironment == 1)
    {
        const uint32_t uiLabel = g_NanoIds.m_auiBackgroundLabels[m_iEnvironment];
        Scenes().ShowObject(g_NanoIds.m_uiBackground, true);
        Scenes().PlayObjectLabels(g_NanoIds.m_uiBackground, uiLabel, uiLabel, 0, true);
    }
    else
        Scenes().HideObject(g_NanoIds.m_uiBackground, true);
    m_iState = OvMiniGameState_Playing;
}

void Starwake_MiniNano::HandleInput()
{
    // The pointer may be over no control at all, while the pad always needs a button to start
    // from, so -1 becomes 0 on that path.
    if (g_bPointerMode)
        m_iSelection = FindControlUnderPointer();
    else
    {
        if (m_iSelection == -1)
            m_iSelection = 0;
        if (m_fCountdown <= 0.0f)
        {
            // Down works only from the top button and up only from the bottom one, so the choice
            // does not wrap round.
            if (IsPadDown() && m_iSelection == 0)
            {
                m_iSelection = 1;
                m_fCountdown = kInputDelay;
            }
            else if (IsPadUp() && m_iSelection == 1)
            {
                m_iSelection = 0;
                m_fCountdown = kInputDelay;
            }
        }
    }
    // A press is not held back by m_fCountdown here. It only restarts the delay, which puts off
    // the next pad move.
    if (m_iSelection >= 0 && IsAcceptPressed(false))
    {
        OnActivate(m_iSelection);
        m_fCountdown = kInputDelay;
    }
}

void Starwake_MiniNano::OnSelect(int32_t iIndex)
{
    if (iIndex == 0 || iIndex == 1)
        Scenes().PlayObjectLabels(g_NanoIds.m_auiButtons[iIndex], g_NanoIds.m_uiBtnOff, g_NanoIds.m_uiBtnOn, 0, true);
}

void Starwake_MiniNano::OnDeselect(int32_t iIndex)
{
    if (iIndex == 0 || iIndex == 1)
        Scenes().PlayObjectLabels(g_NanoIds.m_auiButtons[iIndex], g_NanoIds.m_uiBtnOn, g_NanoIds.m_uiBtnOff, 0, true);
}

void Starwake_MiniNano::OnActivate(int32_t iIndex)
{
    if (iIndex != 0 && iIndex != 1)
        return;
    // Positive angles run clockwise, since CatalystStep adds the sine to x and takes the cosine
    // from y. The top button thus turns the wheel anticlockwise and the bottom one clockwise.
    Turn(iIndex == 0 ? -45.0f : 45.0f);
    if (iIndex < m_iControlCount && m_ppControls[iIndex])
        m_ppControls[iIndex]->PlayFull();
}

// Keeps the wheel's angle within 0 to 360, both ends allowed. It moves in exact multiples of 45,
// so the division gives a whole position: 315 + 45 stays at 360, which is position 8 and label
// POS09, while 360 + 45 wraps to 45, which is position 1.
void Starwake_MiniNano::Turn(float fDelta)
{
    int32_t iOld = int32_t(m_fCatalystAngle) / 45;
    m_fCatalystAngle += fDelta;
    if (m_fCatalystAngle > 360.0f)
        m_fCatalystAngle -= 360.0f;
    else if (m_fCatalystAngle < 0.0f)
        m_fCatalystAngle += 360.0f;
    // Positions 0 and 8 are the same place under two labels. Turning back from 0 gives 315,
    // position 7, so the start is changed to 8 and the wheel plays POS09 to POS08. Going on from
    // 360 to 45, the start becomes 0 and it plays POS01 to POS02. Without the swap the animation
    // would run across seven positions.
    const int32_t iNew = int32_t(m_fCatalystAngle) / 45;
    // The ring animates the short way across the 0/360 seam.
    if (iOld == 0 && iNew == 7)
        iOld = 8;
    else if (iOld == 8 && iNew == 1)
        iOld = 0;
    PlaySound(NANO_SOUND_TURN, 1);
    if (iOld >= 0 && iOld <= 8 && iNew >= 0 && iNew <= 8)
        Scenes().PlayObjectLabels(g_NanoIds.m_uiCatalysts, g_NanoIds.m_auiPositions[iOld],
                                  g_NanoIds.m_auiPositions[iNew], 0, false);
}

// Asks about each slot of an active ring, even one with no active molecule, because Apply plays
// the explosion on all of them.
bool Starwake_MiniNano::MoleculesAnimating() const
{
    for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
        if (m_pRings[r].m_uiActive)
            for (uint32_t uiId : g_NanoIds.m_auiMolecules[r])
                if (!Done(uiId))
                    return true;
    return false;
}

void Starwake_MiniNano::UpdatePlaying()
{
    if (!HasArrays())
        return;
    for (uint32_t uiId : g_NanoIds.m_auiAmbientLoops)
        if (Done(uiId))
            Scenes().PlayObjectLabelsLooped(uiId, g_NanoIds.m_uiLoopStart, g_NanoIds.m_uiLoopEnd,
                                            g_NanoIds.m_uiLoopStart, 0, 1, true);
    for (uint32_t uiId : g_NanoIds.m_auiAmbientOnce)
        if (Done(uiId))
            Scenes().PlayObjectLabels(uiId, g_NanoIds.m_uiLoopStart, g_NanoIds.m_uiLoopEnd, 0, true);
    // On average one update in 200 plays a beep. The cast keeps the offset within 0 to 2, and the
    // three beep sounds must have consecutive ids.
    if (OvMiniGameRand() % 200 == 0)
        PlaySound(NANO_SOUND_BACKGROUND_BEEP1 + int32_t(uint32_t(OvMiniGameRand()) % 3), 0);

    // Arriving gives way to Running once the entrance animations are done, and Exploding ends in
    // Fail in the same way. This comes before CatalystStep, so an explosion begun in this update
    // is looked at in the next one at the earliest. The return keeps CheckRules from turning a
    // lost round into a win.
    if (m_iPhase != NanoPhase_Running && !MoleculesAnimating())
    {
        if (m_iPhase == NanoPhase_Arriving)
            m_iPhase = NanoPhase_Running;
        else if (m_iPhase == NanoPhase_Exploding)
        {
            Fail();
            return;
        }
    }
    // Turn changes m_fCatalystAngle at once while the picture is still moving, so contact waits
    // for the wheel's animation. Otherwise a molecule could be recoloured by a catalyst that has
    // not arrived on the screen.
    if (m_iPhase == NanoPhase_Running && m_bCatalystsEnabled && Done(g_NanoIds.m_uiCatalysts))
        CatalystStep();
    // An exploding board is lost whatever the colours say.
    if (m_iPhase != NanoPhase_Exploding && CheckRules())
        Succeed();
}

// Gives the catalyst's place in steps of 45 degrees clockwise from the top. The remainder folds
// 360 onto 0: catalyst 5 gives (5 + 7) % 8 = 4 at 315 degrees and (5 + 8) % 8 = 5 at 360.
uint32_t Starwake_MiniNano::CatalystPosition(uint32_t uiCatalyst) const
{
    const uint32_t uiStep = uint32_t(int32_t(m_fCatalystAngle) / 45);
    return (uiCatalyst + uiStep) % 8;
}

// Positions 4, 5 and 6 are the wheel's bottom, lower left and left, the side facing the rings. The
// other positions have no marker and return 0, which Apply tests before it plays a label.
uint32_t Starwake_MiniNano::MeetingPoint(uint32_t uiPosition)
{
    switch (uiPosition)
    {
    case 4:
        return g_NanoIds.m_auiMeetingPoints[2];
    case 5:
        return g_NanoIds.m_auiMeetingPoints[1];
    case 6:
        return g_NanoIds.m_auiMeetingPoints[0];
    default:
        return 0;
    }
}

// Slot j sits at j times the slot angle plus the ring's own angle, so in a ring of 12 at angle 0,
// slot 3 is at 90 degrees, right of the centre. Catalysts are placed the same way in steps of 45
// degrees. Once Apply has set off an explosion, the outer loop does not go on to the next ring.
void Starwake_MiniNano::CatalystStep()
{
    for (uint32_t r = 0; r < NANO_RING_COUNT && m_iPhase == NanoPhase_Running; ++r)
    {
        NanoMoleculeRing& rRing = m_pRings[r];
        const float fSlotAngle = 360.0f / float(rRing.m_uiMoleculeCount);
        for (uint32_t j = 0; j < rRing.m_uiMoleculeCount; ++j)
        {
            NanoMolecule& rMolecule = rRing.m_pMolecules[j];
            if (!rMolecule.m_uiActive)
                continue;
            const float t = (fSlotAngle * float(j) + rRing.m_fAngle) * kDegreesToRadians;
            const float fX = rRing.m_fCentreX + rRing.m_fRadius * std::sin(t);
            const float fY = rRing.m_fCentreY - rRing.m_fRadius * std::cos(t);
            bool bTouching = false;
            for (uint32_t k = 0; k < m_uiCatalystCount && !bTouching; ++k)
            {
                if (!m_pCatalysts[k].m_uiActive)
                    continue;
                const float u = (45.0f * float(k) + m_fCatalystAngle) * kDegreesToRadians;
                const float fDX = m_fCatalystCentreX + m_fCatalystRadius * std::sin(u) - fX;
                const float fDY = m_fCatalystCentreY - m_fCatalystRadius * std::cos(u) - fY;
                // The fastest preset ring turns 1 degree per update, which moves a molecule at
                // radius 162 by about 2.8 units. The stretch within reach is some 4.7 units long,
                // so a contact is not stepped over between two updates.
                if (fDX * fDX + fDY * fDY > kTouchDistanceSquared)
                    continue;
                bTouching = true;
                // Only the step into contact counts. A molecule can stay within reach for several
                // updates, and without the stored flag each of them would play the sound and apply
                // the catalyst again. The flag clears when no active catalyst is in reach.
                if (!rMolecule.m_uiTouching)
                    Apply(r, j, k);
            }
            rMolecule.m_uiTouching = bTouching ? 1 : 0;
        }
    }
}

void Starwake_MiniNano::Apply(uint32_t uiRing, uint32_t uiSlot, uint32_t uiCatalyst)
{
    PlaySound(NANO_SOUND_MEET, 1);
    NanoMolecule& rMolecule = m_pRings[uiRing].m_pMolecules[uiSlot];
    const NanoCatalyst& rCatalyst = m_pCatalysts[uiCatalyst];
    const uint32_t uiPoint = MeetingPoint(CatalystPosition(uiCatalyst));
    // One volatile partner is enough, and the molecule then keeps its colour. Clearing
    // m_bCatalystsEnabled makes UpdateDisplay hide the wheel, and UpdatePlaying fails the round
    // once the explosion animations started here have ended.
    if (rMolecule.m_uiVolatile || rCatalyst.m_uiVolatile)
    {
        m_iPhase = NanoPhase_Exploding;
        m_bCatalystsEnabled = 0;
        if (uiPoint)
            Scenes().PlayObjectLabels(uiPoint, g_NanoIds.m_uiTurnRedStart, g_NanoIds.m_uiTurnRedEnd, 0, true);
        for (const auto& ring : g_NanoIds.m_auiMolecules)
            for (uint32_t uiId : ring)
                Scenes().PlayObjectLabels(uiId, g_NanoIds.m_uiExplodeStart, g_NanoIds.m_uiExplodeEnd, 0, true);
        return;
    }
    if (uiPoint)
        Scenes().PlayObjectLabels(uiPoint, g_NanoIds.m_uiFlashStart, g_NanoIds.m_uiFlashEnd, 0, true);
    rMolecule.m_uiColour = rCatalyst.m_uiColour;
}

// An operator of 0, or one above 6, passes whatever the counts are, so a condition can leave one
// of its two comparisons unused.
bool Starwake_MiniNano::Compare(uint32_t uiOperator, uint32_t a, uint32_t b)
{
    switch (uiOperator)
    {
    case 1:
        return a == b;
    case 2:
        return a != b;
    case 3:
        return a > b;
    case 4:
        return a >= b;
    case 5:
        return a < b;
    case 6:
        return a <= b;
    default:
        return true;
    }
}

// Each condition compares the count of A with B, then B with C, over both rings together. With
// operators 3 and 1 and counts 4, 2 and 2, 4 > 2 and 2 == 2 both pass; one more molecule of colour
// B makes 3 == 2 fail. An empty list is no win. UpdatePlaying also asks while molecules arrive, so
// a board that already fits is won without a move.
bool Starwake_MiniNano::CheckRules() const
{
    if (m_Conditions.empty() || !m_pRings)
        return false;
    // Colours come from scripts unchecked, so each count scans the rings.
    const auto count = [this](uint32_t uiColour) {
        uint32_t n = 0;
        for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
            for (uint32_t j = 0; j < m_pRings[r].m_uiMoleculeCount; ++j)
            {
                const NanoMolecule& m = m_pRings[r].m_pMolecules[j];
                // An inactive slot still holds a colour, so it has to be filtered out here.
                // Volatile molecules do not count towards a rule either.
                n += m.m_uiActive && !m.m_uiVolatile && m.m_uiColour == uiColour;
            }
        return n;
    };
    for (const NanoRuleCondition& c : m_Conditions)
    {
        const uint32_t uiB = count(c.m_uiColourB);
        if (!Compare(c.m_uiOperator1, count(c.m_uiColourA), uiB) || !Compare(c.m_uiOperator2, uiB, count(c.m_uiColourC)))
            return false;
    }
    return true;
}

// UpdateFinishing waits for the COMPLETE animation started here. m_iPhase is left alone, so rings
// that were running go on turning behind the centre picture.
void Starwake_MiniNano::Succeed()
{
    if (m_iCentreMolecule >= 0 && m_iCentreMolecule < 3)
        Scenes().PlayObjectLabels(g_NanoIds.m_auiCentreMolecules[m_iCentreMolecule], g_NanoIds.m_uiCompleteStart,
                                  g_NanoIds.m_uiCompleteEnd, 0, true);
    m_iResult = OvMiniGameResult_Success;
    m_iState = OvMiniGameState_Finishing;
    for (uint32_t uiId : g_NanoIds.m_auiMeetingPoints)
        Scenes().HideObject(uiId, true);
    m_bCatalystsEnabled = 0;
}

void Starwake_MiniNano::Fail()
{
    m_iResult = OvMiniGameResult_Fail;
    m_iState = OvMiniGameState_Finishing;
}

void Starwake_MiniNano::UpdateFinishing()
{
    const bool bCentre = m_iCentreMolecule >= 0 && m_iCentreMolecule < 3;
    const uint32_t uiCentre = bCentre ? g_NanoIds.m_auiCentreMolecules[m_iCentreMolecule] : 0;
    // Any result but success moves straight on. For an exploded board UpdatePlaying has already
    // waited out the animation.
    if (m_iResult != OvMiniGameResult_Success)
    {
        m_iState = OvMiniGameState_Result;
        return;
    }
    if (bCentre && !Done(uiCentre))
    {
        if (const CObjectEntry* pCentre = Scenes().FindObject(uiCentre))
        {
            // A blip plays when an update finds the animation on exactly one of these frames:
            // frame 75 is index 2 and plays NANO_SOUND_BLIP1 + 2. The five blip sounds must
            // therefore have consecutive ids.
            static constexpr uint32_t kBlipFrames[5] = {45, 60, 75, 90, 105};
            for (int32_t i = 0; i < 5; ++i)
                if (pCentre->m_uiFrame == kBlipFrames[i])
                    PlaySound(NANO_SOUND_BLIP1 + i, 0);
        }
        return;
    }
    // Reached when the centre animation is done, or at once when m_iCentreMolecule names no
    // picture. UpdateResult then waits for the loop begun here.
    PlaySound(NANO_SOUND_SUCCESS, 0);
    if (bCentre)
        Scenes().PlayObjectLabels(uiCentre, g_NanoIds.m_uiLoopStart, g_NanoIds.m_uiLoopEnd, 0, true);
    m_iState = OvMiniGameState_Result;
}

void Starwake_MiniNano::UpdateResult()
{
    // A win waits until the centre loop has played through, then starts it again so that the
    // picture is still moving when the attempt ends. A fail or an abort skips both the wait and
    // the base's step.
    if (m_iResult == OvMiniGameResult_Success)
    {
        OvAdventureGame_MiniGameBase::UpdateResult();
        const bool bCentre = m_iCentreMolecule >= 0 && m_iCentreMolecule < 3;
        const uint32_t uiCentre = bCentre ? g_NanoIds.m_auiCentreMolecules[m_iCentreMolecule] : 0;
        if (bCentre && !Done(uiCentre))
            return;
        if (bCentre)
            Scenes().PlayObjectLabels(uiCentre, g_NanoIds.m_uiLoopStart, g_NanoIds.m_uiLoopEnd, 0, true);
    }
    if (m_iResult == OvMiniGameResult_Success || m_iResult == OvMiniGameResult_Fail ||
        m_iResult == OvMiniGameResult_Aborted)
        EndAttempt(true);
}

// --- Drawing ----------------------------------------------------------------------------------

void Starwake_MiniNano::Update()
{
    // The base goes first so that the drawing sees any state it changed. The display is refreshed
    // in every state, not just during play.
    OvAdventureGame_MiniGameBase::Update();
    if (HasArrays())
        UpdateDisplay();
}

// Sends the whole board to the scene on each call. Ring speed is in degrees per call and is not
// scaled by time, so calling this twice in one update would double the speed at which the rings
// turn.
void Starwake_MiniNano::UpdateDisplay()
{
    SceneManager& s = Scenes();
    if (m_bCatalystsEnabled)
    {
        s.ShowObject(g_NanoIds.m_uiCatalysts, false);
        for (uint32_t k = 0; k < NANO_CATALYST_COUNT; ++k)
        {
            if (m_pCatalysts[k].m_uiActive)
                s.ShowObject(g_NanoIds.m_auiCatalystSlots[k], true);
            else
                s.HideObject(g_NanoIds.m_auiCatalystSlots[k], true);
            // Colours come from scripts unchecked: one without a texture keeps the last.
            if (m_pCatalysts[k].m_uiColour < NANO_COLOUR_COUNT)
                s.SetObjectTexture(g_NanoIds.m_auiCatalystImages[k],
                                   g_NanoIds.m_auiCatalystTextures[m_pCatalysts[k].m_uiColour]);
        }
    }
    else
        s.HideObject(g_NanoIds.m_uiCatalysts, true);

    for (uint32_t r = 0; r < NANO_RING_COUNT; ++r)
    {
        NanoMoleculeRing& rRing = m_pRings[r];
        if (rRing.m_uiActive)
        {
            s.ShowObject(g_NanoIds.m_auiRings[r], true);
            SetRotation(g_NanoIds.m_auiRings[r], rRing.m_fAngle);
            // The rings stand still while molecules arrive or explode. CatalystStep reads this
            // same angle, so the picture and the contact test move together.
            if (m_iPhase == NanoPhase_Running)
                rRing.m_fAngle += rRing.m_fSpeed;
        }
        else
            s.HideObject(g_NanoIds.m_auiRings[r], true);
        for (uint32_t j = 0; j < NANO_MOLECULE_COUNT; ++j)
        {
            const NanoMolecule& m = rRing.m_pMolecules[j];
            const uint32_t uiMolecule = g_NanoIds.m_auiMolecules[r][j];
            const uint32_t uiImage = g_NanoIds.m_auiMoleculeImages[r][j];
            if (m.m_uiActive)
                s.ShowObject(uiMolecule, true);
            else
                s.HideObject(uiMolecule, true);
            // The bomb picture takes precedence over the colour, which the molecule still holds.
            if (m.m_uiVolatile)
                s.SetObjectTexture(uiImage, g_NanoIds.m_uiBomb);
            else if (m.m_uiColour < NANO_COLOUR_COUNT)
                s.SetObjectTexture(uiImage, g_NanoIds.m_auiMoleculeTextures[m.m_uiColour]);
            // Started only in Running. UpdatePlaying leaves the other phases when no molecule is
            // animating, so a loop restarted there could keep a round from ever beginning or from
            // ending after an explosion.
            if (m_iPhase == NanoPhase_Running && Done(uiMolecule))
                s.PlayObjectLabels(uiMolecule, g_NanoIds.m_uiFlashLoopStart, g_NanoIds.m_uiFlashLoopEnd, 0, true);
            // The image stays upright while its ring turns.
            HoldRotation(uiImage, -rRing.m_fAngle);
        }
    }

    // Mode 1 is asked for only in play with a control selected. Comparing with the current mode
    // first avoids setting it again on every update.
    const int32_t iCursor = m_iState == OvMiniGameState_Playing && m_iPreviousSelection >= 0 ? 1 : 0;
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (pOverlay && pOverlay->m_Overlays.m_iCursorMode != iCursor)
        pOverlay->SetCursorMode(iCursor);
}
