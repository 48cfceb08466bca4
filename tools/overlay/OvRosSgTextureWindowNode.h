#pragma once
// OvRosSgTextureWindowNode ('ORTX'): the overlay's texture browser, "OvROS:
// Textures". It shows every texture of the texture manager's definition list,
// either as a grid of 88 x 88 thumbnails (selection -1, status line "All
// Textures") or one texture enlarged (selection k, the k-th texture of the list)
// with "name(WxH)format" on the status line. The primary button steps forward
// (a press that starts no move or resize), the secondary button steps back, the
// middle button returns to the grid and a wheel step down opens the next
// texture. Cube maps are never drawn. Textures are drawn with a per-frame copy
// of "Ov_Material_OvROS_Tex2D" whose alpha blending follows the browser's flag;
// the A key toggles the flag while some overlay window is held by the mouse.
//
// Ownership: reference counted; the overlay manager makes and holds it. It
// holds a reference on the texture it is visiting only while drawing. Thread:
// main thread only. Errors: none; a selection past the end of the list returns
// to the grid, and without the material nothing but the tint, status line and
// frame is drawn.
#include <cstdint>

#include "core/OvString.h"
#include "tools/overlay/OvRosSgWindowNode.h"

class OvDefNode;
class OvDefTextureNode;

// The A key's usage code.
inline constexpr uint32_t OV_ROS_KEY_A = 4;
// Texture format flag: texture coordinates count in texels.
inline constexpr uint32_t OV_ROS_TEXEL_COORDINATES = 0x800u;

class OvRosSgTextureWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgTextureWindowNode)
public:
    ~OvRosSgTextureWindowNode() override;

    void Update() override;
    void DrawContents() override;
    void OnMouseDown(OvMouse* pMouse) override;
    void OnSecondaryClick(OvMouse* pMouse) override;
    void OnTertiaryClick(OvMouse* pMouse) override;
    void Scroll(float fDelta) override;

    // The texture's position in the list, or -1 when it is not listed.
    void SelectTexture(OvDefTextureNode* pTexture);

    OvString m_StatusText;
    int32_t m_iSelection = -1;
    uint32_t m_uiAlphaBlend = 1;   // bit 0: draw the textures alpha-blended

private:
    // The texture manager's first definition; null without one.
    static OvDefNode* FirstTexture();
    static int32_t CountTextures();
    // A selection below -1 wraps to the last texture (-1 for an empty list).
    void WrapSelection();
    bool IsDragging() const { return m_uiDragFlags != 0; }
};
