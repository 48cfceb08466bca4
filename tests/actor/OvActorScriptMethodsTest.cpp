// The actor's script methods, called by scripts on real actors: the table the
// class and its derived kinds answer, the say method and its wait, the play and
// wait methods over a real animator, behaviours, facing and death, and the
// switches and values the methods store.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actor/OvActorIds.h"
#include "actor/OvActorScriptMethods.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "anim/Ov_TEventQueue.h"
#include "core/OV_RTTI.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaGlobalFunctions.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaTestHelpers.h"
#include "script/OvLuaWrapper.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

#include "OvActorFrameTestFixture.h"
#include "OvActorTestFixture.h"
#include "OvActorTestGame.h"

// An enemy kind without a table of its own, whose speech is recorded.
class TestSpeakingActor : public OvSgActorNode
{
    OV_DECLARE_NODE_CLASS(TestSpeakingActor)
public:
    // Joins the text and the three times with bars into one string, so a test can compare a whole
    // call at once. std::to_string gives floats six decimals, which is why the expected strings
    // hold "0.100000".
    int32_t Say(OvString& rText, float fDuration, float fLeadIn, float fLeadOut) override
    {
        m_Lines.push_back(std::string(rText.GetCString()) + "|" + std::to_string(fDuration) + "|" +
                          std::to_string(fLeadIn) + "|" + std::to_string(fLeadOut));
        return m_iHandle;
    }
    std::vector<std::string> m_Lines;
    // The handle Say hands back to the say method. The tests look for 7 among the lines the
    // narrative is asked about, and set -1 for a speech that started no line.
    int32_t m_iHandle = 7;
};
// The parent entry is OvSgActorNode's, and that link is how scripts reach the actor methods on
// this kind, which registers no methods itself.
OV_RTTI TestSpeakingActor::s_Rtti(OV_CLASS_KIND_NODE, "TestSpeakingActor", &OvSgActorNode::s_Rtti,
                                  OvMakeClassId("QTSA"), 0, 0, nullptr, &OvNewObject<TestSpeakingActor>);

// The inventory's item class as the inventory folder names it.
class TestInventoryItem : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(TestInventoryItem)
};
// The registered name differs from the C++ name. The last test passes such a node to
// AddInventoryItem without a class error, while an actor in the same place raises one.
OV_RTTI TestInventoryItem::s_Rtti(OV_CLASS_KIND_NODE, "OvSgInventoryItemNode", &OvSgNode::s_Rtti, OvMakeClassId("QTII"),
                                  0, 0, nullptr, &OvNewObject<TestInventoryItem>);

namespace
{
// Lies outside the fixture because the bound function is a plain function pointer with no fixture
// to reach. It outlives a test, so SetUp empties it.
std::vector<std::string> g_Records;
void ActorRecord(const char* pcText)
{
    g_Records.push_back(pcText);
}
void RegisterActorTestBindings(lua_State* pState, int*)
{
    // The globals table goes on the stack as the place to register into, which makes ActorRecord a
    // global of the scripts. The pop afterwards leaves the stack as it was found.
    lua_pushvalue(pState, LUA_GLOBALSINDEX);
    OvLuaRegisterFunction(pState, "ActorRecord", &ActorRecord);
    lua_pop(pState, 1);
}
// A namespace-scope object, so its constructor has run before the first test and the callback is
// known by the time SetUp opens the Lua state.
const OvLuaBindingRegistrar g_ActorTestBindings(OV_LUA_BINDINGS_GAME, "actor method tests", &RegisterActorTestBindings);

// The Vorkan's row as its own folder will register it: one method of its own,
// and a name its ancestors already hold (theirs must win).
int g_iRandomFire = 0;
// The count shows whether a script call really arrived here: it goes to 1 for the Vorkan and stays
// at 1 when a plain actor tries the same name.
void VorkanEnableRandomFire(Starwake_SgVorkanActorNode*)
{
    ++g_iRandomFire;
}
// This text must never reach a script. If it did, the Vorkan's row would have replaced the
// inherited GetName, which answers with the node's name.
const char* VorkanGetName(Starwake_SgVorkanActorNode*)
{
    return "the Vorkan's own";
}
// A named array, because a string literal cannot be a template argument. The same array names the
// class for both member forms and for the row below, so the three cannot drift apart.
constexpr char kVorkanClass[] = "Starwake_SgVorkanActorNode";
void RegisterVorkanMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<kVorkanClass>(pState, "EnableRandomFire", &VorkanEnableRandomFire);
    OvLuaRegisterMemberForm<kVorkanClass>(pState, "GetName", &VorkanGetName);
}
const OvLuaClassMethods g_VorkanMethods(kVorkanClass, &RegisterVorkanMethods);

// The narrative: a line stays active while the test says so.
class ActiveLineNarrative : public OvScriptNarrative
{
public:
    // These overrides exist because the interface demands them; they do nothing, and the tests
    // draw their conclusions from IsLineActive alone.
    void FinishAllLines() override {}
    void SayPrep() override {}
    void SetSayCallback(OvSgLuaScriptNode*, const char*) override {}
    void SetSubtitlesPosition(float, float) override {}
    // A waiting say asks this on resume: true keeps the script suspended, false lets it go on.
    // Each question is recorded, so a test can count the resumes and check the handle.
    bool IsLineActive(int32_t iLine) const override
    {
        m_Asked.push_back(iLine);
        return m_bActive;
    }
    bool m_bActive = true;
    // Mutable because IsLineActive is const in the interface and still has to record the question.
    mutable std::vector<int32_t> m_Asked;
};

