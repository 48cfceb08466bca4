/*
 * Encodes a picture into a complete PNG byte image in memory, then writes that image to disk in
 * one go. OvEncodePng checks the picture, lays its rows out as a raw stream, wraps the stream in
 * stored zlib blocks and frames the result as chunks, whose checksums come from OvCrc32.
 * OvWritePng runs the encoder first and takes an empty result as failure. The one piece of shared
 * state is the CRC table, built on first use.
 */
#include "runtime/OvPngWriter.h"

#include <array>
#include <cstdio>

namespace
{
// Larger pictures than this are refused: the raw stream must stay well inside
// memory and the 31-bit chunk length.
constexpr uint64_t kMaxRawBytes = 0x40000000u;
// A stored deflate block gives its length in 16 bits, so this is the most that one block can
// carry.
constexpr size_t kStoredBlockBytes = 65535;

const std::array<uint32_t, 256>& CrcTable()
{
    // A function-local static is initialised once even when several threads arrive together, which
    // is what lets the encoder run on any thread.
    static const std::array<uint32_t, 256> s_Table = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            // Eight steps, one per bit: the bit shifted out decides whether the polynomial is
            // folded in. For n = 128, seven plain shifts give 1 and the eighth step yields
            // 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    return s_Table;
}

// Appends most significant byte first, as PNG fields and the zlib checksum require: 0x00000102
// becomes 00 00 01 02.
void PutU32(std::vector<uint8_t>& rOut, uint32_t uiValue)
{
    rOut.push_back(uint8_t(uiValue >> 24));
    rOut.push_back(uint8_t(uiValue >> 16));
    rOut.push_back(uint8_t(uiValue >> 8));
    rOut.push_back(uint8_t(uiValue));
}

void PutChunk(std::vector<uint8_t>& rOut, const char* pcType, const std::vector<uint8_t>& data)
{
    PutU32(rOut, uint32_t(data.size()));
    // The CRC covers type and data but not the length, so the start is noted after the length. It
    // is an index because the inserts may move the buffer.
    const size_t uiTypeAt = rOut.size();
    rOut.insert(rOut.end(), pcType, pcType + 4);
    rOut.insert(rOut.end(), data.begin(), data.end());
    PutU32(rOut, OvCrc32(rOut.data() + uiTypeAt, rOut.size() - uiTypeAt));
}

// Returns false so that a caller can report and fail in one statement; a null pError drops the
// message.
bool Fail(std::string* pError, const std::string& message)
{
    if (pError)
        *pError = message;
    return false;
}
}  // namespace

