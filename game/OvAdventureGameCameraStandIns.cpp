/*
 * Registers the camera controller's definition and instance classes and implements the manager's
 * camera operations. Each class record joins a name, a parent record, a class id and a factory,
 * and both name the adventure-game manager's slot. The definition creates instances through
 * CreateInstance. The camera operations record each call as text, and SetCameraTargetActor also
 * stores its actor in the manager.
 */
#include "game/OvAdventureGameCameraStandIns.h"

#include <string>

#include "core/OV_RTTI.h"
#include "game/OvAdventureGameManager.h"
#include "platform/OvPlayerInputOptions.h"

// Only the addresses of the parent record and the slot are taken here, so the order in which
// static objects are initialised does not matter.
OV_RTTI OvDefAdventureGame_CameraController::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAdventureGame_CameraController",
                                                    &OvDefNode::s_Rtti, OvMakeClassId("OACC"), 0, 0,
                                                    &g_pAdventureGameManagerSlot,
                                                    &OvNewObject<OvDefAdventureGame_CameraController>);
// This id differs from the definition's only in the case of its last letter.
OV_RTTI OvSgAdventureGame_CameraController::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAdventureGame_CameraController",
                                                   &OvSgNode::s_Rtti, OvMakeClassId("OACc"), 0, 0,
                                                   &g_pAdventureGameManagerSlot,
                                                   &OvNewObject<OvSgAdventureGame_CameraController>);

void OvDefAdventureGame_CameraController::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icons belong to the static class record, so they are shared by all nodes of the class
    // and each declaration writes the same values again.
    s_Rtti.m_pcIcon = "Icons/OvCameraNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvCameraNode.bmp";
}

OvSgNode* OvDefAdventureGame_CameraController::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                              int bWithChildren)
{
    auto* pInstance = new OvSgAdventureGame_CameraController;
    // This is the caller's reference. Taking it before Instantiate means a temporary reference
    // released in there cannot drop the count to zero.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    // The instance carries the name it was asked for, not the definition's.
    if (pcName)
        pInstance->SetName(pcName);
    return pInstance;
}

void OvSgAdventureGame_CameraController::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvCameraNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvCameraNode.bmp";
}

// Stand-in: the manager's camera operations, until the actor camera lands.

void OvAdventureGameManager::UpdateFollowCamera()
{
    RecordStandIn("UpdateFollowCamera()");
}

void OvAdventureGameManager::SnapCamera(int32_t bSnap)
{
    RecordStandIn("SnapCamera(" + std::to_string(bSnap) + ")");
}

void OvAdventureGameManager::FadeActorsNearCamera()
{
    RecordStandIn("FadeActorsNearCamera()");
}

void OvAdventureGameManager::SetCameraTargetActor(OvSgActorNode* pActor)
{
    RecordStandIn(pActor ? "SetCameraTargetActor(actor)" : "SetCameraTargetActor(null)");
    // Null is stored too, which clears the target.
    m_pCameraTargetActor = pActor;
}

void OvAdventureGameManager::LockActorCamera()
{
    RecordStandIn("LockActorCamera()");
}

void OvAdventureGameManager::FreeActorCamera()
{
    RecordStandIn("FreeActorCamera()");
}
