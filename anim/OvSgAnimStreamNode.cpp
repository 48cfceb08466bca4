/*
 * Plays one animation stream on the animator above it in the scene tree. Each Update binds if
 * requested, moves LocalTime, samples the mapped channels into m_ChannelStates, and blends them by
 * m_fStreamWeight into the animator's state bank for the current frame. A locator channel also
 * feeds the animator's root motion, and attribute players are evaluated last. Changes of parent or
 * animator only raise OV_STREAM_BIND_REQUEST; the next Update that has an animator, a rig and a
 * usable resource does the binding. Players must leave the old animator before m_pAnimator
 * changes.
 */
#include "anim/OvSgAnimStreamNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvDefAnimatorNode.h"
#include "anim/OvResAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeAnimPlayer.h"
#include "core/OvAttributeChunk.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvCString.h"
#include "core/OvFrameBufferIndex.h"

// The node record's stored size (OvSgNode's).
OV_RTTI OvSgAnimStreamNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAnimStreamNode", &OvSgNode::s_Rtti, OvMakeClassId("OASN"),
                                   0, 240, &OvAnimationManager::s_pInstance, &OvNewObject<OvSgAnimStreamNode>);

namespace
{
constexpr const char* kStreamIcon = "Icons/OvAnimStreamNode.bmp";
constexpr const char* kLocatorMarker = "OV_LOCATOR_Distance";
// Must equal the number of characters in kLocatorMarker without its terminator, since it limits
// both the scan and the comparison.
constexpr size_t kLocatorMarkerLength = 19;

// The Hamilton product a (x) b.
OvQuaternion Mul(const OvQuaternion& a, const OvQuaternion& b)
{
    // The factors do not commute, so the argument order at the call sites matters. Components are
    // passed in the order x, y, z, w.
    return OvQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The conjugate over the squared length; the identity when that is 0 or less.
OvQuaternion Inverse(const OvQuaternion& q)
{
    const float fLengthSq = q.Dot(q);
    // Written as a negated test so that a NaN length also ends here instead of spreading through
    // the division.
    if (!(fLengthSq > 0.0f))
        return OvQuaternion();
    return OvQuaternion(-q.x / fLengthSq, -q.y / fLengthSq, -q.z / fLengthSq, q.w / fLengthSq);
}

OvQuaternion Normalised(const OvQuaternion& q)
{
    const float fLengthSq = q.Dot(q);
    // A quaternion too short to divide by, or one with a NaN length, comes back unchanged, so the
    // result is not guaranteed to have unit length.
    if (!(fLengthSq >= OV_QUATERNION_ZERO_LENGTH_SQ))
        return q;
    const float fLength = std::sqrt(fLengthSq);
    return OvQuaternion(q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength);
}

// The short name: after the last '|', '\' or '/', or from the last '.' on.
const char* ShortName(const char* pcName)
{
    // Scans backwards, so the separator nearest the end decides. "root|arm" gives "arm", while
    // "root|arm.L" gives ".L" because the dot is kept and ends the search.
    for (const char* pc = pcName + std::strlen(pcName); pc != pcName;)
    {
        --pc;
        if (*pc == '.')
            return pc;
        if (*pc == '|' || *pc == '\\' || *pc == '/')
            return pc + 1;
    }
    return pcName;
}

// The first of the animator's channels (extras are not searched) whose short name is pcShort.
int32_t FindChannel(const OvDefAnimatorNode& rig, const char* pcShort)
{
    // Short names can coincide: "arm.L" and "leg.L" both shorten to ".L", and the lowest index
    // wins.
    for (uint32_t j = 0; j < rig.GetChannelCount(); ++j)
    {
        const char* pcName = rig.GetChannelName(j);
        if (pcName && std::strcmp(ShortName(pcName), pcShort) == 0)
            return int32_t(j);
    }
    return -1;
}

bool HasLocatorMarker(const std::string& name)
{
    // Adding on the left keeps the unsigned arithmetic from wrapping when the name is shorter than
    // the marker; such a name is not scanned at all.
    for (size_t i = 0; i + kLocatorMarkerLength <= name.size(); ++i)
    {
        // The first letter is a quick filter before the full comparison, which ignores case. The
        // cast matters because toupper is undefined for negative char values.
        if (std::toupper(static_cast<unsigned char>(name[i])) == kLocatorMarker[0] &&
            StringCompareNoCaseN(name.c_str() + i, kLocatorMarker, kLocatorMarkerLength) == 0)
            return true;
    }
    return false;
}

// The value and time of a curve's last key (0 and 0 for a curve that is not usable).
void LastKey(const OvAnimCurve& curve, float& rfValue, float& rfTime)
{
    rfValue = 0.0f;
    rfTime = 0.0f;
    if (!curve.IsUsable())
        return;
    const uint32_t n = curve.m_uiKeyCount - 1u;
    if (curve.GetFormat() == OV_CURVE_FORMAT_KEY8)
    {
        rfValue = curve.Keys8()[n].m_fValue;
        rfTime = curve.Keys8()[n].m_fTime;
    }
    else
    {
        rfValue = curve.Keys16()[n].m_fValue;
        rfTime = curve.Keys16()[n].m_fTime;
    }
}

// Any word other than 8 or 9 lands in z, so callers must pass only 8 to 10, as Bind does.
void SetComponent(OvVector3& rV, uint32_t uiWord, float f)
{
    (uiWord == 8 ? rV.x : uiWord == 9 ? rV.y : rV.z) = f;
}

// A vector that is too short, or has a NaN length, keeps the previous length instead of replacing
// it.
float LengthIfLong(const OvVector3& v, float fOld)
{
    const float fLengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    return fLengthSq >= OV_QUATERNION_ZERO_LENGTH_SQ ? std::sqrt(fLengthSq) : fOld;
}

OvVector3 Words(const OvAnimChannelState& s, uint32_t uiFirst)
{
    return OvVector3(s.GetFloat(uiFirst), s.GetFloat(uiFirst + 1), s.GetFloat(uiFirst + 2));
}

// Weight 0 keeps the old vector and 1 reaches the target; from 2 towards 6 with weight 0.25 gives
// 3.
void MoveTowards(OvVector3& rOld, const OvVector3& target, float w)
{
    rOld = OvVector3(rOld.x + (target.x - rOld.x) * w, rOld.y + (target.y - rOld.y) * w,
                     rOld.z + (target.z - rOld.z) * w);
}
}  // namespace

OvSgAnimStreamNode::OvSgAnimStreamNode()
{
    GrowArrayInit(&m_AttributePlayers);
}

// If the resource is missing or has too few records, the states stay empty, and GetUsableResource
// then rejects the stream when its total is not 0.
OvSgAnimStreamNode::OvSgAnimStreamNode(const OvDefAnimStreamNode* pDef) : OvSgAnimStreamNode()
{
    const OvResAnimStreamNode* pResource = pDef ? pDef->GetResource() : nullptr;
    const uint32_t uiTotal = pDef ? pDef->m_uiAnimStreamTotal : 0u;
    if (!pResource || pResource->GetRecordCount() < uiTotal)
        return;
    m_ChannelStates.assign(uiTotal, OvAnimChannelState{});
    size_t uiCurves = 0;
    for (uint32_t i = 0; i < uiTotal; ++i)
        uiCurves += pResource->GetRecord(i)->m_uiCurveCount;
    // One shared array holds two indices per curve, and the caches point into it, so it must not
    // be resized afterwards.
    m_KeyIndices.assign(2 * uiCurves, 0);
    m_KeyCaches.resize(uiTotal);
    size_t uiAt = 0;
    for (uint32_t i = 0; i < uiTotal; ++i)
    {
        const uint16_t c = pResource->GetRecord(i)->m_uiCurveCount;
        // Each channel takes two runs of c indices. With 3 and 2 curves the array has 10 entries:
        // the first channel's runs start at 0 and 3, the second's at 6 and 8.
        m_KeyCaches[i] = OvAnimKeyCache{m_KeyIndices.data() + uiAt, m_KeyIndices.data() + uiAt + c, c};
        uiAt += 2 * size_t(c);
    }
}

OvSgAnimStreamNode::~OvSgAnimStreamNode()
{
    ReleasePlayers();
    GrowArrayFree(&m_AttributePlayers);
}

void OvSgAnimStreamNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only a node of exactly this class declares these attributes; a derived class with its own
    // RTTI gets none from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kStreamIcon;
    s_Rtti.m_pcIcon2 = kStreamIcon;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("m_uiFlags", 0x20005u, &m_uiFlags);
    // These named entries point at the same m_uiFlags word as the raw entry above, so an edit
    // through one shows in the other.
    decl.Add("Playing", 0x10405u, &m_uiFlags, 2);
    decl.Add("Manual", 0x10405u, &m_uiFlags, 0);
    decl.Add("Loop", 0x10405u, &m_uiFlags, 1);
    decl.Add("AutoPlay", 0x10405u, &m_uiFlags, 20);
    decl.Add("LoopFromDef", 0x10405u, &m_uiFlags, 21);
    decl.Add("AutoPlayFromDef", 0x10405u, &m_uiFlags, 22);
    decl.Add("Time", 0x430007u, &LocalTime);
    if (OvAttribute* pWeight = decl.Add("m_fStreamWeight", 0x10007u, &m_fStreamWeight))
    {
        const float fMin = 0.0f, fMax = 1.0f;
        // The bounds are copied as raw bytes, which keeps the float bit pattern and avoids a
        // numeric conversion.
        std::memcpy(&pWeight->m_Type.m_Min, &fMin, sizeof fMin);
        std::memcpy(&pWeight->m_Type.m_Max, &fMax, sizeof fMax);
    }
    for (auto [pcName, pField] : {std::pair<const char*, uint32_t*>{"m_uiRotaionBlendMode", &m_uiRotaionBlendMode},
                                  {"m_uiTranslationBlendMode", &m_uiTranslationBlendMode}})
    {
        if (OvAttribute* pMode = decl.Add(pcName, 0x705u, pField))
        {
            for (const char* pcMode : {"None", "Average", "Add", "Subtract"})
                pMode->AddEnumName(pcMode);
        }
    }
}

