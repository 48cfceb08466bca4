/*
 * Runs camera paths through way-point nodes and lets an editor key place those way points at the
 * debug camera. Rebuild is the centre: edits to the spline or to one of its way points, and
 * updates with a reset pending, all lead to it, and it refills twelve curves from the enabled
 * children. Sampling and debug drawing then pick a curve by set and by SplineType. They share one
 * spin lock with Rebuild, and that lock is not recursive, so code that holds it must not call back
 * into any of them.
 */
#include "logic/OvSplineNode.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvRGBA.h"
#include "core/OvSpinLock.h"
#include "logic/OvDebugShapeSink.h"
#include "logic/OvLogicMaths.h"
#include "runtime/OvApp.h"
#include "world/OvCameraManager.h"
#include "world/OvDefProjectNode.h"
#include "world/OvProjectManager.h"
#include "world/OvSgCameraNode.h"

OvNodeBase* OvSplineManager::s_pInstance = nullptr;

OV_RTTI OvSplineManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvSplineManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OSNM"), 0, 208, &OvSplineManager::s_pInstance,
                                &OvNewObject<OvSplineManager>);
OV_RTTI OvDefSplineElementNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSplineElementNode", &OvDefTransformNode::s_Rtti,
                                       OvMakeClassId("OSNE"), 0, 304, &OvSplineManager::s_pInstance,
                                       &OvNewObject<OvDefSplineElementNode>);
OV_RTTI OvDefSplineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSplineNode", &OvDefTransformNode::s_Rtti,
                                OvMakeClassId("OSND"), 0, 304, &OvSplineManager::s_pInstance,
                                &OvNewObject<OvDefSplineNode>);
OV_RTTI OvSgSplineNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSplineNode", &OvSgTransformNode::s_Rtti, OvMakeClassId("OSNS"),
                               0, 1328, &OvSplineManager::s_pInstance, &OvNewObject<OvSgSplineNode>);
OV_RTTI OvSgSplineElementNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSplineElementNode", &OvSgTransformNode::s_Rtti,
                                      OvMakeClassId("OSNT"), 0, 688, &OvSplineManager::s_pInstance,
                                      &OvNewObject<OvSgSplineElementNode>);

namespace
{
const char g_acPathIcon[] = "Icons/OvPathNode.bmp";
const char g_acLocatorIcon[] = "Icons/OvLocatorNode.bmp";
constexpr double kInsertDebounce = 0.25;   // seconds between way points added by key

// The start is captured by the first call, so the first reading is about 0 however long the
// program has run. A steady clock does not jump when the system time is changed, which keeps the
// key debounce from sticking.
double SteadySecondsSinceStart()
{
    static const auto s_Start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Start).count();
}
OvWallClockFunction g_pfnWallClock = &SteadySecondsSinceStart;

void SetIcons(OV_RTTI& rRecord, const char* pcIcon)
{
    rRecord.m_pcIcon = pcIcon;
    rRecord.m_pcIcon2 = pcIcon;
}

// The limits are stored as the bit pattern of the float, because m_Min and m_Max are 32-bit words:
// 1.0f goes in as 0x3F800000, not as 1. The two steps are real float fields and are stored
// directly.
OvAttribute* AddRanged(OvAttribute* pRoot, const char* pcName, float* pfField, float fMin, float fMax, float fStep,
                       float fCoarse)
{
    OvAttribute* pAttribute = pRoot->AddAttribute(pcName, MakeAttributeType(ATTR_TYPE_F32), pfField);
    pAttribute->m_Type.m_Min = std::bit_cast<uint32_t>(fMin);
    pAttribute->m_Type.m_Max = std::bit_cast<uint32_t>(fMax);
    pAttribute->m_Type.m_fStep = fStep;
    pAttribute->m_Type.m_fCoarseStep = fCoarse;
    return pAttribute;
}

// Row r of the matrix scaled to unit length over its four components.
OvVector3 UnitRow(const OvMatrix44& m, int r)
{
    const float fLength = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2] +
                                    m.m[r][3] * m.m[r][3]);
    // A row of zero length gives the zero vector instead of a division by zero; in Rebuild the
    // facing or up point then falls on the position itself.
    const float f = fLength > 0.0f ? 1.0f / fLength : 0.0f;
    return m.GetRow(r) * f;
}

