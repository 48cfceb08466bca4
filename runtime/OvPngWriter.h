#pragma once
// OvPngWriter: writes 8-bit RGB or RGBA pictures as PNG files: screenshots, and
// what a test drew. The pixels go uncompressed into stored deflate blocks (at
// most 65,535 bytes each) of one zlib stream with its Adler-32, in one IDAT
// chunk; every chunk carries its CRC-32. No image library is involved.
//
// Ownership: plain functions over the caller's pixels. Thread: any.
// Errors: OvEncodePng answers an empty vector and OvWritePng false, each with a
// message, for a zero or oversized picture, too few pixel bytes or a channel
// count other than 3 or 4; OvWritePng also when the file cannot be written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CRC-32 (polynomial 0xEDB88320, as PNG and zip use), continued from uiCrc.
uint32_t OvCrc32(const uint8_t* pData, size_t uiSize, uint32_t uiCrc = 0);
// Adler-32 of zlib, continued from uiAdler.
uint32_t OvAdler32(const uint8_t* pData, size_t uiSize, uint32_t uiAdler = 1);

struct OvPngPicture
{
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    uint32_t m_uiChannels = 4;          // 3: RGB, 4: RGBA
    bool m_bBottomUp = false;           // rows stored bottom row first (as OpenGL reads them)
    const uint8_t* m_pPixels = nullptr; // width x height x channels bytes
    size_t m_uiSize = 0;                // bytes at m_pPixels
};

// The whole file's bytes; empty with a message in *pError on bad input.
std::vector<uint8_t> OvEncodePng(const OvPngPicture& picture, std::string* pError = nullptr);
// Encodes and writes the file (replacing it); false with a message on failure.
bool OvWritePng(const std::string& path, const OvPngPicture& picture, std::string* pError = nullptr);
