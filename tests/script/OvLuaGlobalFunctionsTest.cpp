// The global script functions: their registration, the waits, finding nodes
// and actors, cut-scene mode and the overlay, speech set-up, the follow
// camera's point-of-interest shots (and the references its followed nodes
// hold), music, transforms and the calls they pass to the game systems.
#include "script/OvLuaGlobalFunctions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvScriptGameFakes.h"
#include "OvScriptTestClasses.h"
#include "core/OvSgTransformNode.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{
using Strings = std::vector<std::string>;

// The two registration tests loop over this list, so a global is covered by them when its name
// stands here. The position in the list also serves as the index into the target blocks that the
// first test collects.
const char* const kGlobalNames[] = {
    "FindManagerByName", "FindNodeByName", "FindNodeByShortName", "FindNodeByPartialName", "FindNodeByTag",
    "FindPlayer", "SayPrep", "SetSayCallback", "SetSubtitlesPosition", "IsLoadingSavedGame", "SaveCheckpoint",
    "AddGlobalObjective", "SetGlobalObjectiveState", "UseGlobalObjectives", "EndAct", "GetTimeStep", "Wait",
    "WaitFrame", "Random", "ShowLetterBox", "CutToLetterBox", "HideLetterBox", "ShowFade", "CutToFade", "HideFade",
    "CutFromFade", "GetNumberOfQueryableObjectives", "QueryObjective", "Yield", "GetActor", "ClearCallbacks",
    "Normalize", "Dot", "Cross", "Lerp", "vector", "ResetPlayerCamera", "SetPOILookAtNode", "SetPOIPositionNode",
    "SetPOIPosAndLookZ", "SetPOILookAt", "SetPOIPosition", "BeginPOI", "LockActorCamera", "FreeActorCamera",
    "StopPOIWait", "DisableActorCameraCollision", "EnableActorCameraCollision", "StartCutScene", "EndCutScene",
    "GetTriggerNode", "PlayMusic", "StopMusic", "SetLocalTransform", "GetDistanceBetweenTransforms", "RunAsync",
    "GetInteractType", "Start2dMode", "Stop2dMode", "StartHighlight", "StopHighlight", "DebugPrint",
    "ShowIntroTitle", "ShowEpisodeTitle", "ShowEndCredits", "HideEndCredits", "LetterBoxOverride", "GetEpisode",
    "GetAct"};
// Stops the build when names are added or removed without changing the count.
static_assert(std::size(kGlobalNames) == 69);

// Compares for exact equality, so the expected numbers should be ones a float holds exactly. The
// fourth component is not looked at.
void ExpectVector(const OvVector3& v, float fX, float fY, float fZ)
{
    EXPECT_EQ(v.x, fX);
    EXPECT_EQ(v.y, fY);
    EXPECT_EQ(v.z, fZ);
}

// Runs script text against fake game systems that write the calls they receive into g_GameLog.
// Functions that return at once run on the main thread through Run, EvalNode or EvalText.
// Functions that wait need a coroutine, so those tests make a script instance with MakeScript,
// step it with Frames and read what it noted with TestRecord. The node helpers also enter their
// nodes in the lists that the find functions search.
class LuaGlobalFunctionsTest : public ScriptSceneFixture
{
protected:
    // The slot is static and outlives the fixture, so it is emptied here, before the member m_Game
    // is destroyed.
    ~LuaGlobalFunctionsTest() override { GlbFakeGameManager::s_pSlot = nullptr; }

    void SetUp() override
    {
        // The base must be set up first: the code below links the fake manager in front of the
        // application's existing list.
        ScriptSceneFixture::SetUp();
        g_GameLog.clear();
        m_Game.SetName("OvAdventureGameManager");
        // A fixture member: the last release of a script value never destroys it.
        m_Game.m_uiExtFlags |= Bnf_Static;
        m_Game.m_pNextManager = m_App.m_pFirstManager;
        m_App.m_pFirstManager = &m_Game;
        GlbInstallGameFakes(&m_Game, &m_Systems);
        // The async flag is global state, so a value left by an earlier test is cleared.
        LuaSetSayAsyncFlag(0);
        // A quarter of a second per frame is exact in binary, so summed frame times hit whole
        // seconds without rounding.
        m_App.m_fFrameTime = 0.25f;
    }

    void TearDown() override
    {
        // The scene is torn down while the game fakes are still installed. The log is cleared
        // last, so calls made on the way down do not reach the next test.
        ScriptSceneFixture::TearDown();
        GlbRemoveGameFakes();
        g_GameLog.clear();
    }

    // A node of the class in the adventure-game manager's instance list.
    template <class T>
    T* MakeGameNode(const char* pcName, const char* pcTag, OvSgNode* pParent = nullptr)
    {
        T* pNode = MakeNode<T>(pcName, pParent);
        // A null tag leaves the node untagged, a case that GetActor treats specially.
        if (pcTag)
            pNode->SetTag(pcTag);
        // Entering the node in the manager's list is what lets GetActor, ClearCallbacks and
        // cut-scene mode find it.
        m_Game.AppendSgNode(pNode);
        return pNode;
    }

    // An audio definition held by the fixture.
    GlbAudioDefNode* MakeAudio(const char* pcName)
    {
        auto* pNode = new GlbAudioDefNode;
        pNode->AddRef();
        pNode->SetName(pcName);
        m_Nodes.push_back(pNode);
        return pNode;
    }

    // Runs "return <expression>" on the main thread: the node it gives (null
    // for nil), or the error text through pError.
    OvNodeBase* EvalNode(const std::string& expression, std::string* pError = nullptr)
    {
        // Null can mean nil or a failed run, so a test that must tell them apart passes pError. On
        // success pError is left as it was.
        const int iTop = lua_gettop(m_pState);
        OvNodeBase* pNode = nullptr;
        const std::string text = "return " + expression;
        if (luaL_loadstring(m_pState, text.c_str()) != 0 || lua_pcall(m_pState, 0, 1, 0) != 0)
        {
            if (pError)
                *pError = lua_tolstring(m_pState, -1, nullptr);
        }
        else
        {
            LuaGetBoundNode(m_pState, -1, &pNode);
        }
        // Removes the result or the error message. The script's reference to the node may go with
        // it, so the returned pointer relies on the fixture holding the node.
        lua_settop(m_pState, iTop);
        return pNode;
    }

