#pragma once
// OvDefNode: the base of every definition class. A definition holds the loaded,
// shared data of one kind of thing; its instances (OvSgNode) live in scenes.
// A definition sits in its manager's definition list, may be part of a tree of
// definitions, keeps the array of the instances made from it, may hold an
// associated node (its runtime resource) and remembers the chunk header it was
// built from. Instantiate is the common second half of every definition class's
// CreateInstance.
//
// Ownership: reference counted (OvNodeBase). The four tree links hold counted
// references in both directions, so a definition tree keeps itself alive until
// RemoveFromTree breaks the links. The associated node is a counted reference.
// The manager-list links and the instance array hold none (each instance holds a
// reference on its definition instead). The chunk header is not owned.
// Thread: main thread (tree links and the instance array are not locked; only the
// manager's list is, by the manager).
// Errors: nothing is reported; Instantiate without an instance and AddChild of a
// child that has a parent do nothing.
#include <cstdint>

#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"

class OvChunkHeaderBase;
class OvDefTransformNode;
class OvMatrix44;
class OvSgNode;

// Command ids a definition handles itself.
inline constexpr uint16_t OV_CMD_SYNCHRONISE_INSTANCES = 18;

class OvDefNode : public OvNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefNode)

public:
    OvDefNode();
    ~OvDefNode() override;

    // --- Node-base operations replaced here ----------------------------------
    // "m_uiInstanceCount", the group "Des<->Instance Synchronise" and the button
    // "Synchronise Instances" (command 18).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Drops the associated node, takes every instance out of its scene tree (with
    // its children), empties the instance array, then the node base's part.
    void DeleteRuntimeData() override;
    // Unlinks the definition from its definition tree; with bRecursive its
    // children are taken apart too. bNotify is not used by definitions.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // Forwarded to the installed global listeners; nothing when none is installed.
    void OnAttributesChanged(int iReason) override;
    void NotifyEditorListener() override;
    // Commands 2 (preview) and 18 (synchronise instances); every other command
    // with the flag bit set is ignored; other messages go to the node base.
    void HandleMessage(OvMessage* pMessage) override;

    // --- Definition operations -------------------------------------------------
    // Drops the current associated node (clearing its link back) and holds the
    // new one (null for none).
    virtual void SetAssociatedNode(OvNodeBase* pNode);
    // Null for plain definitions; transform definitions answer themselves.
    virtual OvDefTransformNode* GetTransformNode() { return nullptr; }
    // Null for plain definitions; transform definitions answer their local matrix.
    virtual OvMatrix44* GetLocalMatrix() { return nullptr; }
    // A new instance with one reference for the caller, or null. The base has no
    // instance class and answers null; classes with instances make their instance
    // object, call Instantiate (as a rule with bAddToManager set), copy their own
    // data and return it.
    virtual OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren);

    // Makes pInstance an instance of this definition: extension flag 0x400,
    // definition link, instance array, flags, id, tag, a unique name (unless
    // pcName is given), manager list (bAddToManager), parent, child instances
    // (bWithChildren) and finally the instance's CreateRuntimeData.
    void Instantiate(OvSgNode* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren,
                     int bAddToManager);
    // Links a child definition behind the last child; nothing when it has a parent.
    void AddChild(OvDefNode* pChild);
    void AddInstance(OvSgNode* pInstance);
    // Moves the last entry into the removed entry's place; nothing when not listed.
    void RemoveInstance(OvSgNode* pInstance);
    OvPtrArray* GetInstanceList() { return &m_Instances; }
    uint32_t GetInstanceCount() const { return m_Instances.m_uiCount; }
    OvSgNode* GetInstance(uint32_t i) const { return static_cast<OvSgNode*>(m_Instances.Get(i)); }
    void SetChunkHeader(OvChunkHeaderBase* pHeader) { m_pChunkHeader = pHeader; }
    OvChunkHeaderBase* GetChunkHeader() const { return m_pChunkHeader; }

    OvDefNode* GetParentDef() const { return m_pParentDef; }
    OvDefNode* GetFirstChildDef() const { return m_pFirstChildDef; }
    OvDefNode* GetNextSiblingDef() const { return m_pNextSiblingDef; }
    OvDefNode* GetPrevSiblingDef() const { return m_pPrevSiblingDef; }
    OvNodeBase* GetAssociatedNode() const { return m_pAssociatedNode; }

    // Global listeners of OnAttributesChanged and NotifyEditorListener; none is
    // installed by the engine (null removes).
    using Listener = void (*)(OvDefNode* pDef);
    static void SetAttributeChangeListener(Listener pListener);
    static void SetEditorListener(Listener pListener);

    // --- Fields, in the order of the stored record ----------------------------
    OvDefNode* m_pNextDef = nullptr;        // manager's definition list, no reference
    OvDefNode* m_pPrevDef = nullptr;        // manager's definition list, no reference
    OvDefNode* m_pParentDef = nullptr;      // counted
    OvDefNode* m_pFirstChildDef = nullptr;  // counted
    OvDefNode* m_pPrevSiblingDef = nullptr; // counted
    OvDefNode* m_pNextSiblingDef = nullptr; // counted
    OvNodeBase* m_pAssociatedNode = nullptr;  // counted: the runtime resource
    OvPtrArray m_Instances;                 // OvSgNode*, plain pointers, grow step 1, not owning
    OvChunkHeaderBase* m_pChunkHeader = nullptr;  // the header built from, not owned
    uint32_t m_uiDefReserved = 0;           // not read
    uint32_t m_uiLastInstanceNumber = 0;    // instance count at the last automatic naming
};

// Replaces a counted link: references the new node, releases the old one.
template <class T>
inline void OvSetCountedLink(T*& rpLink, T* pNode)
{
    if (rpLink == pNode)
        return;
    if (pNode)
        pNode->AddRef();
    T* pOld = rpLink;
    rpLink = pNode;
    OvNodeBase::Release(pOld);
}
