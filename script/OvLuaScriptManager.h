#pragma once
// OvLuaScriptManager: the manager of the engine's scripts. It owns the one script
// state of the program (opened with the engine allocator, the standard libraries
// and the engine bindings, with `require` answered only from script library
// nodes), keeps registry references to the strings the script instances use as
// keys, compiles script definitions on that state, and shows script and game
// error messages on three on-screen lines.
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

struct lua_State;
struct lua_Debug;
class OvDebugTextSink;
class OvDefLuaScriptNode;
class OvDefNode;
class OvXmlDocument;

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
    // Stand-in until the "LUA" message handler exists: answers 1 and appends nothing.
    int CreateRuntimeData() override;
    // Clears the lines and the suspend flag, then resets every definition and instance.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override { DrawMessages(); }
    // Stand-in until saved script globals are restored here: nothing.
    void Update() override {}
    // Opens the script state (see the .cpp for the order). 0 only when the state
    // cannot be created.
    int Open() override;
    // Releases the references, closes the state and frees the per-class arrays.
    void Close() override;
    // Stand-in until saved script globals exist: always complete.
    int IsLoadComplete() { return 1; }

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
    static void* ScriptAllocator(void* pUser, void* pBlock, size_t uiOldSize, size_t uiNewSize);
    static int ScriptPanic(lua_State* pState);
    static void ScriptCountHook(lua_State* pState, lua_Debug* pDebug);
    static void ScriptPrintHook(void* pUser, const char* pcText);
    // The only entry of package.loaders: answers require from library definitions.
    static int ScriptLibraryLoader(lua_State* pState);

    static OvScriptMemoryFunctions s_MemoryFunctions;

    // --- Fields, in the engine's order -----------------------------------------
    lua_State* m_pState = nullptr;
    int32_t* m_piResolvedMethodRefs = nullptr;   // per class record index
    int32_t* m_piDeclaredMethodRefs = nullptr;
    void** m_ppResolvedPushFunctions = nullptr;
    void** m_ppDeclaredPushFunctions = nullptr;
    int32_t m_iClassArrayCount = 0;
    int m_iVectorMetatableRef = OV_SCRIPT_NO_REF;
    int m_aiStringRefs[OvScriptRef_Count];
    OvXmlDocument* m_pPendingSaveDocument = nullptr;   // not owned: the adventure-game manager's
    struct MessageLine
    {
        OvString m_Text;
        float m_fAge = 0.0f;   // seconds shown
    };
    MessageLine m_aLines[OV_SCRIPT_MESSAGE_LINES];
    int32_t m_bSuspended = 0;

protected:
    // Stand-ins until the binding classes and the engine bindings exist: they
    // register nothing. Open calls them in their places.
    virtual void RegisterBindingClasses(lua_State* pState) {}
    virtual void RegisterEngineBindings(lua_State* pState, int* piVectorMetatableRef) {}

private:
    OvDebugTextSink* m_pTextSink = nullptr;
};
