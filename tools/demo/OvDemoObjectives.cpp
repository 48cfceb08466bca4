#include "tools/demo/OvDemoObjectives.h"

#include <filesystem>
#include <fstream>

#include "tools/demo/OvDemoCollectables.h"
#include "tools/demo/OvDemoEpisode.h"
#include "tools/pack/OvUiMiniGameCards.h"
#include "tools/pack/OvUiPausePackage.h"

namespace fs = std::filesystem;

std::string OvDemoObjectivesText()
{
    std::string text = "<?xml version=\"1.0\"?>\n<ObjectivesEditor>\n<Objectives>\n<Objective>\n<ID>";
    text += kDemoObjectiveId;
    text += "</ID>\n<TitleHash>";
    text += kDemoObjectiveTitle;
    text += "</TitleHash>\n<DefaultState>ACTIVE</DefaultState>\n"
            "<Hints>\n<Hint>Look round the room.</Hint>\n</Hints>\n<SubObjectives>\n";
    const char* apcStates[2] = {"ACTIVE", "LOCKED"};
    for (int i = 0; i < 2; ++i)
    {
        text += "<Objective>\n<ID>";
        text += kDemoSubObjectiveIds[i];
        text += "</ID>\n<TitleHash>";
        text += std::string(kDemoSubObjectiveIds[i]) + "_TITLE";
        text += "</TitleHash>\n<DefaultState>";
        text += apcStates[i];
        text += "</DefaultState>\n</Objective>\n";
    }
    text += "</SubObjectives>\n</Objective>\n</Objectives>\n</ObjectivesEditor>\n";
    return text;
}

std::string OvDemoObjectivesScriptText()
{
    // The notice is refused under the fade and the letterbox, so it comes after them.
    // A card taken in an earlier play of the act leaves its box put away (disabled)
    // when the act loads: the "find the card" step is done then, so it shows ticked.
    return std::string("Wait(1.0)\nAddGlobalObjective(\"") + kDemoObjectiveId +
           "\")\n"
           "local box = FindNodeByName(\"" +
           kDemoCardBoxName + ":0\")\nif box and box:IsEnabled() == 0 then\n    SetGlobalObjectiveState(\"" +
           kDemoSubObjectiveIds[0] + "\", " + std::to_string(kDemoObjectiveComplete) + ")\nend\n";
}

std::string OvDemoCardFoundScriptText()
{
    return std::string("global function ") + kDemoCardFoundFunction + "()\n    SetGlobalObjectiveState(\"" +
           kDemoSubObjectiveIds[0] + "\", " + std::to_string(kDemoObjectiveComplete) + ")\nend\n";
}

bool OvDemoWriteObjectives(const std::string& root, std::string& rError)
{
    for (int32_t iAct = 1; iAct <= kDemoActCount; ++iAct)
    {
        const fs::path path = fs::path(root) / OvDemoActFile(kDemoObjectivesFile, iAct);
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary);
        out << OvDemoObjectivesText();
        if (!out.flush())
        {
            rError = "cannot write " + path.string();
            return false;
        }
    }
    std::vector<std::pair<std::string, std::string>> titles = {
        {kDemoObjectiveTitle, kDemoObjectiveTexts[0]},
        {std::string(kDemoSubObjectiveIds[0]) + "_TITLE", kDemoObjectiveTexts[1]},
        {std::string(kDemoSubObjectiveIds[1]) + "_TITLE", kDemoObjectiveTexts[2]}};
    // The mini-game cards take their texts from the same table.
    for (auto& string : OvMiniGameCardStrings())
        titles.push_back(std::move(string));
    return OvWriteUiScreenPackage(OvMakePauseScreenDesc(titles), (fs::path(root) / kDemoPausePackage).string(), rError);
}
