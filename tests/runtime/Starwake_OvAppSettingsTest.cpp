// The game application's settings file: defaults, keys and their rules, the
// start-up switches "-SafeMode" and "-ShowBuildId", the default resolution and
// quality, and the released-episodes step of LoadSettings.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OvBuildId.h"
#include "Starwake_TestDoubles.h"
#include "runtime/OvReleasedEpisodes.h"

using namespace starwake_test;

namespace
{
using Keys = std::vector<std::pair<std::string, std::string>>;

// The key elements of a settings file, in file order.
Keys KeysOf(const std::string& text)
{
    Keys keys;
    // The back-reference makes the closing tag repeat the opening name, and the text may hold no
    // "<". A root with keys inside therefore does not match, since another tag follows its opening
    // one, while its leaf elements do. An element with nothing in it still gives a pair, with ""
    // as its text.
    static const std::regex element("<([A-Za-z_]+)>([^<]*)</\\1>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it)
        keys.emplace_back((*it)[1].str(), (*it)[2].str());
    return keys;
}

// The keys go in exactly as given, unescaped and in the caller's order, so a test can write odd
// values, leave keys out or shuffle them. The text ends in ">" and a newline, which the test of
// cut-short files counts on.
std::string SettingsText(const Keys& keys, const char* pcRoot = "Starwake_Settings")
{
    std::string text = "<?xml version=\"1.0\"?>\n<" + std::string(pcRoot) + ">\n";
    for (const auto& key : keys)
        text += "    <" + key.first + ">" + key.second + "</" + key.first + ">\n";
    return text + "</" + pcRoot + ">\n";
}

// Works on the file itself, beside the application: a test plants a text, runs LoadSettings and
// then compares what is on disk with what is in memory.
class StarwakeSettingsTest : public StarwakeFixture
{
protected:
    // Comparing the result with a Keys list checks order, values and absent keys in one go.
    Keys WrittenKeys() const { return KeysOf(ReadWholeFile(SettingsPath())); }
    void WriteSettings(const std::string& text) { WriteWholeFile(SettingsPath(), text); }
};
}  // namespace

TEST_F(StarwakeSettingsTest, TheSettingsFileLivesInTheGamesPreferencesFolder)
{
    // The expected folder ends in a slash, so a file name can be put straight after it.
    EXPECT_STREQ(m_App.GetSettingsFolder().GetCString(), (m_Folder.string() + "/Starwake/").c_str());
    EXPECT_STREQ(m_App.GetSettingsPath().GetCString(), SettingsPath().c_str());
}

TEST_F(StarwakeSettingsTest, WithoutAFileTheDesktopAndOpenGLChooseTheDefaults)
{
    struct Case
    {
        // In this table an OpenGL major version of 1 leads to quality 0, and 2 or 3 to quality 1.
        int32_t iDesktopWidth, iDesktopHeight, iOpenGLMajor;
        const char* pcWidth;
        const char* pcHeight;
        const char* pcQuality;
        int32_t bNotice;
    };
    // The default size follows the desktop's shape. 1024 x 768 is exactly 4:3, and 1280 x 1024 is
    // 1.25, nearer to 1.33 than to 1.78, so both take 800 x 600.
    const Case cases[] = {
        {1920, 1200, 2, "1280", "720", "1", 1},  // ratio 1.6: nearer 16:9
        {1024, 768, 1, "800", "600", "0", 0},
        {1280, 1024, 3, "800", "600", "1", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.iDesktopWidth) + "x" + std::to_string(c.iDesktopHeight));
        // LoadSettings leaves a written file behind, so without this the second row would read the
        // first row's 1280 x 720 instead of choosing a default.
        fs::remove_all(m_Folder / "Starwake");
        // The first row ends with the notice at 1 and the second expects 0, so the flag is cleared
        // between them.
        m_App.ClearQualityNoticeFlag();
        // Set to 1 so that the 0 checked below can only come from LoadSettings.
        m_App.m_bWindowed = 1;
        m_Window.m_iDesktopWidth = c.iDesktopWidth;
        m_Window.m_iDesktopHeight = c.iDesktopHeight;
        m_Window.m_iOpenGLMajor = c.iOpenGLMajor;

        m_App.LoadSettings();
        EXPECT_EQ(WrittenKeys(),
                  (Keys{{"m_uiWidth", c.pcWidth}, {"m_uiHeight", c.pcHeight}, {"m_uiGraphicsQuality", c.pcQuality}}));
        EXPECT_EQ(m_App.GetQualityNoticeFlag(), c.bNotice);
        EXPECT_EQ(m_App.m_bWindowed, 0);
        EXPECT_NE(ReadWholeFile(SettingsPath()).find("<Starwake_Settings>"), std::string::npos);
    }
}