class SubtitleServices : public RecordingGameServices
{
public:
    // Takes the place of the subtitle display: it records the text, the duration, the speaker's
    // name and the sound flag as 1 or 0. Its handle, 3, differs from the 7 of the speaking actor.
    int32_t SayLine(const char* pcText, float fDuration, OvSgActorNode* pActor, bool bHasSound) override
    {
        m_Lines.push_back(std::string(pcText) + "|" + std::to_string(fDuration) + "|" +
                          pActor->GetNameOrDefault() + "|" + (bHasSound ? "1" : "0"));
        return 3;
    }
    std::vector<std::string> m_Lines;
};

class OvActorScriptMethodsTest : public OvActorTest
{
protected:
    // Opens the Lua state first, then builds the tree, then sets the services, and only then
    // publishes the actor to scripts. SetGlobal needs m_pState, so it cannot move above the
    // GetState call.
    void SetUp() override
    {
        m_pLua = OvLuaScriptManager::Get();
        // A failed ASSERT in SetUp makes the test framework skip the test body, so no test runs
        // against a missing manager or an unopened state.
        ASSERT_NE(m_pLua, nullptr);
        m_pLua->SuspendScripts(0);
        ASSERT_EQ(m_pLua->Open(), 1);
        m_pLua->CreateRuntimeData();
        m_pState = m_pLua->GetState();
        g_Records.clear();
        g_iRandomFire = 0;
        // The async flag is not part of the fixture. Left set by an earlier test, it would stop
        // say from waiting here, so it is cleared both before and after each test.
        LuaSetSayAsyncFlag(0);
        // The tree is root, then model, with the actors and the animator as children of the model.
        // Scripts are created directly under the root.
        m_pRoot = Keep(new OvSgNode);
        m_pRoot->SetName("root");
        m_pRoot->AddChild(m_pModel);
        m_pModel->SetName("kesra_model");
        Prepare(m_pActor, "Kesra");
        m_pAnimator = Keep(new OvSgAnimatorNode);
        // The play methods need an animator they can find from the actor. Taking this child out of
        // the tree is how a later test gets the "cannot find animator" message.
        m_pModel->AddChild(m_pAnimator);
        OvSetActorGameServices(&m_Services);
        OvGetScriptGameServices().m_pAdventureGame = &m_Game;
        OvGetScriptGameServices().m_pNarrative = &m_Narrative;
        // Makes the actor the head of the game's actor list. Further actors join it through
        // m_pNextInstance, which the detection test uses.
        m_Game.m_pFirst = m_pActor;
        SetGlobal("actor", m_pActor);
        // Drops whatever messages the setup wrote, so a test that compares Lines() sees its own
        // messages.
        ClearLines();
    }
    void TearDown() override
    {
        // These global pointers refer to members of the fixture, which is destroyed after the
        // test, so they must be reset before that.
        OvSetActorGameServices(nullptr);
        OvGetScriptGameServices().m_pAdventureGame = nullptr;
        OvGetScriptGameServices().m_pNarrative = nullptr;
        LuaSetSayAsyncFlag(0);
        // Each actor lets go of the stream it waits on and leaves the instance list before the
        // tree comes apart, so no link to another actor of this test remains.
        for (OvSgActorNode* pActor : m_Actors)
        {
            pActor->ClearWaitStream();
            pActor->m_pNextInstance = nullptr;
        }
        m_pAnimator->PurgeQueues();
        m_pRoot->RemoveFromTree(1, 0);
        // Holds definitions and instances alike. Script adds each exactly once, so each is
        // released exactly once here.
        for (OvNodeBase* pNode : m_Scripts)
            OvNodeBase::Release(pNode);
        m_Scripts.clear();
        // Collecting first lets go of node wrappers that scripts no longer reach, and the flush
        // then runs the work this deferred. Close needs the state still open, and the second flush
        // deals with what closing it deferred.
        m_pLua->CollectGarbage();
        m_App.FlushDeferred();
        m_pLua->Close();
        m_App.FlushDeferred();
        ClearLines();
    }

