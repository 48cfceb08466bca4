#pragma once
// OvDefTimeLineEvent_AnimationCutScene ('OE21') and
// OvSgTimeLineEvent_AnimationCutScene ('OE22'): a timeline event with start and
// end messages that plays a cut-scene file through the cut-scene manager: it
// loads the cut-scene when its file name is edited (taking its length), starts it
// with the player view on the default camera and any camera shake cancelled, and
// stops it at its end (props frozen or reset); its Duration is forced to the
// cut-scene's length once it starts.
//
// Ownership: reference counted; listed by the timeline manager. The root and the
// held cut-scene are counted references. Thread: main thread. Errors: nothing is
// reported; a cut-scene that does not load leaves the lengths as they are.
#include <cstdint>

#include "core/OvString.h"
#include "logic/OvDefTimeLineEventNode.h"
#include "logic/OvSgTimeLineEventNode.h"

class OvDefAnimationCutSceneNode;

class OvDefTimeLineEvent_AnimationCutScene : public OvDefTimeLineEventNode
{
    OV_DECLARE_NODE_CLASS(OvDefTimeLineEvent_AnimationCutScene)
public:
    OvDefTimeLineEvent_AnimationCutScene() { SetDuration(2.0f); }
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgTimeLineEvent_AnimationCutScene : public OvSgTimeLineEventNode
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_AnimationCutScene)
public:
    ~OvSgTimeLineEvent_AnimationCutScene() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Stops the cut-scene (reset), then leaves the definition as every event does.
    void DeleteRuntimeData() override;
    // Stops the cut-scene (reset), inactive, then the message event's reset.
    int Reset(OvMessage* pMessage) override;
    // "CutSceneFilename", "Duration", "LoopCount".
    void OnAttributeEdited(OvAttribute* pAttribute) override;
    void OnStart() override;
    void OnEnd() override;

    OvString CutSceneFilename;
    float m_fAnimDuration = 0.0f;               // seconds: the cut-scene's length
    uint32_t m_uiFreezePropsOnEnd = 1;          // bit 0: props keep the last pose at the end
    OvNodeBase* m_pRoot = nullptr;              // counted: "RootNodeToPlayRelativeTo"
    float m_fLoopCount = 1.0f;
    OvDefAnimationCutSceneNode* m_pHeld = nullptr;   // counted while its length is read

private:
    OvSgNode* GetRoot() const;
    void StopCutScene(int bReset);
};