uint32_t OvCrc32(const uint8_t* pData, size_t uiSize, uint32_t uiCrc)
{
    const std::array<uint32_t, 256>& table = CrcTable();
    // The inversion here undoes the one on return, so passing an earlier result as uiCrc continues
    // that checksum. Zero bytes give uiCrc back unchanged.
    uint32_t c = uiCrc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < uiSize; ++i)
        c = table[(c ^ pData[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t OvAdler32(const uint8_t* pData, size_t uiSize, uint32_t uiAdler)
{
    constexpr uint32_t kBase = 65521;
    uint32_t a = uiAdler & 0xFFFFu;
    uint32_t b = uiAdler >> 16;
    for (size_t i = 0; i < uiSize; ++i)
    {
        // Reducing at each byte keeps both sums below 65521, so input length cannot overflow them.
        // From the start value 1, the single byte 0x61 gives a = 98 and b = 98, hence 0x00620062.
        a = (a + pData[i]) % kBase;
        b = (b + a) % kBase;
    }
    return (b << 16) | a;
}

std::vector<uint8_t> OvEncodePng(const OvPngPicture& picture, std::string* pError)
{
    const uint64_t uiRow = uint64_t(picture.m_uiWidth) * picture.m_uiChannels;
    const uint64_t uiPixelBytes = uiRow * picture.m_uiHeight;
    if (picture.m_uiChannels != 3 && picture.m_uiChannels != 4)
    {
        Fail(pError, "PNG: a picture has 3 or 4 channels, not " + std::to_string(picture.m_uiChannels));
        return {};
    }
    if (picture.m_uiWidth == 0 || picture.m_uiHeight == 0)
    {
        Fail(pError, "PNG: the picture is empty");
        return {};
    }
    // The added 1 is the filter byte that precedes each row in the raw stream.
    if ((uiRow + 1) * picture.m_uiHeight > kMaxRawBytes)
    {
        Fail(pError, "PNG: the picture is too large");
        return {};
    }
    // A buffer larger than needed is accepted and its surplus is not read.
    if (!picture.m_pPixels || picture.m_uiSize < uiPixelBytes)
    {
        Fail(pError, "PNG: " + std::to_string(uiPixelBytes) + " pixel bytes needed, " +
                         std::to_string(picture.m_pPixels ? picture.m_uiSize : 0) + " given");
        return {};
    }

    // Each row behind filter byte 0 (none), top row first.
    std::vector<uint8_t> raw;
    raw.reserve(size_t((uiRow + 1) * picture.m_uiHeight));
    for (uint32_t y = 0; y < picture.m_uiHeight; ++y)
    {
        // PNG wants the top row first, so a bottom-up picture is read backwards: with height 3,
        // output row 0 comes from source row 2.
        const uint32_t uiSourceRow = picture.m_bBottomUp ? picture.m_uiHeight - 1 - y : y;
        const uint8_t* pRow = picture.m_pPixels + size_t(uiRow) * uiSourceRow;
        raw.push_back(0);
        raw.insert(raw.end(), pRow, pRow + uiRow);
    }

    // zlib: deflate with a 32K window, no dictionary, the fastest level; the
    // header's check bits make 0x7801 a multiple of 31.
    std::vector<uint8_t> stream = {0x78, 0x01};
    size_t uiAt = 0;
    do
    {
        // 70,000 raw bytes become a block of 65,535 and a final one of 4,465.
        const size_t uiCount = raw.size() - uiAt < kStoredBlockBytes ? raw.size() - uiAt : kStoredBlockBytes;
        const bool bFinal = uiAt + uiCount == raw.size();
        stream.push_back(bFinal ? 1 : 0);   // BFINAL, BTYPE 00: stored
        stream.push_back(uint8_t(uiCount));
        stream.push_back(uint8_t(uiCount >> 8));
        // Stored blocks repeat the length as its one's complement, low byte first like the length
        // itself; a decoder rejects the block if the two disagree.
        stream.push_back(uint8_t(~uiCount));
        stream.push_back(uint8_t(~uiCount >> 8));
        stream.insert(stream.end(), raw.begin() + std::ptrdiff_t(uiAt), raw.begin() + std::ptrdiff_t(uiAt + uiCount));
        uiAt += uiCount;
    } while (uiAt < raw.size());
    // The checksum is taken over the raw rows, not over the block headers added around them.
    PutU32(stream, OvAdler32(raw.data(), raw.size()));

    std::vector<uint8_t> header;
    PutU32(header, picture.m_uiWidth);
    PutU32(header, picture.m_uiHeight);
    header.push_back(8);                                     // bits per channel
    header.push_back(picture.m_uiChannels == 4 ? 6 : 2);     // colour type: RGBA or RGB
    header.push_back(0);                                     // deflate
    header.push_back(0);                                     // adaptive filters
    header.push_back(0);                                     // not interlaced

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", stream);
    PutChunk(file, "IEND", {});
    return file;
}

bool OvWritePng(const std::string& path, const OvPngPicture& picture, std::string* pError)
{
    // Encoding comes before opening, so a refused picture leaves an existing file at this path
    // untouched.
    const std::vector<uint8_t> bytes = OvEncodePng(picture, pError);
    if (bytes.empty())
        return false;
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return Fail(pError, "PNG: cannot write \"" + path + "\"");
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // The close runs even after a short write, so the handle is released. Its result counts
    // because buffered bytes may reach the disk only here.
    const bool bClosed = std::fclose(pFile) == 0;
    if (!bWritten || !bClosed)
        return Fail(pError, "PNG: cannot write \"" + path + "\"");
    return true;
}