    // Placeholder behaviours for every id, DEFAULT on top, under the model.
    void Prepare(OvSgActorNode* pActor, const char* pcName)
    {
        // Registers a state for each id from 0 up to the count, so a test can change to any
        // behaviour without building the real ones.
        for (int32_t iId = 0; iId < OV_ACTOR_BEHAVIOUR_COUNT; ++iId)
            pActor->m_BehaviourMachine.RegisterState(OvTestPlaceholderState(iId));
        pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEFAULT, 0);
        pActor->SetName(pcName);
        m_pModel->AddChild(pActor);
        // TearDown walks this list, so an actor that skips Prepare would keep its wait stream and
        // its list link.
        m_Actors.push_back(pActor);
    }
    // Builds a further actor of kind T on the fixture's definition, model and controller. The
    // state machines are built before Prepare registers the placeholder states and changes to
    // DEFAULT.
    template <class T>
    T* MakeActor(const char* pcName)
    {
        T* pActor = Keep(new T);
        pActor->SetDefinition(m_pDef);
        pActor->SetTransformNode(m_pModel);
        pActor->SetAnimController(m_pController);
        pActor->BuildStateMachines();
        Prepare(pActor, pcName);
        return pActor;
    }
    // LuaPushNode leaves the node's wrapper on the stack and lua_setfield pops it, so the stack
    // height is unchanged.
    void SetGlobal(const char* pcName, OvNodeBase* pNode)
    {
        LuaPushNode(m_pState, pNode);
        lua_setfield(m_pState, LUA_GLOBALSINDEX, pcName);
    }
    // A script instance of the text under the root, run to its first wait.
    OvSgLuaScriptNode* Script(const char* pcText)
    {
        // Each script adds two entries to m_Scripts, so the names run 0, 2, 4 and stay unique
        // within a test.
        const std::string name = "actor_methods_" + std::to_string(m_Scripts.size());
        auto* pDef = static_cast<OvDefLuaScriptNode*>(m_pLua->CreateNode(name.c_str(), &OvDefLuaScriptNode::s_Rtti));
        m_Scripts.push_back(pDef);
        auto* pScript = static_cast<OvSgLuaScriptNode*>(pDef->CreateInstance(0, name.c_str(), m_pRoot, 0));
        m_Scripts.push_back(pScript);
        // Compiling resets the definition's instances, which starts them afresh.
        EXPECT_TRUE(m_pLua->CompileDefinitionText(pDef, pcText)) << pcText;
        // This first update runs the text up to its first suspension, or to its end if nothing
        // suspends. Effects before the first wait can therefore be checked as soon as Script
        // returns.
        pScript->ScriptNodeUpdate();
        return pScript;
    }
    // Runs the text at once on the main thread: "" or the error.
    std::string Run(const std::string& text) { return OvTestRunLua(m_pState, text); }
    // Counts what scripts can call on the node, taken from its wrapper's metatable. The result is
    // -1 when there is no metatable, which cannot be mistaken for an empty table's 0.
    int CountMethods(OvNodeBase* pNode)
    {
        LuaPushNode(m_pState, pNode);
        int iCount = -1;
        // lua_getmetatable pushes nothing when it returns 0, so the metatable is popped inside the
        // branch and the wrapper after it.
        if (lua_getmetatable(m_pState, -1))
        {
            iCount = OvTestCountMethods(m_pState, -1);
            lua_pop(m_pState, 1);
        }
        lua_pop(m_pState, 1);
        return iCount;
    }
    // Blanks the texts in place and keeps the line slots; Lines() then skips the blank ones.
    void ClearLines()
    {
        for (auto& line : m_pLua->m_aLines)
            line.m_Text = "";
    }
    // Gathers the non-empty lines in index order. Tests compare the whole list, so an unexpected
    // extra message fails them as surely as a missing one.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
            if (!m_pLua->GetMessageLine(i).IsEmpty())
                lines.push_back(m_pLua->GetMessageLine(i).GetCString());
        return lines;
    }
    // Sets the duration and nothing else. A test that plays the stream to its end sets m_fEndTime
    // itself.
    OvDefAnimStreamNode* Anim(float fDuration)
    {
        auto* pAnim = Keep(new OvDefAnimStreamNode);
        pAnim->m_fDuration = fDuration;
        return pAnim;
    }
    using Item = Ov_TEventQueueItem<OvSgAnimStreamNode>;
    Item* Queued(uint32_t uiQueue) { return m_pAnimator->GetQueue(uiQueue)->GetFirst(); }

    OvLuaScriptManager* m_pLua = nullptr;
    lua_State* m_pState = nullptr;
    OvSgNode* m_pRoot = nullptr;
    OvSgAnimatorNode* m_pAnimator = nullptr;
    std::vector<OvSgActorNode*> m_Actors;
    // Definitions and their instances in order of creation, both released in TearDown.
    std::vector<OvNodeBase*> m_Scripts;
    SubtitleServices m_Services;
    FakeAdventureGame m_Game;
    ActiveLineNarrative m_Narrative;
};

// The names scripts call, spelled exactly as registered. A new actor method has to be added here
// and to the counts in the first test.
const char* const kActorMethods[] = {
    "say", "AddInventoryItem", "RemoveInventoryItem", "IsInventoryItem", "IsUsingInventoryItem", "GetTransform",
    "SetMoveTime", "SetMoveNearbyDistance", "EnableMoveWalls", "SetMaxSpeed", "SetMinSpeed", "SetFollowDistance",
    "SetAim", "SetFocus", "ClearFocus", "SetTarget", "SetTargetToDefault", "SetCallback", "SetBehaviour",
    "GetBehaviour", "DisableSensors", "EnableSensors", "PlayAnim", "PlayAnimBlendOut", "PlayAnimAndWait",
    "PlayAnimAndWaitBlendOut", "PlayAnimFacial", "PlayAnimBase", "DisableAnimLoop", "StopAnim", "StopAnimFacial",
    "StopAnimBase", "Face", "Teleport", "TeleportToOrigin", "DisablePhysics", "EnablePhysics", "DisableWalls",
    "EnableWalls", "DisableGravity", "EnableGravity", "DisableReceiveCollisions", "EnableReceiveCollisions",
    "DisableTeeter", "EnableTeeter", "DisableStickToFloor", "EnableStickToFloor", "DisableStealth", "EnableStealth",
    "DisableStealthMusic", "IsStealth", "IsDetected", "SetSpline", "SetSplineToDefault", "Fire", "Die",
    "StartInvisibilityFading", "StopInvisibilityFading", "SetGlowColour", "FadeGlowUp", "FadeGlowDown",
    "EnableTurnAnims", "DisableTurnAnims", "SetPatrolPauseTime", "DisableAutoTraverse", "EnableAutoTraverse",
    "IsStandingIdle",
};
}  // namespace

// --- The table ------------------------------------------------------------------------------------

