/*
 * Runs a lightning bolt between two points or nodes: it strikes, flickers, waits and may strike
 * again. Trigger and the timer in Update only raise a request; Render answers it by building the
 * bolt, shakes the strand while the clock runs, and submits it. Update turns the strike timer into
 * an intensity, which scales the drawn strip, while a separate active flag says whether there is a
 * bolt to show. After a Reset, Update has to prepare the strand before Render draws again.
 * Settings lie in the definition, which its instances share.
 */
#include "fx/world/OvSgSfxLightningNode.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvBoundingBox.h"
#include "core/OvClassId.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvTransformNeighbours.h"
#include "fx/OvFxRandom.h"
#include "fx/world/OvWorldFx.h"
#include "render/OvSgEntityNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvSfxManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

OV_RTTI OvDefSfxLightningNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxLightningNode", &OvDefTransformNode::s_Rtti,
                                      OvMakeClassId("OXLS"), 0, sizeof(OvDefSfxLightningNode),
                                      &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxLightningNode>);
OV_RTTI OvSgSfxLightningNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxLightningNode", &OvSgTransformNode::s_Rtti,
                                     OvMakeClassId("OXLs"), 0, sizeof(OvSgSfxLightningNode),
                                     &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxLightningNode>);

namespace
{
// Compared with a squared length; it is the square of about 1.19e-7.
constexpr float kZeroSquared = 1.4210855e-14f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kDebugCyan = 0xFF00FFFFu;
}  // namespace

// --- Definition ---------------------------------------------------------------------------

OvDefSfxLightningNode::~OvDefSfxLightningNode()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
}

void OvDefSfxLightningNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "Iterations", 0x200005u, &Iterations);
    OvFxDeclare(pRoot, "StrikeRepeat", 0x405u, &StrikeRepeat);
    OvFxDeclare(pRoot, "StrikeLength", ATTR_TYPE_F32, &StrikeLength);
    OvFxDeclare(pRoot, "StrikeDelay", ATTR_TYPE_F32, &StrikeDelay);
    OvFxDeclare(pRoot, "StrikedelayRandom", ATTR_TYPE_F32, &StrikedelayRandom);
    OvFxDeclare(pRoot, "StrikeFlashes", ATTR_TYPE_F32, &StrikeFlashes);
    OvFxDeclare(pRoot, "StrikeFade", 0x405u, &StrikeFade);
    OvFxDeclare(pRoot, "MirrorColours", 0x405u, &MirrorColours);
    OvFxDeclare(pRoot, "StartColour", 0x20011u, StartColour);
    OvFxDeclare(pRoot, "EndColour", 0x20011u, EndColour);
    // The split colour and alpha attributes are further views of the four floats declared just
    // above, so an edit to either form shows in both.
    OvFxDeclare(pRoot, "StartColourRGB", 0x10511u, StartColour);
    OvFxDeclare(pRoot, "StartColourA", 0x10007u, &StartColour[3]);
    OvFxDeclare(pRoot, "EndColourRGB", 0x10511u, EndColour);
    OvFxDeclare(pRoot, "EndColourA", 0x10007u, &EndColour[3]);
    OvFxDeclare(pRoot, "Thickness", ATTR_TYPE_F32, &Thickness);
    OvFxDeclare(pRoot, "Jitter", ATTR_TYPE_F32, &Jitter);
    OvFxDeclare(pRoot, "Drift", ATTR_TYPE_F32, &Drift);
    OvFxDeclare(pRoot, "DriftPerMetre", ATTR_TYPE_F32, &DriftPerMetre);
    OvFxDeclare(pRoot, "DriftPerMetrePow", ATTR_TYPE_F32, &DriftPerMetrePow);
    OvFxDeclare(pRoot, "DriftMax", ATTR_TYPE_F32, &DriftMax);
    OvFxDeclare(pRoot, "StartPointRandMin", ATTR_TYPE_VECTOR3, &StartPointRandMin);
    OvFxDeclare(pRoot, "StartPointRandMax", ATTR_TYPE_VECTOR3, &StartPointRandMax);
    OvFxDeclare(pRoot, "EndPointRandMin", ATTR_TYPE_VECTOR3, &EndPointRandMin);
    OvFxDeclare(pRoot, "EndPointRandMax", ATTR_TYPE_VECTOR3, &EndPointRandMax);
    OvFxDeclare(pRoot, "StrikeDist", ATTR_TYPE_F32, &StrikeDist);
    OvFxDeclare(pRoot, "StrikeDistRand", ATTR_TYPE_F32, &StrikeDistRand);
    OvFxDeclare(pRoot, "StartEntityBone", ATTR_TYPE_S32, &StartEntityBone);
    OvFxDeclare(pRoot, "EndEntityBone", ATTR_TYPE_S32, &EndEntityBone);
    OvFxDeclare(pRoot, "TriggerRepeatDelay", ATTR_TYPE_F32, &TriggerRepeatDelay);
    OvFxDeclare(pRoot, "StrMaterialUid", ATTR_TYPE_STRING, &StrMaterialUid);
}