const OvDefAnimStreamNode* OvSgAnimStreamNode::GetStreamDefinition() const
{
    return dynamic_cast<const OvDefAnimStreamNode*>(GetDefinition());
}

// A non-null result promises that states, records and channel map all cover m_uiAnimStreamTotal
// entries. Update, Bind and BlendIntoAnimator index them up to that total and rely on this. The
// states must match exactly, so a total that changes after construction disables the stream.
const OvResAnimStreamNode* OvSgAnimStreamNode::GetUsableResource() const
{
    const OvDefAnimStreamNode* pDef = GetStreamDefinition();
    const OvResAnimStreamNode* pResource = pDef ? pDef->GetResource() : nullptr;
    if (!pResource || m_ChannelStates.size() != pDef->m_uiAnimStreamTotal ||
        pResource->GetRecordCount() < pDef->m_uiAnimStreamTotal ||
        pDef->GetChannelMapCount() < pDef->m_uiAnimStreamTotal)
        return nullptr;
    return pResource;
}

// --- Life cycle ----------------------------------------------------------------------------------

int OvSgAnimStreamNode::CreateRuntimeData()
{
    const int iResult = OvSgNode::CreateRuntimeData();
    m_uiRotaionBlendMode = OV_STREAM_BLEND_NONE;
    m_uiTranslationBlendMode = OV_STREAM_BLEND_NONE;
    m_bChannelsBound = 0;
    m_pAnimator = nullptr;
    return iResult;
}

