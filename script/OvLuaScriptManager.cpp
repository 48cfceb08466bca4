/*
 * Owns the Lua state that scripts run in, from Open to Close, and everything that is only valid
 * while that state lives: registry references, the per-class binding arrays and the compiled
 * chunks of script definitions. Text or a file is compiled into a function kept in the Lua
 * registry, and the definition remembers its number; `require` reaches library definitions through
 * the same path. Bindings declared for a class are spread to its descendants in flat arrays
 * indexed by class, so a node's methods are found without walking up its parents. Saved-game calls
 * are passed on to OvLuaScriptGlobals, which works in steps from Update. Open must come before
 * compiling or binding, and Close sets the references back so that a later Open starts afresh.
 */
#include "script/OvLuaScriptManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvClassMatrix.h"
#include "core/OvFile.h"
#include "core/OvXmlDocument.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvMemoryManager.h"
#include "script/OvDefLuaLibraryScriptNode.h"
#include "script/OvDefLuaScriptNode.h"
#include "script/OvLuaBindingClass.h"
#include "script/OvLuaBindingRegistrar.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaScriptGlobals.h"
#include "script/OvSgLuaScriptNode.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

// The class record below receives the address of this pointer. Its type is the base node, so Get
// casts it and answers null when there is no instance.
OvNodeBase* OvLuaScriptManager::s_pInstance = nullptr;

namespace
{
OvDummyBaseClass* NewLuaScriptManager()
{
    OvLuaScriptManager* pManager = new OvLuaScriptManager;
    pManager->SetName("OvLuaScriptManager");
    return pManager;
}

OvMemoryManager* ScriptMemoryManager()
{
    return static_cast<OvMemoryManager*>(OvMemoryManagerBase::Get());
}

// The memory manager is looked up on every call, so these functions also work at times when none
// exists; the plain allocator serves then.
void* DefaultAlloc(uint32_t uiTag, size_t size, uint32_t uiAlign)
{
    OvMemoryManager* pManager = ScriptMemoryManager();
    return pManager ? pManager->Alloc(uiTag, size, uiAlign) : OvMalloc(size, uiAlign);
}

void* DefaultRealloc(uint32_t uiTag, void* p, size_t size, uint32_t uiAlign)
{
    OvMemoryManager* pManager = ScriptMemoryManager();
    return pManager ? pManager->Realloc(uiTag, p, size, uiAlign) : OvRealloc(p, size);
}

void DefaultFree(uint32_t uiTag, void* p)
{
    OvMemoryManager* pManager = ScriptMemoryManager();
    if (pManager)
        pManager->Free(uiTag, p);
    else
        OvFree(p);
}

// The keys the script instances look up, in the order of OvScriptStringRef.
const char* const g_apcStringRefNames[OvScriptRef_Count] = {"Idle", "__index", "script", "script_node", "__node",
                                                            "model"};

// Longest node name the library loader forms ("library_" and 91 characters).
constexpr size_t OV_LIBRARY_NODE_NAME_SIZE = 100;
}  // namespace

// Used for the file buffers of LoadScriptFile, and for script memory when ScriptAllocator is
// called without a pool.
OvScriptMemoryFunctions OvLuaScriptManager::s_MemoryFunctions = {&DefaultAlloc, &DefaultRealloc, &DefaultFree};

OV_RTTI OvLuaScriptManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvLuaScriptManager", &OvManagerBase::s_Rtti,
                                   OvMakeClassId("OSLM"), 0, 192, &OvLuaScriptManager::s_pInstance,
                                   &NewLuaScriptManager);

OvLuaScriptManager* OvLuaScriptManager::Get()
{
    return dynamic_cast<OvLuaScriptManager*>(s_pInstance);
}

// The references start as "none" because zero-filled members could be taken for real registry
// numbers.
OvLuaScriptManager::OvLuaScriptManager() : m_MessageHandler(this)
{
    for (int& iRef : m_aiStringRefs)
        iRef = OV_SCRIPT_NO_REF;
    m_uiBaseFlags |= Bnf_ActiveDebugRender;
}

OvLuaScriptManager::~OvLuaScriptManager()
{
    if (m_pState)
        Close();
}

// Adds nothing to the attribute root or the menu; it only fills in the icons and category of the
// class record, which all instances share.
void OvLuaScriptManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvLuaNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvLuaNode.bmp";
    s_Rtti.m_pcCategory = "AI";
}

