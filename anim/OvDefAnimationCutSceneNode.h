#pragma once
// OvDefAnimationCutSceneNode ('OCSD'): a loaded cut-scene. It is named by the file
// name of its cut-scene file (a definition image), loads that file once, at once,
// and turns the definitions in it into cut-scene items by their class and by the
// authoring tags in their names ("OV_FORCEEXPORT_", "OV_AREA_", "_Anim_", "::",
// "|", "OV_ANIMATOR_", and "SID_" in audio file names). Stop ends every item.
//
// Ownership: created and named by OvAnimationCutsceneManager, which keeps one
// reference while the cut-scene is loaded. Holds the loaded file and the root by
// counted references and owns its items. Thread: main thread. Errors: nothing is
// reported; a file that does not load makes BuildFromFile answer 0, and whatever
// cannot be found is skipped.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/OvDefNode.h"

class OvCutSceneItem;
class OvDefFileNode;
class OvSgNode;

class OvDefAnimationCutSceneNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimationCutSceneNode)
public:
    OvDefAnimationCutSceneNode();
    // Destroys the items, releases the file and the root.
    ~OvDefAnimationCutSceneNode() override;
    // Declares nothing.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Destroys every item and releases the file, then the definition's part.
    void DeleteRuntimeData() override;

    // Loads the file of the definition's name and makes the items (root may be
    // null). 1 on success, 0 when the file does not load.
    int BuildFromFile(OvSgNode* pRoot);
    // Cameras of the file back to the default camera, every item ended with the
    // flag, the root released. Answers 1.
    virtual int Stop(int bReset);
    float GetDuration() const { return m_fDuration; }
    uint32_t GetItemCount() const { return uint32_t(m_Items.size()); }
    OvCutSceneItem* GetItem(uint32_t i) const { return i < m_Items.size() ? m_Items[i].get() : nullptr; }

    float m_fDuration = 0.0f;          // seconds: the longest stream of the file
    OvDefFileNode* m_File = nullptr;   // counted
    OvSgNode* m_Root = nullptr;        // counted
    std::vector<std::unique_ptr<OvCutSceneItem>> m_Items;

private:
    void AddItem(OvDefNode* pDef, OvSgNode* pTarget, OvSgNode* pPlacement, OvSgNode* pAnimator);
    void BuildExported(OvDefNode* pDef, OvSgNode* pRoot);
    void BuildStream(OvDefNode* pDef, OvSgNode* pRoot);
    void BuildSpeech(OvDefNode* pDef);
    void BuildAnimatorOf(OvDefNode* pDef, OvSgNode* pRoot);
    void ClearItems();
};
