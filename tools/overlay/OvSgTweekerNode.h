#pragma once
// OvSgTweekerNode ('OTWK'): the scene node in the overlay's scene "OvROSScene"
// that hosts the attribute tweaker. The overlay manager makes it at Init and
// holds a reference; the node makes the tweaker (at (-500, 20, 0), its menu
// built) and owns it for its whole life. The start suits a view of about 900
// units round the origin; in a narrower one the first render moves the panel
// in below the view's top-right corner. While the overlay's window
// "OvROSWindow" is enabled, its update runs the tweaker's pointer input and its
// render draws the tweaker and the pointer glyph, then stores the pointer's
// position in the scene for the next update.
//
// Thread: main thread only. Errors: none; without a mouse, a camera or the
// overlay the pointer stays where it was.
#include "core/OvSgNode.h"
#include "core/OvVector3.h"

class OvRosTweeker;
class OvSgCameraNode;

// The depth fraction at which the pointer is projected into the scene when the
// camera's ray misses the panels' plane, and the z it is drawn at (just in
// front of the panels).
inline constexpr float OV_ROS_POINTER_DEPTH = 0.642f;
inline constexpr float OV_ROS_POINTER_Z = -0.006f;

// The point of the plane z = OV_ROS_POINTER_Z that the camera shows under the
// screen point (x, y in screen units, y from the top): where the camera's ray
// through it meets the plane. A depth fraction alone lands there only for one
// far distance, and cameras clamp theirs (the overlay's 1500 reads 1000), which
// left the pointer off the real one by a third of its way from the middle.
// Without a meeting point (a ray along the plane, behind the camera), the
// ScreenToWorld point at OV_ROS_POINTER_DEPTH moved onto the plane.
OvVector3 OvRosPanelPointUnder(OvSgCameraNode& rCamera, float fX, float fY);
// The pointer glyph of the overlay font.
inline constexpr char OV_ROS_POINTER_GLYPH = char(0xA0);

class OvSgTweekerNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgTweekerNode)
public:
    OvSgTweekerNode();
    ~OvSgTweekerNode() override;

    int CreateRuntimeData() override { return 1; }
    void Update() override;
    void Render() override;

    OvRosTweeker* GetTweeker() const { return m_pTweeker; }

    // Moves the tweaker, when its frame's top-right corner lies outside the
    // camera's view of the panels' plane, just inside that corner, so that its
    // title, close button and menu can be seen and reached.
    void KeepTopInView(OvSgCameraNode& rCamera);

private:
    OvRosTweeker* m_pTweeker = nullptr;   // owned
    bool m_bPlaced = false;               // KeepTopInView has run (on the first render)
};
