#pragma once
// Lists what a UI package set holds: each chunk (index, file offset, FourCC, size,
// parameter, payload size) with its relocation block (offset, size) and records
// (tag, offset, and the word the record names). A damaged set is listed as far
// as it can be read and the listing says where it stops.
//
// Thread: any. Errors: OvUiDumpPackage answers false when no ".dat" of the
// package (base or a language set) can be read.
#include <cstdint>
#include <string>
#include <vector>

void OvUiDumpSet(const std::vector<uint8_t>& dat, const std::vector<uint8_t>& rel, std::string& rListing);
// The base set and every language set present ("_EN" ... "_IT").
bool OvUiDumpPackage(const std::string& path, std::string& rListing);
