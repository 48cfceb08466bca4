/*
 * Sweeps an eye from side to side about its home direction, looking for a friendly actor, and
 * draws the beam it casts. Update owns the states: while a sweep move runs, SearchForActor tests
 * ring, field of view and line of sight; a sighting turns the eye to the actor, makes it wait,
 * fires the trigger node and locks until a reset. Render picks ten ray angles by the level's
 * effect type, measures the rays through a length cache and submits a fan to the beam sink. Both
 * share m_BaseMatrix, the level and m_fScanPhase.
 */
#include "game/OvSgPropVisEyeNode.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "game/OvPropGameServices.h"
#include "physics/OvCollisionObject.h"
#include "render/OvWindowDisplayLists.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialHeaderRecord.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"

// The adventure-game manager's class, as for OvSgPropNode.
OV_RTTI OvDefPropVisEyeNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefPropVisEyeNode", &OvDefPropNode::s_Rtti,
                                    OvMakeClassId("OP0D"), 0, sizeof(OvDefPropVisEyeNode),
                                    &g_pAdventureGameManagerSlot, &OvNewObject<OvDefPropVisEyeNode>);
OV_RTTI OvSgPropVisEyeNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgPropVisEyeNode", &OvSgPropNode::s_Rtti,
                                   OvMakeClassId("OP0S"), 0, sizeof(OvSgPropVisEyeNode),
                                   &g_pAdventureGameManagerSlot, &OvNewObject<OvSgPropVisEyeNode>);

namespace
{
const char g_acIcon[] = "Icons/OvProp.bmp";
constexpr float kRadToDeg = 57.29578f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kZeroSquared = 1.4210855e-14f;
constexpr float kHover = 0.01f;
constexpr float kFaceTime = 0.25f;
constexpr float kSightLift = 0.5f;           // the sight ray aims this far above the actor
constexpr uint32_t kSightMask = 3;
constexpr uint32_t kBeamMask = 1;
// The inverse of the 2000 steps per metre used when CastBeamFan stores a length; the two must
// change together. A 16-bit cell thus reaches 65535 x 0.0005 = 32.77 metres.
constexpr float kCacheUnit = 0.0005f;        // metres per cache step
constexpr float kFanEdge = 0.25f;            // the fan's side vertices, metres out from the eye
constexpr float kFanU = 0.96875f;
constexpr float kFanV = 0.53125f;
// The phase covers 2 units from -1 to 1, so a full cycle takes 5 seconds.
constexpr float kSpinRate = 0.4f;            // SPIN phase per second
constexpr float kDebugArcDepth = 0.03f;
constexpr uint32_t kCircleSegments = 32;
constexpr uint32_t kAxisY = 2;

const char* const kPupilNames[3] = {"OV_ANIMATOR_VisEye_Anim_VisEye_PupilAddContract",
                                    "OV_ANIMATOR_VisEye_Anim_VisEye_PupilAddExpand",
                                    "OV_ANIMATOR_VisEye_Anim_VisEye_PupilAddNeutral"};

OvVisEyeBeamSink g_DefaultSink;
// Null stands for the default sink. The pointer is not owned, so a sink passed to
// OvSetVisEyeBeamSink has to outlive its use or be replaced first.
OvVisEyeBeamSink* g_pSink = nullptr;

float AngleDegrees(const OvVector3& a, const OvVector3& b)
{
    // Both vectors are expected at unit length. Rounding can push their dot product just past 1,
    // where acos would return NaN, hence the clamp.
    return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f)) * kRadToDeg;
}

// The part of a perpendicular to b, of unit length when it is long enough.
OvVector3 UnitPerpendicular(const OvVector3& a, const OvVector3& b)
{
    const float fBB = b.Dot(b);
    OvVector3 p = fBB > 0.0f ? a - b * (a.Dot(b) / fBB) : a;
    Vector3NormaliseGetLength(p);
    return p;
}

