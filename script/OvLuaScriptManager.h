#pragma once
// OvLuaScriptManager: the manager of the engine's scripts. It owns the one script
// state of the program (opened with the engine allocator, the standard libraries
// and the engine bindings, with `require` answered only from script library
// nodes), keeps registry references to the strings the script instances use as
// keys, compiles script definitions on that state, embeds the "LUA" message
// channel, keeps the per-engine-class method tables and push functions through
// which nodes appear in scripts, and shows script and game error messages on
// three on-screen lines.
//
// Ownership: made by its class record at start-up (static singleton, kept in
// s_pInstance, the manager slot of the Lua script classes). The state lives from
// Open to Close. Registry references use -2 for "none".
// Thread: main thread only; the script state is never shared with other threads.
// Errors: script and data errors are messages on the lines (PrintMessage) or
// error texts of definitions; an error outside a protected run reaches
// ScriptPanic and ends the process. Open reports a state that cannot be created
// and answers 0.
#include <cstddef>
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvString.h"
#include "script/OvLuaScriptMessageHandler.h"
#include "script/lang/lpool.h"

struct lua_State;
struct lua_Debug;
class OvDebugTextSink;
class OvDefLuaScriptNode;
class OvDefNode;
class OvXmlDocument;
class OvAttribute;
class OV_RTTI;

// Pushes the metatable to use for a node's script value (a class's push function).
using OvLuaPushFunction = void (*)(lua_State* pState, OvNodeBase* pNode);

// The memory functions the script allocator goes through; the defaults forward to
// the engine memory manager. Tests may replace them to watch the calls.
struct OvScriptMemoryFunctions
{
    void* (*m_pfnAlloc)(uint32_t uiTag, size_t size, uint32_t uiAlign);
    void* (*m_pfnRealloc)(uint32_t uiTag, void* p, size_t size, uint32_t uiAlign);
    void (*m_pfnFree)(uint32_t uiTag, void* p);
};

inline constexpr int OV_SCRIPT_NO_REF = -2;
inline constexpr int OV_SCRIPT_MESSAGE_LINES = 3;
inline constexpr uint32_t OV_SCRIPT_MEMORY_TAG = 1;
inline constexpr uint32_t OV_SCRIPT_MEMORY_ALIGN = 16;
// Seconds a message line stays up.
inline constexpr float OV_SCRIPT_MESSAGE_SECONDS = 60.0f;

// The registry references to interned strings, in opening order.
enum OvScriptStringRef : int32_t
{
    OvScriptRef_Idle = 0,
    OvScriptRef_Index,       // "__index"
    OvScriptRef_Script,      // "script"
    OvScriptRef_ScriptNode,  // "script_node"
    OvScriptRef_Node,        // "__node"
    OvScriptRef_Model,       // "model"
    OvScriptRef_Count
};

class OvLuaScriptManager : public OvManagerBase
{
public:
    // "OvLuaScriptManager", 'OSLM', 192 bytes, parent OvManagerBase, manager singleton.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the class records are built.
    static OvLuaScriptManager* Get();

    OvLuaScriptManager();
    ~OvLuaScriptManager() override;

    // --- Manager operations ----------------------------------------------------
    // Icon "Icons/OvLuaNode.bmp" and editor group "AI".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvNodeBase* CreateNew() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Appends the embedded "LUA" channel to the message channels (once); returns 1.
    int CreateRuntimeData() override;
    // Clears the lines and the suspend flag, then resets every definition and instance.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override { DrawMessages(); }
    // While a saved game's document is pending: the restore of the script
    // globals (OvLuaScriptGlobals::LoadScriptGlobals); otherwise nothing.
    void Update() override;
    // Opens the script state (see the .cpp for the order). 0 only when the state
    // cannot be created.
    int Open() override;
    // Releases the references, closes the state and frees the per-class arrays.
    void Close() override;
    // The saved-game operations (OvLuaScriptGlobals): the globals of every
    // script instance into the save's tree; a document to restore them from;
    // 1 once no restore is pending.
    void SaveScriptGlobals(OvAttribute* pTree);
    void LoadManagerState(OvXmlDocument* pDocument);
    int IsLoadComplete();
    // The manager's save slots: the script globals' group of a saved game.
    void SaveState(OvXmlDocument* pDocument) override;
    void LoadState(OvXmlDocument* pDocument) override { LoadManagerState(pDocument); }
    int IsStateLoaded() override { return IsLoadComplete(); }

