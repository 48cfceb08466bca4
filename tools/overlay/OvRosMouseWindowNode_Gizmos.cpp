// The edit window's gizmo tools: the gizmo frames of the three spaces, what is
// drawn on the selected node, grabbing a handle or a ring, the drag plane, and
// the Move, Scale and Rotate drags with their Ctrl snapping and labels. Every
// drag frame works from the values taken at the grab, never incrementally.
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/OV_RTTI.h"
#include "core/OvBoundingBox.h"
#include "core/OvSgTransformNode.h"
#include "physics/OvSgBodyNode.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/debug/OvDebugManager.h"
#include "runtime/OvApp.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvROSScreenSpace.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

// Rewritten only when the pick ray crosses the drag plane, and returned when there is no active
// camera or no crossing, so the dragged node then holds its last offset.
OvVector3 OvRosMouseWindowNode::s_LastDragOffset;

namespace
{
// Tells the application a gizmo changed the node, and brings the node's
// physics body along: the body writes its placement into the node every step,
// so without this a dragged box would jump back where the body still is.
void NotifyEdited(OvSgTransformNode* pNode)
{
    // Call this only after the new transform has been written to the node, because the body below
    // is given the node's world matrix as it stands at this moment.
    if (OvApp* pApp = OvGetApp())
        pApp->NotifyAttributesChanged(pNode);
    if (OvSgBodyNode* pBody = pNode->m_pAttachedBody)
    {
        pBody->SetWorldTransform(pNode->WorldMatrix());
        // Both velocities are cleared so that motion from before the edit does not carry the body
        // away from where the user put it.
        pBody->SetLinearVelocity(OvVector3());
        pBody->SetAngularVelocity(OvVector3());
    }
}

// The colours are packed as alpha, red, green, blue from the top byte down: 0x20FFFF00 is the same
// yellow as kYellow at alpha 32 of 255.
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kTranslucentYellow = 0x20FFFF00u;
constexpr uint32_t kGrey = 0xFF808080u;
// kEpsilon is compared with lengths, kAxisEpsilonSq with squared lengths. The second is the square
// of the first, so both describe the same smallest length.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kAxisEpsilonSq = 1.4210855e-14f;

// Null when there is no camera manager, no active camera, or an active camera that is not an
// OvSgCameraNode, so callers must test the result.
OvSgCameraNode* ActiveCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    return pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
}

// Either of the two key codes is enough. Without an overlay or a keyboard the answer is false and
// the drags run unsnapped.
bool CtrlHeld()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    OvBaseKeyboard* pKeyboard = pOverlay ? pOverlay->GetKeyboard() : nullptr;
    return pKeyboard && (pKeyboard->IsHeld(0xE0) || pKeyboard->IsHeld(0xE4));
}

// Row 3, the translation, is left alone, so a frame treated this way stays at the node while its
// axes line up with the world.
void SetIdentityAxes(OvMatrix44& rMatrix)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            rMatrix.m[i][j] = OvMatrix44::Identity.m[i][j];
}

OvMatrix44 Inverse(const OvMatrix44& rMatrix)
{
    OvMatrix44 inverse;
    OvSgTransformNode::AffineInverse(rMatrix, inverse);
    return inverse;
}

// A multiple of 0.1 towards zero.
float SnapTenth(float c)
{
    // The sign is split off because floor alone rounds downwards: 0.37 gives floor(3.7) * 0.1 =
    // 0.3 and -0.37 gives -0.3, where a plain floor would give -0.4.
    return c >= 0.0f ? std::floor(c * 10.0f) * 0.1f : -(std::floor(-c / 0.1f) * 0.1f);
}

// A multiple of 15 (degrees) towards zero.
float SnapFifteen(float c)
{
    // The same sign split as in SnapTenth: 44 gives floor(2.93) * 15 = 30, and -44 gives -30.
    return c >= 0.0f ? std::floor(c * 0.06666667f) * 15.0f : -(std::floor(-c / 15.0f) * 15.0f);
}

