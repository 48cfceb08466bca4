/*
 * Starts the children of a scene node in turn, at random or all together, as the listener's
 * position, a drawn delay and a trigger limit allow. Update is the state machine: it tests the
 * conditions, counts the delay down and, once active, calls TriggerNextChild, which picks by the
 * definition's method. The picks build on shared state: the counted reference m_pLastTriggered,
 * the ping-pong direction and the last random index, which Reset returns to their start. Radius,
 * delay ranges and method are read from the definition at each use, so without one Update does
 * nothing.
 */
#include "audio/OvSgDirectorNode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "audio/OvAudioManager.h"
#include "audio/OvDefDirectorNode.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvManagerBase.h"
#include "core/OvRandom.h"
#include "physics/OvPhysicsDebugDrawSink.h"
#include "render/OvEntityStandIns.h"

OV_RTTI OvSgDirectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgDirectorNode", &OvSgTransformNode::s_Rtti,
                                 OvMakeClassId("ODII"), 0, 0, &OvAudioManager::s_pInstance,
                                 &OvNewObject<OvSgDirectorNode>);

namespace
{
// Handed to the CurrentState attribute in this order, so the order has to follow the state values.
const char* const kStateNames[6] = {"Ov_SgDir_Suspended",       "Ov_SgDir_WaitingToActivate",
                                    "Ov_SgDir_TriggerConditionsNotMet", "Ov_SgDir_WaitingForDelay",
                                    "Ov_SgDir_Active",          "Ov_SgDir_InActive"};

// True only when the whole trigger mask is set; a node with just some of its bits does not count
// as running. The word is read atomically because another thread may change a child's flags.
bool IsRunning(const OvNodeBase* pNode)
{
    const uint32_t uiFlags = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(pNode->m_uiBaseFlags)).load();
    return (uiFlags & Bnf_TriggerMask) == Bnf_TriggerMask;
}
}  // namespace

OvSgDirectorNode::OvSgDirectorNode() = default;

OvSgDirectorNode::~OvSgDirectorNode()
{
    SetLastTriggered(nullptr);
}

OvDefDirectorNode* OvSgDirectorNode::GetDirectorDefinition() const
{
    return dynamic_cast<OvDefDirectorNode*>(GetDefinition());
}

void OvSgDirectorNode::SetLastTriggered(OvNodeBase* pNode)
{
    // The new reference is taken before the old one is released, so setting the same node again
    // cannot destroy it in between. Null just drops the held reference.
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = m_pLastTriggered;
    m_pLastTriggered = pNode;
    OvNodeBase::Release(pOld);
}

void OvSgDirectorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvDirectorNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvDirectorNode.bmp";
    // A derived class has its own rtti and so gets none of these attributes from here; the icons
    // above are set in either case.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Group("Information");
    decl.Add("CurrentTriggerCount", 0x40005u, &CurrentTriggerCount);
    decl.Add("CurrentTriggerDelay", 0x40007u, &CurrentTriggerDelay);
    decl.Add("CurrentActiveRadius", 0x40007u, &CurrentActiveRadius);
    decl.Group("Trigger Characteristics");
    decl.Flag("AutoRetrigger", m_uiFlags, 0);
    decl.Flag("WaitForChildBeforeRetrigger", m_uiFlags, 5);
    decl.Add("TriggerLimit", 0x5u, &TriggerLimit);
    decl.Flag("ResetTiggerLimitWhenInactive", m_uiFlags, 6);
    decl.Group("Range Override Multipliers");
    decl.Add("MaxDistMul", 0xA07u, &MaxDistMul);
    decl.Group("Calculate Overrides");
    decl.Flag("InitDelayFromDefFlag", m_uiFlags, 3);
    decl.Flag("DelayFromDefDelayRange", m_uiFlags, 4);
    decl.Group("Current Status");
    if (OvAttribute* pState = decl.Add("CurrentState", 0x10705u, &CurrentState))
    {
        for (const char* pcName : kStateNames)
            pState->AddEnumName(pcName);
    }
    decl.Add("m_uiFlags", 0x20005u, &m_uiFlags);
}

// --- Conditions and delay -------------------------------------------------------------------------