uint8_t ColourByte(float f)
{
    // Fractions are cut off, so 0.5 becomes 127. The input should stay within 0 to 1, as a larger
    // value wraps around in the byte.
    return uint8_t(int(f * 255.0f));
}
}  // namespace

// --- Beam sink ---------------------------------------------------------------------------------

void OvVisEyeBeamSink::SubmitFan(uint32_t uiStateWord, const OvPrimVertex* pVertices, const uint16_t* puiIndices)
{
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pPrims)
        return;
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
    if (pMaterial)
    {
        pMaterial->ResetMaterial();
        pMaterial->m_BasicState_m_uiState = uiStateWord;
        pMaterial->m_BasicState_m_uiState1 = OV_MATERIAL_DEFAULT_STATE1;
    }
    OvPrimHandle handle;
    if (!pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_LIST, OV_VISEYE_FAN_INDICES, OV_VISEYE_FAN_VERTICES, &handle,
                          OV_PRIM_LIST_DEFAULT))
        return;
    for (uint32_t i = 0; i < OV_VISEYE_FAN_VERTICES; ++i)
    {
        const float* pf = pVertices[i].m_afPosition;
        handle.GetPositions()[i] = OvVector3(pf[0], pf[1], pf[2]);
        handle.GetColours()[i] = pVertices[i].m_Colour.GetWord();
        handle.GetUvs(0)[2 * i] = pVertices[i].m_afUv[0];
        handle.GetUvs(0)[2 * i + 1] = pVertices[i].m_afUv[1];
    }
    // The fan counts its vertices from 0, but its space in the list starts at m_uiFirstVertex: if
    // that is 100, index 12 becomes 112.
    for (uint32_t i = 0; i < OV_VISEYE_FAN_INDICES; ++i)
        handle.GetIndices()[i] = uint16_t(handle.m_uiFirstVertex + puiIndices[i]);
    pPrims->CommitPrims(handle, OV_VISEYE_FAN_VERTICES, OV_VISEYE_FAN_INDICES / 3, -1);
}

OvVisEyeBeamSink* OvSetVisEyeBeamSink(OvVisEyeBeamSink* pSink)
{
    OvVisEyeBeamSink* pPrevious = g_pSink;
    g_pSink = pSink;
    return pPrevious;
}

uint32_t OvVisEyeBeamStateWord()
{
    // The mask clears bits 0, 1, 3, 5 and 17 to 23 of the default word, then bits 3, 17, 18 and 23
    // are set. These bits therefore come out the same whatever the default holds there.
    return (OV_MATERIAL_DEFAULT_STATE & 0xFF01FFD4u) | 0x00860008u;
}

// --- Definition ----------------------------------------------------------------------------

void OvDefPropVisEyeNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
}

OvSgNode* OvDefPropVisEyeNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                              int bWithChildren)
{
    return OvCreatePropInstance(this, OvSgPropVisEyeNode::s_Rtti, uiId, pcName, pParent, bWithChildren);
}

// --- Instance ------------------------------------------------------------------------------

OvSgPropVisEyeNode::OvSgPropVisEyeNode() = default;

OvSgPropVisEyeNode::~OvSgPropVisEyeNode()
{
    OvSetCountedLink(Attack_Trigger_Node, static_cast<OvNodeBase*>(nullptr));
}

void OvSgPropVisEyeNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    pRoot->AddAttribute("Current_Level", MakeAttributeType(0x410005u), &Current_Level);
    pRoot->AddAttribute("Sensor_Inner_Distance", MakeAttributeType(ATTR_TYPE_F32), &Sensor_Inner_Distance);
    pRoot->AddAttribute("Sensor_Outer_Distance", MakeAttributeType(ATTR_TYPE_F32), &Sensor_Outer_Distance);
    pRoot->AddAttribute("Sensor_Height", MakeAttributeType(ATTR_TYPE_F32), &Sensor_Height);
    pRoot->AddAttribute("Attack_Trigger_Node", MakeAttributeType(ATTR_TYPE_NODE_POINTER), &Attack_Trigger_Node);
    // The editor's group captions read 0, 2 and 3 for levels 0, 1 and 2.
    const char* const apcGroups[3] = {"Level 0 Attributes", "Level 2 Attributes", "Level 3 Attributes"};
    for (int i = 0; i < 3; ++i)
    {
        const std::string suffix = "_Level_" + std::to_string(i);
        VisEyeLevel& rLevel = m_aLevels[i];
        pRoot->AddAttribute(apcGroups[i], MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
        pRoot->AddAttribute(("MoveRange" + suffix).c_str(), MakeAttributeType(ATTR_TYPE_F32), &rLevel.MoveRange);
        pRoot->AddAttribute(("MoveTime" + suffix).c_str(), MakeAttributeType(ATTR_TYPE_F32), &rLevel.MoveTime);
        pRoot->AddAttribute(("Fov" + suffix).c_str(), MakeAttributeType(ATTR_TYPE_F32), &rLevel.Fov);
        pRoot->AddAttribute(("Colour" + suffix).c_str(), MakeAttributeType(ATTR_TYPE_FRGBA), rLevel.Colour);
        OvAttribute* pSfx =
            pRoot->AddAttribute(("sfx_type" + suffix).c_str(), MakeAttributeType(0x705u), &rLevel.sfx_type);
        for (const char* pcName : {"FLAP", "SPIN", "VERTICAL"})
            pSfx->AddEnumName(pcName);
    }
}

OvSgActorNode* OvSgPropVisEyeNode::GetTargetActor() const
{
    return dynamic_cast<OvSgActorNode*>(m_TargetActor.Get());
}

int OvSgPropVisEyeNode::Reset(OvMessage* pMessage)
{
    // The level goes back to 0 too, because a sighting raises it to 2. CutsceneReset below leaves
    // the level as it is.
    m_uiState = VISEYE_START;
    Current_Level = 0;
    m_fPupilTime = 0.0f;
    m_fScanPhase = 0.0f;
    m_TargetActor.Clear();
    return OvSgPropNode::Reset(pMessage);
}

void OvSgPropVisEyeNode::PostReset()
{
    OvSgTransformNode* pEntity = GetEntity();
    if (pEntity)
        pEntity->ApplyManipulators();
    OvSgPropNode::PostReset();
    if (!pEntity)
        return;
    // The centre of each later sweep. StartSweep turns from here and not from the present
    // direction, so the sweeps do not drift.
    m_HomeMatrix = m_BaseMatrix;
    WaterBob(kHover);
    WaterBobSide(kHover);
    OvScriptNodeRef* apPupils[3] = {&m_PupilContractAnim, &m_PupilExpandAnim, &m_PupilNeutralAnim};
    OvApplicationInterface* pApp = OvGetApplication();
    for (int i = 0; i < 3; ++i)
    {
        OvNodeBase* pFound = pApp ? pApp->FindNodeByName(kPupilNames[i]) : nullptr;
        apPupils[i]->Set(pFound);
        OvNodeBase::Release(pFound);
    }
}

void OvSgPropVisEyeNode::OnAttributesChanged(int iReason)
{
    OvSgNode::OnAttributesChanged(0);
    // An edited level of 7 becomes 2, the last of the three entries. The phase restarts because
    // its scale differs between effect types.
    Current_Level = std::min(Current_Level, 2u);
    m_fScanPhase = 0.0f;
}

void OvSgPropVisEyeNode::SetLevel(uint32_t uiLevel)
{
    // Out-of-range levels are ignored here rather than limited. A sweep already under way keeps
    // its range and time; the new ones apply from the next StartSweep.
    if (uiLevel > 2)
        return;
    Current_Level = uiLevel;
    m_fScanPhase = 0.0f;
}

