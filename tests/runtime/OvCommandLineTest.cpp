// The engine switches, the joined command line and its split into words, the
// time-value subtraction and the event pump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OvStringArray.h"
#include "runtime/OvApp.h"
#include "runtime/OvCommandLine.h"
#include "runtime/OvPlatformGlue.h"
#include "runtime/OvPlatformInterfaces.h"

namespace
{
// Copies the words out of the OvStringArray into std::string values, so that the lists compare by
// content and outlive the local array that the tokeniser filled.
std::vector<std::string> Words(const char* pcText)
{
    OvStringArray arguments;
    OvTokeniseCommandLine(pcText, arguments);
    std::vector<std::string> words;
    for (const OvString& word : arguments)
        words.emplace_back(word.GetCString());
    return words;
}

// Holds copies of what the parser left in the OvApp, because that application is gone by the time
// a test looks at the result.
struct ParsedSwitches
{
    int32_t bWindowed;
    int32_t bViewer;
    std::string startFile;
    std::string commandLine;
};

// The parser is not handed the application. It writes to the one that is installed, so a local
// OvApp has to exist before the call. A new one per call also keeps switches from leaking from one
// case to the next.
ParsedSwitches Parse(std::vector<const char*> arguments)
{
    OvApp app;
    // Windowed starts at 1, so a 0 afterwards can come from nothing but the parser.
    EXPECT_EQ(app.m_bWindowed, 1);
    EXPECT_EQ(ParseEngineCommandLine(int(arguments.size()), const_cast<char**>(arguments.data())), 1);
    return {app.m_bWindowed, app.m_bViewerMode, app.m_StartFile.GetCString(), app.m_CommandLine.GetCString()};
}
}  // namespace

TEST(OvCommandLine, EngineSwitchesAreReadAndTheLineIsJoined)
{
    ParsedSwitches level = Parse({"program", "-f", "level"});
    EXPECT_EQ(level.startFile, "level");
    EXPECT_EQ(level.bWindowed, 0) << "windowed is cleared before the switches are read";
    EXPECT_EQ(level.bViewer, 0);
    EXPECT_EQ(level.commandLine, "program -f level ");

    // With -f as the last word there is no argument to take, and the start file stays empty
    // instead of the parser reading past the array.
    ParsedSwitches finalF = Parse({"program", "-f"});
    EXPECT_EQ(finalF.startFile, "");

    // The first -viewer sets the mode. The last one is consumed as the value of -f, so it is not
    // read as a switch.
    ParsedSwitches flags = Parse({"program", "-viewer", "-windowed", "-Windowed", "-f", "-viewer"});
    EXPECT_EQ(flags.bWindowed, 1);
    EXPECT_EQ(flags.bViewer, 1);
    EXPECT_EQ(flags.startFile, "-viewer") << "the word after -f is the file, whatever it says";

    // The applications built inside Parse are destroyed by now, which is what leaves none
    // installed for this call.
    EXPECT_EQ(ParseEngineCommandLine(0, nullptr), 0) << "no application installed";
}

TEST(OvCommandLine, JoinAppendsABlankAfterEveryArgument)
{
    const char* apcArguments[] = {"program", "a", "b"};
    EXPECT_STREQ(OvJoinCommandLine(3, const_cast<char**>(apcArguments)).GetCString(), "program a b ");
    EXPECT_STREQ(OvJoinCommandLine(0, nullptr).GetCString(), "");
}

TEST(OvCommandLine, LongCommandLinesAreJoinedWhole)
{
    // The fixed 512-byte join buffer used to overrun here.
    std::vector<std::string> texts(40, std::string(60, 'x'));
    // These pointers reach into the strings of texts, so that vector must not grow or change while
    // they are in use.
    std::vector<char*> arguments;
    std::string expected;
    for (std::string& text : texts)
    {
        arguments.push_back(text.data());
        // 60 characters and a blank make 61 per argument, 2440 for the 40 of them.
        expected += text + ' ';
    }
    const OvString joined = OvJoinCommandLine(int(arguments.size()), arguments.data());
    EXPECT_EQ(joined.GetLength(), expected.size());
    EXPECT_EQ(std::string(joined.GetCString()), expected);

    OvApp app;
    // SetCommandLine leaves the joined line in m_CommandLine, and splitting that fills
    // m_Arguments. The blank at the end of the line must not count as a 41st word.
    app.SetCommandLine(int(arguments.size()), arguments.data());
    app.TokeniseCommandLine(app.m_CommandLine.GetCString());
    EXPECT_EQ(app.m_Arguments.GetCount(), 40);
}