OvNodeBase* OvLuaScriptManager::CreateNew()
{
    return NewLuaScriptManager()->GetThis();
}

// Adds this manager's message handler to its list once. A repeated call finds the handler already
// there and leaves the list alone, so a message is not handled twice.
int OvLuaScriptManager::CreateRuntimeData()
{
    for (uint32_t i = 0; i < m_MessageHandlers.GetCount(); ++i)
    {
        if (m_MessageHandlers.Get(i) == static_cast<void*>(&m_MessageHandler))
            return 1;
    }
    m_MessageHandlers.Append(static_cast<void*>(&m_MessageHandler));
    return 1;
}

void OvLuaScriptManager::Update()
{
    OvLuaScriptGlobals::LoadScriptGlobals(this);
}

void OvLuaScriptManager::SaveScriptGlobals(OvAttribute* pTree)
{
    OvLuaScriptGlobals::SaveScriptGlobals(this, pTree);
}

// Returns before the values are restored. The work is done in later Update calls, so callers have
// to poll IsLoadComplete.
void OvLuaScriptManager::LoadManagerState(OvXmlDocument* pDocument)
{
    OvLuaScriptGlobals::LoadManagerState(this, pDocument);
}

// Writes straight below the document's root; a null document is ignored.
void OvLuaScriptManager::SaveState(OvXmlDocument* pDocument)
{
    if (pDocument)
        SaveScriptGlobals(&pDocument->GetRoot());
}

int OvLuaScriptManager::IsLoadComplete()
{
    return OvLuaScriptGlobals::IsLoadComplete(this);
}

// The leading :: picks the free function of the same name; without it this method would call
// itself without end.
void OvLuaScriptManager::RegisterBindingClasses(lua_State* pState)
{
    ::RegisterBindingClasses(pState);
}

// Runs the free function first and then the registrar's own bindings. Both get the same pointer
// for the vector metatable reference, which Open keeps in a member and Close gives back.
void OvLuaScriptManager::RegisterEngineBindings(lua_State* pState, int* piVectorMetatableRef)
{
    ::RegisterEngineBindings(pState, piVectorMetatableRef);
    OvLuaBindingRegistrar::RegisterAll(pState, piVectorMetatableRef);
}

// Turns a class record into an index for the four binding arrays. It answers -1 for a null record,
// while the arrays do not exist, and for a class whose index lies outside the count taken in Open.
// Callers must test for -1 before indexing.
int32_t OvLuaScriptManager::ClassSlot(const OV_RTTI* pRecord) const
{
    if (!pRecord || !m_piResolvedMethodRefs)
        return -1;
    const int32_t iIndex = pRecord->GetClassIndex();
    return iIndex >= 0 && iIndex < m_iClassArrayCount ? iIndex : -1;
}

// Rebuilds the resolved arrays from the declared ones for every class. Because it starts over from
// the declared values, the order in which bindings are declared does not matter.
void OvLuaScriptManager::ResolveClassBindings()
{
    for (OV_RTTI* pRecord = OV_RTTI::GetFirstClass(); pRecord; pRecord = OV_RTTI::GetNextClass(pRecord))
    {
        const int32_t iSlot = ClassSlot(pRecord);
        if (iSlot < 0)
            continue;
        OvLuaPushFunction pfnPush = nullptr;
        int32_t iMethods = OV_SCRIPT_NO_REF;
        // Walks from the class itself upwards and takes the nearest push function and the nearest
        // method table separately. For example, if A declares methods, its child B a push function
        // and B's child C nothing, C ends up with B's push function and A's methods. The walk
        // stops once both are found.
        for (const OV_RTTI* pUp = pRecord; pUp && (!pfnPush || iMethods == OV_SCRIPT_NO_REF); pUp = pUp->GetParent())
        {
            const int32_t iUp = ClassSlot(pUp);
            // An ancestor without a slot is passed over, not treated as the end, so bindings
            // declared above it are still inherited.
            if (iUp < 0)
                continue;
            if (!pfnPush)
                pfnPush = m_ppDeclaredPushFunctions[iUp];
            if (iMethods == OV_SCRIPT_NO_REF)
                iMethods = m_piDeclaredMethodRefs[iUp];
        }
        m_ppResolvedPushFunctions[iSlot] = pfnPush;
        m_piResolvedMethodRefs[iSlot] = iMethods;
    }
}

