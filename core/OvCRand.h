#pragma once
// OvCRand: the C library's random sequence as the engine's effects draw it,
// with a slot a test may fill with another source so that the draws are known.
//
// The default source is the C library's rand_r on a state of the effects' own
// (seeded 1), not the process-wide rand(): the effects draw in the render job
// while other code draws rand() on the main thread, and one shared sequence
// would hand each side different numbers from run to run.
//
// Ownership: the installed function is a plain pointer. Thread: the effects'
// draws come one at a time (the update and the render job do not overlap);
// nothing is locked. Errors: none.

using OvCRandSource = int (*)();

// The next value of the installed source (0 to RAND_MAX), the effects' own
// rand_r sequence when none is installed.
int OvCRand();
// Installs a source; null restores the effects' own sequence.
void OvSetCRandSource(OvCRandSource pfnSource);
