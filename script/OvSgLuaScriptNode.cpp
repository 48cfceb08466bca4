/*
 * Steps one Lua script through a small state machine, normally one step per update.
 * ScriptNodeUpdate is the hub: it gets the definition, thread and environment ready, acts on
 * m_iRunState and lets ResumeThread turn the outcome into the next state. Named calls meet it
 * through m_iPendingFunctionRef: CallScriptFunction stores the function there, drops the current
 * thread and either runs the update at once or leaves the call for the next one. What the node
 * keeps in Lua is held by registry references that count for one generation of the script state,
 * so CheckStateGeneration has to run before they are reused or released.
 */
#include "script/OvSgLuaScriptNode.h"

#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMessage.h"
#include "runtime/OvClockManager.h"
#include "script/LuaBoundObject.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaScriptManager.h"
#include "script/OvLuaScriptMessageHandler.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

// Stored size of the 32-bit record: the script instance base (240 bytes) and the
// eleven fields above.
OV_RTTI OvSgLuaScriptNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgLuaScriptNode", &OvSgScriptNode::s_Rtti,
                                  OvMakeClassId("OSLS"), 0, 280, &OvLuaScriptManager::s_pInstance,
                                  &OvNewObject<OvSgLuaScriptNode>);

namespace
{
// The class whose nearest instance above a script node is its "model".
const char* const OV_RENDER_NODE_CLASS = "OvSgRenderNode";

OvLuaScriptManager* Manager()
{
    return OvLuaScriptManager::Get();
}

// A non-null state implies a non-null manager, which is why CreateRuntimeData and
// StartScriptCoroutine use pManager after testing only pState.
lua_State* MainState()
{
    OvLuaScriptManager* pManager = Manager();
    return pManager ? pManager->GetState() : nullptr;
}

// Holds a reference to a node for the length of a scope.
class ScopedNodeRef
{
public:
    // The node must not be null, since the reference is taken through it at once. The loops over
    // children test pChild before they make one.
    explicit ScopedNodeRef(OvNodeBase* pNode) : m_pNode(pNode) { m_pNode->AddRef(); }
    // Releases the node given at construction. The child loops have already moved pChild on to the
    // next sibling by the time this runs.
    ~ScopedNodeRef() { OvNodeBase::Release(m_pNode); }
    // A copy would release a reference it never took.
    ScopedNodeRef(const ScopedNodeRef&) = delete;
    ScopedNodeRef& operator=(const ScopedNodeRef&) = delete;

private:
    OvNodeBase* m_pNode;
};
}  // namespace

// With every reference at "none", ReleaseRef does nothing on a node that never got runtime data.
// The generation starts at 0, the same value CheckStateGeneration uses for "no state".
OvSgLuaScriptNode::OvSgLuaScriptNode()
    : m_iThreadRef(OV_SCRIPT_NO_REF),
      m_iEnvironmentRef(OV_SCRIPT_NO_REF),
      m_iOwnMetatableRef(OV_SCRIPT_NO_REF),
      m_iInstanceTableRef(OV_SCRIPT_NO_REF),
      m_iPendingFunctionRef(OV_SCRIPT_NO_REF),
      m_iRetiredThreadRef(OV_SCRIPT_NO_REF),
      m_iScriptValuesRef(OV_SCRIPT_NO_REF)
{
}

OvSgLuaScriptNode::~OvSgLuaScriptNode()
{
    // Comes first so that references from a closed state are forgotten before the releases below.
    CheckStateGeneration();
    // Values of this node may outlive it (they hold no reference): they must read
    // as no node from now on.
    ClearScriptValues();
    m_bResuming = false;
    m_pThread = nullptr;
    ReleaseRef(m_iThreadRef);
    ReleaseRef(m_iRetiredThreadRef);
    ReleaseRef(m_iEnvironmentRef);
    ReleaseRef(m_iOwnMetatableRef);
    ReleaseRef(m_iInstanceTableRef);
    ReleaseRef(m_iPendingFunctionRef);
}

void OvSgLuaScriptNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvLuaNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvLuaNode.bmp";
    // The icons above are set even without a root, but the attributes are added only when the
    // node's record is exactly this class, not one derived from it.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    pRoot->AddAttribute("MaxNumInstrs", MakeAttributeType(ATTR_TYPE_S32), &m_iMaxNumInstrs);
    pRoot->AddAttribute("Error", MakeAttributeType(ATTR_TYPE_STRING | ATTR_NOT_SAVED | ATTR_READ_ONLY), &m_Error);
}

// --- References --------------------------------------------------------------------

int OvSgLuaScriptNode::LiveRef(int iRef) const
{
    OvLuaScriptManager* pManager = Manager();
    // A pure test that changes nothing, so the const getters can hide a stale reference before
    // CheckStateGeneration has had a chance to forget it.
    if (!pManager || !pManager->GetState() || pManager->GetStateGeneration() != m_uiStateGeneration)
        return OV_SCRIPT_NO_REF;
    return iRef;
}

void OvSgLuaScriptNode::CheckStateGeneration()
{
    OvLuaScriptManager* pManager = Manager();
    // No manager or no open state counts as generation 0. For example, a node that made its
    // references in generation 3 and now finds generation 4 forgets them all and stores 4; a
    // second call then returns early.
    const uint32_t uiGeneration = pManager && pManager->GetState() ? pManager->GetStateGeneration() : 0;
    if (uiGeneration == m_uiStateGeneration)
        return;
    // The references were made on a state that is closed: they name nothing now
    // and must never be released into another state.
    m_iThreadRef = OV_SCRIPT_NO_REF;
    // The thread died with its state, so the raw pointer must go together with its reference.
    m_pThread = nullptr;
    m_iEnvironmentRef = OV_SCRIPT_NO_REF;
    m_iOwnMetatableRef = OV_SCRIPT_NO_REF;
    m_iInstanceTableRef = OV_SCRIPT_NO_REF;
    m_iPendingFunctionRef = OV_SCRIPT_NO_REF;
    m_iRetiredThreadRef = OV_SCRIPT_NO_REF;
    m_iScriptValuesRef = OV_SCRIPT_NO_REF;
    // Cleared flags make StartScriptCoroutine link a new environment and PrepareScriptInstance set
    // "model" in it again.
    m_bLinked = 0;
    m_bModelDirty = 1;
    m_uiStateGeneration = uiGeneration;
}

void OvSgLuaScriptNode::ReleaseRef(int& riRef)
{
    if (riRef == OV_SCRIPT_NO_REF)
        return;
    // A stale number is only forgotten. Reference 7 of a closed state may be another owner's value
    // in the new registry, and unref would free that slot.
    if (LiveRef(riRef) != OV_SCRIPT_NO_REF)
        luaL_unref(MainState(), LUA_REGISTRYINDEX, riRef);
    // Writing "none" back makes a second release of the same field harmless.
    riRef = OV_SCRIPT_NO_REF;
}

void OvSgLuaScriptNode::DropThread()
{
    if (m_bResuming)
    {
        // Native code still runs on this thread: keep it alive until the next
        // update, and let the running resume end without touching the run state.
        if (m_iThreadRef != OV_SCRIPT_NO_REF)
        {
            ReleaseRef(m_iRetiredThreadRef);
            m_iRetiredThreadRef = m_iThreadRef;
            m_iThreadRef = OV_SCRIPT_NO_REF;
        }
        // ResumeThread works on its own copy of the pointer, so this does not disturb it. The null
        // tells StartScriptCoroutine to make a new thread.
        m_pThread = nullptr;
        m_bThreadDroppedWhileResuming = true;
        return;
    }
    m_pThread = nullptr;
    ReleaseRef(m_iThreadRef);
}

// --- Runtime data ------------------------------------------------------------------

