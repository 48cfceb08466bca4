#pragma once
// OvRosWindow: a toolkit window with a frame (background, border bands with
// rounded corners, a title separator), a round close button (command 1) as its
// first child and the child widgets after it; see OvRosWindowBase.
//
// Ownership: owns its children. Thread: main thread only. Errors: none; with no
// prim or debug-draw manager the frame draws nothing.
#include <cstdint>

#include "tools/overlay/OvRosWindowBase.h"

class OvRosWidgetWedge;

// An inner colour A and an outer colour B.
struct OvRosColourPair
{
    uint32_t a = 0;
    uint32_t b = 0;
};

// The most fan segments one submission holds (128 vertices).
inline constexpr uint32_t OV_ROS_FAN_MAX_SEGMENTS = 42;

class OvRosWindow : public OvRosWindowBase
{
public:
    OvRosWindow();

    // The base update, each child's UpdateWidget in list order, then the pair.
    void Update() override;
    // Nothing when not visible; else under the window's transform: the title,
    // the frame, each child's DrawWidget; then no clip and the identity transform.
    void Draw() override;

    void DrawFrame();
    void DrawBackground();
    // A filled sector around rCentre from fStart to fEnd degrees (0 points to +y,
    // 90 to -x), centre colour uiCentre, rim uiRim; at most 42 segments.
    static void DrawFan(const OvVector4& rCentre, float fStart, float fEnd, float fRadius, uint32_t uiSegments,
                        uint32_t uiCentre, uint32_t uiRim);

    OvRosWidgetWedge* GetCloseButton() const;

    OvRosColourPair m_SelectedPair{0xFFFFFFFFu, 0x00FFFFFFu};
    OvRosColourPair m_HoverPair{0xFFEFFFEFu, 0x00AFFFAFu};
    OvRosColourPair m_NormalPair{0x80FFFFFFu, 0x008F8F8Fu};
    OvRosColourPair m_CurrentPair{0x80FFFFFFu, 0x008F8F8Fu};
};