// The components named by the grabbed handle (1 x, 2 y, 3 z, 4 all three).
template <class Snap>
void SnapComponents(OvVector3& rValue, uint32_t uiAxis, Snap snap)
{
    // Components not named keep their exact value, so holding Ctrl on the x handle does not round
    // y or z. Handle 0 changes nothing.
    if (uiAxis == 1 || uiAxis == OV_ROS_HANDLE_CENTRE)
        rValue.x = snap(rValue.x);
    if (uiAxis == 2 || uiAxis == OV_ROS_HANDLE_CENTRE)
        rValue.y = snap(rValue.y);
    if (uiAxis == 3 || uiAxis == OV_ROS_HANDLE_CENTRE)
        rValue.z = snap(rValue.z);
}

OvVector4 ToVector4(const OvVector3& v)
{
    return OvVector4(v.x, v.y, v.z, 0.0f);
}

// The position is read when the label is drawn, so the drags call this after writing the node's
// new transform.
void DrawLabel(OvSgTransformNode* pNode, const char* pcText)
{
    if (OvROSManager* pOverlay = OvROSManager::Get())
    {
        const OvVector3 at = pNode->GetWorldPosition();
        const float afAt[3] = {at.x, at.y, at.z};
        pOverlay->DrawWorldText(kYellow, afAt, OV_ROS_ALIGN_TOP_LEFT, pcText, -1, 1.0f);
    }
}
}  // namespace

// Removing the scale from the axes lets gizmos be drawn and picked at one size whatever the node's
// scale. A row (0, 3, 4, 0) has length 5 and becomes (0, 0.6, 0.8, 0).
void NormaliseAxes(OvMatrix44& rMatrix)
{
    for (int i = 0; i < 3; ++i)
    {
        float* pfRow = rMatrix.m[i];
        const float fSq3 = pfRow[0] * pfRow[0] + pfRow[1] * pfRow[1] + pfRow[2] * pfRow[2];
        // A collapsed axis, as from a zero scale, is left as it is, because dividing by its length
        // would produce infinities or NaN.
        if (fSq3 < kAxisEpsilonSq)
            continue;
        const float fLength = std::sqrt(fSq3 + pfRow[3] * pfRow[3]);
        for (int j = 0; j < 4; ++j)
            pfRow[j] /= fLength;
    }
}

// Object space returns the node's world matrix with its scale still in the axes. World and camera
// space replace the axes but keep the node's position. With no selected node the result is the
// identity.
OvMatrix44 OvRosMouseWindowNode::GetGizmoMatrix()
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
        return OvMatrix44::Identity;
    OvMatrix44 gizmo = pNode->WorldMatrix();
    if (m_eSpace == OV_ROS_SPACE_WORLD)
    {
        SetIdentityAxes(gizmo);
    }
    else if (m_eSpace == OV_ROS_SPACE_CAMERA)
    {
        if (OvSgCameraNode* pCamera = ActiveCamera())
        {
            // Only the 3 x 3 axes are taken, so the gizmo turns with the camera but stays at the
            // node. Without an active camera the node's own axes remain.
            const OvMatrix44& rCamera = pCamera->WorldMatrix();
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    gizmo.m[i][j] = rCamera.m[i][j];
        }
    }
    return gizmo;
}

// This frame depends on m_bObjectSpace, not on m_eSpace as GetGizmoMatrix does, and its axes are
// normalised. RayHitsHandle uses it to shape the pick boxes and DrawGrabbedHandle to place the
// highlighted arrow.
OvMatrix44 OvRosMouseWindowNode::GetHandleFrame()
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
        return OvMatrix44::Identity;
    OvMatrix44 frame = pNode->WorldMatrix();
    NormaliseAxes(frame);
    if (m_bObjectSpace == 0)
        SetIdentityAxes(frame);
    return frame;
}

