#pragma once
// OvSgLuaScriptNode: the scene-graph instance of a Lua script definition. It runs
// its own copy of the definition's compiled chunk as a coroutine (a thread of the
// one script state) with an environment table of its own: the script's globals
// live there and reads fall back to the state's globals. Each update starts the
// main chunk, then "Init", then "Idle" whenever nothing else runs; a bound
// function that waits suspends the thread with lua_yield2 and is continued on
// every following update. Other code starts named functions with
// CallScriptFunction ("LUA" messages, Trigger, StopTrigger, game code).
//
// The script value of an instance (LuaPushNode) takes no node reference and
// carries the node's own metatable, whose "__index" is the instance table
// ("script" = the environment; its metatable the class's method table).
//
// Ownership: reference counted; listed by OvLuaScriptManager. Every table and the
// thread are kept by registry references of the manager's state (-2: none) and
// released by DeleteRuntimeData; references made on a state that has since been
// closed are forgotten, never released into a newer state.
// Thread: main thread only.
// Errors: script errors (run time, bound functions, the instruction limit) stop
// the instance in run state 5 with the text in "Error" and the message line
// "%s(%s):line %s"; a missing function is reported on a message line when asked.
#include <cstdint>

#include "core/OvString.h"
#include "script/OvSgScriptNode.h"

struct lua_State;

// Run states (m_iRunState).
enum : int32_t
{
    OV_SCRIPT_RUN_START = 0,           // start pending: the main chunk starts
    OV_SCRIPT_RUN_MAIN_SUSPENDED = 1,  // the main chunk waits
    OV_SCRIPT_RUN_IDLE = 2,            // looks "Idle" up
    OV_SCRIPT_RUN_CALL_PENDING = 3,    // the pending function starts
    OV_SCRIPT_RUN_CALL_SUSPENDED = 4,  // the call waits
    OV_SCRIPT_RUN_ERROR = 5,           // stopped by an error
};

// What GetRunState answers.
enum : int32_t
{
    OV_SCRIPT_STATE_IDLE = 0,
    OV_SCRIPT_STATE_BUSY = 1,
    OV_SCRIPT_STATE_ERROR = 2,
};

class OvSgLuaScriptNode : public OvSgScriptNode
{
    OV_DECLARE_NODE_CLASS(OvSgLuaScriptNode)

public:
    OvSgLuaScriptNode();
    ~OvSgLuaScriptNode() override;

    // --- Node operations ----------------------------------------------------
    // Icon, "MaxNumInstrs" (s32) and "Error" (string, not saved).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Drops the thread (state 0) and releases every table reference, then the
    // scene node's own deletion.
    void DeleteRuntimeData() override;
    // Makes the instance table and the own metatable, then the thread and the
    // environment. Returns 1.
    int CreateRuntimeData() override;
    // Restarts the script in a fresh thread and environment and resets the child
    // Lua instances. Returns 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    void Render() override {}
    void Update() override { ScriptNodeUpdate(); }
    // The next update starts the main chunk in a fresh environment.
    void OnAttributesChanged(int iReason) override;
    // CallScriptFunction("Trigger", report), then the trigger flags; returns 1.
    int Trigger(OvMessage* pMessage) override;
    // CallScriptFunction("StopTrigger", no report), then clears them; returns 1.
    int StopTrigger(OvMessage* pMessage) override;
    // The "LUA" category ("FUNCTION" calls), passing on to the children when the
    // definition asks, then the scene node's handling.
    void HandleMessage(OvMessage* pMessage) override;
    // The scene node's link, and "model" is set again on the next update.
    void SetParent(OvSgNode* pParent) override;

