// The script manager: opening the state in order, the allocator, the on-screen
// message lines, suspending and resetting, and the runtime callbacks.
#include "script/OvLuaScriptManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "OvScriptTestApp.h"
#include "core/OV_RTTI.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace
{
// Records what the state does while the engine bindings would be registered.
class ProbeScriptManager : public OvLuaScriptManager
{
public:
    // Neither override calls the base, so the real engine bindings are not registered and Open can
    // be watched on its own.
    void RegisterBindingClasses(lua_State* pState) override { m_bBindingClassesCalled = true; }
    void RegisterEngineBindings(lua_State* pState, int* piVectorMetatableRef) override
    {
        lua_getglobal(pState, "string");
        m_bLibrariesOpen = lua_type(pState, -1) == LUA_TTABLE;
        lua_pop(pState, 1);
        // Compares addresses, not values: the binding code must be handed the manager's own slot,
        // so that what it stores there is seen by the manager.
        m_bRefSlotIsManagers = piVectorMetatableRef == &m_iVectorMetatableRef;
        // This runs while Open is still in progress, so the growth shows whether the collector is
        // held back at that moment.
        m_iGrowthKb = MakeGarbage(pState);
    }
    // Kilobytes the state grows by while 4000 unreachable tables are made.
    static int MakeGarbage(lua_State* pState)
    {
        const int iBefore = lua_gc(pState, LUA_GCCOUNT, 0);
        for (int i = 0; i < 4000; ++i)
        {
            // Each table has room for 16 hash entries and is popped at once, so it is garbage from
            // the start and a running collector is free to take it.
            lua_createtable(pState, 0, 16);
            lua_pop(pState, 1);
        }
        return lua_gc(pState, LUA_GCCOUNT, 0) - iBefore;
    }
    bool m_bBindingClassesCalled = false;
    bool m_bLibrariesOpen = false;
    bool m_bRefSlotIsManagers = false;
    int m_iGrowthKb = 0;
};

class LuaScriptManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    // Also runs after tests that closed the manager themselves or whose Open failed, so Close has
    // to cope with having no state.
    void TearDown() override { m_Manager.Close(); }

    // Declared before the manager and therefore destroyed after it.
    OvScriptTestApp m_App;
    ProbeScriptManager m_Manager;
};

TEST_F(LuaScriptManagerTest, OpeningReplacesTheLoadersAndKeepsTheStringReferences)
{
    ASSERT_EQ(m_Manager.Open(), 1);
    lua_State* pState = m_Manager.GetState();
    ASSERT_NE(pState, nullptr);
    const int iTop = lua_gettop(pState);

    lua_getglobal(pState, "package");
    lua_getfield(pState, -1, "loaders");
    ASSERT_EQ(lua_type(pState, -1), LUA_TTABLE);
    EXPECT_EQ(lua_objlen(pState, -1), 1u);
    lua_rawgeti(pState, -1, 1);
    EXPECT_EQ(lua_tocfunction(pState, -1), &OvLuaScriptManager::ScriptLibraryLoader);
    lua_pop(pState, 1);
    // The length alone could miss entries outside the sequence, so the whole table is walked as
    // well. Exactly one entry may remain, the manager's own loader.
    lua_pushnil(pState);
    int iEntries = 0;
    while (lua_next(pState, -2))
    {
        ++iEntries;
        // Pops the value only; lua_next needs the key left on the stack to find the next entry.
        lua_pop(pState, 1);
    }
    EXPECT_EQ(iEntries, 1);
    lua_settop(pState, iTop);

    // Listed in the order of the OvScriptStringRef values, because the loop uses one index for
    // both. A new reference needs its name here at the same position.
    const char* apcNames[] = {"Idle", "__index", "script", "script_node", "__node", "model"};
    for (int i = 0; i < OvScriptRef_Count; ++i)
    {
        const int iRef = m_Manager.GetStringRef(OvScriptStringRef(i));
        // luaL_ref hands out positive numbers for stored values; its special results are negative.
        EXPECT_GE(iRef, 1) << apcNames[i];
        lua_rawgeti(pState, LUA_REGISTRYINDEX, iRef);
        EXPECT_STREQ(lua_tolstring(pState, -1, nullptr), apcNames[i]);
        lua_pop(pState, 1);
    }

    ASSERT_EQ(m_App.m_UpdateList.size(), 1u);
    EXPECT_EQ(m_App.m_UpdateList[0], &m_Manager);
    // The panic function is the manager's.
    EXPECT_EQ(lua_atpanic(pState, &OvLuaScriptManager::ScriptPanic), &OvLuaScriptManager::ScriptPanic);
    // Called directly here. When a real panic function returns, Lua ends the process.
    EXPECT_EQ(OvLuaScriptManager::ScriptPanic(pState), 0);
}