// Expects the method table on top of the stack and pops it into the registry. The reference is
// declared for records with the same name, then handed down to descendants.
void OvLuaScriptManager::SetClassMethodTable(lua_State* pState, const OV_RTTI* pRecord)
{
    int iRef = OV_SCRIPT_NO_REF;
    StoreRegistryRef(pState, &iRef);
    if (!pRecord || !pRecord->GetName())
        return;
    for (OV_RTTI* pClass = OV_RTTI::GetFirstClass(); pClass; pClass = OV_RTTI::GetNextClass(pClass))
    {
        const int32_t iSlot = ClassSlot(pClass);
        if (iSlot >= 0 && pClass->GetName() && std::strcmp(pClass->GetName(), pRecord->GetName()) == 0)
            m_piDeclaredMethodRefs[iSlot] = iRef;
    }
    ResolveClassBindings();
}

// Matches records by class id, where SetClassMethodTable matches by name. The Lua stack is not
// touched.
void OvLuaScriptManager::SetClassPushFunction(lua_State* pState, const OV_RTTI* pRecord, OvLuaPushFunction pfnPush)
{
    if (!pRecord)
        return;
    for (OV_RTTI* pClass = OV_RTTI::GetFirstClass(); pClass; pClass = OV_RTTI::GetNextClass(pClass))
    {
        const int32_t iSlot = ClassSlot(pClass);
        if (iSlot >= 0 && pClass->GetClassId() == pRecord->GetClassId())
            m_ppDeclaredPushFunctions[iSlot] = pfnPush;
    }
    ResolveClassBindings();
}

// A resolved push function takes precedence and does the whole job, even if the class also has a
// method table. Otherwise the method table is pushed, or nil for a null node or a class without
// one, so on these paths the stack grows by exactly one value.
void OvLuaScriptManager::PushClassMetatable(lua_State* pState, OvNodeBase* pNode)
{
    const int32_t iSlot = pNode ? ClassSlot(pNode->GetClassRtti()) : -1;
    if (iSlot >= 0 && m_ppResolvedPushFunctions[iSlot])
    {
        m_ppResolvedPushFunctions[iSlot](pState, pNode);
        return;
    }
    const int32_t iRef = iSlot >= 0 ? m_piResolvedMethodRefs[iSlot] : OV_SCRIPT_NO_REF;
    if (iRef == OV_SCRIPT_NO_REF)
        lua_pushnil(pState);
    else
        lua_rawgeti(pState, LUA_REGISTRYINDEX, iRef);
}

int OvLuaScriptManager::GetClassMethodTableRef(const OV_RTTI* pRecord) const
{
    const int32_t iSlot = ClassSlot(pRecord);
    return iSlot >= 0 ? m_piResolvedMethodRefs[iSlot] : OV_SCRIPT_NO_REF;
}

// Empties the message lines and also ends a suspension, which SuspendScripts has to allow for. The
// ages can stay as they are, since PrintMessage sets the age when it fills a line.
int OvLuaScriptManager::Reset(OvMessage* pMessage)
{
    for (MessageLine& line : m_aLines)
        line.m_Text = "";
    m_bSuspended = 0;
    return OvManagerBase::Reset(pMessage);
}

