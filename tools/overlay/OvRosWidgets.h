#pragma once
// The toolkit's widgets: OvRosWidgetBase (a child drawn and updated inside its
// parent window, sending its command to the parent when clicked), and its two
// kinds: OvRosWidgetAttribute (one line showing an attribute, editing u32 and
// f32 values with the wheel while selected, or sending the attribute's command)
// and OvRosWidgetWedge (a round button drawn as a filled disc).
//
// A widget's position is an offset inside its parent, and its rectangle lives
// in the parent's local units.
// Ownership: widgets belong to their parent window; an attribute line does not
// own its attribute, which must outlive it. Thread: main thread only.
#include <cstdint>

#include "tools/overlay/OvRosWindow.h"

class OvAttribute;

// Text colours of an attribute line.
inline constexpr uint32_t OV_ROS_LINE_ACTIVE = 0xFFFF0000u;
inline constexpr uint32_t OV_ROS_LINE_HOVER = 0xFFFFFFFFu;
// Idle lines are dark and opaque: the panel is half white over the scene, so it
// reads from mid grey (over a dark scene) to white, and a pale or see-through
// grey is lost on it.
inline constexpr uint32_t OV_ROS_LINE_IDLE = 0xFF202020u;
// The height of one attribute line.
inline constexpr float OV_ROS_LINE_HEIGHT = 15.0f;

// The wheel edit of a u32 value: d added (a negative result becomes 0, 2^32 and
// above 0xFFFFFFFF), then held to [uiMin, uiMax] with unsigned compares. No
// movement only clamps, so a large value never loses bits to rounding.
uint32_t OvRosStepUnsigned(uint32_t uiValue, float fDelta, uint32_t uiMin, uint32_t uiMax);
// The wheel edit of an f32 value: d added, held to [fMin, fMax]; NaN becomes fMin.
float OvRosStepFloat(float fValue, float fDelta, float fMin, float fMax);
// Applies the edit to the attribute's bound u32 or f32 value and refreshes its
// value text; false (nothing changed) for other types or no bound value.
bool OvRosApplyStep(OvAttribute& rAttribute, float fDelta);

class OvRosWidgetBase : public OvRosWindowBase
{
public:
    OvRosWidgetBase() = default;

    virtual void DrawWidget(OvRosWindowBase* pParent) {}
    // Hit test against the parent's position: a press inside sends the command
    // (when non-zero) to the parent, then selects; a press outside deselects.
    virtual void UpdateWidget(OvRosWindowBase* pParent);

    int32_t m_iCommand = 0;
};

class OvRosWidgetAttribute : public OvRosWidgetBase
{
public:
    // Fills the attribute's value text from its bound u32 or f32 value.
    explicit OvRosWidgetAttribute(OvAttribute* pAttribute);

    void DrawWidget(OvRosWindowBase* pParent) override;
    // The rectangle the line covers in its parent: the parent's width, one line
    // high, at the line's y. DrawWidget refreshes it every frame.
    void PlaceInParent(const OvRosWindowBase& rParent);

    OvAttribute* m_pAttribute;   // not owned
};

class OvRosWidgetWedge : public OvRosWidgetBase
{
public:
    OvRosWidgetWedge();

    void DrawWidget(OvRosWindowBase* pParent) override;
    void UpdateWidget(OvRosWindowBase* pParent) override;
    using OvRosWindowBase::SetPosition;
    // Position := rPosition; rectangle := the square around it of the radius.
    virtual void SetPosition(const OvVector4& rPosition);
    // The hit square around the drawn centre, in the parent's units. DrawWidget
    // refreshes it every frame.
    void PlaceInParent(const OvRosWindowBase& rParent);

    uint32_t m_uiSegments = 10;
    float m_fStartAngle = 0.0f;
    float m_fEndAngle = 360.0f;
    float m_fRadius = 5.0f;
    OvRosColourPair m_SelectedPair{0xFFFFFFFFu, 0x00FFFFFFu};
    OvRosColourPair m_HoverPair{0xFFEFFFEFu, 0x00AFFFAFu};
    OvRosColourPair m_NormalPair{0x80FFFFFFu, 0x008F8F8Fu};
    OvRosColourPair m_CurrentPair{0x80FFFFFFu, 0x008F8F8Fu};
};
