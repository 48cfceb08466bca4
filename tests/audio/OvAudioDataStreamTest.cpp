// WAV and Ogg Vorbis data streams: the RIFF walk and its refusals, reads past the
// end and rewinds; Ogg decoding against oggdec's raw output, the fixed 16-bit
// format, the first logical stream's size, refusals, holes and the seek callback.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/OvAudioDataStreamOgg.h"
#include "audio/OvAudioDataStreamWav.h"
#include "core/OvFile.h"

#include "OvAudioTestSupport.h"

namespace
{
using OvAudioDataStreamTest = OvAudioTest;

// m_uiDataSize counts only for cases that open; a refused one has 0 there and is not asked for its
// size.
struct WavCase
{
    const char* m_pcName;
    OvTestWav m_Wav;
    bool m_bOpens;
    uint32_t m_uiDataSize;
};

// Starts from the same 100-frame tone as the plain case, so each case differs from it in just the
// one change made by pfnChange.
OvTestWav Modified(void (*pfnChange)(OvTestWav&))
{
    OvTestWav w = OvToneWav(100);
    pfnChange(w);
    return w;
}

// The odd size of 97 bytes makes reads end in the middle of samples, so a stream that loses or
// repeats bytes between calls is noticed. The loop ends at 0 and at a negative result alike.
std::string ReadAll(OvDataStreamBase& rStream)
{
    std::string bytes;
    char buffer[97];
    for (int32_t n; (n = rStream.Read(buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, size_t(n));
    return bytes;
}
}  // namespace

TEST_F(OvAudioDataStreamTest, WavHeadersAreWalkedOrRefused)
{
    // The tone has 100 frames of 2 bytes, hence 200. The 7-byte LIST chunk is followed by a pad
    // byte, so the walk must step 8 to reach the data. A data size of 5000 is cut to the 200 bytes
    // present.
    const WavCase cases[] = {
        {"plain", OvToneWav(100), true, 200},
        {"riff size one short", Modified([](OvTestWav& w) { w.m_iRiffSizeDelta = -1; }), false, 0},
        {"odd LIST chunk before data",
         Modified([](OvTestWav& w) { w.m_ExtraChunk = OvWavChunk("LIST", std::string(7, 'x')); }), true, 200},
        {"data before fmt", Modified([](OvTestWav& w) { w.m_bDataFirst = true; }), false, 0},
        {"no data chunk", Modified([](OvTestWav& w) { w.m_bNoData = true; }), false, 0},
        {"data size past the end", Modified([](OvTestWav& w) { w.m_iDataSizeField = 5000; }), true, 200},
        {"chunk size past the end",
         Modified([](OvTestWav& w) {
             std::string chunk("LIST", 4);
             // Added in 32 bits, the 8-byte header and this size wrap round to 8 bytes before the
             // chunk, so an unchecked walk would go backwards.
             OvPutU32(chunk, 0xFFFFFFF0u);
             w.m_ExtraChunk = chunk;
         }),
         false, 0},
    };
    for (const WavCase& c : cases)
    {
        SCOPED_TRACE(c.m_pcName);
        OvWriteTestFile("case.wav", OvMakeWav(c.m_Wav));
        OvAudioDataStreamWav stream;
        EXPECT_EQ(stream.Open("case.wav"), c.m_bOpens);
        if (c.m_bOpens)
        {
            EXPECT_EQ(stream.GetSize(), c.m_uiDataSize);
            EXPECT_EQ(ReadAll(stream), c.m_Wav.m_Pcm);
        }
    }
}

TEST_F(OvAudioDataStreamTest, WavFormatKeepsTheFirstTwentyBytesOfTheFmtChunk)
{
    OvTestWav shortFmt = OvToneWav(10, 2);
    OvTestWav longFmt = OvToneWav(10, 2);
    longFmt.m_uiFmtSize = 40;
    OvWriteTestFile("short.wav", OvMakeWav(shortFmt));
    OvWriteTestFile("long.wav", OvMakeWav(longFmt));

    OvAudioDataStreamWav a, b;
    ASSERT_TRUE(a.Open("short.wav"));
    ASSERT_TRUE(b.Open("long.wav"));
    EXPECT_EQ(a.GetFormat().m_uiExtraSize, 0);
    // Bytes 16 and 17 of the long chunk are 16 and 17; 18 and 19 are kept, 20 on dropped.
    EXPECT_EQ(b.GetFormat().m_uiExtraSize, 16 | 17 << 8);
    // The extra size is read low byte first, 17 * 256 + 16 = 4368. These two are the last of the
    // twenty bytes kept.
    EXPECT_EQ(b.m_aFormat[18], 18);
    EXPECT_EQ(b.m_aFormat[19], 19);
    EXPECT_EQ(b.GetFormat().m_uiChannels, 2);
    EXPECT_EQ(b.GetFormat().m_uiBlockAlign, 4);
    // The samples are still found, so the walk moves on by the chunk's full 40 bytes and not by
    // the twenty it keeps.
    EXPECT_EQ(ReadAll(b), longFmt.m_Pcm);
}

TEST_F(OvAudioDataStreamTest, WavReadsThePastEndRemainderThenNothingAndRewindStartsOver)
{
    OvTestWav w;
    // With 8 bits and one channel a byte is a whole sample, so five bytes can be read as 4, then
    // 1, then 0.
    w.m_uiBits = 8;
    w.m_Pcm = std::string("\x10\x20\x30\x40\x50", 5);
    OvWriteTestFile("bytes.wav", OvMakeWav(w));
    OvAudioDataStreamWav stream;
    ASSERT_TRUE(stream.Open("bytes.wav"));
    EXPECT_EQ(stream.GetFormat().m_uiBitsPerSample, 8);
    EXPECT_EQ(stream.GetFormat().m_uiChannels, 1);

    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(stream.Read(buffer, 4), 1);
    EXPECT_EQ(buffer[0], '\x50');
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_TRUE(stream.Rewind());
    EXPECT_EQ(stream.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "\x10\x20");
    stream.Close();
    // A closed stream answers -1, which sets it apart from the 0 at the end of the data.
    EXPECT_EQ(stream.Read(buffer, 2), -1);
    EXPECT_FALSE(stream.Rewind());
}

// --- Ogg ---------------------------------------------------------------------------------------

class OvOggStreamTest : public OvAudioTest
{
protected:
    // Skipping here keeps the test body from running without its files. The two tones differ in
    // length, channels and rate, so a mix-up between them shows.
    void SetUp() override
    {
        if (!OvHaveOggTools())
            GTEST_SKIP() << "oggenc and oggdec (vorbis-tools) are not installed";
        OvWriteTestFile("tone.wav", OvMakeWav(OvToneWav(22050, 2, 22050)));
        OvWriteTestFile("short.wav", OvMakeWav(OvToneWav(4410, 1, 11025)));
        ASSERT_TRUE(OvEncodeOgg("tone.wav", "tone.ogg"));
        ASSERT_TRUE(OvEncodeOgg("short.wav", "short.ogg"));
    }
};

TEST_F(OvOggStreamTest, DecodesToTheReferenceDecodersSixteenBitLittleEndianOutput)
{
    OvAudioDataStreamOgg stream;
    ASSERT_TRUE(stream.Open("tone.ogg"));
    // Already false after a successful Open, although the data can still be read, so it does not
    // tell an open stream from a refused one.
    EXPECT_FALSE(stream.HoldsFile());
    const std::string reference = OvDecodeOggRaw("tone.ogg");
    ASSERT_FALSE(reference.empty());
    // The size is that of the decoded samples in bytes, not of the compressed file.
    EXPECT_EQ(stream.GetSize(), reference.size());
    const std::string decoded = ReadAll(stream);
    // Compared as a bool so that a failure prints the two sizes and not the raw sound.
    EXPECT_TRUE(decoded == reference) << "decoded " << decoded.size() << " bytes, reference " << reference.size();

    // Rewind returns to the first sample.
    ASSERT_TRUE(stream.Rewind());
    char first[64];
    ASSERT_EQ(stream.Read(first, sizeof(first)), 64);
    EXPECT_EQ(std::memcmp(first, reference.data(), sizeof(first)), 0);

    const OvAudioFormat format = stream.GetFormat();
    EXPECT_EQ(format.m_uiBitsPerSample, 16);
    EXPECT_EQ(format.m_uiChannels, 2);
    EXPECT_EQ(format.m_uiBlockAlign, 4);
    EXPECT_EQ(format.m_uiSamplesPerSec, 22050u);
    EXPECT_EQ(format.m_uiAvgBytesPerSec, 4u * 22050u);
}

TEST_F(OvOggStreamTest, AChainedFileCountsOnlyItsFirstLogicalStream)
{
    // Two Ogg files joined end to end form a valid chained file, with the short mono stream in
    // front.
    OvWriteTestFile("chained.ogg", OvReadTestFile("short.ogg") + OvReadTestFile("tone.ogg"));
    OvAudioDataStreamOgg chained, first;
    ASSERT_TRUE(chained.Open("chained.ogg"));
    ASSERT_TRUE(first.Open("short.ogg"));
    EXPECT_EQ(chained.GetSize(), first.GetSize());
    // 4410 mono frames of 2 bytes make 8820; the stereo tone behind them must add nothing.
    EXPECT_EQ(chained.GetSize(), 4410u * 2u);
    // Reading ends with the first stream too.
    EXPECT_EQ(ReadAll(chained), ReadAll(first));
}

TEST_F(OvOggStreamTest, RefusedFilesHoldNothing)
{
    // Begins with the page mark "OggS", so looking at the first four bytes would not be enough to
    // refuse it.
    OvWriteTestFile("not.ogg", "OggS but not really a vorbis stream at all");
    OvAudioDataStreamOgg bad, missing;
    EXPECT_FALSE(bad.Open("not.ogg"));
    EXPECT_FALSE(bad.HoldsFile());
    EXPECT_FALSE(bad.HasDecoder());
    EXPECT_EQ(bad.GetSize(), 0u);
    char buffer[8];
    // A refused Ogg stream reads 0, where a closed WAV stream gives -1.
    EXPECT_EQ(bad.Read(buffer, 8), 0);
    EXPECT_FALSE(missing.Open("missing.ogg"));
    EXPECT_FALSE(missing.HasDecoder());
}

// Damaged files as they were found: one whose audio pages all fail their
// checksum opens with nothing to read; one cut inside its audio page and
// followed by the cut start of a second stream opens as its first stream alone
// (whose cut page decodes to nothing), and none of the opens keeps anything.
TEST_F(OvOggStreamTest, DamagedFilesOpenWithNothingToReadAndLoseNothing)
{
    ASSERT_TRUE(OvWriteDamagedOggs("silent.ogg", "cut.ogg"));
    for (const char* pcFile : {"silent.ogg", "cut.ogg"})
    {
        // Each file is opened a second time with a new stream, after the first one has been
        // destroyed.
        for (int i = 0; i < 2; ++i)
        {
            OvAudioDataStreamOgg stream;
            ASSERT_TRUE(stream.Open(pcFile)) << pcFile;
            EXPECT_FALSE(stream.HoldsFile());
            EXPECT_EQ(stream.GetSize(), 0u) << pcFile;
            EXPECT_EQ(ReadAll(stream), "") << pcFile;
            // Rewinding succeeds even with nothing to read, and the format still comes from the
            // headers.
            EXPECT_TRUE(stream.Rewind());
            EXPECT_EQ(ReadAll(stream), "") << pcFile;
            EXPECT_EQ(stream.GetFormat().m_uiChannels, 1u);
        }
    }
}

TEST_F(OvOggStreamTest, ADamagedPageIsSkippedAndReadingGoesOn)
{
    OvTestWav noisy;
    // Three seconds of sound, so that a page starts in the second half of the file for the search
    // below to find.
    noisy.m_Pcm = OvTonePcm16(3 * 22050, 1, 22050, 440.0f, 4000);
    OvWriteTestFile("noisy.wav", OvMakeWav(noisy));
    ASSERT_TRUE(OvEncodeOgg("noisy.wav", "noisy.ogg"));
    std::string bytes = OvReadTestFile("noisy.ogg");
    // Corrupt a page in the middle: its checksum fails and the decoder meets a hole.
    const size_t uiPage = bytes.find("OggS", bytes.size() / 2);
    ASSERT_NE(uiPage, std::string::npos);
    // Twenty bytes are changed behind the page mark and the fixed 27-byte page header, so the page
    // is still recognised but its checksum no longer fits.
    for (size_t i = uiPage + 40; i < uiPage + 60 && i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ 0x5A);
    OvWriteTestFile("damaged.ogg", bytes);

    OvAudioDataStreamOgg stream;
    ASSERT_TRUE(stream.Open("damaged.ogg"));
    // ReadAll stops at the first result of 0 or less, so Read has to pass over the hole by itself
    // and not report it.
    const std::string decoded = ReadAll(stream);
    const std::string whole = OvDecodeOggRaw("noisy.ogg");
    // The decoded sound follows the whole one up to the hole, and more arrives after it.
    EXPECT_LT(decoded.size(), whole.size());
    // Counts the leading bytes both outputs share, which is where the hole begins. More than 4096
    // bytes beyond it show that decoding went on.
    size_t uiSame = 0;
    while (uiSame < decoded.size() && uiSame < whole.size() && decoded[uiSame] == whole[uiSame])
        ++uiSame;
    EXPECT_GT(uiSame, whole.size() / 4);
    EXPECT_GT(decoded.size(), uiSame + 4096);
}

namespace
{
// A file whose seeks fail beyond a limit.
class SeekLimitFile : public OvFile
{
public:
    int32_t Tell() override { return m_iPosition; }
    // The limit equals the size reported below, so the end of the file can still be reached and
    // one byte further cannot.
    bool Seek(int32_t iOffset) override
    {
        if (iOffset > 100)
            return false;
        m_iPosition = iOffset;
        return true;
    }
    // Reading always fails here, since the callback under test needs just the position, the size
    // and the seek.
    bool ReadCount(uint32_t, void*, uint32_t& uiCount) override
    {
        uiCount = 0;
        return false;
    }
    bool WriteCount(uint32_t, const void*, uint32_t&) override { return false; }
    uint32_t GetSize() override { return 100; }
    int VPrintf(const char*, va_list) override { return -1; }
    int GetChar() override { return -1; }
    void UngetChar() override {}
    void* GetHandle() override { return nullptr; }
    int32_t m_iPosition = 0;
};
}  // namespace

TEST(OvOggSeekCallbackTest, ReportsFailuresAndKeepsTheOffsetsWidth)
{
    SeekLimitFile file;
    EXPECT_EQ(OvOggSeekCallback(&file, 40, SEEK_SET), 0);
    // Relative to the current position, 40 + 20 gives 60; from the end, 100 - 10 gives 90.
    EXPECT_EQ(OvOggSeekCallback(&file, 20, SEEK_CUR), 0);
    EXPECT_EQ(file.m_iPosition, 60);
    EXPECT_EQ(OvOggSeekCallback(&file, -10, SEEK_END), 0);
    EXPECT_EQ(file.m_iPosition, 90);
    EXPECT_EQ(OvOggSeekCallback(&file, 101, SEEK_SET), -1);
    // 2^32 + 8 cut to 32 bits would be 8, a seek that succeeds.
    EXPECT_EQ(OvOggSeekCallback(&file, (int64_t(1) << 32) + 8, SEEK_SET), -1);
    // Neither of the two failed seeks has moved the position.
    EXPECT_EQ(file.m_iPosition, 90);
}
