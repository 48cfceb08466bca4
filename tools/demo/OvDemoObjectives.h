#pragma once
// The demo's objectives: each act's objectives file, one objective (its title
// the act's own, so the notice at the act's start tells which act runs) with
// three sub-objectives: the card box, the item wheel and the two terminals that
// end the act. The intro script adds it to the global list once its letterbox
// has gone, so the objective notice shows. The episode's pause screen package's string table carries
// the objectives' titles (the notice's and the pause screen's panel's texts).
//
// Thread: any. Errors: false with a message.
#include <string>

inline constexpr const char* kDemoObjectivesFile = "Data/Episode_1/VelaTool/Objectives/Episode1_Act1.EMO";
inline constexpr const char* kDemoObjectiveId = "DEMO_OBJ_EXPLORE";
// The objective state the act's end sets (met).
inline constexpr int kDemoObjectiveComplete = 3;
inline constexpr const char* kDemoObjectiveTitle = "DEMO_OBJ_EXPLORE_TITLE";
inline constexpr int kDemoSubObjectiveCount = 3;
inline constexpr const char* kDemoSubObjectiveIds[kDemoSubObjectiveCount] = {"DEMO_OBJ_FIND_CARD", "DEMO_OBJ_OPEN_WHEEL",
                                                                            "DEMO_OBJ_TERMINALS"};
inline constexpr const char* kDemoPausePackage = "Data/Episode_1/VelaTool/Objectives/Pause";
// The objectives' titles as the pause package's string table holds them: act 1's
// objective, then the sub-objectives'.
inline constexpr const char* kDemoObjectiveTexts[1 + kDemoSubObjectiveCount] = {
    "Explore the room", "Find the card box", "Open the item wheel", "Solve the circuit and the assembly maze"};
// Acts 2 and 3 title the same objective in their own words (the string ids and texts).
inline constexpr const char* kDemoLaterActTitles[2] = {"DEMO_OBJ_ACT2_TITLE", "DEMO_OBJ_ACT3_TITLE"};
inline constexpr const char* kDemoLaterActTexts[2] = {"Act 2: Search the room again",
                                                      "Act 3: Search the room a last time"};

// The mini-game script's function the card box's volume calls as the player
// walks in: finding the card meets the first sub-objective.
inline constexpr const char* kDemoCardFoundFunction = "CardFound";

// The script below the player's actor: the wheel's opening calls its
// InventoryOpened, which meets the wheel's sub-objective.
inline constexpr const char* kDemoWheelScriptName = "Demo_WheelScript";
inline constexpr const char* kDemoWheelScriptFile = "Data/Episode_1/Scripts/Demo_Wheel.lua";

// The act's (1 to 3) objectives file's text.
std::string OvDemoObjectivesText(int iAct = 1);
// The intro script's closing lines that add the objective.
std::string OvDemoObjectivesScriptText();
// The mini-game script's kDemoCardFoundFunction.
std::string OvDemoCardFoundScriptText();
// The wheel script's text.
std::string OvDemoWheelScriptText();
// Writes the objectives files, the wheel script and the pause package under the root.
bool OvDemoWriteObjectives(const std::string& root, std::string& rError);
