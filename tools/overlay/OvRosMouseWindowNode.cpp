// The edit window: the class, its node lists, the per-frame hook, the tool and
// space keys, the frame statistics and the view-axis widget.
#include "tools/overlay/OvRosMouseWindowNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNode.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/OvDisplayList.h"
#include "render/debug/OvDebugManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvROSScreenSpace.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

// Runs the window in which scene nodes are picked and edited. Each DrawContents reads keyboard and
// mouse from the overlay manager, casts a pick ray through the current window, lets the mouse pick
// or edit, applies the tool and space keys, and ends with the statistics, cursor and view axes.
// Node lists hold a reference on each non-null entry, so a listed node stays alive until the list
// lets go of it. Frame timing sits in one static block that the windows of this class share, with
// a flag that lets a draw skip the measuring.
OV_RTTI OvRosMouseWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosMouseWindowNode", &OvRosSgWindowNode::s_Rtti,
                                     OvMakeClassId("ORMW"), 0, sizeof(OvRosMouseWindowNode),
                                     &OvROSManager::s_pInstance, &OvNewObject<OvRosMouseWindowNode>);

namespace
{
// USB HID usages of the edit keys.
constexpr uint32_t kKeyQ = 0x14;
constexpr uint32_t kKeyW = 0x1A;
constexpr uint32_t kKeyE = 0x08;
constexpr uint32_t kKeyR = 0x15;
constexpr uint32_t kKeyT = 0x17;
constexpr uint32_t kKeyC = 0x06;
constexpr uint32_t kKeyL = 0x0F;
constexpr uint32_t kKeyHome = 0x4A;
constexpr uint32_t kKeyEquals = 0x2E;
constexpr uint32_t kKeyMinus = 0x2D;
constexpr uint32_t kLeftCtrl = 0xE0;
constexpr uint32_t kLeftShift = 0xE1;
constexpr uint32_t kLeftAlt = 0xE2;
constexpr uint32_t kRightCtrl = 0xE4;
constexpr uint32_t kRightShift = 0xE5;
constexpr uint32_t kRightAlt = 0xE6;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Belongs to no instance, so the averages and the text buffer survive a window being destroyed and
// made again.
OvRosFrameStats g_FrameStats;

bool Held(OvBaseKeyboard* pKeyboard, uint32_t uiKey)
{
    // Without a keyboard no key counts as held, so callers can pass the manager's pointer
    // unchecked.
    return pKeyboard && pKeyboard->IsHeld(uiKey);
}

bool Pressed(OvBaseKeyboard* pKeyboard, uint32_t uiKey)
{
    return pKeyboard && pKeyboard->WasPressed(uiKey);
}

void DrawText(OvROSManager* pOverlay, uint32_t uiColour, float fX, float fY, const char* pcText)
{
    const float afAt[4] = {fX, fY, 0.0f, 0.0f};
    pOverlay->DrawDebugText(uiColour, afAt, OV_ROS_ALIGN_TOP_LEFT, pcText, -1);
}

void ShowNotice(const char* pcText)
{
    // The notices of this file all go to slot 4, so a later one takes the place of an earlier one.
    if (OvROSManager* pOverlay = OvROSManager::Get())
        pOverlay->m_aMessages[4].Set(pcText);
}
}  // namespace

// --- Node lists ----------------------------------------------------------------------------------

OvRosNodeList::~OvRosNodeList()
{
    // Gives back the references but keeps the array, which the next line frees.
    Clear();
    delete[] m_ppNodes;
}