TEST_F(LuaScriptManagerTest, RequireNeverConsultsTheStandardPaths)
{
    ASSERT_EQ(m_Manager.Open(), 1);
    lua_State* pState = m_Manager.GetState();
    ASSERT_NE(luaL_dostring(pState, "require 'string_io_not_here'"), 0);
    const std::string message = lua_tolstring(pState, -1, nullptr);
    EXPECT_NE(message.find("could not find node \"library_string_io_not_here\"."), std::string::npos) << message;
    // Lua's standard loaders list each path they tried, as in "no file './name.lua'". With neither
    // piece in the message, no path was searched.
    EXPECT_EQ(message.find(".lua"), std::string::npos) << message;
    EXPECT_EQ(message.find("no file"), std::string::npos) << message;
}

TEST_F(LuaScriptManagerTest, CollectorIsStoppedWhileLibrariesAndBindingsRegister)
{
    ASSERT_EQ(m_Manager.Open(), 1);
    EXPECT_TRUE(m_Manager.m_bBindingClassesCalled);
    EXPECT_TRUE(m_Manager.m_bLibrariesOpen);
    EXPECT_TRUE(m_Manager.m_bRefSlotIsManagers);
    // Stopped: all the garbage stays. Running again afterwards: most of it goes.
    const int iRunningGrowthKb = ProbeScriptManager::MakeGarbage(m_Manager.GetState());
    // 1000 KB over 4000 tables is 256 bytes each, less than the 16 hash slots need, so the first
    // check holds only if nothing was freed. The second compares with the same work done after
    // Open, which keeps it independent of exact table sizes.
    EXPECT_GT(m_Manager.m_iGrowthKb, 1000);
    EXPECT_LT(iRunningGrowthKb, m_Manager.m_iGrowthKb / 2);
}

TEST_F(LuaScriptManagerTest, CloseReleasesEveryReferenceAndTheState)
{
    ASSERT_EQ(m_Manager.Open(), 1);
    // The probe leaves this slot alone, so the test fills it to see that Close resets it.
    m_Manager.m_iVectorMetatableRef = 7;
    m_Manager.Close();
    EXPECT_EQ(m_Manager.GetState(), nullptr);
    for (int i = 0; i < OvScriptRef_Count; ++i)
        EXPECT_EQ(m_Manager.GetStringRef(OvScriptStringRef(i)), -2);
    EXPECT_EQ(m_Manager.m_iVectorMetatableRef, -2);
    m_Manager.CollectGarbage();   // nothing without a state
    m_Manager.Close();            // closing twice is harmless
}

struct MemoryCall
{
    char cKind;   // 'a' alloc, 'r' realloc, 'f' free
    uint32_t uiTag;
    size_t size;
    uint32_t uiAlign;
};
// Global because the memory functions are plain function pointers and receive no pointer to the
// test.
std::vector<MemoryCall> g_MemoryCalls;

void* RecordAlloc(uint32_t uiTag, size_t size, uint32_t uiAlign)
{
    g_MemoryCalls.push_back({'a', uiTag, size, uiAlign});
    return std::malloc(size);
}
void* RecordRealloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlign)
{
    g_MemoryCalls.push_back({'r', uiTag, size, uiAlign});
    return std::realloc(p, size);
}
void RecordFree(uint32_t uiTag, void* p)
{
    // A free is passed neither size nor alignment, so both are recorded as 0, and the alignment
    // check below leaves frees out.
    g_MemoryCalls.push_back({'f', uiTag, 0, 0});
    std::free(p);
}

TEST(ScriptAllocatorTest, EveryCaseGoesThroughTheMemoryManagerWithTagOneAndAlignmentSixteen)
{
    // The functions are static and so shared by every manager; they are put back once the four
    // calls are done.
    const OvScriptMemoryFunctions saved = OvLuaScriptManager::s_MemoryFunctions;
    OvLuaScriptManager::s_MemoryFunctions = {&RecordAlloc, &RecordRealloc, &RecordFree};
    g_MemoryCalls.clear();

    // The old size is ignored: nonsense values change nothing.
    void* p = OvLuaScriptManager::ScriptAllocator(nullptr, nullptr, 999, 24);
    ASSERT_NE(p, nullptr);
    static_cast<char*>(p)[0] = 'k';
    // The allocator tells its cases apart by pointer and new size: no pointer with a size
    // allocates, a pointer with a size reallocates, a pointer with size 0 frees. The mark 'k'
    // shows that the contents survive the move.
    p = OvLuaScriptManager::ScriptAllocator(nullptr, p, 12345, 48);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<char*>(p)[0], 'k');
    EXPECT_EQ(OvLuaScriptManager::ScriptAllocator(nullptr, p, 7, 0), nullptr);
    // No pointer and size 0 leaves nothing to do. That is why four calls make only three records.
    EXPECT_EQ(OvLuaScriptManager::ScriptAllocator(nullptr, nullptr, 7, 0), nullptr);

    OvLuaScriptManager::s_MemoryFunctions = saved;
    ASSERT_EQ(g_MemoryCalls.size(), 3u);
    EXPECT_EQ(g_MemoryCalls[0].cKind, 'a');
    EXPECT_EQ(g_MemoryCalls[0].size, 24u);
    EXPECT_EQ(g_MemoryCalls[1].cKind, 'r');
    EXPECT_EQ(g_MemoryCalls[1].size, 48u);
    EXPECT_EQ(g_MemoryCalls[2].cKind, 'f');
    for (const MemoryCall& call : g_MemoryCalls)
    {
        EXPECT_EQ(call.uiTag, 1u);
        if (call.cKind != 'f')
        {
            EXPECT_EQ(call.uiAlign, 16u);
        }
    }
}