void OvSgAnimStreamNode::ResolveAnimator()
{
    // Has to come before the pointer is cleared: ReleasePlayers takes the players out of the
    // animator through m_pAnimator, and with null it would delete them while the animator still
    // lists them.
    ReleasePlayers();
    m_pAnimator = nullptr;
    m_uiBaseFlags |= OV_STREAM_BIND_REQUEST;
    m_bChannelsBound = 0;
    OvSgNode* pParent = GetParent();
    if (!pParent)
        return;
    m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(pParent);
    if (!m_pAnimator)
        m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(FindParentOfClass(pParent, &OvSgAnimatorNode::s_Rtti));
}

int OvSgAnimStreamNode::Reset(OvMessage* pMessage)
{
    OvSgNode::Reset(pMessage);
    m_uiBaseFlags |= OV_STREAM_BIND_REQUEST;
    LocalTime = 0.0f;
    if (const OvDefAnimStreamNode* pDef = GetStreamDefinition())
    {
        // The definition decides only if OV_STREAM_AUTO_FROM_DEF is set, otherwise the node's own
        // flag does. Without a definition the playing bit stays as it was.
        const bool bAuto = (m_uiFlags & OV_STREAM_AUTO_FROM_DEF) ? pDef->IsAutoPlay()
                                                                  : (m_uiFlags & OV_STREAM_AUTO_PLAY_OWN) != 0;
        m_uiFlags = bAuto ? (m_uiFlags | OV_STREAM_PLAYING) : (m_uiFlags & ~OV_STREAM_PLAYING);
    }
    ResolveAnimator();
    return 1;
}

