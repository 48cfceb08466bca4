#pragma once
// Small free functions shared by the whole engine: a bounded C-string copy, the
// float sanity check and its print-out, the float-to-byte colour packing, and the
// checked float-to-unsigned truncation they rest on.
//
// Ownership: none; callers own every buffer. Thread: any (the print-outs share
// the standard output). Errors: null texts count as empty; suspicious floats
// are printed and answered 0; nothing aborts.
#include <cstdint>

class OvRGBA;
class OvfRGBA;

// Copies the C text pcSource into pcDest: the whole text when iMaxLength is
// negative, else at most iMaxLength characters. A terminator is always written,
// so pcDest needs iMaxLength + 1 bytes. Answers the characters copied plus 1;
// an empty (or null) source and iMaxLength 0 write only the terminator and
// answer 1. A null destination writes nothing and answers 0.
int CopyStringLimited(char* pcDest, const char* pcSource, int iMaxLength);

// 1 for a usable float given by its bits; 0 for an infinity, a NaN or one of the
// fill patterns of uninitialised or freed memory (0xCDCDCDCD, 0xFEFEFEFE), after
// printing the value with PrintFloatBits.
bool IsValidFloat(uint32_t uiBits);
// Takes bits only: a float argument would be converted to an integer value.
bool IsValidFloat(float) = delete;
bool IsValidFloat(double) = delete;
// The same check for a float value.
bool IsValidFloatValue(float fValue);

// Debug aid: prints "[label]Float: %f [%d]\n" (or without the bracketed part when
// pcLabel is null) with the value and its bits read as a signed integer, to the
// standard output. Any label length is printed whole.
void PrintFloatBits(float fValue, const char* pcLabel);

// Truncates toward zero into an unsigned 32-bit integer: negatives and NaN give
// 0, 2^32 and above 0xFFFFFFFF. Every float-to-unsigned conversion of the engine's
// small utilities goes through here, so none is out of range.
uint32_t TruncateToUnsigned(float fValue);

// Packs a float colour whose channels run 0..255 (no scaling) into a byte colour:
// each channel truncated as TruncateToUnsigned does, its low byte taken. So 300
// gives 44 and a negative channel 0.
void PackColour(OvRGBA* pDest, const OvfRGBA& colour);
