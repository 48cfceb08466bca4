/*
 * Registers a transform node that shows up through debug lines and text, and lets an editor
 * command move it to the debug camera. DebugRender reads the world matrix, while OnDebugCommand
 * goes the other way: it turns a world placement into the node's local Translate and Rotation and
 * then notifies the transform base.
 */
#include "render/OvSgLocatorNode.h"

#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvDebugLineSink.h"
#include "core/OvSgTransformNodeRecord.h"
#include "render/OvDefLocatorNode.h"
#include "render/OvEntityManager.h"
#include "render/OvEntityStandIns.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

// Not stored in images; the size is the transform instance's.
OV_RTTI OvSgLocatorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgLocatorNode", &OvSgTransformNode::s_Rtti,
                                OvMakeClassId("OOIN"), 0, OV_SG_TRANSFORM_NODE_STORED_SIZE,
                                &OvEntityManager::s_pInstance, &OvNewObject<OvSgLocatorNode>);

void OvSgLocatorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icons belong to the shared class record, so an instance of a derived class must not set
    // them here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = OV_LOCATOR_ICON;
    s_Rtti.m_pcIcon2 = OV_LOCATOR_ICON;
}

void OvSgLocatorNode::DebugRender()
{
    const OvMatrix44& world = WorldMatrix();
    const OvVector3 p = world.GetRow(3);
    if (OvDebugLineSink* pSink = GetDebugLineSink())
    {
        for (int iAxis = 0; iAxis < 3; ++iAxis)
        {
            const OvVector3 axis = world.GetRow(iAxis);
            const OvVector3 line[2] = {p - axis, p + axis};
            pSink->DrawLineList(OV_LOCATOR_AXIS_COLOUR, line, 2);
        }
    }
    const char acGlyph[2] = {OV_LOCATOR_GLYPH, 0};
    OvDrawDebugWorldText(OV_LOCATOR_GLYPH_COLOUR, p, 4, acGlyph, 1.0f);
    char acText[512];
    std::snprintf(acText, sizeof(acText), "\n%s:(%2.2f,%2.2f,%2.2f)", GetNameOrDefault(), double(p.x), double(p.y),
                  double(p.z));
    OvDrawDebugWorldText(OV_LOCATOR_TEXT_COLOUR, p, 3, acText, 1.0f);
}

void OvSgLocatorNode::OnDebugCommand(int iCode)
{
    if (iCode != OV_LOCATOR_CMD_PLACE_AT_FLY_CAMERA)
        return;
    OvCameraManager* pManager = OvCameraManager::Get();
    OvSgCameraNode* pFlyCamera = pManager ? pManager->GetDebugCamera() : nullptr;
    if (!pFlyCamera)
        return;
    // A copy, because WorldToLocalMatrix converts its argument in place and the camera's own
    // matrix must stay as it is.
    OvMatrix44 m = pFlyCamera->WorldMatrix();
    WorldToLocalMatrix(m);
    Translate = m.GetRow(3);
    Rotation = m.GetEulerDegrees();
    // Comes after both fields are written, so the base sees the complete new placement.
    OvSgTransformNode::OnAttributesChanged(0);
}