OvSgNode* OvDefSfxLightningNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    auto* pBolt = new OvSgSfxLightningNode;
    Instantiate(pBolt, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pBolt, m_iAnimatorControlChannelIndex);
    pBolt->AddRef();
    return pBolt;
}

void OvDefSfxLightningNode::AttachNode(OvNodeBase* pNode)
{
    OvFxLinkMaterial(pNode, m_pMaterial, StrMaterialUid);
}

OvDefMaterialNode* OvDefSfxLightningNode::GetMaterial()
{
    return OvFxResolveMaterial(m_pMaterial, StrMaterialUid.GetCString());
}

// --- Instance -----------------------------------------------------------------------------

OvSgSfxLightningNode::~OvSgSfxLightningNode()
{
    // These links are counted, so they must be given up here as well as in DeleteRuntimeData;
    // links already cleared there are simply null.
    OvSetCountedLink(NodeToTrigger, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(EndNode, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(StartNode, static_cast<OvNodeBase*>(nullptr));
}

void OvSgSfxLightningNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "NodeSpace", 0x405u, &NodeSpace);
    OvFxDeclare(pRoot, "StartPoint", ATTR_TYPE_VECTOR3, &StartPoint);
    OvFxDeclare(pRoot, "EndPoint", ATTR_TYPE_VECTOR3, &EndPoint);
    // EndPosition can only follow transform nodes, and hence the class name is attached to the
    // attribute.
    if (OvAttribute* pStart = OvFxDeclare(pRoot, "StartNode", ATTR_TYPE_NODE_POINTER, &StartNode))
        pStart->AddEnumName("OvSgTransformNode");
    if (OvAttribute* pEnd = OvFxDeclare(pRoot, "EndNode", ATTR_TYPE_NODE_POINTER, &EndNode))
        pEnd->AddEnumName("OvSgTransformNode");
    OvFxDeclare(pRoot, "NodeToTrigger", ATTR_TYPE_NODE_POINTER, &NodeToTrigger);
    OvFxDeclare(pRoot, "DoWorld", 0x405u, &DoWorld);
    OvFxDeclare(pRoot, "DoBloom", 0x405u, &DoBloom);
}

void OvSgSfxLightningNode::DeleteRuntimeData()
{
    OvSetCountedLink(StartNode, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(EndNode, static_cast<OvNodeBase*>(nullptr));
    OvSetCountedLink(NodeToTrigger, static_cast<OvNodeBase*>(nullptr));
    OvSgTransformNode::DeleteRuntimeData();
}

int OvSgSfxLightningNode::CreateRuntimeData()
{
    OvSgTransformNode::CreateRuntimeData();
    // The world-matrix pass calls PostTransformUpdate instead of ageing the flags.
    m_uiExtFlags |= 0x80u;
    m_Box1 = OvSfxLightningBox();
    m_Box2 = OvSfxLightningBox();
    return 1;
}

int OvSgSfxLightningNode::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    m_fStrikeTimer = 0.0f;
    m_bActive = 0;
    m_fIntensity = 0.0f;
    m_Strand.Clear();
    // Makes the next Update size and colour the strand again, which Clear has just emptied. A
    // strike request that is still pending is not withdrawn.
    m_bPrepared = 0;
    m_Box1 = OvSfxLightningBox();
    m_Box2 = OvSfxLightningBox();
    m_fTriggerTimer = 0.0f;
    return 1;
}

void OvSgSfxLightningNode::DebugRender()
{
    DrawDebugBox(OvBoundingBox(m_Box1.m_Min, m_Box1.m_Max), kDebugCyan, 1.0f, nullptr);
}

