/*
 * Builds the built-in cameras, tracks the active one and computes a random shake matrix.
 * CreateRuntimeData fills the camera fields, each with its own reference, and ReleaseCameras gives
 * those references up for both DeleteRuntimeData and the destructor. SetActiveCamera may swap in
 * the debug camera and then hands the result to the render context, unless the context already has
 * a camera for the current clock frame. UpdateShake uses the same frame count to run once per
 * frame.
 */
#include "world/OvCameraManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/OV_RTTI.h"
#include "core/OvBoundingBox.h"
#include "core/OvSgTransformNode.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "world/OvWorldRecords.h"
#include "world/OvSgCameraNode.h"

OvNodeBase* OvCameraManager::s_pInstance = nullptr;
OV_RTTI OvCameraManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvCameraManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OCAM"), 0, 192, &OvCameraManager::s_pInstance,
                                &OvNewObject<OvCameraManager>);

namespace
{
uint32_t CurrentFrame()
{
    OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->m_uiFrameCount : 0u;
}
}  // namespace

// The cast gives null while no instance exists, so callers have to test the result.
OvCameraManager* OvCameraManager::Get()
{
    return dynamic_cast<OvCameraManager*>(s_pInstance);
}

OvCameraManager::OvCameraManager()
{
    m_iPriority = -971;
    SetName("OvCameraManager");
}

OvCameraManager::~OvCameraManager()
{
    ReleaseCameras();
}

// Clears every field it releases, so the run from the destructor after DeleteRuntimeData finds
// only nulls. The active camera may also be one of the built-in ones; it has a count of its own,
// which goes last.
void OvCameraManager::ReleaseCameras()
{
    for (int i = OV_CUTSCENE_CAMERA_COUNT - 1; i >= 0; --i)
    {
        OvNodeBase::Release(m_apCutSceneCameras[i]);
        m_apCutSceneCameras[i] = nullptr;
    }
    OvSgCameraNode* apCameras[4] = {m_pSecondDebugCamera, m_pUserTestCamera, m_pDefaultCamera, m_pDebugCamera};
    m_pSecondDebugCamera = m_pUserTestCamera = m_pDefaultCamera = m_pDebugCamera = nullptr;
    for (OvSgCameraNode* pCamera : apCameras)
        OvNodeBase::Release(pCamera);
    OvNodeBase* pActive = m_pActiveCamera;
    m_pActiveCamera = nullptr;
    OvNodeBase::Release(pActive);
}

void OvCameraManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Cinema";
}

int OvCameraManager::Open()
{
    if (OvApp* pApp = OvGetApp())
        pApp->JoinUpdateList(this);
    return 1;
}

OvSgCameraNode* OvCameraManager::CreateCamera()
{
    OvSgCameraNode* pCamera = new OvSgCameraNode;
    pCamera->CreateRuntimeData();
    AppendSgNode(pCamera);
    // This count belongs to the caller. MakeBuiltIn passes it on to the manager's field, and
    // ReleaseCameras gives it back.
    pCamera->AddRef();
    return pCamera;
}

OvSgCameraNode* OvCameraManager::MakeBuiltIn(const char* pcName, float fAspect, const OvVector3& translation)
{
    OvSgCameraNode* pCamera = CreateCamera();
    pCamera->SetName(pcName);
    // The ratio is height over width, as in the definition's m_fAspect, so 0.75 means a 4:3
    // picture. With 0 the camera keeps its own ratio.
    if (fAspect > 0.0f)
        pCamera->SetAspectRatio(fAspect);
    pCamera->SetNearZ(0.1f);
    if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
        pLocal->SetTranslation(translation);
    pCamera->CaptureResetState();
    pCamera->UpdateWorldMatrix();
    return pCamera;
}

