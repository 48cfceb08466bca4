/*
 * Gives the platform tests a controlled environment and a way to compare what the layer reports. A
 * test fixes the video driver through the environment before the layer starts, builds SDL events
 * with the small builders, queues them with Push and collects the resulting records with Drain.
 * AsRecords then turns these into plain values that compare and print. FakeDisplay stands in for
 * the display back end and remembers mode switches, while DummyLayerTest ties the driver choice to
 * the start and stop of the layer.
 */
#pragma once
// Shared fixtures of the platform tests: the video driver choice (SDL's dummy
// driver where no display is needed, the X server of the test run where GL is),
// a fake display with chosen modes, SDL event builders and a drain of the ring.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CocoaGame.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/CocoaGameDisplayBackend.h"

namespace cocoagame_test
{
// Sets an environment variable for the fixture's life and restores it after.
class ScopedEnv
{
public:
    // A null pcValue removes the variable for the object's life.
    ScopedEnv(const char* pcName, const char* pcValue) : m_Name(pcName)
    {
        if (const char* pcOld = std::getenv(pcName))
        {
            m_bHad = true;
            // Copied, because the text getenv returns may change once setenv or unsetenv runs.
            m_Old = pcOld;
        }
        if (pcValue)
            setenv(pcName, pcValue, 1);
        else
            unsetenv(pcName);
    }
    // Objects for the same name must end in reverse order of creation, as locals and members do,
    // or an inner value would be put back last.
    ~ScopedEnv()
    {
        if (m_bHad)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    // Tells a variable that was unset from one that was set to empty text, which m_Old alone
    // cannot.
    bool m_bHad = false;
};

// True when an X server is there to make GL windows on.
inline bool HasXDisplay()
{
    // Decides from the environment alone and opens no connection. An empty DISPLAY counts as none,
    // and the dummy driver rules GL out even when DISPLAY is set.
    const char* pcDisplay = std::getenv("DISPLAY");
    const char* pcDriver = std::getenv("SDL_VIDEODRIVER");
    return pcDisplay && pcDisplay[0] && !(pcDriver && std::string(pcDriver) == "dummy");
}

// A display with the modes and bounds a test gives it.
class FakeDisplay : public CocoaGameDisplayBackend
{
public:
    int GetCurrentMode(CocoaGameVideoMode* pMode) override
    {
        *pMode = m_bSwitched ? m_Switched : m_Desktop;
        return 1;
    }
    int32_t GetModeCount() override { return int32_t(m_Modes.size()); }
    // The index must lie from 0 to GetModeCount() - 1; it is not checked.
    int GetMode(int32_t iIndex, CocoaGameVideoMode* pMode) override
    {
        *pMode = m_Modes[size_t(iIndex)];
        return 1;
    }
    int GetBounds(CocoaGameDisplayBounds* pBounds) override
    {
        // The bounds follow a switch: after SetMode with 640 x 480 they are 640 x 480 at the
        // origin, and after RestoreMode the desktop size again.
        const CocoaGameVideoMode& mode = m_bSwitched ? m_Switched : m_Desktop;
        pBounds->x = 0;
        pBounds->y = 0;
        pBounds->width = mode.width;
        pBounds->height = mode.height;
        return 1;
    }
    // Accepts any mode, listed in m_Modes or not, and counts repeated switches to the same mode
    // too.
    int SetMode(const CocoaGameVideoMode& mode) override
    {
        m_Switched = mode;
        m_bSwitched = 1;
        ++m_iSwitches;
        return 1;
    }
    // m_Switched and m_iSwitches stay, so a test can still see which mode was set last and how
    // often.
    void RestoreMode() override { m_bSwitched = 0; }
    void PrepareFullScreenWindow(SDL_Window* pWindow) override {}

