#pragma once
// Stand-in: the follow camera controller and the actor camera, until the issue
// of the follow camera and the actor camera replaces this file and
// OvAdventureGameCameraStandIns.cpp. The controller classes exist with their
// class ids and records (so the manager can make, place and reset its
// controller), but the controller does nothing; the manager's camera
// operations (in the .cpp) only record their calls (RecordStandIn), and SetCameraTargetActor keeps the
// target.
//
// Ownership: counted scene-graph and definition nodes. Thread: main thread.
// Errors: none.
#include "core/OvDefNode.h"
#include "core/OvSgNode.h"

class OvDefAdventureGame_CameraController : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAdventureGame_CameraController)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new OvSgAdventureGame_CameraController with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgAdventureGame_CameraController : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgAdventureGame_CameraController)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
};
