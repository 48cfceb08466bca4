// The font generator: over the installed GNU Unifont it writes the glyph rows
// kept in the tree and their licence notice, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace
{
// Runs the generator as a child process and judges it by its exit status, its error text and the
// files it leaves behind. Each test works in a temporary folder named after the process id and
// removes it at the end, so runs side by side do not share output. Files are compared as raw
// bytes, and one that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

TEST(OvROSFontGenerator, RegeneratesTheKeptGlyphRowsAndNotice)
{
    const std::filesystem::path font = "/usr/share/unifont/unifont.hex";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "the unifont package is not installed";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ovfontgen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string command = std::string(OV_FONTGEN) + " " + font.string() + " " + folder.string();
    // Stops here on failure, as the comparisons below mean something only after a successful run.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::filesystem::path kept = std::filesystem::path(OV_SOURCE_DIR) / "tools" / "overlay";
    EXPECT_EQ(ReadFile(folder / "OvROSFontGlyphs.cpp"), ReadFile(kept / "OvROSFontGlyphs.cpp"));
    EXPECT_EQ(ReadFile(folder / "OvROSFontGlyphs.NOTICE"), ReadFile(kept / "OvROSFontGlyphs.NOTICE"));
    std::filesystem::remove_all(folder);
}

TEST(OvROSFontGenerator, AMissingOrBadFontIsRefusedWithItsName)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ovfontgen-bad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner block closes the stream, so the text is on disk before the generator reads it.
        std::ofstream bad(folder / "bad.hex");
        // This glyph has 18 hex digits, while a Unifont glyph has 32 or 64.
        bad << "0041:00000000182424427E\n";
    }
    for (const std::string& input : {(folder / "missing.hex").string(), (folder / "bad.hex").string()})
    {
        // The redirection starts err.txt afresh on each pass, so the search below sees only the
        // current run's message.
        const std::string command = std::string(OV_FONTGEN) + " " + input + " " + folder.string() + " 2>" +
                                    (folder / "err.txt").string();
        EXPECT_NE(std::system(command.c_str()), 0) << input;
        EXPECT_NE(ReadFile(folder / "err.txt").find(input), std::string::npos) << ReadFile(folder / "err.txt");
        // A refused font must not leave a glyph file behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(folder / "OvROSFontGlyphs.cpp"));
    }
    std::filesystem::remove_all(folder);
}