int OvSgLuaScriptNode::CreateRuntimeData()
{
    if (!OvSgScriptNode::CreateRuntimeData())
        return 0;
    CheckStateGeneration();
    OvLuaScriptManager* pManager = Manager();
    lua_State* pState = MainState();
    // Without a script state the node still counts as created; it just has no tables, and its
    // updates return early.
    if (!pState)
        return 1;
    // Drops tables left from an earlier creation, whose registry slots would otherwise leak when
    // the fields are overwritten.
    ReleaseRef(m_iInstanceTableRef);
    ReleaseRef(m_iOwnMetatableRef);
    lua_newtable(pState);
    // luaL_ref pops the value it stores, so a duplicate is pushed to keep the table on the stack
    // for the steps below.
    lua_pushvalue(pState, -1);
    m_iInstanceTableRef = luaL_ref(pState, LUA_REGISTRYINDEX);
    lua_newtable(pState);
    lua_pushvalue(pState, -1);
    m_iOwnMetatableRef = luaL_ref(pState, LUA_REGISTRYINDEX);
    // own metatable.__index = instance table
    lua_pushstring(pState, "__index");
    // The stack is now instance table, metatable, "__index", so -3 is the instance table. After
    // this push the metatable has moved to -3 in its turn, which is where the rawset writes.
    lua_pushvalue(pState, -3);
    lua_rawset(pState, -3);
    lua_pop(pState, 1);
    // The instance table falls back to the methods of the node's engine class.
    const int iMethods = pManager->GetClassMethodTableRef(GetClassRtti());
    if (iMethods != OV_SCRIPT_NO_REF)
    {
        lua_rawgeti(pState, LUA_REGISTRYINDEX, iMethods);
        // Both branches take one value off the stack, so the instance table is on top again for
        // the final pop.
        if (lua_type(pState, -1) == LUA_TTABLE)
            lua_setmetatable(pState, -2);
        else
            lua_pop(pState, 1);
    }
    lua_pop(pState, 1);
    StartScriptCoroutine();
    return 1;
}

void OvSgLuaScriptNode::DeleteRuntimeData()
{
    CheckStateGeneration();
    DropThread();
    // A node whose runtime data is created again runs its main chunk from the beginning.
    m_iRunState = OV_SCRIPT_RUN_START;
    // During a resume the retired thread still has native code on it, so its reference is left for
    // the next update to release.
    if (!m_bResuming)
        ReleaseRef(m_iRetiredThreadRef);
    ReleaseRef(m_iPendingFunctionRef);
    ReleaseRef(m_iEnvironmentRef);
    ReleaseRef(m_iOwnMetatableRef);
    ReleaseRef(m_iInstanceTableRef);
    // m_iScriptValuesRef is not released here: values already handed to scripts still point at
    // this node, and the destructor needs the table to find them.
    m_bLinked = 0;
    OvSgScriptNode::DeleteRuntimeData();
}

bool OvSgLuaScriptNode::StartScriptCoroutine()
{
    CheckStateGeneration();
    OvLuaScriptManager* pManager = Manager();
    lua_State* pState = MainState();
    if (!pState)
        return false;
    // A thread made for an environment that already exists does not get its globals replaced. Lua
    // functions look globals up through their own environment, so the script's functions still see
    // the right one.
    if (!m_pThread)
    {
        ReleaseRef(m_iThreadRef);
        m_pThread = lua_newthread(pState);
        m_iThreadRef = luaL_ref(pState, LUA_REGISTRYINDEX);
        lua_setprintfunc(pState, &OvLuaScriptManager::ScriptPrintHook, pManager);
    }
    if (m_iEnvironmentRef == OV_SCRIPT_NO_REF)
    {
        lua_checkstack(pState, 4);
        // Built on the main thread (whose globals are the state's) and moved over,
        // so nothing is pushed on a thread that may be waiting.
        lua_newtable(pState);
        // This metatable sends reads of missing names to the state's globals, while writes stay in
        // the new table. Two instances can thus each set a global "count" without disturbing one
        // another.
        lua_createtable(pState, 0, 1);
        lua_pushstring(pState, "__index");
        lua_pushvalue(pState, LUA_GLOBALSINDEX);
        lua_rawset(pState, -3);
        lua_setmetatable(pState, -2);
        LuaPushNode(pState, this);
        lua_setfield(pState, -2, "script_node");
        lua_pushlightuserdata(pState, this);
        lua_setfield(pState, -2, "__node");
        // Two copies are needed: luaL_ref consumes one and lua_xmove carries the other to the
        // thread.
        lua_pushvalue(pState, -1);
        m_iEnvironmentRef = luaL_ref(pState, LUA_REGISTRYINDEX);
        lua_xmove(pState, m_pThread, 1);
        lua_replace(m_pThread, LUA_GLOBALSINDEX);
        m_bLinked = 0;
    }
    else if (m_bLinked)
    {
        // Thread and environment exist and the instance table already refers to this environment,
        // so nothing is left to do.
        return true;
    }
    if (m_iInstanceTableRef != OV_SCRIPT_NO_REF)
    {
        // Stores the environment as "script" in the instance table. This has to be repeated for
        // each new environment, or the node's script value would keep showing the old one.
        lua_rawgeti(pState, LUA_REGISTRYINDEX, m_iInstanceTableRef);
        lua_pushstring(pState, "script");
        lua_rawgeti(pState, LUA_REGISTRYINDEX, m_iEnvironmentRef);
        lua_rawset(pState, -3);
        lua_pop(pState, 1);
    }
    m_bLinked = 1;
    // A new environment has no "model" yet. It is set later, by PrepareScriptInstance.
    m_bModelDirty = 1;
    return true;
}