int OvLuaScriptManager::Open()
{
    const int32_t iClasses = OvClassMatrix::GetClassCount() > 0 ? OvClassMatrix::GetClassCount() : 0;
    m_iClassArrayCount = iClasses;
    // The arrays must exist before anything is registered, because ClassSlot answers -1 without
    // them and a declared binding would be dropped. Each has one entry more than there are
    // classes, and the loop below runs to iClasses inclusive to fill that one too.
    m_piResolvedMethodRefs = new int32_t[size_t(iClasses) + 1];
    m_piDeclaredMethodRefs = new int32_t[size_t(iClasses) + 1];
    m_ppResolvedPushFunctions = new OvLuaPushFunction[size_t(iClasses) + 1];
    m_ppDeclaredPushFunctions = new OvLuaPushFunction[size_t(iClasses) + 1];
    for (int32_t i = 0; i <= iClasses; ++i)
    {
        m_piResolvedMethodRefs[i] = OV_SCRIPT_NO_REF;
        m_piDeclaredMethodRefs[i] = OV_SCRIPT_NO_REF;
        m_ppResolvedPushFunctions[i] = nullptr;
        m_ppDeclaredPushFunctions[i] = nullptr;
    }

    // The pool's own function as the state's allocator: the runtime serves its
    // common blocks without a call through this library.
    m_pState = lua_newstate(&pool_alloc, &m_ScriptPool);
    if (!m_pState)
    {
        // Going on without a state would crash the first script that runs.
        pool_release(&m_ScriptPool);
        std::fprintf(stderr, "OvLuaScriptManager::Open: could not create the script state.\n");
        return 0;
    }
    // Counts the states created, so that something remembered from an earlier state can be told
    // from the present one. A failed Open does not change it.
    ++m_uiStateGeneration;
    lua_atpanic(m_pState, &ScriptPanic);
    RegisterBindingClasses(m_pState);
    // Registering creates many objects at once; nothing is garbage yet.
    lua_gc(m_pState, LUA_GCSTOP, 0);
    luaL_openlibs(m_pState);
    RegisterEngineBindings(m_pState, &m_iVectorMetatableRef);
    lua_gc(m_pState, LUA_GCRESTART, 0);

    // `require` finds modules only among the script library nodes.
    lua_getglobal(m_pState, "package");
    if (lua_type(m_pState, -1) == LUA_TTABLE)
    {
        // The new list replaces the standard one as a whole, so package.preload and the search for
        // files on disk no longer take part in `require`.
        lua_createtable(m_pState, 1, 0);
        lua_pushcfunction(m_pState, &ScriptLibraryLoader);
        lua_rawseti(m_pState, -2, 1);
        lua_setfield(m_pState, -2, "loaders");
    }
    lua_pop(m_pState, 1);

    for (int i = 0; i < OvScriptRef_Count; ++i)
    {
        lua_pushstring(m_pState, g_apcStringRefNames[i]);
        // Pops the string and keeps it in the registry, where it cannot be collected and can be
        // fetched by number without being built again.
        StoreRegistryRef(m_pState, &m_aiStringRefs[i]);
    }

    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->JoinUpdateList(this);
    return 1;
}

// Gives back what needs a live state first, then closes the state, then frees the pool and the
// arrays. The last part also runs without a state; a second call finds null arrays, which delete[]
// ignores.
void OvLuaScriptManager::Close()
{
    // The document is only forgotten here, not deleted, because it belongs to someone else.
    m_pPendingSaveDocument = nullptr;
    if (m_pState)
    {
        for (int& iRef : m_aiStringRefs)
        {
            luaL_unref(m_pState, LUA_REGISTRYINDEX, iRef);
            iRef = OV_SCRIPT_NO_REF;
        }
        luaL_unref(m_pState, LUA_REGISTRYINDEX, m_iVectorMetatableRef);
        // Chunk references of definitions die with the state.
        for (OvDefNode* pDef = GetFirstDefNode(); pDef; pDef = pDef->m_pNextDef)
        {
            if (OvDefLuaScriptNode* pLua = dynamic_cast<OvDefLuaScriptNode*>(pDef))
            {
                pLua->m_iChunkRef = OV_SCRIPT_NO_REF;
                // Compiled definitions go back to "not compiled", so that EnsureDefinitionCompiled
                // compiles them again in the next state. Left as they were, they would count as
                // compiled but have no chunk.
                if (pLua->m_iCompileState == OV_SCRIPT_COMPILED)
                    pLua->m_iCompileState = OV_SCRIPT_NOT_COMPILED;
            }
        }
        // Closing frees every remaining block through the pool and runs outstanding finalizers, so
        // the pool may only be released afterwards, and the class arrays outlive it as well.
        lua_close(m_pState);
        m_pState = nullptr;
        pool_release(&m_ScriptPool);
        // The binding classes' tables died with the state.
        for (OvLuaBindingClass* pClass = OvLuaBindingClass::GetFirst(); pClass; pClass = pClass->m_pNext)
        {
            pClass->m_iMethodTableRef = OV_SCRIPT_NO_REF;
            pClass->m_iIdentityTableRef = OV_SCRIPT_NO_REF;
        }
    }
    for (int& iRef : m_aiStringRefs)
        iRef = OV_SCRIPT_NO_REF;
    m_iVectorMetatableRef = OV_SCRIPT_NO_REF;
    delete[] m_piResolvedMethodRefs;
    delete[] m_piDeclaredMethodRefs;
    delete[] m_ppResolvedPushFunctions;
    delete[] m_ppDeclaredPushFunctions;
    m_piResolvedMethodRefs = nullptr;
    m_piDeclaredMethodRefs = nullptr;
    m_ppResolvedPushFunctions = nullptr;
    m_ppDeclaredPushFunctions = nullptr;
    m_iClassArrayCount = 0;
}

