#pragma once
// The demo's objectives: the acts' objectives file (the same for each act), one objective with two
// sub-objectives, which the intro script adds to the global list once its
// letterbox has gone, so the objective notice shows; and the episode's pause
// screen package, whose string table carries the objectives' titles (the
// notice's and the pause screen's panel's texts).
//
// Thread: any. Errors: false with a message.
#include <string>

inline constexpr const char* kDemoObjectivesFile = "Data/Episode_1/VelaTool/Objectives/Episode1_Act1.EMO";
inline constexpr const char* kDemoObjectiveId = "DEMO_OBJ_EXPLORE";
// The objective state the act's end sets (met).
inline constexpr int kDemoObjectiveComplete = 3;
inline constexpr const char* kDemoObjectiveTitle = "DEMO_OBJ_EXPLORE_TITLE";
inline constexpr const char* kDemoSubObjectiveIds[2] = {"DEMO_OBJ_FIND_CARD", "DEMO_OBJ_OPEN_WHEEL"};
inline constexpr const char* kDemoPausePackage = "Data/Episode_1/VelaTool/Objectives/Pause";
// The objectives' titles as the pause package's string table holds them.
inline constexpr const char* kDemoObjectiveTexts[3] = {"Explore the room", "Find the card box",
                                                      "Open the item wheel"};

// The mini-game script's function the card box's volume calls as the player
// walks in: finding the card meets the first sub-objective.
inline constexpr const char* kDemoCardFoundFunction = "CardFound";

// The objectives file's text.
std::string OvDemoObjectivesText();
// The intro script's closing lines that add the objective.
std::string OvDemoObjectivesScriptText();
// The mini-game script's kDemoCardFoundFunction.
std::string OvDemoCardFoundScriptText();
// Writes the objectives file and the pause package under the root.
bool OvDemoWriteObjectives(const std::string& root, std::string& rError);