void OvSgAnimStreamNode::PostResetUpdate()
{
    ResolveAnimator();
}

void OvSgAnimStreamNode::ZeroKeyCaches()
{
    // Overwrites in place, so the pointers held by m_KeyCaches stay valid.
    std::fill(m_KeyIndices.begin(), m_KeyIndices.end(), uint16_t(0));
}

// Restarts from time 0, even if the stream is already playing, and also lifts a pause and enables
// the node again. The key indices are zeroed because they belong to the old time.
int OvSgAnimStreamNode::Trigger(OvMessage* pMessage)
{
    m_uiFlags &= ~OV_STREAM_PLAYING;
    LocalTime = 0.0f;
    if (GetDefinition())
        ZeroKeyCaches();
    m_uiFlags |= OV_STREAM_PLAYING;
    m_uiBaseFlags = (m_uiBaseFlags | Bnf_Enabled | Bnf_ActiveRender | Bnf_ActiveUpdate) & ~Bnf_Paused;
    return 1;
}

// Switches the node off but keeps LocalTime and the key indices. RewindStopped does the opposite:
// it rewinds and leaves the node's enable and update bits alone.
int OvSgAnimStreamNode::StopTrigger(OvMessage* pMessage)
{
    m_uiFlags &= ~OV_STREAM_PLAYING;
    m_uiBaseFlags &= ~(Bnf_Enabled | Bnf_ActiveRender | Bnf_ActiveUpdate);
    return 1;
}

void OvSgAnimStreamNode::RewindStopped()
{
    m_uiFlags &= ~OV_STREAM_PLAYING;
    LocalTime = 0.0f;
    if (GetDefinition())
        ZeroKeyCaches();
}

void OvSgAnimStreamNode::SetParent(OvSgNode* pParent)
{
    // The base call comes first because ResolveAnimator starts its search from GetParent().
    OvSgNode::SetParent(pParent);
    ResolveAnimator();
}

// Takes the given animator without searching the tree. The pointer is borrowed, and after a null
// one the next Update searches the parents itself.
void OvSgAnimStreamNode::AttachToAnimator(OvSgAnimatorNode* pAnimator)
{
    ReleasePlayers();
    m_uiBaseFlags |= OV_STREAM_BIND_REQUEST;
    m_bChannelsBound = 0;
    m_pAnimator = pAnimator;
}

void OvSgAnimStreamNode::OnRemovingFromTree()
{
    ReleasePlayers();
    m_pAnimator = nullptr;
}

int OvSgAnimStreamNode::RemoveFromTree(int bRecursive, int bNotify)
{
    // Done before the base call, while m_pAnimator still names the animator that lists the
    // players.
    ReleasePlayers();
    return OvSgNode::RemoveFromTree(bRecursive, bNotify);
}

void OvSgAnimStreamNode::DeleteRuntimeData()
{
    ReleasePlayers();
    m_pAnimator = nullptr;
    // The caches point into m_KeyIndices, so both are dropped together. The states are sized only
    // in the constructor; once they are cleared, a stream with channels no longer passes
    // GetUsableResource.
    m_KeyCaches.clear();
    m_KeyIndices.clear();
    m_ChannelStates.clear();
    OvSgNode::DeleteRuntimeData();
}

// Every player leaves the group it was put in and is deleted. The players are
// made again by the next binding, so each animated chunk has exactly one.
void OvSgAnimStreamNode::ReleasePlayers()
{
    for (uint32_t p = 0; p < m_AttributePlayers.GetCount(); ++p)
    {
        auto* pPlayer = static_cast<OvAttributeAnimPlayer*>(m_AttributePlayers.Get(p));
        // The group comes from the chunk's flags, shifted exactly as in Bind, so those upper bits
        // must not change in between; flags of 0x01800000 mean group 3. The player is removed
        // before the delete so that the animator keeps no dangling pointer.
        if (m_pAnimator && pPlayer && pPlayer->m_pChunk)
            m_pAnimator->RemoveAttributePlayer(pPlayer->m_pChunk->m_uiFlags >> 23, pPlayer);
        delete pPlayer;
    }
    GrowArrayFree(&m_AttributePlayers);
}