TEST_F(OvActorScriptMethodsTest, ActorsAndTheirKindsAnswerTheActorSceneNodeAndNodeMethods)
{
    // The two checks work together: the first fixes the length at 67, and the set shows that no
    // name appears twice and so hides a missing one.
    ASSERT_EQ(std::size(kActorMethods), 67u);
    ASSERT_EQ(std::set<std::string>(std::begin(kActorMethods), std::end(kActorMethods)).size(), 67u);
    auto* pKind = MakeActor<TestSpeakingActor>("Guard");
    auto* pVorkan = MakeActor<Starwake_SgVorkanActorNode>("Vorkan");
    SetGlobal("guard", pKind);
    SetGlobal("vorkan", pVorkan);
    // The actor's 67 methods plus the inherited 9 and 28 make 104. Comparing the total also
    // catches a method registered without being listed above.
    EXPECT_EQ(CountMethods(m_pActor), 67 + 9 + 28);
    EXPECT_EQ(CountMethods(pKind), 67 + 9 + 28) << "a derived kind without a table of its own";
    // The Vorkan registers two names but gains one, 105 in all, because GetName is already among
    // the inherited methods.
    EXPECT_EQ(CountMethods(pVorkan), 67 + 9 + 28 + 1);
    for (const char* pcGlobal : {"actor", "guard", "vorkan"})
    {
        for (const char* pcMethod : kActorMethods)
            EXPECT_EQ(Run(std::string("assert(type(") + pcGlobal + "." + pcMethod + ") == 'function')"), "")
                << pcGlobal << ":" << pcMethod;
        // A node method and a scene-node method.
        EXPECT_EQ(Run(std::string("assert(") + pcGlobal + ".GetName and " + pcGlobal + ".FindActor)"), "");
    }

    // The Vorkan's own row, and the ancestor's method for the shared name.
    EXPECT_EQ(Run("vorkan:EnableRandomFire()"), "");
    EXPECT_EQ(g_iRandomFire, 1);
    EXPECT_EQ(Run("assert(vorkan:GetName() == 'Vorkan')"), "");
    // The method belongs to the Vorkan's row, so on a plain actor the lookup gives nil and Lua
    // itself raises the error, which Run returns as text.
    const std::string error = Run("actor:EnableRandomFire()");
    EXPECT_NE(error.find("attempt to call method 'EnableRandomFire' (a nil value)"), std::string::npos) << error;
    EXPECT_EQ(g_iRandomFire, 1);
}

TEST_F(OvActorScriptMethodsTest, WrongSelvesAndArgumentClassesRaiseTheWrappersClassError)
{
    SetGlobal("root", m_pRoot);
    SetGlobal("anim", Anim(1.0f));
    // The first two calls use a dot and pass the root as self, which is a node but not an actor.
    // The other two have a proper self and a wrong argument: the root as an animation, and an
    // animation as the place to teleport to.
    for (const char* pcCall : {"actor.SetMaxSpeed(root, 1)", "actor.say(root, 'kesra', 'hello')",
                               "actor:PlayAnim(root, 1, 0)", "actor:Teleport(anim)"})
    {
        const std::string error = Run(pcCall);
        EXPECT_NE(error.find("is not a Orvane object"), std::string::npos) << pcCall << ": " << error;
    }
    // The class check comes before any work, so the refused PlayAnim has started no stream.
    EXPECT_FALSE(m_pActor->IsPlayingAnimStream());
}

// --- say ---------------------------------------------------------------------------------------------

TEST_F(OvActorScriptMethodsTest, TheWorkingCopyLosesTheSpeechIdAndTheBlanksBeforeTheWords)
{
    struct Case
    {
        const char* pcText;
        const char* pcCopy;
    };
    // In the first case the id and the blank after it go. An id in lower case further in takes the
    // words before it along, leaving "_9999 x". After an id, the control byte and the two bytes of
    // the first accented letter are dropped as well, so the copy starts at "t"; without an id a
    // leading control byte stays. "SID" alone and an empty text come back unchanged.
    for (const Case& c : {Case{"SID_1234 Hello there", "Hello there"}, Case{"  SID_12", "SID_12"},
                          Case{"Hello sid_9999 x", "_9999 x"}, Case{"\x01 Plain", "\x01 Plain"},
                          Case{"SID_1234 \x01\xc3\xa9t\xc3\xa9", "t\xc3\xa9"}, Case{"SID", "SID"}, Case{"", ""}})
        EXPECT_EQ(ActorSpeechWorkingCopy(c.pcText), c.pcCopy) << c.pcText;
}

TEST_F(OvActorScriptMethodsTest, SayReachesTheActorsSpeechOrTheSubtitlesWhole)
{
    auto* pGuard = MakeActor<TestSpeakingActor>("Guard");
    SetGlobal("guard", pGuard);
    // With the async flag set, say does not suspend, so each script below runs to its end inside
    // Script.
    LuaSetSayAsyncFlag(1);
    // The double colon line turns into a say on the local of that name. The text arrives with its
    // id still on it, a duration of 0, and 0.1 for both lead-in and lead-out.
    Script("local kesra = guard\nkesra :: SID_1234 Hello there\n");
    EXPECT_EQ(pGuard->m_Lines, (std::vector<std::string>{"SID_1234 Hello there|0.000000|0.100000|0.100000"}));

    // 16 characters after the id: one second and a sixteenth per character.
    Script("local kesra = guard\nguard:say('wavinstream', 'SID_0001 0123456789abcdef')\n");
    // The text has 25 characters, 9 of them the id and its blank, so 16 count: 1 + 16 / 16 = 2
    // seconds. The id is left out of the timing alone; the subtitle call still gets the whole
    // text. The first argument, 'wavinstream', is what sends the line here and not to the actor's
    // Say.
    EXPECT_EQ(m_Services.m_Lines,
              (std::vector<std::string>{"SID_0001 0123456789abcdef|2.000000|Guard|1"}));
    EXPECT_EQ(pGuard->m_Lines.size(), 1u) << "a subtitle-only line is not spoken";
}

