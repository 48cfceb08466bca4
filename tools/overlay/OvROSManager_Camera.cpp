// The overlay's fly camera: one frame of control of the debug camera from the
// pad, the keyboard and the mouse (free fly, orbit, translation only), and the
// look-at of the application's selected node.
#include <cmath>
#include <cstdio>

#include "core/OV_RTTI.h"
#include "core/OvSgTransformNode.h"
#include "platform/OvInputDevice.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
// Keyboard usages the fly camera reads.
constexpr uint32_t kKeyA = 0x04;
constexpr uint32_t kKeyD = 0x07;
constexpr uint32_t kKeyR = 0x15;
constexpr uint32_t kKeyS = 0x16;
constexpr uint32_t kKeyV = 0x19;
constexpr uint32_t kKeyW = 0x1A;
constexpr uint32_t kKeyReturn = 0x28;
constexpr uint32_t kKeyPageUp = 0x4B;
constexpr uint32_t kKeyPageDown = 0x4E;
constexpr uint32_t kKeyRight = 0x4F;
constexpr uint32_t kKeyLeft = 0x50;
constexpr uint32_t kKeyDown = 0x51;
constexpr uint32_t kKeyUp = 0x52;
constexpr uint32_t kKeyPad0 = 0x62;
constexpr uint32_t kKeyLeftCtrl = 0xE0;
constexpr uint32_t kKeyLeftShift = 0xE1;
constexpr uint32_t kKeyLeftAlt = 0xE2;
constexpr uint32_t kKeyRightCtrl = 0xE4;
constexpr uint32_t kKeyRightShift = 0xE5;
constexpr uint32_t kKeyRightAlt = 0xE6;
// Pad buttons: fields of view, the editor key, speed and suppression.
constexpr uint32_t kPadVertUp = 0x1;
constexpr uint32_t kPadVertDown = 0x2;
constexpr uint32_t kPadHorizUp = 0x4;
constexpr uint32_t kPadHorizDown = 0x8;
constexpr uint32_t kPadDown = 0x10;
constexpr uint32_t kPadUp = 0x20;
constexpr uint32_t kPadEditorKey = 0x200;
constexpr uint32_t kPadSuppress = 0x1000;
constexpr uint32_t kPadFaster = 0x4000;
constexpr uint32_t kPadSlower = 0x8000;
// The key code the selected node's editor hook takes: "place here".
constexpr int32_t kEditorKeyPlace = 40;

// This is kEpsilon squared, so a squared length can be compared with it directly, with no square
// root taken first.
constexpr float kTiny = 1.4210855e-14f;
constexpr float kEpsilon = 1.1920929e-7f;

// Vectors are rows and multiply from the left, so the rows of a rotation are its axes and in the
// product of a and b the turn a is applied first. Every multiplication order below depends on
// this.
struct Mat3
{
    float m[3][3];
};

Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// Angles are in radians. A positive angle swings the Z row toward minus Y: a quarter turn takes
// (0, 0, 1) to (0, -1, 0), so a positive pitch looks down.
Mat3 RotationX(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Mat3{{{1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c}}};
}

// A positive angle swings the Z row toward plus X. The camera is turned by -yaw, so a positive yaw
// swings its view toward minus X, the same side that the move-right controls go to.
Mat3 RotationY(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Mat3{{{c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}}};
}

Mat3 RotationZ(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Mat3{{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

Mat3 RotationOf(const OvMatrix44& m)
{
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m.m[i][j];
    return r;
}

// Only the upper 3x3 part is written; the translation row stays, so callers that also move the
// camera set it separately.
void SetRotation(OvMatrix44& m, const Mat3& r)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = r.m[i][j];
}

OvVector3 RowTimes(const OvVector3& v, const Mat3& r)
{
    return OvVector3(v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0],
                     v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1],
                     v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2]);
}

