#pragma once
// OvManagerBase: the base of every manager. A manager is a node of which exactly
// one object exists, made by its class record at start-up. It keeps the list of
// the definitions of its classes and the list of their instances (intrusive,
// doubly linked through the nodes' own link fields, holding no references), the
// class records it manages, its message channels and its open priority, and
// offers the add, remove, move and search operations over its two lists.
//
// Managed flag: a node carries Bnf_Managed exactly while it is linked into one
// of its manager's lists; its last release then comes to RemoveNode, which
// unlinks it and hands it to the application's DeferDelete.
//
// Ownership: the class record owns the manager (static, one reference). The lists
// own nothing. Single-result searches return a counted reference the caller
// releases; collecting searches store plain pointers, valid only while nothing
// removes the nodes.
// Thread: m_Lock guards the two node lists against concurrent change from any
// thread; it is not re-entrant, and no operation that holds it calls another that
// takes it, nor releases a node while holding it. Reset, ValidateNodes,
// CollectSgNodesOfClass and BindLoadedObjectClass take no lock.
// Errors: searches answer null or 0 for a null text; AddNode and AppendNode
// answer null for a node that is neither a definition nor an instance.
#include <cstdint>

#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"
#include "core/OvSpinLock.h"
#include "core/OvString.h"

class OvDefNode;
class OvMessageHandlerBase;
class OvSgNode;
class OvXmlDocument;

// m_uiManagerFlags bits.
inline constexpr uint32_t OV_MANAGER_OPENED = 0x40u;      // set by the application after a successful Open
inline constexpr uint32_t OV_MANAGER_RESTORING = 0x80u;   // restoring from save data

// The default open priority; lower opens earlier.
inline constexpr int32_t OV_MANAGER_DEFAULT_PRIORITY = -600;

class OvManagerBase : public OvNodeBase
{
public:
    // "OvManagerBase", 'OVMB', 192 bytes, parent OvNodeBase, no factory.
    static OV_RTTI s_Rtti;

    OvManagerBase();
    ~OvManagerBase() override;

    // --- Node-base operations replaced here ----------------------------------
    // Declares nothing; the class category is "Core".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Null: a manager is made only by its class record's factory.
    OvNodeBase* CreateNew() override { return nullptr; }
    // Empties m_Classes and empties both lists: each node is unlinked and no
    // longer marked managed, so its last release frees it like any unlisted node.
    void DeleteRuntimeData() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    int CreateRuntimeData() override { return 1; }
    // Reset on every definition, then every instance, except nodes with
    // Bnf_NoManagerReset; returns 1.
    int Reset(OvMessage* pMessage) override;
    void Update() override {}

    // --- Manager operations ---------------------------------------------------
    virtual int ReservedQuery() { return 0; }
    // Creates a node of the class (definitions are named and listed, instances
    // listed), names it (the empty text when pcName is null) and returns it with
    // one reference for the caller; null for a null record or a class that makes
    // no node.
    virtual OvNodeBase* CreateNode(const char* pcName, const OV_RTTI* pRecord);
    virtual int Open() { return 1; }
    virtual void PostOpen() {}
    // Clears the manager's name.
    virtual void Close();
    // A definition goes to AddDefNode, an instance to AddSgNode; null otherwise.
    virtual OvNodeBase* AddNode(OvNodeBase* pNode);
    // Flags the node managed and links it in front of its list; returns it.
    virtual OvSgNode* AddSgNode(OvSgNode* pNode);
    virtual OvDefNode* AddDefNode(OvDefNode* pNode);
    // As AddNode, dispatching to the Append forms.
    virtual OvNodeBase* AppendNode(OvNodeBase* pNode);
    // Flags the node managed and links it behind the last node; returns the former
    // last node (null when the list was empty).
    virtual OvSgNode* AppendSgNode(OvSgNode* pNode);
    virtual OvDefNode* AppendDefNode(OvDefNode* pNode);
    // Saved games: a manager writes its state as groups under the save
    // document's root, and reads them back from the loaded document while it is
    // restoring; IsStateLoaded answers 1 once that read has finished.
    virtual void SaveState(OvXmlDocument* pDocument) {}
    virtual void LoadState(OvXmlDocument* pDocument) {}
    virtual int IsStateLoaded() { return 1; }
    virtual int IsRestoring() const { return (m_uiManagerFlags & OV_MANAGER_RESTORING) ? 1 : 0; }
    virtual void SetRestoring(int bOn);
    // Unlinks an unreferenced listed node, clears its managed flag and hands it to
    // DeferDelete (0). A node that is not listed is left alone (0); a node that
    // still has references stays listed and the answer is its count.
    virtual int32_t RemoveDefNode(OvDefNode* pNode);
    virtual int32_t RemoveSgNode(OvSgNode* pNode);
    // A definition to RemoveDefNode, an instance to RemoveSgNode, anything else
    // to DeferDelete (0).
    virtual int32_t RemoveNode(OvNodeBase* pNode);
    // Takes the definition out of the list and puts it back: first with no pAfter,
    // last when pAfter is a manager, directly behind pAfter when that is a
    // definition; otherwise it stays out, unflagged. Holds m_Lock for the whole move.
    virtual void MoveDefNode(OvNodeBase* pAfter, OvDefNode* pNode);
    virtual OvDefNode* FindDefNodeByShortName(const char* pcName);
    virtual OvSgNode* FindSgNodeByShortName(const char* pcName);
    virtual int32_t CollectSgNodesOfClass(const OV_RTTI* pRecord, OvPtrArray* pArray);
    virtual OvDefNode* FindDefNodeById(uint32_t uiId);
    virtual OvDefNode* FindDefNodeByName(const char* pcName);
    virtual int32_t CollectDefNodesByTag(const char* pcTag, OvPtrArray* pArray);
    virtual int32_t CollectDefNodesByPartialName(const char* pcText, OvPtrArray* pArray);
    virtual int32_t CollectDefNodesByPartialShortName(const char* pcText, OvPtrArray* pArray);
    virtual OvSgNode* FindSgNodeById(uint32_t uiId);
    virtual OvSgNode* FindSgNodeByName(const char* pcName);
    virtual int32_t CollectSgNodesByTag(const char* pcTag, OvPtrArray* pArray);
    virtual OvSgNode* FindSgNodeByTag(const char* pcTag);
    virtual void ReservedHook() {}
    virtual void EndFrame() {}
    // A loaded image lets go of an instance it made (the image is going). A
    // manager that keeps such instances in a list of its own (the window
    // manager's render list) drops them there, so they go with the image.
    virtual void ForgetImageInstance(OvSgNode* pInstance) {}
    virtual void PostUpdate() {}
    // Walks both lists without effect; returns 1.
    virtual int ValidateNodes();

