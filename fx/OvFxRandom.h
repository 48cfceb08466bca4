#pragma once
// The C-library random forms the effects draw, all through the engine's one
// random shim (core/OvCRand: rand() unless a test installs a scripted sequence).
//
// Ownership: none. Thread: as OvCRand. Errors: none.
#include "core/OvCRand.h"

// One draw of the shim, 0 to RAND_MAX.
inline int OvFxRand()
{
    return OvCRand();
}

// The reduced forms: rand() % 1000 x 0.001 in [0, 0.999], rand() % 200 x 0.01 - 1
// in [-1, 0.99] and rand() % 2000 x 0.001 - 1 in [-1, 0.999].
float OvFxRandFraction();
float OvFxRandSigned();
float OvFxRandSignedFine();