// For a pure rotation the transpose is the inverse, which is how the orbit step undoes the old
// orientation. Rows that carry scale would not cancel out.
Mat3 Transposed(const Mat3& r)
{
    Mat3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.m[i][j] = r.m[j][i];
    return t;
}

// Normalises v when it is long enough to; answers its squared length.
float NormaliseIfLong(OvVector3& v)
{
    // The answer is the squared length from before the division, so a caller can still tell that
    // the vector was too short to give a direction. Such a vector is left unchanged.
    const float fSquared = v.LengthSquared();
    if (fSquared >= kTiny)
    {
        const float fLength = std::sqrt(fSquared);
        if (fLength > kEpsilon)
            v = v * (1.0f / fLength);
    }
    return fSquared;
}

// Without an application or a clock this is 0, which stops the motion scaled by time (pad and
// keys) but not the mouse, whose input is never multiplied by it.
float FrameDelta()
{
    const OvApp* pApp = OvGetApp();
    const auto* pClock = pApp ? dynamic_cast<const OvClockManagerBase*>(pApp->GetCachedManager(OvCached_Clock)) : nullptr;
    return pClock ? pClock->m_fFrameTime : 0.0f;
}

// The pad at that index of the input manager's table, or null.
OvInputDevice* PadAt(uint32_t uiPad)
{
    OvInputManager* pInput = OvInputManager::Get();
    // The index is held against the reported count and the table's fixed size, so a count larger
    // than the table cannot lead past its end.
    if (!pInput || uiPad >= pInput->m_uiGamepadCount || uiPad >= OvInputManagerBase::kTableSize)
        return nullptr;
    OvInputDevice* pPad = pInput->m_apGamepads[uiPad];
    return pPad && pPad->m_uiKind != OV_INPUT_NULL ? pPad : nullptr;
}
}  // namespace