    // The first definition (instance) whose full name contains the text, ignoring
    // case, skipping delete-pending and unreferenced nodes; a counted reference or
    // null. The flag does not change the result.
    OvDefNode* FindDefNodeByPartialName(const char* pcText, int iFlag);
    OvSgNode* FindSgNodeByPartialName(const char* pcText, int iFlag);

    OvDefNode* GetFirstDefNode() const { return m_pDefNodes; }
    OvSgNode* GetFirstSgNode() const { return m_pSgNodes; }
    const OvPtrArray& GetClasses() const { return m_Classes; }
    // The first record of m_Classes with that class id, or null.
    OV_RTTI* FindClassOfId(OvClassId cClassId) const;
    // Appends a record to m_Classes unless it is listed already.
    void AddClass(OV_RTTI* pRecord);

    // The manager a node's class names, when it is a manager; null otherwise.
    static OvManagerBase* GetManagerOf(const OvNodeBase* pNode);

    // Name matching shared with the application's searches: the part of the name
    // behind the last '|', '\' or '/' (a separator in the first position does
    // not count), and "contains, ignoring case" (an empty text is contained nowhere).
    static const char* GetShortName(const char* pcName);
    static bool ContainsNoCase(const char* pcName, const char* pcText);

    // --- Fields, in the engine's order -----------------------------------------
    OvSpinLock m_Lock;                      // guards the two node lists
    OvPtrArray m_MessageHandlers;           // OvMessageHandlerBase*, registration order, not owning
    OvManagerBase* m_pNextManager = nullptr;   // the application's manager list
    OvDefNode* m_pDefNodes = nullptr;       // head of the definition list
    OvSgNode* m_pSgNodes = nullptr;         // head of the instance list
    uint32_t m_uiDefCount = 0;              // number of the next automatically named definition
    float m_fVersion = 0.0f;
    OvString m_Maintainer;
    int32_t m_iPriority = OV_MANAGER_DEFAULT_PRIORITY;
    OvPtrArray m_Classes;                   // OV_RTTI*, the records whose manager this is, not owning
    uint32_t m_uiManagerFlags = 0;          // OV_MANAGER_OPENED, OV_MANAGER_RESTORING

protected:
    // Where the append operations put a node: behind the last node here; a manager
    // that puts every node in front answers true (MoveDefNode follows it).
    virtual bool AppendsInFront() const { return false; }

    // List surgery; the caller holds m_Lock.
    void LinkDefFrontUnlocked(OvDefNode* pNode);
    OvDefNode* LinkDefBackUnlocked(OvDefNode* pNode);
    void LinkSgFrontUnlocked(OvSgNode* pNode);
    OvSgNode* LinkSgBackUnlocked(OvSgNode* pNode);
    bool IsDefListedUnlocked(const OvDefNode* pNode) const;
    bool IsSgListedUnlocked(const OvSgNode* pNode) const;
    void UnlinkDefUnlocked(OvDefNode* pNode);
    void UnlinkSgUnlocked(OvSgNode* pNode);
};

// Binds an object loaded in place to its class: the first manager in list order
// that lists a record with the class id, and in it the first such record, decides.
// Answers that record when its stored object size equals uiObjectSize, else null
// (also when no manager lists the id). No stored bytes are written.
OV_RTTI* BindLoadedObjectClass(OvClassId cClassId, uint32_t uiObjectSize);