void OvSgLuaScriptNode::SetModel()
{
    lua_State* pState = MainState();
    if (!pState || m_iEnvironmentRef == OV_SCRIPT_NO_REF)
        return;
    // The search starts at the parent, so the node itself is never the answer, and the nearest
    // match wins. With parents A (script), B (render node), C (render node) the model is B.
    OvSgNode* pModel = m_pParent;
    while (pModel && !OV_RTTI::IsKindOfByName(pModel->GetClassRtti(), OV_RENDER_NODE_CLASS))
        pModel = pModel->GetParent();
    lua_rawgeti(pState, LUA_REGISTRYINDEX, m_iEnvironmentRef);
    LuaPushNode(pState, pModel);
    lua_setfield(pState, -2, "model");
    lua_pop(pState, 1);
}

bool OvSgLuaScriptNode::PrepareScriptInstance()
{
    OvDefLuaScriptNode* pDef = dynamic_cast<OvDefLuaScriptNode*>(GetDefinition());
    OvLuaScriptManager* pManager = Manager();
    if (!pDef || !pManager)
        return false;
    // Compiling comes before the coroutine work, so a definition that fails to compile leaves this
    // node's thread and environment as they were.
    if (!pManager->EnsureDefinitionCompiled(pDef))
        return false;
    if (!StartScriptCoroutine())
        return false;
    // The walk up the tree is made only after a new parent or a new environment, not on each
    // update.
    if (m_bModelDirty)
    {
        SetModel();
        m_bModelDirty = 0;
    }
    return true;
}

// --- Running -----------------------------------------------------------------------

bool OvSgLuaScriptNode::FindScriptFunction(const char* pcName, int* piRef)
{
    lua_State* pState = MainState();
    if (!pState || LiveRef(m_iEnvironmentRef) == OV_SCRIPT_NO_REF)
        return false;
    lua_rawgeti(pState, LUA_REGISTRYINDEX, m_iEnvironmentRef);
    lua_pushstring(pState, pcName ? pcName : "");
    // A raw read skips the metatable's "__index". A plain read would find the state's own
    // functions, such as "print", and take them for the script's.
    lua_rawget(pState, -2);
    if (lua_isnil(pState, -1))
    {
        lua_pop(pState, 2);
        // On a miss *piRef is left alone, so a call that is already pending survives a failed
        // lookup.
        return false;
    }
    // The old reference is given back before the field is overwritten, since its registry slot
    // would otherwise never be freed.
    ReleaseRef(*piRef);
    *piRef = luaL_ref(pState, LUA_REGISTRYINDEX);
    lua_pop(pState, 1);
    return true;
}

// The same lookup as FindScriptFunction, with a name already kept in the registry, so the
// per-update search for "Idle" need not build the string each time.
bool OvSgLuaScriptNode::FindScriptFunctionByRef(int iNameRef, int* piRef)
{
    lua_State* pState = MainState();
    if (!pState || iNameRef == OV_SCRIPT_NO_REF || LiveRef(m_iEnvironmentRef) == OV_SCRIPT_NO_REF)
        return false;
    lua_rawgeti(pState, LUA_REGISTRYINDEX, m_iEnvironmentRef);
    lua_rawgeti(pState, LUA_REGISTRYINDEX, iNameRef);
    lua_rawget(pState, -2);
    if (lua_isnil(pState, -1))
    {
        lua_pop(pState, 2);
        return false;
    }
    ReleaseRef(*piRef);
    *piRef = luaL_ref(pState, LUA_REGISTRYINDEX);
    lua_pop(pState, 1);
    return true;
}