    CocoaGameVideoMode m_Desktop{1024, 768, 32};
    std::vector<CocoaGameVideoMode> m_Modes{{1024, 768, 32}};
    CocoaGameVideoMode m_Switched;
    int m_bSwitched = 0;
    int m_iSwitches = 0;
};

// Gives 0 while no window is open, which is no valid SDL window id.
inline uint32_t GameWindowId()
{
    SDL_Window* pWindow = CocoaGame_GetSDLWindow();
    return pWindow ? SDL_GetWindowID(pWindow) : 0;
}

// The pressed state follows from the type, so the two cannot disagree. Fields not set here, such
// as the repeat count, are zero.
inline SDL_Event Key(uint32_t uiType, SDL_Keycode iKey, SDL_Scancode eScancode, uint16_t uiMod, uint32_t uiWindow)
{
    SDL_Event event{};
    event.key.type = uiType;
    event.key.windowID = uiWindow;
    event.key.state = uiType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = iKey;
    event.key.keysym.scancode = eScancode;
    event.key.keysym.mod = uiMod;
    return event;
}

inline SDL_Event Text(const char* pcText, uint32_t uiWindow)
{
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = uiWindow;
    // Cuts text that does not fit SDL's fixed buffer and always ends it with a zero byte.
    SDL_strlcpy(event.text.text, pcText, sizeof(event.text.text));
    return event;
}

// Position and movement are independent; nothing derives one from the other.
inline SDL_Event Motion(int32_t iX, int32_t iY, int32_t iDx, int32_t iDy, uint32_t uiWindow)
{
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.windowID = uiWindow;
    event.motion.x = iX;
    event.motion.y = iY;
    event.motion.xrel = iDx;
    event.motion.yrel = iDy;
    return event;
}

inline SDL_Event Button(uint32_t uiType, uint8_t uiButton, int32_t iX, int32_t iY, uint32_t uiWindow)
{
    SDL_Event event{};
    event.button.type = uiType;
    event.button.windowID = uiWindow;
    event.button.button = uiButton;
    event.button.state = uiType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = iX;
    event.button.y = iY;
    return event;
}

inline SDL_Event WindowEvent(uint8_t uiWhat, uint32_t uiWindow, int32_t iData1 = 0, int32_t iData2 = 0)
{
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = uiWindow;
    event.window.event = uiWhat;
    event.window.data1 = iData1;
    event.window.data2 = iData2;
    return event;
}

// A failed assertion leaves only this function; the calling test goes on with the failure
// recorded.
inline void Push(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Every record the pending SDL events give, in order.
inline std::vector<CocoaGameEvent> Drain()
{
    std::vector<CocoaGameEvent> records;
    for (;;)
    {
        CocoaGameEvent record;
        // Records already waiting are taken first. Only when none is left is SDL pumped, and the
        // peek merely counts, leaving events for the next round to translate. The loop ends when
        // both sides are empty.
        if (CocoaGame_GetNextEvent(&record))
        {
            records.push_back(record);
            continue;
        }
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0)
            return records;
    }
}

// A record as its kind, mask and payload, for comparisons.
struct Record
{
    // The payload words default to 0, so an expected record can be written with just its leading
    // values; equality still compares every field.
    uint32_t kind;
    uint32_t modifiers;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint32_t d = 0;
    bool operator==(const Record&) const = default;
};

inline std::vector<Record> AsRecords(const std::vector<CocoaGameEvent>& events)
{
    std::vector<Record> records;
    for (const CocoaGameEvent& e : events)
        records.push_back(Record{e.kind, e.modifiers, e.payload[0], e.payload[1], e.payload[2], e.payload[3]});
    return records;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The kind is
// printed in the stream's current base, the rest in hexadecimal.
inline void PrintTo(const Record& r, std::ostream* pOut)
{
    *pOut << "{" << r.kind << ", 0x" << std::hex << r.modifiers << ", 0x" << r.a << ", 0x" << r.b << ", 0x" << r.c
          << ", 0x" << r.d << std::dec << "}";
}

// The bit pattern of a float, for comparing with a payload word: 1.0f gives 0x3F800000. Copying
// the bytes avoids reading a float through an integer pointer.
inline uint32_t Bits(float f)
{
    uint32_t ui = 0;
    std::memcpy(&ui, &f, sizeof(ui));
    return ui;
}

// Sets the layer up on SDL's dummy driver with a 640 x 480 window.
class DummyLayerTest : public ::testing::Test
{
protected:
    // Starts the layer only; a window appears when the test calls OpenVideo.
    void SetUp() override
    {
        CocoaGame_SetLogging(nullptr);
        ASSERT_EQ(CocoaGame_Init(), 1);
    }
    void TearDown() override
    {
        if (CocoaGame_IsInitialised())
            CocoaGame_Shutdown();
        // These two settings are put back for the next test, whether or not the layer was still
        // running.
        CocoaGame_SetQuitOnEscape(1);
        CocoaGame_SetCursorVisible(1);
    }
    // Opens a disposition and drops what setting it up queued.
    void OpenVideo(uint32_t uiDisposition, int32_t iWidth = 640, int32_t iHeight = 480)
    {
        CocoaGameVideoConfig config;
        config.disposition = uiDisposition;
        config.mode = CocoaGameVideoMode{iWidth, iHeight, 32};
        config.title = "test";
        config.resizable = 1;
        ASSERT_EQ(CocoaGame_InitVideo(&config), 1);
        Drain();
    }

    // As a member it is set before SetUp starts the layer, and restored only after TearDown has
    // shut it down.
    ScopedEnv m_Driver{"SDL_VIDEODRIVER", "dummy"};
};
}  // namespace cocoagame_test