TEST_F(StarwakeSettingsTest, KeysAreReadByTheirRulesAndWrittenBackInTableOrder)
{
    // The root's name is not checked, and the keys may come in any order.
    WriteSettings(SettingsText({{"TextureSize", "7"},
                                {"LevelOfDetailSetting", "-2"},
                                {"m_uiGraphicsQuality", " 2"},
                                {"m_uiWidth", "1024"}},
                               "SomethingElse"));
    m_App.LoadSettings();

    EXPECT_EQ(m_App.m_iWidth, 1024);
    EXPECT_EQ(m_App.m_iHeight, 768);  // width x 0.75
    // The quality text has a leading blank, " 2", which is skipped. The list also shows that the
    // quality was applied once, not twice.
    EXPECT_EQ(m_Window.m_Applied, (std::vector<int32_t>{2}));
    // Out-of-range values are pulled to the nearest limit rather than refused: the level of detail
    // -2 becomes 0, and the texture size 7 becomes 3. The corrected values are also what goes back
    // into the file.
    EXPECT_EQ(m_Window.m_iLevelOfDetail, 0);
    EXPECT_EQ(m_Textures.m_iSetting, 3);
    // These two flags record that the file had the keys. Both keys are optional and are written
    // back when they were present, as the key list below shows.
    EXPECT_EQ(m_App.m_bLevelOfDetailPresent, 1);
    EXPECT_EQ(m_App.m_bTextureSizePresent, 1);
    EXPECT_EQ(m_App.GetQualityNoticeFlag(), 0);
    EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "1024"},
                                   {"m_uiHeight", "768"},
                                   {"m_uiGraphicsQuality", "2"},
                                   {"LevelOfDetailSetting", "0"},
                                   {"TextureSize", "3"}}));
    EXPECT_NE(ReadWholeFile(SettingsPath()).find("<Starwake_Settings>"), std::string::npos);
}

TEST_F(StarwakeSettingsTest, TheHeaderSaysWhenTheSettingsWereWritten)
{
    // The local time to the second, in the header's order, so that texts compare as times.
    auto Now = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The text takes 19 characters and a terminator, four digits and five groups of "_" with
        // two digits, so 32 is enough.
        char acText[32];
        std::strftime(acText, sizeof(acText), "%Y_%m_%d_%H_%M_%S", &local);
        return std::string(acText);
    };
    // The load is bracketed by two clock readings, because the exact second at which it writes
    // cannot be known beforehand.
    const std::string before = Now();
    m_App.LoadSettings();
    const std::string after = Now();
    std::smatch match;
    // The match keeps iterators into the searched string, so the file's text needs a variable that
    // lives as long as the match is used.
    const std::string text = ReadWholeFile(SettingsPath());
    // Group 1 stops after the seconds and so has the same form as Now's text; the number with six
    // decimals stays outside it. ASSERT is used because match[1] says nothing when the search
    // fails.
    ASSERT_TRUE(std::regex_search(text, match, std::regex("Saved On :(\\d{4}(_\\d\\d){5})_\\d+\\.\\d{6}  -->")))
        << text;
    // Zero-padded fields of fixed width make the order of the texts the order of the times.
    // Equality is allowed on both sides, as the whole load may fall within one second.
    EXPECT_LE(before, match[1].str());
    EXPECT_GE(after, match[1].str());
}

TEST_F(StarwakeSettingsTest, AHeightWithoutAWidthIsIgnored)
{
    // A 4:3 desktop makes the default 800 x 600, which differs from the file's height of 900 and
    // from the constructor's 1280 x 720, so the checks can tell the three sources apart.
    m_Window.m_iDesktopWidth = 1024;
    m_Window.m_iDesktopHeight = 768;
    WriteSettings(SettingsText({{"m_uiHeight", "900"}, {"m_uiGraphicsQuality", "3"}}));
    m_App.LoadSettings();
    EXPECT_EQ(m_App.m_iWidth, 800);
    EXPECT_EQ(m_App.m_iHeight, 600);
    // Level of detail and texture size stay out of the file when it had none.
    EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "800"}, {"m_uiHeight", "600"}, {"m_uiGraphicsQuality", "3"}}));
    EXPECT_EQ(m_Window.m_iLevelOfDetail, -1);
    EXPECT_EQ(m_Textures.m_iSetting, 1);
}