void OvSgPropVisEyeNode::CutsceneReset()
{
    TeleportToOrigin();
    m_uiState = VISEYE_START;
    m_fPupilTime = 0.0f;
    m_fScanPhase = 0.0f;
    m_TargetActor.Clear();
}

// --- Sensing -----------------------------------------------------------------------------------

bool OvSgPropVisEyeNode::IsActorInSensorRing(const OvVector3& actor) const
{
    // The ring is measured in the ground plane and its height separately, with inclusive bounds.
    // With an outer distance of 10, an actor at dx 6 and dz 8 gives 100 <= 100 and still passes
    // the outer test.
    const OvVector3 p = m_BaseMatrix.GetTranslation();
    if (std::fabs(actor.y - p.y) > Sensor_Height * 0.5f)
        return false;
    const float dx = actor.x - p.x;
    const float dz = actor.z - p.z;
    const float fDistSq = dx * dx + dz * dz;
    return Sensor_Inner_Distance * Sensor_Inner_Distance <= fDistSq &&
           fDistSq <= Sensor_Outer_Distance * Sensor_Outer_Distance;
}

bool OvSgPropVisEyeNode::IsActorInFov(const OvVector3& actor) const
{
    // Both directions are flattened, so neither the eye's pitch nor the actor's height matters. A
    // Fov of 60 accepts 30 degrees to either side. An actor straight above has almost no flat
    // direction; its dot product is near 0 and the angle comes out near 90 degrees.
    const OvVector3 p = m_BaseMatrix.GetTranslation();
    auto flat = [](float x, float z) {
        OvVector3 v(x, 0.0f, z);
        const float fLength = v.Length();
        return fLength > 1e-7f ? v * (1.0f / fLength) : v;
    };
    const OvVector3 toActor = flat(actor.x - p.x, actor.z - p.z);
    const OvVector3 forward = flat(m_BaseMatrix.m[2][0], m_BaseMatrix.m[2][2]);
    return AngleDegrees(toActor, forward) <= GetLevel().Fov * 0.5f;
}

bool OvSgPropVisEyeNode::CastRay(const OvVector3& start, const OvVector3& delta, uint32_t uiShapeMask,
                                 OvVector3& rHitPoint, OvSgBodyNode*& rpBody)
{
    // delta is the whole ray, not a unit direction. On a miss rHitPoint keeps its old value; on a
    // hit rpBody can still be null. The results are copied out because sight and beam rays share
    // m_SightRay and the next cast may overwrite them.
    rpBody = nullptr;
    if (!m_SightRay.Cast(&start, &delta, uiShapeMask, nullptr, 0, 0xFFFFFFFFu))
        return false;
    const OvRayResult& rResult = m_SightRay.GetResult();
    rHitPoint = rResult.m_vHitPoint;
    rpBody = rResult.m_pHitObject ? rResult.m_pHitObject->GetBodyNode() : nullptr;
    return true;
}

bool OvSgPropVisEyeNode::HasLineOfSight(OvSgActorNode* pActor, const OvVector3& actor)
{
    // The first thing struck must be the actor's own body. A wall in between gives another body or
    // none, and a ray that hits nothing also counts as no sight.
    const OvVector3 p = m_BaseMatrix.GetTranslation();
    OvVector3 hit;
    OvSgBodyNode* pBody = nullptr;
    if (!CastRay(p, actor + OvVector3(0.0f, kSightLift, 0.0f) - p, kSightMask, hit, pBody) || !pBody)
        return false;
    return OvGetPropGameServices().FindActorByBody(pBody) == pActor;
}

