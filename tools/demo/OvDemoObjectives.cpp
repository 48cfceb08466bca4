/*
 * Writes the objectives data and the Lua lines that move it on. The ids tie the parts together:
 * each objectives file names an objective and its title's string id, the scripts set states by the
 * same ids, and the pause package's table turns the title ids into text. A change to an id or
 * title has to reach all three.
 */
#include "tools/demo/OvDemoObjectives.h"

#include <filesystem>

#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvUiMiniGameCards.h"
#include "tools/pack/OvUiPausePackage.h"

namespace fs = std::filesystem;

std::string OvDemoObjectivesText(int iAct)
{
    std::string text = "<?xml version=\"1.0\"?>\n<ObjectivesEditor>\n<Objectives>\n<Objective>\n<ID>";
    text += kDemoObjectiveId;
    text += "</ID>\n<TitleHash>";
    // Acts 2 and 3 take entries 0 and 1 of the later titles; any other number falls back to act
    // 1's title, so the index never leaves the array.
    text += iAct >= 2 && iAct <= 3 ? kDemoLaterActTitles[iAct - 2] : kDemoObjectiveTitle;
    text += "</TitleHash>\n<DefaultState>ACTIVE</DefaultState>\n"
            "<Hints>\n<Hint>Look round the room.</Hint>\n</Hints>\n<SubObjectives>\n";
    for (const char* pcId : kDemoSubObjectiveIds)
    {
        text += "<Objective>\n<ID>";
        text += pcId;
        text += "</ID>\n<TitleHash>";
        text += std::string(pcId) + "_TITLE";
        text += "</TitleHash>\n<DefaultState>ACTIVE</DefaultState>\n</Objective>\n";
    }
    text += "</SubObjectives>\n</Objective>\n</Objectives>\n</ObjectivesEditor>\n";
    return text;
}

std::string OvDemoObjectivesScriptText()
{
    // A card taken in an earlier play of the act leaves its box put away (disabled)
    // when the act loads: the "find the card" step is done then, so it shows ticked.
    const std::string met = ", " + std::to_string(kDemoObjectiveComplete) + ")\n";
    // The objective is added first, so that its sub-objective exists when the state is set. A
    // missing box is skipped, and only one that reports 0 from IsEnabled counts as found.
    return std::string("AddGlobalObjective(\"") + kDemoObjectiveId +
           "\")\n"
           "local box = FindNodeByName(\"" +
           kDemoCardBoxName + ":0\")\nif box and box:IsEnabled() == 0 then\n    SetGlobalObjectiveState(\"" +
           kDemoSubObjectiveIds[0] + "\"" + met +
           "end\n";
}

std::string OvDemoCardFoundScriptText()
{
    return std::string("global function ") + kDemoCardFoundFunction + "()\n    SetGlobalObjectiveState(\"" +
           kDemoSubObjectiveIds[0] + "\", " + std::to_string(kDemoObjectiveComplete) + ")\nend\n";
}

std::string OvDemoWheelScriptText()
{
    // The function name is fixed by the wheel, which calls InventoryOpened on opening; each
    // further opening just sets the same state again.
    return std::string("global function InventoryOpened()\n    SetGlobalObjectiveState(\"") + kDemoSubObjectiveIds[1] +
           "\", " + std::to_string(kDemoObjectiveComplete) + ")\nend\n";
}

// Stops at the first file that fails and leaves those already written in place.
bool OvDemoWriteObjectives(const std::string& root, std::string& rError)
{
    if (!OvDemoWriteTextFile(fs::path(root) / kDemoWheelScriptFile, OvDemoWheelScriptText(), rError))
        return false;
    for (int32_t iAct = 1; iAct <= kDemoActCount; ++iAct)
        if (!OvDemoWriteTextFile(fs::path(root) / OvDemoActFile(kDemoObjectivesFile, iAct), OvDemoObjectivesText(iAct),
                                 rError))
            return false;
    std::vector<std::pair<std::string, std::string>> titles = {{kDemoObjectiveTitle, kDemoObjectiveTexts[0]}};
    // Text 0 belongs to the objective itself, hence the 1 + i: for i = 2, DEMO_OBJ_TERMINALS_TITLE
    // gets text 3, the circuit and maze line. The \"_TITLE\" ending must match the one the
    // objectives text appends.
    for (int i = 0; i < kDemoSubObjectiveCount; ++i)
        titles.emplace_back(std::string(kDemoSubObjectiveIds[i]) + "_TITLE", kDemoObjectiveTexts[1 + i]);
    for (int i = 0; i < 2; ++i)
        titles.emplace_back(kDemoLaterActTitles[i], kDemoLaterActTexts[i]);
    // The mini-game cards take their texts from the same table.
    for (auto& string : OvMiniGameCardStrings())
        titles.push_back(std::move(string));
    return OvWriteUiScreenPackage(OvMakePauseScreenDesc(titles), (fs::path(root) / kDemoPausePackage).string(), rError);
}