// --- Time ------------------------------------------------------------------------------------------

void OvSgAnimStreamNode::AdvanceTime()
{
    const OvDefAnimStreamNode* pDef = GetStreamDefinition();
    if (!pDef)
        return;
    const bool bLoop = (m_uiFlags & OV_STREAM_LOOP_FROM_DEF) ? pDef->IsPlayLooped() : (m_uiFlags & OV_STREAM_LOOP) != 0;
    // Stores the loop choice for this step and drops the wrap mark of the previous one, so
    // LocatorStep sees a wrap only in the step where it happened.
    m_uiFlags = (bLoop ? (m_uiFlags | OV_STREAM_LOOPING) : (m_uiFlags & ~OV_STREAM_LOOPING)) & ~OV_STREAM_WRAPPED;
    const OvAnimationManager* pManager = OvAnimationManager::Get();
    float fStep = 0.0f;
    // A paused manager or a stopped stream gives a step of 0, yet the end test below still runs.
    // Without a manager the speed is 1.
    if (!(pManager && pManager->IsPaused()))
        fStep = (pManager ? pManager->GetSpeed() : 1.0f) * GetDeltaTime() * (IsPlaying() ? 1.0f : 0.0f);
    // A negative speed can run time backwards, but not below 0.
    const float t = std::max(LocalTime + fStep, 0.0f);
    LocalTime = t;
    if (t >= pDef->m_fEndTime)
    {
        if (bLoop)
        {
            // The loop count occupies 16 bits and returns to 0 after 65535; the mask keeps it from
            // spilling into other flags.
            const uint32_t uiCount = (GetLoopCount() + 1u) & 0xFFFFu;
            m_uiFlags = (m_uiFlags & ~OV_STREAM_LOOP_COUNT_MASK) | (uiCount << OV_STREAM_LOOP_COUNT_SHIFT) |
                        OV_STREAM_WRAPPED;
            // The overshoot is carried over: with an end time of 2.0, reaching 2.1 continues at
            // 0.1, so looping loses no time.
            LocalTime = t - pDef->m_fEndTime;
        }
        else
        {
            // Time is held at the end, so the same Update still samples and blends the final pose.
            // If OV_STREAM_STOP_UPDATE then removes the update bit, Trigger sets it again.
            LocalTime = pDef->m_fEndTime;
            m_uiFlags &= ~OV_STREAM_PLAYING;
            if (m_uiFlags & OV_STREAM_STOP_UPDATE)
                m_uiBaseFlags &= ~Bnf_ActiveUpdate;
        }
    }
}

// --- The update --------------------------------------------------------------------------------------

void OvSgAnimStreamNode::Update()
{
    // Covers a node whose animator was cleared or not yet found; the search repeats on every call
    // until it succeeds.
    if (!m_pAnimator)
    {
        m_uiBaseFlags |= OV_STREAM_BIND_REQUEST;
        m_bChannelsBound = 0;
        OvSgNode* pParent = GetParent();
        if (!pParent)
            return;
        m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(pParent);
        if (!m_pAnimator)
            m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(FindParentOfClass(pParent, &OvSgAnimatorNode::s_Rtti));
        if (!m_pAnimator)
            return;
    }
    const OvDefAnimStreamNode* pDef = GetStreamDefinition();
    const OvResAnimStreamNode* pResource = GetUsableResource();
    const auto* pRig = dynamic_cast<const OvDefAnimatorNode*>(m_pAnimator->GetDefinition());
    // Leaving here also means that LocalTime does not advance.
    if (!pDef || !pResource || !pRig)
        return;
    // Must precede sampling, because Bind fills the channel map and picks the locator channel that
    // the loop below uses.
    if ((m_uiBaseFlags & OV_STREAM_BIND_REQUEST) || !m_bChannelsBound)
        Bind(*pDef, *pResource);

    // Kept from before the advance: LocatorStep needs both ends of the step to measure the motion
    // between them.
    const float t0 = LocalTime;
    if (!(m_uiFlags & OV_STREAM_MANUAL))
        AdvanceTime();
    const float t = LocalTime;

    const uint32_t uiAll = pRig->GetChannelCount() + pRig->GetExtraCount();
    for (uint32_t i = 0; i < pDef->m_uiAnimStreamTotal; ++i)
    {
        const uint32_t r = pDef->m_puiChannelMap[i];
        if (r >= uiAll)
            continue;
        // Cleared so that flags of an earlier frame are not merged into the animator by
        // BlendIntoAnimator.
        m_ChannelStates[i].Flags() = 0;
        if (int32_t(i) == m_iLocatorChannel)
            LocatorStep(*pDef, *pResource, i, r, t0, t);
        else
            SampleChannel(*pResource, i, r, t);
        if (m_uiRotaionBlendMode != OV_STREAM_BLEND_NONE || m_uiTranslationBlendMode != OV_STREAM_BLEND_NONE)
            ApplyRotationBlendMode(i);
    }
    BlendIntoAnimator(*pResource);
    for (uint32_t p = 0; p < m_AttributePlayers.GetCount(); ++p)
        static_cast<OvAttributeAnimPlayer*>(m_AttributePlayers.Get(p))->Evaluate(t, m_fStreamWeight);
}