void OvSgPropVisEyeNode::SearchForActor()
{
    OvPropGameServices& rGame = OvGetPropGameServices();
    OvSgActorNode* pPlayer = rGame.GetPlayerActor();
    if (!pPlayer || pPlayer->m_BehaviourMachine.GetTopId() != OV_ACTOR_BEHAVIOUR_HUMANCONTROL)
        return;
    for (OvSgNode* pNode = rGame.GetFirstInstance(); pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pActor = dynamic_cast<OvSgActorNode*>(pNode);
        if (!pActor || pActor->m_uiRelationshipToHumanPlayer != 0)
            continue;
        OvSgTransformNode* pTransform = pActor->GetTransformNode();
        if (!pTransform)
            continue;
        const OvVector3 a = pTransform->WorldMatrix().GetTranslation();
        // The ray comes last because it costs most, so it is cast only for actors that passed both
        // cheap tests. The first match in list order wins, not the nearest.
        if (!IsActorInSensorRing(a) || !IsActorInFov(a) || !HasLineOfSight(pActor, a))
            continue;
        Current_Level = 2;
        m_TargetActor.Set(pActor);
        FaceTarget();
        return;
    }
}

void OvSgPropVisEyeNode::FaceTarget()
{
    OvSgActorNode* pActor = GetTargetActor();
    OvSgTransformNode* pTransform = pActor ? pActor->GetTransformNode() : nullptr;
    if (!pTransform)
        return;
    OvVector3 d = pTransform->WorldMatrix().GetTranslation() - m_BaseMatrix.GetTranslation();
    Vector3NormaliseGetLength(d);
    // The up axis crossed with the view direction gives the side axis, and a second cross product
    // gives the matching up. For d = (0,0,1) they are (1,0,0) and (0,1,0).
    const OvVector3 x = OvVector3(0.0f, 1.0f, 0.0f).Cross(d);
    const OvVector3 y = d.Cross(x);
    OvMatrix44 look(x, y, d, m_BaseMatrix.GetTranslation());
    MoveTo(look, kFaceTime, "sine", nullptr);
    m_uiState = VISEYE_FACE_TARGET;
}

void OvSgPropVisEyeNode::StartSweep(bool bToMin)
{
    // MoveRange is the whole arc and MoveTime the way there and back: 90 degrees and 4 seconds
    // turn to -45 or 45 in 2 seconds. The turn stands left of the home matrix, so it rotates about
    // the eye's own Y axis before the home placement. The first sweep starts at the centre and
    // covers half the arc in the same time.
    const VisEyeLevel& rLevel = GetLevel();
    const float a = bToMin ? -rLevel.MoveRange * 0.5f : rLevel.MoveRange * 0.5f;
    OvMatrix44 turn;
    turn.SetRotationEulerDegrees(OvVector3(0.0f, a, 0.0f));
    MoveTo(turn * m_HomeMatrix, rLevel.MoveTime * 0.5f, "sine", nullptr);
}

void OvSgPropVisEyeNode::TickPupil(float fDelta)
{
    m_fPupilTime -= fDelta;
    if (m_fPupilTime > 0.0f)
        return;
    // Rearmed before the stream is checked, so a missing animation waits out another interval
    // instead of being retried each frame. Reset leaves the timer at 0, which makes the first tick
    // pick one at once.
    m_fPupilTime = RandomFloatRange(2.0f, 3.0f);
    const OvScriptNodeRef* apPupils[3] = {&m_PupilContractAnim, &m_PupilExpandAnim, &m_PupilNeutralAnim};
    OvNodeBase* pStream = apPupils[RandomIntRange(0, 2)]->Get();
    if (!dynamic_cast<OvDefAnimStreamNode*>(pStream) || !FindAnimator())
        return;
    OvNodeBase::Release(QueueAnimation(pStream, 1.0f, 0.25f));
}

