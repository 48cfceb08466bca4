#pragma once
// OvCRand: the C library's rand() sequence as the engine's effects draw it,
// with a slot a test may fill with another source so that the draws are known.
//
// Ownership: the installed function is a plain pointer. Thread: main thread
// (as rand() itself is used). Errors: none.

using OvCRandSource = int (*)();

// The next value of the installed source, std::rand() when none is installed.
int OvCRand();
// Installs a source; null restores std::rand().
void OvSetCRandSource(OvCRandSource pfnSource);