    // The string or number a main-thread expression gives, "nil" for nil.
    std::string EvalText(const std::string& expression)
    {
        // Nil and booleans are handled separately because lua_tolstring gives null for them. The
        // expression must give nil, a boolean, a number or a string; a failed run comes back with
        // "error: " in front.
        const int iTop = lua_gettop(m_pState);
        const std::string text = "return " + expression;
        std::string result;
        if (luaL_loadstring(m_pState, text.c_str()) != 0 || lua_pcall(m_pState, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tolstring(m_pState, -1, nullptr);
        else if (lua_isnil(m_pState, -1))
            result = "nil";
        else if (lua_isboolean(m_pState, -1))
            result = lua_toboolean(m_pState, -1) ? "true" : "false";
        else
            result = lua_tolstring(m_pState, -1, nullptr);
        lua_settop(m_pState, iTop);
        return result;
    }

    // Binds the node to the global name (for scripts of the test).
    void SetGlobalNode(const char* pcName, OvNodeBase* pNode)
    {
        LuaPushNode(m_pState, pNode);
        lua_setfield(m_pState, LUA_GLOBALSINDEX, pcName);
    }

    // An instance running the text as its script.
    OvSgLuaScriptNode* MakeScript(const char* pcName, const char* pcText)
    {
        // One name serves for all parts: "frame" gives the definition "script_frame", the file
        // "frame.lua" and the instance "frame".
        const std::string file = std::string(pcName) + ".lua";
        OvDefLuaScriptNode* pDef = MakeDef((std::string("script_") + pcName).c_str(), file.c_str(), pcText);
        return MakeInstance(pDef, pcName);
    }

    Strings& Records() { return g_TestLog.m_Records; }

    GlbFakeGameManager m_Game;
    GlbFakeGameSystems m_Systems;
};

// --- Registration ------------------------------------------------------------------------------

TEST_F(LuaGlobalFunctionsTest, EveryGlobalIsAWrapperClosureOverItsOwnTargetBlock)
{
    // Collects the address of each wrapper's target block, in the order of kGlobalNames.
    std::vector<const void*> blocks;
    for (const char* pcName : kGlobalNames)
    {
        lua_getfield(m_pState, LUA_GLOBALSINDEX, pcName);
        ASSERT_TRUE(lua_iscfunction(m_pState, -1)) << pcName;
        ASSERT_NE(lua_getupvalue(m_pState, -1, 1), nullptr) << pcName;
        EXPECT_EQ(lua_type(m_pState, -1), LUA_TUSERDATA) << pcName;
        blocks.push_back(lua_touserdata(m_pState, -1));
        // lua_getupvalue pushes nothing when there is no such upvalue, so just the function and
        // its first upvalue are left to pop.
        EXPECT_EQ(lua_getupvalue(m_pState, -2, 2), nullptr) << pcName;   // exactly one upvalue
        lua_pop(m_pState, 2);
    }
    // A block per global, and the two camera-release names hold one target.
    auto indexOf = [](const char* pcName) {
        // A name that is not in the list gives index 0, so the callers below must use names from
        // the list.
        for (size_t i = 0; i < std::size(kGlobalNames); ++i)
            if (std::strcmp(kGlobalNames[i], pcName) == 0)
                return i;
        return size_t(0);
    };
    const void* pFree = blocks[indexOf("FreeActorCamera")];
    const void* pStop = blocks[indexOf("StopPOIWait")];
    // The blocks are separate, but their first bytes, the size of a pointer, are equal because
    // both hold the same target. LockActorCamera is the counter-check: its target differs, so the
    // bytes must differ too.
    EXPECT_NE(pFree, pStop);
    EXPECT_EQ(std::memcmp(pFree, pStop, sizeof(void*)), 0);
    const void* pLock = blocks[indexOf("LockActorCamera")];
    EXPECT_NE(std::memcmp(pFree, pLock, sizeof(void*)), 0);
}

TEST_F(LuaGlobalFunctionsTest, StrictNamesAcceptEveryGlobalAndRefuseAMisspeltOne)
{
    // Naming every global in a table constructor makes the compiler look each one up. The chunk is
    // compiled but not run, so no function is called.
    std::string text = "local t = {";
    for (const char* pcName : kGlobalNames)
        text += std::string(pcName) + ", ";
    text += "}\n";
    OvString error;
    int iRef = OV_SCRIPT_NO_REF;
    EXPECT_TRUE(m_pManager->CompileScriptText(text.c_str(), text.size(), "all", error, &iRef)) << error.GetCString();
    // The chunk came back as a registry reference; it is released because the test does not run
    // it.
    luaL_unref(m_pState, LUA_REGISTRYINDEX, iRef);

    const char* pcMisspelt = "WaitFrames()\n";
    EXPECT_FALSE(m_pManager->CompileScriptText(pcMisspelt, std::strlen(pcMisspelt), "typo", error, &iRef));
    EXPECT_THAT(error.GetCString(), HasSubstr("unknown variable \"WaitFrames\""));
}

TEST_F(LuaGlobalFunctionsTest, WrappersCheckCountAndKindsBeforeTheTargetRuns)
{
    EXPECT_THAT(Run("Wait()"), HasSubstr("wrong number of args for function -- expecting 1"));
    // A call that got through with 'skip' would have written to the game log, so the empty log at
    // the end shows that the refused calls stopped before their targets.
    EXPECT_THAT(Run("SayPrep('skip')"), HasSubstr("wrong number of args for function -- expecting 2"));
    EXPECT_THAT(Run("DebugPrint({})"), HasSubstr("arg 1 is table but it should be string"));
    // A number is accepted where a string is wanted, so DebugPrint(12) is no error.
    EXPECT_EQ(Run("DebugPrint('text') DebugPrint(12)"), "");
    EXPECT_THAT(Run("SetPOILookAt({1, 2})"), HasSubstr("table of length 3"));
    EXPECT_THAT(g_GameLog, IsEmpty());
}

// --- Time, waiting and randomness ---------------------------------------------------------------

TEST_F(LuaGlobalFunctionsTest, WaitEndsOnTheResumeWhoseSummedDeltasReachTheTime)
{
    struct Case
    {
        const char* pcSeconds;
        int iResumes;   // resumes after the first call until it returns
    };
    int iCase = 0;
    // With frames of 0.25 seconds, 1 second takes 4 resumes. 0.6 takes 3, because 0.5 is still
    // short and 0.75 is past it. Zero and negative times still suspend once, so they end on the
    // first resume.
    for (const Case& c : {Case{"1", 4}, Case{"0", 1}, Case{"-1", 1}, Case{"0.6", 3}})
    {
        Records().clear();
        const std::string text = std::string("TestRecord('start') Wait(") + c.pcSeconds + ") TestRecord('done')\n";
        // The counter gives each case an instance name of its own, "wait0" to "wait3".
        MakeScript((std::string("wait") + std::to_string(iCase++)).c_str(), text.c_str());
        Frames(1);
        ASSERT_THAT(Records(), ElementsAre("start")) << c.pcSeconds;
        // Stops one resume short of the end, to show that the wait does not finish early. For a
        // count of 1 no frame runs here.
        Frames(c.iResumes - 1);
        EXPECT_THAT(Records(), ElementsAre("start")) << c.pcSeconds;
        Frames(1);
        EXPECT_THAT(Records(), ElementsAre("start", "done")) << c.pcSeconds;
    }
}

TEST_F(LuaGlobalFunctionsTest, WaitFrameLastsOneResumeAndYieldIsAnOrdinaryYield)
{
    OvSgLuaScriptNode* pFrame = MakeScript("frame", "TestRecord('a') WaitFrame() TestRecord('b')\n");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("a"));
    // The two functions suspend in different ways, seen in the thread's status, although both go
    // on in the next frame. WaitFrame leaves LUA_YIELD2, Yield the ordinary LUA_YIELD.
    EXPECT_EQ(lua_status(pFrame->GetThread()), LUA_YIELD2);
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("a", "b"));