int OvSgSfxLightningNode::Trigger(OvMessage* pMessage)
{
    // Only records the request, so several triggers before the next Render yield one bolt. Zeroing
    // the trigger timer also lets that bolt fire NodeToTrigger at once, even if its repeat delay
    // was still running.
    m_uiBaseFlags |= Bnf_TriggerMask;
    m_uiBaseFlags &= ~Bnf_Paused;
    m_bStrikeRequest = 1;
    m_fTriggerTimer = 0.0f;
    return 1;
}

OvDefSfxLightningNode* OvSgSfxLightningNode::GetLightningDefinition() const
{
    return dynamic_cast<OvDefSfxLightningNode*>(GetDefinition());
}

uint32_t OvSgSfxLightningNode::UsedIterations() const
{
    const OvDefSfxLightningNode* pDef = GetLightningDefinition();
    // Limits the authored value to what a strand allows; without a definition the strand gets
    // none.
    return pDef ? std::min(pDef->Iterations, OV_LIGHTNING_MAX_ITERATIONS) : 0u;
}

float OvSgSfxLightningNode::DrawDelay() const
{
    const OvDefSfxLightningNode* pDef = GetLightningDefinition();
    if (!pDef)
        return 0.0f;
    // The remainder is 0 to 999, so the random part stays just below StrikedelayRandom. A delay of
    // 2, a random part of 1 and a remainder of 500 give 2.5.
    return pDef->StrikeDelay + pDef->StrikedelayRandom * 0.001f * float(OvFxRand() % 1000);
}

int OvSgSfxLightningNode::UpdateStrike()
{
    // Does its work once after each Reset and returns 1 only then. Iterations and the colours are
    // read here alone, so changing them takes a Reset; Jitter and Thickness are read again for
    // each bolt.
    if (m_bPrepared)
        return 0;
    OvDefSfxLightningNode* pDef = GetLightningDefinition();
    if (!pDef)
        return 0;
    m_Strand.Resize(UsedIterations());
    m_Strand.m_fJitter = pDef->Jitter;
    m_Strand.m_fHalfWidth = pDef->Thickness;
    m_Strand.SetColours(pDef->StartColour, pDef->EndColour, pDef->MirrorColours != 0);
    m_fDelay = DrawDelay();
    m_bPrepared = 1;
    return 1;
}

OvVector3 OvSgSfxLightningNode::EndPosition(OvNodeBase* pNode, int32_t& riBone, const OvVector3& point)
{
    // With no node, or one that is not a transform, the point comes back as given, and
    // GenerateBolt may still move it by this node's matrix.
    auto* pTransform = dynamic_cast<OvSgTransformNode*>(pNode);
    if (!pTransform)
        return point;
    const uint32_t uiBuffer = FrameBufferIndex.load();
    // A node without this flag, or a negative bone index, uses the node's own world matrix.
    if (!(pTransform->m_uiExtFlags & Bnf_SectionBounds) || riBone < 0)
        return TransformPoint(point, pTransform->GetWorldMatrix(uiBuffer));
    // An entity's bone: the animator's channel matrix in the animator's parent space.
    if (!pTransform->GetAnimator())
        pTransform->FindAnimatorNode();
    OvSgTransformNode* pAnimator = pTransform->GetAnimator();
    OvAnimatorChannels* pChannels = pAnimator ? pAnimator->GetAnimatorChannels() : nullptr;
    if (!pAnimator)
        return point;
    const int32_t iCount = pChannels ? int32_t(pChannels->GetChannelCount()) : 0;
    // riBone refers to a field of the definition, so the clamped index is stored there and holds
    // for every instance that shares it. With 20 channels an index of 25 becomes 19.
    if (riBone >= iCount)
        riBone = iCount - 1;
    const OvMatrix44* pMatrices = pChannels ? pChannels->GetChannelMatrices(uiBuffer) : nullptr;
    // Stays the identity when no channel matrix can be had, which returns the point unchanged.
    OvMatrix44 bone = OvMatrix44::Identity;
    if (pMatrices && riBone >= 0 && riBone < iCount)
    {
        bone = pMatrices[riBone];
        OvSgNode* pParent = pAnimator->GetParent();
        // The channel matrix is relative to the animator's parent, so it is applied first and the
        // parent's world matrix after it.
        if (OvSgTransformNode* pParentTransform = pParent ? pParent->GetTransformNode() : nullptr)
            bone = bone * pParentTransform->GetWorldMatrix(uiBuffer);
    }
    return TransformPoint(point, bone);
}