TEST_F(StarwakeSettingsTest, AMissingQualityTakesTheDefaultAppliedAtOnce)
{
    m_Window.m_iOpenGLMajor = 2;
    WriteSettings(SettingsText({{"m_uiWidth", "1600"}, {"m_uiHeight", "1000"}}));
    m_App.LoadSettings();
    // m_Applied lists qualities set immediately and m_PendingSet those put off. The default filled
    // in during a load must take the immediate way, as SetDefaultQuality does with 0.
    EXPECT_EQ(m_Window.m_Applied, (std::vector<int32_t>{1}));
    EXPECT_TRUE(m_Window.m_PendingSet.empty());
    EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "1600"}, {"m_uiHeight", "1000"}, {"m_uiGraphicsQuality", "1"}}));
    // The file opened, so there is no notice.
    EXPECT_EQ(m_App.GetQualityNoticeFlag(), 0);
}

TEST_F(StarwakeSettingsTest, ValuesReadAsPercentDDoes)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit, so "1.9" gives 1. Text without a number gives 0, and values beyond 32 bits stop at
    // the limit instead of wrapping round.
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0},          {"abc", 0},    {"  42abc", 42},       {"-5", -5},          {"+7", 7},
        {"\t12 ", 12},    {"1.9", 1},    {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Starwake_OvApp::ParseDecimal(c.first), c.second) << '"' << c.first << '"';
    // Null is accepted and counts as text without a number.
    EXPECT_EQ(Starwake_OvApp::ParseDecimal(nullptr), 0);

    // An element without text reads as 0, which no window can be.
    WriteSettings(SettingsText({{"m_uiWidth", "640"}, {"m_uiHeight", "480abc"}}));
    m_App.LoadSettings();
    EXPECT_EQ(m_App.m_iWidth, 640);
    EXPECT_EQ(m_App.m_iHeight, 480);
}

// A size no window of this display can have falls back to the default size,
// with one line naming the key and its text, and the default is what is saved.
TEST_F(StarwakeSettingsTest, ASizeTheDisplayCannotShowFallsBackToTheDefaultWithAMessage)
{
    // This desktop sets both the upper limit, 1920 x 1080, and the default size, 1280 x 720.
    m_Window.m_iDesktopWidth = 1920;
    m_Window.m_iDesktopHeight = 1080;
    // The allowed range runs from 64 to the desktop's size on either side, so 63, 1921 and 1081
    // lie one step outside it. In the last row the height is worked out as 1800 x 0.75 = 1350,
    // which exceeds 1080, so the message names a height that the file itself does not contain.
    const struct
    {
        const char* pcWidth;
        const char* pcHeight;   // null: no height key (0.75 of the width)
        const char* pcNamed;    // the key and text the message names
    } cases[] = {
        {"abc", "720", "m_uiWidth \"abc\""},     {"0", "720", "m_uiWidth \"0\""},
        {"1280", "-5", "m_uiHeight \"-5\""},     {"100000", "720", "m_uiWidth \"100000\""},
        {"1280", "", "m_uiHeight \"\""},         {"1921", "1080", "m_uiWidth \"1921\""},
        {"1920", "1081", "m_uiHeight \"1081\""}, {"63", "64", "m_uiWidth \"63\""},
        {"1800", nullptr, "m_uiHeight \"1350\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcNamed);
        // Quality 2 is valid in all rows and must survive, which shows that a bad size replaces
        // the size and not the other settings.
        Keys keys = {{"m_uiWidth", c.pcWidth}, {"m_uiGraphicsQuality", "2"}};
        if (c.pcHeight)
            keys.emplace_back("m_uiHeight", c.pcHeight);
        WriteSettings(SettingsText(keys));
        testing::internal::CaptureStdout();
        m_App.LoadSettings();
        const std::string out = testing::internal::GetCapturedStdout();
        // The whole output is compared, not searched, so a second message would fail the test too.
        EXPECT_EQ(out, std::string("The settings file gives ") + c.pcNamed +
                           ", a size this display cannot show (1920 x 1080 at most); the default size 1280 x 720 "
                           "is used.\n");
        EXPECT_EQ(m_App.m_iWidth, 1280);
        EXPECT_EQ(m_App.m_iHeight, 720);
        EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "1280"}, {"m_uiHeight", "720"}, {"m_uiGraphicsQuality", "2"}}));
        // A bad size is not a damaged file: the corrected settings overwrite it and no copy is put
        // aside.
        EXPECT_FALSE(fs::exists(m_Folder / "Starwake" / "settings.xml.bad"));
    }
    // The edges themselves are sizes a window can have.
    for (const auto& size : {std::pair{"64", "64"}, std::pair{"1920", "1080"}})
    {
        // These files have no quality key, so the empty output also shows that filling in a
        // quality is silent.
        WriteSettings(SettingsText({{"m_uiWidth", size.first}, {"m_uiHeight", size.second}}));
        testing::internal::CaptureStdout();
        m_App.LoadSettings();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(m_App.m_iWidth, std::atoi(size.first));
        EXPECT_EQ(m_App.m_iHeight, std::atoi(size.second));
    }
}