// Works on a copy of the local matrix: gather the six inputs, rotate, move along the rotated axes,
// adjust the fields of view, then write back. In OVROS_MODE_EDIT neither rotation branch runs, so
// only the translation inputs act.
void OvROSManager::UpdateDebugCamera(OvSgCameraNode* pCamera, uint32_t uiPad)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!pCamera || !pCameras || !pCameras->IsDebugCameraOverride())
        return;
    OvMatrix44 m = *pCamera->GetLocalMatrix();
    float mx = 0.0f, my = 0.0f, mz = 0.0f, yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    bool bChanged = false;
    // The order matters because the gatherers assign some inputs and add to others. A held
    // movement key replaces the pad's value on that axis, the wheel then adds to Z, and a mouse
    // drag replaces yaw and pitch.
    GatherPadInput(mx, my, mz, yaw, pitch, roll, uiPad);
    if (uiPad == 0)
    {
        GatherKeyboardInput(mx, my, mz, yaw, pitch, roll);
        GatherMouseInput(mx, my, mz, yaw, pitch, roll);
    }

    const Mat3 r = RotationOf(m);
    // With pitch multiplied on the left and yaw on the right, a camera that starts level keeps its
    // X axis horizontal however far it looks around.
    if (InputMode == OVROS_MODE_DISABLED)
    {
        if (yaw != 0.0f || pitch != 0.0f)
        {
            // Pitch about the camera's own X axis, yaw about the world vertical.
            SetRotation(m, Multiply(Multiply(RotationX(pitch), r), RotationY(-yaw)));
            bChanged = true;
        }
    }
    else if (InputMode == OVROS_MODE_DEFAULT)
    {
        if (yaw != 0.0f || pitch != 0.0f || roll != 0.0f)
        {
            const OvVector3 position = m.GetTranslation();
            // The pivot is not stored; it is derived each frame as the point m_fOrbitDistance
            // ahead along the view axis. Panning therefore carries the pivot along with the
            // camera.
            const OvVector3 orbit = position + m.GetRow(2) * m_fOrbitDistance;
            const Mat3 rotated = Multiply(Multiply(Multiply(RotationZ(roll), RotationX(pitch)), r), RotationY(-yaw));
            SetRotation(m, rotated);
            // The old rotation's inverse takes the pivot-to-camera offset into camera space, and
            // the new rotation takes it out again. With a distance of 10 the offset becomes (0, 0,
            // -10) and then -10 times the new view axis, so the camera stays 10 units behind the
            // same pivot.
            m.SetTranslation(orbit + RowTimes(position - orbit, Multiply(Transposed(r), rotated)));
        }
        bChanged = true;
        if (mz != 0.0f)
        {
            // The move along Z further down advances the camera by the same mz, so the pivot stays
            // where it is. From a distance of 10, an mz of 2 moves the camera 2 forward and leaves
            // 8.
            m_fOrbitDistance -= mz;
            // A distance that leaves the range 0.5 to EditZoomDistMax starts again at
            // EditZoomPopLength. The camera itself does not jump; its pivot does, for instance to
            // 100 units ahead after zooming in past 0.5.
            if (m_fOrbitDistance < 0.5f || m_fOrbitDistance > EditZoomDistMax)
                m_fOrbitDistance = EditZoomPopLength;
        }
    }
    // The moves use the rows of m after the rotation, so they follow this frame's new orientation.
    OvVector3 position = m.GetTranslation();
    if (mz != 0.0f)
    {
        position += m.GetRow(2) * mz;
        bChanged = true;
    }
    if (my != 0.0f)
    {
        position += m.GetRow(1) * my;
        bChanged = true;
    }
    if (mx != 0.0f)
    {
        position += m.GetRow(0) * mx;
        bChanged = true;
    }
    m.SetTranslation(position);

    // The fields of view always follow the first pad, whichever pad flies.
    if (OvInputDevice* pFirstPad = PadAt(0))
    {
        // The step is 0.2 per call and is not scaled by frame time, so the rate of change follows
        // the frame rate.
        float fVert = pCamera->VertFov;
        float fHoriz = pCamera->HorizFov;
        if (pFirstPad->IsHeld(kPadVertUp))
        {
            fVert += 0.2f;
            bChanged = true;
        }
        if (pFirstPad->IsHeld(kPadVertDown))
        {
            fVert -= 0.2f;
            bChanged = true;
        }
        if (pFirstPad->IsHeld(kPadHorizUp))
        {
            fHoriz += 0.2f;
            bChanged = true;
        }
        if (pFirstPad->IsHeld(kPadHorizDown))
        {
            fHoriz -= 0.2f;
            bChanged = true;
        }
        auto clamp = [](float f) { return f < 5.0f ? 5.0f : (f > 170.0f ? 170.0f : f); };
        // Both setters run on every frame with a first pad present, pressed or not, so a field of
        // view set elsewhere outside 5 to 170 is pulled back too. A step from 169.9 ends at 170.
        pCamera->SetHorizFov(clamp(fHoriz));
        pCamera->SetVertFov(clamp(fVert));
    }
    if (bChanged)
        *pCamera->GetLocalMatrixForWrite() = m;
    pCamera->UpdateWorldMatrix();

    // Return (or the pad's editor button) asks the selected node to come to the camera.
    bool bEditorKey = false;
    if (uiPad == 0 && m_pKeyboard && m_pKeyboard->WasPressed(kKeyReturn))
        bEditorKey = true;
    if (OvInputDevice* pPad = PadAt(uiPad))
        if (pPad->WasPressed(kPadEditorKey))
            bEditorKey = true;
    // This comes after the matrix update, so the camera already stands at this frame's position
    // when the node's hook runs. WasPressed limits it to one call per press.
    if (bEditorKey)
        if (OvApp* pApp = OvGetApp())
            if (OvNodeBase* pSelected = pApp->GetSelectedNode())
                pSelected->OnEditorKey(kEditorKeyPlace);
}