bool OvSgDirectorNode::IsListenerInRange()
{
    const OvDefDirectorNode* pDef = GetDirectorDefinition();
    // The multiplier scales the definition's radius, and the result is stored even when the test
    // then fails for want of a manager. The comparison is strict and on squares: with MaxDistMul 2
    // and ActiveRadius 10, r is 20, and a listener offset by (12, 16, 0) gives 400 < 400, which is
    // out of range. A radius of 0 therefore never matches.
    const float r = MaxDistMul * (pDef ? pDef->ActiveRadius : 0.0f);
    CurrentActiveRadius = r;
    OvAudioManager* pManager = OvAudioManager::GetCurrent();
    if (!pManager)
        return false;
    const OvVector3 d = pManager->GetListenerPosition() - GetWorldPosition();
    return d.x * d.x + d.y * d.y + d.z * d.z < r * r;
}

bool OvSgDirectorNode::IsListenerInParent()
{
    OvSgNode* pParent = GetParent();
    OvAudioManager* pManager = OvAudioManager::GetCurrent();
    // With no parent or no manager there is nothing to test against, and the condition counts as
    // met; the range test, by contrast, fails without a manager.
    if (!pParent || !pManager)
        return true;
    return pParent->ContainsPoint(pManager->GetListenerPosition()) != 0;
}

void OvSgDirectorNode::ComputeTriggerDelay()
{
    const OvDefDirectorNode* pDef = GetDirectorDefinition();
    if (!pDef)
        return;
    // u runs from 0 to 999, so a delay starts at the minimum and stays just short of the maximum:
    // a range of 2 to 6 with u = 250 gives 2 + 0.25 * 4 = 3 seconds. The clamp to 0 makes a
    // maximum below the minimum yield the minimum. The initial range applies until a trigger
    // clears the pending flag, then the repeat range. If neither branch applies,
    // CurrentTriggerDelay keeps its value.
    const float u = float(std::rand() % 1000);
    if (HasFlag(OV_DIRECTOR_FIRST_TRIGGER_PENDING) && pDef->HasFlag(OV_DIRECTOR_USE_INITIAL_DELAY) &&
        HasFlag(OV_DIRECTOR_INIT_DELAY_FROM_DEF))
        CurrentTriggerDelay =
            pDef->MinInitialDelay + u * 0.001f * std::max(0.0f, pDef->MaxInitialDelay - pDef->MinInitialDelay);
    else if (HasFlag(OV_DIRECTOR_DELAY_FROM_DEF))
        CurrentTriggerDelay =
            pDef->MinRepeatDelay + u * 0.001f * std::max(0.0f, pDef->MaxRepeatDelay - pDef->MinRepeatDelay);
}

// --- The state machine ------------------------------------------------------------------------------

int OvSgDirectorNode::Trigger(OvMessage* pMessage)
{
    m_uiBaseFlags = (m_uiBaseFlags | Bnf_TriggerMask) & ~Bnf_Paused;
    // Restarts the machine from any state, even in the middle of a delay, but keeps
    // CurrentTriggerCount.
    CurrentState = Ov_SgDir_WaitingToActivate;
    // Each Update makes one step at most. The first tests the conditions and draws the delay; the
    // second can then start a child within this same call if there is no delay, or else takes the
    // first time slice off it.
    Update();
    Update();
    return 1;
}