// Null when there is no camera manager; both key handlers test the result and leave everything in
// place without a camera.
OvSgCameraNode* DebugCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    return pCameras ? pCameras->GetDebugCamera() : nullptr;
}

// Places a way point's "Translate" and "Rotation" from a matrix in its parent's space.
void PlaceFromMatrix(OvSgTransformNode* pNode, const OvMatrix44& m)
{
    // Scale in the matrix is dropped and the node keeps its own. Both callers follow this with
    // OnAttributesChanged(0) on the node.
    pNode->Translate = m.GetTranslation();
    pNode->Rotation = m.GetEulerDegrees();
}
}  // namespace

OvWallClockFunction OvSetSplineWallClock(OvWallClockFunction pfnClock)
{
    OvWallClockFunction pOld = g_pfnWallClock;
    // Null selects the default, so the pointer is never null and OvSplineWallClock can call it
    // unchecked. The old clock is returned so that a caller can put it back.
    g_pfnWallClock = pfnClock ? pfnClock : &SteadySecondsSinceStart;
    return pOld;
}

double OvSplineWallClock()
{
    return g_pfnWallClock();
}

// --- Manager and definitions ---------------------------------------------------------------

OvSplineManager::OvSplineManager()
{
    SetName("OvSplineManager");
}

OvSplineManager::~OvSplineManager() = default;

void OvSplineManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icon and category go into the class's static record, so they are shared by the whole
    // class and not kept per instance.
    SetIcons(s_Rtti, g_acPathIcon);
    s_Rtti.m_pcCategory = "Gfx";
}

void OvDefSplineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcons(s_Rtti, g_acPathIcon);
}

OvSgNode* OvDefSplineNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgSplineNode* pInstance = new OvSgSplineNode;
    // This is the reference the caller receives; nothing here gives it back.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    return pInstance;
}

void OvDefSplineElementNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcons(s_Rtti, g_acLocatorIcon);
}

OvSgNode* OvDefSplineElementNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                 int bWithChildren)
{
    OvSgSplineElementNode* pInstance = new OvSgSplineElementNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    return pInstance;
}

// --- Spline node ---------------------------------------------------------------------------

OvSgSplineNode::OvSgSplineNode()
{
    // Rows are the point sets and columns the OV_SPLINE_* kinds, so SplineType can serve directly
    // as the column index. The pointers lead into this object's own arrays and are good only while
    // the object stays at its address.
    for (int iSet = 0; iSet < 3; ++iSet)
    {
        m_aapCurves[iSet][OV_SPLINE_LINEAR] = &m_aLinear[iSet];
        m_aapCurves[iSet][OV_SPLINE_ROUNDED] = &m_aRounded[iSet];
        m_aapCurves[iSet][OV_SPLINE_SMOOTHED] = &m_aSmoothed[iSet];
        m_aapCurves[iSet][OV_SPLINE_TIME_STEPPED] = &m_aTimeStepped[iSet];
    }
}

OvSgSplineNode::~OvSgSplineNode() = default;

void OvSgSplineNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcons(s_Rtti, g_acPathIcon);
    s_Rtti.m_pcHelpText = "To Add way point from Debug Camera Press: Insert, To add from last raycast press:Numpad Enter";
    OvAttribute* pType = pRoot->AddAttribute("SplineType", MakeAttributeType(0x705u), &SplineType);
    // The names follow the OV_SPLINE_* values 0 to 3; keep both lists in the same order.
    for (const char* pcName : {"Linear", "Rounded", "Smoothed", "TimeStepped"})
        pType->AddEnumName(pcName);
    pRoot->AddAttribute("ClosedSpline", MakeAttributeType(0x405u), &ClosedSpline);
    OvAttribute* pSteps = pRoot->AddAttribute("DebugSampleStepTotal", MakeAttributeType(ATTR_TYPE_U32, 10, 3000),
                                              &DebugSampleStepTotal);
    pSteps->m_Type.m_fStep = 1.0f;
    pSteps->m_Type.m_fCoarseStep = 10.0f;
    // This edits the preview value inside the rounded positions curve, not a field of the node;
    // the other eleven curves are not bound to it.
    AddRanged(pRoot, "m_fTime", &m_aRounded[0].m_fPreview, 0.0f, 1.0f, 0.001f, 0.01f);
}

int OvSgSplineNode::CreateRuntimeData()
{
    OvSgTransformNode::CreateRuntimeData();
    // Added with OR, so flags already set by the base class stay set.
    m_uiBaseFlags |= Bnf_TriggerMask;
    return 1;
}