void OvSgLuaScriptNode::ScriptNodeUpdate()
{
    // The thread is running below this call (a binding updated its own node):
    // it cannot be resumed again.
    if (m_bResuming)
        return;
    // Follows the m_bResuming test because it may clear m_pThread and the references.
    CheckStateGeneration();
    OvClockManager* pClock = OvClockManager::Get();
    if (pClock && pClock->IsFrozen() && !m_bRunWhileHeld)
        return;
    OvLuaScriptManager* pManager = Manager();
    if (!pManager || !pManager->GetState() || pManager->IsSuspended())
        return;
    OvSgScriptNode::Update();
    // No resume of this node is under way here, so no native code can still be using the retired
    // thread.
    ReleaseRef(m_iRetiredThreadRef);
    if (!PrepareScriptInstance())
        return;
    // Setting the hook again restarts its count, so each update begins with a full allowance:
    // 10000 instructions by default, not what the previous update left over.
    lua_sethook(m_pThread, &OvLuaScriptManager::ScriptCountHook, LUA_MASKCOUNT, m_iMaxNumInstrs);

    switch (m_iRunState)
    {
    case OV_SCRIPT_RUN_START:
    {
        // PrepareScriptInstance has already checked the type with a dynamic_cast, so the static
        // one holds here.
        OvDefLuaScriptNode* pDef = static_cast<OvDefLuaScriptNode*>(GetDefinition());
        // A definition without a compiled chunk has nothing to start, and neither "Init" nor a
        // thread resume follows.
        if (pDef->m_iChunkRef == OV_SCRIPT_NO_REF)
        {
            m_iRunState = OV_SCRIPT_RUN_IDLE;
            return;
        }
        if (!UseFreshThread())
            return;
        lua_rawgeti(m_pThread, LUA_REGISTRYINDEX, pDef->m_iChunkRef);
        // The chunk is shared by all instances of the definition. The environment is set on a
        // private clone, as setting it on the shared closure would redirect the other instances
        // too.
        lua_clonelclosure(m_pThread);
        lua_rawgeti(m_pThread, LUA_REGISTRYINDEX, m_iEnvironmentRef);
        lua_setfenv(m_pThread, -2);
        // The state is set before the resume because ResumeThread leaves it alone on a yield. A
        // chunk that waits is thus already in the state that continues it.
        m_iRunState = OV_SCRIPT_RUN_MAIN_SUSPENDED;
        ResumeThread(true, 0, false);
        break;
    }
    case OV_SCRIPT_RUN_MAIN_SUSPENDED:
        ResumeThread(false, 0, false);
        break;
    case OV_SCRIPT_RUN_IDLE:
        if (pManager->IsRestoring())
            break;
        // This update only finds the function; the next one starts it. An "Idle" that never waits
        // therefore runs on every second update.
        if (FindScriptFunctionByRef(pManager->GetStringRef(OvScriptRef_Idle), &m_iPendingFunctionRef))
            m_iRunState = OV_SCRIPT_RUN_CALL_PENDING;
        break;
    case OV_SCRIPT_RUN_CALL_PENDING:
        if (m_iPendingFunctionRef == OV_SCRIPT_NO_REF || m_iPendingFunctionRef == LUA_REFNIL)
        {
            m_iRunState = OV_SCRIPT_RUN_IDLE;
            return;
        }
        if (!UseFreshThread())
            return;
        lua_rawgeti(m_pThread, LUA_REGISTRYINDEX, m_iPendingFunctionRef);
        // The thread's stack now holds the function. The release must come before the resume,
        // because the running function may queue another call in this same field.
        ReleaseRef(m_iPendingFunctionRef);
        m_iRunState = OV_SCRIPT_RUN_CALL_SUSPENDED;
        ResumeThread(true, 0, true);
        break;
    case OV_SCRIPT_RUN_CALL_SUSPENDED:
        ResumeThread(false, 0, true);
        break;
    // An error state ends here: nothing runs until Reset, an attribute change or a named call sets
    // another state.
    default:
        break;
    }
}

