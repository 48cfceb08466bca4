/*
 * Drives cameras and moving nodes from timeline events. A cut switches the player view and can
 * give it back, a static cut also places its camera and sets the lens while it runs, a path event
 * moves a node along a spline, and a shake writes angles and offsets to the camera manager. The
 * Update overrides run the base class's update first and then apply their effect; OnEnd and Reset
 * stop it. The events write to shared state, such as the manager's shake fields and other nodes'
 * local matrices, so what they leave behind outlasts them unless it is cleared.
 */
#include "logic/OvCameraTimelineEvents.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "logic/OvLogicMaths.h"
#include "logic/OvSplineNode.h"
#include "logic/OvTimelineManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "script/OvScriptGameServices.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

// Defines the two class records and CreateInstance for one pair of definition and instance
// classes. AddRef comes first, so the object already carries the caller's reference while
// Instantiate attaches it, and InitFromDefinition runs last, on an attached instance.
#define OV_CAMERA_EVENT_RECORDS(DefName, DefParent, DefId, SgName, SgParent, SgId, SgSize)                          \
    OV_RTTI DefName::s_Rtti(OV_CLASS_KIND_NODE, #DefName, &DefParent::s_Rtti, OvMakeClassId(DefId), 0, 224,       \
                            &OvTimelineManager::s_pInstance, &OvNewObject<DefName>);                              \
    OV_RTTI SgName::s_Rtti(OV_CLASS_KIND_NODE, #SgName, &SgParent::s_Rtti, OvMakeClassId(SgId), 0, SgSize,         \
                           &OvTimelineManager::s_pInstance, &OvNewObject<SgName>);                                \
    OvSgNode* DefName::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)   \
    {                                                                                                             \
        SgName* pInstance = new SgName;                                                                           \
        pInstance->AddRef();                                                                                      \
        Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);                                          \
        pInstance->InitFromDefinition();                                                                          \
        return pInstance;                                                                                         \
    }

// The static cut's records name the plain cut's as parents, so a walk up the record chain from a
// static cut also reaches the plain cut's attributes; its own DeclareAttributes does not repeat
// them.
OV_CAMERA_EVENT_RECORDS(OvDefTimeLineEvent_CameraCut, OvDefTimeLineEventNodeBase, "OE01", OvSgTimeLineEvent_CameraCut,
                        OvSgTimeLineEventNodeBase, "OE02", 272)
OV_CAMERA_EVENT_RECORDS(OvDefTimeLineEvent_CameraCutStatic, OvDefTimeLineEvent_CameraCut, "OE31",
                        OvSgTimeLineEvent_CameraCutStatic, OvSgTimeLineEvent_CameraCut, "OE32", 304)
OV_CAMERA_EVENT_RECORDS(OvDefTimeLineEvent_FollowPath, OvDefTimeLineEventNodeBase, "OE04", OvSgTimeLineEvent_FollowPath,
                        OvSgTimeLineEventNodeBase, "OE05", 320)
OV_CAMERA_EVENT_RECORDS(OvDefTimeLineEvent_CameraShake, OvDefTimeLineEventNodeBase, "OE06",
                        OvSgTimeLineEvent_CameraShake, OvSgTimeLineEventNodeBase, "OE07", 304)

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
// The square of kEpsilon, so squared lengths can be tested against it without a square root.
constexpr float kZeroSquare = 1.4210855e-14f;
constexpr float kPi = 3.14159265f;



OvVector3 Xyz(const OvVector4& v)
{
    return OvVector3(v.x, v.y, v.z);
}

void QueuePlayerView(OvSgCameraNode* pCamera)
{
    // A null camera is accepted because QueueDefaultCamera passes on whatever the camera manager
    // answers.
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get(); pWindows && pCamera)
        pWindows->QueuePlayerViewCamera(pCamera);
}

void QueueDefaultCamera()
{
    if (OvCameraManager* pCameras = OvCameraManager::Get())
        QueuePlayerView(pCameras->GetDefaultCamera());
}

OvSgWindowNodeBase* DefaultWindow()
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    return pWindows ? pWindows->GetDefaultWindow() : nullptr;
}

