#pragma once
// OvCutSceneItem: one useful definition of a cut-scene file, turned into what the
// cut-scene does with it: the instance made from the definition (detached until
// the cut-scene starts), the node it hangs under while the cut-scene plays, the
// node the item's actors' parents move under, and the node state it changed at
// build time together with what it saved to restore it.
//
// Ownership: a plain record owned by its OvDefAnimationCutSceneNode, made with it
// and destroyed with its runtime data. Every node the item names is held by a
// counted reference (also the scene nodes, actors and anchors, so a node deleted
// while the cut-scene is loaded never leaves a dangling pointer here).
// Thread: main thread. Errors: none; what cannot be found is skipped.
#include <cstdint>
#include <vector>

#include "core/OvMatrix44.h"

class OvDefAnimationCutSceneNode;
class OvDefNode;
class OvSgNode;

class OvCutSceneItem
{
public:
    OvCutSceneItem() = default;
    ~OvCutSceneItem();
    OvCutSceneItem(const OvCutSceneItem&) = delete;
    OvCutSceneItem& operator=(const OvCutSceneItem&) = delete;

    // Makes the instance of the definition, with its child instances, without a
    // parent, and holds the four nodes.
    void Init(OvDefNode* pDef, OvSgNode* pTarget, OvSgNode* pPlacement);
    // Saves and prepares the animator's parent entity and its channel-driven
    // transforms, and collects the actors below the animator's parent.
    void CollectSceneNodes(OvSgNode* pAnimator);
    // Takes the actors out of play and attaches the instance.
    void Start(OvDefAnimationCutSceneNode* pCutScene);
    // Hands the camera over, settles or resets the animated transforms, restores
    // the saved state, returns the actors and detaches the instance.
    void End(int bReset);

    OvDefNode* m_Def = nullptr;        // counted
    OvSgNode* m_Instance = nullptr;    // counted
    OvSgNode* m_Target = nullptr;      // counted
    OvSgNode* m_Placement = nullptr;   // counted, may be null
    // Parallel: entry i of each describes m_SceneNodes[i].
    std::vector<uint32_t> m_SavedBaseFlags;
    std::vector<int32_t> m_SavedInherit;
    std::vector<OvMatrix44> m_SavedLocalMatrices;
    std::vector<OvSgNode*> m_SceneNodes;    // counted
    std::vector<OvSgNode*> m_ActorAnchors;  // counted: per actor the parent of its parent, this run
    std::vector<OvSgNode*> m_Actors;        // counted

private:
    void SaveNode(OvSgNode* pNode);
};
