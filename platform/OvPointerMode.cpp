/*
 * Defines the two shared input globals; the mode starts as pad.
 */
#include "platform/OvPointerMode.h"

int32_t g_bPointerMode = 0;
float g_fStickThreshold = 0.5f;
