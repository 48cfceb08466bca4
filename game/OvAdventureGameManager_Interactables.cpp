// The actors' questions about interactables, answered by the interactables
// manager and the interactable nodes.
#include "core/OvFrameBufferIndex.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGame_InteractablesManager.h"
#include "game/OvSgInteractableNode.h"

namespace
{
// Every query below that takes an object goes through this cast. It gives null for a null pointer
// and for nodes that aren't interactable, so actors may ask about any node without checking its
// kind first.
OvSgInteractableNode* AsInteractable(OvNodeBase* pObject)
{
    return dynamic_cast<OvSgInteractableNode*>(pObject);
}
}  // namespace

bool OvAdventureGameManager::IsInteractables2dMode()
{
    const OvAdventureGame_InteractablesManager* pManager = OvAdventureGame_InteractablesManager::Get();
    return pManager && pManager->Is2dMode();
}

bool OvAdventureGameManager::IsInteractablesHighlighting()
{
    const OvAdventureGame_InteractablesManager* pManager = OvAdventureGame_InteractablesManager::Get();
    return pManager && pManager->IsHighlighting();
}

bool OvAdventureGameManager::HasInteractMessage(OvNodeBase* pObject)
{
    const OvSgInteractableNode* pInteractable = AsInteractable(pObject);
    // An interactable may have no definition, so both steps are tested before the message is read.
    const OvDefInteractableNode* pDef = pInteractable ? pInteractable->GetInteractableDef() : nullptr;
    return pDef && pDef->m_InteractMessage.m_uiDestination != OV_EVENT_DEST_NONE;
}

void OvAdventureGameManager::SendInteractMessage(OvNodeBase* pObject)
{
    // Doesn't ask HasInteractMessage first; the node itself deals with a message that has no
    // destination.
    if (OvSgInteractableNode* pInteractable = AsInteractable(pObject))
        pInteractable->SendInteractMessage();
}

bool OvAdventureGameManager::GetInteractType(OvNodeBase* pObject, uint32_t* puiType)
{
    const OvSgInteractableNode* pInteractable = AsInteractable(pObject);
    // A definition is required as well as the right kind of node. On false, *puiType keeps its old
    // value.
    if (!pInteractable || !pInteractable->GetInteractableDef())
        return false;
    // Pass null to learn only whether the object has a type at all.
    if (puiType)
        *puiType = pInteractable->GetInteractType();
    return true;
}

OvSgNode* OvAdventureGameManager::GetHighlightNode(OvNodeBase* pObject)
{
    const OvSgInteractableNode* pInteractable = AsInteractable(pObject);
    // Null means either no override or no interactable.
    return pInteractable ? pInteractable->GetGlowShapeOverride() : nullptr;
}

bool OvAdventureGameManager::GetFocusPoint(OvNodeBase* pObject, OvVector3* pPoint)
{
    // The actor measures against the camera of the completed frame; so does the point.
    const OvSgInteractableNode* pInteractable = AsInteractable(pObject);
    // The XOR flips the lowest bit to pick the other buffer: index 0 reads 1, and index 1 reads 0.
    // For a node that isn't interactable the call is skipped and pPoint stays untouched.
    return pInteractable && pInteractable->GetWorldFocusPoint(pPoint, FrameBufferIndex.load() ^ 1u);
}

bool OvAdventureGameManager::GetHighlightColour(OvNodeBase* pObject, float* pfRGBA)
{
    const OvSgInteractableNode* pInteractable = AsInteractable(pObject);
    const OvDefInteractableNode* pDef = pInteractable ? pInteractable->GetInteractableDef() : nullptr;
    if (!pDef)
        return false;
    // pfRGBA must have room for four floats, in the order red, green, blue, alpha. They are
    // written only on success, so a caller can preset a fallback colour.
    pfRGBA[0] = pDef->HighlightColour.r;
    pfRGBA[1] = pDef->HighlightColour.g;
    pfRGBA[2] = pDef->HighlightColour.b;
    pfRGBA[3] = pDef->HighlightColour.a;
    return true;
}

OvVector3 OvAdventureGameManager::GetLookAtOffset(OvNodeBase* pObject)
{
    const OvSgInteractableNode* pInteractable = AsInteractable(pObject);
    // A default-built vector stands for "no interactable"; the caller gets no separate sign of
    // failure.
    return pInteractable ? pInteractable->LookAtOffset : OvVector3();
}