// Draws the read-out bar, the node's axes or box and the current tool's gizmo. A node that gives
// no bounding box gets none of these, and its listener is not notified either.
void OvRosMouseWindowNode::DrawSelection()
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
        return;
    OvBoundingBox box;
    if (!pNode->GetBoundingBox(box))
        return;
    // The listener is told once per change of the selected index, not every frame. GrabHandle
    // makes the same test on the same field, so whichever runs first does the notifying.
    if (m_iLastShown != m_iSelected)
    {
        pNode->NotifyEditorListener();
        m_iLastShown = m_iSelected;
    }
    OvDebugManager* pDraw = OvDebugManager::Get();
    OvROSManager* pOverlay = OvROSManager::Get();
    const bool bSelectTool = m_eTool == OV_ROS_TOOL_SELECT;
    const OvVector3 position = pNode->GetWorldPosition();

    // The read-out bar along the bottom of the screen.
    if (pOverlay && pDraw)
    {
        char acLine[256];
        const char* pcName = pNode->GetName();
        // A null name must not reach %s, hence the replacement text. A line longer than the buffer
        // is cut off, still terminated.
        std::snprintf(acLine, sizeof(acLine), "(%s:Uid: %s), %2.4f, %2.4f, %2.4f", pNode->GetRtti()->GetName(),
                      pcName ? pcName : "NoName", double(position.x), double(position.y), double(position.z));
        float W = 0.0f;
        float H = 0.0f;
        OvROSManager::GetScreenSize(W, H);
        const float gw = pOverlay->GetGlyphWidth();
        const float gh = pOverlay->GetGlyphHeight();
        {
            // The inner braces end the screen-space scope as soon as the bar is drawn, before the
            // text call below.
            OvROSScreenSpaceScope screen;
            const float afBar[4] = {0.0f, H - gh, W, gh};
            pDraw->FillRectTwoColour(afBar, bSelectTool ? 0x40404040u : 0x80808080u, 0x00000000u);
        }
        const float afAt[4] = {gw, H - gh, 0.0f, 0.0f};
        pOverlay->DrawDebugText(bSelectTool ? 0xFFEEEEEEu : 0xFFFFFF20u, afAt, OV_ROS_ALIGN_TOP_LEFT, acLine, -1);
    }
    if (!pDraw)
        return;

    const float fSize = GizmoSize();
    OvMatrix44 axes = pNode->WorldMatrix();
    NormaliseAxes(axes);
    if (bSelectTool)
    {
        pDraw->DrawAxisArrowsColours(axes, fSize, 1, 0xFF806060u, 0xFF608060u, 0xFF606080u);
        DrawDebugBox(box, kGrey, 1.0f);
    }
    else if (m_eSpace != OV_ROS_SPACE_OBJECT)
    {
        // Outside object space the tool's gizmo may not show how the node itself is turned, so its
        // own axes are added at half the gizmo size in dark colours.
        pDraw->DrawAxisArrowsColours(axes, 0.05f * m_fGizmoSize, 1, 0xFF602020u, 0xFF206020u, 0xFF202060u);
    }

    OvMatrix44 gizmo = pNode->WorldMatrix();
    NormaliseAxes(gizmo);
    // Only the Move tool takes world axes. Scale and Rotate change the node's own Scale and
    // Rotation, so their gizmos stay on its own axes.
    if (m_eSpace == OV_ROS_SPACE_WORLD && m_eTool == OV_ROS_TOOL_MOVE)
        SetIdentityAxes(gizmo);
    // With a handle grabbed, DragMove and DragScale draw the start gizmo and the grabbed handle
    // themselves, so the full gizmo is left out here.
    if (m_eDragAxis != 0 && m_eEditState != OV_ROS_EDIT_IDLE)
        return;
    const uint32_t uiYellow = kYellow;
    DrawToolGizmo(gizmo, m_eEditState == OV_ROS_EDIT_IDLE ? &uiYellow : nullptr);
}

// The tool decides the shape and the caller decides the frame, except for Snap, which ignores
// rMatrix. The Select tool falls to the default case and draws nothing.
void OvRosMouseWindowNode::DrawToolGizmo(const OvMatrix44& rMatrix, const uint32_t* puiColour)
{
    OvDebugManager* pDraw = OvDebugManager::Get();
    if (!pDraw)
        return;
    const float fSize = GizmoSize();
    switch (m_eTool)
    {
    case OV_ROS_TOOL_MOVE:
        pDraw->DrawAxisArrows(rMatrix, fSize, 1, puiColour);
        break;
    case OV_ROS_TOOL_SCALE:
        pDraw->DrawAxisCubeHandles(rMatrix, fSize, 1, puiColour);
        break;
    case OV_ROS_TOOL_ROTATE:
        pDraw->DrawAxisArrows(rMatrix, fSize, 1, puiColour);
        pDraw->DrawRotationCircles(rMatrix, m_eDragAxis, fSize, 1);
        break;
    case OV_ROS_TOOL_SNAP:
        // The plates always follow the gizmo frame of the space.
        pDraw->DrawAxisPlateHandles(GetGizmoMatrix(), fSize, 1, puiColour);
        break;
    default:
        break;
    }
}