void OvSgPropVisEyeNode::Update()
{
    OvSgPropNode::Update();
    if (OvPropClockFrozen() || !m_pEntity)
        return;
    switch (m_uiState)
    {
    case VISEYE_START:
        StartSweep(true);
        m_uiState = VISEYE_SCAN_TO_MIN;
        break;
    case VISEYE_SCAN_TO_MIN:
    case VISEYE_SCAN_TO_MAX:
        TickPupil(OvPropFrameDelta());
        if (IsMoving())
        {
            SearchForActor();
        }
        else
        {
            const bool bToMin = m_uiState == VISEYE_SCAN_TO_MAX;
            StartSweep(bToMin);
            m_uiState = bToMin ? VISEYE_SCAN_TO_MIN : VISEYE_SCAN_TO_MAX;
        }
        break;
    case VISEYE_FACE_TARGET:
        if (IsMoving())
            break;
        // Runs once, as the turn ends: VISEYE_LOCKED has no case here, so the eye rests until
        // Reset or CutsceneReset.
        OvGetPropGameServices().SetActorBehaviour(GetTargetActor(), "wait");
        if (Attack_Trigger_Node)
            Attack_Trigger_Node->Trigger(nullptr);
        m_uiState = VISEYE_LOCKED;
        // The phase is turned from an angle in radians into the pitch it stood for, in degrees: 0
        // becomes (0 - 1) x 15 = -15.
        if (GetLevel().sfx_type == VISEYE_SFX_FLAP)
            m_fScanPhase = (std::sin(m_fScanPhase) - 1.0f) * 15.0f;
        break;
    default:
        break;
    }
}

// --- Beam ----------------------------------------------------------------------------------------

void OvSgPropVisEyeNode::Render()
{
    if (!m_pEntity)
        return;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetCurrentWindowNode() : nullptr;
    // Returning before the switch also keeps the shadow pass from advancing the phase, which moves
    // on in Render.
    if (pWindow && (pWindow->GetFlags() & OV_WINDOW_SHADOW_MAP))
        return;
    const VisEyeLevel& rLevel = GetLevel();
    const float fDelta = OvPropFrameDelta();
    float afPitch[OV_VISEYE_BEAM_RAYS];
    float afYaw[OV_VISEYE_BEAM_RAYS];
    switch (rLevel.sfx_type)
    {
    case VISEYE_SFX_FLAP:
        RenderFlapBeam(fDelta);
        return;
    case VISEYE_SFX_SPIN:
    {
        m_fScanPhase += kSpinRate * fDelta;
        if (m_fScanPhase > 1.0f)
            m_fScanPhase -= 2.0f;
        const float p = m_fScanPhase;
        const float fFov = rLevel.Fov;
        for (uint32_t k = 0; k < OV_VISEYE_BEAM_RAYS; ++k)
        {
            // For p from 0 to 1 the line of rays keeps its pitches and slides its yaws; from -1 to
            // 0 the two swap roles, so the line appears to rotate. At p = 0.5, d is 0 and the line
            // is upright; at p = -0.5, c is 0 and it lies flat. At the wrap from 1 to -1 both
            // formulas give the same angles, so nothing jumps.
            if (p >= 0.0f)
            {
                const float d = (p - 0.5f) * fFov;
                afPitch[k] = -30.0f + 6.0f * float(k);
                afYaw[k] = -d + 0.2f * d * float(k);
            }
            else
            {
                const float c = (p + 1.0f) * 60.0f - 30.0f;
                afPitch[k] = c - 0.2f * c * float(k);
                afYaw[k] = -fFov * 0.5f + 0.1f * fFov * float(k);
            }
        }
        break;
    }
    case VISEYE_SFX_VERTICAL:
        for (uint32_t k = 0; k < OV_VISEYE_BEAM_RAYS; ++k)
        {
            afPitch[k] = -30.0f + 6.0f * float(k);
            afYaw[k] = 0.0f;
        }
        break;
    default:
        return;
    }
    CastBeamFan(afPitch, afYaw);
}