void OvRosNodeList::Append(OvSgTransformNode* pNode)
{
    if (m_uiCount == m_uiCapacity)
    {
        // Capacity grows by half: 4, 6, 9, 13. The fixed 4 is for the empty list, where half of
        // nothing would add no room.
        const uint32_t uiCapacity = m_uiCount == 0 ? 4u : m_uiCount + m_uiCount / 2;
        auto** ppNodes = new OvSgTransformNode*[uiCapacity];
        // The pointers move together with the references they already hold, so neither AddRef nor
        // Release belongs here.
        for (uint32_t i = 0; i < m_uiCount; ++i)
            ppNodes[i] = m_ppNodes[i];
        delete[] m_ppNodes;
        m_ppNodes = ppNodes;
        m_uiCapacity = uiCapacity;
    }
    // A null node is stored as an entry too, without a reference.
    if (pNode)
        pNode->AddRef();
    m_ppNodes[m_uiCount++] = pNode;
}

void OvRosNodeList::Clear()
{
    while (m_uiCount > 0)
    {
        // The entry leaves the list before its release, because a last release can run the node's
        // destructor, and code reached from there must not find the node still listed. The array
        // is kept for reuse.
        OvSgTransformNode* pNode = m_ppNodes[--m_uiCount];
        m_ppNodes[m_uiCount] = nullptr;
        OvNodeBase::Release(pNode);
    }
}

// Compares pointers position by position, so the same nodes in another order count as different.
bool OvRosNodeList::SameAs(const OvRosNodeList& rOther) const
{
    if (m_uiCount != rOther.m_uiCount)
        return false;
    for (uint32_t i = 0; i < m_uiCount; ++i)
        if (m_ppNodes[i] != rOther.m_ppNodes[i])
            return false;
    return true;
}

void OvRosNodeList::CopyFrom(const OvRosNodeList& rOther)
{
    // rOther must be a different list: clearing comes first, so a list copied onto itself would
    // end empty. Its own references keep nodes common to both alive while this list drops them.
    Clear();
    for (uint32_t i = 0; i < rOther.m_uiCount; ++i)
        Append(rOther.m_ppNodes[i]);
}

// --- The window ----------------------------------------------------------------------------------

OvRosMouseWindowNode::OvRosMouseWindowNode() = default;

OvRosMouseWindowNode::~OvRosMouseWindowNode()
{
    m_Candidates.Clear();
    m_Selection.Clear();
}

OvRosFrameStats& OvRosMouseWindowNode::GetFrameStats()
{
    return g_FrameStats;
}

void OvRosMouseWindowNode::ToolName()
{
    // Indexed by m_eTool, so the order must follow the tool values, with scale before rotate. A
    // value of 5 or more shows no notice.
    static const char* const s_apcNames[] = {"Tool: Select", "Tool: Move", "Tool: Scale", "Tool: Rotate",
                                             "Tool: Snap"};
    if (m_eTool < 5)
        ShowNotice(s_apcNames[m_eTool]);
}