void OvSgDirectorNode::Update()
{
    const OvDefDirectorNode* pDef = GetDirectorDefinition();
    if (!pDef)
        return;
    switch (CurrentState)
    {
    case Ov_SgDir_WaitingToActivate:
    case Ov_SgDir_TriggerConditionsNotMet:
    {
        // With neither condition flag set the conditions count as met; with both set, both must
        // hold.
        bool bMet = true;
        if (pDef->HasFlag(OV_DIRECTOR_TRIGGER_IN_RANGE))
            bMet = IsListenerInRange();
        if (pDef->HasFlag(OV_DIRECTOR_TRIGGER_IN_PARENT_VOLUME) && bMet)
            bMet = IsListenerInParent();
        if (!bMet)
        {
            CurrentState = Ov_SgDir_TriggerConditionsNotMet;
            break;
        }
        ComputeTriggerDelay();
        CurrentState = CurrentTriggerDelay > 0.0f ? Ov_SgDir_WaitingForDelay : Ov_SgDir_Active;
        break;
    }
    case Ov_SgDir_WaitingForDelay:
        // The listener is not tested while the delay runs; leaving the range shows only in the
        // active state, if the stop flags ask for it.
        CurrentTriggerDelay -= OvSgNode::GetClockDeltaTime();
        if (CurrentTriggerDelay <= 0.0f)
        {
            CurrentTriggerDelay = 0.0f;
            CurrentState = Ov_SgDir_Active;
        }
        break;
    case Ov_SgDir_Active:
    {
        // A failed stop condition sends the director back to waiting for its conditions; nothing
        // here stops a child that is already started.
        bool bKeep = true;
        if (pDef->HasFlag(OV_DIRECTOR_STOP_OUT_OF_RANGE))
            bKeep = IsListenerInRange();
        if (pDef->HasFlag(OV_DIRECTOR_STOP_OUTSIDE_PARENT_VOLUME) && bKeep)
            bKeep = IsListenerInParent();
        if (!bKeep)
        {
            if (HasFlag(OV_DIRECTOR_RESET_LIMIT_WHEN_INACTIVE))
                CurrentTriggerCount = 0;
            CurrentState = Ov_SgDir_TriggerConditionsNotMet;
            break;
        }
        // A limit of 0 means no limit. With a limit of 3, three successful triggers bring the
        // count to 3 and the fourth is held back here.
        if (TriggerLimit != 0 && CurrentTriggerCount >= TriggerLimit)
        {
            if (!HasFlag(OV_DIRECTOR_RESET_LIMIT_WHEN_INACTIVE))
            {
                m_uiBaseFlags &= ~Bnf_Enabled;
                break;
            }
            // With a listener condition the used-up count stays, and the director idles in this
            // state until a failed stop condition above clears it. Without one there is no leaving
            // to wait for, so the count restarts and this same step triggers again.
            if (pDef->HasFlag(OV_DIRECTOR_TRIGGER_IN_RANGE) || pDef->HasFlag(OV_DIRECTOR_TRIGGER_IN_PARENT_VOLUME))
                break;
            CurrentTriggerCount = 0;
        }
        // On 0 the state stays active, so the next Update tries again, for example while the last
        // child is still being waited for.
        if (TriggerNextChild() == 1)
        {
            ++CurrentTriggerCount;
            if (HasFlag(OV_DIRECTOR_AUTO_RETRIGGER))
            {
                // Going back to the waiting state tests the conditions again and draws a new delay
                // before the next child.
                CurrentState = Ov_SgDir_WaitingToActivate;
            }
            else
            {
                // Suspended has no case in this switch, so only Trigger or Reset sets the director
                // going again.
                CurrentState = Ov_SgDir_Suspended;
                if (HasFlag(OV_DIRECTOR_RESET_LIMIT_WHEN_INACTIVE))
                    CurrentTriggerCount = 0;
            }
        }
        break;
    }
    default:
        break;
    }
}

