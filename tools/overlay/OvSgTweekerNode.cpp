/*
 * Drives the tweaker panel from the scene's update and render calls. Render draws the panel, finds
 * where the mouse falls on the panels' plane, draws the pointer glyph there and stores the point
 * in OvRosPointer, which the toolkit's hit tests read in the next update. The first Render that
 * has a camera also shifts the panel into view. Both the shift and the pointer use the same
 * screen-to-plane mapping, so they agree on where the view's edges lie.
 */
#include "tools/overlay/OvSgTweekerNode.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "platform/OvMouse.h"
#include "render/gl/OvSgWindowNode.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosTweeker.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvWorldRecords.h"

OV_RTTI OvSgTweekerNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgTweekerNode", &OvSgNode::s_Rtti, OvMakeClassId("OTWK"), 0,
                                sizeof(OvSgTweekerNode), &OvROSManager::s_pInstance, &OvNewObject<OvSgTweekerNode>);

namespace
{
// The scene is updated whatever its window does; the tweaker reacts to the
// pointer only while the overlay window shows it.
bool OverlayWindowShown()
{
    const OvROSManager* pOverlay = OvROSManager::Get();
    // A missing overlay or window counts as shown; only a window with Bnf_Enabled cleared stops
    // the input.
    return !pOverlay || !pOverlay->m_pWindow || (pOverlay->m_pWindow->m_uiBaseFlags & Bnf_Enabled);
}
}  // namespace

OvSgTweekerNode::OvSgTweekerNode()
{
    m_pTweeker = new OvRosTweeker;
    m_pTweeker->SetPosition(-500.0f, 20.0f, 0.0f);
    // Built at once, so the profile buttons are there as soon as the window shows.
    m_pTweeker->BuildMenu();
}

OvSgTweekerNode::~OvSgTweekerNode()
{
    OvRosTweeker* pTweeker = m_pTweeker;
    // Cleared before the delete, so GetTweeker gives null while the tweaker is being destroyed.
    m_pTweeker = nullptr;
    delete pTweeker;
}

void OvSgTweekerNode::Update()
{
    OvInputOverlayReads overlayReads;
    if (m_pTweeker && OverlayWindowShown())
        m_pTweeker->Update();
}

OvVector3 OvRosPanelPointUnder(OvSgCameraNode& rCamera, float fX, float fY)
{
    const OvWorldWindow& rWindow = OvGetWorldWindow();
    const float fHalfW = rWindow.m_fVirtualWidth * 0.5f;
    const float fHalfH = rWindow.m_fVirtualHeight * 0.5f;
    OvVector3 origin;
    OvVector3 direction;
    // Maps the screen to -1 to 1 with 0 in the middle: at a virtual width of 1280, x = 320 gives
    // -0.5.
    rCamera.GetScreenRay((fX - fHalfW) / fHalfW, (fY - fHalfH) / fHalfH, origin, direction);
    // A ray almost parallel to the plane would make the division below blow up.
    if (std::fabs(direction.z) > 1e-6f)
    {
        const float t = (OV_ROS_POINTER_Z - origin.z) / direction.z;
        const OvVector3 point(origin.x + t * direction.x, origin.y + t * direction.y, OV_ROS_POINTER_Z);
        // A negative t means that the plane is met behind the camera.
        if (t >= 0.0f && std::isfinite(point.x) && std::isfinite(point.y))
            return point;
    }
    OvVector3 point = rCamera.ScreenToWorld(OvVector3(fX, fY, OV_ROS_POINTER_DEPTH));
    point.z = OV_ROS_POINTER_Z;
    return point;
}

void OvSgTweekerNode::KeepTopInView(OvSgCameraNode& rCamera)
{
    if (!m_pTweeker)
        return;
    // The view's top-right corner in the panels' plane (+x points left).
    float fWidth = 0.0f;
    float fHeight = 0.0f;
    OvROSManager::GetScreenSize(fWidth, fHeight);
    const OvVector3 corner = OvRosPanelPointUnder(rCamera, fWidth, 0.0f);
    if (!std::isfinite(corner.x) || !std::isfinite(corner.y))
        return;
    constexpr float kMargin = 10.0f;
    const OvRosRect& rRect = m_pTweeker->m_Rect;
    // With x0 -100, width 200 and border 5 this is -105, so a corner at x = -400 keeps the panel's
    // x at -285 or more.
    const float fRightSide = -rRect.x0 - rRect.width - m_pTweeker->m_fBorderWidth;   // negative: to the right
    const float fTop = rRect.y0 + m_pTweeker->m_fBorderHeight;
    OvVector4 position = m_pTweeker->GetPosition();
    // The frame's right side is position x - (x0 + width + border) from the origin.
    position.x = std::max(position.x, corner.x + kMargin - fRightSide);
    // With y0 600 and border 5 fTop is 605, so a corner at y = 500 holds the panel's y to -115 or
    // less.
    position.y = std::min(position.y, corner.y - kMargin - fTop);
    m_pTweeker->SetPosition(position.x, position.y, position.z);
}

void OvSgTweekerNode::Render()
{
    OvInputOverlayReads overlayReads;
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
    if (pCamera && !m_bPlaced)
    {
        // Done once only, so a panel the user later drags elsewhere is not pulled back.
        m_bPlaced = true;
        KeepTopInView(*pCamera);
    }
    if (m_pTweeker)
    {
        m_pTweeker->SetTitle(OV_ROS_TWEEKER_TITLE);
        m_pTweeker->Draw();
    }
    auto* pMouse = dynamic_cast<OvMouse*>(OvRosGetMouse());
    // The panel has been drawn by now; only the pointer needs both the mouse and the camera.
    if (!pMouse || !pCamera)
        return;
    float fX = 0.0f;
    float fY = 0.0f;
    pMouse->GetPosition(&fX, &fY);
    const OvVector3 point = OvRosPanelPointUnder(*pCamera, fX, fY);
    const OvVector4 at{point.x, point.y, point.z, 0.0f};
    // The closing 0 is needed because OvRosDrawText reads up to a terminator.
    const char acPointer[2] = {OV_ROS_POINTER_GLYPH, 0};
    OvRosDrawText(0xFFFFFFFFu, at, acPointer, nullptr);
    OvRosPointer = at;
}
