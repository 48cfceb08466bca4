#pragma once
// OvLuaScriptGlobals: the script manager's part of saved games. Saving writes
// every parented script instance's environment table (its globals) into the
// "LuaData" group of the save's attribute tree as a tree of typed values;
// loading resets every instance, waits in the manager's updates until the reset
// scripts have finished their main chunks, copies the saved values back into the
// environments with raw sets and then calls "Init" on every instance.
//
// The operations are static: the script manager calls them from its saved-game
// operations (save state, LoadManagerState, IsLoadComplete) and its Update.
// Ownership: the pending document belongs to the adventure-game manager; the
// script manager only points at it until the restore is done.
// Thread: main thread only, inside the one script state; nothing is locked.
// Errors: a restore that fails stops at the first bad value, keeps what was
// restored so far, prints the reason on a message line and on the error stream,
// and still calls "Init" everywhere. Saving reports nothing: values it cannot
// write are left out.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct lua_State;
class OvAttribute;
class OvLuaScriptManager;
class OvSgLuaScriptNode;
class OvXmlDocument;

// Tables nest at most this many levels in a save, the environment being level
// 1. A save's tables sit below four elements and take two element levels per
// table, so this keeps every written save inside the XML form's 255 element
// levels; the reader enforces it too, so an edited save cannot exhaust the
// native or the script stack.
inline constexpr int32_t OV_SCRIPT_SAVE_MAX_TABLE_DEPTH = 120;

// What one save writes with: each finished table's number (by identity), and
// the tables being written at the moment (to stop at one that holds itself).
struct OvScriptTableNumbers
{
    std::unordered_map<const void*, uint32_t> m_Numbers;
    std::unordered_set<const void*> m_Writing;
    int32_t m_iDepth = 0;   // tables open at the moment
};

// What one restore reads with.
struct OvScriptReadContext
{
    std::string m_Error;           // set by the first failure
    int m_iReadTablesIndex = 0;    // absolute stack index of the table of read tables
    uint32_t m_uiTablesRead = 0;   // the number the next completed table gets
    int32_t m_iDepth = 0;          // tables open at the moment
};

class OvLuaScriptGlobals
{
public:
    // Adds "LuaData" below the tree and one "Globals" ("Node", inner "Globals")
    // for every instance in the manager's list that has a parent.
    static void SaveScriptGlobals(OvLuaScriptManager* pManager, OvAttribute* pTree);
    // Keeps the document as the pending one and resets every script instance.
    static void LoadManagerState(OvLuaScriptManager* pManager, OvXmlDocument* pDocument);
    // 1 when no document is pending, else 0.
    static int IsLoadComplete(const OvLuaScriptManager* pManager);
    // The manager's Update: while a document is pending, waits until every
    // counted instance is idle, then restores and calls "Init" everywhere.
    static void LoadScriptGlobals(OvLuaScriptManager* pManager);

    // Adds the node of the value at the index below the parent; values of kinds
    // that are not saved add nothing.
    static void WriteScriptValue(OvScriptTableNumbers& rNumbers, lua_State* pState, int iIndex, OvAttribute* pParent);
    // Pushes the value of the node: true; or sets the context's error and
    // answers false (the stack then holds whatever was pushed so far).
    static bool ReadScriptValue(OvScriptReadContext& rContext, lua_State* pState, const OvAttribute* pNode);
    // True when the node has exactly these children, named in this order; else
    // the error says what differs.
    static bool ExpectXmlChildren(std::string& rError, const OvAttribute* pNode,
                                  std::initializer_list<const char*> names);

    // Whether the restore waits for this instance: it is updated by the scene
    // traversal (enabled and active up to the root, updates not disabled, has a
    // parent) and can still get past its main chunk (not stopped by an error,
    // its definition not failed to compile).
    static bool IsWaitedFor(const OvSgLuaScriptNode* pNode);

private:
    static bool WillWrite(const OvScriptTableNumbers& rNumbers, lua_State* pState, int iIndex);
    static bool RestoreInstance(OvScriptReadContext& rContext, lua_State* pState, const OvAttribute* pGlobals);
};