// m_StartMatrix is taken at the grab and not changed during the drag, so this yellow copy marks
// where the node started.
void OvRosMouseWindowNode::DrawDragStartGizmo()
{
    const uint32_t uiYellow = kYellow;
    DrawToolGizmo(m_StartMatrix, &uiYellow);
}

// Highlights the arrow of the grabbed axis. When the drag space is the camera's, two faint arrows
// are added along camera axes 1 and 2, which span the plane that GetDragPlaneOffset drags in.
void OvRosMouseWindowNode::DrawGrabbedHandle()
{
    OvDebugManager* pDraw = OvDebugManager::Get();
    if (!pDraw)
        return;
    const float fSize = GizmoSize();
    const OvMatrix44 frame = GetHandleFrame();
    pDraw->DrawAxisArrow(frame, kYellow, fSize, m_eDragAxis, 1);
    if (m_eDragSpace != OV_ROS_SPACE_CAMERA)
        return;
    OvMatrix44 facing = frame;
    // Row 3 is not copied, so the arrows stay at the node. Without an active camera they follow
    // the handle frame instead.
    if (OvSgCameraNode* pCamera = ActiveCamera())
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                facing.m[i][j] = pCamera->WorldMatrix().m[i][j];
    pDraw->DrawAxisArrow(facing, kTranslucentYellow, fSize, 1, 1);
    pDraw->DrawAxisArrow(facing, kTranslucentYellow, fSize, 2, 1);
}

// Tests the pick ray against the world-aligned box around a cube of half width fRadius that is
// centred on rPoint and turned like the handle frame. Returns 0 when nothing is selected.
int OvRosMouseWindowNode::RayHitsHandle(float fRadius, const OvVector4& rPoint, OvVector3& rHit)
{
    if (m_iSelected < 0)
        return 0;
    const OvMatrix44 H = GetHandleFrame();
    const float afPoint[3] = {rPoint.x, rPoint.y, rPoint.z};
    float afMin[3];
    float afMax[3];
    for (int j = 0; j < 3; ++j)
    {
        afMin[j] = afPoint[j];
        afMax[j] = afPoint[j];
        for (int i = 0; i < 3; ++i)
        {
            // Each axis widens the box by the size of its component, whatever its sign. With
            // radius 1 and a frame turned 45 degrees about z, x and y each gain 0.707 twice,
            // giving a half width of 1.414, while z keeps 1.
            const float a = -fRadius * H.m[i][j];
            const float b = fRadius * H.m[i][j];
            afMin[j] += a < b ? a : b;
            afMax[j] += a < b ? b : a;
        }
    }
    const OvBoundingBox box(OvVector3(afMin[0], afMin[1], afMin[2]), OvVector3(afMax[0], afMax[1], afMax[2]));
    return RayHitsBox(box, rHit);
}

