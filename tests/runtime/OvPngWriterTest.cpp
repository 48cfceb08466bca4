// The PNG writer: checksums, the file's chunks and the stored zlib stream read
// back by hand, row order, and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/OvPngWriter.h"

namespace
{
// Reads four bytes with the highest first, as PNG stores its numbers: 00 00 00 0D gives 13. The
// caller makes sure that uiAt + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t uiAt)
{
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return (uint32_t(bytes[uiAt]) << 24) | (uint32_t(bytes[uiAt + 1]) << 16) | (uint32_t(bytes[uiAt + 2]) << 8) |
           uint32_t(bytes[uiAt + 3]);
}

struct Chunk
{
    std::string m_Type;
    std::vector<uint8_t> m_Data;
};

// The chunks after the signature; each CRC is checked on the way.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& file)
{
    std::vector<Chunk> chunks;
    const uint8_t aSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), aSignature, 8), 0);
    size_t uiAt = 8;
    // 12 bytes is the smallest chunk: length, type and CRC of four bytes each, with no data.
    while (uiAt + 12 <= file.size())
    {
        const uint32_t uiLength = U32(file, uiAt);
        EXPECT_LE(uiAt + 12 + uiLength, file.size());
        // The EXPECT above only records the failure, so the loop has to stop here before the
        // copies below read past the end.
        if (uiAt + 12 + uiLength > file.size())
            break;
        Chunk chunk;
        chunk.m_Type.assign(reinterpret_cast<const char*>(&file[uiAt + 4]), 4);
        chunk.m_Data.assign(file.begin() + std::ptrdiff_t(uiAt + 8), file.begin() + std::ptrdiff_t(uiAt + 8 + uiLength));
        // The CRC covers the type and the data but not the length, hence the start at uiAt + 4 and
        // the four extra bytes.
        EXPECT_EQ(U32(file, uiAt + 8 + uiLength), OvCrc32(&file[uiAt + 4], uiLength + 4)) << chunk.m_Type;
        chunks.push_back(chunk);
        uiAt += 12 + uiLength;
    }
    EXPECT_EQ(uiAt, file.size());
    return chunks;
}

// The stored blocks of a zlib stream joined; the header and the Adler-32 checked.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, int* piBlocks)
{
    std::vector<uint8_t> out;
    // The first two bytes, read as one big-endian number, have to be a multiple of 31.
    EXPECT_EQ((uint32_t(stream[0]) << 8 | stream[1]) % 31, 0u);
    EXPECT_EQ(stream[0] & 0x0F, 8) << "deflate";
    size_t uiAt = 2;
    bool bFinal = false;
    *piBlocks = 0;
    // A stored block starts with five bytes: one of flags, then the length and its complement, two
    // each.
    while (!bFinal && uiAt + 5 <= stream.size())
    {
        bFinal = (stream[uiAt] & 1) != 0;
        // Bit 0 marks the last block and the two bits above it give the type, 0 for stored. The
        // rest is padding, so the whole remainder has to be 0.
        EXPECT_EQ(stream[uiAt] >> 1, 0) << "stored";
        // Block lengths have the low byte first, unlike the numbers that U32 reads.
        const uint32_t uiLength = stream[uiAt + 1] | uint32_t(stream[uiAt + 2]) << 8;
        const uint32_t uiNot = stream[uiAt + 3] | uint32_t(stream[uiAt + 4]) << 8;
        // For the 3 x 2 RGBA picture the block holds 26 bytes, 0x001A, and the complement is
        // 0xFFE5.
        EXPECT_EQ(uiLength ^ 0xFFFFu, uiNot);
        uiAt += 5;
        out.insert(out.end(), stream.begin() + std::ptrdiff_t(uiAt), stream.begin() + std::ptrdiff_t(uiAt + uiLength));
        uiAt += uiLength;
        ++*piBlocks;
    }
    EXPECT_TRUE(bFinal);
    // Just the four checksum bytes may follow the last block. They are taken over the joined raw
    // bytes, not over the stream.
    EXPECT_EQ(uiAt + 4, stream.size());
    EXPECT_EQ(U32(stream, uiAt), OvAdler32(out.data(), out.size()));
    return out;
}
}  // namespace