    Records().clear();
    OvSgLuaScriptNode* pYield = MakeScript("yield", "TestRecord('a') Yield() TestRecord('b')\n");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("a"));
    EXPECT_EQ(lua_status(pYield->GetThread()), LUA_YIELD);
    EXPECT_EQ(lua_gettop(pYield->GetThread()), 0);   // no values
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("a", "b"));
}

TEST_F(LuaGlobalFunctionsTest, WaitsInsideAScriptCoroutineSuspendTheWholeInstance)
{
    // An ordinary yield inside the coroutine would return to coroutine.resume at once, and
    // "resumed true" would appear in the first frame. Here the wait passes through the coroutine
    // to the instance, so the resume call returns in the second frame, after "out".
    MakeScript("nested", R"(
local co = coroutine.create(function() TestRecord('in') WaitFrame() TestRecord('out') end)
local ok = coroutine.resume(co)
TestRecord('resumed ' .. tostring(ok))
)");
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("in"));
    Frames(1);
    EXPECT_THAT(Records(), ElementsAre("in", "out", "resumed true"));
}

TEST_F(LuaGlobalFunctionsTest, WaitsOutsideACoroutineAreErrors)
{
    // Run works on the main thread, which has no coroutine to suspend, so the waits raise an error
    // and do not block.
    for (const char* pcText : {"Wait(1)", "WaitFrame()"})
        EXPECT_THAT(Run(pcText), HasSubstr("attempt to yield2 across metamethod/C-call boundary")) << pcText;
}

TEST_F(LuaGlobalFunctionsTest, TimeStepRandomAndSavedGameState)
{
    m_App.m_fFrameTime = 0.125f;
    EXPECT_EQ(EvalText("GetTimeStep()"), "0.125");
    // Random is random, so the loops check its range: Random(1) can only be 1, and Random(3) must
    // stay between 1 and 3, both ends included.
    EXPECT_EQ(Run("for i = 1, 64 do assert(Random(1) == 1) end"), "");
    EXPECT_EQ(Run("for i = 1, 64 do local r = Random(3) assert(r >= 1 and r <= 3) end"), "");
    EXPECT_EQ(EvalText("IsLoadingSavedGame()"), "false");
    // The script's answer follows the manager's restoring flag, which is set by hand here and put
    // back afterwards.
    m_pManager->SetRestoring(1);
    EXPECT_EQ(EvalText("IsLoadingSavedGame()"), "true");
    m_pManager->SetRestoring(0);
}

TEST_F(LuaGlobalFunctionsTest, RunAsyncStartsTheFunctionAtOnceOrPrintsTheNodesMessage)
{
    OvSgLuaScriptNode* pTarget = MakeScript("Target", "global function F() TestRecord('F ran') end\n");
    OvSgLuaScriptNode* pCaller = MakeScript("Caller", R"(
global function Go() RunAsync(target, 'F') TestRecord('after') end
global function GoMissing() RunAsync(target, 'Nope') TestRecord('after missing') end
)");
    SetGlobalNode("target", pTarget);
    // The first frame runs both script bodies, which defines their global functions; before that
    // there is nothing to call.
    Frames(1);
    Records().clear();
    // "F ran" comes before "after", so the started function runs within the RunAsync call and not
    // in a later frame.
    ASSERT_TRUE(pCaller->CallScriptFunction("Go", 1));
    EXPECT_THAT(Records(), ElementsAre("F ran", "after"));

    Records().clear();
    ClearLines();
    // A missing function prints a line naming the function and the node, but the caller carries
    // on, as its "after missing" record shows.
    ASSERT_TRUE(pCaller->CallScriptFunction("GoMissing", 1));
    EXPECT_THAT(Records(), ElementsAre("after missing"));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_THAT(Lines()[0], HasSubstr("Unable to find function: \"Nope\" (Target)"));

    // Anything but a script instance is refused.
    SetGlobalNode("plain", MakeNode<GlbPropNode>("Plain", nullptr));
    EXPECT_THAT(Run("RunAsync(plain, 'F')"), HasSubstr("arg 1 is not a Orvane object"));
}