TEST(OvCommandLine, TokeniseSplitsWordsAndQuotes)
{
    struct Case
    {
        const char* pcText;
        std::vector<std::string> words;
    };
    // A quote opens a quoted word just at the start of a word: inside wo"rd it is an ordinary
    // character. A closing quote ends the word even with no blank after it, a missing one lets the
    // word run to the end, and an empty pair gives no word.
    const Case cases[] = {
        {"one \"two three\" four", {"one", "two three", "four"}},
        {"one \"\" two", {"one", "two"}},
        {"one \"two three", {"one", "two three"}},
        {"one\ttwo", {"one", "two"}},
        {"\"one\"two", {"one", "two"}},
        {"wo\"rd \"x", {"wo\"rd", "x"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words(c.pcText), c.words) << (c.pcText ? c.pcText : "(null)");
}

TEST(OvCommandLine, TimevalSubtractBorrowsASecond)
{
    struct Case
    {
        OvTimeval a, b;
        int32_t iSeconds, iMicroseconds;
    };
    // In the first case 100 - 900 is negative, so one second is borrowed: 5 - 3 - 1 = 1 and 999200
    // microseconds. The last shows that the sign stays in the seconds: -3 s plus 999999 us is
    // -2.000001 s.
    const Case cases[] = {
        {{5, 100}, {3, 900}, 1, 1000000 + 100 - 900},
        {{5, 900}, {3, 100}, 2, 800},
        {{5, 0}, {5, 0}, 0, 0},
        {{3, 0}, {5, 1}, -3, 999999},
    };
    for (const Case& c : cases)
    {
        const OvTimeval result = TimevalSubtract(c.a, c.b);
        EXPECT_EQ(result.m_iSeconds, c.iSeconds);
        EXPECT_EQ(result.m_iMicroseconds, c.iMicroseconds);
    }
}

namespace
{
// Plays back a fixed list of event kinds. m_uiNext counts the events handed out, which lets a test
// check that the pump emptied the queue.
class ScriptedEventSource : public OvPlatformEventSource
{
public:
    explicit ScriptedEventSource(std::vector<int32_t> kinds) : m_Kinds(std::move(kinds)) {}
    int GetNextEvent(OvPlatformEvent* pEvent) override
    {
        // Returning 0 tells the pump that the queue is empty. The event is left untouched then.
        if (m_uiNext >= m_Kinds.size())
            return 0;
        *pEvent = OvPlatformEvent{};
        pEvent->m_iKind = m_Kinds[m_uiNext];
        pEvent->m_auiData[0] = uint32_t(m_uiNext++);
        return 1;
    }
    void WaitForEvents(double dSeconds) override {}

    std::vector<int32_t> m_Kinds;
    size_t m_uiNext = 0;
};

// Records "<device><kind>" into a shared log.
class RecordingDevice : public OvPlatformEventSink
{
public:
    RecordingDevice(char cName, std::vector<std::string>& rLog) : m_cName(cName), m_rLog(rLog) {}
    void HandlePlatformEvent(const OvPlatformEvent* pEvent) override
    {
        // A char plus a std::string concatenates, so 'M' and kind 5 log as "M5".
        m_rLog.push_back(m_cName + std::to_string(pEvent->m_iKind));
    }
    char m_cName;
    // Both devices of a test share this log, which is how the order between mouse and keyboard
    // becomes visible.
    std::vector<std::string>& m_rLog;
};

class PumpTest : public ::testing::Test
{
protected:
    std::vector<std::string> Pump(std::vector<int32_t> kinds, bool bMouse, bool bKeyboard)
    {
        std::vector<std::string> log;
        RecordingDevice mouse('M', log);
        RecordingDevice keyboard('K', log);
        ScriptedEventSource source(std::move(kinds));
        // The source is a local object, so the previous one is put back before returning.
        // Otherwise later tests would pump through a dangling pointer.
        OvPlatformEventSource* pPrevious = OvSetPlatformEventSource(&source);
        OvApp app;
        app.SetMouse(bMouse ? &mouse : nullptr);
        app.SetKeyboard(bKeyboard ? &keyboard : nullptr);
        PumpPlatformEvents(&app);
        EXPECT_EQ(source.m_uiNext, source.m_Kinds.size()) << "the queue is drained";
        OvSetPlatformEventSource(pPrevious);
        return log;
    }
};
}  // namespace

TEST_F(PumpTest, EventsReachTheirDevices)
{
    // Kinds 1 to 4 go to the keyboard and 5 to 8 to the mouse, while 9 and 10 go to both, the
    // mouse first.
    EXPECT_EQ(Pump({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true, true),
              (std::vector<std::string>{"K1", "K2", "K3", "K4", "M5", "M6", "M7", "M8", "M9", "K9", "M10", "K10"}));
    EXPECT_EQ(Pump({9, 10, 2}, false, true), (std::vector<std::string>{"K9", "K10", "K2"}));
    EXPECT_EQ(Pump({9, 5}, true, false), (std::vector<std::string>{"M9", "M5"}));
    // Kinds outside 1 to 10 are taken from the queue without reaching a device, and the 3 behind
    // them still arrives.
    EXPECT_EQ(Pump({0, 11, -1, 12, 3}, true, true), (std::vector<std::string>{"K3"}));
}

TEST_F(PumpTest, WithoutDevicesOrApplicationTheQueueIsStillDrained)
{
    EXPECT_TRUE(Pump({1, 5, 9}, false, false).empty());
    ScriptedEventSource source({1, 2});
    OvPlatformEventSource* pPrevious = OvSetPlatformEventSource(&source);
    PumpPlatformEvents(nullptr);
    EXPECT_EQ(source.m_uiNext, 2u);
    OvSetPlatformEventSource(pPrevious);
}

TEST(OvPlatformGlue, StandInsStartAndYieldNothing)
{
    OvPlatformEvent event;
    EXPECT_EQ(OvGetPlatformEventSource()->GetNextEvent(&event), 0);
    EXPECT_EQ(InitPlatformLayer(), 1);
    EXPECT_EQ(ShutdownPlatformLayer(), 1);
}
