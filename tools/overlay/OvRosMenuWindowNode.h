#pragma once
// OvRosMenuWindowNode ('ORMN'): the overlay's menu window, "OvROS: Menu". It
// shows the child entries of its menu's root as lines of text, sizes itself
// every frame to fit their labels (16 pixels a line, plus the title row and the
// bottom frame row), and highlights the line under the pointer. Entries in
// whose command word bit 1 (the state bit) is set print in light blue.
//
// Ownership: reference counted; the overlay manager makes and holds it. The
// window owns its menu and so every entry. Thread: main thread only. Errors:
// none; a disabled window draws nothing.
#include <cstdint>

#include "core/OvMenu.h"
#include "tools/overlay/OvRosSgWindowNode.h"

class OvRosMenuWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosMenuWindowNode)
public:
    ~OvRosMenuWindowNode() override = default;
    void Update() override {}
    void DrawContents() override;

    // A label's width in font pixels: control bytes add nothing, a space 8, any
    // other byte its glyph's advance.
    static int32_t MeasureLabel(const char* pcLabel);

    // The root entry (entry 0 of the menu's registry) holds the lines.
    OvMenu m_Menu;
};
