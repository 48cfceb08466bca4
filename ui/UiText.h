#pragma once
// UI text: the string tables of a package ("TEXT" chunks) and the decoding of
// their UTF-8 into the 16-bit code units that fonts measure and draw.
//
// A TEXT payload: next and previous links (words 0 and 4), the entry count n
// (i32 at 8), n entries {string id, payload offset of the string} sorted by id,
// then the NUL-ended UTF-8 strings.
//
// Ownership: the strings stay in their package's payload. Thread: main thread.
// Errors: a missing id answers null; CheckTextPayload names the first fault.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/UiPackageFormat.h"

// Code units of a decoded text, terminator included; bytes of a generator's text.
inline constexpr uint32_t UI_TEXT_BUFFER_UNITS = 4096;
inline constexpr uint32_t UI_TEXT_HEADER_SIZE = 12;
inline constexpr uint32_t UI_TEXT_ENTRY_SIZE = 8;

// True when the entries and every string with its NUL lie inside the payload.
bool CheckTextPayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset);
// The string of the id from the first chunk of the list that holds it.
const char* FindUiString(const std::vector<UiPayload>& rTextList, uint32_t uiId);
// Decodes pcText into pusOut (UI_TEXT_BUFFER_UNITS units): one unit per one-,
// two- or three-byte form without further checks (a four-byte form gives one
// wrong unit and its last byte starts a new form); a form cut by the end gives
// nothing; at most 4095 units before the 0. Answers the unit count.
uint32_t DecodeUtf8(uint16_t* pusOut, const char* pcText);