// Tests the pick ray against the centre cube and the three axis tips, and on a hit stores the
// start values that DragMove and DragScale work from. On a miss m_eDragAxis becomes 0 and the edit
// state is left as it was.
void OvRosMouseWindowNode::GrabHandle()
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
    {
        m_eDragAxis = 0;
        m_eEditState = OV_ROS_EDIT_IDLE;
        return;
    }
    OvBoundingBox box;
    if (pNode->GetBoundingBox(box) && m_iLastShown != m_iSelected)
    {
        pNode->NotifyEditorListener();
        m_iLastShown = m_iSelected;
    }
    OvDebugManager* pDraw = OvDebugManager::Get();
    const float fSize = GizmoSize();
    OvMatrix44 frame = pNode->WorldMatrix();
    NormaliseAxes(frame);
    if (m_bObjectSpace == 0 && m_eTool == OV_ROS_TOOL_MOVE)
        SetIdentityAxes(frame);
    OvVector4 aTips[3];
    float fPickRadius = 0.0f;
    for (uint32_t i = 0; i < 3; ++i)
        aTips[i] = pDraw ? pDraw->GetGizmoAxisHandle(frame, fSize, i + 1, 1, fPickRadius) : OvVector4();
    // One radius serves the centre and all three tips: half the value left in fPickRadius after
    // the last tip was asked for.
    const float r = 0.5f * fPickRadius;
    OvMatrix44 axes = frame;
    NormaliseAxes(axes);
    if (m_eSpace == OV_ROS_SPACE_WORLD && m_eTool == OV_ROS_TOOL_MOVE)
        axes = OvMatrix44::Identity;

    // Later hits override earlier ones: an axis tip wins over the centre cube.
    m_eDragAxis = 0;
    OvVector3 hit;
    const OvVector3 centre = frame.GetTranslation();
    if (RayHitsHandle(r, ToVector4(centre), hit))
    {
        m_eDragAxis = OV_ROS_HANDLE_CENTRE;
        m_eDragSpace = OV_ROS_SPACE_CAMERA;
    }
    else
    {
        m_eDragSpace = m_eSpace;
    }
    // When the ray meets several tips, the highest axis number wins. m_vDragAxisDir is written
    // only here. A centre grab leaves the old direction, which does not affect the result of a
    // centre drag.
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (RayHitsHandle(r, aTips[i], hit))
        {
            m_vDragAxisDir = axes.GetRow(int(i));
            m_eDragAxis = i + 1;
        }
    }
    if (m_eDragAxis != 0)
    {
        m_eEditState = OV_ROS_EDIT_DRAGGING;
        m_DragStartRayOrigin = m_PickRayOrigin;
        m_DragStartRayDirection = m_PickRayDirection;
        pNode->m_uiExtFlags |= Bnf_WorldChanged;
        m_vStartPos = pNode->GetWorldPosition();
        m_vStartScale = pNode->Scale;
        m_vStartRotation = pNode->Rotation;
        m_StartMatrix = pNode->WorldMatrix();
        OvVector3 planeHit;
        // This must come last, since GetDragPlaneOffset reads the start position, start ray, axis
        // number and axis direction set above. DragMove subtracts the result so the node does not
        // jump: a node at x = 5 grabbed 0.8 along x first gets 5 + 0.8 - 0.8 = 5, and 5.5 once the
        // mouse reaches 1.3.
        m_vGrabOffset = GetDragPlaneOffset(planeHit);
    }
    if (m_eSpace == OV_ROS_SPACE_WORLD && m_eTool == OV_ROS_TOOL_MOVE)
        SetIdentityAxes(m_StartMatrix);
    DrawSelection();
}

// Picks a rotation ring by drawing it: DrawRotationGizmo is handed the mouse point and
// m_eDragAxis, and an axis other than 0 afterwards means a ring was hit. Only then does the state
// become dragging; otherwise it is left idle.
void OvRosMouseWindowNode::GrabRotateRing()
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
    {
        m_eDragAxis = 0;
        m_eEditState = OV_ROS_EDIT_IDLE;
        return;
    }
    m_eEditState = OV_ROS_EDIT_IDLE;
    m_DragStartRayOrigin = m_PickRayOrigin;
    m_DragStartRayDirection = m_PickRayDirection;
    pNode->m_uiExtFlags |= Bnf_WorldChanged;
    m_vStartPos = pNode->GetWorldPosition();
    m_vStartScale = pNode->Scale;
    m_vStartRotation = pNode->Rotation;
    m_StartMatrix = pNode->WorldMatrix();

    const OvVector3 pick = GetMouseWorldPoint();
    m_vGrabOffset = OvVector3();
    m_eDragAxis = 0;
    if (OvDebugManager* pDraw = OvDebugManager::Get())
    {
        const float fSize = GizmoSize();
        OvMatrix44 start = m_StartMatrix;
        NormaliseAxes(start);
        pDraw->DrawAxisArrows(start, fSize, 1, nullptr);
        OvVector4 angles;
        const float afCurrent[4] = {m_vStartRotation.x, m_vStartRotation.y, m_vStartRotation.z, 0.0f};
        pDraw->DrawRotationGizmo(start, afCurrent, angles, ToVector4(pick), 0, m_eDragAxis, fSize, 1);
        if (m_eDragAxis != 0)
        {
            // The ring angles at the grab are the zero point of the drag. DragRotate turns the
            // node by the difference between the current angles and these.
            m_vStartRingAngles = angles;
            m_eEditState = OV_ROS_EDIT_DRAGGING;
        }
    }
    DrawSelection();
}

