#pragma once
// OvMenuEntry and OvMenu: editor menus. A class offers entries in its
// DeclareAttributes: a tree of labelled entries, each carrying the message that
// choosing it sends (items that add a node carry flag 1, id 1, kind 1 and the
// node's class id). OvMenu owns the tree (its root entry) and numbers every entry
// registered with it, in creation order; the root is entry 0.
//
// Ownership: an entry owns its message and its children; the menu owns the root
// and so the whole tree; m_Entries only indexes the entries. An entry that goes
// away clears its slot in its menu's index, so the index never points at a
// freed entry.
// Lifetime: a class's menu is built once at start-up and destroyed when the
// class record releases its class data.
// Thread: main thread. Errors: none reported.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvString.h"

class OvMenu;
class OvMessage;

class OvMenuEntry
{
public:
    OvMenuEntry();
    ~OvMenuEntry();
    OvMenuEntry(const OvMenuEntry&) = delete;
    OvMenuEntry& operator=(const OvMenuEntry&) = delete;

    // Every field to its initial value (does not free anything).
    void Init();
    // Frees the message and every child (recursively), empties the label and frees
    // the child array. The entry itself stays.
    void Clear();
    // Clear, for an entry that is freed next.
    void Destroy() { Clear(); }
    // Records the menu and takes the menu's next id; nothing for a null menu or an
    // entry that already has a menu.
    void Register(OvMenu* pMenu);

    int32_t GetChildCount() const { return int32_t(m_Children.GetCount()); }
    OvMenuEntry* GetChild(int32_t i) const { return static_cast<OvMenuEntry*>(m_Children.Get(uint32_t(i))); }

    // Entries alive in the process; lets tests see that a tree was freed exactly once.
    static int32_t GetLiveCount();

    OvString m_Label;                 // the text shown
    OvMessage* m_pMessage = nullptr;  // owned: sent when the entry is chosen
    uint32_t m_uiUserData = 0;
    OvPtrArray m_Children;            // OvMenuEntry*, owned, insertion order
    OvMenuEntry* m_pParent = nullptr;
    OvMenu* m_pMenu = nullptr;        // the menu that numbers the entry
    int32_t m_iId = -1;               // index in the menu's m_Entries
    int32_t m_aiUserWords[4] = {0, -1, -1, -1};  // carried for the menu's user
};

class OvMenu
{
public:
    // The root entry, initialised and registered: it is entry 0.
    OvMenu();
    ~OvMenu();
    OvMenu(const OvMenu&) = delete;
    OvMenu& operator=(const OvMenu&) = delete;

    // Destroys the tree and empties the index.
    void Destroy();

    OvMenuEntry* GetRoot() { return &m_Root; }
    int32_t GetEntryCount() const { return int32_t(m_Entries.GetCount()); }
    OvMenuEntry* GetEntry(int32_t iId) const { return static_cast<OvMenuEntry*>(m_Entries.Get(uint32_t(iId))); }

    uint32_t m_uiWord = 0;
    OvMenuEntry m_Root;
    OvPtrArray m_Entries;  // every registered entry, not owned; index = id
};

// Creates an entry under pParent with a message whose command word is
// (flag & 1) + 2 * (id & 0x7FFF), with the kind and parameter given; the entry
// joins the parent's menu (next id) when the parent has one, else it stays
// unnumbered (-1). Returns the entry, or null for a null parent.
OvMenuEntry* AddMenuEntry(OvMenuEntry* pParent, const char* pcLabel, uint32_t uiFlag, uint32_t uiKind, uint32_t uiId,
                          uint32_t uiParam, uint32_t uiUserData);
