#pragma once
// The puzzle games draw their random numbers through this one source so a test
// can script the draws. The default is the C library's rand(); the games keep
// their own "mod N" on what it answers.
//
// Thread: main thread.

using OvMiniGameRandFn = int (*)();

// One draw (0..RAND_MAX for the default source).
int OvMiniGameRand();

// Sets the source; nullptr puts rand() back.
void OvSetMiniGameRandSource(OvMiniGameRandFn pfnSource);