void OvSgAnimStreamNode::SampleChannel(const OvResAnimStreamNode& resource, uint32_t i, uint32_t uiAnimatorChannel,
                                       float t)
{
    // The unchecked cast relies on Update having verified the class of the animator's definition.
    const auto* pRig = static_cast<const OvDefAnimatorNode*>(m_pAnimator->GetDefinition());
    resource.GetRecord(i)->Sample(this, pRig->GetChannelName(uiAnimatorChannel), pRig->GetLink(uiAnimatorChannel),
                                  m_ChannelStates[i], m_KeyCaches[i], t);
}

void OvSgAnimStreamNode::LocatorStep(const OvDefAnimStreamNode& def, const OvResAnimStreamNode& resource, uint32_t i,
                                     uint32_t uiAnimatorChannel, float t0, float t)
{
    OvAnimChannelState& rState = m_ChannelStates[i];
    // Returns a copy, because each sample overwrites the same m_ChannelStates entry and the
    // differences below need several at once. The last call in both branches is at t, so the entry
    // is left holding the pose that BlendIntoAnimator reads.
    auto sampleAt = [&](float fTime) {
        SampleChannel(resource, i, uiAnimatorChannel, fTime);
        return rState;
    };
    OvVector3 targetScale, targetMove;
    OvQuaternion targetRotation;
    if (!(m_uiFlags & OV_STREAM_WRAPPED))
    {
        const OvAnimChannelState a = sampleAt(t0);
        const OvAnimChannelState d = sampleAt(t);
        // Root motion is the change over the step, not the pose: a position going from 3 to 5
        // moves the root by 2.
        targetMove = Words(d, 8) - Words(a, 8);
        targetScale = Words(d, 4) - Words(a, 4);
        targetRotation = Normalised(Mul(d.GetRotation(), Inverse(a.GetRotation())));
    }
    else
    {
        // The stream wrapped: the part up to the end and the part from the start.
        const OvAnimChannelState a = sampleAt(t0);
        const OvAnimChannelState b = sampleAt(def.m_fEndTime);
        const OvAnimChannelState c = sampleAt(def.m_fStartTime);
        const OvAnimChannelState d = sampleAt(t);
        // If x runs from 0 to 4 and the step goes from 3.5 over the end to 0.5, the move is (4 -
        // 3.5) + (0.5 - 0) = 1. A plain difference would jump back by 3.
        targetMove = (Words(b, 8) - Words(a, 8)) + (Words(d, 8) - Words(c, 8));
        targetScale = (Words(b, 4) - Words(a, 4)) + (Words(d, 4) - Words(c, 4));
        targetRotation = Mul(Mul(b.GetRotation(), Inverse(a.GetRotation())), Mul(d.GetRotation(), Inverse(c.GetRotation())));
    }
    const float w = m_fStreamWeight;
    // Moves towards the target instead of assigning it, so streams updated one after another mix;
    // at weight 1 this stream replaces what was there.
    MoveTowards(m_pAnimator->m_RootDelta[1], targetMove, w);
    MoveTowards(m_pAnimator->m_RootDelta[0], targetScale, w);
    m_pAnimator->m_RootRotation.Nlerp(targetRotation, w);
}