TEST_F(OvActorScriptMethodsTest, SayWaitsWhileTheLineIsActiveUnlessAsyncOrWithoutAHandle)
{
    auto* pGuard = MakeActor<TestSpeakingActor>("Guard");
    SetGlobal("guard", pGuard);
    // The first run inside Script stops at the say, whose handle 7 is active, so 'after' is not
    // recorded yet.
    OvSgLuaScriptNode* pScript = Script("local kesra = guard\nkesra :: SID_1234 Wait for me\nActorRecord('after')\n");
    EXPECT_TRUE(g_Records.empty());
    pScript->ScriptNodeUpdate();
    pScript->ScriptNodeUpdate();
    EXPECT_TRUE(g_Records.empty());
    // One question for each of the two updates above and none from the first run: the call
    // suspends first and asks on resume.
    EXPECT_EQ(m_Narrative.m_Asked, (std::vector<int32_t>{7, 7}));
    m_Narrative.m_bActive = false;
    // The narrative now reports the line as finished, so this resume passes the wait and runs the
    // rest of the script in the same update.
    pScript->ScriptNodeUpdate();
    EXPECT_EQ(g_Records, (std::vector<std::string>{"after"}));

    // No handle, then "async", then another flag: only the last waits.
    g_Records.clear();
    m_Narrative.m_bActive = true;
    // A handle of -1 means there is no line to wait for. The script goes on at once although the
    // narrative would call any line active.
    pGuard->m_iHandle = -1;
    Script("guard:say('guard', 'no line')\nActorRecord('no handle')\n");
    pGuard->m_iHandle = 7;
    // The flag's word is matched without regard to case, and it applies to the say that follows.
    // The next script's 'sync' turns the flag off again, so its say suspends.
    Script("SayPrep('', 'ASYNC')\nguard:say('guard', 'async')\nActorRecord('async')\n");
    Script("SayPrep('', 'sync')\nguard:say('guard', 'waits')\nActorRecord('waited')\n");
    // The third script is never updated again, so 'waited' must be missing; its presence would
    // mean that the say did not suspend.
    EXPECT_EQ(g_Records, (std::vector<std::string>{"no handle", "async"}));
}

// --- Animation ---------------------------------------------------------------------------------------

TEST_F(OvActorScriptMethodsTest, PlayAnimQueuesOnTheCutSceneQueueOverWithoutBlendOut)
{
    SetGlobal("anim", Anim(2.0f));
    EXPECT_EQ(Run("actor:PlayAnim(anim, 1.5, 0.25)"), "");
    Item* pItem = Queued(OV_QUEUE_CUTSCENE);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->m_uiBehaviour, uint32_t(OV_QUEUE_OVER));
    // The third script argument, 0.25, arrives as the blend-in time.
    EXPECT_EQ(pItem->m_fBlendIn, 0.25f);
    EXPECT_EQ(pItem->m_fPlayLength, -1.0f) << "no blend-out: until stopped";
    EXPECT_TRUE(m_pActor->IsPlayingAnimStream());

    // DisableAnimLoop clears both loop bits of the current stream.
    m_pActor->m_pWaitStream->m_uiFlags |= 2u | 0x200000u | 1u;
    EXPECT_EQ(Run("actor:DisableAnimLoop()"), "");
    EXPECT_EQ(m_pActor->m_pWaitStream->m_uiFlags & (2u | 0x200000u | 1u), 1u);

    ClearLines();
    // A negative blend time is refused with a message naming the actor. The stream keeps playing,
    // and no Lua error is raised.
    EXPECT_EQ(Run("actor:StopAnim(-1)"), "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"OvSgActorNode StopAnim blend time is negative (Kesra)\n"}));
    EXPECT_TRUE(m_pActor->IsPlayingAnimStream());
}

TEST_F(OvActorScriptMethodsTest, PlayAnimAndWaitResumesInTheFrameTheStreamEnds)
{
    OvDefAnimStreamNode* pAnim = Anim(0.5f);
    // The helper sets only the duration, so the end at which the stream stops is given here.
    pAnim->m_fEndTime = 0.5f;
    SetGlobal("anim", pAnim);
    m_App.m_fFrameTime = 0.1f;
    OvSgLuaScriptNode* pScript = Script("actor:PlayAnimAndWait(anim, 1, 0)\nActorRecord('done')\n");
    ASSERT_TRUE(m_pActor->IsPlayingAnimStream());
    OvSgAnimStreamNode* pStream = m_pActor->m_pWaitStream;
    // The test marks the stream as playing itself, since it also drives the stream's clock by hand
    // in the loop below.
    pStream->m_uiFlags |= OV_STREAM_PLAYING;
    int iFrames = 0;
    // The limit of 20 frames turns a script that never resumes into a failed check instead of an
    // endless loop.
    while (g_Records.empty() && iFrames < 20)
    {
        // The stream's clock, the actor's update, then the scripts' resume.
        pStream->AdvanceTime();
        m_pActor->Update();
        // Comes last in the frame. Resumed before the clock moved, the script would learn of the
        // end one frame later, and the count below would be 6.
        pScript->ScriptNodeUpdate();
        ++iFrames;
        // As long as the actor still plays the stream, the script must not have got past its wait.
        if (m_pActor->IsPlayingAnimStream())
        {
            EXPECT_TRUE(g_Records.empty()) << "frame " << iFrames;
        }
    }
    EXPECT_EQ(g_Records, (std::vector<std::string>{"done"}));
    EXPECT_EQ(iFrames, 5) << "0.5 s of a 0.1 s clock";
}