// A first start finds no file: that is normal and prints nothing, not even the
// file layer's "COULD NOT OPEN".
TEST_F(StarwakeSettingsTest, AFirstStartWithoutAFileSaysNothing)
{
    // Both streams are captured, so a message from a lower layer is caught whichever one it uses.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    m_App.LoadSettings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::exists(SettingsPath()));
}

TEST_F(StarwakeSettingsTest, AnUnreadableFileIsKeptAsideAndTheDefaultsAreWrittenAndUsed)
{
    const std::string bad = (m_Folder / "Starwake" / "settings.xml.bad").string();
    // An older copy aside is replaced; the file's bytes go over unchanged (CR LF too).
    WriteWholeFile(bad, "an older damaged copy, longer than the new one");
    // Empty text, text that is not XML and plain lines with CR LF take the same path. On each pass
    // the damaged text replaces the defaults written by the pass before.
    for (const char* pcText : {"", "this is not <xml", "width 1024\r\nheight 576\r\n"})
    {
        SCOPED_TRACE(pcText);
        WriteSettings(pcText);
        // The pass before leaves 1280 here, so the width is spoilt to prove that this load sets
        // it.
        m_App.m_iWidth = 1;
        testing::internal::CaptureStdout();
        m_App.LoadSettings();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("The settings file " + SettingsPath().string() + " could not be read; it was kept as "
                           "settings.xml.bad and the defaults are used.\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(ReadWholeFile(bad), pcText);
        EXPECT_EQ(m_App.m_iWidth, 1280);
        EXPECT_EQ(m_App.m_iHeight, 720);
        EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "1280"}, {"m_uiHeight", "720"}, {"m_uiGraphicsQuality", "1"}}));
        // Only a file that would not open raises the notice.
        EXPECT_EQ(m_App.GetQualityNoticeFlag(), 0);
    }
}

// A file cut short parses as far as it goes; it is not read half, but kept
// aside as a file that does not parse.
TEST_F(StarwakeSettingsTest, AFileCutShortIsKeptAsideAndTheDefaultsAreUsed)
{
    const std::string whole = SettingsText({{"m_uiWidth", "1024"}, {"m_uiHeight", "576"}});
    const std::string bad = (m_Folder / "Starwake" / "settings.xml.bad").string();
    // The three cuts fall after a complete width element, inside the root's closing tag (it ends
    // in "</Sta") and just before the final ">". Even the last, which lacks nothing but that ">"
    // and the newline, counts as damaged.
    for (size_t uiCut : {whole.find("<m_uiHeight>"), whole.find("</Starwake_Settings>") + 5, whole.size() - 2})
    {
        const std::string text = whole.substr(0, uiCut);
        SCOPED_TRACE(text);
        WriteSettings(text);
        testing::internal::CaptureStdout();
        m_App.LoadSettings();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "The settings file " + SettingsPath().string() +
                           " could not be read; it was kept as settings.xml.bad and the defaults are used.\n");
        EXPECT_EQ(ReadWholeFile(bad), text);
        // The width 1024 stands complete in all three texts, so 1280 shows that nothing was taken
        // from the readable part.
        EXPECT_EQ(m_App.m_iWidth, 1280);
        EXPECT_EQ(m_App.m_iHeight, 720);
        EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "1280"}, {"m_uiHeight", "720"}, {"m_uiGraphicsQuality", "1"}}));
    }
}