// The camera takes a field of view that differs and rebuilds its projection.
void TakeLens(OvSgCameraNode* pCamera, float fFovX, float fFovY)
{
    // This runs each frame while an event applies its lens, so the comparison keeps an unchanged
    // field of view from marking the projection dirty again and again.
    if (pCamera->HorizFov != fFovX)
    {
        pCamera->HorizFov = fFovX;
        pCamera->m_bProjectionDirty = 1;
    }
    if (pCamera->VertFov != fFovY)
    {
        pCamera->VertFov = fFovY;
        pCamera->m_bProjectionDirty = 1;
    }
}

void SetIdentityAxes(OvMatrix44& m)
{
    // The translation row is left alone, so a node whose aim cannot be worked out keeps its
    // position.
    m.SetRow(0, OvVector3(1.0f, 0.0f, 0.0f));
    m.SetRow(1, OvVector3(0.0f, 1.0f, 0.0f));
    m.SetRow(2, OvVector3(0.0f, 0.0f, 1.0f));
}

void AddLookAttributes(OvAttribute* pRoot, OvNodeBase** ppTransform, OvNodeBase** ppLookAt, OvVector3* pOffset)
{
    // ppTransform also picks the name of the look-at attribute: the static cut passes one and gets
    // "CameraLookAt", the path event passes null and gets "ObjectToLookAt".
    if (ppTransform)
        pRoot->AddAttribute("CameraTransform", MakeAttributeType(ATTR_TYPE_NODE_POINTER), ppTransform);
    pRoot->AddAttribute(ppTransform ? "CameraLookAt" : "ObjectToLookAt", MakeAttributeType(ATTR_TYPE_NODE_POINTER),
                        ppLookAt);
    pRoot->AddAttribute("LookAtOffset", MakeAttributeType(ATTR_TYPE_VECTOR3), pOffset);
}
}  // namespace

void OvClearCameraShake()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    if (!pCameras)
        return;
    // These fields belong to the one camera manager, so clearing them also wipes what another
    // shake event has written.
    pCameras->m_ShakeMatrix = OvMatrix44::Identity;
    pCameras->m_iLastShakeFrame = -1;
    pCameras->m_ShakeAngles = OvVector3(0.0f, 0.0f, 0.0f);
    pCameras->m_ShakeOffsets = OvVector3(0.0f, 0.0f, 0.0f);
}

float OvShapeFollowProgress(uint32_t uiBlend, float u)
{
    // Blends 4 to 7 run the path backwards: u is mirrored first, so 0.25 becomes 0.75, and the
    // switch shapes the mirrored value. Numbers past 7 fall through to the plain u.
    if (uiBlend >= 4 && uiBlend <= 7)
        u = 1.0f - u;
    switch (uiBlend)
    {
    case 1:
    case 5:
        // Half a sine wave from -90 to 90 degrees, scaled to 0..1, slow at both ends: 0.25 gives
        // about 0.146 and 0.5 gives 0.5.
        return (std::sin(u * kPi - kPi / 2.0f) + 1.0f) * 0.5f;
    case 2:
    case 7:
        // A quarter wave, steep near 0 and flat near 1: 0.25 gives about 0.383.
        return std::sin(u * kPi / 2.0f);
    case 3:
    case 6:
        // The opposite quarter, flat near 0 and steep near 1: 0.25 gives about 0.076.
        return std::sin((1.0f - u) * (-kPi / 2.0f)) + 1.0f;
    default:
        return u;
    }
}

// --- Camera shake ----------------------------------------------------------------------------

OvSgTimeLineEvent_CameraShake::~OvSgTimeLineEvent_CameraShake()
{
    // An event destroyed in mid-shake would otherwise leave its last angles and offsets in the
    // camera manager.
    OvClearCameraShake();
}

void OvSgTimeLineEvent_CameraShake::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("MaxRotationAmplitude", MakeAttributeType(ATTR_TYPE_VECTOR3), &MaxRotationAmplitude);
    pRoot->AddAttribute("MaxTranslationAmplitude", MakeAttributeType(ATTR_TYPE_VECTOR3), &MaxTranslationAmplitude);
    pRoot->AddAttribute("LeadInTime", MakeAttributeType(ATTR_TYPE_F32), &LeadInTime);
    pRoot->AddAttribute("LeadOutTime", MakeAttributeType(ATTR_TYPE_F32), &LeadOutTime);
}

