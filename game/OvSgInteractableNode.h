#pragma once
// OvDefInteractableNode ('OIAD') and OvSgInteractableNode ('OIAS'): a thing in
// the level an actor can examine, climb, push, pick up, jump, talk to, use,
// read a fact from or collect. The instance sits below the entity that shows
// the thing, keeps an interaction frame in that entity's local space (facing
// axis and focus point) and answers the field-of-view, distance and pointer
// tests with which the interactables manager lists an actor's candidates. The
// definition carries the interaction type, the "Interact" and "Use" event
// messages and the glow colour.
//
// Ownership: both kinds are reference counted and listed by the interactables
// manager. The instance does not reference its entity (an ancestor, found at
// every PostReset and followed only while it is still above the instance); it
// holds counted references on its message recipients, its
// "GlowShapeOverride" and, while a shrink runs, its callback script node.
// Leaving the tree or being destroyed takes the instance out of every actor's
// candidate arrays, so they never hold a dangling pointer.
// Thread: main thread. Errors: nothing is reported by the nodes; a node without
// an entity, or whose entity's world matrix has no inverse, fails every test.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"
#include "core/OvVector3.h"
#include "core/OvfRGBA.h"
#include "logic/OvEventMessage.h"
#include "script/OvScriptGameServices.h"
#include "script/OvScriptPropServices.h"

class OvSgEntityNode;
class OvSgTransformNode;

// "Interact_Type" values.
enum : uint32_t
{
    OV_INTERACT_NONE = 0,
    OV_INTERACT_EXAMINE = 1,
    OV_INTERACT_CLIMB = 2,
    OV_INTERACT_PUSH = 3,
    OV_INTERACT_PICK_UP = 4,
    OV_INTERACT_JUMP = 5,
    OV_INTERACT_TALK = 6,
    OV_INTERACT_USE = 7,
    OV_INTERACT_FACT = 8,
    OV_INTERACT_COLLECT = 9,
};

// The node commands of 'OIAS' (the editor's "Test use" and "Test interact").
inline constexpr uint16_t OV_INTERACTABLE_CMD_USE = 0;
inline constexpr uint16_t OV_INTERACTABLE_CMD_INTERACT = 1;

// Reach used when "Distance" is 0 or less (m).
inline constexpr float OV_INTERACTABLE_DEFAULT_REACH = 2.5f;
// Length of the "ScaleDownOff" shrink (s of game time).
inline constexpr float OV_INTERACTABLE_SHRINK_SECONDS = 0.5f;

class OvDefInteractableNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefInteractableNode)

public:
    // Both messages go to the children as "LUA" "FUNCTION".
    OvDefInteractableNode();
    ~OvDefInteractableNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // Names from the editor's indices, then the class attributes.
    void WriteAttributes(OvAttribute* pTree, int bStateOnly) override;
    // The class attributes, then the indices and handlers from the names.
    void ReadAttributes(OvAttribute* pTree) override;
    // Fills the four drop-down lists of the two messages from the registry.
    void FillEditorEnums();
    void PrepareEditorAttributes() override { FillEditorEnums(); }
    // A new instance with one reference for the caller: the messages' recipients
    // (and texts when set) and "OnlyGlowTopEntity" copied.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t Interact_Type = OV_INTERACT_USE;
    OvDefEventMessage m_InteractMessage;
    OvDefEventMessage m_UseMessage;
    OvfRGBA HighlightColour{0.0f, 0.2f, 0.8f, 1.0f};
    uint32_t OnlyGlowTopEntity = 0;
};

