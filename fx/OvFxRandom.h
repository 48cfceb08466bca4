#pragma once
// The C library generator as every effect draws it. All rand() calls of the
// effect folders go through OvFxRand, so a test can replace the sequence with a
// scripted one (the C library's sequence differs between platforms).
//
// Ownership: none. Thread: main thread (the effects draw only there). Errors: none.

// A draw in 0..RAND_MAX; std::rand unless a test installed its own function.
int OvFxRand();

// The reduced forms the effects draw: rand() % 1000 x 0.001 in [0, 0.999],
// rand() % 200 x 0.01 - 1 in [-1, 0.99] and rand() % 2000 x 0.001 - 1 in [-1, 0.999].
float OvFxRandFraction();
float OvFxRandSigned();
float OvFxRandSignedFine();

using OvFxRandomFn = int (*)();
// Installs the draw (null restores std::rand); returns the previous one.
OvFxRandomFn OvSetFxRandom(OvFxRandomFn pfnDraw);
