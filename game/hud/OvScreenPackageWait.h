#pragma once
// The blocking first frame of the HUD and overlay managers: each step runs the
// UI tool node's job pass on this thread, so the package links inside the wait;
// the caller sleeps 100 microseconds between steps and updates its screen.
//
// Thread: main thread. Errors: none; without a job or a tool node the screen's
// load is dropped (the next update asks again) and the wait ends.
#include <cstdint>

class OvAdventureGame_VelaBase;

inline constexpr uint32_t OV_SCREEN_WAIT_POLL_MICROSECONDS = 100;

// False once nothing can make the load progress.
bool OvScreenPackageWaitStep(OvAdventureGame_VelaBase& rScreen);
// Updates the screen and waits while its load is pending.
void OvWaitForScreenPackage(OvAdventureGame_VelaBase& rScreen);
