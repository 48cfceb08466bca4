#pragma once
// Disk paths: turning an engine path into an open disk file, and finding the file
// a path means on a file system whose names are case-sensitive.
//
// The engine's data names files with whatever letter case its authors typed, and
// its developers' tools wrote absolute paths under their image folder; both must
// still find the files here. Free functions with no shared state.
// Thread: any; each call works on its own copies. Errors: OpenDiskFile answers null
// and prints one line; CaseFixPath answers its input when nothing matches.
#include "core/OvString.h"

class OvMacDiskFile;

// The folder the developers' tools wrote into absolute paths. OpenDiskFile removes it.
inline constexpr const char* OV_DEVELOPER_IMAGE_PREFIX = "Z:/StarwakeImage/Wip/";

// Opens pcPath with the C library open mode pcMode ("r" to read, "w" to write):
// separators become '/', every occurrence of the developers' prefix is removed (it
// starts at a capital 'Z'; the rest is compared ignoring letter case), the letter
// case is fixed with CaseFixPath, and the result names the file. On failure prints
// "COULD NOT OPEN: %s (%s)\n" (the path with the prefix removed, the system's error
// text) to the standard output and answers null. The caller owns the file.
OvMacDiskFile* OpenDiskFile(const char* pcPath, const char* pcMode);

// A path that names an existing file or folder where one matches pcPath ignoring
// letter case (ASCII letters only), level by level; otherwise pcPath with its
// separators made '/'. An existing path comes back unchanged after one existence
// test; only levels that do not exist as typed cost a folder scan.
OvString CaseFixPath(const char* pcPath);
