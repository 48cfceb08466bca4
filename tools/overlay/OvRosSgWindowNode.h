#pragma once
// OvRosSgWindowNode ('ORWN'): the base of every debug overlay window. Each is a
// real window node with its own rectangle on the screen; inside it, 2D drawing
// uses local units in which the window spans 0..W by 0..H (the window manager's
// screen size), y down. The base draws the frame from overlay font glyphs (title
// row with the name and a close box, edges, corners, a resize grip), fills the
// background, offers a status line and a gradient bar, moves the window by its
// title band and resizes it from its right and bottom bands with the mouse,
// keeps a wheel-driven scroll offset, and forwards render, update and mouse
// events to its child elements.
//
// Ownership: reference counted; the overlay manager makes and holds its windows.
// A window owns its child elements and deletes them when it goes. Thread: main
// thread only. Errors: none reported; without an overlay manager, debug-draw
// manager or prim manager nothing is drawn.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "render/gl/OvSgWindowNode.h"

class OvInputDevice;
class OvMouse;

// A child element: a node with an enabled bit, a rectangle in the owning
// window's local units, and render, update and mouse operations taking the
// local pointer position.
class OvRosWindowElement
{
public:
    virtual ~OvRosWindowElement() = default;
    virtual void Render() {}
    virtual void Update() {}
    virtual void OnMouseDown(const float* pfLocal) {}
    virtual void OnMouseDrag(const float* pfLocal) {}
    virtual void OnMouseUp(const float* pfLocal) {}
    uint32_t m_uiFlags = 1;   // bit 0 enabled
    float m_afRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Glyph codes of the frame, background and meters.
inline constexpr uint8_t OV_ROS_GLYPH_TITLE_LEFT = 0x80;
inline constexpr uint8_t OV_ROS_GLYPH_TITLE_MIDDLE = 0x81;
inline constexpr uint8_t OV_ROS_GLYPH_TITLE_RIGHT = 0x82;
inline constexpr uint8_t OV_ROS_GLYPH_CLOSE = 0x83;
inline constexpr uint8_t OV_ROS_GLYPH_CORNER_BOTTOM_LEFT = 0x90;
inline constexpr uint8_t OV_ROS_GLYPH_EDGE_BOTTOM = 0x91;
inline constexpr uint8_t OV_ROS_GLYPH_EDGE_LEFT = 0x93;
inline constexpr uint8_t OV_ROS_GLYPH_EDGE_RIGHT = 0x94;
inline constexpr uint8_t OV_ROS_GLYPH_GRIP = 0x95;
inline constexpr uint8_t OV_ROS_GLYPH_CURSOR = 0xA0;
inline constexpr uint8_t OV_ROS_GLYPH_BLOCK_BLACK = 0xA9;
inline constexpr uint8_t OV_ROS_GLYPH_BACKGROUND = 0xAA;
// Drag state bits.
inline constexpr uint32_t OV_ROS_DRAG_MOVE = 1;
inline constexpr uint32_t OV_ROS_DRAG_HEIGHT = 2;
inline constexpr uint32_t OV_ROS_DRAG_WIDTH = 4;
// The grab bands and the smallest size, in screen units.
inline constexpr float OV_ROS_GRAB_BAND = 16.0f;
inline constexpr float OV_ROS_MIN_WINDOW_SIZE = 64.0f;

// True when the point lies in the rectangle (x, y, w, h), edges included; a
// negative extent spans from start + extent to start.
bool OvRosRectContains(const float* pfRect, float fX, float fY);

class OvRosSgWindowNode : public OvSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgWindowNode)
public:
    OvRosSgWindowNode();
    ~OvRosSgWindowNode() override;

    // Calls the update of every child element; the plain window's update does not run.
    void Update() override;
    virtual int IsOverlayWindow() const { return 1; }
    // The contents hook: background, children, frame with the title.
    void UpdateOverlayContent() override { DrawContents(); }
    virtual void DrawContents();
    virtual void RenderChildren();
    virtual void OnMouseDown(OvMouse* pMouse);
    virtual void OnMouseDrag(OvMouse* pMouse);
    virtual void OnMouseUp(OvMouse* pMouse);
    virtual void OnSecondaryClick(OvMouse* pMouse) {}
    virtual void OnTertiaryClick(OvMouse* pMouse) {}
    virtual void Scroll(float fDelta);
    // Local = ((W / w)(px - x), (H / h)(py - y)).
    virtual void ScreenToWindow(const float* pfScreen, float* pfLocal) const;

    void DrawFrame(int bWithTitle);
    void DrawBackground(int bFill);
    void DrawGradientBar(const float* pfPoint, float fWidth, float fHeight, uint32_t uiLeft, uint32_t uiRight);
    void DrawStatusLine(const char* pcText);

    // The rectangle in screen units (x, y, w, h).
    const float* GetRect() const { return m_afViewport; }
    void SetRect(float fX, float fY, float fW, float fH) { SetViewport(fX, fY, fW, fH); }
    // White at alpha 255 while Focused, else 128.
    uint32_t GetFrameColour() const;

    // --- Fields, in order ---------------------------------------------------------------------
    OvPtrArray m_ChildElements;                      // OvRosWindowElement*, owned
    OvRosWindowElement* m_pFocusElement = nullptr;   // not owned; never set here
    char m_acHeaderBar[255] = {};
    char m_acBar[255] = {};
    char m_acMeterA[255] = {};
    char m_acMeterB[255] = {};
    float m_CloseBox[4] = {-1.0f, -1.0f, -1.0f, -1.0f};   // local units
    int32_t m_bResizable = 1;
    float m_fBottomGrab = 0.0f;                      // screen units
    float m_fRightGrab = 0.0f;
    float m_fGrabX = 0.0f;
    float m_fGrabY = 0.0f;
    uint32_t m_uiDragFlags = 0;
    float m_fScrollOffset = 0.0f;                    // local units

private:
    // Mouse-down, drag or up of the child elements at the local point.
    void ForwardMouse(const float* pfLocal, void (OvRosWindowElement::*pfnEvent)(const float*));
    void PointerPosition(OvMouse* pMouse, float* pfScreen) const;
};