// Turns the mouse position into a world point at the camera's near distance and prints both on the
// screen. Without a mouse the position (0, 0) is used.
OvVector3 OvRosMouseWindowNode::GetMouseWorldPoint()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    OvMouse* pMouse = pOverlay ? pOverlay->GetMouse() : nullptr;
    float fX = 0.0f;
    float fY = 0.0f;
    if (pMouse)
        pMouse->GetPosition(&fX, &fY);
    OvVector3 point;
    if (OvSgCameraNode* pCamera = ActiveCamera())
        point = pCamera->ScreenToWorld(OvVector3(fX, fY, pCamera->NearZ));
    if (pOverlay)
    {
        char acText[160];
        std::snprintf(acText, sizeof(acText), "Sx:%2.2f\nSy:%2.2f\nWx:%2.2f\nWy:%2.2f\nWz:%2.2f", double(fX), double(fY),
                      double(point.x), double(point.y), double(point.z));
        const float afAt[4] = {20.0f, 20.0f, 0.0f, 0.0f};
        pOverlay->DrawDebugText(0xFFFFFFFFu, afAt, OV_ROS_ALIGN_TOP_LEFT, acText, -1);
    }
    return point;
}

// Intersects the pick ray with the plane through the start position that faces the camera, and
// returns the hit relative to that position. Axis handles keep only the part along their axis.
// rHit is written only when the plane is crossed.
OvVector3 OvRosMouseWindowNode::GetDragPlaneOffset(OvVector3& rHit)
{
    const OvVector3& O = m_PickRayOrigin;
    const OvVector3& D = m_PickRayDirection;
    const OvVector3& S = m_vStartPos;
    OvVector3 N = S - O;
    const float fLength = N.Length();
    if (fLength > kEpsilon)
        N = N * (1.0f / fLength);
    // A ray at right angles to the line towards the start position, now or at the grab, gives no
    // offset at all rather than the last one.
    if (N.Dot(D) == 0.0f || N.Dot(m_DragStartRayDirection) == 0.0f)
        return OvVector3();

    OvSgCameraNode* pCamera = ActiveCamera();
    if (!pCamera)
        return s_LastDragOffset;
    const OvVector3 X = pCamera->WorldMatrix().GetRow(0);
    const OvVector3 Y = pCamera->WorldMatrix().GetRow(1);
    // Y x (X - Y) equals Y x X, because Y x Y is zero, so this is the normal of the plane spanned
    // by the camera's first two axes. Its sign does not matter: below, only opposite sides and
    // absolute distances count.
    OvVector3 n = Y.Cross(X - Y);
    const float fNormalSq = n.LengthSquared();
    // For a zero normal, 0 times infinity gives NaN, which carries into dO and dF, and the isnan
    // test below then returns the last offset.
    if (fNormalSq < kAxisEpsilonSq)
        n = n * std::numeric_limits<float>::infinity();
    else
        n = n * (1.0f / std::sqrt(fNormalSq));
    const float d = -n.Dot(S);

    // The ray is treated as a segment of 1000 times D, so a plane beyond that end counts as not
    // crossed.
    const OvVector3 F = O + D * 1000.0f;
    const float dO = n.Dot(O) + d;
    const float dF = n.Dot(F) + d;
    // A ray that does not cross the plane keeps the last offset.
    if (dF == dO || (dO < 0.0f) == (dF < 0.0f) || std::isnan(dO) || std::isnan(dF))
        return s_LastDragOffset;
    // dO and dF are signed distances from the plane, so their absolute values divide the segment.
    // With dO = 10 and dF = -990, t = 10 / 1000 = 0.01, a hundredth of the way to F.
    const float t = std::fabs(dO) / (std::fabs(dF) + std::fabs(dO));
    rHit = O + (F - O) * t;
    const OvVector3 rel = rHit - S;
    if (m_eDragAxis == OV_ROS_HANDLE_CENTRE)
        s_LastDragOffset = rel;
    else
        s_LastDragOffset = m_vDragAxisDir * rel.Dot(m_vDragAxisDir);
    return s_LastDragOffset;
}

// The drawing comes before the move, so the gizmo shows the node where the previous frame left it.
void OvRosMouseWindowNode::DragMove()
{
    DrawSelection();
    DrawDragStartGizmo();
    DrawGrabbedHandle();
    OvVector3 hit;
    const OvVector3 offset = GetDragPlaneOffset(hit);
    ApplyMove(offset + m_vStartPos - m_vGrabOffset);
}