int OvSgDirectorNode::Reset(OvMessage* pMessage)
{
    OvSgTransformNode::Reset(pMessage);
    SetLastTriggered(nullptr);
    // TriggerNextChild's random branch reads Enabled as "plays already"; clearing it makes the
    // next random pick trigger the child itself instead of adding an instance.
    for (OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        std::atomic_ref<uint32_t>(pChild->m_uiBaseFlags).fetch_and(~Bnf_Enabled);
    m_uiLastRandomIndex = 0;
    m_bPingPongReverse = 0;
    m_uiFlags |= OV_DIRECTOR_FIRST_TRIGGER_PENDING;
    CurrentState = Ov_SgDir_WaitingToActivate;
    CurrentTriggerCount = 0;
    return 1;
}

int OvSgDirectorNode::RemoveFromTree(int bRecursive, int bNotify)
{
    // Dropped first, so a director out of the tree keeps no child or extra instance alive.
    SetLastTriggered(nullptr);
    return OvSgTransformNode::RemoveFromTree(bRecursive, bNotify);
}

// --- Children ---------------------------------------------------------------------------------------

OvSgNode* OvSgDirectorNode::LastChild() const
{
    OvSgNode* pLast = GetFirstChild();
    while (pLast && pLast->GetNextSibling())
        pLast = pLast->GetNextSibling();
    return pLast;
}

// The sibling after the last triggered child, so A, B, C is followed by A. It also starts over at
// the first child when nothing was triggered yet, or when the last node is not a child of this
// director, as with an instance from the audio manager.
OvSgNode* OvSgDirectorNode::CyclicStart() const
{
    auto* pLast = dynamic_cast<OvSgNode*>(m_pLastTriggered);
    if (pLast && pLast->GetParent() == this && pLast->GetNextSibling())
        return pLast->GetNextSibling();
    return GetFirstChild();
}

// Children A, B, C come in the order A, B, C, B, A, B. Turning at an end flips m_bPingPongReverse,
// so the call changes state, and a caller needing the direction must read it afterwards.
OvSgNode* OvSgDirectorNode::PingPongStart()
{
    auto* pLast = dynamic_cast<OvSgNode*>(m_pLastTriggered);
    if (!pLast || pLast->GetParent() != this)
        return GetFirstChild();
    OvSgNode* pNeighbour = m_bPingPongReverse ? pLast->GetPrevSibling() : pLast->GetNextSibling();
    if (pNeighbour)
        return pNeighbour;
    // The end child is not repeated: the walk turns at the child before it.
    m_bPingPongReverse ^= 1u;
    if (m_bPingPongReverse)
    {
        OvSgNode* pEnd = LastChild();
        return pEnd ? pEnd->GetPrevSibling() : nullptr;
    }
    OvSgNode* pFirst = GetFirstChild();
    return pFirst ? pFirst->GetNextSibling() : nullptr;
}

// The stored index is both the previous draw handed to the helper and the number of siblings to
// walk. Without children the result is null.
OvSgNode* OvSgDirectorNode::RandomPick()
{
    uint32_t uiCount = 0;
    for (OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        ++uiCount;
    // A lone child is taken every time: the index helper has no other index for one.
    m_uiLastRandomIndex = uiCount == 1 ? 0 : RandomIndex(uiCount, m_uiLastRandomIndex);
    OvSgNode* pChild = GetFirstChild();
    for (uint32_t i = 0; pChild && i < m_uiLastRandomIndex; ++i)
        pChild = pChild->GetNextSibling();
    return pChild;
}

// Returns 1 when the attempt counts towards the trigger limit, and 0 when nothing was started.
int OvSgDirectorNode::TriggerNextChild()
{
    const OvDefDirectorNode* pDef = GetDirectorDefinition();
    if (!pDef)
        return 0;
    // With the wait flag, a running last child blocks the next one, unless it has used up its own
    // limit and merely waits for its conditions; it would otherwise hold the director up.
    // Activating all children ignores this.
    bool bReady = true;
    if (m_pLastTriggered && IsRunning(m_pLastTriggered) && HasFlag(OV_DIRECTOR_WAIT_FOR_CHILD))
        bReady = (m_pLastTriggered->m_uiBaseFlags & OV_AUDIO_WAITING_FOR_RESET) != 0;

    switch (pDef->GetMethod())
    {
    case Ov_Dn_Activate_All:
    {
        int iResult = 0;
        for (OvSgNode* pChild = GetFirstChild(); pChild;)
        {
            // The reference keeps the child valid until its sibling is read, even if its Trigger
            // takes it out of the tree.
            pChild->AddRef();
            pChild->Trigger(nullptr);
            OvSgNode* pNext = pChild->GetNextSibling();
            OvNodeBase::Release(pChild);
            pChild = pNext;
            iResult = 1;
        }
        m_uiFlags &= ~OV_DIRECTOR_FIRST_TRIGGER_PENDING;
        return iResult;
    }
    case Ov_Dn_Activate_Cyclic:
    case Ov_Dn_Activate_PingPong:
    {
        if (!bReady)
            return 0;
        const bool bCyclic = pDef->GetMethod() == Ov_Dn_Activate_Cyclic;
        OvSgNode* pChild = bCyclic ? CyclicStart() : PingPongStart();
        // Read after PingPongStart, which may just have turned the direction.
        const bool bBackward = !bCyclic && m_bPingPongReverse;
        // Running children are passed over in the walking direction, without wrapping round. If
        // none is left, m_pLastTriggered stays as it was and the next attempt searches from there.
        while (pChild && IsRunning(pChild))
            pChild = bBackward ? pChild->GetPrevSibling() : pChild->GetNextSibling();
        if (!pChild)
            return 0;
        SetLastTriggered(pChild);
        pChild->Trigger(nullptr);
        m_uiFlags &= ~OV_DIRECTOR_FIRST_TRIGGER_PENDING;
        return 1;
    }
    case Ov_Dn_Activate_Random:
    {
        if (!bReady)
            return 0;
        OvSgNode* pChild = RandomPick();
        if (!pChild)
            return 0;
        auto* pAudio = dynamic_cast<OvSgAudioNode*>(pChild);
        OvAudioManager* pManager = OvAudioManager::GetCurrent();
        if (pAudio && (pAudio->m_uiBaseFlags & Bnf_Enabled))
        {
            // The child plays already: a further instance of its sound starts where it stands.
            const OvVector3 at = pAudio->GetWorldMatrix(OtherFrameBufferIndex.load()).GetTranslation();
            // The new instance, not the child, becomes the last triggered node, so the wait flag
            // then applies to the instance.
            SetLastTriggered(pManager ? pManager->PlayAudioNode(pAudio->GetAudioDefinition(), at) : nullptr);
        }
        else
        {
            SetLastTriggered(pChild);
            pChild->Trigger(nullptr);
        }
        m_uiFlags &= ~OV_DIRECTOR_FIRST_TRIGGER_PENDING;
        return 1;
    }
    default:
        return 0;
    }
}

// Chooses like TriggerNextChild but starts nothing, and looks at neither running children nor the
// wait flag. Cyclic and ping-pong picks are recorded so that the next call moves on; a random pick
// is remembered by its index alone. Activating all names no single child and gives null.
OvDefNode* OvSgDirectorNode::PickNextChild()
{
    const OvDefDirectorNode* pDef = GetDirectorDefinition();
    if (!pDef)
        return nullptr;
    OvSgNode* pPicked = nullptr;
    switch (pDef->GetMethod())
    {
    case Ov_Dn_Activate_Cyclic:
        pPicked = CyclicStart();
        if (pPicked)
            SetLastTriggered(pPicked);
        break;
    case Ov_Dn_Activate_PingPong:
        pPicked = PingPongStart();
        if (pPicked)
            SetLastTriggered(pPicked);
        break;
    case Ov_Dn_Activate_Random:
        pPicked = RandomPick();
        break;
    default:
        return nullptr;
    }
    m_uiFlags &= ~OV_DIRECTOR_FIRST_TRIGGER_PENDING;
    return pPicked ? pPicked->GetDefinition() : nullptr;
}

// --- Debug view and bounds -------------------------------------------------------------------------

void OvSgDirectorNode::DebugRender()
{
    if (!IsInCurrentView())
        return;
    const OvVector3 at = GetWorldMatrix(FrameBufferIndex.load()).GetTranslation();
    char acText[256];
    std::snprintf(acText, sizeof(acText), "(%s:%s), %2.2f, %2.2f, %2.2f", GetRtti()->GetName(),
                  GetName() ? OvManagerBase::GetShortName(GetName()) : "NoName", double(at.x), double(at.y),
                  double(at.z));
    OvDrawDebugWorldText(0x80C0C0FFu, at, 4, acText, 1.0f);
    const OvDefDirectorNode* pDef = GetDirectorDefinition();
    // Worked out afresh, since the range test that normally sets it runs only for definitions with
    // a range flag.
    CurrentActiveRadius = MaxDistMul * (pDef ? pDef->ActiveRadius : 0.0f);
    OvPhysicsDebugDrawSink* pDraw = OvGetPhysicsDebugDraw();
    if (pDraw)
        pDraw->DrawWireSphere(0x60800080u, at, CurrentActiveRadius, 8, 16);
    for (OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        pChild->DebugRender();
    if (pDraw)
    {
        // The small sphere at the centre shows whether the director is being updated.
        if (m_uiBaseFlags & Bnf_ActiveUpdate)
            pDraw->DrawWireSphere(0x60008000u, at, 0.25f, 4, 16);
        else
            pDraw->DrawWireSphere(0x10400040u, at, 0.25f, 4, 12);
    }
}

// Returns 0 and leaves the box untouched without a definition. Otherwise the box spans the active
// radius to each side, so an ActiveRadius of 10 with MaxDistMul 2 gives a local box of ±20.
int OvSgDirectorNode::GetBoundingBox(OvBoundingBox& box)
{
    const OvDefDirectorNode* pDef = GetDirectorDefinition();
    if (!pDef)
        return 0;
    CurrentActiveRadius = MaxDistMul * pDef->ActiveRadius;
    OvAudioRangeBox(GetWorldMatrix(FrameBufferIndex.load()), CurrentActiveRadius, box);
    return 1;
}