void OvRosMouseWindowNode::DrawContents()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    OvBaseKeyboard* pKeyboard = pOverlay->GetKeyboard();
    OvMouse* pMouse = pOverlay->GetMouse();
    OvApp* pApp = OvGetApp();

    // 1. Modifiers and the pointer.
    const bool bShift = Held(pKeyboard, kLeftShift) || Held(pKeyboard, kRightShift);
    const bool bCtrl = Held(pKeyboard, kLeftCtrl) || Held(pKeyboard, kRightCtrl);
    const bool bAlt = Held(pKeyboard, kLeftAlt) || Held(pKeyboard, kRightAlt);
    float afPointer[2] = {0.0f, 0.0f};
    if (pMouse)
        pMouse->GetPosition(&afPointer[0], &afPointer[1]);

    // 2. The pick ray through the window being rendered.
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // If the current window is missing or of another type, the ray keeps its previous value, and
    // the application is still given it below.
    if (auto* pCurrent = dynamic_cast<OvSgWindowNode*>(pWindows ? pWindows->GetCurrentWindowNode() : nullptr))
        pCurrent->GetPickRay(afPointer[0], afPointer[1], m_PickRayOrigin, m_PickRayDirection);
    if (pApp)
        pApp->OnPickRay(m_PickRayOrigin, m_PickRayDirection);

    // 3. Gizmo size, never below 0.5.
    if (Pressed(pKeyboard, kKeyEquals))
        m_fGizmoSize += 0.5f;
    // From 1.0 one press gives 0.5; there the test fails and the size stays.
    if (Pressed(pKeyboard, kKeyMinus) && m_fGizmoSize > 0.51f)
        m_fGizmoSize -= 0.5f;

    // 4. Mouse editing: the middle button picks in mode 0, the primary in mode 1.
    if (!bAlt)
    {
        const bool bPrimaryHeld = pMouse && pMouse->IsHeld(OV_ROS_MOUSE_PRIMARY);
        const bool bMiddleHeld = pMouse && pMouse->IsHeld(OV_ROS_MOUSE_MIDDLE);
        const bool bSecondaryPressed = pMouse && pMouse->WasPressed(OV_ROS_MOUSE_SECONDARY);
        if (pOverlay->InputMode == OVROS_MODE_DISABLED)
        {
            // Tests a press rather than a hold, so one click probes once.
            if (bSecondaryPressed && pApp && pApp->GetRunState() != 0)
            {
                ProbeSurface();
                if (bCtrl)
                    SnapProbePoint();
            }
            // Holding both buttons clears the selection. The pick below excludes that combination,
            // so the frame that clears does not pick again.
            if (bPrimaryHeld && bMiddleHeld)
                ClearSelection();
            if (bMiddleHeld && !bPrimaryHeld)
                PickEntity(afPointer, bCtrl);
            else
                UpdateEditState();
            // Drawn after the pick, so that a changed selection shows in the same frame.
            DrawSelection();
        }
        else if (pOverlay->InputMode == OVROS_MODE_DEFAULT)
        {
            // In this mode the clearing combination is the secondary button going down while the
            // primary is held, and it blocks the pick for that frame.
            if (bPrimaryHeld && bSecondaryPressed)
                ClearSelection();
            if (bPrimaryHeld && !bSecondaryPressed)
                PickEntity(afPointer, bCtrl);
            else
                UpdateEditState();
            DrawSelection();
        }
        else
        {
            DrawSelection();
        }
    }

    // 5. Idle: the selection once more.
    if (m_eEditState == OV_ROS_EDIT_IDLE)
        DrawSelection();

    // 6. Keys, while no handle is grabbed.
    if (m_eDragAxis == 0)
    {
        // Tool keys want neither Ctrl nor Shift, space keys want Shift alone. That lets W choose
        // the move tool by itself and switch the space with Shift.
        const bool bPlain = !bCtrl && !bShift;
        const bool bShiftOnly = bShift && !bCtrl;
        // Without a selection W and R fly the debug camera; the tools wait.
        const bool bCameraHasKeys = pOverlay->IsFlyingDebugCamera() && m_Selection.m_uiCount == 0;
        if (bPlain && Pressed(pKeyboard, kKeyQ))
        {
            // Q also returns the edit state to idle; the other tool keys leave it as it is.
            m_eTool = OV_ROS_TOOL_SELECT;
            m_eEditState = OV_ROS_EDIT_IDLE;
            ToolName();
        }
        if (bPlain && !bCameraHasKeys && Pressed(pKeyboard, kKeyW))
        {
            m_eTool = OV_ROS_TOOL_MOVE;
            ToolName();
        }
        // E needs no camera test, since the flying camera takes only W and R.
        if (bPlain && Pressed(pKeyboard, kKeyE))
        {
            m_eTool = OV_ROS_TOOL_ROTATE;
            ToolName();
        }
        if (bPlain && !bCameraHasKeys && Pressed(pKeyboard, kKeyR))
        {
            m_eTool = OV_ROS_TOOL_SCALE;
            ToolName();
        }
        if (bPlain && Pressed(pKeyboard, kKeyT))
        {
            m_eTool = OV_ROS_TOOL_SNAP;
            ToolName();
        }
        OvSgTransformNode* pSelected = GetSelectedNode();
        if (bPlain && Held(pKeyboard, kKeyHome) && pSelected && (pSelected->m_uiExtFlags & Bnf_TransformNode))
        {
            // The qualified call runs OvSgTransformNode's own Reset even where the node's class
            // overrides it, while Shift+R below makes the ordinary call. Both keys are read as
            // held, so the reset repeats each frame until release.
            pSelected->OvSgTransformNode::Reset(nullptr);
            pSelected->m_uiBaseFlags |= OV_ROS_FOCUSED;
            if (pApp)
                pApp->SetSelectedNode(pSelected);
        }
        if (bShiftOnly && Held(pKeyboard, kKeyR) && pSelected)
            pSelected->Reset(nullptr);
        if (bShiftOnly && Pressed(pKeyboard, kKeyW))
        {
            // World switches to object, and any other space, camera included, switches to world.
            // m_bObjectSpace must change together with m_eSpace: it is 1 for object space and 0
            // for the other two.
            if (m_eSpace == OV_ROS_SPACE_WORLD)
            {
                m_eSpace = OV_ROS_SPACE_OBJECT;
                m_bObjectSpace = 1;
                ShowNotice("Object Space");
            }
            else
            {
                m_eSpace = OV_ROS_SPACE_WORLD;
                m_bObjectSpace = 0;
                ShowNotice("World Space");
            }
        }
        if (bShiftOnly && Pressed(pKeyboard, kKeyC))
        {
            m_eSpace = OV_ROS_SPACE_CAMERA;
            m_bObjectSpace = 0;
            ShowNotice("Camera Space");
        }
        if (bShiftOnly && Pressed(pKeyboard, kKeyL))
        {
            m_eSpace = OV_ROS_SPACE_OBJECT;
            m_bObjectSpace = 1;
            ShowNotice("Object Space");
        }
    }

    // 7. Frame statistics.
    UpdateFrameStats();
    // Read again after the editing steps, so the cursor is drawn at the latest position and not at
    // the one used for picking.
    if (pMouse)
        pMouse->GetPosition(&afPointer[0], &afPointer[1]);

    // 8. The cursor glyph.
    if (m_bShowCursor == 1)
    {
        // DrawDebugText reads its bytes as unsigned, so the cast to char does not change which
        // cell a code above 127 selects.
        const char acCursor[2] = {char(OV_ROS_GLYPH_CURSOR), 0};
        DrawText(pOverlay, kWhite, afPointer[0], afPointer[1], acCursor);
    }

    // 9. The display list the debug menu singled out.
    const int32_t iList = OvGetDisplayListSelector();
    if (iList != -1)
    {
        const char* pcName = OvGetDisplayListName(uint32_t(iList));
        char acLine[128];
        // A long name is cut to fit: the line holds at most 127 characters and the NUL.
        std::snprintf(acLine, sizeof(acLine), "Active Render List:%s", pcName ? pcName : "");
        DrawText(pOverlay, kWhite, 20.0f, 200.0f, acLine);
    }

    // 10. The view axes, unless the window asks not to.
    const OvSgWindowNodeBase* pCurrent = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    // Without a current window there is no flag to ask, and the axes are drawn.
    if (!pCurrent || !(pCurrent->m_uiBaseFlags & 0x20000u))
        DrawViewAxes();
}