// Writes into the first empty line, or into the oldest one when all are in use. Takes a
// printf-style format.
void OvLuaScriptManager::PrintMessage(const char* pcFormat, ...)
{
    int iChosen = 0;
    float fBest = -1.0f;
    for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
    {
        // An empty line counts as older than any real age, and the strict comparison keeps the
        // first of equals. With ages 2.0, empty, empty, the second line is chosen; with 2.0, 3.5,
        // 1.0 in a full set of three, it is again the second, and its text is overwritten.
        const float fValue = m_aLines[i].m_Text.IsEmpty() ? 3.4028235e38f : m_aLines[i].m_fAge;
        if (fValue > fBest)
        {
            fBest = fValue;
            iChosen = i;
        }
    }
    va_list args;
    va_start(args, pcFormat);
    m_aLines[iChosen].m_Text.FormatV(pcFormat, args);
    va_end(args);
    m_aLines[iChosen].m_fAge = 0.0f;
}

// Ages the lines by the frame time and draws those that remain, so it should run once per frame.
// Ageing does not depend on a text sink: without one, messages still expire unseen.
void OvLuaScriptManager::DrawMessages()
{
    OvApplicationInterface* pApp = OvGetApplication();
    const float fDelta = pApp ? pApp->GetFrameTime() : 0.0f;
    OvDebugTextSink* pSink = m_pTextSink;
    if (!pSink)
    {
        OvApp* pOvApp = OvGetApp();
        pSink = pOvApp ? dynamic_cast<OvDebugTextSink*>(pOvApp->GetCachedManager(OvCached_ROS)) : nullptr;
    }
    for (int i = 0; i < OV_SCRIPT_MESSAGE_LINES; ++i)
    {
        MessageLine& line = m_aLines[i];
        if (line.m_Text.IsEmpty())
            continue;
        line.m_fAge += fDelta;
        if (line.m_fAge >= OV_SCRIPT_MESSAGE_SECONDS)
        {
            line.m_Text = "";
            continue;
        }
        if (pSink)
        {
            const float afPosition[4] = {500.0f, 450.0f + 50.0f * float(i), 0.0f, 0.0f};
            pSink->DrawDebugText(0xFFFFFFFFu, afPosition, 4, line.m_Text.GetCString(), -1);
        }
    }
}

// Any nonzero argument counts as 1, and asking for the present state does nothing. Suspending
// resets the manager, which also clears the messages; resuming only clears the flag.
void OvLuaScriptManager::SuspendScripts(int bSuspend)
{
    const int32_t bNew = bSuspend ? 1 : 0;
    if (bNew == m_bSuspended)
        return;
    m_bSuspended = bNew;
    if (bNew)
    {
        Reset(nullptr);
        // Reset has just cleared the flag, so it must be set again; without this line suspending
        // would have no effect.
        m_bSuspended = 1;
    }
}

void OvLuaScriptManager::CollectGarbage()
{
    if (m_pState)
        lua_gc(m_pState, LUA_GCCOLLECT, 0);
}

// Pops the value on top of the stack. The caller owns the number and has to give it back with
// luaL_unref while the state still lives.
void OvLuaScriptManager::StoreRegistryRef(lua_State* pState, int* piRef)
{
    *piRef = luaL_ref(pState, LUA_REGISTRYINDEX);
}

// Compiles without running. On success the chunk's reference is stored and the error text emptied;
// on failure the reference is left untouched, so callers must clear an old one beforehand. Null
// text compiles as an empty chunk, which is valid.
bool OvLuaScriptManager::CompileScriptText(const char* pcText, size_t uiLength, const char* pcChunkName,
                                           OvString& rError, int* piChunkRef)
{
    if (!m_pState)
    {
        rError = "no script state.";
        return false;
    }
    const int iTop = lua_gettop(m_pState);
    if (!lua_checkstack(m_pState, 2))
    {
        rError = "out of memory.";
        return false;
    }
    // A temporary thread compiles, so nothing is left on the main thread's stack;
    // it shares the globals, so undeclared names are checked against them.
    lua_State* pThread = lua_newthread(m_pState);
    bool bOk = false;
    if (luaL_loadbuffer(pThread, pcText ? pcText : "", pcText ? uiLength : 0, pcChunkName) != 0)
    {
        const char* pcMessage = lua_tolstring(pThread, -1, nullptr);
        rError = pcMessage ? pcMessage : "";
    }
    else
    {
        rError = "";
        // The thread shares the registry with the main state, so the reference stays good after
        // the thread is gone.
        StoreRegistryRef(pThread, piChunkRef);
        bOk = true;
    }
    // Drops the thread from the main stack, the one place that kept it alive, and leaves it to the
    // collector.
    lua_settop(m_pState, iTop);
    return bOk;
}