// Each field is tested first, so a repeated call makes only the cameras that are missing and never
// overwrites a counted pointer.
int OvCameraManager::CreateRuntimeData()
{
    if (!m_pDebugCamera)
        m_pDebugCamera = MakeBuiltIn("OvDebugCamera", 0.75f, OvVector3(0.0f, 2.0f, -5.0f));
    if (!m_pDefaultCamera)
        m_pDefaultCamera = MakeBuiltIn("OvDefaultCamera", 0.0f, OvVector3());
    if (!m_pUserTestCamera)
        m_pUserTestCamera = MakeBuiltIn("OvUserTestCamera", 0.0f, OvVector3());
    for (int i = 0; i < OV_CUTSCENE_CAMERA_COUNT; ++i)
    {
        if (m_apCutSceneCameras[i])
            continue;
        char acName[32];
        std::snprintf(acName, sizeof(acName), "CutSceneCamera_%d", i);
        m_apCutSceneCameras[i] = MakeBuiltIn(acName, 0.0f, OvVector3());
    }
    // Kept off the camera list, so stepping through the cameras never lands on it.
    if (!m_pSecondDebugCamera)
    {
        m_pSecondDebugCamera = new OvSgCameraNode;
        m_pSecondDebugCamera->AddRef();
        m_pSecondDebugCamera->SetName("OvSecondDebugCamera");
        m_pSecondDebugCamera->CreateRuntimeData();
        m_pSecondDebugCamera->SetNearZ(0.1f);
    }
    return 1;
}

void OvCameraManager::DeleteRuntimeData()
{
    OvNodeBase* pActive = m_pActiveCamera;
    m_pActiveCamera = nullptr;
    OvNodeBase::Release(pActive);
    // The fields still hold their references here, so both cameras stay valid while they leave the
    // tree; ReleaseCameras must come after this.
    if (m_pDebugCamera)
        m_pDebugCamera->RemoveFromTree(1, 1);
    if (m_pDefaultCamera)
        m_pDefaultCamera->RemoveFromTree(1, 1);
    ReleaseCameras();
    OvManagerBase::DeleteRuntimeData();
}

void OvCameraManager::SetDebugCameraOverride(uint32_t uiFlag)
{
    // Only bit 0 of the argument counts: 3 turns the override on, 2 turns it off. The other
    // switches in m_uiFlags keep their values.
    m_uiFlags = (m_uiFlags & ~OV_CAMERA_FLAG_DEBUG_OVERRIDE) | (uiFlag & 1u);
}

void OvCameraManager::SetActiveCamera(OvNodeBase* pNode)
{
    if (!pNode)
    {
        OvNodeBase* pOld = m_pActiveCamera;
        m_pActiveCamera = nullptr;
        OvNodeBase::Release(pOld);
        return;
    }
    OvNodeBase* pChosen = pNode;
    const OvWorldWindow& window = OvGetWorldWindow();
    // The debug camera steps in only when the switch is on, the node lacks the keep flag, the
    // current window allows it and the debug camera exists. Otherwise the node passed in is used.
    if ((m_uiFlags & OV_CAMERA_FLAG_DEBUG_OVERRIDE) && !(pNode->m_uiBaseFlags & OV_CAMERA_KEEP_WITH_DEBUG_OVERRIDE) &&
        window.m_bHasCurrentWindow && (window.m_uiCurrentWindowFlags & OV_WINDOW_ALLOW_DEBUG_CAMERA) && m_pDebugCamera)
        pChosen = m_pDebugCamera;
    if (pChosen != m_pActiveCamera)
    {
        // The new reference is taken before the old one is dropped, in case the old camera was all
        // that kept the new one alive.
        pChosen->AddRef();
        OvNodeBase* pOld = m_pActiveCamera;
        m_pActiveCamera = pChosen;
        OvNodeBase::Release(pOld);
    }
    OvRenderContext& context = OvGetRenderContext();
    const uint32_t uiFrame = CurrentFrame();
    // The first camera published in a frame stays in the context. A second call in that frame
    // still changes m_pActiveCamera but publishes nothing.
    if (!context.m_bExists || (context.m_bHasCamera && context.m_uiCameraFrame == uiFrame))
        return;
    // The published position is the centre of the bounding box: corners (0, 0, 0) and (2, 4, 6)
    // give (1, 2, 3). An active node that is no transform node leaves the context's position as it
    // was.
    if (OvSgTransformNode* pTransform = dynamic_cast<OvSgTransformNode*>(m_pActiveCamera))
    {
        OvBoundingBox box;
        pTransform->GetBoundingBox(box);
        context.m_CameraPosition = (box.vMin + box.vMax) * 0.5f;
    }
    context.m_bHasCamera = 1;
    context.m_uiCameraFrame = uiFrame;
    context.m_pCamera = m_pActiveCamera;
    context.PublishFocus();
}

