#pragma once
// OvDefProjectNode ('OVPD'): one loaded project, or the checkpoint being
// written. It records which nodes belong to the project: the definition images
// it uses, its definitions and its instances, plus the nodes that took the load
// mark during the current load. Membership decides what the project writes and
// what its reset and teardown touch.
//
// Ownership: the project manager lists each project; the three membership lists
// and the written list hold a reference on every entry; the load-mark list holds
// plain pointers (its nodes are members, or "Batch" nodes that keep their mark).
// Thread: the loading thread during a load, the main thread otherwise; one
// thread at a time. Errors: registration answers 0 when nothing was added.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvPtrArray.h"
#include "world/OvNodeRefArray.h"

class OvManagerBase;
class OvSgNode;
class OvXmlDocument;

// Base flag bit 19, cleared whenever a project takes a node.
inline constexpr uint32_t Bnf_ProjectClearedBit19 = 0x00080000u;
// Base flag bits the file decides when an entry is applied again: Enabled,
// ActiveRender, ActiveUpdate, 25, 26, Paused.
inline constexpr uint32_t OV_PROJECT_FILE_BASE_BITS = 0x16000181u;
// Extension bits the file decides: DisableUpdate, DisableRender.
inline constexpr uint32_t OV_PROJECT_FILE_EXT_BITS = 0x00300000u;

class OvDefProjectNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefProjectNode)

public:
    OvDefProjectNode();
    ~OvDefProjectNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Unlinks every instance (last first) with its subtree, releases the lists
    // (the load-mark list stays), then the definition base's teardown.
    void DeleteRuntimeData() override;

    uint32_t AppendInstance(OvNodeBase* pNode) { return m_Instances.Append(pNode); }
    // Appends the node, then its first child's subtree and its next sibling's,
    // without checks or flag changes.
    void AddInstanceSubtree(OvSgNode* pNode);
    void AddDefinitionSubtree(OvDefNode* pNode);
    // Takes a member out (recursive: its children first); the node keeps
    // Seralise. 1 when removed.
    int RemoveNode(OvNodeBase* pNode, int bRecursive);
    // A member: a definition, instance or file node of the project, or a node one
    // of its file nodes holds.
    bool Holds(OvNodeBase* pNode);
    // --- Writing (one entry each; 1 when written, 0 when skipped) -----------------------
    int WriteDefinitionEntry(OvAttribute* pRoot, OvDefNode* pDef);
    int WriteManagerEntry(OvAttribute* pRoot, OvManagerBase* pManager);
    int WriteInstanceEntry(OvAttribute* pRoot, OvSgNode* pInstance, int iMode);
    // The scene walk, then the instances no scene reached.
    void WriteInstances(OvXmlDocument* pDocument, int iMode);
    void WriteSceneSubtree(OvXmlDocument* pDocument, OvSgNode* pNode, uint32_t* puiCounter, int iMode);

    // Records a node that took the load mark.
    void AddLoadMark(OvNodeBase* pNode) { m_LoadMarks.Append(pNode); }

    uint32_t m_uiMasterProject = 0;  // "Master_Project": recursive instance registration takes subtrees
    OvNodeRefArray m_FileNodes;      // OvDefFileNode
    OvNodeRefArray m_Definitions;
    OvNodeRefArray m_Instances;
    OvNodeRefArray m_Written;  // filled only while the project is written
    OvPtrArray m_LoadMarks;    // plain pointers, grow step 1
};

// Registers a node with a project; 1 when it joined one of the project's lists.
int ResolveNameConflicts(OvDefProjectNode* pProject, OvNodeBase* pNode, int bRecursive);
// Marks and registers an instance tree: the node, its first child's tree and its
// next sibling's tree.
void AddNodeTreeToProject(OvDefProjectNode* pProject, OvSgNode* pNode);
// Writes the project into the document under the root "OrvaneKilnProject":
// file nodes, definitions, instances (scene walk, then the rest), the shadow
// manager's entry. Mode 0 persistent attributes, 1 save state (a checkpoint).
void ProjectWriteAttributes(OvDefProjectNode* pProject, OvXmlDocument* pDocument, int iMode);
// The texts that membership tests: "Batch" anywhere, any case.
bool OvIsBatchName(const char* pcName);