void* RefuseAlloc(uint32_t, size_t, uint32_t)
{
    return nullptr;
}

TEST_F(LuaScriptManagerTest, OpenAnswersZeroWhenTheStateCannotBeCreated)
{
    const OvScriptMemoryFunctions saved = OvLuaScriptManager::s_MemoryFunctions;
    // Replacing the allocation alone is enough, since a new Lua state starts by asking for a fresh
    // block.
    OvLuaScriptManager::s_MemoryFunctions.m_pfnAlloc = &RefuseAlloc;
    testing::internal::CaptureStderr();
    const int iOpened = m_Manager.Open();
    const std::string err = testing::internal::GetCapturedStderr();
    OvLuaScriptManager::s_MemoryFunctions = saved;
    EXPECT_EQ(iOpened, 0);
    EXPECT_EQ(m_Manager.GetState(), nullptr);
    EXPECT_NE(err.find("could not create the script state"), std::string::npos);
    // A failed Open must not leave the manager among the objects the application updates.
    EXPECT_TRUE(m_App.m_UpdateList.empty());
}

class ScriptMessageLinesTest : public LuaScriptManagerTest
{
protected:
    // Replaces the base set-up without opening a state; the message lines work without one.
    void SetUp() override { m_Manager.SetTextSink(&m_Drawer); }
    OvFakeTextDrawer m_Drawer;
};

TEST_F(ScriptMessageLinesTest, FourMessagesFillTheThreeLinesThenReplaceLineZero)
{
    m_Manager.PrintMessage("first %d", 1);
    m_Manager.PrintMessage("second");
    m_Manager.PrintMessage("third");
    EXPECT_STREQ(m_Manager.GetMessageLine(0).GetCString(), "first 1");
    EXPECT_STREQ(m_Manager.GetMessageLine(1).GetCString(), "second");
    EXPECT_STREQ(m_Manager.GetMessageLine(2).GetCString(), "third");
    // No time has passed, so the three lines are equally old and the tie goes to the lowest one.
    m_Manager.PrintMessage("fourth (%s)", "NoName");
    EXPECT_STREQ(m_Manager.GetMessageLine(0).GetCString(), "fourth (NoName)");
    EXPECT_STREQ(m_Manager.GetMessageLine(1).GetCString(), "second");

    // With ages, the line shown longest goes next (the lowest among equals).
    m_App.m_fFrameTime = 1.0f;
    m_Manager.DrawMessages();
    m_Manager.PrintMessage("fifth");
    EXPECT_STREQ(m_Manager.GetMessageLine(0).GetCString(), "fifth");
    m_Manager.PrintMessage("sixth");
    EXPECT_STREQ(m_Manager.GetMessageLine(1).GetCString(), "sixth");
}

TEST_F(ScriptMessageLinesTest, LinesAreDrawnInWhiteAtTheirRows)
{
    m_Manager.PrintMessage("a");
    m_Manager.PrintMessage("b");
    m_Manager.PrintMessage("c");
    m_Manager.DebugRender();
    ASSERT_EQ(m_Drawer.m_Lines.size(), 3u);
    const float afRows[] = {450.0f, 500.0f, 550.0f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Drawer.m_Lines[i].uiColour, 0xFFFFFFFFu);
        EXPECT_EQ(m_Drawer.m_Lines[i].fX, 500.0f);
        EXPECT_EQ(m_Drawer.m_Lines[i].fY, afRows[i]);
        EXPECT_EQ(m_Drawer.m_Lines[i].text, std::string(1, char('a' + i)));
    }
    EXPECT_NE(m_Manager.m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
}