bool OvLuaScriptManager::LoadScriptFile(const char* pcFileName, OvString& rError, int* piChunkRef)
{
    const char* pcName = pcFileName ? pcFileName : "";
    OvApplicationInterface* pApp = OvGetApplication();
    OvFile* pFile = pApp ? pApp->OpenFile(pcName, 0) : nullptr;
    if (!pFile)
    {
        rError = "couldn't open file.";
        return false;
    }
    const uint32_t uiSize = pFile->GetSize();
    // One byte more than the file, for the terminator: a file of 10 bytes gets 11, the zero goes
    // to index 10, and only the 10 are compiled. An empty file skips the read and compiles as an
    // empty chunk.
    char* pcBuffer = static_cast<char*>(s_MemoryFunctions.m_pfnAlloc(0, size_t(uiSize) + 1, 1));
    if (!pcBuffer)
    {
        delete pFile;
        rError = "out of memory.";
        return false;
    }
    const bool bRead = uiSize == 0 || pFile->Read(uiSize, pcBuffer);
    delete pFile;
    if (!bRead)
    {
        s_MemoryFunctions.m_pfnFree(0, pcBuffer);
        rError = "failed to read from file.";
        return false;
    }
    pcBuffer[uiSize] = '\0';
    // The whole buffer is compiled and the chunk is named after the file, so error
    // positions read "<file>:<line>: <text>".
    const std::string chunkName = std::string("@") + pcName;
    const bool bOk = CompileScriptText(pcBuffer, uiSize, chunkName.c_str(), rError, piChunkRef);
    s_MemoryFunctions.m_pfnFree(0, pcBuffer);
    return bOk;
}

// Resets the definition's script instances and skips other kinds of node. The extra reference
// keeps an instance alive until its Reset has returned, even if the reset drops the last other
// one.
void OvLuaScriptManager::ResetScriptInstances(OvDefNode* pDef)
{
    if (!pDef)
        return;
    for (uint32_t i = 0; i < pDef->GetInstanceCount(); ++i)
    {
        OvSgNode* pInstance = pDef->GetInstance(i);
        if (!pInstance || !dynamic_cast<OvSgLuaScriptNode*>(pInstance))
            continue;
        pInstance->AddRef();
        pInstance->Reset(nullptr);
        OvNodeBase::Release(pInstance);
    }
}

namespace
{
// The number is cleared even without a state. Since a failed compile writes no new reference, the
// definition would otherwise keep one that is already freed and may be given to another value.
void ReleaseChunk(lua_State* pState, OvDefLuaScriptNode* pDef)
{
    if (pState)
        luaL_unref(pState, LUA_REGISTRYINDEX, pDef->m_iChunkRef);
    pDef->m_iChunkRef = OV_SCRIPT_NO_REF;
}
}  // namespace

// Compiles the definition's file on first use and remembers the outcome. A failure is remembered
// too: later calls answer false at once, without reading the file again, and the reason stays in
// m_ErrorText.
bool OvLuaScriptManager::EnsureDefinitionCompiled(OvDefLuaScriptNode* pDef)
{
    if (!pDef)
        return false;
    if (pDef->m_iCompileState == OV_SCRIPT_COMPILED)
        return true;
    if (pDef->m_iCompileState == OV_SCRIPT_COMPILE_FAILED)
        return false;
    // Instances are reset before the old chunk is released, so they start over rather than carry
    // on with the script being replaced.
    ResetScriptInstances(pDef);
    ReleaseChunk(m_pState, pDef);
    const bool bOk = LoadScriptFile(pDef->GetScriptFilename().GetChars(), pDef->m_ErrorText, &pDef->m_iChunkRef);
    pDef->m_iCompileState = bOk ? OV_SCRIPT_COMPILED : OV_SCRIPT_COMPILE_FAILED;
    return bOk;
}

