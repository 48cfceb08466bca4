#pragma once
// The game's XML file reads and writes (profiles, save games), through the
// application's file manager. A write replaces the file whole (a temporary file
// beside it, renamed over it), so a failed or cut write leaves the previous
// version as it was.
//
// Ownership: the caller owns the document read. Thread: main thread.
// Errors: null or false. A file that does not parse cleanly is refused whole,
// with one line naming the file, the parser's message and its line; the file
// manager prints one line for a failed write.
#include <memory>

class OvXmlDocument;

// The document of the file, or null when it cannot be opened or parsed.
std::unique_ptr<OvXmlDocument> OvReadXmlFile(const char* pcPath);
// True when the whole document reached the file.
bool OvWriteXmlFile(const char* pcPath, OvXmlDocument& rDocument);
