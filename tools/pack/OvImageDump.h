#pragma once
// OvImageDump: lists what a definition image file holds, as stored (slots show the
// offsets the writer put in them, before any relocation): the header, the root's
// fields, the relocation entries, the chunk headers with their attribute chunks,
// and the data blocks with their own relocation entries. The last line is the
// loader's verdict: "check: ok", or "check: " and the message the loader refuses
// the image with. A broken image is listed as far as it can be read; nothing is
// read outside the file.
//
// Thread: any. Errors: none; what cannot be read is shown as such.
#include <cstdint>
#include <string>
#include <vector>

// The listing of the image bytes; pcName names the file in the listing.
std::string OvDumpImage(const std::vector<uint8_t>& file, const char* pcName);
// The listing of a file on disk; false when it cannot be read.
bool OvDumpImageFile(const std::string& path, std::string& rOut);