TEST_F(OvActorScriptMethodsTest, ARefusedPlayStartsNothingAndItsWaitEndsAtTheFirstResume)
{
    SetGlobal("anim", Anim(1.0f));
    struct Case
    {
        const char* pcCall;
        bool bDead;
        bool bAnimator;
        const char* pcMessage;
    };
    // Three grounds for refusal: a negative blend time, no animator in the tree, and a dead actor.
    // The first two write a message, the third is silent.
    const Case cases[] = {
        {"actor:PlayAnimAndWait(anim, 1, -0.5)", false, true,
         "OvSgActorNode PlayAnim animation blend time is negative (Kesra)\n"},
        {"actor:PlayAnimAndWait(anim, 1, 0)", false, false, "OvSgActorNode PlayAnim cannot find animator (Kesra)\n"},
        {"actor:PlayAnimAndWaitBlendOut(anim, 1, 0, 0.5)", true, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcCall);
        g_Records.clear();
        ClearLines();
        // Detaches the animator for this case. It is put back before the queues are checked, so
        // the next case finds it again.
        if (!c.bAnimator)
            m_pAnimator->RemoveFromTree(1, 0);
        // Nothing in the loop brings the actor back to life, so this case has to stay last; one
        // added after it would start with a dead actor.
        if (c.bDead)
            m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0);
        OvSgLuaScriptNode* pScript = Script((std::string(c.pcCall) + "\nActorRecord('over')\n").c_str());
        EXPECT_FALSE(m_pActor->IsPlayingAnimStream());
        EXPECT_TRUE(g_Records.empty()) << "the play call suspends once";
        // The wait finds no stream on this first resume and ends, so a refused play costs the
        // script one update and does not hang it.
        pScript->ScriptNodeUpdate();
        EXPECT_EQ(g_Records, (std::vector<std::string>{"over"}));
        EXPECT_EQ(Lines(), c.pcMessage ? std::vector<std::string>{c.pcMessage} : std::vector<std::string>{});
        if (!c.bAnimator)
            m_pModel->AddChild(m_pAnimator);
        // Checks each queue and not just the cut-scene one, so a refused item left anywhere would
        // be noticed.
        for (uint32_t q = 0; q < OV_QUEUE_COUNT; ++q)
            EXPECT_EQ(m_pAnimator->GetQueue(q)->GetCount(), 0u);
    }
}

// --- Behaviour, facing, death --------------------------------------------------------------------------

TEST_F(OvActorScriptMethodsTest, BehavioursFacingAndDeathThroughTheirMethods)
{
    auto* pTarget = Keep(new OvSgTransformNode);
    pTarget->SetName("Post");
    // The target is never moved, and it shares its XZ position with the actor. That gives Face no
    // direction to turn to, as the last case expects.
    m_pRoot->AddChild(pTarget);
    SetGlobal("post", pTarget);
    struct Case
    {
        const char* pcScript;
        int32_t iBefore;           // behaviour before (-1 keep)
        int32_t iAfter;            // behaviour after
        const char* pcMessage;     // nullptr: none
    };
    // Several ids share one script name: MOVE_NEARBY also reads as 'move' and MOVE_AWAY as
    // 'follow', so GetBehaviour does not always tell the exact state. The order of the two Face
    // cases matters, because the target set in the last one stays on the actor and would spoil the
    // case that expects none.
    const Case cases[] = {
        {"actor:SetBehaviour('PATROL')", OV_ACTOR_BEHAVIOUR_DEFAULT, OV_ACTOR_BEHAVIOUR_PATROL, nullptr},
        {"actor:SetBehaviour('dance')", OV_ACTOR_BEHAVIOUR_GUARD, OV_ACTOR_BEHAVIOUR_GUARD,
         "Unknown Behaviour: \"dance\" (Kesra)\n"},
        {"assert(actor:GetBehaviour() == 'move')", OV_ACTOR_BEHAVIOUR_MOVE, OV_ACTOR_BEHAVIOUR_MOVE, nullptr},
        {"assert(actor:GetBehaviour() == 'move')", OV_ACTOR_BEHAVIOUR_MOVE_NEARBY, OV_ACTOR_BEHAVIOUR_MOVE_NEARBY,
         nullptr},
        {"assert(actor:GetBehaviour() == 'follow')", OV_ACTOR_BEHAVIOUR_MOVE_AWAY, OV_ACTOR_BEHAVIOUR_MOVE_AWAY,
         nullptr},
        {"actor:Face(1, 'ignored')", OV_ACTOR_BEHAVIOUR_GUARD, OV_ACTOR_BEHAVIOUR_GUARD,
         "Actor Error, there's no target to face (Kesra)\n"},
        {"actor:SetTarget(post) actor:Face(1, 'ignored')", OV_ACTOR_BEHAVIOUR_GUARD, OV_ACTOR_BEHAVIOUR_GUARD,
         "Actor Error, cannot face a node at same XZ coords Post (Kesra)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcScript);
        ClearLines();
        m_pActor->m_BehaviourMachine.ChangeState(c.iBefore, 0);
        EXPECT_EQ(Run(c.pcScript), "");
        // For the unknown name 'dance' and for both failed Face calls this must still be GUARD: a
        // refused request leaves the current behaviour on top.
        EXPECT_EQ(m_pActor->m_BehaviourMachine.GetTopId(), c.iAfter);
        EXPECT_EQ(Lines(), c.pcMessage ? std::vector<std::string>{c.pcMessage} : std::vector<std::string>{});
    }

    // Death: the cause is kept, a second death changes nothing.
    m_pActor->m_uiRelationshipToHumanPlayer = 1;
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_GUARD, 0);
    EXPECT_EQ(Run("actor:Die('BEAM')"), "");
    // Puts the actor into DEAD directly, so the second Die below meets an actor that is already
    // dead.
    m_pActor->m_BehaviourMachine.ChangeState(OV_ACTOR_BEHAVIOUR_DEAD, 0);
    EXPECT_EQ(m_pActor->m_uiDeathCause, 2u);
    EXPECT_EQ(Run("actor:Die('blaster')"), "");
    // 'BEAM' stored cause 2, and the later 'blaster' must not overwrite it.
    EXPECT_EQ(m_pActor->m_uiDeathCause, 2u);
}

// --- Switches and values ---------------------------------------------------------------------------------