TEST_F(ScriptMessageLinesTest, LineClearsAfterSixtySecondsOfFrameDeltas)
{
    m_Manager.PrintMessage("stuck");
    // A paused clock has frame delta 0: the line stays up.
    m_App.m_fFrameTime = 0.0f;
    // Age grows by the frame time and not by the number of draws, so a hundred draws at 0 add
    // nothing.
    for (int i = 0; i < 100; ++i)
        m_Manager.DrawMessages();
    EXPECT_STREQ(m_Manager.GetMessageLine(0).GetCString(), "stuck");

    m_App.m_fFrameTime = 0.5f;
    // 119 times 0.5 is 59.5. Halves are exact in floating point, so the next draw reaches 60
    // exactly and no rounding can shift the limit by a frame.
    for (int i = 0; i < 119; ++i)
        m_Manager.DrawMessages();
    EXPECT_FALSE(m_Manager.GetMessageLine(0).IsEmpty());   // 59.5 seconds
    // Emptied so that only the last draw counts: the line must be gone before drawing, not drawn
    // one final time.
    m_Drawer.m_Lines.clear();
    m_Manager.DrawMessages();                               // 60 seconds
    EXPECT_TRUE(m_Manager.GetMessageLine(0).IsEmpty());
    EXPECT_TRUE(m_Drawer.m_Lines.empty());
}

// Counts the manager resets: a manager reset resets every definition.
class CountingDef : public OvDefNode
{
public:
    int Reset(OvMessage* pMessage) override
    {
        ++m_iResets;
        return 1;
    }
    int m_iResets = 0;
};

TEST_F(ScriptMessageLinesTest, SuspendResetsOnceAndResetClearsLinesAndFlag)
{
    // Unreferenced, so that RemoveDefNode at the end hands it to deferred deletion.
    CountingDef* pDef = new CountingDef;
    m_Manager.AddDefNode(pDef);

    m_Manager.PrintMessage("shown");
    m_Manager.SuspendScripts(0);
    EXPECT_EQ(pDef->m_iResets, 0);
    m_Manager.SuspendScripts(1);
    // Suspending again while already suspended must not reset a second time; only the change into
    // the suspended state does.
    m_Manager.SuspendScripts(1);
    EXPECT_EQ(pDef->m_iResets, 1);
    EXPECT_EQ(m_Manager.IsSuspended(), 1);
    EXPECT_TRUE(m_Manager.GetMessageLine(0).IsEmpty());
    m_Manager.SuspendScripts(0);
    EXPECT_EQ(pDef->m_iResets, 1);
    EXPECT_EQ(m_Manager.IsSuspended(), 0);

    m_Manager.PrintMessage("again");
    m_Manager.SuspendScripts(1);
    // Printed while suspended, so that the reset below has a line to clear as well as the flag.
    m_Manager.PrintMessage("again");
    m_Manager.Reset(nullptr);
    // One from the first suspend, one from the second and one from Reset itself; resuming adds
    // none.
    EXPECT_EQ(pDef->m_iResets, 3);
    EXPECT_EQ(m_Manager.IsSuspended(), 0);
    for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
        EXPECT_TRUE(m_Manager.GetMessageLine(i).IsEmpty());

    EXPECT_EQ(m_Manager.RemoveDefNode(pDef), 0);
}

TEST_F(LuaScriptManagerTest, CountHookStopsARunawayChunkWithItsMessage)
{
    ASSERT_EQ(m_Manager.Open(), 1);
    lua_State* pState = m_Manager.GetState();
    lua_State* pThread = lua_newthread(pState);
    // The hook is set on this thread alone and fires after every 1000 Lua instructions, which is
    // what gets control back from a loop that calls nothing.
    lua_sethook(pThread, &OvLuaScriptManager::ScriptCountHook, LUA_MASKCOUNT, 1000);
    ASSERT_EQ(luaL_loadstring(pThread, "while true do end"), 0);
    EXPECT_EQ(lua_resume(pThread, 0), 3);
    // The comparison is exact, so the message must come without the chunk name and line that Lua
    // usually puts in front of errors.
    EXPECT_STREQ(lua_tolstring(pThread, -1, nullptr), "script ran for too long, possibly stuck in an infinite loop");

    // Other events pass.
    lua_State* pLines = lua_newthread(pState);
    // Without the count mask the hook is called for lines, calls and returns, and must let them go
    // by. The chunk then runs to its end and gives 1 + 2 + ... + 10 = 55.
    lua_sethook(pLines, &OvLuaScriptManager::ScriptCountHook, LUA_MASKLINE | LUA_MASKCALL | LUA_MASKRET, 0);
    ASSERT_EQ(luaL_loadstring(pLines, "local n = 0\nfor i = 1, 10 do n = n + i end\nreturn n"), 0);
    EXPECT_EQ(lua_resume(pLines, 0), 0);
    EXPECT_EQ(lua_tointeger(pLines, -1), 55);
    lua_pop(pState, 2);
}
}  // namespace