// --- Finding --------------------------------------------------------------------------------------

TEST_F(LuaGlobalFunctionsTest, GetActorMatchesTheActorsOrItsParentEntitysTagIgnoringCase)
{
    GlbActorNode* pRovan = MakeGameNode<GlbActorNode>("RovanActor", "Rovan");
    GlbEntityNode* pEntity = MakeNode<GlbEntityNode>("GuardEntity", m_pRoot);
    pEntity->SetTag("Kestrel");
    // This actor can be found by two names: its own tag "guard7" and the tag "Kestrel" of its
    // parent entity.
    GlbActorNode* pGuard = MakeGameNode<GlbActorNode>("GuardActor", "guard7", pEntity);
    // A plain transform node is no entity, so its tag must not stand in for the untagged actor
    // below it.
    OvSgTransformNode* pHolder = MakeNode<OvSgTransformNode>("Holder", m_pRoot);
    pHolder->SetTag("Hidden");
    MakeGameNode<GlbActorNode>("HiddenActor", nullptr, pHolder);
    MakeGameNode<GlbPropNode>("Crate", "Crate");

    EXPECT_EQ(EvalNode("GetActor('ROVAN')"), pRovan);
    EXPECT_EQ(EvalNode("GetActor('kestrel')"), pGuard);
    EXPECT_EQ(EvalNode("GetActor('GUARD7')"), pGuard);

    // A parent that is not an entity, a prop, an untagged actor and no match at all.
    for (const char* pcName : {"Hidden", "Crate", "Nobody"})
    {
        std::string error;
        // A failed search raises a script error and does not give nil, so the message is checked
        // along with the null node.
        EXPECT_EQ(EvalNode(std::string("GetActor('") + pcName + "')", &error), nullptr);
        EXPECT_THAT(error, HasSubstr(std::string("actor \"") + pcName + "\" not found.")) << pcName;
    }
    // "NoTag" stands for an untagged actor.
    EXPECT_NE(EvalNode("GetActor('notag')"), nullptr);
}