void OvRosMouseWindowNode::ApplyMove(const OvVector3& rTarget)
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
        return;
    // The parent's frame P = inverse(L) x W; the target in the parent's space.
    const OvMatrix44 local = *pNode->GetLocalMatrix();
    const OvMatrix44 parent = Inverse(local) * pNode->WorldMatrix();
    // For an unrotated, unscaled parent at x = 10, a world target of x = 12 becomes U.x = 2, which
    // is what Translate holds.
    OvVector3 U = TransformPoint(rTarget, Inverse(parent));
    const bool bSnap = CtrlHeld();
    if (m_eSpace == OV_ROS_SPACE_OBJECT)
    {
        const OvMatrix44 gizmo = GetGizmoMatrix();
        // Without Ctrl this transform and the one back below cancel out except for rounding, so U
        // can return slightly changed.
        U = TransformPoint(U, Inverse(gizmo));
        if (bSnap)
            SnapComponents(U, m_eDragAxis, SnapTenth);
        U = TransformPoint(U, gizmo);
    }
    else if (bSnap)
    {
        SnapComponents(U, m_eDragAxis, SnapTenth);
    }
    const OvVector3& T = pNode->Translate;
    // One component past the tolerance writes all three. Smaller differences are dropped, so a
    // still mouse does not notify the application and stop the physics body every frame.
    if (std::fabs(U.x - T.x) > 1e-5f || std::fabs(U.y - T.y) > 1e-5f || std::fabs(U.z - T.z) > 1e-5f)
    {
        pNode->Translate = OvVector3(U.x, U.y, U.z);
        pNode->GetLocalMatrixForWrite()->m[3][3] = 1.0f;
        NotifyEdited(pNode);
    }
    std::snprintf(m_acLabel, sizeof(m_acLabel), "(%2.2f,%2.2f,%2.2f)", double(U.x), double(U.y), double(U.z));
    DrawLabel(pNode, m_acLabel);
}

// Adds a tenth of the mouse travel to the scale taken at the grab, so moving the mouse back to the
// grab point restores that scale.
void OvRosMouseWindowNode::DragScale()
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
        return;
    DrawSelection();
    DrawDragStartGizmo();
    DrawGrabbedHandle();
    OvVector3 hit;
    const OvVector3 offset = GetDragPlaneOffset(hit);
    const OvVector3 Dd = (offset - m_vGrabOffset) * 0.1f;

    if (OvDebugManager* pDraw = OvDebugManager::Get())
    {
        OvMatrix44 handle = pNode->WorldMatrix();
        NormaliseAxes(handle);
        handle.SetTranslation(handle.GetTranslation() + Dd);
        pDraw->DrawAxisArrow(handle, kYellow, GizmoSize(), m_eDragAxis, 1);
    }
    float fAmount = 0.0f;
    // Travel with a squared length up to 1e-5 counts as none. Otherwise the sign tells whether the
    // mouse went along the axis or against it: 5 units against it make Dd 0.5 long, fAmount -0.5,
    // and a start scale of 2 becomes 1.5.
    if (Dd.LengthSquared() > 1e-5f)
        fAmount = Dd.Dot(m_vDragAxisDir) < 0.0f ? -Dd.Length() : Dd.Length();
    OvVector3 S = m_vStartScale;
    switch (m_eDragAxis)
    {
    case 1:
        S.x += fAmount;
        break;
    case 2:
        S.y += fAmount;
        break;
    case 3:
        S.z += fAmount;
        break;
    case OV_ROS_HANDLE_CENTRE:
        // The centre handle uses the world y part of the travel and adds the same amount to each
        // component, so proportions are not kept: (1, 2, 4) with Dd.y = 0.5 becomes (1.5, 2.5,
        // 4.5).
        S.x += Dd.y;
        S.y += Dd.y;
        S.z += Dd.y;
        break;
    default:
        break;
    }
    if (CtrlHeld())
        SnapComponents(S, m_eDragAxis, SnapTenth);
    const OvVector3& current = pNode->Scale;
    // current refers to the node's own field. An unchanged scale skips NotifyEdited, which would
    // clear the body's velocities each time.
    if (S.x != current.x || S.y != current.y || S.z != current.z)
    {
        pNode->Scale = OvVector3(S.x, S.y, S.z);
        NotifyEdited(pNode);
    }
    std::snprintf(m_acLabel, sizeof(m_acLabel), "(%2.2f,%2.2f,%2.2f)", double(S.x), double(S.y), double(S.z));
    DrawLabel(pNode, m_acLabel);
}

