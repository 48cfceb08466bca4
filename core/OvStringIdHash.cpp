/*
 * Folds a run of bytes into 32 bits. Whole 12-byte blocks are added to three words and mixed; the
 * total length and the 0 to 11 bytes left over go in before a last mix. StringIdHash feeds a text
 * through this with a fixed seed, so changing a constant, a shift or the order changes the ids.
 */
#include "core/OvStringIdHash.h"

#include <cstring>

namespace
{
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c)
{
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}

inline uint32_t Word(const uint8_t* p)
{
    // Built byte by byte, so p needs no alignment and the host's byte order does not matter: 01 02
    // 03 04 gives 0x04030201.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}  // namespace

uint32_t Lookup2Hash(const void* pData, size_t length, uint32_t uiInitial)
{
    const uint8_t* k = static_cast<const uint8_t*>(pData);
    uint32_t a = 0x9E3779B9u;
    uint32_t b = 0x9E3779B9u;
    uint32_t c = uiInitial;
    size_t len = length;
    while (len >= 12)
    {
        a += Word(k);
        b += Word(k + 4);
        c += Word(k + 8);
        Mix(a, b, c);
        k += 12;
        len -= 12;
    }
    // The full length, not the remainder. The tail bytes added to c start at bit 8, leaving its
    // low byte to the length.
    c += uint32_t(length);
    // Each case falls into the ones below: with 5 bytes left, k[4] goes to b, then k[3] down to
    // k[0] to a.
    switch (len)
    {
    case 11: c += uint32_t(k[10]) << 24; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 16; [[fallthrough]];
    case 9: c += uint32_t(k[8]) << 8; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
    }
    Mix(a, b, c);
    return c;
}

uint32_t StringIdHash(const char* pcText)
{
    if (!pcText)
        pcText = "";
    return Lookup2Hash(pcText, std::strlen(pcText), OV_STRING_ID_SEED);
}
