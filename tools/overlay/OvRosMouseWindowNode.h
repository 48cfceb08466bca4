#pragma once
// OvRosMouseWindowNode ('ORMW'): the debug overlay's edit window, "OvROS: Mouse",
// full screen. Every frame its contents hook renews the pick ray under the mouse,
// picks scene nodes by their boxes (and the physics ray), keeps the nodes offered
// for selection and the selected one, hands the selection to the application,
// runs the edit state machine (0 idle, 1 tool ready, 2 dragging) and the Move,
// Scale, Rotate and Snap gizmo tools, reads the tool and space keys, and prints
// the frame statistics, a cursor glyph, the singled-out display list and a small
// view-axis widget.
//
// Split by topic: OvRosMouseWindowNode.cpp (class, frame hook, keys, statistics),
// OvRosMouseWindowNode_Picking.cpp (picking, selection, state machine, surface
// probe), OvRosMouseWindowNode_Gizmos.cpp (gizmo frames, drawing, grabbing and
// the three drags).
//
// Ownership: reference counted; the overlay manager makes one and holds it. The
// window holds one reference on every node of its candidate and selection lists
// and releases them when it goes; m_pLastReported holds none and is only
// compared. The frame statistics are one record shared by every edit window for
// the life of the program. Thread: main thread only (inside the window's render).
// Errors: none reported; without a selected node, camera, keyboard, mouse,
// physics manager or debug-draw manager the steps that need one do nothing.
#include <cstdint>

#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"
#include "tools/overlay/OvRosSgWindowNode.h"

class OvBoundingBox;
class OvSgTransformNode;

// A list of nodes holding one reference on each; a full list grows to
// count + count / 2 (4 when empty).
class OvRosNodeList
{
public:
    OvRosNodeList() = default;
    ~OvRosNodeList();
    OvRosNodeList(const OvRosNodeList&) = delete;
    OvRosNodeList& operator=(const OvRosNodeList&) = delete;

    void Append(OvSgTransformNode* pNode);
    // Releases every node and empties the list (the storage is kept).
    void Clear();
    // Same count and the same node at every position.
    bool SameAs(const OvRosNodeList& rOther) const;
    // Clear, then the other's nodes in order, one reference each.
    void CopyFrom(const OvRosNodeList& rOther);
    OvSgTransformNode* Get(int32_t iIndex) const
    {
        return iIndex >= 0 && uint32_t(iIndex) < m_uiCount ? m_ppNodes[iIndex] : nullptr;
    }

    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = 0;
    OvSgTransformNode** m_ppNodes = nullptr;
};

// The frame statistics shared by every edit window (seconds).
struct OvRosFrameStats
{
    double m_dNow = 0.0;
    double m_dPrevious = 0.0;
    double m_dCurrent = 0.0;
    double m_dWindowSum = 0.0;
    uint32_t m_uiWindowFrames = 0;
    uint32_t m_uiWindowFastFrames = 0;
    double m_dTotalSum = 0.0;
    uint32_t m_uiTotalFrames = 0;
    double m_dWindowAverage = 1.0;
    double m_dTotalAverage = 1.0;
    double m_dSlowest = double(1e-5f);
    double m_dFastest = 100000.0;
    char m_acText[512] = {};   // the statistics text as last drawn (a run's report prints it)
    // This frame's timing is in (the overlay took it before its windows drew):
    // the edit window's step uses it rather than timing the frame again.
    bool m_bMeasured = false;
};

// Edit tools, states, gizmo spaces and grabbed handles.
inline constexpr uint32_t OV_ROS_TOOL_SELECT = 0;
inline constexpr uint32_t OV_ROS_TOOL_MOVE = 1;
inline constexpr uint32_t OV_ROS_TOOL_SCALE = 2;
inline constexpr uint32_t OV_ROS_TOOL_ROTATE = 3;
inline constexpr uint32_t OV_ROS_TOOL_SNAP = 4;
inline constexpr uint32_t OV_ROS_EDIT_IDLE = 0;
inline constexpr uint32_t OV_ROS_EDIT_READY = 1;
inline constexpr uint32_t OV_ROS_EDIT_DRAGGING = 2;
inline constexpr uint32_t OV_ROS_SPACE_OBJECT = 0;
inline constexpr uint32_t OV_ROS_SPACE_WORLD = 1;
inline constexpr uint32_t OV_ROS_SPACE_CAMERA = 2;
inline constexpr uint32_t OV_ROS_HANDLE_CENTRE = 4;

// Divides each of rows 0 to 2 whose x, y, z squared length is at least
// 1.4210855e-14 by its four-component length; shorter rows and row 3 stay.
void NormaliseAxes(OvMatrix44& rMatrix);

class OvRosMouseWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosMouseWindowNode)
public:
    OvRosMouseWindowNode();
    ~OvRosMouseWindowNode() override;

    int IsOverlayWindow() const override { return 1; }
    void DrawContents() override;
    // The node-destroyed hook of the overlay manager. The window's lists hold
    // references, so only the compared pointer can name a destroyed node: it is
    // forgotten, so a new node at the same address is still reported.
    virtual void OnNodeDestroyed(OvNodeBase* pNode)
    {
        if (pNode == m_pLastReported)
            m_pLastReported = nullptr;
    }

    // --- Frame work (OvRosMouseWindowNode.cpp) ------------------------------------------------
    // The current tool's name as the overlay's notice.
    void ToolName();
    void DrawViewAxes();
    // The statistics step of the frame: timing (unless the overlay took it
    // this frame), then the text at (32, 32).
    void UpdateFrameStats();
    static OvRosFrameStats& GetFrameStats();
    // Times the frame: the machine's time since the last timing, into the
    // current, two-second and overall figures. The overlay calls it once a
    // frame before its windows draw, so the statistics window's Fps row and
    // the text read the same frame's figures.
    static void MeasureFrame();

    // --- Picking and selection (OvRosMouseWindowNode_Picking.cpp) ----------------------------
    void PickEntity(const float* pfPointer, int bEntitiesOnly);
    void CollectCandidates(OvSgNode* pNode, OvRosNodeList& rList, float& rfBestDistSq, int32_t& riBestIndex,
                           int bEntitiesOnly);
    int RayHitsBox(const OvBoundingBox& rBox, OvVector3& rHit);
    void ClearSelection();
    void ApplySelectionToApp();
    void UpdateEditState();
    void ProbeSurface();
    void SnapProbePoint();
    // The selected node, or null.
    OvSgTransformNode* GetSelectedNode() const { return m_Selection.Get(m_iSelected); }

    // --- Gizmo tools (OvRosMouseWindowNode_Gizmos.cpp) ---------------------------------------
    OvMatrix44 GetGizmoMatrix();
    // The handle frame H: the selected node's normalised world matrix, its axes
    // the identity outside object space.
    OvMatrix44 GetHandleFrame();
    void DrawSelection();
    void DrawDragStartGizmo();
    // The current tool's gizmo on the matrix (the Snap plates on GetGizmoMatrix);
    // a null colour draws red, green and blue axes.
    void DrawToolGizmo(const OvMatrix44& rMatrix, const uint32_t* puiColour);
    void DrawGrabbedHandle();
    int RayHitsHandle(float fRadius, const OvVector4& rPoint, OvVector3& rHit);
    void GrabHandle();
    void GrabRotateRing();
    OvVector3 GetMouseWorldPoint();
    OvVector3 GetDragPlaneOffset(OvVector3& rHit);
    void DragMove();
    void ApplyMove(const OvVector3& rTarget);
    void DragScale();
    void DragRotate();
    // 0.1 x the gizmo size: the size every gizmo is drawn and picked at.
    float GizmoSize() const { return 0.1f * m_fGizmoSize; }

    // --- Fields, in the engine's order --------------------------------------------------------
    OvRosNodeList m_Candidates;
    uint32_t m_bShowStats = 1;
    uint32_t m_bShowCursor = 1;
    OvRosNodeList m_Selection;
    OvNodeBase* m_pLastReported = nullptr;   // no reference; only compared
    uint32_t m_bObjectSpace = 1;
    float m_fGizmoSize = 1.0f;
    OvVector3 m_PickRayOrigin;
    OvVector3 m_PickRayDirection;
    OvVector3 m_DragStartRayOrigin;
    OvVector3 m_DragStartRayDirection;
    int32_t m_iLastShown = 0;
    int32_t m_iSelected = -1;
    uint32_t m_bPrevLatch = 0;
    uint32_t m_bNextLatch = 0;
    OvVector3 m_vDragAxisDir;
    uint32_t m_eDragAxis = 0;
    OvVector3 m_vStartPos;
    OvVector3 m_vStartScale;
    OvVector3 m_vStartRotation;              // Euler degrees
    OvVector4 m_vStartRingAngles;            // degrees
    OvVector3 m_vGrabOffset;
    float m_fPickRadiusSq = 50.0f;
    uint32_t m_eEditState = OV_ROS_EDIT_IDLE;
    uint32_t m_eTool = OV_ROS_TOOL_SELECT;
    uint32_t m_eSpace = OV_ROS_SPACE_OBJECT;
    uint32_t m_eDragSpace = OV_ROS_SPACE_OBJECT;
    OvMatrix44 m_StartMatrix;
    uint32_t m_bSelectionTouched = 0;

    // GetDragPlaneOffset's last result, one for the whole program.
    static OvVector3 s_LastDragOffset;
    // The label of the last drag frame (drawn as world text); kept for tests.
    char m_acLabel[256] = {};
};
