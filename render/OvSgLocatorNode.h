#pragma once
// OvSgLocatorNode: the instance of a locator ('OOIN'), a plain transform node.
// In the debug view it draws its axes and its name with its position; the debug
// fly camera can drop it at its own place (OnDebugCommand 40).
//
// Ownership, lifetime and thread: as every transform instance (counted, main
// thread). Errors: nothing is reported.
#include "core/OvSgTransformNode.h"

// The command the fly camera sends to place the edited node at itself.
inline constexpr int OV_LOCATOR_CMD_PLACE_AT_FLY_CAMERA = 40;

// Debug colours, 0xAARRGGBB.
inline constexpr uint32_t OV_LOCATOR_AXIS_COLOUR = 0xFF00C000u;   // green 192
inline constexpr uint32_t OV_LOCATOR_GLYPH_COLOUR = 0xFFFFFFFFu;
inline constexpr uint32_t OV_LOCATOR_TEXT_COLOUR = 0x80FF80C0u;
inline constexpr char OV_LOCATOR_GLYPH = char(234);

class OvSgLocatorNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgLocatorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Three axis lines through the world position (each axis row long both ways),
    // the glyph (mode 4) and "\n<name>:(x,y,z)" (mode 3) at the position. The
    // debug flag stays set: a locator draws every frame while it is on.
    void DebugRender() override;
    void HandleEditorCommand(int iCommand) override { OnDebugCommand(iCommand); }
    void OnEditorKey(int32_t iKey) override { OnDebugCommand(iKey); }

    // Code 40: the locator takes the camera manager's override camera's world
    // placement, converted to its parent's space (Translate and Rotation, then
    // OnAttributesChanged). Any other code, or no override camera, changes nothing.
    void OnDebugCommand(int iCode);
};
