/*
 * Checks HexDump by dumping byte buffers into an OvMemoryFile and comparing the collected text.
 * One test pins the exact layout, and the others cover the line count, null arguments and the wrap
 * of the printed offset. Lines cuts the text apart where single lines matter.
 */
#include "core/OvHexDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvMemoryFile.h"

namespace
{
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        // Text behind the last newline still counts as a line, while a closing newline adds no
        // empty one.
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
} // namespace

TEST(OvHexDumpTest, TwentyBytesGiveTwoPaddedLinesOfSeventyCharacters)
{
    std::string data = "ABCDEFGHIJKLMNOP";
    // The explicit length of 4 is needed because the first byte is zero, where a plain C string
    // would end.
    data += std::string("\x00\x7F\x20\xFF", 4);
    OvMemoryFile file;
    HexDump(&file, data.data(), data.size(), 100);

    const std::string expected =
        "    0000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP\n"
        "    0010: 00 7F 20 FF " + std::string(12 * 3, ' ') + ".. ." + std::string(12, ' ') + "\n";
    EXPECT_EQ(file.Text(), expected);
    for (const std::string& line : Lines(file.Text()))
        EXPECT_EQ(line.size(), 4u + 70u);
}

TEST(OvHexDumpTest, ListsTheSmallerSizeInWholeLines)
{
    const std::vector<unsigned char> data(64, 0xAB);
    struct Case
    {
        size_t size1, size2, lines;
    };
    // The smaller size counts, rounded up to rows of 16: 17 against 64 gives 16 + 1 bytes, so two
    // lines.
    const Case cases[] = {{0, 64, 0}, {64, 0, 0}, {1, 64, 1}, {16, 64, 1}, {17, 64, 2}, {64, 17, 2}, {64, 64, 4}};
    for (const Case& c : cases)
    {
        OvMemoryFile file;
        HexDump(&file, data.data(), c.size1, c.size2);
        EXPECT_EQ(Lines(file.Text()).size(), c.lines) << c.size1 << ", " << c.size2;
    }
}

TEST(OvHexDumpTest, NullFileOrNullDataPrintsNothing)
{
    const char data[4] = {1, 2, 3, 4};
    HexDump(nullptr, data, 4, 4);
    OvMemoryFile file;
    HexDump(&file, nullptr, 4, 4);
    EXPECT_EQ(file.Text(), "");
}

TEST(OvHexDumpTest, OffsetShowsItsLowSixteenBits)
{
    const std::vector<unsigned char> data(0x10010, 0);
    OvMemoryFile file;
    HexDump(&file, data.data(), data.size(), data.size());
    const std::vector<std::string> lines = Lines(file.Text());
    ASSERT_EQ(lines.size(), 0x1001u);
    EXPECT_EQ(lines[0xFFF].substr(0, 10), "    FFF0: ");
    EXPECT_EQ(lines[0x1000].substr(0, 10), "    0000: ");
}