float OvSgTimeLineEvent_CameraShake::Envelope(float fElapsed) const
{
    // The strength is the lead-in ramp minus the lead-out ramp. With a duration of 10, lead-in 2
    // and lead-out 4, time 1 gives 0.5 - 0, time 5 gives 1 - 0, time 8 gives 1 - 0.5 and time 10
    // gives 0. A lead time of 0 drops its ramp and avoids the division. If the two leads together
    // exceed the duration, the ramps overlap and the strength never reaches 1.
    const float a = LeadInTime > 0.0f ? std::min(fElapsed / LeadInTime, 1.0f) : 1.0f;
    const float b = LeadOutTime > 0.0f ? std::max((LeadOutTime + fElapsed - m_fDuration) / LeadOutTime, 0.0f) : 0.0f;
    return a - b;
}

void OvSgTimeLineEvent_CameraShake::Update()
{
    OvSgTimeLineEventNodeBase::Update();
    // Written as a negated comparison so that a not-a-number duration is turned away along with
    // zero and negative ones.
    if (!IsActive() || !(m_fDuration > 0.0f))
        return;
    const float fElapsed = LocalTime + GetDeltaTime();
    LocalTime = fElapsed;
    const float k = Envelope(fElapsed);
    if (OvCameraManager* pCameras = OvCameraManager::Get())
    {
        // These are assignments, not sums: when two shakes run together, the one updated last sets
        // the values.
        pCameras->m_ShakeAngles = MaxRotationAmplitude * k;
        pCameras->m_ShakeOffsets = MaxTranslationAmplitude * k;
    }
}

int OvSgTimeLineEvent_CameraShake::Reset(OvMessage* pMessage)
{
    OnEnd();
    m_uiIsActive = 0;
    OvSgTimeLineEventNodeBase::Reset(pMessage);
    OvClearCameraShake();
    return 1;
}

// --- Camera cut ------------------------------------------------------------------------------

OvSgTimeLineEvent_CameraCut::~OvSgTimeLineEvent_CameraCut()
{
    OvSetCountedLink(m_pPreviousCamera, static_cast<OvNodeBase*>(nullptr));
    SetCameraToCutTo(nullptr);
}

void OvSgTimeLineEvent_CameraCut::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("CameraToCutTo", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &CameraToCutTo);
    pRoot->AddAttribute("RestoreCameraOnEnd", MakeAttributeType(0x405u), &RestoreCameraOnEnd);
    pRoot->AddAttribute("RestoreGameOnEnd", MakeAttributeType(0x405u), &RestoreGameOnEnd);
}

void OvSgTimeLineEvent_CameraCut::InitFromDefinition()
{
    OvSgTimeLineEventNodeBase::InitFromDefinition();
    OvNodeBase* pCamera = nullptr;
    if (OvApplicationInterface* pApp = OvGetApplication())
        pCamera = pApp->FindNodeByName("CutSceneCamera_0");
    SetCameraToCutTo(pCamera);
    // FindNodeByName's reference is given back once the setter has run. Without a node of that
    // name both calls get null, and the event starts with no camera.
    OvNodeBase::Release(pCamera);
}

void OvSgTimeLineEvent_CameraCut::OnStart()
{
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(CameraToCutTo);
    if (!pCamera)
        return;
    OvSgWindowNodeBase* pWindow = DefaultWindow();
    // The camera in use has to be noted before the new one is queued, since OnEnd goes back to it.
    // Without a window the link becomes null and OnEnd restores no camera.
    OvSetCountedLink(m_pPreviousCamera, static_cast<OvNodeBase*>(pWindow ? pWindow->GetActiveCamera() : nullptr));
    QueuePlayerView(pCamera);
}

void OvSgTimeLineEvent_CameraCut::OnEnd()
{
    auto* pPrevious = dynamic_cast<OvSgCameraNode*>(m_pPreviousCamera);
    if (pPrevious && RestoreCameraOnEnd)
    {
        if (OvSgWindowNodeBase* pWindow = DefaultWindow())
            pWindow->SetActiveCamera(pPrevious);
        QueuePlayerView(pPrevious);
    }
    // This comes after the restore above, so with both flags set the default camera is queued
    // last.
    if (RestoreGameOnEnd)
    {
        QueueDefaultCamera();
        if (OvScriptAdventureGame* pGame = OvGetScriptGameServices().m_pAdventureGame)
            pGame->ResetPlayerCamera(1);
    }
}