int OvSgSplineNode::Reset(OvMessage* pMessage)
{
    LocalTime = 0.0f;
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgSplineNode::Update()
{
    // The flag is only read here, not cleared, so every update that still finds it set rebuilds
    // again.
    if (m_uiBaseFlags & Bnf_ResetPending)
        Rebuild();
}

void OvSgSplineNode::OnAttributesChanged(int iReason)
{
    // The base goes first so that Rebuild works from whatever it changed in the transform.
    OvSgTransformNode::OnAttributesChanged(iReason);
    Rebuild();
}

void OvSgSplineNode::OnRemovingFromTree()
{
    OvSgTransformNode::OnRemovingFromTree();
    Lock();
    // All twelve curves are emptied, not just the selected kind, since each can hold a reference
    // on a way point.
    for (auto& rSet : m_aapCurves)
        for (OvSplineBase* pCurve : rSet)
            pCurve->Clear();
    Unlock();
}

void OvSgSplineNode::Lock()
{
    // A word holding neither 0 nor 1 counts as free.
    for (;;)
    {
        // The plain read comes first, so waiting threads do not keep writing to the word. The
        // exchange expects the value just seen: a word holding 7 is taken by turning 7 into 1, and
        // if it changed in between, or the weak exchange fails for no reason, the loop tries
        // again. Acquire pairs with the release store in Unlock, so the new holder sees the curves
        // as the last one left them. A thread that already holds the lock would spin here forever.
        uint32_t uiSeen = m_uiLock.load(std::memory_order_relaxed);
        if (uiSeen != 1 && m_uiLock.compare_exchange_weak(uiSeen, 1, std::memory_order_acquire))
            return;
        SpinYield();
    }
}

void OvSgSplineNode::Rebuild()
{
    Lock();
    // The list is gathered once and used for all three sets, so point i of every curve belongs to
    // the same way point. Sibling order is path order. With children A, a disabled B and C, each
    // curve gets two points, A and C.
    std::vector<OvSgSplineElementNode*> wayPoints;
    for (OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
    {
        if (OV_RTTI::IsKindOf(pChild->GetRtti(), &OvSgSplineElementNode::s_Rtti) &&
            (pChild->m_uiBaseFlags & Bnf_Enabled))
            wayPoints.push_back(static_cast<OvSgSplineElementNode*>(pChild));
    }
    for (int iSet = 0; iSet < 3; ++iSet)
    {
        for (OvSplineBase* pCurve : m_aapCurves[iSet])
        {
            pCurve->Clear();
            // The size matches the number of AddPoint calls that follow for this curve.
            pCurve->ResizePoints(uint32_t(wayPoints.size()));
        }
        for (OvSgSplineElementNode* pWay : wayPoints)
        {
            // The world matrix is brought up to date before it is read, so a way point that has
            // just been moved does not add its old position.
            pWay->UpdateWorldMatrix();
            pWay->CommitWorldMatrix();
            const OvMatrix44& world = pWay->GetWorldMatrix(FrameBufferIndex.load());
            OvVector3 point = world.GetTranslation();
            // The offset is one unit whatever the node's scale. A way point at (10, 0, 5) whose Z
            // row is (0, 0, 2) gives the facing point (10, 0, 6). The facing and up curves thus
            // run through points, not directions.
            if (iSet == 1)
                point += UnitRow(world, 2);
            else if (iSet == 2)
                point += UnitRow(world, 1);
            for (OvSplineBase* pCurve : m_aapCurves[iSet])
                pCurve->AddPoint(point, pWay, pWay->m_fTimePeriod);
        }
        const bool bClosed = ClosedSpline != 0;
        for (OvSplineBase* pCurve : m_aapCurves[iSet])
        {
            pCurve->m_uiDebugSamples = DebugSampleStepTotal;
            // Finalise runs once all points are in, and before the tangent passes below.
            pCurve->Finalise(bClosed);
        }
        for (int i = 0; i < 3; ++i)
            m_aapCurves[iSet][OV_SPLINE_SMOOTHED]->SmoothTangents();
        // Each pass constrains after smoothing, so the tangents end up constrained; a last
        // smoothing pass could undo that.
        for (int i = 0; i < 3; ++i)
        {
            m_aapCurves[iSet][OV_SPLINE_TIME_STEPPED]->SmoothTangents();
            m_aapCurves[iSet][OV_SPLINE_TIME_STEPPED]->ConstrainTangents();
        }
    }
    Unlock();
}

OvSplineSample OvSgSplineNode::SampleSet(int iSet, float t, uint32_t uiFlags)
{
    Lock();
    // SplineType is unsigned, so this one comparison covers every value outside the table. The
    // sample is copied out under the lock, and the caller can use it after a later Rebuild. iSet
    // is not checked; the three callers pass 0, 1 and 2.
    const OvSplineSample sample = SplineType <= OV_SPLINE_TIME_STEPPED
                                      ? m_aapCurves[iSet][SplineType]->SampleCamera(t, uiFlags)
                                      : OvSplineSample();
    Unlock();
    return sample;
}

OvSplineSample OvSgSplineNode::Sample(float t, uint32_t uiFlags)
{
    return SampleSet(0, t, uiFlags);
}

OvSplineSample OvSgSplineNode::SampleFacing(float t, uint32_t uiFlags)
{
    return SampleSet(1, t, uiFlags);
}

OvSplineSample OvSgSplineNode::SampleUp(float t, uint32_t uiFlags)
{
    return SampleSet(2, t, uiFlags);
}

float OvSgSplineNode::GetLength() const
{
    return SplineType <= OV_SPLINE_TIME_STEPPED ? m_aapCurves[0][SplineType]->GetTotal() : 0.0f;
}

void OvSgSplineNode::DebugRender()
{
    OvSgTransformNode::DebugRender();
    if (SplineType > OV_SPLINE_TIME_STEPPED)
        return;
    // Indexed by SplineType: linear blue, rounded red, smoothed green, time-stepped yellow. The
    // early return above keeps the index inside the four entries.
    const uint32_t auiColours[4] = {OvRGBA(0, 0, 255, 255).GetWord(), OvRGBA(255, 0, 0, 255).GetWord(),
                                    OvRGBA(0, 255, 0, 255).GetWord(), OvRGBA(255, 255, 0, 255).GetWord()};
    Lock();
    m_aapCurves[0][SplineType]->DrawDebug(auiColours[SplineType]);
    Unlock();
}

void OvSgSplineNode::OnEditorKey(int32_t iKey)
{
    if (iKey != OV_EDITOR_KEY_PLACE)
        return;
    const double dNow = OvSplineWallClock();
    // With the last insert at 10.0, a press at 10.2 is ignored and one at 10.3 is accepted.
    if (!(dNow > m_dLastInsertTime + kInsertDebounce))
        return;
    // Cleared ahead of the camera test, so an accepted press resets it even when no way point
    // follows.
    OvOverlayRayHitValid() = 0;
    OvSgCameraNode* pCamera = DebugCamera();
    if (!pCamera)
        return;
    OvMatrix44 m = pCamera->GetWorldMatrix(FrameBufferIndex.load());
    // Takes the camera from world space into this node's space. Without rotation or scale, a
    // spline at x = 10 and a camera at x = 12 give the way point x = 2. A node that does not
    // inherit its transform uses the world matrix as it is.
    if (InheritsTransform())
        m = m * OvInverseAffine(GetWorldMatrix(FrameBufferIndex.load()));
    // Set only once a camera is found, so a press without one does not start the wait.
    m_dLastInsertTime = dNow;

    // A new way point through the application when it can make one by name.
    OvSgSplineElementNode* pWay = nullptr;
    if (OvApp* pApp = dynamic_cast<OvApp*>(OvGetApplication()))
        pWay = dynamic_cast<OvSgSplineElementNode*>(pApp->CreateNodeByClassName("OvSgSplineElementNode", 1));
    if (!pWay)
    {
        pWay = static_cast<OvSgSplineElementNode*>(CreateNodeOfClass(OvSgSplineElementNode::s_Rtti.GetHeader(), 1));
        if (!pWay)
            return;
        // On either path the function now holds one reference, which the Release at its end gives
        // back.
        pWay->AddRef();
    }
    PlaceFromMatrix(pWay, m);
    // Only the field of view and the clip planes come from the camera; focal distance, time period
    // and time multiplier keep the new node's values.
    pWay->m_fFovX = pCamera->HorizFov;
    pWay->m_fFovY = pCamera->VertFov;
    pWay->m_fNearZ = pCamera->NearZ;
    pWay->m_fFarZ = pCamera->FarZ;
    if (OvProjectManager* pProjects = OvProjectManager::Get())
    {
        if (OvDefProjectNode* pProject = pProjects->GetActiveProject())
        {
            ResolveNameConflicts(pProject, pWay, 0);
            OvNodeBase::Release(pProject);
        }
    }
    // Called before AddChild, so the way point's handler does not yet rebuild this spline; the
    // call on the spline near the end does that once, with the way point linked and named.
    pWay->OnAttributesChanged(0);
    AddChild(pWay);
    pWay->UpdateWorldMatrix();
    pWay->CommitWorldMatrix();
    pWay->m_uiExtFlags &= ~Bnf_AsyncOutOfService;

    std::string name = std::string(GetNameOrDefault()) + "_OvSgSplineElementNode:";
    if (OvApplicationInterface* pApp = OvGetApplication())
    {
        // A "0" is added until no node has the name: for a spline called Path,
        // "Path_OvSgSplineElementNode:", then the same ending in ":0", then ":00". Each node found
        // comes with a reference that must be released.
        for (OvNodeBase* pFound = pApp->FindNodeByName(name.c_str()); pFound;
             pFound = pApp->FindNodeByName(name.c_str()))
        {
            OvNodeBase::Release(pFound);
            name += "0";
        }
    }
    pWay->SetName(name.c_str());
    if (OvApp* pApp = dynamic_cast<OvApp*>(OvGetApplication()))
        pApp->OnEditorNodeCreated(pWay);
    OnAttributesChanged(0);
    OvNodeBase::Release(pWay);
}

// --- Way point -----------------------------------------------------------------------------

void OvSgSplineElementNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    SetIcons(s_Rtti, g_acLocatorIcon);
    AddRanged(pRoot, "m_fFovX", &m_fFovX, 1.0f, 170.0f, 0.1f, 1.0f);
    AddRanged(pRoot, "m_fFovY", &m_fFovY, 1.0f, 170.0f, 0.1f, 1.0f);
    // The upper limit is about a tenth of the largest float, so in practice the distance is
    // open-ended.
    AddRanged(pRoot, "m_fFocalDistance", &m_fFocalDistance, 0.01f, 3.4e37f, 0.1f, 1.0f);
    AddRanged(pRoot, "m_fNearZ", &m_fNearZ, 0.01f, 170.0f, 0.1f, 1.0f);
    AddRanged(pRoot, "m_fFarZ", &m_fFarZ, 1.0f, 1000000.0f, 0.1f, 1.0f);
    // The lower limit keeps an edited period above zero; Rebuild passes the period to every curve
    // with the point.
    AddRanged(pRoot, "m_fTimePeriod", &m_fTimePeriod, 0.1f, 1000.0f, 0.01f, 0.1f);
    AddRanged(pRoot, "m_fTimeMul", &m_fTimeMul, 0.0f, 1000.0f, 0.1f, 1.0f);
}

int OvSgSplineElementNode::Reset(OvMessage* pMessage)
{
    LocalTime = 0.0f;
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgSplineElementNode::DebugRender()
{
    const OvMatrix44 local = *GetLocalMatrixForWrite();
    if (OvDebugShapeSink* pSink = GetDebugShapeSink())
        pSink->DrawAxes(local, 0.2f);
}

void OvSgSplineElementNode::OnAttributesChanged(int iReason)
{
    OvSgTransformNode::OnAttributesChanged(iReason);
    // The class test protects the cast, as a way point may stand under another kind of parent.
    // Rebuild takes the parent's lock, so this must not run while that lock is held.
    if (GetParent() && OV_RTTI::IsKindOf(GetParent()->GetRtti(), &OvSgSplineNode::s_Rtti))
        static_cast<OvSgSplineNode*>(GetParent())->Rebuild();
}

void OvSgSplineElementNode::OnEditorKey(int32_t iKey)
{
    if (iKey != OV_EDITOR_KEY_PLACE)
        return;
    OvSgCameraNode* pCamera = DebugCamera();
    if (!pCamera)
        return;
    OvMatrix44 m = pCamera->GetWorldMatrix(FrameBufferIndex.load());
    // Converts the camera matrix in place to the space Translate and Rotation are given in. Unlike
    // a newly placed way point, this one keeps its lens values, and no debounce is needed because
    // a repeated press with a still camera only sets the same place again.
    WorldToLocalMatrix(m);
    PlaceFromMatrix(this, m);
    OnAttributesChanged(0);
}
