// The UI font generator as the build runs it: the same bytes on every run, the
// licence notice beside the tables, and a missing font stops it with a message
// naming the file and the Debian package that provides it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct GenRun
{
    // Stays -1 when the command could not be started or did not exit by itself. Exit codes are
    // never negative, so this cannot be mistaken for one.
    int m_iStatus = -1;
    std::string m_Output;   // both streams
};

GenRun RunGenerator(const std::string& font, const fs::path& output)
{
    GenRun run;
    // The quotes keep paths with spaces in one piece. The pipe carries standard output only, so
    // the error stream is joined to it to catch the messages as well.
    const std::string command = std::string("'") + OV_UI_FONT_GEN + "' '" + font + "' '" + output.string() + "' 2>&1";
    FILE* pPipe = popen(command.c_str(), "r");
    if (!pPipe)
        return run;
    char acBuffer[512];
    // Reads until the generator closes its output, before pclose waits for it. A line longer than
    // the buffer arrives in pieces that are simply joined.
    while (std::fgets(acBuffer, sizeof(acBuffer), pPipe))
        run.m_Output += acBuffer;
    const int iStatus = pclose(pPipe);
    run.m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return run;
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode, so the comparison is byte for byte. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UiFontGenTest : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(m_Root); }
    void TearDown() override { fs::remove_all(m_Root); }
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path m_Root = fs::temp_directory_path() / ("ui_font_gen_" + std::to_string(::getpid()));
};
}  // namespace

TEST_F(UiFontGenTest, TwoRunsWriteTheSameTablesWithTheLicenceBeside)
{
    // The notice is written beside the output under a name of its own, so each run needs a
    // separate directory or the second would overwrite the first.
    fs::create_directories(m_Root / "a");
    fs::create_directories(m_Root / "b");
    const GenRun first = RunGenerator(OV_UI_FONT_FILE, m_Root / "a" / "OvUiFontGlyphs.cpp");
    const GenRun second = RunGenerator(OV_UI_FONT_FILE, m_Root / "b" / "OvUiFontGlyphs.cpp");
    ASSERT_EQ(first.m_iStatus, 0) << first.m_Output;
    ASSERT_EQ(second.m_iStatus, 0) << second.m_Output;
    const std::string tables = ReadFile(m_Root / "a" / "OvUiFontGlyphs.cpp");
    // Two missing files would compare as equal, so the size is checked first.
    EXPECT_GT(tables.size(), 100000u);
    EXPECT_EQ(tables, ReadFile(m_Root / "b" / "OvUiFontGlyphs.cpp"));
    const std::string notice = ReadFile(m_Root / "a" / "OvUiFontGlyphs.NOTICE");
    EXPECT_NE(notice.find("Bitstream"), std::string::npos);
    EXPECT_NE(notice.find("fonts-dejavu-core"), std::string::npos);
    EXPECT_EQ(notice, ReadFile(m_Root / "b" / "OvUiFontGlyphs.NOTICE"));
}

TEST_F(UiFontGenTest, AMissingFontStopsTheBuildNamingTheFileAndThePackage)
{
    const std::string missing = (m_Root / "NoSuchFont.ttf").string();
    const GenRun run = RunGenerator(missing, m_Root / "OvUiFontGlyphs.cpp");
    EXPECT_EQ(run.m_iStatus, 1);
    EXPECT_NE(run.m_Output.find(missing), std::string::npos) << run.m_Output;
    EXPECT_NE(run.m_Output.find("\"fonts-dejavu-core\""), std::string::npos) << run.m_Output;
    // A failed run must leave no output that a later build step could take for finished tables.
    EXPECT_FALSE(fs::exists(m_Root / "OvUiFontGlyphs.cpp"));

    // A file that is not a font is refused the same way.
    std::ofstream(m_Root / "NotAFont.ttf") << "plain text";
    // The temporary stream above is closed at the end of its statement, so the text is on disk
    // before the generator starts.
    const GenRun bad = RunGenerator((m_Root / "NotAFont.ttf").string(), m_Root / "OvUiFontGlyphs.cpp");
    EXPECT_EQ(bad.m_iStatus, 1);
    EXPECT_NE(bad.m_Output.find("NotAFont.ttf"), std::string::npos) << bad.m_Output;
}