void OvSgSfxLightningNode::GenerateBolt()
{
    OvDefSfxLightningNode* pDef = GetLightningDefinition();
    if (!pDef)
        return;
    // Restarts the strike clock that Update advances; a repeating bolt depends on this to begin
    // its next cycle.
    m_fStrikeTimer = 0.0f;
    m_bActive = 1;
    m_fDelay = DrawDelay();
    OvVector3 start = EndPosition(StartNode, pDef->StartEntityBone, StartPoint);
    OvVector3 end = EndPosition(EndNode, pDef->EndEntityBone, EndPoint);
    // Three draws serve both ends. The end point takes them in reverse order, so the y offsets
    // share r2 while x and z are swapped.
    const float r1 = OvFxRandFraction(), r2 = OvFxRandFraction(), r3 = OvFxRandFraction();
    const OvVector3 startSpan = pDef->StartPointRandMax - pDef->StartPointRandMin;
    const OvVector3 endSpan = pDef->EndPointRandMax - pDef->EndPointRandMin;
    // Picks a point in the box from Min to Max: with x from -1 to 1 and r1 = 0.25 the offset is
    // -0.5.
    start += pDef->StartPointRandMin + startSpan * OvVector3(r1, r2, r3);
    end += pDef->EndPointRandMin + endSpan * OvVector3(r3, r2, r1);
    if (NodeSpace)
    {
        const OvMatrix44& own = WorldMatrix();
        // An end that follows a node is already in world space; only a free point, with its random
        // offset, is taken from this node's space.
        if (!StartNode)
            start = TransformPoint(start, own);
        if (!EndNode)
            end = TransformPoint(end, own);
    }
    m_Strand.m_fJitter = pDef->Jitter;
    m_Strand.m_fHalfWidth = pDef->Thickness;

    const OvVector3 span = end - start;
    const float fSquared = span.LengthSquared();
    const float fDistance = fSquared < kZeroSquared ? 0.0f : std::sqrt(fSquared);
    if (pDef->StrikeDist > 0.0f)
    {
        // StrikeDist is the longest reach. Ends that coincide give no bolt either, though only
        // when a reach is set.
        bool bSkip = !(fDistance > 0.0f) || fDistance > pDef->StrikeDist;
        const float fBandStart = pDef->StrikeDist - pDef->StrikeDistRand;
        // The chance to miss rises across the last StrikeDistRand units. With a reach of 10 and a
        // band of 4 it starts at 6, and at distance 9 a roll below 0.75 skips the strike.
        if (!bSkip && pDef->StrikeDistRand > 0.0f && fDistance > fBandStart)
            bSkip = OvFxEngineUnitFloat() < (fDistance - fBandStart) / pDef->StrikeDistRand;
        if (bSkip)
        {
            m_fIntensity = 0.0f;
            // The cleared flag is what hides the old strand, as Update goes on computing an
            // intensity. The timer was set to 0 above, so a repeating bolt tries again after its
            // length and delay.
            m_bActive = 0;
            return;
        }
    }
    float fDrift = pDef->Drift;
    // Longer bolts wander more: 0.1 per metre with power 0.5, a distance of 100 and a base of 0.5
    // give 0.1 * 10 + 0.5 = 1.5. DriftMax caps this form only, not a plain Drift.
    if (pDef->DriftPerMetre != 0.0f)
        fDrift = std::min(pDef->DriftPerMetre * std::pow(fDistance, pDef->DriftPerMetrePow) + pDef->Drift,
                          pDef->DriftMax);
    // Reached only by bolts that were not skipped above. A repeat delay of 0 fires the node with
    // each bolt, while a negative one blocks it until Trigger or Reset sets the timer back to 0.
    if (NodeToTrigger && m_fTriggerTimer == 0.0f)
    {
        NodeToTrigger->Trigger(nullptr);
        m_fTriggerTimer = pDef->TriggerRepeatDelay;
    }
    m_Strand.Generate(start, end, fDrift);
}