    // --- Script operations ------------------------------------------------------
    // Starts the named function of the environment (looked up raw, never in the
    // globals) at once on a fresh thread: true when found. Called on the instance
    // whose thread is running at this moment, the call waits in state 3 for the
    // next update instead. False without an environment (nothing printed); with
    // bReport a missing function prints the unable-to-find message.
    bool CallScriptFunction(const char* pcName, int bReport);
    // The same, but the call starts at once even while the game clock is held:
    // for the answers of a covering screen (a mini-game's result), which the
    // script must hear while the screen is still up. Its waits then stand.
    bool CallScriptFunctionWhileHeld(const char* pcName, int bReport);
    // The per-frame run (Update): see the run states above. Nothing while the
    // clock is frozen, scripts are suspended, or this instance's own thread is
    // being resumed (a binding that updates its own node).
    void ScriptNodeUpdate();
    // Prints "%s(%s):line %s" for the text in Error.
    void ReportScriptError();
    // 0 idle (state 2), 1 busy (0, 1, 3, 4), 2 stopped by an error (5).
    int32_t GetRunState() const;
    int32_t GetScriptRunState() const { return m_iRunState; }

    // The coroutine thread, or null (also when the state it lived in is closed).
    lua_State* GetThread() const { return LiveRef(m_iThreadRef) != -2 ? m_pThread : nullptr; }
    // Registry references of the current state; -2 when there is none.
    int GetEnvironmentRef() const { return LiveRef(m_iEnvironmentRef); }
    int GetOwnMetatableRef() const { return LiveRef(m_iOwnMetatableRef); }
    int GetInstanceTableRef() const { return LiveRef(m_iInstanceTableRef); }
    // True while this instance's thread is being resumed.
    bool IsResuming() const { return m_bResuming; }
    // The push function declared for this class: pushes the own metatable (nil
    // when the node has none) for a node of this class.
    static void PushOwnMetatable(lua_State* pState, OvNodeBase* pNode);
    // Remembers the script value at the index (weakly), so that its object
    // pointer is cleared when the node is destroyed.
    void RememberScriptValue(lua_State* pState, int iIndex);

    // --- Fields, in the engine's order -----------------------------------------
    int m_iThreadRef;                // keeps the coroutine thread alive
    lua_State* m_pThread = nullptr;
    int m_iEnvironmentRef;
    int m_iOwnMetatableRef;
    int m_iInstanceTableRef;
    uint8_t m_bLinked = 0;           // the instance table holds the current environment
    uint8_t m_bModelDirty = 1;       // "model" must be set again
    int32_t m_iMaxNumInstrs = 10000; // "MaxNumInstrs": virtual machine instructions per update
    int32_t m_iRunState = OV_SCRIPT_RUN_IDLE;
    OvString m_Error;                // "Error"
    int m_iPendingFunctionRef;

private:
    bool StartScriptCoroutine();
    bool PrepareScriptInstance();
    bool FindScriptFunction(const char* pcName, int* piRef);
    bool FindScriptFunctionByRef(int iNameRef, int* piRef);
    // Releases the thread reference and forgets the thread. While the thread is
    // being resumed its reference is kept until the next update starts, so it
    // stays alive under the native code that runs on it.
    void DropThread();
    void ReleaseRef(int& riRef);
    // The reference when it belongs to the manager's current state, else -2.
    int LiveRef(int iRef) const;
    // Forgets every reference when the manager's state is not the one they were
    // made on.
    void CheckStateGeneration();
    // Runs the thread (fresh or continued) and sets the state from its status.
    void ResumeThread(bool bFresh, int iArgs, bool bCall);
    // Makes sure the thread can start a function (status 0, empty stack).
    bool UseFreshThread();
    void SetModel();
    void ClearScriptValues();

    int m_iRetiredThreadRef;         // a thread dropped while it ran, released at the next update
    int m_iScriptValuesRef;          // weak-keyed table of the pushed script values
    uint32_t m_uiStateGeneration = 0;
    bool m_bResuming = false;
    bool m_bThreadDroppedWhileResuming = false;
    bool m_bRunWhileHeld = false;    // this update runs although the clock is frozen
};