class OvSgInteractableNode : public OvSgNode, public OvScriptInteractableOps
{
    OV_DECLARE_NODE_CLASS(OvSgInteractableNode)

public:
    OvSgInteractableNode();
    // Leaves the actors' candidate arrays; releases what it holds.
    ~OvSgInteractableNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    // A "Distance" of exactly 5.0 in data reads as -1.0 (the default reach).
    void ReadAttributes(OvAttribute* pTree) override;
    // Stops a shrink where it is (nothing fires) and drops the callback node;
    // then the scene node's reset.
    int Reset(OvMessage* pMessage) override;
    // Finds the entity and computes the frame.
    void PostReset() override;
    void DebugRender() override;
    // The frame, then a step of the shrink.
    void Update() override;
    // "FOV" wrapped into [0, 360], then the frame.
    void OnAttributesChanged(int iReason) override;
    // Commands 0 (use) and 1 (interact) of this class (flagged command, kind 4,
    // the class id 'OIAS' in the integer parameter), ignored while the clock is
    // frozen; everything else goes to the scene node.
    void HandleMessage(OvMessage* pMessage) override;
    // Leaves the actors' candidate arrays (the next Update lists it again if it
    // is still a candidate).
    void OnRemovingFromTree() override;

    // --- Interaction -----------------------------------------------------------------------
    // The definition's "Interact_Type"; 0 without a definition.
    uint32_t GetInteractType() const;
    const OvDefInteractableNode* GetInteractableDef() const;
    // Recomputes m_InteractFrame from the entity; nothing without one.
    void UpdateInteractFrame();
    // The horizontal angle between the facing axis and the actor is at most half "FOV".
    bool IsWithinFieldOfView(OvSgTransformNode* pActor) const;
    // Within "Height" vertically and the reach horizontally (both inclusive).
    bool IsWithinDistance(OvSgTransformNode* pActor) const;
    // The pointer lies strictly inside the screen rectangle of the entity's box
    // as the active camera projects it.
    bool IsUnderPointer() const;
    // The focus point in world space (frame origin x the entity's world matrix of
    // the given buffer); false without a frame.
    bool GetWorldFocusPoint(OvVector3* pPoint, uint32_t uiBuffer) const;
    bool HasFrame() const { return GetEntity() && m_bFrameValid; }
    // The entity, while it is still above this node (null once either left the
    // tree, so a stale pointer is never followed).
    OvSgEntityNode* GetEntity() const;
    // The node that glows for the object: "GlowShapeOverride" when set.
    OvSgNode* GetGlowShapeOverride() const;

    // --- Messages --------------------------------------------------------------------------
    void SendInteractMessage();
    void SendUseMessage();

    // --- Script methods --------------------------------------------------------------------
    void ScaleDownOff(OvSgTransformNode* pTarget) override;
    void SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;
    void FireCallback();
    bool IsShrinking() const { return m_fScaleDownTime != 0.0f; }

    // --- Fields ------------------------------------------------------------------------------
    OvSgEntityNode* m_pEntity = nullptr;      // no reference; found at PostReset
    OvMatrix44 m_InteractFrame;               // entity-local: Z row facing, origin row focus point
    bool m_bFrameValid = false;               // false while the entity's world matrix has no inverse
    float FOV = 360.0f;                       // degrees, full opening angle, kept in [0, 360]
    float FOV_angle = 0.0f;                   // degrees about the entity's local Y
    float Distance = -1.0f;                   // m; 0 or less: 2.5
    float Height = 2.0f;                      // m
    OvVector3 Translation;                    // focus offset, entity-local units
    OvSgEventMessage m_InteractMessage;
    OvSgEventMessage m_UseMessage;
    float m_fScaleDownTime = 0.0f;            // s left of the shrink; 0 idle
    OvVector3 m_vScaleDownTarget;             // entity-parent space, w 0
    OvMatrix44 m_ScaleDownSavedMatrix;
    OvScriptNodeRef m_CallbackScript;         // counted
    OvString m_CallbackFunction;
    uint32_t OnlyGlowTopEntity = 0;
    OvNodeBase* GlowShapeOverride = nullptr;  // counted, an OvSgEntityNode
    OvVector3 LookAtOffset;

private:
    void SendMessagePart(OvSgEventMessage OvSgInteractableNode::*pInstancePart,
                         OvDefEventMessage OvDefInteractableNode::*pDefPart);
    void ForgetInCandidateLists();
};

// "FOV" folded into [0, 360] as repeated steps of 360 would fold it (720 -> 360,
// 361 -> 1, -30 -> 330); a value that is not a number becomes 360.
float OvWrapInteractableFov(float fDegrees);