TEST_F(OvActorScriptMethodsTest, SwitchesAndValuesWriteTheirFields)
{
    OvSgActorNode* a = m_pActor;
    struct Case
    {
        const char* pcScript;
        // Plain function pointers suffice because the lambdas capture nothing; they get the actor
        // as their argument.
        void (*pfnBefore)(OvSgActorNode*);
        bool (*pfnAfter)(OvSgActorNode*);
        const char* pcMessage;
    };
    // Most cases first set the opposite value, so a method that writes nothing fails. The glow
    // rate is one over the seconds: 2 gives 0.5 when fading up and -0.5 when fading down, and 0
    // seconds gives level 1 at once. The fade starts from the far end, level 0 going up and 1
    // going down. SetMaxSpeed accepts 10 itself, while 10.5 is refused and the old 1.0 stays.
    const Case cases[] = {
        {"actor:DisablePhysics()", [](OvSgActorNode* p) { p->Gravity = p->StickToFloor = 1; },
         [](OvSgActorNode* p) { return p->m_Physics.PhysicsCollision == 0 && p->Gravity == 0 && p->StickToFloor == 0; },
         nullptr},
        {"actor:EnablePhysics()", [](OvSgActorNode* p) { p->Gravity = p->StickToFloor = 0; },
         [](OvSgActorNode* p) { return p->m_Physics.PhysicsCollision == 1 && p->Gravity == 1 && p->StickToFloor == 1; },
         nullptr},
        {"actor:DisableStickToFloor()", [](OvSgActorNode* p) { p->Gravity = p->StickToFloor = 1; },
         [](OvSgActorNode* p) { return p->Gravity == 0 && p->StickToFloor == 1; }, nullptr},
        {"actor:EnableStickToFloor()", [](OvSgActorNode* p) { p->Gravity = p->StickToFloor = 0; },
         [](OvSgActorNode* p) { return p->Gravity == 1 && p->StickToFloor == 0; }, nullptr},
        {"actor:DisableReceiveCollisions()", [](OvSgActorNode* p) { p->m_Physics.RecieveActorCollision = 1; },
         [](OvSgActorNode* p) { return p->m_Physics.RecieveActorCollision == 0; }, nullptr},
        {"actor:DisableTeeter()", [](OvSgActorNode* p) { p->m_bTeeterEnabled = 1; },
         [](OvSgActorNode* p) { return p->m_bTeeterEnabled == 0; }, nullptr},
        {"actor:DisableTurnAnims()", [](OvSgActorNode* p) { p->m_bTurnOnSpotAllowed = 1; },
         [](OvSgActorNode* p) { return p->m_bTurnOnSpotAllowed == 0; }, nullptr},
        {"actor:DisableAutoTraverse()", [](OvSgActorNode* p) { p->AutoTraverseActionsEnabled = 1; },
         [](OvSgActorNode* p) { return p->AutoTraverseActionsEnabled == 0; }, nullptr},
        {"actor:EnableSensors()", [](OvSgActorNode* p) { p->m_AIManager.ActiveSensors = 0; },
         [](OvSgActorNode* p) { return p->m_AIManager.ActiveSensors == 1; }, nullptr},
        {"actor:FadeGlowUp(0)", [](OvSgActorNode* p) { p->m_fGlowLevel = 0.0f; },
         [](OvSgActorNode* p) { return p->m_fGlowLevel == 1.0f && p->m_fGlowRate == 1.0f; }, nullptr},
        {"actor:FadeGlowUp(2)", [](OvSgActorNode* p) { p->m_fGlowLevel = 1.0f; },
         [](OvSgActorNode* p) { return p->m_fGlowLevel == 0.0f && p->m_fGlowRate == 0.5f; }, nullptr},
        {"actor:FadeGlowDown(2)", [](OvSgActorNode* p) { p->m_fGlowLevel = 0.0f; },
         [](OvSgActorNode* p) { return p->m_fGlowLevel == 1.0f && p->m_fGlowRate == -0.5f; }, nullptr},
        {"actor:SetGlowColour(0.1, 0.2, 0.3)", [](OvSgActorNode*) {},
         [](OvSgActorNode* p) { return p->m_GlowColour.x == 0.1f && p->m_GlowColour.z == 0.3f; }, nullptr},
        {"actor:SetMaxSpeed(10)", [](OvSgActorNode* p) { p->m_AIManager.CurrentMaxSpeed = 1.0f; },
         [](OvSgActorNode* p) { return p->m_AIManager.CurrentMaxSpeed == 10.0f; }, nullptr},
        {"actor:SetMaxSpeed(10.5)", [](OvSgActorNode* p) { p->m_AIManager.CurrentMaxSpeed = 1.0f; },
         [](OvSgActorNode* p) { return p->m_AIManager.CurrentMaxSpeed == 1.0f; },
         "Speed must be less than or equal to ten?, 10.500000 (Kesra)\n"},
        {"actor:SetPatrolPauseTime(2)", [](OvSgActorNode*) {}, [](OvSgActorNode*) { return true; },
         "SetPatrolPauseTime error, actor isn't a foe (Kesra)\n"},
        {"actor:StartInvisibilityFading(1, 2, 3, 4)", [](OvSgActorNode* p) { p->m_fVisibility = 0.5f; },
         [](OvSgActorNode* p) {
             // Of the arguments 1, 2, 3, 4 the second becomes the invisible time and the fourth
             // the fade-in time. The fade begins by going out, from full visibility, whatever the
             // level was before: here 0.5 goes to 1.0.
             return p->m_bVisibilityFadeActive == 1 && p->m_bVisibilityFadeFadingOut == 1 &&
                    p->m_fVisibilityFadeInvisibleTime == 2.0f && p->m_fVisibilityFadeInTime == 4.0f &&
                    p->m_fVisibility == 1.0f;
         },
         nullptr},
        {"actor:EnableMoveWalls()", [](OvSgActorNode* p) { p->m_AIManager.PathFollowFlag = 0; },
         [](OvSgActorNode* p) { return p->m_AIManager.PathFollowFlag == 1; }, nullptr},
        {"assert(actor:IsStealth() == false) actor:EnableStealth() assert(actor:IsStealth())",
         [](OvSgActorNode* p) { p->m_AIManager.StealthArea = 0; },
         [](OvSgActorNode* p) { return p->m_AIManager.StealthArea == 1 && p->m_AIManager.Stealth == 1; }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcScript);
        ClearLines();
        c.pfnBefore(a);
        // An empty result means that no Lua error was raised. Values out of range and a wrong kind
        // of actor are reported through the message lines, and the script carries on.
        EXPECT_EQ(Run(c.pcScript), "");
        EXPECT_TRUE(c.pfnAfter(a));
        EXPECT_EQ(Lines(), c.pcMessage ? std::vector<std::string>{c.pcMessage} : std::vector<std::string>{});
    }
}

