/*
 * Drives the stealth icon and the interaction prompt, which has a blue and a green version. The
 * show and hide calls set a flag and start an entry or exit animation; Update then does what has
 * to wait for an animation's end, restarting the icon loops and hiding the stealth icon once it
 * has played out. The prompt's version follows m_iInteractType, so SetInteractType has to come
 * before ShowInteractIcon. A show or hide request made while the scene is hidden leaves the shown
 * flags as they were, so it is not carried out later.
 */
#include "game/hud/OvAdventureGame_Hud.h"

#include "core/OvStringIdHash.h"
#include "ui/SceneManager.h"

// The position is the interaction type and the hashed name is its text id: type 2 gives CLIMB, 9
// gives COLLECT. Reordering the table would change the verbs, and moving FACT or COLLECT would
// also break the match with IsGreenType.
const char* const g_apcHudInteractNames[OV_HUD_INTERACT_TYPES] = {"NULL", "EXAMINE", "CLIMB", "PUSH",  "PICK_UP",
                                                                  "JUMP", "TALK",    "USE",   "FACT",  "COLLECT"};

namespace
{
const uint32_t kScene = StringIdHash("HUD");
const uint32_t kStealthAnimIn = StringIdHash("HUD\\STEALTH_ICON_ANIMIN");
const uint32_t kStealthKeys = StringIdHash("HUD\\STEALTH_ICON_KEYS");
const uint32_t kBlueAnim = StringIdHash("HUD\\INT_ANIM_BLU");
const uint32_t kBlueIcon = StringIdHash("HUD\\INT_ICON_BLUE");
const uint32_t kBlueString = StringIdHash("HUD\\STRING_BLU");
const uint32_t kGreenAnim = StringIdHash("HUD\\INT_ANIM__GREEN");
const uint32_t kGreenIcon = StringIdHash("HUD\\INT_ICON_GREEN");
const uint32_t kGreenString = StringIdHash("HUD\\STRING_GREEN");
const uint32_t kInteract = StringIdHash("HUD\\INTERACT");

const uint32_t kAnimInStart = StringIdHash("ANIMIN_START");
const uint32_t kAnimInEnd = StringIdHash("ANIMIN_END");
const uint32_t kLoopStart = StringIdHash("LOOP_START");
const uint32_t kLoopEnd = StringIdHash("LOOP_END");
const uint32_t kGreenLoopStart = StringIdHash("GREEN_LOOP_START");
const uint32_t kGreenLoopEnd = StringIdHash("GREEN_LOOP_END");
const uint32_t kYellowLoopStart = StringIdHash("YELLOW_LOOP_START");
const uint32_t kYellowLoopEnd = StringIdHash("YELLOW_LOOP_END");
const uint32_t kRedLoopStart = StringIdHash("RED_LOOP_START");
const uint32_t kRedLoopEnd = StringIdHash("RED_LOOP_END");
const uint32_t kNormalPos = StringIdHash("NORMALPOS");
const uint32_t kVessixPos = StringIdHash("VESSIXPOS");

constexpr int32_t kLinear = 0, kEased = 1;

SceneManager& Scenes()
{
    return SceneManager::Get();
}

bool IsGreenType(int32_t iType)
{
    return iType == 8 || iType == 9;
}

bool IsBlueType(int32_t iType)
{
    return iType >= 0 && iType <= 7;
}

// Indexes the table unchecked; SetInteractType has already refused values outside it.
uint32_t TextIdOfType(int32_t iType)
{
    return StringIdHash(g_apcHudInteractNames[iType]);
}

// A jump holds the label; a play runs from one label to the other.
void JumpTo(uint32_t uiElement, uint32_t uiLabel, bool bWithChildren)
{
    Scenes().PlayObjectLabels(uiElement, uiLabel, uiLabel, kLinear, bWithChildren);
}
}  // namespace

OvAdventureGame_Hud::~OvAdventureGame_Hud()
{
    DestructBase();
}

void OvAdventureGame_Hud::Init()
{
    m_sLayoutPath = OV_HUD_LAYOUT_PATH;
    m_uiSceneId = kScene;
    m_iStealthLevel = 0;
    m_uiStealthSegment = 0;
    m_iInteractType = OV_HUD_NO_TYPE;
    m_bInteractShown = 0;
    m_bStealthShown = 0;
    OvAdventureGame_VelaBase::Init();
}

