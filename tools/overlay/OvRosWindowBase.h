#pragma once
// OvRosWindowBase: the root of the tweaker's small window toolkit. Its windows
// and widgets are plain objects (not nodes) that live in the overlay's own 3D
// scene "OvROSScene": each frame they hit-test the mouse pointer projected into
// that scene (OvRosPointer) and draw themselves through the prim manager under
// their transform. In that scene +y is up and +x points to the viewer's left,
// so text advances towards -x.
//
// Ownership: a window owns its children (deleted with it). Pointers handed out
// stay valid for the owner's life. Thread: main thread only (the scene update
// and the overlay window's render pass). Errors: none reported; a null title,
// name or value text draws as "", and drawing with no prim manager or overlay
// draws nothing.
#include <cstdint>

#include "core/OvMatrix44.h"
#include "core/OvPtrArray.h"
#include "core/OvString.h"
#include "core/OvVector4.h"

class OvInputDevice;

// State flag bits.
inline constexpr uint32_t OV_ROS_WB_HOVER = 0x01u;
inline constexpr uint32_t OV_ROS_WB_VISIBLE = 0x02u;
inline constexpr uint32_t OV_ROS_WB_SELECTED = 0x04u;
inline constexpr uint32_t OV_ROS_WB_TITLE = 0x10u;
inline constexpr uint32_t OV_ROS_WB_DRAGGING = 0x20u;

// The mouse pointer in the overlay scene (x, y, z, 0): written by the tweaker
// node's render, read by every hit test of the next update. Starts at zero.
extern OvVector4 OvRosPointer;

// A rectangle in local units: x0 to x0 + width, and y0 - height to y0 (the
// top edge is y0; the height extends downwards).
struct OvRosRect
{
    float x0 = -100.0f;
    float y0 = 600.0f;
    float width = 200.0f;
    float height = 1200.0f;
};

// Whether OvRosPointer, taken relative to (fOriginX, fOriginY), lies in the
// rectangle. Bounds are inclusive; a negative width or height covers the same
// area as its positive mirror; z is not tested.
bool OvRosHitTest(const OvRosRect& rRect, float fOriginX, float fOriginY);

// The first mouse of the input manager, or null.
OvInputDevice* OvRosGetMouse();

// Draws text as 16 x 16 unit glyph quads in the current prim transform, from
// pPen when given (else from rStart), advancing towards -x; a newline returns
// to rStart's x one line (16 units) lower. The pen where drawing stopped is
// written back into pPen. Glyphs go out in batches of at most 256 with the
// overlay's 3D font material on the overlay list.
void OvRosDrawText(uint32_t uiColour, const OvVector4& rStart, const char* pcText, OvVector4* pPen);

class OvRosWindowBase : public OvOwnedObject
{
public:
    OvRosWindowBase();
    ~OvRosWindowBase() override;
    OvRosWindowBase(const OvRosWindowBase&) = delete;
    OvRosWindowBase& operator=(const OvRosWindowBase&) = delete;

    // A command from a child: 1 hides the overlay window "OvROSWindow", 2 goes
    // to OnUserCommand; others do nothing.
    virtual int OnCommand(OvRosWindowBase* pSender, int32_t iFromWidget, int32_t iCommand);
    // Pointer input, once a frame: hover, selection and dragging.
    virtual void Update();
    virtual int OnUserCommand(OvRosWindowBase* pSender, int32_t iFromWidget, int32_t iCommand) { return 0; }
    virtual void SetSelected(bool bOn);
    virtual void SetHover(bool bOn);
    // The title only.
    virtual void Draw();

    // The same drawing as OvRosDrawText; the window is not used.
    void DrawText(uint32_t uiColour, const OvVector4& rStart, const char* pcText, OvVector4* pPen);

    void SetTitle(const char* pcTitle) { m_Title = pcTitle; }
    OvVector4 GetPosition() const { return {m_Transform.m[3][0], m_Transform.m[3][1], m_Transform.m[3][2], 0.0f}; }
    void SetPosition(float fX, float fY, float fZ)
    {
        m_Transform.m[3][0] = fX;
        m_Transform.m[3][1] = fY;
        m_Transform.m[3][2] = fZ;
    }
    uint32_t GetChildCount() const { return m_Children.GetCount(); }
    OvRosWindowBase* GetChild(uint32_t i) const { return static_cast<OvRosWindowBase*>(m_Children.Get(i)); }
    // Appends a child the window then owns.
    void AddChild(OvRosWindowBase* pChild) { m_Children.Append(static_cast<OvOwnedObject*>(pChild)); }
    bool HasFlag(uint32_t uiFlag) const { return (m_uiFlags & uiFlag) != 0; }

    // Fields, in the toolkit's order.
    OvPtrArray m_Children;                       // OvRosWindowBase*, owned, grow step 1
    uint32_t m_uiFlags = OV_ROS_WB_VISIBLE | OV_ROS_WB_TITLE;
    OvVector4 m_DragOffset;                      // position - pointer at the press, z and w 0
    uint32_t m_uiSelectedColour = 0xFFFFFFFFu;
    uint32_t m_uiHoverColour = 0x80CFFFCFu;
    uint32_t m_uiNormalColour = 0x80FFFFFFu;
    uint32_t m_uiCurrentColour = 0x80FFFFFFu;
    OvMatrix44 m_Transform;                      // row 3: the position
    uint32_t m_uiTitleColour = 0xFFFFFFFFu;
    float m_fBorderWidth = 5.0f;
    float m_fBorderHeight = 5.0f;
    OvRosRect m_Rect;
    OvString m_Title{"Unnamed"};

protected:
    // The title at (-x0 - 5, y0 - 2.5, -0.001) when visible with the title bit set.
    void DrawTitle();
    // The colour of the state: selected, else hover, else normal.
    template <class T>
    T PickByState(const T& rNormal, const T& rHover, const T& rSelected) const
    {
        if (HasFlag(OV_ROS_WB_SELECTED))
            return rSelected;
        return HasFlag(OV_ROS_WB_HOVER) ? rHover : rNormal;
    }
};