// Rebuilds the rotation at the grab, turns it about one of its own axes by the change in ring
// angle, and writes the result back as Euler degrees.
void OvRosMouseWindowNode::DragRotate()
{
    OvSgTransformNode* pNode = GetSelectedNode();
    if (!pNode)
        return;
    const OvVector3 pick = GetMouseWorldPoint();
    m_vGrabOffset = OvVector3();

    OvMatrix44 R0;
    R0.SetRotationEulerDegrees(m_vStartRotation);
    R0.SetTranslation(m_StartMatrix.GetTranslation());

    OvDebugManager* pDraw = OvDebugManager::Get();
    const float fSize = GizmoSize();
    OvVector4 angles;
    if (pDraw)
    {
        OvMatrix44 start = m_StartMatrix;
        NormaliseAxes(start);
        pDraw->DrawAxisArrows(start, fSize, 1, nullptr);
        const float afCurrent[4] = {m_vStartRingAngles.x, m_vStartRingAngles.y, m_vStartRingAngles.z, 0.0f};
        // A copy is passed so that the call cannot change which ring is being dragged.
        uint32_t uiSelected = m_eDragAxis;
        pDraw->DrawRotationGizmo(start, afCurrent, angles, ToVector4(pick), m_eDragAxis, uiSelected, fSize, 1);
    }

    float fDelta = 0.0f;
    float fTheta = 0.0f;
    OvVector3 a;
    switch (m_eDragAxis)
    {
    case 1:
        // Degrees turned since the grab, then radians: a ring angle going from 30 to 75 gives
        // fDelta 45 and fTheta about 0.785.
        fDelta = angles.x - m_vStartRingAngles.x;
        fTheta = fDelta * 0.017453292f;
        a = R0.GetRow(0);
        break;
    case 2:
        // The Y ring turns the other way.
        fDelta = angles.y - m_vStartRingAngles.y;
        fTheta = fDelta * -0.017453292f;
        a = R0.GetRow(1);
        break;
    case 3:
        fDelta = angles.z - m_vStartRingAngles.z;
        fTheta = fDelta * 0.017453292f;
        a = R0.GetRow(2);
        break;
    default:
        break;
    }
    OvMatrix44 N = R0;
    if (fTheta != 0.0f)
    {
        const float c = std::cos(fTheta);
        const float s = std::sin(fTheta);
        const float k = 1.0f - c;
        const float x = a.x;
        const float y = a.y;
        const float z = a.z;
        // The rotation by fTheta about the unit axis a, laid out for row vectors: with a = (0, 0,
        // 1) and 90 degrees, (1, 0, 0) becomes (0, 1, 0).
        const OvMatrix44 Rt(OvVector3(c + x * x * k, x * y * k + z * s, x * z * k - y * s),
                            OvVector3(x * y * k - z * s, c + y * y * k, y * z * k + x * s),
                            OvVector3(x * z * k + y * s, y * z * k - x * s, c + z * z * k), OvVector3());
        // The product also turns the translation row, which does no harm because only the Euler
        // angles are read from N.
        N = R0 * Rt;
    }
    NormaliseAxes(N);
    OvVector3 K = N.GetEulerDegrees();
    int32_t iShown = int32_t(fDelta);
    if (CtrlHeld())
    {
        // Ctrl snaps the resulting Euler angle, while the label's first figure snaps the turn
        // itself, so the two can differ: from 10 degrees about x alone, a turn of 24 gives 34,
        // stored as 30, and shows 15.
        SnapComponents(K, m_eDragAxis, SnapFifteen);
        iShown = iShown >= 0 ? (iShown / 15) * 15 : -((-iShown) / 15) * 15;
    }
    const OvVector3& current = pNode->Rotation;
    if (K.x != current.x || K.y != current.y || K.z != current.z)
    {
        pNode->Rotation = OvVector3(K.x, K.y, K.z);
        NotifyEdited(pNode);
    }
    // Drawn after Rotation has been written, next to the arrows of the starting orientation drawn
    // above.
    if (pDraw)
        pDraw->DrawAxisArrows(pNode->WorldMatrix(), fSize, 1, nullptr);
    std::snprintf(m_acLabel, sizeof(m_acLabel), "%d o (%2.2f,%2.2f,%2.2f)", iShown, double(K.x), double(K.y),
                  double(K.z));
    DrawLabel(pNode, m_acLabel);
}
