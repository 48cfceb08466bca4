#pragma once
// OvDemoEffects: the act's project entries for its scene effects: the god rays
// under the warm light, the sparks beside the wheel, the lightning between the
// teal and gold pillars, and the world effects (the arc fountain, the lens
// flare under the cool light, the swoosh on the wheel's bar). Each answers a
// definition and its instance as the project file holds them.
//
// Ownership: plain functions. Thread: any. Errors: none (fixed text).
#include <string>

class OvLevelImageBuilder;

// The lens flare's material: a soft round dot added onto the picture, so that
// its elements read as glows of the light.
inline constexpr const char* kDemoFlareMaterial = "Demo_Mat_Flare";
void OvAddDemoFlareMaterial(OvLevelImageBuilder& rLevel);

std::string OvDemoGodRaysEntries();
std::string OvDemoSparksEntries();
std::string OvDemoLightningEntries();
std::string OvDemoWorldEffectEntries();