// Movement on Y and both turns are assigned, while X and Z are accumulated. The unnamed roll is
// left as it came in, and holding the suppress button discards all of the pad's motion, including
// speed changes.
int OvROSManager::GatherPadInput(float& rfX, float& rfY, float& rfZ, float& rfYaw, float& rfPitch, float&,
                                 uint32_t uiPad)
{
    OvInputDevice* pPad = PadAt(uiPad);
    if (!pPad || pPad->IsHeld(kPadSuppress))
        return 0;
    const float dt = FrameDelta();
    // The speed is shared with the keyboard and the wheel, so a change made here affects them as
    // well. It moves by 4 per second held, and both buttons together cancel out.
    if (pPad->IsHeld(kPadFaster))
        CameraMoveSpeed += 4.0f * dt;
    if (pPad->IsHeld(kPadSlower))
        CameraMoveSpeed -= 4.0f * dt;
    // A negative speed would reverse every movement control, so it stops at 0.
    if (CameraMoveSpeed < 0.0f)
        CameraMoveSpeed = 0.0f;
    const float fSpeed = CameraMoveSpeed;
    if (pPad->IsHeld(kPadUp))
        rfY = dt * fSpeed;
    if (pPad->IsHeld(kPadDown))
        rfY = -fSpeed * dt;
    rfX -= dt * fSpeed * pPad->GetAnalog(0);
    rfZ += dt * fSpeed * pPad->GetAnalog(1);
    rfYaw = pPad->GetAnalog(3) * dt;
    rfPitch = pPad->GetAnalog(4) * dt;
    return 1;
}

int OvROSManager::GatherKeyboardInput(float& rfX, float& rfY, float& rfZ, float& rfYaw, float& rfPitch, float&)
{
    OvBaseKeyboard* pKeys = m_pKeyboard;
    if (!pKeys)
        return 0;
    // In the orbit and edit modes the keys do not fly the camera, yet the answer is still 1
    // because the keyboard is present.
    if (InputMode != OVROS_MODE_DISABLED)
        return 1;
    if (pKeys->WasPressed(kKeyRightCtrl))
    {
        // Right Ctrl steps through this ring: 4, 10, 100, 1, 0.1, 0.01, 0 and back to 4. The exact
        // comparison works for values taken from the table; a speed the pad has moved to 5.3
        // matches no entry and is kept.
        static const float s_afSpeeds[] = {4.0f, 10.0f, 100.0f, 1.0f, 0.1f, 0.01f, 0.0f};
        constexpr int kSpeeds = int(sizeof(s_afSpeeds) / sizeof(s_afSpeeds[0]));
        for (int i = 0; i < kSpeeds; ++i)
        {
            if (CameraMoveSpeed == s_afSpeeds[i])
            {
                CameraMoveSpeed = s_afSpeeds[(i + 1) % kSpeeds];
                // Without leaving the loop here, the new speed would match the next entry in turn,
                // and every press would run through to the end and finish at 4.
                break;
            }
        }
        char acText[64];
        std::snprintf(acText, sizeof(acText), "CameraSpeed %02.2f", double(CameraMoveSpeed));
        m_aMessages[1].Set(acText);
    }
    const float dt = FrameDelta();
    const float fSpeed = CameraMoveSpeed;
    const bool bShift = pKeys->IsHeld(kKeyLeftShift) || pKeys->IsHeld(kKeyRightShift);
    const bool bCtrl = pKeys->IsHeld(kKeyLeftCtrl) || pKeys->IsHeld(kKeyRightCtrl);
    const bool bLook = pKeys->IsHeld(kKeyPad0) != 0;
    const bool bMiddle = m_pMouse && m_pMouse->IsHeld(OV_ROS_MOUSE_MIDDLE);
    // W and R belong to the edit window's Move and Scale tools while it has a selection.
    const bool bBusy = EditWindowHoldsSelection();
    const bool bFree = !bShift && !bCtrl && !bMiddle;
    // Holding keypad 0 turns the arrow keys from moving to looking, so the movement tests must be
    // skipped then. For opposite keys held together the later test wins: back over forward, right
    // over left.
    if (!bLook)
    {
        if ((pKeys->IsHeld(kKeyUp) || (!bBusy && pKeys->IsHeld(kKeyW))) && bFree)
            rfZ = dt * fSpeed;
        if ((pKeys->IsHeld(kKeyDown) || pKeys->IsHeld(kKeyS)) && bFree)
            rfZ = -fSpeed * dt;
        if ((pKeys->IsHeld(kKeyLeft) || pKeys->IsHeld(kKeyA)) && bFree)
            rfX = dt * fSpeed;
        if ((pKeys->IsHeld(kKeyRight) || pKeys->IsHeld(kKeyD)) && bFree)
            rfX = -fSpeed * dt;
    }
    if ((pKeys->IsHeld(kKeyPageUp) || (!bBusy && pKeys->IsHeld(kKeyR))) && !bMiddle)
        rfY = dt * fSpeed;
    if (!bShift && !bCtrl && (pKeys->IsHeld(kKeyPageDown) || pKeys->IsHeld(kKeyV)) && !bMiddle)
        rfY = -fSpeed * dt;
    if (bLook)
    {
        // The turning rate grows with the movement speed: at speed 4 it is 1.8 radians per second.
        if (pKeys->IsHeld(kKeyRight))
            rfYaw = dt * fSpeed * 0.45f;
        if (pKeys->IsHeld(kKeyLeft))
            rfYaw = -(dt * 0.45f * fSpeed);
        if (pKeys->IsHeld(kKeyDown))
            rfPitch = dt * fSpeed * 0.45f;
        if (pKeys->IsHeld(kKeyUp))
            rfPitch = -(dt * 0.45f * fSpeed);
    }
    return 1;
}