void OvSgSfxLightningNode::Update()
{
    // Done before the frozen-clock test, so a bolt is prepared even while the game is held.
    if (!m_bPrepared)
        UpdateStrike();
    if (OvFxClockFrozen())
        return;
    OvDefSfxLightningNode* pDef = GetLightningDefinition();
    if (!pDef)
        return;
    const float fDelta = OvFxFrameDelta();
    const float L = pDef->StrikeLength;
    // A negative length means a bolt that stays fully lit: the timer stands still, so it neither
    // ends nor repeats by itself.
    if (L < 0.0f)
    {
        m_fIntensity = 1.0f;
    }
    else
    {
        m_fStrikeTimer += fDelta;
        // One cycle is the strike followed by its delay. A length of 0.5 and a delay of 2 end it
        // at 2.5.
        if (m_fStrikeTimer >= L + m_fDelay)
        {
            if (!(L > 0.0f))
                m_fIntensity = 1.0f;
            if (pDef->StrikeRepeat == 1)
            {
                // Render builds the next bolt, and that resets the timer; until then the request
                // just stays raised.
                m_bStrikeRequest = 1;
            }
            else
            {
                // A single strike is over. The timer goes on from L in later frames, but the bolt
                // stays hidden until a new one sets the active flag.
                m_bActive = 0;
                m_fStrikeTimer = L;
                m_fIntensity = 0.0f;
            }
        }
        else if (L == 0.0f)
        {
            m_fIntensity = 1.0f;
        }
        else if (m_fStrikeTimer >= L)
        {
            // Dark during the delay between the end of the strike and the end of the cycle.
            m_fIntensity = 0.0f;
        }
        else
        {
            const float x = m_fStrikeTimer / L;
            const float g = pDef->StrikeFade ? 1.0f - x : 1.0f;
            // Runs StrikeFlashes full cosine waves over the strike, starting bright. With a length
            // of 0.5 and 2 flashes, 0.125 s in is dark, and 0.25 s in is a peak of 1, or 0.5 with
            // StrikeFade.
            m_fIntensity = std::max(0.0f, (std::cos(x * pDef->StrikeFlashes * kTwoPi) + 1.0f) * 0.5f * g);
        }
    }
    if (NodeToTrigger && m_fTriggerTimer > 0.0f)
    {
        m_fTriggerTimer -= fDelta;
        // Set to exactly 0 because GenerateBolt tests for equality; a delay that has meanwhile
        // been made negative blocks further firing with -1.
        if (!(m_fTriggerTimer > 0.0f))
            m_fTriggerTimer = pDef->TriggerRepeatDelay < 0.0f ? -1.0f : 0.0f;
    }
}

bool OvSgSfxLightningNode::SubmitStrand(OvSfxLightningStrand& rStrand, bool bCull, uint32_t uiListCode)
{
    OvDefSfxLightningNode* pDef = GetLightningDefinition();
    if (!pDef || !rStrand.IsBuilt())
        return false;
    // Comes before the culling test because that test uses m_Box2, which is handed over here to be
    // filled. Without bCull both boxes keep their earlier contents.
    rStrand.BuildStrip(OvFxEyePosition(), bCull ? &m_Box1 : nullptr, bCull ? &m_Box2 : nullptr);
    if (bCull)
    {
        OvCameraManager* pCameras = OvCameraManager::Get();
        OvSgCameraNode* pCamera = OvFxActiveCamera();
        const OvPlaneSet* pPlanes = pCamera ? pCamera->GetViewPlanes() : nullptr;
        const bool bCullingOff = pCameras && (pCameras->m_uiFlags & OV_CAMERA_FLAG_CULLING_OFF);
        if (OvClassifyEntityBox(OvBoundingBox(m_Box2.m_Min, m_Box2.m_Max), pPlanes, bCullingOff) == 0)
            return false;
    }
    OvDefMaterialNode* pMaterial = pDef->GetMaterial();
    // Written as a negation so that a NaN intensity is rejected along with 0 and below.
    if (!(m_fIntensity > 0.0f))
        return false;
    return OvFxSubmitPairStrip(pMaterial, rStrand.m_Edges.data(), rStrand.m_Colours.data(), rStrand.GetPointCount(),
                               m_fIntensity, uiListCode);
}

void OvSgSfxLightningNode::Render()
{
    // Leaves before the request is taken, so a shadow pass neither uses up a strike nor shakes the
    // strand an extra time.
    if (OvFxDrawingShadowMap())
        return;
    if (m_bStrikeRequest)
    {
        GenerateBolt();
        // Cleared after the bolt is built, so a trigger that comes back to this node through
        // NodeToTrigger meanwhile is dropped rather than starting another bolt next frame.
        m_bStrikeRequest = 0;
    }
    // The bolt flickers with the game, and stands still while it is held.
    if (!OvFxClockFrozen())
        m_Strand.Rejitter();
    // Either flag keeps the strand off the screen: no live bolt, or a Reset that Update has not
    // yet followed up.
    if (!m_bActive || !m_bPrepared)
        return;
    SubmitStrand(m_Strand, true, OV_FX_LIST_POST_PROJECTOR);
}