void OvSgPropVisEyeNode::RenderFlapBeam(float fDelta)
{
    const float fFov = GetLevel().Fov;
    float afPitch[OV_VISEYE_BEAM_RAYS];
    float afYaw[OV_VISEYE_BEAM_RAYS];
    for (uint32_t k = 0; k < OV_VISEYE_BEAM_RAYS; ++k)
        afYaw[k] = -fFov * 0.5f + 0.1f * fFov * float(k);
    if (m_uiState == VISEYE_SCAN_TO_MIN || m_uiState == VISEYE_SCAN_TO_MAX)
    {
        // The phase swings between -pi/2 and pi/2 at one radian per second and turns at either
        // end, about 3.1 seconds each way. The sine makes the pitch slow down there, between -30
        // and 0 degrees.
        m_fScanPhase += m_uiScanDirection ? fDelta : -fDelta;
        if (m_fScanPhase <= -kHalfPi)
        {
            m_fScanPhase = -kHalfPi;
            m_uiScanDirection = 1;
        }
        else if (m_fScanPhase >= kHalfPi)
        {
            m_fScanPhase = kHalfPi;
            m_uiScanDirection = 0;
        }
        std::fill(afPitch, afPitch + OV_VISEYE_BEAM_RAYS, (std::sin(m_fScanPhase) - 1.0f) * 15.0f);
        CastBeamFan(afPitch, afYaw);
        CastBeamFan(afPitch, afYaw);
        return;
    }
    const float fPitch = IsMoving() ? (1.0f - GetMoveProgress()) * m_fScanPhase : 0.0f;
    std::fill(afPitch, afPitch + OV_VISEYE_BEAM_RAYS, fPitch);
    CastBeamFan(afPitch, afYaw);
}

void OvSgPropVisEyeNode::CastBeamFan(const float* pfPitch, const float* pfYaw)
{
    const OvVector3 origin = m_BaseMatrix.GetTranslation() + m_BaseMatrix.GetRow(2);
    const OvVector3 homeX = m_HomeMatrix.GetRow(0);
    const OvVector3 homeY = m_HomeMatrix.GetRow(1);
    OvVector3 aEnds[OV_VISEYE_BEAM_RAYS];
    for (uint32_t k = 0; k < OV_VISEYE_BEAM_RAYS; ++k)
    {
        OvMatrix44 turn;
        turn.SetRotationEulerDegrees(OvVector3(pfPitch[k], pfYaw[k], 0.0f));
        const OvVector3 v = (turn * m_BaseMatrix).GetRow(2);
        // Cells are one degree wide, measured against the fixed home axes so that a direction
        // finds the same cell while the eye turns. A ray 90.4 degrees from the home X axis gets
        // 65.4 and so index 65, table size permitting; directions outside the table share its
        // border cells.
        const int i = std::clamp(int(AngleDegrees(v, homeX) - 25.0f), 0, int(OV_VISEYE_CACHE_YAW) - 1);
        const int j = std::clamp(int(AngleDegrees(v, homeY) - 60.0f), 0, int(OV_VISEYE_CACHE_PITCH) - 1);
        uint16_t& rCell = m_BeamLengthCache[i][j];
        float fLength;
        // Zero means not yet measured. A filled cell is used without a new ray, whatever the
        // origin, so the cache relies on the eye and the walls staying in place.
        if (rCell != 0)
        {
            fLength = float(rCell) * kCacheUnit;
        }
        else
        {
            const OvVector3 delta = v * Sensor_Outer_Distance;
            OvVector3 end = origin + delta;
            OvVector3 hit;
            OvSgBodyNode* pBody = nullptr;
            if (CastRay(origin, delta, kBeamMask, hit, pBody))
                end = hit;
            fLength = (end - origin).Length();
            if (fLength * fLength >= kZeroSquared)
            {
                // Stored in steps of 0.0005: 3.2 metres becomes 6400. The limit keeps a long beam
                // from wrapping in 16 bits; one of 40 metres is stored as 65535 and read back as
                // 32.77.
                rCell = uint16_t(std::min(2000.0f * fLength, 65535.0f));
            }
            else
            {
                rCell = 0;
                fLength = 0.0f;
            }
        }
        aEnds[k] = origin + v * fLength;
    }
    DrawBeamFan(origin, aEnds);
}