// Compiles the given text in place of the file, whatever the present compile state, so it can also
// bring a failed definition back to compiled.
bool OvLuaScriptManager::CompileDefinitionText(OvDefLuaScriptNode* pDef, const char* pcText)
{
    if (!pDef)
        return false;
    ResetScriptInstances(pDef);
    ReleaseChunk(m_pState, pDef);
    // The "=" makes Lua show the name as it is in error positions, while "@" in LoadScriptFile
    // marks a file name.
    const std::string chunkName = std::string("=") + pDef->GetNameOrDefault();
    const size_t uiLength = pcText ? std::char_traits<char>::length(pcText) : 0;
    const bool bOk = CompileScriptText(pcText, uiLength, chunkName.c_str(), pDef->m_ErrorText, &pDef->m_iChunkRef);
    pDef->m_iCompileState = bOk ? OV_SCRIPT_COMPILED : OV_SCRIPT_COMPILE_FAILED;
    return bOk;
}

// Follows Lua's allocator contract: a new size of 0 frees and answers null, a null block
// allocates, anything else resizes. With a pool as user data the pool does it all; otherwise the
// memory functions are used and the old size is ignored.
void* OvLuaScriptManager::ScriptAllocator(void* pUser, void* pBlock, size_t uiOldSize, size_t uiNewSize)
{
    if (pUser)
        return pool_alloc(pUser, pBlock, uiOldSize, uiNewSize);
    if (pBlock && uiNewSize)
        return s_MemoryFunctions.m_pfnRealloc(OV_SCRIPT_MEMORY_TAG, pBlock, uiNewSize, OV_SCRIPT_MEMORY_ALIGN);
    if (uiNewSize)
        return s_MemoryFunctions.m_pfnAlloc(OV_SCRIPT_MEMORY_TAG, uiNewSize, OV_SCRIPT_MEMORY_ALIGN);
    if (pBlock)
        s_MemoryFunctions.m_pfnFree(OV_SCRIPT_MEMORY_TAG, pBlock);
    return nullptr;
}

int OvLuaScriptManager::ScriptPanic(lua_State* pState)
{
    lua_status(pState);
    return 0;
}

// Raises a script error from inside the hook, which unwinds the running script to its nearest
// protected call. lua_error does not return.
void OvLuaScriptManager::ScriptCountHook(lua_State* pState, lua_Debug* pDebug)
{
    if (pDebug->event != LUA_HOOKCOUNT)
        return;
    lua_pushstring(pState, "script ran for too long, possibly stuck in an infinite loop");
    lua_error(pState);
}

void OvLuaScriptManager::ScriptPrintHook(void* pUser, const char* pcText) {}

// The one loader behind `require`: for `require "ai"` it looks for the definition "library_ai". It
// returns a single value: a function, which `require` then calls, or a string, which `require`
// adds to its error message.
int OvLuaScriptManager::ScriptLibraryLoader(lua_State* pState)
{
    const char* pcModule = luaL_checklstring(pState, 1, nullptr);
    if (!pcModule)
        return 0;
    char acNodeName[OV_LIBRARY_NODE_NAME_SIZE];
    std::snprintf(acNodeName, sizeof(acNodeName), "library_%s", pcModule);

    OvLuaScriptManager* pManager = Get();
    OvDefNode* pFound = pManager ? pManager->FindDefNodeByName(acNodeName) : nullptr;
    OvDefLuaLibraryScriptNode* pLibrary = dynamic_cast<OvDefLuaLibraryScriptNode*>(pFound);
    if (!pFound)
    {
        lua_pushfstring(pState, "could not find node \"%s\".", acNodeName);
    }
    else if (!pLibrary)
    {
        lua_pushfstring(pState, "node \"%s\" is not a script library node.", acNodeName);
    }
    else if (!pManager->EnsureDefinitionCompiled(pLibrary) || pLibrary->m_iChunkRef == OV_SCRIPT_NO_REF)
    {
        // Nothing else compiles libraries: they have no instances.
        lua_pushfstring(pState, "node \"%s\" has invalid script.", acNodeName);
    }
    else
    {
        lua_rawgeti(pState, LUA_REGISTRYINDEX, pLibrary->m_iChunkRef);
        lua_clonelclosure(pState);
    }
    // Gives back the reference that came with the lookup, on every path and after the last use of
    // pLibrary, which is the same node.
    OvNodeBase::Release(pFound);
    return 1;
}
