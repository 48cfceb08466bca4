#pragma once
// StringIdHash: the engine's 32-bit id of a text, Bob Jenkins' lookup2 hash of its
// bytes (without the terminating zero) started from 0x04C11DB7. Equal texts give
// equal ids; the id is case-sensitive. The UI runtime addresses its elements by
// it and the shader cache keys its entries with it.
//
// Ownership: pure functions. Thread: any. Errors: a null text hashes as empty.
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t OV_STRING_ID_SEED = 0x04C11DB7u;

// lookup2 of the bytes: 12-byte blocks read little-endian, then the tail.
uint32_t Lookup2Hash(const void* pData, size_t length, uint32_t uiInitial);
uint32_t StringIdHash(const char* pcText);