void OvAdventureGame_Hud::Update()
{
    OvAdventureGame_VelaBase::Update();
    if (!m_bLoaded)
        return;
    // After an animated hide the flag is already 0 while the icon is still playing out, so it is
    // taken off the screen only when that animation has ended.
    if (m_bStealthShown)
        StepStealthLoop();
    else if (Scenes().IsObjectAnimationDone(kStealthAnimIn))
        Scenes().HideObject(kStealthAnimIn, true);
    if (m_bInteractShown && m_iInteractType != OV_HUD_NO_TYPE)
    {
        const uint32_t uiIcon = IsGreenType(m_iInteractType) ? kGreenIcon : kBlueIcon;
        if (Scenes().IsObjectAnimationDone(uiIcon))
            Scenes().PlayObjectLabels(uiIcon, kLoopStart, kLoopEnd, kLinear, true);
    }
}

// Picks the next stretch of the icon's timeline from the wanted level and the colour last reached,
// kept in m_uiStealthSegment. From green to level 2 the first run goes from GREEN_LOOP_END to
// RED_LOOP_START and records red; the next finds red and runs RED_LOOP_START to RED_LOOP_END,
// repeated while the level stays 2.
void OvAdventureGame_Hud::StepStealthLoop()
{
    // A changed level waits for the running stretch to end, so the colour changes at a label and
    // not in mid-loop.
    if (!Scenes().IsObjectAnimationDone(kStealthKeys))
        return;
    uint32_t uiFrom = 0, uiTo = 0, uiSegment = 0;
    switch (m_iStealthLevel)
    {
    case 0:
        // Falling back to level 0 needs no separate transition: from yellow, one run goes from
        // YELLOW_LOOP_START to GREEN_LOOP_END, and later runs loop in green.
        uiFrom = m_uiStealthSegment == kGreenLoopStart    ? kGreenLoopStart
                 : m_uiStealthSegment == kYellowLoopStart ? kYellowLoopStart
                                                          : kRedLoopStart;
        uiTo = kGreenLoopEnd;
        uiSegment = kGreenLoopStart;
        break;
    case 1:
        if (m_uiStealthSegment == kGreenLoopStart)
            uiFrom = kGreenLoopEnd, uiTo = kYellowLoopStart;
        else if (m_uiStealthSegment == kYellowLoopStart)
            uiFrom = kYellowLoopStart, uiTo = kYellowLoopEnd;
        else
            uiFrom = kRedLoopStart, uiTo = kYellowLoopEnd;
        uiSegment = kYellowLoopStart;
        break;
    case 2:
        if (m_uiStealthSegment == kGreenLoopStart)
            uiFrom = kGreenLoopEnd, uiTo = kRedLoopStart;
        else if (m_uiStealthSegment == kRedLoopStart)
            uiFrom = kRedLoopStart, uiTo = kRedLoopEnd;
        else
            uiFrom = kYellowLoopEnd, uiTo = kRedLoopStart;
        uiSegment = kRedLoopStart;
        break;
    default:
        return;   // no colour of its own: the running segment finishes and holds
    }
    Scenes().PlayObjectLabels(kStealthKeys, uiFrom, uiTo, kLinear, true);
    m_uiStealthSegment = uiSegment;
}

void OvAdventureGame_Hud::ShowStealthIcon(bool bShow, bool bInstant)
{
    if (int32_t(bShow) == m_bStealthShown || !m_bSceneShown)
        return;
    if (bShow)
    {
        Scenes().ShowObject(kStealthAnimIn, true);
        if (bInstant)
            JumpTo(kStealthAnimIn, kAnimInEnd, false);
        else
            Scenes().PlayObjectLabels(kStealthAnimIn, kAnimInStart, kAnimInEnd, kLinear, false);
        // The colour starts from the level it comes in at, not from wherever the
        // loops stopped when it went out (the red of a death before a restore).
        m_uiStealthSegment = m_iStealthLevel == 1   ? kYellowLoopStart
                             : m_iStealthLevel == 2 ? kRedLoopStart
                                                    : kGreenLoopStart;
        JumpTo(kStealthKeys, m_uiStealthSegment, true);
    }
    else if (bInstant)
    {
        Scenes().HideObject(kStealthAnimIn, true);
        // Rewound as well, so the hidden icon does not stay in its fully shown pose.
        JumpTo(kStealthAnimIn, kAnimInStart, false);
    }
    else
        Scenes().PlayObjectLabels(kStealthAnimIn, kAnimInEnd, kAnimInStart, kLinear, false);
    // Set at once even though an exit animation may just have begun; Update relies on it to stop
    // the colour loop and watch for the end.
    m_bStealthShown = bShow ? 1 : 0;
}