    // --- Services ----------------------------------------------------------------
    // printf-style text into the free line, else the one shown longest (the
    // lowest line of equal age wins).
    void PrintMessage(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
    // Ages each shown line by the clock's frame delta, clears it after 60 seconds,
    // otherwise draws it in white at (500, 450 + 50 x line).
    void DrawMessages();
    // Setting the flag resets the manager first; the same value does nothing.
    void SuspendScripts(int bSuspend);
    int IsSuspended() const { return m_bSuspended; }
    // A full collection; nothing without a state.
    void CollectGarbage();
    // Pops the top of the stack into a new registry reference stored through piRef.
    static void StoreRegistryRef(lua_State* pState, int* piRef);
    // The embedded "LUA" channel.
    OvLuaScriptMessageHandler* GetMessageHandler() { return &m_MessageHandler; }
    // The saved-game restore is pending (Init is then called by the restore).
    bool HasPendingSaveDocument() const { return m_pPendingSaveDocument != nullptr; }
    // Counts the states opened: script nodes compare it to know whether their
    // registry references still belong to the current state.
    uint32_t GetStateGeneration() const { return m_uiStateGeneration; }

    // --- Per-engine-class bindings ----------------------------------------------
    // Pops the table on the top of the stack into a registry reference, declares
    // it as the method table of every class record of the same name, resolves.
    void SetClassMethodTable(lua_State* pState, const OV_RTTI* pRecord);
    // Declares the push function of every class record with the same class id,
    // resolves.
    void SetClassPushFunction(lua_State* pState, const OV_RTTI* pRecord, OvLuaPushFunction pfnPush);
    // Pushes the metatable for the node's script value: the resolved push
    // function's, else the resolved method table (nil when none).
    void PushClassMetatable(lua_State* pState, OvNodeBase* pNode);
    // The resolved method-table reference of a class record (-2 when none).
    int GetClassMethodTableRef(const OV_RTTI* pRecord) const;

    // Reads the file through the file manager and compiles it: true and a new
    // chunk reference, or false and the error text.
    bool LoadScriptFile(const char* pcFileName, OvString& rError, int* piChunkRef);
    // Compiles uiLength bytes of text under the chunk name on a temporary thread
    // against the state's globals: true and a new chunk reference, or false and
    // the compiler's message. The main thread's stack is left as it was.
    bool CompileScriptText(const char* pcText, size_t uiLength, const char* pcChunkName, OvString& rError,
                           int* piChunkRef);
    // Compiles the definition's file when it was not tried yet: true once compiled.
    bool EnsureDefinitionCompiled(OvDefLuaScriptNode* pDef);
    // Compiles the given text as the definition's script (after resetting its
    // instances): true on success.
    bool CompileDefinitionText(OvDefLuaScriptNode* pDef, const char* pcText);
    // Resets every Lua instance of the definition, holding a reference to each.
    void ResetScriptInstances(OvDefNode* pDef);

    lua_State* GetState() const { return m_pState; }
    int GetStringRef(OvScriptStringRef eWhich) const { return m_aiStringRefs[eWhich]; }
    int* GetVectorMetatableRefSlot() { return &m_iVectorMetatableRef; }
    const OvString& GetMessageLine(int iLine) const { return m_aLines[iLine].m_Text; }
    float GetMessageAge(int iLine) const { return m_aLines[iLine].m_fAge; }
    // Where the lines are drawn; null (the default) uses the application's overlay.
    void SetTextSink(OvDebugTextSink* pSink) { m_pTextSink = pSink; }

    // --- Callbacks given to the script runtime ------------------------------------
    // pUser is null (straight to the memory functions) or a BlockPool to serve
    // from. The state opens on its pool (pool_alloc), which this allocator
    // backs with a null pUser.
    static void* ScriptAllocator(void* pUser, void* pBlock, size_t uiOldSize, size_t uiNewSize);
    static int ScriptPanic(lua_State* pState);
    static void ScriptCountHook(lua_State* pState, lua_Debug* pDebug);
    static void ScriptPrintHook(void* pUser, const char* pcText);
    // The only entry of package.loaders: answers require from library definitions.
    static int ScriptLibraryLoader(lua_State* pState);

    static OvScriptMemoryFunctions s_MemoryFunctions;

    // --- Fields, in the engine's order -----------------------------------------
    lua_State* m_pState = nullptr;
    BlockPool m_ScriptPool{&ScriptAllocator, nullptr};  // released when the state closes
    int32_t* m_piResolvedMethodRefs = nullptr;   // per class record index
    int32_t* m_piDeclaredMethodRefs = nullptr;
    OvLuaPushFunction* m_ppResolvedPushFunctions = nullptr;
    OvLuaPushFunction* m_ppDeclaredPushFunctions = nullptr;
    int32_t m_iClassArrayCount = 0;
    int m_iVectorMetatableRef = OV_SCRIPT_NO_REF;
    int m_aiStringRefs[OvScriptRef_Count];
    OvXmlDocument* m_pPendingSaveDocument = nullptr;   // not owned: the adventure-game manager's
    OvLuaScriptMessageHandler m_MessageHandler;
    struct MessageLine
    {
        OvString m_Text;
        float m_fAge = 0.0f;   // seconds shown
    };
    MessageLine m_aLines[OV_SCRIPT_MESSAGE_LINES];
    int32_t m_bSuspended = 0;

protected:
    // Open calls them in their places: the binding classes' tables, then the
    // engine bindings (OvLuaEngineBindings.h) followed by every further binding
    // registrar (OvLuaBindingRegistrar). Tests replace them to watch.
    virtual void RegisterBindingClasses(lua_State* pState);
    virtual void RegisterEngineBindings(lua_State* pState, int* piVectorMetatableRef);

private:
    // Fills the resolved arrays from the declared ones along each parent chain.
    void ResolveClassBindings();
    int32_t ClassSlot(const OV_RTTI* pRecord) const;

    OvDebugTextSink* m_pTextSink = nullptr;
    uint32_t m_uiStateGeneration = 0;
};