void OvSgPropVisEyeNode::DrawBeamFan(const OvVector3& origin, const OvVector3* pEnds)
{
    const float* pfColour = GetLevel().Colour;
    const OvRGBA eye(ColourByte(pfColour[0]), ColourByte(pfColour[1]), ColourByte(pfColour[2]),
                     ColourByte(pfColour[3]));
    const OvRGBA faded(eye.r, eye.g, eye.b, 0);
    OvVector3 aPositions[OV_VISEYE_FAN_VERTICES];
    aPositions[0] = origin;
    // The first end minus its neighbour points away from the fan. Made perpendicular to the ray,
    // it puts vertex 1 a quarter metre beside the eye, which adds a narrow triangle outside the
    // first ray; vertex 12 does the same after the last.
    aPositions[1] = origin + UnitPerpendicular(pEnds[0] - pEnds[1], pEnds[0] - origin) * kFanEdge;
    for (uint32_t k = 0; k < OV_VISEYE_BEAM_RAYS; ++k)
        aPositions[2 + k] = pEnds[k];
    aPositions[12] = origin + UnitPerpendicular(pEnds[9] - pEnds[8], pEnds[9] - origin) * kFanEdge;
    OvPrimVertex aVertices[OV_VISEYE_FAN_VERTICES];
    for (uint32_t i = 0; i < OV_VISEYE_FAN_VERTICES; ++i)
    {
        aVertices[i].m_afPosition[0] = aPositions[i].x;
        aVertices[i].m_afPosition[1] = aPositions[i].y;
        aVertices[i].m_afPosition[2] = aPositions[i].z;
        aVertices[i].m_Colour = i == 0 ? eye : faded;
        aVertices[i].m_afUv[0] = kFanU;
        aVertices[i].m_afUv[1] = kFanV;
    }
    uint16_t auiIndices[OV_VISEYE_FAN_INDICES];
    for (uint16_t k = 1; k <= 11; ++k)
    {
        auiIndices[3 * (k - 1)] = 0;
        auiIndices[3 * (k - 1) + 1] = k;
        auiIndices[3 * (k - 1) + 2] = uint16_t(k + 1);
    }
    (g_pSink ? g_pSink : &g_DefaultSink)->SubmitFan(OvVisEyeBeamStateWord(), aVertices, auiIndices);
}

void OvSgPropVisEyeNode::DebugRender()
{
    if (m_uiState != VISEYE_SCAN_TO_MIN && m_uiState != VISEYE_SCAN_TO_MAX)
        return;
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug || !m_pEntity)
        return;
    const float fFov = GetLevel().Fov;
    const float h = fFov * 0.5f;
    const uint32_t n = uint32_t(std::fabs(fFov) * 0.1f) + 1;
    const float r = Sensor_Outer_Distance;
    auto sector = [&](const OvMatrix44& frame, float fFrom, float fTo) {
        pDebug->DrawSolidArc(nullptr, frame, OV_DEBUG_BLUE, 0.0f, r, r, kDebugArcDepth, kDebugArcDepth, n, kAxisY, 0,
                             nullptr, 0, fFrom, fTo);
    };
    OvMatrix44 frame = m_BaseMatrix;
    sector(frame, -h, h);
    sector(frame, h, -h);
    const float fEyeY = m_BaseMatrix.m[3][1];
    // The lower and upper sectors lie half of Sensor_Height from the eye, the limits
    // IsActorInSensorRing uses. Only the height of the copied frame is changed, so they keep the
    // eye's turn.
    frame.m[3][1] = fEyeY - Sensor_Height * 0.5f;
    sector(frame, -h, h);
    frame.m[3][1] = fEyeY + Sensor_Height * 0.5f;
    sector(frame, h, -h);
    const OvVector3 p = m_BaseMatrix.GetTranslation();
    pDebug->DrawCircle(OV_DEBUG_WHITE, OvVector4(p.x, p.y, p.z, 0.0f), Sensor_Inner_Distance, kCircleSegments, 0,
                       kAxisY);
}