TEST_F(StarwakeSettingsTest, AReadableFileIsNeverKeptAside)
{
    // A document without the keys still reads: its keys take their defaults.
    const struct
    {
        // In "<a><b></a>" the inner element is not closed but the root is, and that is enough to
        // count as readable. The files cut short above differ in that their root does not end.
        std::string text;
        int32_t iWidth;
    } cases[] = {{SettingsText({{"m_uiWidth", "1024"}, {"m_uiHeight", "576"}}), 1024}, {"<a><b></a>", 1280}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        WriteSettings(c.text);
        m_App.LoadSettings();
        // The second load reads what the application wrote itself, so its own output, header
        // included, must pass the same check for completeness.
        m_App.LoadSettings();   // and again over the rewritten file
        EXPECT_EQ(m_App.m_iWidth, c.iWidth);
        EXPECT_FALSE(fs::exists(m_Folder / "Starwake" / "settings.xml.bad"));
    }
}

TEST_F(StarwakeSettingsTest, SafeModeInAnyCaseRewritesTheFileWithoutReadingIt)
{
    // Both values would show up below if the file were read. TextureSize also disappears from the
    // rewritten file, because its presence is learnt by reading.
    WriteSettings(SettingsText({{"m_uiWidth", "1024"}, {"TextureSize", "2"}}));
    m_App.TokeniseCommandLine("-windowed -sAFEmODE");
    // LoadSettings must bring this back to 0 in safe mode as well.
    m_App.m_bWindowed = 1;
    m_App.LoadSettings();
    EXPECT_EQ(m_App.m_bSafeMode, 1);
    EXPECT_EQ(m_App.m_iWidth, 640);
    EXPECT_EQ(m_App.m_iHeight, 480);
    EXPECT_EQ(m_App.m_bWindowed, 0);
    EXPECT_EQ(m_Window.m_Applied, (std::vector<int32_t>{0}));
    EXPECT_EQ(m_Textures.m_iSetting, 1);
    EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "640"}, {"m_uiHeight", "480"}, {"m_uiGraphicsQuality", "0"}}));
}

TEST_F(StarwakeSettingsTest, ShowBuildIdShowsTheBuildIdAndEndsTheProcess)
{
    // The switch stands behind another switch and its value, so the whole list has to be searched,
    // and its case differs from the usual spelling.
    m_App.TokeniseCommandLine("-Episode 1 -showbuildID");
    const std::string expected = std::string("Build ID: ") + OV_BUILD_ID;
    // EXPECT_EXIT runs the call in a child process, so this process and m_App carry on and can be
    // used again below. The expected text is matched as a pattern against the child's stderr.
    EXPECT_EXIT(m_App.LoadSettings(), ::testing::ExitedWithCode(1), expected);
    // An installed alert gets the text; should it return, the process ends all the same.
    Starwake_OvApp::SetInformationAlert([](const char* pcText) { std::fprintf(stderr, "alert: %s\n", pcText); });
    EXPECT_EXIT(m_App.LoadSettings(), ::testing::ExitedWithCode(1), "alert: " + expected);
    // The alert is static and shared by the whole test process, so it is taken out again for the
    // tests that follow.
    Starwake_OvApp::SetInformationAlert(nullptr);
}

TEST_F(StarwakeSettingsTest, TheDefaultQualityFollowsTheOpenGLVersion)
{
    struct Case
    {
        int32_t iOpenGLMajor;
        // With 0 the quality is applied at once, and with 1 it goes to the pending list; the other
        // list must stay empty.
        int bDeferred;
        std::vector<int32_t> applied;
        std::vector<int32_t> pending;
    };
    // Version 1 gives quality 0, and both 2 and 4 give 1, so the default does not keep rising with
    // the version.
    const Case cases[] = {
        {1, 0, {0}, {}}, {2, 0, {1}, {}}, {4, 0, {1}, {}}, {1, 1, {}, {0}}, {2, 1, {}, {1}},
    };
    for (const Case& c : cases)
    {
        // The window double adds to these lists, so they are emptied before each row.
        m_Window.m_Applied.clear();
        m_Window.m_PendingSet.clear();
        m_Window.m_iOpenGLMajor = c.iOpenGLMajor;
        m_App.SetDefaultQuality(c.bDeferred);
        EXPECT_EQ(m_Window.m_Applied, c.applied) << "OpenGL " << c.iOpenGLMajor << " deferred " << c.bDeferred;
        EXPECT_EQ(m_Window.m_PendingSet, c.pending) << "OpenGL " << c.iOpenGLMajor << " deferred " << c.bDeferred;
    }
}