int OvSgTimeLineEvent_CameraCut::Reset(OvMessage* pMessage)
{
    OnEnd();
    m_uiIsActive = 0;
    OvSgTimeLineEventNodeBase::Reset(pMessage);
    // Unlike OnEnd, this does not ask RestoreGameOnEnd: a reset queues the default camera whatever
    // the flags say.
    QueueDefaultCamera();
    return 1;
}

// --- Static camera cut -----------------------------------------------------------------------

OvSgTimeLineEvent_CameraCutStatic::~OvSgTimeLineEvent_CameraCutStatic()
{
    OvSetCountedLink(CameraLookAt, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(CameraTransform, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_CameraCutStatic::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    AddLookAttributes(pRoot, &CameraTransform, &CameraLookAt, &LookAtOffset);
    for (auto [pcName, pfField] : {std::pair{"fFovX", &fFovX}, std::pair{"fFovY", &fFovY}})
    {
        OvAttribute* pFov = pRoot->AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_F32), pfField);
        // The limits are stored as the bit patterns of floats; a plain conversion would store the
        // integer 1, which read back as a float is almost 0.
        pFov->m_Type.m_Min = std::bit_cast<uint32_t>(1.0f);
        pFov->m_Type.m_Max = std::bit_cast<uint32_t>(170.0f);
    }
}

void OvSgTimeLineEvent_CameraCutStatic::OnStart()
{
    OvSgTimeLineEvent_CameraCut::OnStart();
    // Set even when the cut found no camera, because ApplyCamera checks the link again each time.
    m_uiApplying = 1;
}

void OvSgTimeLineEvent_CameraCutStatic::OnEnd()
{
    OvSgTimeLineEvent_CameraCut::OnEnd();
    m_uiApplying = 0;
}

int OvSgTimeLineEvent_CameraCutStatic::Reset(OvMessage* pMessage)
{
    OvSgTimeLineEvent_CameraCut::Reset(pMessage);
    m_uiApplying = 0;
    return 1;
}

void OvSgTimeLineEvent_CameraCutStatic::Update()
{
    OvSgTimeLineEventNodeBase::Update();
    // Tested after the base update, so a start or end made during that call already counts for
    // this frame.
    if (m_uiApplying)
        ApplyCamera();
}

void OvSgTimeLineEvent_CameraCutStatic::ApplyCamera()
{
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(CameraToCutTo);
    if (!pCamera)
        return;
    // Without a transform the camera stays where it is and only its lens is set.
    if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(CameraTransform))
    {
        // A copy, so writing the camera's matrix below cannot change the source even if
        // CameraTransform is the camera itself.
        const OvMatrix44 t = *pTransform->GetLocalMatrix();
        OvVector3 forward;
        OvVector3 up;
        if (auto* pLookAt = dynamic_cast<OvSgTransformNode*>(CameraLookAt))
        {
            // With a look-at node the transform gives only the position; its rotation is ignored
            // and up is the world's Y axis.
            forward = OvNormalisedOrSame(pLookAt->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation() + LookAtOffset -
                                 t.GetTranslation());
            up = OvVector3(0.0f, 1.0f, 0.0f);
        }
        else
        {
            // Rows 1 and 2 of the transform serve as up and forward, normalised so that its scale
            // does not reach the camera.
            up = OvNormalisedOrZero(t.GetRow(1));
            forward = OvNormalisedOrZero(t.GetRow(2));
        }
        // Rows 0 and 1 are left unnormalised: an aim up or down shortens them.
        OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite();
        // Up (0,1,0) and forward (0,0,1) give x = (1,0,0), and forward cross x gives (0,1,0)
        // again. An aim raised by 60 degrees gives rows 0 and 1 a length of 0.5.
        const OvVector3 x = up.Cross(forward);
        pLocal->SetRow(2, forward);
        pLocal->m[2][3] = 0.0f;
        pLocal->SetRow(0, x);
        pLocal->SetRow(1, forward.Cross(x));
        for (int c = 0; c < 4; ++c)
            pLocal->m[3][c] = t.m[3][c];
    }
    TakeLens(pCamera, fFovX, fFovY);
}

// --- Follow path -----------------------------------------------------------------------------