OvSgTransformNode* OvCameraManager::GetActiveTransformCamera() const
{
    return dynamic_cast<OvSgTransformNode*>(m_pActiveCamera);
}

OvSgTransformNode* OvCameraManager::GetDebugTransformCamera() const
{
    return m_pDebugCamera;
}

OvSgTransformNode* OvCameraManager::GetDefaultTransformCamera() const
{
    return m_pDefaultCamera;
}

void OvCameraManager::SetDefaultCameraFov(float fVertFov, float fHorizFov)
{
    if (!m_pDefaultCamera)
        return;
    m_pDefaultCamera->SetVertFov(fVertFov);
    m_pDefaultCamera->SetHorizFov(fHorizFov);
}

// While the clock is frozen, or on a second call in one frame, the matrix keeps its last values.
// The remembered frame starts at -1, so a first call at frame 0 still runs.
int OvCameraManager::UpdateShake()
{
    OvClockManager* pClock = OvClockManager::Get();
    if (pClock && pClock->IsFrozen())
        return 0;
    const int32_t iFrame = int32_t(CurrentFrame());
    if (iFrame == m_iLastShakeFrame)
        return 0;
    m_iLastShakeFrame = iFrame;
    // This is pi / 180 / 1000: it turns a draw of 0 to 999 into a fraction of the angle and
    // degrees into radians. A draw of 500 with an angle of 2 gives 0.01745 radians, which is 1
    // degree.
    constexpr float kScale = 1.7453292e-5f;
    const float fZ = float(std::rand() % 1000) * kScale * m_ShakeAngles.z;
    const float fY = float(std::rand() % 1000) * kScale * m_ShakeAngles.y;
    const float fX = float(std::rand() % 1000) * kScale * m_ShakeAngles.x;
    const float sx = std::sin(fX), cx = std::cos(fX);
    const float sy = std::sin(fY), cy = std::cos(fY);
    const float sz = std::sin(fZ), cz = std::cos(fZ);
    OvMatrix44& m = m_ShakeMatrix;
    // The rotations about X, Y and Z multiplied out; three zero angles give the identity. The
    // translation goes in the last row.
    m.m[0][0] = cy * cz;
    m.m[0][1] = -cy * sz;
    m.m[0][2] = sy;
    m.m[1][0] = sx * sy * cz + cx * sz;
    m.m[1][1] = cx * cz - sx * sy * sz;
    m.m[1][2] = -cy * sx;
    m.m[2][0] = sx * sz - cx * sy * cz;
    m.m[2][1] = cx * sy * sz + sx * cz;
    m.m[2][2] = cy * cx;
    m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
    // The factor runs from 0 to 0.999, so an offset of 2 moves the view by 0 to 1.998 and never to
    // the negative side.
    const float fOffZ = float(std::rand() % 1000) * 0.001f * m_ShakeOffsets.z;
    const float fOffY = float(std::rand() % 1000) * 0.001f * m_ShakeOffsets.y;
    const float fOffX = float(std::rand() % 1000) * 0.001f * m_ShakeOffsets.x;
    m.m[3][0] = fOffX;
    m.m[3][1] = fOffY;
    m.m[3][2] = fOffZ;
    m.m[3][3] = 1.0f;
    return 1;
}

void OvCameraManager::DetachArea(OvSgNode* pArea)
{
    OvSgNode* pNode = m_pSgNodes;
    while (pNode)
    {
        // Read before the removal, which may drop the camera's last reference.
        OvSgNode* pNext = pNode->m_pNextInstance;
        if (OvSgCameraNode* pCamera = dynamic_cast<OvSgCameraNode*>(pNode))
        {
            // Keeps the camera alive until its area is cleared below, even if leaving the tree
            // drops its other references.
            pCamera->AddRef();
            OvSgNode* pParent = pCamera->GetParent();
            // Only the direct parent is compared, so a camera deeper below pArea stays in the
            // tree, though its area is still cleared.
            if (pParent && (!pArea || pArea == pParent))
                pCamera->RemoveFromTree(0, 1);
            pCamera->SetCurrentArea(nullptr);
            OvNodeBase::Release(pCamera);
        }
        pNode = pNext;
    }
}