void OvSgAnimStreamNode::ApplyRotationBlendMode(uint32_t i)
{
    const OvDefAnimStreamNode* pDef = GetStreamDefinition();
    const auto* pRig = m_pAnimator ? dynamic_cast<const OvDefAnimatorNode*>(m_pAnimator->GetDefinition()) : nullptr;
    if (!pDef || !pRig)
        return;
    const uint32_t r = pDef->m_puiChannelMap[i];
    OvQuaternion rest;
    // A channel without a relative inverse matrix keeps the default quaternion as its rest
    // rotation.
    if (r < pRig->GetRelativeInverseMatrices().size())
        rest.SetFromMatrix(pRig->GetRelativeInverseMatrices()[r]);
    // The low bit of the frame index picks one of two banks, the same one BlendIntoAnimator
    // writes. As this runs before that write, the value read does not yet contain this stream's
    // sample for this frame.
    const std::vector<OvAnimChannelState>& bank = m_pAnimator->m_aStates[FrameBufferIndex.load() & 1u];
    OvQuaternion a = r < bank.size() ? bank[r].GetRotation() : OvQuaternion();
    const float fLengthSq = a.Dot(a);
    // A zero or NaN rotation cannot be normalised, so the default quaternion takes its place.
    if (fLengthSq == 0.0f || std::isnan(fLengthSq))
        a = OvQuaternion();
    const OvQuaternion s = m_ChannelStates[i].GetRotation();
    const float w = m_fStreamWeight;

    OvQuaternion result = s;
    if (m_uiRotaionBlendMode != OV_STREAM_BLEND_NONE)
    {
        OvQuaternion v;
        // Interpolating from the default quaternion scales the stream's rotation by the weight: a
        // 90 degree turn at weight 0.5 becomes 45 degrees.
        v.Slerp(Mul(s, rest), w);
        v = Normalised(v);
        const OvQuaternion x = Normalised(Mul(a, rest));
        switch (m_uiRotaionBlendMode)
        {
        case OV_STREAM_BLEND_ADD:
            result = Mul(x, v);
            break;
        case OV_STREAM_BLEND_SUBTRACT:
            result = Mul(x, Inverse(v));
            break;
        case OV_STREAM_BLEND_AVERAGE:
            result = x;
            // Always halfway, since the weight is already contained in v.
            result.Slerp(v, 0.5f);
            break;
        default:
            result = v;
            break;
        }
    }
    result = Normalised(result);
    // Multiplying by the inverse rest rotation undoes the factor put on s and a above, which
    // returns the result to the form the animator's bank stores.
    m_ChannelStates[i].SetRotation(Normalised(Mul(result, Inverse(rest))));
}

void OvSgAnimStreamNode::BlendIntoAnimator(const OvResAnimStreamNode& resource)
{
    const OvDefAnimStreamNode* pDef = GetStreamDefinition();
    std::vector<OvAnimChannelState>& bank = m_pAnimator->m_aStates[FrameBufferIndex.load() & 1u];
    for (uint32_t i = 0; i < pDef->m_uiAnimStreamTotal; ++i)
    {
        const uint32_t r = pDef->m_puiChannelMap[i];
        if (r == OV_CHANNEL_MAP_NONE || r >= bank.size())
            continue;
        OvAnimChannelState& rTarget = bank[r];
        const OvAnimChannelState& sample = m_ChannelStates[i];
        float w = m_fStreamWeight;
        // When neither side is marked as written there is nothing to blend with, so the sample
        // counts in full. Two streams of weight 0.5 with values 10 and 20 then give 10 first and
        // 10 + (20 - 10) * 0.5 = 15 after the second. The test has to come before the flags are
        // merged below.
        if (!((rTarget.GetFlags() | sample.GetFlags()) & OV_STATE_WRITTEN))
            w = 1.0f;
        rTarget.Flags() |= sample.GetFlags() | OV_STATE_WRITTEN;
        const OvDefAnimStream* pRecord = resource.GetRecord(i);
        // Only words that have a curve are touched; the rest of the target keeps its values.
        for (uint32_t k = 0; k < pRecord->m_uiCurveCount; ++k)
        {
            const OvAnimCurve& curve = pRecord->m_pCurves[k];
            const uint32_t c = curve.m_uiChannelWord;
            // A curve on any of the words 0 to 3 blends the whole rotation, because quaternion
            // components cannot be mixed one by one.
            if (c < 4)
            {
                OvQuaternion q = rTarget.GetRotation();
                q.Nlerp(sample.GetRotation(), w);
                rTarget.SetRotation(q);
            }
            else if (c >= OV_CHANNEL_STATE_WORDS || c == OV_STATE_WORD_FLAGS)
            {
                continue;  // never evaluated, so it contributes nothing
            }
            else if (curve.IsStep())
            {
                // A step curve has no in-between values, so the word is copied bit for bit and the
                // weight is ignored.
                rTarget.m_auiWords[c] = sample.m_auiWords[c];
            }
            else
            {
                const float fOld = rTarget.GetFloat(c);
                rTarget.SetFloat(c, fOld + (sample.GetFloat(c) - fOld) * w);
            }
        }
    }
}

