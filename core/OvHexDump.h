// HexDump: prints a block of memory as a hex listing through a file, for memory reports.
// Each line covers 16 bytes: "OOOO: " (the low 16 bits of the offset, upper-case hex),
// sixteen "XX " groups and sixteen characters (printable ASCII as is, '.' otherwise),
// 70 characters in all, printed as "    %s\n". The last line is padded with blanks.
// Thread: any, one file per thread. Errors: none; a null file or null data prints nothing.
#pragma once

#include <cstddef>

class OvFile;

// Lists min(size1, size2) bytes of pData through pFile.
void HexDump(OvFile* pFile, const void* pData, size_t size1, size_t size2);