bool OvSgLuaScriptNode::UseFreshThread()
{
    // A thread that waits or died cannot start a function: a fresh one does.
    if (lua_status(m_pThread) != 0)
    {
        DropThread();
        if (!StartScriptCoroutine())
            return false;
        // The count hook belongs to a thread, so the replacement needs its own, or the function
        // would run without the limit.
        lua_sethook(m_pThread, &OvLuaScriptManager::ScriptCountHook, LUA_MASKCOUNT, m_iMaxNumInstrs);
    }
    // What a finished function left is not an argument of the next.
    lua_settop(m_pThread, 0);
    return true;
}

void OvSgLuaScriptNode::ResumeThread(bool bFresh, int iArgs, bool bCall)
{
    // Destruction is deferred to the end of the frame, so the node outlives the resume.
    lua_State* pThread = m_pThread;
    // While this is set, nested updates return at once and DropThread retires the thread instead
    // of freeing it.
    m_bResuming = true;
    m_bThreadDroppedWhileResuming = false;
    const int iStatus = bFresh ? lua_resume(pThread, iArgs) : lua_resumecontinue(pThread);
    // Cleared before the status is handled, because the "Init" call below goes through
    // ScriptNodeUpdate again and would be turned away.
    m_bResuming = false;
    if (m_bThreadDroppedWhileResuming)
    {
        // Reset, an attribute change or a call on this instance abandoned the
        // thread while it ran; the state they set stands.
        m_bThreadDroppedWhileResuming = false;
        return;
    }
    if (iStatus == 0)
    {
        m_iRunState = OV_SCRIPT_RUN_IDLE;
        OvLuaScriptManager* pManager = Manager();
        // Only the main chunk passes bCall as false, so "Init" follows it once, within the same
        // update, and cannot start itself again. A script without "Init" is no error, hence no
        // report.
        if (!bCall && pManager && !pManager->HasPendingSaveDocument())
            CallScriptFunction("Init", 0);
        return;
    }
    // The script waits. The state chosen before the resume stands, and the next update continues
    // from it.
    if (iStatus == LUA_YIELD || iStatus == LUA_YIELD2)
        return;
    // A failed resume leaves the error value on top of the thread's stack. One that is neither
    // string nor number gives null here, and "Error" becomes empty.
    const char* pcError = lua_tolstring(pThread, -1, nullptr);
    m_Error = pcError ? pcError : "";
    m_iRunState = OV_SCRIPT_RUN_ERROR;
    ReportScriptError();
}

bool OvSgLuaScriptNode::CallScriptFunctionWhileHeld(const char* pcName, int bReport)
{
    // The flag covers this call alone. If the function waits, later updates meet the frozen clock
    // as usual and continue it only once the clock runs.
    m_bRunWhileHeld = true;
    const bool bFound = CallScriptFunction(pcName, bReport);
    m_bRunWhileHeld = false;
    return bFound;
}

bool OvSgLuaScriptNode::CallScriptFunction(const char* pcName, int bReport)
{
    CheckStateGeneration();
    if (LiveRef(m_iEnvironmentRef) == OV_SCRIPT_NO_REF)
        return false;
    // The lookup comes before any change of state, so asking for a missing function does not
    // interrupt what the script is doing.
    if (!FindScriptFunction(pcName, &m_iPendingFunctionRef))
    {
        if (bReport)
        {
            if (OvLuaScriptManager* pManager = Manager())
                pManager->PrintMessage("Unable to find function: \"%s\" (%s) - Please note that script functions cannot "
                                       "be found if the node is disabled\n",
                                       pcName ? pcName : "", GetNameOrDefault());
        }
        return false;
    }
    m_iRunState = OV_SCRIPT_RUN_CALL_PENDING;
    if (m_bResuming)
    {
        // Called from the code running on this instance's own thread: dropping
        // that thread now would free it under the native code. The call waits
        // for the next update, which then starts it on a fresh thread.
        DropThread();
        return true;
    }
    // Abandons whatever the script was waiting in, be it the main chunk or another call. The
    // abandoned code is not resumed later.
    DropThread();
    // The update may return early, for instance with the clock frozen or scripts suspended. The
    // call then stays pending, so true means the function was found, not that it has run.
    ScriptNodeUpdate();
    return true;
}