TEST_F(LuaGlobalFunctionsTest, GetActorWithoutTheAdventureGameManagerIsAScriptError)
{
    MakeGameNode<GlbActorNode>("RovanActor", "Rovan");
    // Moves the head of the list past the fake manager. The actor still exists, but there is no
    // longer a list to find it in.
    m_App.m_pFirstManager = m_Game.m_pNextManager;   // the manager is gone from the application
    std::string error;
    EXPECT_EQ(EvalNode("GetActor('Rovan')", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("actor \"Rovan\" not found."));

    // In a script it stops the instance.
    OvSgLuaScriptNode* pNode = MakeScript("actor", "local a = GetActor('Rovan') TestRecord('after')\n");
    Frames(1);
    // The empty record shows that the error ended the script before its next statement, and the
    // instance stays in the error state.
    EXPECT_THAT(Records(), IsEmpty());
    EXPECT_EQ(pNode->GetRunState(), OV_SCRIPT_STATE_ERROR);
}

TEST_F(LuaGlobalFunctionsTest, FindFunctionsPrintTheirMessageAndGiveNilWithoutAnError)
{
    struct Case
    {
        const char* pcCall;
        const char* pcLine;
    };
    // These four functions print a line when nothing is found and give nil, so a script can go on
    // after a failed search.
    const Case cases[] = {
        {"FindNodeByName('Ghost')", "FindNodeByName error: unable to find - Ghost"},
        {"FindNodeByShortName('Ghost')", "FindNodeByShortName error: unable to find - Ghost"},
        {"FindNodeByPartialName('Ghost')", "FindNodeByPartialName error: unable to find - Ghost"},
        {"FindNodeByTag('Ghost')", "FindNodeByTag error: unable to find - Ghost"},
    };
    for (const Case& c : cases)
    {
        // Clearing first means that the single line found afterwards belongs to this call.
        ClearLines();
        EXPECT_EQ(EvalText(c.pcCall), "nil") << c.pcCall;
        ASSERT_EQ(Lines().size(), 1u) << c.pcCall;
        EXPECT_THAT(Lines()[0], HasSubstr(c.pcLine));
    }
    ClearLines();
    // These three find nothing either, but they stay silent: the result is nil and no line is
    // printed.
    EXPECT_EQ(EvalText("FindManagerByName('Ghost')"), "nil");
    EXPECT_EQ(EvalText("FindPlayer()"), "nil");
    EXPECT_EQ(EvalText("GetTriggerNode()"), "nil");
    EXPECT_THAT(Lines(), IsEmpty());
}

TEST_F(LuaGlobalFunctionsTest, FindFunctionsSearchTheManagersLists)
{
    GlbActorNode* pDoor = MakeGameNode<GlbActorNode>("Level1/DoorActor", "BigDoor");
    // FindNodeByName looks among the application's named nodes, so the node is entered there as
    // well as in the manager's list.
    m_App.AddNamedNode(pDoor);
    EXPECT_EQ(EvalNode("FindManagerByName('ovadventuregamemanager')"), &m_Game);
    EXPECT_EQ(EvalNode("FindNodeByName('Level1/DoorActor')"), pDoor);
    // Part of the name is enough and case is ignored: 'dooract' lies within "Level1/DoorActor".
    EXPECT_EQ(EvalNode("FindNodeByPartialName('dooract')"), pDoor);
    EXPECT_EQ(EvalNode("FindNodeByTag('BIGDOOR')"), pDoor);
    EXPECT_THAT(Lines(), IsEmpty());

    // Results carry their own reference only while the script holds them.
    m_pManager->CollectGarbage();
    // Read after a collection, so that values left by the searches above no longer hold references
    // and the count is a steady starting point.
    const int32_t iBefore = pDoor->GetRefCount();
    Run("local d = FindNodeByTag('bigdoor') d = nil");
    m_pManager->CollectGarbage();
    EXPECT_EQ(pDoor->GetRefCount(), iBefore);

    // The player comes from the manager and the trigger node from the game systems, so each is set
    // in its own place.
    m_Game.m_pPlayer = pDoor;
    m_Systems.m_pTriggerNode = pDoor;
    EXPECT_EQ(EvalNode("FindPlayer()"), pDoor);
    EXPECT_EQ(EvalNode("GetTriggerNode()"), pDoor);
}

// --- Overlay, cut-scene mode, speech -------------------------------------------------------------

TEST_F(LuaGlobalFunctionsTest, LetterBoxEntersCutSceneModeOnceAndHidesTheBarsBeforeLeaving)
{
    MakeGameNode<GlbActorNode>("A", "A");
    // A prop between the two actors shows that cut-scene mode passes over nodes that are not
    // actors.
    MakeGameNode<GlbPropNode>("Crate", "Crate");
    MakeGameNode<GlbActorNode>("B", "B");
    EXPECT_EQ(Run("ShowLetterBox() ShowLetterBox()"), "");
    EXPECT_EQ(m_Game.m_bCutScene, 1);
    EXPECT_EQ(Run("HideLetterBox()"), "");
    EXPECT_EQ(m_Game.m_bCutScene, 0);
    // The second ShowLetterBox repeats the bar call but sends no second BeginCutScene. On the way
    // out the bars are hidden first and the actors are released after that.
    EXPECT_THAT(g_GameLog, ElementsAre("BeginCutScene(A)", "BeginCutScene(B)", "SetLetterBox(1)", "SetLetterBox(1)",
                                       "SetLetterBox(0)", "EndCutScene(A)", "EndCutScene(B)"));

    g_GameLog.clear();
    // The second EndCutScene finds the mode already left and adds nothing to the log, while
    // StartCutScene can enter it again. LetterBoxOverride passes its number on unchanged.
    EXPECT_EQ(Run("CutToLetterBox() LetterBoxOverride(5) EndCutScene() EndCutScene() StartCutScene()"), "");
    EXPECT_THAT(g_GameLog, ElementsAre("BeginCutScene(A)", "BeginCutScene(B)", "CutLetterBox(1)", "SetLetterBox(5)",
                                       "EndCutScene(A)", "EndCutScene(B)", "BeginCutScene(A)", "BeginCutScene(B)"));
}

TEST_F(LuaGlobalFunctionsTest, WithoutTheAdventureGameManagerCutSceneModeDoesNothing)
{
    MakeGameNode<GlbActorNode>("A", "A");
    // Only the adventure game is taken away. The overlay is still there, so the bar calls are
    // logged without any call to an actor.
    OvGetScriptGameServices().m_pAdventureGame = nullptr;
    EXPECT_EQ(Run("StartCutScene() EndCutScene() ShowLetterBox() HideLetterBox()"), "");
    EXPECT_THAT(g_GameLog, ElementsAre("SetLetterBox(1)", "SetLetterBox(0)"));

    // Nor does anything else that needs a missing system.
    GlbRemoveGameFakes();
    m_App.m_pFirstManager = m_Game.m_pNextManager;
    g_GameLog.clear();
    // The audio node is a valid argument, so PlayMusic passes its type check and reaches the part
    // that needs the missing system.
    SetGlobalNode("music", MakeAudio("Theme"));
    // Calls without a system do nothing, and queries answer with a neutral value: 0 for numbers,
    // an empty string for texts and nil for nodes.
    EXPECT_EQ(Run(R"(
ShowFade() CutToFade() SayPrep('skip', '') SetSubtitlesPosition(1, 2) AddGlobalObjective('o')
UseGlobalObjectives(true) EndAct() SaveCheckpoint() BeginPOI(1, 2, 3, false, false) PlayMusic(music)
StopMusic() Start2dMode() ResetPlayerCamera() FreeActorCamera() ClearCallbacks() DisableActorCameraCollision()
assert(GetEpisode() == 0 and GetAct() == 0 and GetNumberOfQueryableObjectives() == 0)
assert(QueryObjective(0) == '' and GetInteractType() == '' and FindPlayer() == nil)
)"),
              "");
    EXPECT_THAT(g_GameLog, IsEmpty());
}

TEST_F(LuaGlobalFunctionsTest, FadesPassTheirDirection)
{
    EXPECT_EQ(Run("ShowFade() HideFade() CutToFade() CutFromFade()"), "");
    // Showing and cutting to the fade pass 1; hiding and cutting from it pass 0.
    EXPECT_THAT(g_GameLog, ElementsAre("Fade(1)", "Fade(0)", "CutFade(1)", "CutFade(0)"));
}

TEST_F(LuaGlobalFunctionsTest, SayPrepFinishesOrPreparesLinesAndSetsTheAsyncFlag)
{
    struct Case
    {
        const char* pcCall;
        int32_t iFlag;
        const char* pcLog;   // "" when nothing is called
    };
    // Case is ignored in both words, but the match is exact: 'async ' with a trailing space clears
    // the flag. A first word that is neither 'skip' nor 'stick' calls nothing, yet the flag is
    // still set.
    const Case cases[] = {
        {"SayPrep('x', 'ASYNC')", 1, ""},
        {"SayPrep('skip', '')", 0, "FinishAllLines()"},
        {"SayPrep('Stick', 'Async')", 1, "SayPrep()"},
        {"SayPrep('SKIP', 'async ')", 0, "FinishAllLines()"},
        {"SayPrep('', 'async')", 1, ""},
    };
    for (const Case& c : cases)
    {
        g_GameLog.clear();
        // Starts from the opposite value, so a call that left the flag alone would fail the check:
        // for an expected 1 the flag begins at 0.
        LuaSetSayAsyncFlag(1 - c.iFlag);
        EXPECT_EQ(Run(c.pcCall), "");
        EXPECT_EQ(LuaGetSayAsyncFlag(), c.iFlag) << c.pcCall;
        if (*c.pcLog)
            EXPECT_THAT(g_GameLog, ElementsAre(c.pcLog)) << c.pcCall;
        else
            EXPECT_THAT(g_GameLog, IsEmpty()) << c.pcCall;
    }
}

TEST_F(LuaGlobalFunctionsTest, ClearCallbacksReachesActorsAndPropsOfTheManager)
{
    MakeGameNode<GlbActorNode>("A", "A");
    GlbPropNode* pProp = MakeGameNode<GlbPropNode>("Crate", "Crate");
    // An entity is neither an actor nor a prop, so it must not appear in the log.
    MakeGameNode<GlbEntityNode>("Plain", "Plain");
    OvSgLuaScriptNode* pScript = MakeScript("callback", "");
    // Counted before the callback is set. Setting it may take a reference, and the equal count at
    // the end shows that clearing gives back whatever was taken.
    const int32_t iBefore = pScript->GetRefCount();
    pProp->m_Callback.Set(pScript);
    EXPECT_EQ(Run("ClearCallbacks()"), "");
    EXPECT_THAT(g_GameLog, ElementsAre("ClearCallback(A)", "ClearCallbacks(Crate)"));
    EXPECT_EQ(pProp->m_Callback.Get(), nullptr);
    EXPECT_EQ(pScript->GetRefCount(), iBefore);
}

// --- Game calls ---------------------------------------------------------------------------------

TEST_F(LuaGlobalFunctionsTest, CallsReachTheGameSystemsWithTheirArguments)
{
    SetGlobalNode("narratorNode", MakeScript("narrator", ""));
    struct Case
    {
        const char* pcCall;
        const char* pcLog;
    };
    // Several names share a target and differ in the argument: the intro title passes 1 and the
    // episode title 0. FreeActorCamera and StopPOIWait lead to the same call.
    const Case cases[] = {
        {"SetSayCallback(narratorNode, 'OnLine')", "SetSayCallback(narrator, OnLine)"},
        {"SetSubtitlesPosition(0.5, -2)", "SetSubtitlesPosition(0.5, -2)"},
        {"SaveCheckpoint()", "WriteSaveGame()"},
        {"AddGlobalObjective('FindKey')", "AddGlobalObjective(FindKey)"},
        {"SetGlobalObjectiveState('FindKey', 3)", "SetGlobalObjectiveState(FindKey, 3)"},
        {"UseGlobalObjectives(true)", "SetUseGlobalObjectives(1)"},
        {"UseGlobalObjectives(false)", "SetUseGlobalObjectives(0)"},
        {"EndAct()", "RequestEndAct()"},
        {"ShowIntroTitle()", "ShowTitleText(1)"},
        {"ShowEpisodeTitle()", "ShowTitleText(0)"},
        {"ShowEndCredits()", "ShowEndCredits()"},
        {"HideEndCredits()", "HideEndCredits()"},
        {"ResetPlayerCamera()", "ResetPlayerCamera(1)"},
        {"LockActorCamera()", "LockActorCamera()"},
        {"FreeActorCamera()", "FreeActorCamera()"},
        {"StopPOIWait()", "FreeActorCamera()"},
        {"Start2dMode()", "Start2dMode()"},
        {"Stop2dMode()", "Stop2dMode()"},
        {"StartHighlight()", "StartHighlight()"},
        {"StopHighlight()", "StopHighlight()"},
        {"StopMusic()", "FadeOutQueue(0, 1, 0.5)"},
    };
    for (const Case& c : cases)
    {
        // With the log cleared for every row, ElementsAre also proves that the script call made
        // exactly one game call.
        g_GameLog.clear();
        EXPECT_EQ(Run(c.pcCall), "") << c.pcCall;
        EXPECT_THAT(g_GameLog, ElementsAre(c.pcLog)) << c.pcCall;
    }
    // A number is not converted to a boolean, so the script must pass true or false.
    EXPECT_THAT(Run("UseGlobalObjectives(1)"), HasSubstr("should be bool"));
}

TEST_F(LuaGlobalFunctionsTest, QueriesAnswerFromTheGameSystems)
{
    // The length 9 is given because the text has a zero byte in the middle: 4 characters, the zero
    // and 4 more. Without it the string would already end at "Zero" here, and the case would test
    // nothing.
    m_Systems.m_Objectives = {"Find the key", std::string("Zero\0byte", 9)};
    EXPECT_EQ(EvalText("GetNumberOfQueryableObjectives()"), "2");
    EXPECT_EQ(EvalText("QueryObjective(0)"), "Find the key");
    EXPECT_EQ(EvalText("#QueryObjective(1)"), "4");   // the engine string ends at its terminator
    // There are two objectives, so index 7 is out of range and gives an empty string, not an
    // error.
    EXPECT_EQ(EvalText("QueryObjective(7)"), "");
    EXPECT_EQ(EvalText("GetEpisode()"), "2");
    EXPECT_EQ(EvalText("GetAct()"), "3");
}

TEST_F(LuaGlobalFunctionsTest, PlayMusicPassesQueueModeFadesAndThePlayLength)
{
    // The length is the definition's Duration, or -1 (until stopped) when it loops.
    GlbAudioDefNode* pMusic = MakeAudio("Theme");
    pMusic->m_fDuration = 0.75f;
    SetGlobalNode("music", pMusic);
    EXPECT_EQ(Run("PlayMusic(music)"), "");
    // The duration is still 0.75, but with these flags the last argument becomes -1.
    pMusic->m_uiFlags = 0x41;
    EXPECT_EQ(Run("PlayMusic(music)"), "");
    EXPECT_THAT(g_GameLog, ElementsAre("QueueAudioNode(Theme, (0 0 0), 0, 3, 2, 2, 0.75)",
                                       "QueueAudioNode(Theme, (0 0 0), 0, 3, 2, 2, -1)"));

    // Only audio definitions are accepted.
    SetGlobalNode("transform", MakeNode<OvSgTransformNode>("T", nullptr));
    // The transform is a real node but not of the audio class, so the wrapper refuses it before
    // anything is queued.
    EXPECT_THAT(Run("PlayMusic(transform)"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_THAT(Run("PlayMusic(nil)"), HasSubstr("arg 1 is not a Orvane object"));
}

TEST_F(LuaGlobalFunctionsTest, GetInteractTypeNamesThePlayersTargetType)
{
    // The position in the array is the target type. Types 0 and 10 have no word, and the last
    // entry is used for a value far outside the range.
    const char* const apcWords[] = {"", "examine", "climb", "push", "pickup", "jump",
                                    "talk", "use", "fact", "collect", "", ""};
    GlbActorNode* pPlayer = MakeGameNode<GlbActorNode>("Player", "Rovan");
    // The steps go from no player to a player without a target and then to one with a target; the
    // first two must give an empty string.
    EXPECT_EQ(EvalText("GetInteractType()"), "");   // no player
    m_Game.m_pPlayer = pPlayer;
    EXPECT_EQ(EvalText("GetInteractType()"), "");   // no target
    pPlayer->m_bHasTarget = true;
    for (uint32_t u = 0; u < std::size(apcWords); ++u)
    {
        // Row 11 is replaced by the largest 32-bit value, so that a lookup without a range check
        // would be noticed.
        pPlayer->m_uiTargetType = u == 11 ? 0xFFFFFFFFu : u;
        EXPECT_EQ(EvalText("GetInteractType()"), apcWords[u]) << u;
    }
}

// --- Follow camera --------------------------------------------------------------------------------

TEST_F(LuaGlobalFunctionsTest, BeginPOIClearsTheNodesItMayNotKeepAndStartsTheShot)
{
    OvSgTransformNode* pLook = MakeNode<OvSgTransformNode>("Look", nullptr);
    OvSgTransformNode* pPlace = MakeNode<OvSgTransformNode>("Place", nullptr);
    SetGlobalNode("look", pLook);
    SetGlobalNode("place", pPlace);
    GlbFakeCamera& camera = m_Game.m_Camera;
    struct Case
    {
        const char* pcKeep;
        bool bLookKept;
        bool bPlaceKept;
    };
    // The first flag keeps the look-at node and the second the position node: "false, true" drops
    // the one and keeps the other.
    for (const Case& c : {Case{"false, true", false, true}, Case{"true, false", true, false},
                          Case{"true, true", true, true}, Case{"false, false", false, false}})
    {
        // Puts the camera back before each row, so that a node kept by the previous row cannot
        // pass for this row's result.
        camera.Reset();
        EXPECT_EQ(Run((std::string("SetPOILookAtNode(look) SetPOIPositionNode(place) BeginPOI(1.5, -1, 2.5, ") +
                       c.pcKeep + ")")
                          .c_str()),
                  "");
        EXPECT_EQ(camera.m_LookAtNode.Get(), c.bLookKept ? pLook : nullptr) << c.pcKeep;
        EXPECT_EQ(camera.m_PositionNode.Get(), c.bPlaceKept ? pPlace : nullptr) << c.pcKeep;
        EXPECT_EQ(camera.m_afTimes[0], 1.5f);
        EXPECT_EQ(camera.m_afTimes[1], -1.0f);
        EXPECT_EQ(camera.m_afTimes[2], 2.5f);
        // Besides the three times, a new shot starts its timer at 0, enters phase 1 and zeroes the
        // camera's motion.
        EXPECT_EQ(camera.m_fTimer, 0.0f);
        EXPECT_EQ(camera.m_iPhase, 1);
        EXPECT_TRUE(camera.m_bMotionZeroed);
    }
    camera.Reset();
}

TEST_F(LuaGlobalFunctionsTest, FollowedNodesAreHeldByCountedReferencesUntilReplacedOrLetGo)
{
    OvSgTransformNode* pFirst = MakeNode<OvSgTransformNode>("First", nullptr);
    OvSgTransformNode* pSecond = MakeNode<OvSgTransformNode>("Second", nullptr);
    // Starting counts, taken before the script or the camera holds either node; the checks below
    // are relative to them.
    const int32_t iFirst = pFirst->GetRefCount();
    const int32_t iSecond = pSecond->GetRefCount();
    GlbFakeCamera& camera = m_Game.m_Camera;

    // The script's own values go away; the camera's references keep the nodes.
    m_App.AddNamedNode(pFirst);
    m_App.AddNamedNode(pSecond);
    EXPECT_EQ(Run("SetPOILookAtNode(FindNodeByName('First')) SetPOIPositionNode(FindNodeByName('First'))"), "");
    // Collects the values that the find calls made, so that what remains above the starting count
    // belongs to the camera.
    m_pManager->CollectGarbage();
    // The same node fills both roles and is counted once for each, hence two more.
    EXPECT_EQ(pFirst->GetRefCount(), iFirst + 2);

    // Replaced: the old node is given back.
    EXPECT_EQ(Run("SetPOILookAtNode(FindNodeByName('Second'))"), "");
    m_pManager->CollectGarbage();
    // The first node is still the position node, so replacing the look-at node gives back just one
    // of its two references.
    EXPECT_EQ(pFirst->GetRefCount(), iFirst + 1);
    EXPECT_EQ(pSecond->GetRefCount(), iSecond + 1);

    // The end of the shot and FreeActorCamera let go of both.
    camera.EndShot();
    EXPECT_EQ(pFirst->GetRefCount(), iFirst);
    EXPECT_EQ(pSecond->GetRefCount(), iSecond);
    EXPECT_EQ(Run("SetPOILookAtNode(FindNodeByName('First')) SetPOIPositionNode(FindNodeByName('Second'))"), "");
    // Uses the other name for FreeActorCamera, so this also covers the shared target.
    EXPECT_EQ(Run("StopPOIWait()"), "");
    m_pManager->CollectGarbage();
    EXPECT_EQ(pFirst->GetRefCount(), iFirst);
    EXPECT_EQ(pSecond->GetRefCount(), iSecond);
    EXPECT_EQ(camera.m_afTimes[1], 0.0f);
}

TEST_F(LuaGlobalFunctionsTest, PointsComeFromVectorsOrFromATransformsWorldZRow)
{
    OvSgTransformNode* pNode = MakeNode<OvSgTransformNode>("Eye", nullptr);
    // Both buffers get the same matrix, so the result does not depend on which one the current
    // frame reads.
    for (uint32_t uiBuffer = 0; uiBuffer < 2; ++uiBuffer)
    {
        OvMatrix44& world = pNode->GetWorldMatrix(uiBuffer);
        world.SetRow(0, OvVector3(0.0f, 5.0f, 0.0f));
        world.SetRow(1, OvVector3(7.0f, 0.0f, 0.0f));
        // The Z row has length 2 on purpose. The look-at point is the translation plus this row as
        // it stands, (1, 2, 3) + (0, 0, 2) = (1, 2, 5); a normalised row would give 4 for z.
        world.SetRow(2, OvVector3(0.0f, 0.0f, 2.0f));
        world.SetRow(3, OvVector3(1.0f, 2.0f, 3.0f));
    }
    SetGlobalNode("eye", pNode);
    GlbFakeCamera& camera = m_Game.m_Camera;
    EXPECT_EQ(Run("SetPOIPosAndLookZ(eye)"), "");
    ExpectVector(camera.m_Position, 1.0f, 2.0f, 3.0f);
    ExpectVector(camera.m_LookAt, 1.0f, 2.0f, 5.0f);

    // A plain table of three numbers and a value made by vector() are both accepted as points.
    EXPECT_EQ(Run("SetPOILookAt({4, 5, 6}) SetPOIPosition(vector(-1, 0, 0.5))"), "");
    ExpectVector(camera.m_LookAt, 4.0f, 5.0f, 6.0f);
    ExpectVector(camera.m_Position, -1.0f, 0.0f, 0.5f);
}

TEST_F(LuaGlobalFunctionsTest, CameraCollisionSwitchTouchesOnlyItsBit)
{
    GlbFakeCamera& camera = m_Game.m_Camera;
    // Starts with two other bits set. Disabling adds the bit 4, from 0x11 to 0x15, and enabling
    // takes it away again. The second enable changes nothing, so the function clears the bit and
    // does not toggle it.
    camera.m_uiFlags = 0x11;
    EXPECT_EQ(Run("DisableActorCameraCollision()"), "");
    EXPECT_EQ(camera.m_uiFlags, 0x15u);
    EXPECT_EQ(Run("EnableActorCameraCollision() EnableActorCameraCollision()"), "");
    EXPECT_EQ(camera.m_uiFlags, 0x11u);

    // Without a camera the point-of-interest functions do nothing.
    m_Game.m_bHasCamera = false;
    // The reset gives flags and phase of 0, so any write to the camera while it counts as missing
    // would show.
    camera.Reset();
    EXPECT_EQ(Run("DisableActorCameraCollision() BeginPOI(1, 1, 1, false, false) SetPOILookAt({1, 1, 1})"), "");
    EXPECT_EQ(camera.m_uiFlags, 0u);
    EXPECT_EQ(camera.m_iPhase, 0);
}

// --- Transforms ------------------------------------------------------------------------------------

TEST_F(LuaGlobalFunctionsTest, SetLocalTransformCopiesTheMatrixAndMarksBothNodes)
{
    OvSgTransformNode* pTarget = MakeNode<OvSgTransformNode>("Target", nullptr);
    OvSgTransformNode* pSource = MakeNode<OvSgTransformNode>("Source", nullptr);
    pSource->GetLocalMatrixForWrite()->SetRow(3, OvVector3(9.0f, 8.0f, 7.0f));
    // Both marks are cleared after the source matrix has been written, so that the marks found
    // later come from the script call.
    pTarget->m_uiExtFlags &= ~Bnf_WorldChanged;
    pSource->m_uiExtFlags &= ~Bnf_WorldChanged;
    SetGlobalNode("target", pTarget);
    SetGlobalNode("source", pSource);
    EXPECT_EQ(Run("SetLocalTransform(target, source)"), "");
    ExpectVector(pTarget->GetLocalMatrix()->GetRow(3), 9.0f, 8.0f, 7.0f);
    EXPECT_NE(pTarget->m_uiExtFlags & Bnf_WorldChanged, 0u);
    // The source is marked as well, although its matrix is only copied from.
    EXPECT_NE(pSource->m_uiExtFlags & Bnf_WorldChanged, 0u);
}

TEST_F(LuaGlobalFunctionsTest, DistanceBetweenTransformsUsesTheTranslationRows)
{
    OvSgTransformNode* pA = MakeNode<OvSgTransformNode>("A", nullptr);
    OvSgTransformNode* pB = MakeNode<OvSgTransformNode>("B", nullptr);
    for (uint32_t uiBuffer = 0; uiBuffer < 2; ++uiBuffer)
    {
        pA->GetWorldMatrix(uiBuffer).SetRow(3, OvVector3(1.0f, 2.0f, 3.0f));
        // The translations differ by (3, 4, 0), which gives a distance of exactly 5.
        pB->GetWorldMatrix(uiBuffer).SetRow(3, OvVector3(4.0f, 6.0f, 3.0f));
    }
    SetGlobalNode("a", pA);
    SetGlobalNode("b", pB);
    EXPECT_EQ(EvalText("GetDistanceBetweenTransforms(a, b)"), "5");
    // From a script nil is refused by the wrapper, so the answer of -1 for a null node is seen
    // only by direct C++ callers.
    EXPECT_THAT(EvalText("GetDistanceBetweenTransforms(nil, b)"), HasSubstr("arg 1 is not a Orvane object"));
    EXPECT_EQ(LuaGetDistanceBetweenTransforms(nullptr, pB), -1.0f);
    EXPECT_EQ(LuaGetDistanceBetweenTransforms(pA, nullptr), -1.0f);
}
}  // namespace