OvSgTimeLineEvent_FollowPath::~OvSgTimeLineEvent_FollowPath()
{
    OvSetCountedLink(ObjectToLookAt, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(ObjectToFollowPath, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(PathToFollow, static_cast<OvNodeBase*>(nullptr));
}

void OvSgTimeLineEvent_FollowPath::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    pRoot->AddAttribute("PathToFollow", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &PathToFollow);
    pRoot->AddAttribute("ObjectToFollowPath", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &ObjectToFollowPath);
    AddLookAttributes(pRoot, nullptr, &ObjectToLookAt, &LookAtOffset);
    pRoot->AddAttribute("TriggerDelay", MakeAttributeType(ATTR_TYPE_F32), &TriggerDelay);
    OvAttribute* pBlend = pRoot->AddAttribute("Blend", MakeAttributeType(0x705u), &Blend);
    // The order supplies the numbers OvShapeFollowProgress switches on, from "LERP" as 0 to
    // "REVERSE SINE BOTTOM" as 7, so names may not be moved.
    for (const char* pcName : {"LERP", "SINE", "SINE TOP", "SINE BOTTOM", "REVERSE LERP", "REVERSE SINE",
                               "REVERSE SINE TOP", "REVERSE SINE BOTTOM"})
        pBlend->AddEnumName(pcName);
    OvAttribute* pLook = pRoot->AddAttribute("Look", MakeAttributeType(0x705u), &Look);
    // The order has to agree with the OV_FOLLOW_LOOK_ constants Apply compares Look with.
    for (const char* pcName : {"NODES_WITHOUT_UP", "SPLINE_WITHOUT_UP", "NODES", "SPLINE"})
        pLook->AddEnumName(pcName);
}

void OvSgTimeLineEvent_FollowPath::DebugRender()
{
    for (OvNodeBase* pNode : {ObjectToLookAt, ObjectToFollowPath, PathToFollow})
    {
        if (pNode)
            pNode->DebugRender();
    }
}

void OvSgTimeLineEvent_FollowPath::OnRemovingFromTree()
{
    for (OvNodeBase** ppNode : {&PathToFollow, &ObjectToFollowPath, &ObjectToLookAt})
    {
        // A counted link to this very node would keep it alive, so it is dropped before the node
        // leaves the tree. Links to other nodes stay until the destructor.
        if (*ppNode == this)
            OvSetCountedLink(*ppNode, static_cast<OvNodeBase*>(nullptr));
    }
    OvSgTimeLineEventNodeBase::OnRemovingFromTree();
}

void OvSgTimeLineEvent_FollowPath::OnStart()
{
    m_uiFollowing = 1;
    m_fProgress = 0.0f;
    // Applied at once, so the object stands at its starting point from the first frame, even if
    // TriggerDelay then holds it there. Reverse blends start at the far end of the path.
    Apply();
}

void OvSgTimeLineEvent_FollowPath::OnEnd()
{
    m_uiFollowing = 0;
    m_fElapsed = 0.0f;
    if (auto* pCamera = dynamic_cast<OvSgCameraNode*>(ObjectToFollowPath))
        pCamera->CommitWorldMatrix();
}

int OvSgTimeLineEvent_FollowPath::Reset(OvMessage* pMessage)
{
    OvSgTimeLineEventNodeBase::Reset(pMessage);
    OnEnd();
    m_fProgress = 0.0f;
    m_uiIsActive = 0;
    m_fElapsed = 0.0f;
    return 1;
}

void OvSgTimeLineEvent_FollowPath::Update()
{
    OvSgTimeLineEventNodeBase::Update();
    if (m_uiFollowing != 1 || !(m_fDuration > 0.0f))
        return;
    const float fDelta = GetDeltaTime();
    m_fElapsed += fDelta;
    // The path is run in the time left after the delay: with a duration of 5 and a delay of 1, a
    // step of 0.1 adds 0.1 / 4 = 0.025. A delay as long as the duration leaves nothing to divide
    // by, and the progress stays where it is.
    if (m_fElapsed >= TriggerDelay && m_fDuration - TriggerDelay > 0.0f)
        m_fProgress += fDelta / (m_fDuration - TriggerDelay);
    // Added steps seldom land exactly on 1, and a larger value would give the reverse blends a
    // negative u.
    if (m_fProgress > 1.0f)
        m_fProgress = 1.0f;
    Apply();
}

void OvSgTimeLineEvent_FollowPath::Apply()
{
    // The static_cast below relies on this class check; a link to some other kind of node ends
    // here.
    if (!PathToFollow || !OV_RTTI::IsKindOf(PathToFollow->GetRtti(), &OvSgSplineNode::s_Rtti))
        return;
    auto* pPath = static_cast<OvSgSplineNode*>(PathToFollow);
    // m_fProgress itself stays linear and only the sampled position is shaped, so the shaping does
    // not build up from frame to frame.
    const float fShaped = OvShapeFollowProgress(Blend, m_fProgress);
    const OvSplineSample sample = pPath->Sample(fShaped, OV_SPLINE_SAMPLE_LENS);
    // Without a valid sample the follower keeps the matrix it already has.
    if (!sample.m_uiValid)
        return;
    auto* pFollower = dynamic_cast<OvSgTransformNode*>(ObjectToFollowPath);
    if (!pFollower)
        return;
    const OvVector3 position = Xyz(sample.m_Position);
    // The two NODES modes aim from the path position at the point SampleFacing answers; the two
    // SPLINE modes take the sampled direction as it is.
    OvVector3 forward = (Look == OV_FOLLOW_LOOK_NODES_WITHOUT_UP || Look == OV_FOLLOW_LOOK_NODES)
                            ? OvNormalisedOrSame(Xyz(pPath->SampleFacing(fShaped, OV_SPLINE_SAMPLE_LENS).m_Position) - position)
                            : Xyz(sample.m_Direction);
    // SampleUp answers a point too, so up is the direction from the path position to it. The
    // WITHOUT_UP modes use the world's Y axis.
    const OvVector3 up = (Look == OV_FOLLOW_LOOK_NODES || Look == OV_FOLLOW_LOOK_SPLINE)
                             ? OvNormalisedOrSame(Xyz(pPath->SampleUp(fShaped, OV_SPLINE_SAMPLE_LENS).m_Position) - position)
                             : OvVector3(0.0f, 1.0f, 0.0f);
    // The path alone decides this matrix. If there is a look-at node, its aim replaces the three
    // axes below and only the position remains.
    OvMatrix44 m;
    const OvVector3 x = OvNormalisedOrZero(up.Cross(forward));
    m.SetRow(2, forward);
    m.SetRow(0, x);
    m.SetRow(1, OvNormalisedOrZero(forward.Cross(x)));
    m.SetTranslation(position);
    OvMatrix44* pLocal = pFollower->GetLocalMatrixForWrite();
    *pLocal = m;

    if (auto* pLookAt = dynamic_cast<OvSgTransformNode*>(ObjectToLookAt))
    {
        pLookAt->m_uiExtFlags |= Bnf_WorldChanged;
        OvVector3 d = pLookAt->GetWorldMatrix(FrameBufferIndex.load()).GetTranslation() + LookAtOffset - position;
        const double dSquare = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
        // A target at the follower's own position gives no direction, so the Z axis stands in for
        // it.
        d = dSquare < double(kZeroSquare) ? OvVector3(0.0f, 0.0f, 1.0f) : OvNormalisedOrSame(d);
        const OvVector3 r = d.Cross(OvVector3(0.0f, 1.0f, 0.0f));
        // An aim straight up or down is parallel to the world's Y axis: d = (0,1,0) gives r =
        // (0,0,0), from which no side axis can be made.
        if (r.Dot(r) < kZeroSquare)
            SetIdentityAxes(*pLocal);
        else
        {
            const OvVector3 rn = OvNormalisedOrSame(r);
            const OvVector3 s = rn.Cross(d);
            if (s.Dot(s) < kZeroSquare)
                SetIdentityAxes(*pLocal);
            else
            {
                // For d = (0,0,1), r is (-1,0,0) and s is (0,1,0); negating r makes row 0 (1,0,0),
                // the same handedness as the axes built from the path.
                pLocal->SetRow(0, -rn);
                pLocal->SetRow(1, OvNormalisedOrSame(s));
                pLocal->SetRow(2, d);
            }
        }
    }
    // The lens comes from the path sample, so it can change along the way; a follower that is not
    // a camera ignores it.
    if (auto* pCamera = dynamic_cast<OvSgCameraNode*>(pFollower))
        TakeLens(pCamera, sample.m_fFovX, sample.m_fFovY);
    // Has to come last, after the final write to the local matrix, so that the world matrix
    // reflects the look-at axes.
    pFollower->UpdateWorldMatrix();
}