void OvRosMouseWindowNode::MeasureFrame()
{
    OvRosFrameStats& s = g_FrameStats;
    OvClockManager* pClock = OvClockManager::Get();
    // The machine's time: a counted run runs the game's clock at a fixed 1/60 s
    // a frame, and these are the frames the machine really draws a second.
    const OvTimeval reading = pClock ? pClock->ReadRealTime() : OvReadMonotonicTime(nullptr);
    const OvTimeval elapsed = TimevalSubtract(reading, StartTime);
    s.m_dNow = double(elapsed.m_iSeconds) + double(elapsed.m_iMicroseconds) / 1000000.0;

    // While m_dPrevious is 0 there is no interval yet and the call only records the time. A
    // reading that stands still or goes back is left out as well, so dt is positive and can be
    // divided by.
    if (s.m_dPrevious > 0.0 && s.m_dNow > s.m_dPrevious)
    {
        const double dt = s.m_dNow - s.m_dPrevious;
        s.m_dCurrent = dt;
        s.m_dWindowSum += dt;
        ++s.m_uiWindowFrames;
        ++s.m_uiTotalFrames;
        // Counts frames shorter than 1/59 s, about 16.95 ms: a frame of 16.7 ms counts, one of 17
        // ms does not.
        if (1.0 / dt > 59.0)
            ++s.m_uiWindowFastFrames;
        s.m_dTotalSum += dt;
        // Closes a window of about two seconds. At a steady 16.7 ms the sum passes 2.0 on frame
        // 120, with 2.004 s, and the average is 0.0167 s. The average has to be taken before the
        // count and sum are zeroed.
        if (s.m_dWindowSum > 2.0)
        {
            s.m_dWindowAverage = s.m_dWindowSum / double(s.m_uiWindowFrames);
            s.m_uiWindowFrames = 0;
            s.m_dWindowSum = 0.0;
            // Extreme starting values, so that an ordinary frame replaces both. The comparisons
            // come after this reset, so the frame that closes a window counts in its average and
            // then sets the first extremes of the next window.
            s.m_dFastest = 100000.0;
            s.m_dSlowest = double(1e-5f);
            s.m_uiWindowFastFrames = 0;
        }
        s.m_dTotalAverage = s.m_dTotalSum / double(s.m_uiTotalFrames);
        if (dt > s.m_dSlowest)
            s.m_dSlowest = dt;
        if (dt < s.m_dFastest)
            s.m_dFastest = dt;
        // Keeps the rate printed from m_dFastest at or below 1,000,000.
        if (s.m_dFastest < 0.000001)
            s.m_dFastest = 0.000001;
    }
    // The text divides by m_dCurrent, so until an interval has been measured it is 1.0 and prints
    // as 1.00.
    if (s.m_dCurrent == 0.0)
        s.m_dCurrent = 1.0;
    s.m_dPrevious = s.m_dNow;
}