TEST_F(StarwakeSettingsTest, WithoutNeighboursOnlyTheResolutionIsKept)
{
    RemoveNeighbours();
    // Quality and texture size are dropped although the file has them, since the neighbours they
    // belong to are gone. The resolution belongs to the application, which still works out the
    // height as 1024 x 0.75 = 768.
    WriteSettings(SettingsText({{"m_uiWidth", "1024"}, {"m_uiGraphicsQuality", "2"}, {"TextureSize", "2"}}));
    m_App.LoadSettings();
    EXPECT_EQ(m_App.m_iWidth, 1024);
    EXPECT_EQ(m_App.m_iHeight, 768);
    EXPECT_EQ(WrittenKeys(), (Keys{{"m_uiWidth", "1024"}, {"m_uiHeight", "768"}}));
}

TEST_F(StarwakeSettingsTest, WithoutAPreferencesFolderNothingIsReadOrWritten)
{
    // By the XDG convention HOME is the fallback for XDG_CONFIG_HOME, so both must be unset before
    // there is no preferences folder.
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnvironment noHome("HOME", nullptr);
    EXPECT_TRUE(m_App.GetSettingsFolder().IsEmpty());
    EXPECT_TRUE(m_App.GetSettingsPath().IsEmpty());
    // An empty folder name with "/Starwake" added would point at the root of the file system. The
    // check further down is left out on a machine that already had such a folder.
    const bool bRootFolderExisted = fs::exists("/Starwake");
    m_App.LoadSettings();
    EXPECT_EQ(m_App.m_iWidth, 1280);
    EXPECT_EQ(m_Window.m_Applied, (std::vector<int32_t>{1}));
    if (!bRootFolderExisted)
    {
        EXPECT_FALSE(fs::exists("/Starwake"));
    }
    // The game identifier still exists for this run.
    EXPECT_EQ(std::strlen(m_App.GetPlayerId()), STARWAKE_PLAYER_ID_LENGTH);
}

TEST_F(StarwakeSettingsTest, ASettingsFileThatCannotBeWrittenIsLeftAlone)
{
    // A file where the folder should be: neither the folder nor the file can be made.
    WriteWholeFile(m_Folder / "Starwake", "in the way");
    m_App.LoadSettings();
    EXPECT_EQ(ReadWholeFile(m_Folder / "Starwake"), "in the way");
    // The defaults must be in force in memory even though they could not be saved.
    EXPECT_EQ(m_App.m_iWidth, 1280);
}

// The released-episodes query runs first: with a service host the answer is
// kept; without one the count is -1.
TEST_F(StarwakeSettingsTest, LoadSettingsAsksForTheReleasedEpisodes)
{
    // Any value other than -1 would do here; it proves that the load resets the count when no
    // answer comes.
    m_App.m_iReleasedEpisodes = 9;
    m_App.LoadSettings();
    EXPECT_EQ(m_App.m_iReleasedEpisodes, -1);

    const int iListener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(iListener, 0);
    // The port stays zero from the initialisation, so bind lets the system pick a free one, and
    // getsockname below reads back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(iListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Listening starts before the thread does, so a connection made early waits in the queue
    // instead of being refused.
    ASSERT_EQ(listen(iListener, 1), 0);
    socklen_t uiLength = sizeof(address);
    ASSERT_EQ(getsockname(iListener, reinterpret_cast<sockaddr*>(&address), &uiLength), 0);
    std::string request;
    // Serves exactly one connection. The request text is written here and read by the test after
    // join, so it needs no lock.
    std::thread server([&] {
        const int iPeer = accept(iListener, nullptr, nullptr);
        if (iPeer < 0)
            return;
        char acBuffer[1024];
        const ssize_t iRead = recv(iPeer, acBuffer, sizeof(acBuffer), 0);
        if (iRead > 0)
            request.assign(acBuffer, size_t(iRead));
        // Content-Length 1 covers the body "3", which is the count expected below.
        const char* pcReply = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\n3";
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return; without
        // it SIGPIPE could end the whole test process.
        send(iPeer, pcReply, std::strlen(pcReply), MSG_NOSIGNAL);
        close(iPeer);
    });
    const std::string host = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ScopedEnvironment serviceHost(OV_SERVICE_HOST_VARIABLE, host.c_str());
    // A proxy set in the environment could draw the request away from this listener.
    ScopedEnvironment noProxy("http_proxy", nullptr);
    m_App.LoadSettings();
    server.join();
    close(iListener);
    EXPECT_EQ(m_App.m_iReleasedEpisodes, 3);
    // rfind with position 0 can match at the start alone, so this tests that the request begins
    // with GET and the path.
    EXPECT_EQ(request.rfind(std::string("GET ") + OV_RELEASED_EPISODES_PATH, 0), 0u) << request;
}