int OvROSManager::GatherMouseInput(float& rfX, float& rfY, float& rfZ, float& rfYaw, float& rfPitch, float&)
{
    OvMouse* pMouse = m_pMouse;
    if (!pMouse)
        return 0;
    // The wheel acts in every input mode, with or without Alt, and adds to whatever the pad and
    // keys gave.
    rfZ += pMouse->GetAnalog(2) * CameraMoveSpeed * 0.1f;
    const OvApp* pApp = OvGetApp();
    const bool bToolMode = pApp && pApp->m_bToolMode;
    if (InputMode == OVROS_MODE_DISABLED)
    {
        // Mouse look: the cursor hides while the primary button is down.
        if (pMouse->WasPressed(OV_ROS_MOUSE_PRIMARY))
        {
            // The position is saved at the press and restored at the release before the cursor is
            // shown, so it reappears where the drag began. Tool mode leaves the cursor alone.
            m_afSavedCursor[0] = pMouse->GetAnalog(0);
            m_afSavedCursor[1] = pMouse->GetAnalog(1);
            if (!bToolMode)
                pMouse->SetCursorVisible(0);
        }
        if (pMouse->WasReleased(OV_ROS_MOUSE_PRIMARY) && !bToolMode)
        {
            pMouse->SetPosition(m_afSavedCursor[0], m_afSavedCursor[1]);
            pMouse->SetCursorVisible(1);
        }
        if (pMouse->IsHeld(OV_ROS_MOUSE_PRIMARY))
        {
            rfYaw = pMouse->GetAnalog(3) * 0.004f;
            rfPitch = pMouse->GetAnalog(4) * 0.004f;
        }
    }
    else if (InputMode == OVROS_MODE_DEFAULT && m_pKeyboard &&
             (m_pKeyboard->IsHeld(kKeyLeftAlt) || m_pKeyboard->IsHeld(kKeyRightAlt)))
    {
        // Drags scale with the orbit distance relative to its maximum, giving fine control up
        // close. At distance 100 of 1500, one unit of mouse motion zooms by about 0.37 and pans by
        // 0.2.
        const float k = EditZoomDistMax != 0.0f ? 1.0f / EditZoomDistMax : 0.0f;
        const float d = m_fOrbitDistance;
        const bool bPrimary = pMouse->IsHeld(OV_ROS_MOUSE_PRIMARY) != 0;
        const bool bMiddle = pMouse->IsHeld(OV_ROS_MOUSE_MIDDLE) != 0;
        // This chord is tested first; otherwise primary and middle together would rotate and pan
        // instead of zooming. The assignment to rfZ replaces the wheel's share.
        if (pMouse->IsHeld(OV_ROS_MOUSE_SECONDARY) || (bPrimary && bMiddle))
        {
            rfZ = 5.5f * d * k * pMouse->GetAnalog(3);
            rfZ += 5.5f * d * k * pMouse->GetAnalog(4);
        }
        else
        {
            if (bPrimary)
            {
                rfYaw = pMouse->GetAnalog(3) * 0.004f;
                rfPitch = pMouse->GetAnalog(4) * 0.004f;
            }
            if (bMiddle)
            {
                rfX = 3.0f * d * k * pMouse->GetAnalog(3);
                rfY = 3.0f * d * k * pMouse->GetAnalog(4);
            }
        }
    }
    return 1;
}