// Shows or hides the version that fits the current type and forgets the type when hiding, so the
// next prompt needs a new SetInteractType first. With no type set, a show draws nothing yet still
// counts as shown.
void OvAdventureGame_Hud::ShowInteractIcon(bool bShow, bool bInstant)
{
    if (int32_t(bShow) == m_bInteractShown || !m_bSceneShown)
        return;
    const bool bGreen = IsGreenType(m_iInteractType);
    const bool bNone = m_iInteractType == OV_HUD_NO_TYPE;
    const uint32_t uiMine = bGreen ? kGreenAnim : kBlueAnim;
    const uint32_t uiOther = bGreen ? kBlueAnim : kGreenAnim;
    if (bShow)
    {
        if (!bNone)
        {
            // The other version may still be playing out from an earlier prompt.
            Scenes().HideObject(uiOther, true);
            Scenes().ShowObject(uiMine, true);
            if (bInstant)
                JumpTo(uiMine, kAnimInEnd, true);
            else
                Scenes().PlayObjectLabels(uiMine, kAnimInStart, kAnimInEnd, kEased, true);
        }
    }
    else
    {
        if (bNone)
        {
            Scenes().HideObject(kBlueAnim, true);
            Scenes().HideObject(kGreenAnim, true);
        }
        else if (bInstant)
        {
            Scenes().HideObject(kBlueAnim, true);
            Scenes().HideObject(kGreenAnim, true);
            JumpTo(uiMine, kAnimInStart, true);
        }
        else
            Scenes().PlayObjectLabels(uiMine, kAnimInEnd, kAnimInStart, kEased, true);
        m_iInteractType = OV_HUD_NO_TYPE;
    }
    m_bInteractShown = bShow ? 1 : 0;
}

void OvAdventureGame_Hud::SetInteractType(int32_t iType)
{
    if (iType < 0 || iType >= OV_HUD_INTERACT_TYPES)
        return;   // callers pass Interact_Type 0 to 9 only
    // Both tests need the old type, so they come before the assignment. With a prompt up, 4 to 9
    // swaps blue for green; 4 to 7 stays blue and changes only the text.
    const bool bToGreen = m_bInteractShown && IsBlueType(m_iInteractType) && IsGreenType(iType);
    const bool bToBlue = m_bInteractShown && IsGreenType(m_iInteractType) && IsBlueType(iType);
    m_iInteractType = iType;
    const bool bGreen = IsGreenType(iType);
    Scenes().SetObjectTextId(bGreen ? kGreenString : kBlueString, TextIdOfType(iType));
    if (!bToGreen && !bToBlue)
        return;
    // Switch groups at once: the new prompt appears fully in.
    const uint32_t uiNew = bGreen ? kGreenAnim : kBlueAnim;
    Scenes().HideObject(bGreen ? kBlueAnim : kGreenAnim, true);
    Scenes().ShowObject(uiNew, true);
    JumpTo(uiNew, kAnimInEnd, true);
}

// Uses the blue version, as type 2 is a blue type. Unlike ShowInteractIcon it does not compare
// with the present state, so a repeated call starts the animation anew, and hiding leaves the type
// as it was.
void OvAdventureGame_Hud::ShowClimbIcon(bool bShow, bool bInstant)
{
    // The verb is set also while the scene is away (the act's intro hides it):
    // a prompt left up then comes back with the scene, and its caller does not
    // ask again while the climb stands, so it must read "CLIMB", not the verb
    // of the object in focus before.
    if (bShow)
        SetInteractType(2);
    if (!m_bSceneShown)
        return;
    if (bShow)
    {
        Scenes().ShowObject(kBlueAnim, true);
        Scenes().HideObject(kGreenAnim, true);
        if (bInstant)
            JumpTo(kBlueAnim, kAnimInEnd, true);
        else
            Scenes().PlayObjectLabels(kBlueAnim, kAnimInStart, kAnimInEnd, kEased, true);
    }
    else if (bInstant)
    {
        Scenes().HideObject(kBlueAnim, true);
        JumpTo(kBlueAnim, kAnimInStart, true);
    }
    else
        Scenes().PlayObjectLabels(kBlueAnim, kAnimInEnd, kAnimInStart, kEased, true);
    m_bInteractShown = bShow ? 1 : 0;
}

void OvAdventureGame_Hud::SetInteractPosition(bool bVehicle)
{
    // Moves the INTERACT element alone; its children are left out so that a prompt's own animation
    // is not disturbed.
    JumpTo(kInteract, bVehicle ? kVessixPos : kNormalPos, false);
}
