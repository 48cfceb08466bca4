#include "tools/demo/OvDemoScripts.h"

#include <cstdio>

#include "tools/demo/OvDemoEpisode.h"
#include "tools/demo/OvDemoObjectives.h"

namespace
{
// The intro script's first lines: the accumulation switch's event, triggered
// through its instance (the image's first); without it the intro runs on.
// The player starts in a stealth area: it sneaks, and the radar shows. The
// script keeps no hold on the actor (the collection gives its reference back),
// so the act's nodes go when the act does.
std::string StealthAreaScriptText()
{
    return std::string("local function EnterStealthArea()\n    local player = FindNodeByName(\"") +
           kDemoPlayerActorName +
           ":0\")\n    if player then player:SetAttr(\"StealthArea\", 1) end\nend\nEnterStealthArea()\n"
           "collectgarbage()\n";
}

std::string AccumulateSwitchScriptText()
{
    return std::string("local accumulateSwitch = FindNodeByName(\"") + kDemoAccumulateSwitchName +
           ":0\")\nif accumulateSwitch then accumulateSwitch:Trigger() end\n";
}

// The intro script's first lines: acts 2 and 3 stop act 1's line and start their own.
std::string SpeechScriptText()
{
    return "local act = GetAct()\n"
           "if act == 2 or act == 3 then\n"
           "    local first = FindNodeByName(\"Demo_Speech_Cue:0\")\n"
           "    if first then\n"
           "        first:StopTrigger()\n"
           "        first:DisableNode()\n"
           "    end\n"
           "    local own = FindNodeByName(\"Demo_Speech_Cue\" .. act .. \":0\")\n"
           "    if own then own:Trigger() end\n"
           "end\n";
}

// The intro script's text: black at once, back after a second, then a short
// letterboxed stretch and a second's gap (the objective notice, which follows,
// is refused under the fade and the letterbox). A saved game (a checkpoint, a
// death's retry, CONTINUE) resumes the act without it: the saved script globals
// come back only once every script is idle, and until then a solved terminal
// would open again.
std::string IntroScriptText()
{
    char acText[320];
    std::snprintf(acText, sizeof(acText),
                  "if not IsLoadingSavedGame() then\n    CutToFade()\n    Wait(%.1f)\n    HideFade()\n"
                  "    ShowLetterBox()\n    Wait(%.1f)\n    HideLetterBox()\n    Wait(1.0)\nend\n",
                  double(kDemoIntroFadeSeconds), double(kDemoIntroLetterBoxSeconds));
    return acText;
}

// The examine script: the interaction asks the player, through the decision
// manager's global, whether to open the box; looking inside brings the letterbox
// in for a close look of kDemoLookInsideSeconds, then takes it away, and the
// player has the camera and the controls back. The node runs one call at a
// time: a new interaction drops a look still running, so it takes its bars away first.
std::string ExamineScriptText()
{
    char acLook[160];
    std::snprintf(acLook, sizeof(acLook),
                  "global function LookInside()\n    ShowLetterBox()\n    Wait(%.1f)\n    HideLetterBox()\nend\n",
                  double(kDemoLookInsideSeconds));
    return std::string("global function Interact()\n"
                       "    HideLetterBox()\n"
                       "    local me = FindNodeByName(\"") +
           kDemoExamineScriptName +
           ":0\")\n"
           "    if g_OvAdventureGame_DecisionManager and me then\n"
           "        g_OvAdventureGame_DecisionManager:AddOption(\"DEMO_BOX\", \"DEMO_LEAVE\", me, \"LeaveTheBox\")\n"
           "        g_OvAdventureGame_DecisionManager:AddOption(\"DEMO_BOX\", \"DEMO_LOOK\", me, \"LookInside\")\n"
           "        g_OvAdventureGame_DecisionManager:Start()\n"
           "    end\n"
           "end\n"
           "global function LeaveTheBox() HideLetterBox() end\n" +
           acLook;
}
}  // namespace

bool OvDemoWriteActScripts(const std::filesystem::path& root, std::string& rError)
{
    return OvDemoWriteTextFile(root / kDemoIntroScriptFile,
                               SpeechScriptText() + StealthAreaScriptText() + AccumulateSwitchScriptText() +
                                   IntroScriptText() + OvDemoObjectivesScriptText(),
                               rError) &&
           OvDemoWriteTextFile(root / kDemoExamineScriptFile, ExamineScriptText(), rError);
}