void OvRosMouseWindowNode::UpdateFrameStats()
{
    OvRosFrameStats& s = g_FrameStats;
    // A set flag skips one measurement and is then cleared, so the next call measures again unless
    // the flag has been set anew. A second measurement in one frame would enter a tiny interval
    // into the averages.
    if (!s.m_bMeasured)
        MeasureFrame();
    s.m_bMeasured = false;

    OvROSManager* pOverlay = OvROSManager::Get();
    if (m_bShowStats == 1 && pOverlay)
    {
        const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        const OvClockManager* pClock2 = OvClockManager::Get();
        OvApp* pApp = OvGetApp();
        const uint32_t uiPresented = pApp ? pApp->m_uiPresentedFrameCount : 0;
        const uint32_t uiSecond = pApp ? pApp->m_uiSecondFrameCount : 0;
        // Without an application uiPresented is 0, and the percentage is 0 instead of a division
        // by zero.
        const double dGp = (s.m_uiTotalFrames != 0 && uiPresented != 0)
                               ? 100.0 * double(uiSecond) / double(uiPresented)
                               : 0.0;
        // The frame that closes a window leaves its count at 0, so this prints 0 for that frame.
        // Otherwise 57 fast frames out of 60 give 95.
        const double dP = s.m_uiWindowFrames != 0
                              ? 100.0 * double(s.m_uiWindowFastFrames) / double(s.m_uiWindowFrames)
                              : 0.0;
        // The stored values are seconds per frame and the text shows frames per second, so Min
        // comes from the slowest frame and Max from the fastest: 0.02 s prints 50.00. Missing
        // managers print their figures as 0.
        std::snprintf(s.m_acText, sizeof(s.m_acText),
                      "Fb Addr:%x,%x pitch:%d W:%d H:%d\nFrm:%d\nGame Cycle:%d\n(Min:%2.2f)\nCur:%2.2f\n(Max:%2.2f)\n"
                      "(Av:%2.2f(%2.2f))\nGP@60:%2.2f %%\np@60:%2.2f %%\n",
                      pWindows ? pWindows->GetFrameBufferAddress(0) : 0u,
                      pWindows ? pWindows->GetFrameBufferAddress(1) : 0u,
                      int(pWindows ? pWindows->GetFrameBufferPitch() : 0u),
                      int(pWindows ? pWindows->GetFrameBufferWidth() : 0u),
                      int(pWindows ? pWindows->GetFrameBufferHeight() : 0u), int(pClock2 ? pClock2->m_uiFrameCount : 0u),
                      int(pApp ? pApp->GetGameCycleCount() : 0u), 1.0 / s.m_dSlowest, 1.0 / s.m_dCurrent,
                      1.0 / s.m_dFastest, 1.0 / s.m_dWindowAverage, 1.0 / s.m_dTotalAverage, dGp, dP);
        DrawText(pOverlay, kWhite, OV_ROS_STATS_TEXT_AT[0], OV_ROS_STATS_TEXT_AT[1], s.m_acText);
    }
}