// --- Binding -------------------------------------------------------------------------------------

void OvSgAnimStreamNode::Bind(const OvDefAnimStreamNode& def, const OvResAnimStreamNode& resource)
{
    ReleasePlayers();
    for (OvAttributeChunk* pChunk = def.m_pAttributeChunks; pChunk; pChunk = pChunk->GetNext())
    {
        if (!pChunk->IsPlayerDriven())
            continue;
        // This node owns the player and deletes it in ReleasePlayers; the animator receives only
        // the pointer, filed under the group from the chunk's flags.
        auto* pPlayer = new OvAttributeAnimPlayer;
        pPlayer->Init(pChunk);
        m_AttributePlayers.Append(static_cast<void*>(pPlayer));
        m_pAnimator->AddAttributePlayer(pChunk->m_uiFlags >> 23, pPlayer);
    }

    std::vector<std::string> names;
    // If the names cannot be read, the map and locator stay as they were, but the node still
    // counts as bound and does not retry until a new request.
    if (def.ReadRigChannelNames(names))
    {
        const auto* pRig = static_cast<const OvDefAnimatorNode*>(m_pAnimator->GetDefinition());
        for (uint32_t i = 0; i < def.m_uiAnimStreamTotal; ++i)
        {
            // A stream channel without a name drives nothing.
            if (i >= names.size())
            {
                def.m_puiChannelMap[i] = OV_CHANNEL_MAP_NONE;
                continue;
            }
            const std::string& name = names[i];
            const int32_t j = FindChannel(*pRig, ShortName(name.c_str()));
            // The first marked channel wins. Bind does not reset the index, so a later binding
            // keeps the locator and does not recompute its displacement.
            if (m_iLocatorChannel == -1 && HasLocatorMarker(name))
            {
                m_iLocatorChannel = int32_t(i);
                const OvDefAnimStream* pRecord = resource.GetRecord(i);
                for (uint32_t k = 0; k < pRecord->m_uiCurveCount; ++k)
                {
                    const uint32_t c = pRecord->m_pCurves[k].m_uiChannelWord;
                    if (c < 8 || c > 10)
                        continue;
                    float fValue = 0.0f, fTime = 0.0f;
                    LastKey(pRecord->m_pCurves[k], fValue, fTime);
                    SetComponent(m_vLocatorDisplacement, c, fValue);
                    // The average speed over the curve: a last key of 6 at time 2 gives 3. A last
                    // key at time 0 gives 0 and avoids the division.
                    SetComponent(m_vLocatorVelocity, c, fTime > 0.0f ? fValue / fTime : 0.0f);
                }
            }
            if (j != -1)
            {
                // The map belongs to the definition, not to this node, so the result is visible to
                // whatever else reads that definition.
                def.m_puiChannelMap[i] = uint16_t(j);
                continue;
            }
            // The name without its locator marker; one whose copy does not fit drives nothing.
            char acCopy[256];
            // The marked name was tried first, so this is the fallback: "rig|OV_LOCATOR_Hip"
            // becomes "rig|Hip" and is looked up as "Hip".
            const int32_t k = StringReplaceAll(name.c_str(), "OV_LOCATOR_", "", acCopy, sizeof acCopy)
                                  ? FindChannel(*pRig, ShortName(acCopy))
                                  : -1;
            def.m_puiChannelMap[i] = k == -1 ? OV_CHANNEL_MAP_NONE : uint16_t(k);
        }
        m_fLocatorDistance = LengthIfLong(m_vLocatorDisplacement, m_fLocatorDistance);
        m_fLocatorSpeed = LengthIfLong(m_vLocatorVelocity, m_fLocatorSpeed);
    }
    // Bound until something requests a binding again.
    m_uiBaseFlags &= ~OV_STREAM_BIND_REQUEST;
    m_bChannelsBound = 1;
}