void OvROSManager::LookAtSelection()
{
    OvApp* pApp = OvGetApp();
    auto* pSelected = pApp ? dynamic_cast<OvSgTransformNode*>(pApp->GetSelectedNode()) : nullptr;
    if (!pSelected || !OV_RTTI::IsKindOf(pSelected->GetRtti(), &OvSgTransformNode::s_Rtti))
        return;
    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pCamera = pCameras ? pCameras->GetDebugCamera() : nullptr;
    if (!pCamera)
        return;
    // The reference keeps the camera alive while its matrix is edited in place; the Release at the
    // end balances it.
    pCamera->AddRef();
    OvMatrix44& l = *pCamera->GetLocalMatrixForWrite();
    const OvMatrix44& world = pSelected->WorldMatrix();
    auto flat = [&world](int iRow) { return OvVector3(world.m[iRow][0], 0.0f, world.m[iRow][2]); };
    OvVector3 h = flat(2);
    // The camera should stand level with the node, so a horizontal heading is needed. A unit Z
    // axis tilted more than about 72 degrees from the horizontal falls below 0.1 here, and the X
    // axis, then the Y axis, is tried instead.
    if (h.x * h.x + h.z * h.z < 0.1f)
    {
        h = flat(0);
        if (h.x * h.x + h.z * h.z < 0.1f)
            h = flat(1);
    }
    NormaliseIfLong(h);
    const OvVector3 target = world.GetTranslation();
    // With an orbit distance of 10 the eye is 5 units from the node along that heading, at the
    // node's own height.
    const OvVector3 eye = target + h * (0.5f * m_fOrbitDistance);
    l.m[3][0] = eye.x;
    l.m[3][1] = eye.y;
    l.m[3][2] = eye.z;
    OvVector3 f = target - eye;
    // If no axis gave a usable heading, as can happen with a node scaled very small, eye and
    // target coincide and the view falls back to plus Z.
    if (NormaliseIfLong(f) < kTiny)
        f = OvVector3(0.0f, 0.0f, 1.0f);
    const OvVector3 up(0.0f, 1.0f, 0.0f);
    OvVector3 side = up.Cross(f);
    if (side.LengthSquared() < kTiny)
    {
        l.SetRow(0, OvVector3(1.0f, 0.0f, 0.0f));
        l.SetRow(1, OvVector3(0.0f, 1.0f, 0.0f));
        l.SetRow(2, OvVector3(0.0f, 0.0f, 1.0f));
    }
    else
    {
        NormaliseIfLong(side);
        l.SetRow(2, f);
        // The X row is up cross forward and the Y row is forward cross side, which keeps the axes
        // perpendicular and of the same handedness as the identity: a forward of (0, 0, 1) gives
        // exactly the identity rows.
        l.SetRow(0, side);
        l.SetRow(1, f.Cross(side));
    }
    OvNodeBase::Release(pCamera);
}