void OvRosMouseWindowNode::DrawViewAxes()
{
    OvDebugManager* pDraw = OvDebugManager::Get();
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
    if (!pDraw || !pCamera)
        return;
    // The 2D calls below use virtual screen units; the scope's destructor restores the previous
    // setting on return.
    OvROSScreenSpaceScope screen;
    const float c[2] = {940.0f, 60.0f};
    const OvMatrix44& vp = pCamera->m_ViewProjection;
    float axes[3][2];
    for (int i = 0; i < 3; ++i)
    {
        // Row i of the matrix tells where world axis i points on screen, and y is negated because
        // screen y grows downwards. A row starting 1, 0 runs from (940, 60) to (968, 60). The
        // translation row is not read, so moving the camera without turning it leaves the widget
        // unchanged.
        axes[i][0] = 28.0f * vp.m[i][0];
        axes[i][1] = -28.0f * vp.m[i][1];
    }
    static const uint32_t s_auiColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < 3; ++i)
    {
        const float afEnd[2] = {c[0] + axes[i][0], c[1] + axes[i][1]};
        pDraw->DrawLine2DPoints(s_auiColours[i], c, afEnd);
    }
    const float k = 0.33f;
    const OvVector4 centre(c[0], c[1], 0.0f, 0.0f);
    const OvVector4 x(c[0] + k * axes[0][0], c[1] + k * axes[0][1], 0.0f, 0.0f);
    const OvVector4 z(c[0] + k * axes[2][0], c[1] + k * axes[2][1], 0.0f, 0.0f);
    // The fourth corner of a patch in the X-Z plane, a third of each axis long: going along X and
    // then along Z closes the parallelogram.
    const OvVector4 xz(x.x + k * axes[2][0], x.y + k * axes[2][1], 0.0f, 0.0f);
    const OvVector4 aFront[4] = {centre, x, z, xz};
    const uint32_t auiYellow[4] = {0x80FFFF00u, 0x80FFFF00u, 0x80FFFF00u, 0x80FFFF00u};
    pDraw->DrawTriangleStrip2D(aFront, auiYellow, 4);
    // The same four corners with each pair swapped, which reverses the winding. Where back faces
    // are culled, yellow shows from one side of the plane and grey from the other.
    const OvVector4 aBack[4] = {x, centre, xz, z};
    const uint32_t auiGrey[4] = {0x80404040u, 0x80404040u, 0x80404040u, 0x80404040u};
    pDraw->DrawTriangleStrip2D(aBack, auiGrey, 4);
}