TEST_F(OvActorScriptMethodsTest, NodeTargetsHoldOneReferenceAndDetectionAsksEveryActor)
{
    auto* pPost = Keep(new OvSgTransformNode);
    pPost->SetName("Post");
    SetGlobal("post", pPost);
    // Stops the collector while references are counted, since a wrapper collected halfway could
    // release its node and shift the numbers.
    lua_gc(m_pState, LUA_GCSTOP, 0);
    // The baseline includes the references already held by the fixture and by the global, so the
    // checks below measure just what the actor adds.
    const int32_t iBefore = pPost->GetRefCount();
    EXPECT_EQ(Run("actor:SetAim(post)"), "");
    EXPECT_EQ(pPost->GetRefCount(), iBefore + 1);
    EXPECT_EQ(Run("actor:SetAim(post)"), "");
    // Setting the same node twice must not add a second reference; otherwise one later clear would
    // leave the node held.
    EXPECT_EQ(pPost->GetRefCount(), iBefore + 1) << "the same node again";
    EXPECT_EQ(Run("actor:SetFocus(post) actor:ClearFocus()"), "");
    EXPECT_EQ(m_pActor->m_AIManager.m_pFocusTarget, nullptr);
    // SetFocus took a reference and ClearFocus gave it back, so the one above the baseline is
    // still the aim's.
    EXPECT_EQ(pPost->GetRefCount(), iBefore + 1);
    EXPECT_EQ(Run("actor:SetTarget(post) actor:SetTargetToDefault()"), "");
    EXPECT_EQ(m_pActor->m_AIManager.SaveTargetNode, nullptr);
    // Clears the aim through the manager's own helper, which releases the old node when given
    // null. The count returning to the baseline shows that focus and target left nothing behind
    // either.
    OvActorAIManager::SetNode(m_pActor->m_AIManager.m_pAimTarget, nullptr);
    EXPECT_EQ(pPost->GetRefCount(), iBefore);
    lua_gc(m_pState, LUA_GCRESTART, 0);

    // Any actor answers for the whole list.
    auto* pGuard = MakeActor<TestSpeakingActor>("Guard");
    SetGlobal("guard", pGuard);
    // Links the guard behind the actor that heads the game's list. TearDown cuts this link again.
    m_pActor->m_pNextInstance = pGuard;
    // Only the guard's alert level changes. At 2 both actors must answer true, so the first
    // actor's answer comes from walking the list and not from its own level.
    for (uint32_t uiAlert : {0u, 2u})
    {
        pGuard->m_AIManager.m_uiAlertLevel = uiAlert;
        const std::string expected = uiAlert ? "true" : "false";
        EXPECT_EQ(Run("assert(actor:IsDetected() == " + expected + " and guard:IsDetected() == " + expected + ")"),
                  "");
    }
}

TEST_F(OvActorScriptMethodsTest, MessagesNameTheActorOrTheItemAndRaiseNothing)
{
    auto* pItem = Keep(new TestInventoryItem);
    pItem->SetName("Keycard");
    SetGlobal("keycard", pItem);
    auto* pNameless = MakeActor<TestSpeakingActor>("x");
    // A null name makes the messages show "NoName" in the place of the actor's name.
    pNameless->SetName(nullptr);
    SetGlobal("nameless", pNameless);
    struct Case
    {
        const char* pcScript;
        const char* pcMessage;
    };
    // Each value lies just outside its range: 0 for a speed and for a move time, which must be
    // larger than zero, 101 for a distance of at most 100, and -1 for a blend time. For the item
    // the brackets hold the item's name, not the actor's.
    const Case cases[] = {
        {"actor:AddInventoryItem(keycard)",
         "Unable to add inventory item \"\" (Keycard); have you added the item with the item editor?\n"},
        {"nameless:SetMaxSpeed(0)", "Speed must be between larger than zero, 0.000000 (NoName)\n"},
        {"nameless:SetFollowDistance(101)", "Distance must be less than or equal to 100, 101.000000 (NoName)\n"},
        {"actor:SetMoveTime(0)", "SetMoveTime: time must be between larger than zero, 0.000000 (Kesra)\n"},
        {"actor:StopAnimBase(-1)", "OvSgActorNode StopAnimBase blend time is negative (Kesra)\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcScript);
        ClearLines();
        EXPECT_EQ(Run(c.pcScript), "");
        // Exactly one message is expected, so a method that reports twice, or also reports from a
        // deeper call, fails.
        EXPECT_EQ(Lines(), std::vector<std::string>{c.pcMessage});
    }
    // The refused item was not stored, so both questions answer false, again without an error.
    EXPECT_EQ(Run("assert(actor:IsInventoryItem(keycard) == false and actor:IsUsingInventoryItem(keycard) == false)"),
              "");
    // The contrast with the table above: an argument of the wrong class raises a Lua error, while
    // an item or a value that is merely refused writes a message.
    const std::string error = Run("actor:AddInventoryItem(actor)");
    EXPECT_NE(error.find("is not a Orvane object"), std::string::npos) << error;
}