void OvSgLuaScriptNode::ReportScriptError()
{
    const char* pcFile = "";
    if (OvDefScriptNode* pDef = dynamic_cast<OvDefScriptNode*>(GetDefinition()))
    {
        pcFile = pDef->GetScriptFilename().GetCString();
        // Walks back to the last backslash and keeps what follows it: "scripts\door.lua" becomes
        // "door.lua". A name without one is kept whole.
        for (size_t i = std::strlen(pcFile); i-- > 1;)
        {
            if (pcFile[i] == '\\')
            {
                pcFile += i + 1;
                break;
            }
        }
    }
    const char* pcColon = std::strchr(m_Error.GetCString(), ':');
    const char* pcLine = pcColon ? pcColon + 1 : "";
    if (OvLuaScriptManager* pManager = Manager())
        pManager->PrintMessage("%s(%s):line %s", pcFile, GetNameOrDefault(), pcLine);
}

int32_t OvSgLuaScriptNode::GetRunState() const
{
    if (m_iRunState == OV_SCRIPT_RUN_IDLE)
        return OV_SCRIPT_STATE_IDLE;
    if (m_iRunState >= OV_SCRIPT_RUN_ERROR)
        return OV_SCRIPT_STATE_ERROR;
    return OV_SCRIPT_STATE_BUSY;
}

// --- Node operations ---------------------------------------------------------------

int OvSgLuaScriptNode::Reset(OvMessage* pMessage)
{
    OvSgScriptNode::Reset(pMessage);
    CheckStateGeneration();
    DropThread();
    // If the script resets itself, its old thread is still running. DropThread has flagged that,
    // so ResumeThread leaves this start state in place when the old code returns.
    m_iRunState = OV_SCRIPT_RUN_START;
    ReleaseRef(m_iPendingFunctionRef);
    // With the reference gone, StartScriptCoroutine builds a new environment, and globals set by
    // the earlier run are lost.
    ReleaseRef(m_iEnvironmentRef);
    StartScriptCoroutine();
    for (OvSgNode* pChild = m_pFirstChild; pChild;)
    {
        // A child's reset may change the tree. The hold keeps the child alive until its next
        // sibling has been read.
        ScopedNodeRef hold(pChild);
        if (OvSgLuaScriptNode* pLua = dynamic_cast<OvSgLuaScriptNode*>(pChild))
            pLua->Reset(nullptr);
        pChild = pChild->GetNextSibling();
    }
    return 1;
}

void OvSgLuaScriptNode::OnAttributesChanged(int iReason)
{
    OvSgScriptNode::OnAttributesChanged(iReason);
    CheckStateGeneration();
    DropThread();
    m_iRunState = OV_SCRIPT_RUN_START;
    ReleaseRef(m_iPendingFunctionRef);
    // Unlike Reset, this builds no new environment. Until the next update makes one,
    // CallScriptFunction finds none and returns false.
    ReleaseRef(m_iEnvironmentRef);
}

int OvSgLuaScriptNode::Trigger(OvMessage* pMessage)
{
    CallScriptFunction("Trigger", 1);
    // The flags change whether or not the script has a "Trigger" function, and after the call, so
    // a function that runs at once still sees the old ones.
    m_uiBaseFlags = (m_uiBaseFlags | Bnf_TriggerMask) & ~Bnf_Paused;
    return 1;
}

int OvSgLuaScriptNode::StopTrigger(OvMessage* pMessage)
{
    CallScriptFunction("StopTrigger", 0);
    m_uiBaseFlags &= ~Bnf_TriggerMask;
    return 1;
}

