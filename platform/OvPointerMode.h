#pragma once
// The UI's input mode, shared by the game screens (which set it) and the
// third-person input (which reads it): pointer (mouse) or pad, and the stick
// deflection that counts as a direction on screens.
//
// Thread: main thread. Errors: none.
#include <cstdint>

// 1 pointer mode, 0 pad mode.
extern int32_t g_bPointerMode;
// 0.5; nothing writes it.
extern float g_fStickThreshold;