TEST(PngWriterTest, ChecksumsMatchTheirPublishedCheckValues)
{
    const char* pcText = "123456789";
    const auto* p = reinterpret_cast<const uint8_t*>(pcText);
    EXPECT_EQ(OvCrc32(p, 9), 0xCBF43926u);
    // The CRC of "1234" passed in as the start value and carried on over "56789" has to equal the
    // CRC of the whole text.
    EXPECT_EQ(OvCrc32(p + 4, 5, OvCrc32(p, 4)), 0xCBF43926u) << "continued";
    EXPECT_EQ(OvCrc32(p, 0), 0u);
    const char* pcWiki = "Wikipedia";
    EXPECT_EQ(OvAdler32(reinterpret_cast<const uint8_t*>(pcWiki), 9), 0x11E60398u);
    EXPECT_EQ(OvAdler32(p, 0), 1u);
    // Sums past the modulus wrap.
    const std::vector<uint8_t> ones(100000, 0xFF);
    // A plain reference that reduces after each byte. With 100,000 bytes of 0xFF, an unreduced b
    // would pass 32 bits, so the writer's function is also tested on when it reduces.
    uint32_t a = 1, b = 0;
    for (uint8_t v : ones)
    {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(OvAdler32(ones.data(), ones.size()), (b << 16) | a);
}

TEST(PngWriterTest, AFileHoldsHeaderStoredRowsAndEndWithRowsTopDown)
{
    struct Case
    {
        uint32_t m_uiWidth;
        uint32_t m_uiHeight;
        uint32_t m_uiChannels;
        bool m_bBottomUp;
        int m_iBlocks;
    };
    // 200 x 100 RGBA is 80,100 raw bytes: two stored blocks.
    for (const Case& c : {Case{3, 2, 4, false, 1}, Case{3, 2, 3, true, 1}, Case{200, 100, 4, true, 2},
                          Case{1, 1, 3, false, 1}})
    {
        SCOPED_TRACE(std::to_string(c.m_uiWidth) + "x" + std::to_string(c.m_uiHeight));
        const size_t uiRow = size_t(c.m_uiWidth) * c.m_uiChannels;
        std::vector<uint8_t> pixels(uiRow * c.m_uiHeight);
        // The row number is added so that rows differ: with 12-byte rows the first starts with 0
        // and the second with 84 + 1 = 85, and a wrong row order is noticed.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7 + i / uiRow);
        OvPngPicture picture;
        picture.m_uiWidth = c.m_uiWidth;
        picture.m_uiHeight = c.m_uiHeight;
        picture.m_uiChannels = c.m_uiChannels;
        picture.m_bBottomUp = c.m_bBottomUp;
        picture.m_pPixels = pixels.data();
        picture.m_uiSize = pixels.size();
        std::string error;
        const std::vector<uint8_t> file = OvEncodePng(picture, &error);
        ASSERT_FALSE(file.empty()) << error;

        const std::vector<Chunk> chunks = ReadChunks(file);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].m_Type, "IHDR");
        ASSERT_EQ(chunks[0].m_Data.size(), 13u);
        EXPECT_EQ(U32(chunks[0].m_Data, 0), c.m_uiWidth);
        EXPECT_EQ(U32(chunks[0].m_Data, 4), c.m_uiHeight);
        EXPECT_EQ(chunks[0].m_Data[8], 8);
        // Eight bits per channel; colour type 6 is RGB with alpha, 2 is RGB without.
        EXPECT_EQ(chunks[0].m_Data[9], c.m_uiChannels == 4 ? 6 : 2);
        EXPECT_EQ(chunks[1].m_Type, "IDAT");
        EXPECT_EQ(chunks[2].m_Type, "IEND");
        EXPECT_TRUE(chunks[2].m_Data.empty());

        int iBlocks = 0;
        const std::vector<uint8_t> raw = Inflate(chunks[1].m_Data, &iBlocks);
        EXPECT_EQ(iBlocks, c.m_iBlocks);
        // Each row has one filter byte in front, so 200 x 100 RGBA gives (800 + 1) * 100 = 80,100.
        // A stored block holds at most 65,535, which leaves 14,565 for the second.
        ASSERT_EQ(raw.size(), (uiRow + 1) * c.m_uiHeight);
        for (uint32_t y = 0; y < c.m_uiHeight; ++y)
        {
            EXPECT_EQ(raw[y * (uiRow + 1)], 0) << "filter none";
            // PNG rows run from the top. In a bottom-up picture of height 2, file row 0 comes from
            // source row 1.
            const uint32_t uiSource = c.m_bBottomUp ? c.m_uiHeight - 1 - y : y;
            EXPECT_EQ(std::memcmp(&raw[y * (uiRow + 1) + 1], &pixels[uiSource * uiRow], uiRow), 0) << "row " << y;
        }
    }
}

TEST(PngWriterTest, BadPicturesAreRefusedWithAMessage)
{
    const std::vector<uint8_t> pixels(64, 0);
    struct Case
    {
        uint32_t m_uiWidth;
        uint32_t m_uiHeight;
        uint32_t m_uiChannels;
        size_t m_uiSize;
        const char* m_pcMessage;
    };
    // Each case breaks one rule. In the last, 65536 x 65536 is 2 to the power of 32 and would wrap
    // to 0 in 32 bits, so the size has to be refused before such a product is relied on.
    const Case aCases[] = {{0, 4, 4, 64, "empty"},        {4, 0, 4, 64, "empty"},
                           {4, 4, 2, 64, "3 or 4 channels"}, {4, 5, 3, 59, "60 pixel bytes needed, 59 given"},
                           {65536, 65536, 4, 64, "too large"}};
    for (const Case& c : aCases)
    {
        OvPngPicture picture;
        picture.m_uiWidth = c.m_uiWidth;
        picture.m_uiHeight = c.m_uiHeight;
        picture.m_uiChannels = c.m_uiChannels;
        picture.m_pPixels = pixels.data();
        picture.m_uiSize = c.m_uiSize;
        std::string error;
        EXPECT_TRUE(OvEncodePng(picture, &error).empty()) << c.m_pcMessage;
        EXPECT_NE(error.find(c.m_pcMessage), std::string::npos) << error;
    }
    OvPngPicture picture;
    picture.m_uiWidth = 2;
    picture.m_uiHeight = 2;
    picture.m_pPixels = pixels.data();
    // 2 x 2 pixels of 4 bytes make 16: the picture is valid, so the error can only come from the
    // file that can't be created.
    picture.m_uiSize = 16;
    std::string error;
    EXPECT_FALSE(OvWritePng("/nonexistent-folder/x.png", picture, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}