void OvSgLuaScriptNode::HandleMessage(OvMessage* pMessage)
{
    OvLuaScriptManager* pManager = Manager();
    if (pMessage && pManager && pMessage->m_pHandler == pManager->GetMessageHandler())
    {
        if (OvLuaScriptMessageHandler::GetCode(pMessage) == OV_LUA_MSG_FUNCTION)
        {
            if (pMessage->m_Text.IsEmpty())
                pManager->PrintMessage("Lua function message sent but missing function name, sent from %s to %s\n",
                                       pMessage->m_pSender ? pMessage->m_pSender->GetNameOrDefault() : "NoName",
                                       GetNameOrDefault());
            else
                CallScriptFunction(pMessage->m_Text.GetCString(), 1);
        }
        const OvDefLuaScriptNode* pDef = dynamic_cast<const OvDefLuaScriptNode*>(GetDefinition());
        // The flag passes on each message of this handler, including one that has just started a
        // function here. Children of any class receive it, not only Lua nodes.
        if (pDef && pDef->m_uiPassUnhandledMessages)
        {
            for (OvSgNode* pChild = m_pFirstChild; pChild;)
            {
                ScopedNodeRef hold(pChild);
                pChild->HandleMessage(pMessage);
                pChild = pChild->GetNextSibling();
            }
        }
    }
    OvSgScriptNode::HandleMessage(pMessage);
}

void OvSgLuaScriptNode::SetParent(OvSgNode* pParent)
{
    OvSgScriptNode::SetParent(pParent);
    // The environment itself stays; only its "model" entry has to follow the new parent.
    m_bModelDirty = 1;
}

// --- Script values -------------------------------------------------------------------

void OvSgLuaScriptNode::PushOwnMetatable(lua_State* pState, OvNodeBase* pNode)
{
    OvSgLuaScriptNode* pInstance = dynamic_cast<OvSgLuaScriptNode*>(pNode);
    // A null node or one of another class fails the cast and ends up as nil, so exactly one value
    // is pushed in each case.
    const int iRef = pInstance ? pInstance->GetOwnMetatableRef() : OV_SCRIPT_NO_REF;
    if (iRef == OV_SCRIPT_NO_REF)
        lua_pushnil(pState);
    else
        lua_rawgeti(pState, LUA_REGISTRYINDEX, iRef);
}

void OvSgLuaScriptNode::RememberScriptValue(lua_State* pState, int iIndex)
{
    CheckStateGeneration();
    if (!MainState())
        return;
    // The pushes below would shift a relative index: -1 would name the weak table instead of the
    // value.
    iIndex = lua_absindex(pState, iIndex);
    if (m_iScriptValuesRef == OV_SCRIPT_NO_REF)
    {
        lua_newtable(pState);
        lua_createtable(pState, 0, 1);
        // Weak keys let the collector remove values no script uses any more. A strong table would
        // keep each value alive as long as the node.
        lua_pushstring(pState, "k");
        lua_setfield(pState, -2, "__mode");
        lua_setmetatable(pState, -2);
        m_iScriptValuesRef = luaL_ref(pState, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(pState, LUA_REGISTRYINDEX, m_iScriptValuesRef);
    lua_pushvalue(pState, iIndex);
    lua_pushboolean(pState, 1);
    // The value is the key, so remembering it twice leaves a single entry.
    lua_rawset(pState, -3);
    lua_pop(pState, 1);
}

void OvSgLuaScriptNode::ClearScriptValues()
{
    lua_State* pState = MainState();
    if (!pState || LiveRef(m_iScriptValuesRef) == OV_SCRIPT_NO_REF)
    {
        m_iScriptValuesRef = OV_SCRIPT_NO_REF;
        return;
    }
    lua_rawgeti(pState, LUA_REGISTRYINDEX, m_iScriptValuesRef);
    lua_pushnil(pState);
    while (lua_next(pState, -2))
    {
        // Drops the "true" and leaves the key on top, where it is read as the script value and
        // then serves lua_next as the place to go on from.
        lua_pop(pState, 1);
        if (LuaBoundObject* pValue = static_cast<LuaBoundObject*>(lua_touserdata(pState, -1)))
        {
            // Only values that still point at this node are cleared. The change is made inside the
            // userdata, not in the table, so the traversal is not disturbed.
            if (pValue->m_pObject == static_cast<OvNodeBase*>(this))
                pValue->m_pObject = nullptr;
        }
    }
    // lua_next has popped the last key when it ends the loop, so only the table is left.
    lua_pop(pState, 1);
    ReleaseRef(m_iScriptValuesRef);
}
