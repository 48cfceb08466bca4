/*
 * Plays named animation states into the animator above. PlayState picks a pooled state instance
 * and queues a request; Update takes one request at a time into m_pNextState, steps that state
 * until it runs, then pushes it onto the head of the active list and stops what it replaces.
 * UpdateState moves a whole state through its statuses, while UpdateAnimEntry does the same for
 * each stream of the state and sets its speed and weight. The pools own the states; the active
 * list, m_pNextState and the requests only point at them, so those pointers must be cleared
 * whenever the pools are.
 */
#include "anim/OvAnimController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "anim/OvSgAnimatorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvCString.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvManagerBase.h"
#include "core/OvMenu.h"
#include "render/OvEntityStandIns.h"
#include "runtime/OvClockManager.h"

OV_RTTI OvDefAnimControllerNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAnimControllerNode", &OvDefNode::s_Rtti,
                                        OvMakeClassId("OATD"), 0, OV_DEF_NODE_STORED_SIZE,
                                        &OvAnimationManager::s_pInstance, &OvNewObject<OvDefAnimControllerNode>);
OV_RTTI OvSgAnimControllerNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgAnimControllerNode", &OvSgNode::s_Rtti,
                                       OvMakeClassId("OATI"), 0, 240, &OvAnimationManager::s_pInstance,
                                       &OvNewObject<OvSgAnimControllerNode>);
OV_RTTI OvDefACStateNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefACStateNode", &OvDefNode::s_Rtti, OvMakeClassId("OASD"), 0,
                                 OV_DEF_NODE_STORED_SIZE, &OvAnimationManager::s_pInstance,
                                 &OvNewObject<OvDefACStateNode>);
OV_RTTI OvDefACAnimNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefACAnimNode", &OvDefNode::s_Rtti, OvMakeClassId("OAAD"), 0,
                                OV_DEF_NODE_STORED_SIZE, &OvAnimationManager::s_pInstance,
                                &OvNewObject<OvDefACAnimNode>);

namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kDebugColour = 0xFFFFFFFFu;
// Indexed by a state's m_uiStatus, so the order must follow the status values. The debug view
// limits the index to 8, the last name.
const char* const kStateNames[] = {"IDLE",        "READY_TO_START",  "BLENDING_IN", "BLENDING_OUT", "RUNNING",
                                   "ANIMS_ENDED", "WAITING_FOR_END", "STOP",        "ENDED"};
// Indexed by an entry's m_uiStatus in the same way, limited to 7.
const char* const kEntryNames[] = {"Idle",         "Ready_To_Start", "Waiting_For_sync", "Blinding_In",
                                   "Blending_Out", "Running",        "Stopping",         "Ended"};

int DefaultDraw()
{
    return std::rand();
}
OvAnimControllerRandom g_pfnDraw = &DefaultDraw;

// The draw as a fraction in [0, 0.999].
float DrawFraction()
{
    // The second modulo keeps negative draws in range: -1 gives -1, then 999, then 0.999, while
    // 1234 gives 0.234.
    const int r = g_pfnDraw();
    return float((r % 1000 + 1000) % 1000) * 0.001f;
}

void SetIcons(OV_RTTI& rRecord, const char* pcIcon)
{
    rRecord.m_pcIcon = pcIcon;
    rRecord.m_pcIcon2 = pcIcon;
}

const OvDefAnimStreamNode* StreamDef(const OvSgAnimStreamNode* pStream)
{
    return pStream ? pStream->GetStreamDefinition() : nullptr;
}

// A missing stream or definition has length 0, so such a stream counts as finished unless it is
// looping.
float Length(const OvSgAnimStreamNode* pStream)
{
    const OvDefAnimStreamNode* pDef = StreamDef(pStream);
    return pDef ? pDef->m_fDuration : 0.0f;
}

bool IsLooped(const OvDefACAnimNode& def)
{
    return def.Has(OV_ACANIM_LOOPED);
}

// Random entries reuse the depth fields as their share of the draw. Both ends are included: start
// 0.5 with duration 0.25 accepts draws from 0.5 to 0.75. Windows that touch both accept the shared
// edge.
bool InWindow(const OvDefACAnimNode& def, float u)
{
    return def.m_fDepthStart <= u && u <= def.m_fDepthStart + def.m_fDepthDuration;
}

// After the last "/", "\" or "|".
const char* ShortName(const char* pcName)
{
    // A name without a separator is returned whole, and one that ends in a separator gives an
    // empty string. The result points into pcName and lives only as long as it does.
    const char* pcShort = pcName;
    for (const char* pc = pcName; *pc; ++pc)
    {
        if (*pc == '/' || *pc == '\\' || *pc == '|')
            pcShort = pc + 1;
    }
    return pcShort;
}
}  // namespace

// Null restores the default draw, so g_pfnDraw can be called without a check. The source is shared
// by all controllers, and DrawFraction copes with any int it returns.
void OvSetAnimControllerRandom(OvAnimControllerRandom pfnDraw)
{
    g_pfnDraw = pfnDraw ? pfnDraw : &DefaultDraw;
}

// --- Definitions -----------------------------------------------------------------------------------

void OvDefAnimControllerNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only an object of exactly this class declares these attributes; one of a derived class
    // leaves here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    SetIcons(s_Rtti, "Icons/OvACNode.bmp");
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add Anim Controller State", 1, 1, 1, OvMakeClassId("OASD"), 0);
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("m_fTimelineRulerScale", 0x7u, &m_fTimelineRulerScale);
}

OvSgNode* OvDefAnimControllerNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    auto* pController = new OvSgAnimControllerNode;
    Instantiate(pController, uiId, pcName, pParent, bWithChildren, 1);
    // This reference goes with the returned pointer.
    pController->AddRef();
    return pController;
}

void OvDefACStateNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    SetIcons(s_Rtti, "Icons/OvACState.bmp");
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add Anim", 1, 1, 1, OvMakeClassId("OAAD"), 0);
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("m_uiFlagStorage", 0x5u, &m_uiFlagStorage);
    // The same word is declared twice: once whole for storage, and here as a named flag with index
    // 0.
    decl.Add("IsDepthAnim", 0x10405u, &m_uiFlagStorage, 0);
    decl.Add("m_fBlendInTime", 0x7u, &m_fBlendInTime);
}

OvDefACAnimNode::~OvDefACAnimNode()
{
    // Gives up the counted reference on the stream definition.
    SetAnimNode(nullptr);
}

void OvDefACAnimNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    SetIcons(s_Rtti, "Icons/OvACStateAnim.bmp");
    const OvAttributeDeclarer decl{pRoot};
    if (OvAttribute* pNode = decl.Add("m_AnimNode", ATTR_TYPE_NODE_POINTER, &m_AnimNode))
        pNode->AddEnumName("OvDefAnimStreamNode");
    decl.Add("m_fDepthStart", 0x7u, &m_fDepthStart);
    decl.Add("m_fDepthDuration", 0x7u, &m_fDepthDuration);
    decl.Add("m_uiFlagStorage", 0x5u, &m_uiFlagStorage);
    const char* const apcFlags[] = {"m_bPlayAtRandom", "m_bDepthAnim",      "m_bPlayLooped",    "m_bBlend_In",
                                    "m_bBlend_Out",    "m_bDriveForward",   "m_bSineWaveWeight"};
    // The seven names share one flag word and differ only in the index passed along, so their
    // order is part of the data format. A name moved within the array would be bound to another
    // flag.
    for (int32_t i = 0; i < 7; ++i)
        decl.Add(apcFlags[i], 0x10405u, &m_uiFlagStorage, i);
    decl.Add("m_fPlaybackSpeedMul", 0x7u, &m_fPlaybackSpeedMul);
    decl.Add("m_fBlendInTime", 0x7u, &m_fBlendInTime);
    decl.Add("m_fBlendOutTime", 0x7u, &m_fBlendOutTime);
    decl.Add("m_fMoveDistance", 0x7u, &m_fMoveDistance);
    for (auto [pcName, pfField] : {std::pair<const char*, float*>{"m_fPhaseInDelay", &m_fPhaseInDelay},
                                   {"m_fPhaseOutDelay", &m_fPhaseOutDelay}})
    {
        if (OvAttribute* pDelay = decl.Add(pcName, 0x7u, pfField))
        {
            // The delays are compared with a normalised stream time in UpdateAnimEntry, hence the
            // range 0 to 1. The limits are copied as raw float bits, not converted as numbers.
            const float fMin = 0.0f, fMax = 1.0f;
            std::memcpy(&pDelay->m_Type.m_Min, &fMin, sizeof fMin);
            std::memcpy(&pDelay->m_Type.m_Max, &fMax, sizeof fMax);
        }
    }
    decl.Add("m_bBlend_In_BeforePlay", 0x405u, &m_bBlend_In_BeforePlay, 0);
    decl.Add("m_bBlend_Out_AfterPlay", 0x405u, &m_bBlend_Out_AfterPlay, 0);
}

void OvDefACAnimNode::SetAnimNode(OvNodeBase* pStream)
{
    // The new node is referenced before the old one is released, so setting the same node again
    // can't drop its last reference in between.
    if (pStream)
        pStream->AddRef();
    OvNodeBase* pOld = m_AnimNode;
    m_AnimNode = pStream;
    OvNodeBase::Release(pOld);
}

// Null when no node is set or when it isn't a stream definition; CreateState skips such entries.
OvDefAnimStreamNode* OvDefACAnimNode::GetStreamDefinition() const
{
    return dynamic_cast<OvDefAnimStreamNode*>(m_AnimNode);
}

// --- State instances -------------------------------------------------------------------------------

OvAnimControllerState::~OvAnimControllerState()
{
    // Each entry owns one reference on its stream. The stream is taken out of the tree first, so
    // that the controller doesn't keep it as a child after the state has gone.
    for (OvAnimControllerAnim& rEntry : m_Entries)
    {
        if (OvSgAnimStreamNode* pStream = rEntry.m_pStream)
        {
            rEntry.m_pStream = nullptr;
            pStream->RemoveFromTree(1, 0);
            OvNodeBase::Release(pStream);
        }
    }
}

// Builds one playable instance of a state, with one entry for each child that has a usable stream
// definition. Other children are skipped, so an entry's index may differ from its child's
// position. The streams are created without a parent; UpdateAnimEntry adds them to the controller
// when their entry starts.
OvAnimControllerState* OvSgAnimControllerNode::CreateState(OvDefACStateNode* pDef)
{
    auto* pState = new OvAnimControllerState;
    pState->m_pDef = pDef;
    for (OvDefNode* pChild = pDef->GetFirstChildDef(); pChild; pChild = pChild->GetNextSiblingDef())
    {
        auto* pAnimDef = dynamic_cast<OvDefACAnimNode*>(pChild);
        OvDefAnimStreamNode* pStreamDef = pAnimDef ? pAnimDef->GetStreamDefinition() : nullptr;
        if (!pStreamDef)
            continue;
        auto* pStream = dynamic_cast<OvSgAnimStreamNode*>(pStreamDef->CreateInstance(0, nullptr, nullptr, 1));
        if (!pStream)
            continue;
        OvSgNode::PostResetTree(pStream);
        // Keeps the stream silent until UpdateAnimEntry works out a weight for it.
        pStream->m_fStreamWeight = 0.0f;
        OvAnimControllerAnim entry;
        entry.m_pStateDef = pDef;
        entry.m_pAnimDef = pAnimDef;
        entry.m_pStream = pStream;
        pState->m_Entries.push_back(entry);
    }
    // The depth/speed table: only entries that know their animator's speed count.
    std::vector<std::pair<float, float>>& rTable = pState->m_DepthSpeed;
    // The table starts at depth 0 with speed 0. Each depth entry adds its two ends at the same
    // speed: start 1, duration 2 and speed 3 add (1, 3) and (3, 3).
    rTable.assign(1, {0.0f, 0.0f});
    for (const OvAnimControllerAnim& rEntry : pState->m_Entries)
    {
        if (!rEntry.m_pAnimDef->Has(OV_ACANIM_DEPTH))
            continue;
        // A single depth entry without an animator or bound channels empties the whole table, the
        // leading point included, so the table is either complete or empty.
        if (!rEntry.m_pStream->GetAnimator() || !rEntry.m_pStream->m_bChannelsBound)
        {
            rTable.clear();
            break;
        }
        const float fSpeed = rEntry.m_pStream->m_fLocatorSpeed;
        rTable.emplace_back(rEntry.m_pAnimDef->m_fDepthStart, fSpeed);
        rTable.emplace_back(rEntry.m_pAnimDef->m_fDepthStart + rEntry.m_pAnimDef->m_fDepthDuration, fSpeed);
    }
    // Sorts by depth, then by speed. This has to come before std::unique, which removes only
    // neighbouring duplicates, such as the shared end of two touching entries with equal speed.
    std::sort(rTable.begin(), rTable.end());
    rTable.erase(std::unique(rTable.begin(), rTable.end()), rTable.end());
    return pState;
}

// --- The controller --------------------------------------------------------------------------------

OvSgAnimControllerNode::OvSgAnimControllerNode() = default;

OvSgAnimControllerNode::~OvSgAnimControllerNode()
{
    // The list points into the pools, so it is cleared before they destroy their states.
    m_pActiveHead = m_pActiveTail = m_pNextState = nullptr;
    m_Pools.clear();
}

void OvSgAnimControllerNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    SetIcons(s_Rtti, "Icons/OvACNode.bmp");
}

// A state still waiting in m_pNextState isn't counted, because it joins the list only when it
// takes over.
uint32_t OvSgAnimControllerNode::GetActiveCount() const
{
    uint32_t n = 0;
    for (OvAnimControllerState* p = m_pActiveHead; p; p = p->m_pNext)
        ++n;
    return n;
}

// New states go to the head, so m_pNext leads from newer to older. UpdateAnimEntry relies on this
// to find the state it follows.
void OvSgAnimControllerNode::PushActive(OvAnimControllerState* pState)
{
    pState->m_pPrevious = nullptr;
    pState->m_pNext = m_pActiveHead;
    if (m_pActiveHead)
        m_pActiveHead->m_pPrevious = pState;
    else
        m_pActiveTail = pState;
    m_pActiveHead = pState;
}

void OvSgAnimControllerNode::UnlinkActive(OvAnimControllerState* pState)
{
    // A state outside the list has no previous one and isn't the head. UpdateState may therefore
    // end the waiting state through the same path without touching the list.
    const bool bListed = pState == m_pActiveHead || pState->m_pPrevious;
    if (!bListed)
        return;
    (pState->m_pPrevious ? pState->m_pPrevious->m_pNext : m_pActiveHead) = pState->m_pNext;
    (pState->m_pNext ? pState->m_pNext->m_pPrevious : m_pActiveTail) = pState->m_pPrevious;
    pState->m_pNext = pState->m_pPrevious = nullptr;
}

// Only pointers move here: m_Requests keeps owning the objects, and PlayState overwrites every
// field before using one again.
void OvSgAnimControllerNode::DropPending()
{
    for (OvAnimControllerRequest* pRequest : m_Pending)
        m_FreeRequests.push_back(pRequest);
    m_Pending.clear();
}

// Queues a state by name and returns its instance, or null without a definition, a name or a
// match. Nothing plays until Update takes the request. Mode 1 discards what is waiting and, once
// the state runs, stops every active state. Modes 0 and 2 stop only the newest active state, and
// mode 2 also waits for that one's animations to end before it starts.
OvAnimControllerState* OvSgAnimControllerNode::PlayState(const char* pcText, uint32_t uiMode, float fSpeedMultiplier,
                                                         float fBlendInRate, float fBlendOutRate)
{
    OvDefNode* pDef = GetDefinition();
    if (!pDef)
        return nullptr;
    // Recorded before the checks, so a request that finds no state still shows up here.
    m_LastRequestedName.AssignCString(pcText);
    if (!pcText || !*pcText)
        return nullptr;
    OvDefACStateNode* pChosen = nullptr;
    // The loop ends at the first child that ContainsNoCase accepts, so the order of the state
    // definitions decides between several candidates.
    for (OvDefNode* pChild = pDef->GetFirstChildDef(); pChild && !pChosen; pChild = pChild->GetNextSiblingDef())
    {
        if (OV_RTTI::IsKindOfByName(pChild->GetRtti(), "OvDefACStateNode") &&
            OvManagerBase::ContainsNoCase(pChild->GetNameOrDefault(), pcText))
            pChosen = dynamic_cast<OvDefACStateNode*>(pChild);
    }
    if (!pChosen)
        return nullptr;
    if (uiMode == 1)
    {
        DropPending();
        // Only a waiting state that hasn't started is dropped; one that is already blending in
        // carries on.
        if (m_pNextState && m_pNextState->m_uiStatus == OV_ACSTATE_IDLE)
            m_pNextState = nullptr;
    }
    // There is one pool per state definition. The request stores the pool's index rather than its
    // address, because adding a pool can move the others.
    size_t uiPool = 0;
    while (uiPool < m_Pools.size() && m_Pools[uiPool].m_pDef != pChosen)
        ++uiPool;
    if (uiPool == m_Pools.size())
        m_Pools.push_back(Pool{pChosen, {}});
    OvAnimControllerState* pState = nullptr;
    for (const auto& rpState : m_Pools[uiPool].m_States)
    {
        // A queued state is still IDLE, so the status alone isn't enough: without m_bRequested,
        // two requests for the same state could share one instance.
        if (rpState->m_uiStatus == OV_ACSTATE_IDLE && !rpState->m_bRequested)
        {
            pState = rpState.get();
            break;
        }
    }
    if (!pState)
    {
        // A pool grows only when all its instances are busy, which also lets a state blend over
        // into a second instance of itself.
        m_Pools[uiPool].m_States.emplace_back(CreateState(pChosen));
        pState = m_Pools[uiPool].m_States.back().get();
    }
    OvAnimControllerRequest* pRequest = nullptr;
    if (!m_FreeRequests.empty())
    {
        pRequest = m_FreeRequests.back();
        m_FreeRequests.pop_back();
    }
    else
    {
        m_Requests.emplace_back(new OvAnimControllerRequest);
        pRequest = m_Requests.back().get();
    }
    *pRequest = OvAnimControllerRequest{int32_t(uiPool), fSpeedMultiplier, fBlendInRate, fBlendOutRate, uiMode, pState};
    pState->m_bRequested = 1;
    m_Pending.push_back(pRequest);
    return pState;
}

// Works on the queue and on the state waiting to come in; the active list isn't touched. A waiting
// state that has started is stopped only when bStop is set, while one that is still IDLE is simply
// forgotten.
void OvSgAnimControllerNode::StopAllStates(int bStop)
{
    DropPending();
    if (!m_pNextState)
        return;
    const uint32_t uiStatus = m_pNextState->m_uiStatus;
    if (bStop && (uiStatus == OV_ACSTATE_READY_TO_START || uiStatus == OV_ACSTATE_BLENDING_IN ||
                  uiStatus == OV_ACSTATE_RUNNING))
        m_pNextState->m_uiStatus = OV_ACSTATE_STOP;
    else if (uiStatus == OV_ACSTATE_IDLE)
        m_pNextState = nullptr;
}

// Lets a state finish instead of cutting it off: its streams lose their loop flag now, and
// m_bEnding stops entries that start later from setting it again.
void OvSgAnimControllerNode::EndState(OvAnimControllerState* pState)
{
    if (!pState)
        return;
    pState->m_bEnding = 1;
    for (OvAnimControllerAnim& rEntry : pState->m_Entries)
        rEntry.m_pStream->m_uiFlags &= ~OV_STREAM_LOOP;
}

// The order within a frame matters: take a request, promote it if nothing is playing, step the
// active states, then step the waiting state and hand over once it runs. A frozen clock stops all
// of this, so requests stay queued.
void OvSgAnimControllerNode::Update()
{
    if (const OvClockManager* pClock = OvClockManager::Get(); pClock && pClock->IsFrozen())
        return;
    if (!m_Pending.empty() && !m_pNextState)
    {
        OvAnimControllerRequest* pRequest = m_Pending.front();
        m_Pending.pop_front();
        // The object is free again before its fields are read. That works because nothing takes it
        // from the free list until a later PlayState.
        m_FreeRequests.push_back(pRequest);
        if (pRequest->m_iPool >= 0 && size_t(pRequest->m_iPool) < m_Pools.size() && pRequest->m_pState)
        {
            OvAnimControllerState* pState = pRequest->m_pState;
            m_pNextState = pState;
            pState->m_fSpeedMultiplier = pRequest->m_fSpeedMultiplier;
            pState->m_fBlendInRate = pRequest->m_fBlendInRate;
            pState->m_fBlendOutRate = pRequest->m_fBlendOutRate;
            pState->m_uiMode = pRequest->m_uiMode;
            pState->m_fWeight = 0.0f;
        }
    }
    // With nothing playing there is nothing to blend from or wait for, so the state becomes active
    // whatever its mode, and the loop below steps it in this same frame.
    if (!m_pActiveHead && m_pNextState)
    {
        OvAnimControllerState* pState = m_pNextState;
        pState->m_bActive = 1;
        pState->m_bRequested = 0;
        if (pState->m_uiStatus != OV_ACSTATE_RUNNING)
            pState->m_uiStatus = OV_ACSTATE_READY_TO_START;
        m_pNextState = nullptr;
        PushActive(pState);
    }
    for (OvAnimControllerState* pState = m_pActiveHead; pState;)
    {
        // Read first, because a state that ends unlinks itself and clears its m_pNext.
        OvAnimControllerState* pNext = pState->m_pNext;
        UpdateState(pState);
        pState = pNext;
    }
    OvAnimControllerState* pNext = m_pNextState;
    if (!pNext)
        return;
    // Modes other than 2 start at once beside the active states. In mode 2 the state stays IDLE
    // until the newest active state reports that its animations have ended.
    if (pNext->m_uiStatus == OV_ACSTATE_IDLE)
    {
        if (pNext->m_uiMode != 2)
        {
            pNext->m_uiStatus = OV_ACSTATE_READY_TO_START;
            pNext->m_bActive = 1;
            pNext->m_bRequested = 0;
        }
        else if (m_pActiveHead && m_pActiveHead->m_uiStatus == OV_ACSTATE_ANIMS_ENDED)
        {
            // A state in this status isn't stepped while another one waits, so its streams keep
            // their last weights while the new state comes in.
            m_pActiveHead->m_uiStatus = OV_ACSTATE_WAITING_FOR_END;
            pNext->m_uiStatus = OV_ACSTATE_READY_TO_START;
            pNext->m_bActive = 1;
            pNext->m_bRequested = 0;
        }
    }
    // For a state that is still IDLE this does nothing. One without blend-in entries goes straight
    // to RUNNING here and takes over in the same frame.
    UpdateState(pNext);
    if (pNext->m_uiStatus == OV_ACSTATE_RUNNING && m_pActiveHead)
    {
        // The waiting state now runs and replaces others according to its mode; with a mode other
        // than 0, 1 or 2 the active states carry on. The stopped ones have had their step for this
        // frame, so their STOP is handled in the next Update.
        if (pNext->m_uiMode == 1)
        {
            for (OvAnimControllerState* p = m_pActiveHead; p; p = p->m_pNext)
            {
                p->m_uiStatus = OV_ACSTATE_STOP;
                p->m_fWeight = 0.0f;
            }
        }
        else if (pNext->m_uiMode == 0 || pNext->m_uiMode == 2)
        {
            m_pActiveHead->m_uiStatus = OV_ACSTATE_STOP;
            m_pActiveHead->m_fWeight = 0.0f;
        }
        m_pNextState = nullptr;
        PushActive(pNext);
    }
    else if (pNext->m_uiStatus == OV_ACSTATE_ENDED)
    {
        // The second call handles ENDED and returns the state to IDLE, so its pool can use it
        // again. This is the way out for a state that was stopped before it took over.
        UpdateState(pNext);
        m_pNextState = nullptr;
    }
}

// Draws again for every running random entry whose stream has stopped or just wrapped. The first
// entry whose window holds the draw is chosen. If that is the same entry, its stream restarts;
// otherwise the two swap, provided the chosen stream isn't still in the tree. Without a match
// nothing changes.
void OvSgAnimControllerNode::ChooseRandomEntries(OvAnimControllerState* pState)
{
    for (OvAnimControllerAnim& rEntry : pState->m_Entries)
    {
        const OvDefACAnimNode& def = *rEntry.m_pAnimDef;
        if (rEntry.m_uiStatus != OV_ACANIM_RUNNING || !def.Has(OV_ACANIM_RANDOM))
            continue;
        const OvSgAnimStreamNode* pStream = rEntry.m_pStream;
        if (pStream->IsPlaying() && !(pStream->m_uiFlags & OV_STREAM_WRAPPED))
            continue;
        const float u = DrawFraction();
        OvAnimControllerAnim* pChosen = nullptr;
        for (OvAnimControllerAnim& rOther : pState->m_Entries)
        {
            if (rOther.m_pAnimDef->Has(OV_ACANIM_RANDOM) && InWindow(*rOther.m_pAnimDef, u))
            {
                pChosen = &rOther;
                break;
            }
        }
        if (pChosen == &rEntry)
        {
            rEntry.m_pStream->Reset(nullptr);
        }
        else if (pChosen && !pChosen->m_pStream->GetParent())
        {
            // StepEntries runs later in the same UpdateState call, so both changes take effect in
            // this frame. The chosen entry isn't RUNNING yet, so this loop won't draw for it.
            rEntry.m_uiStatus = OV_ACANIM_STOPPING;
            pChosen->m_uiStatus = OV_ACANIM_READY_TO_START;
        }
    }
}

// Makes at most one status change per call. The usual path is READY_TO_START, BLENDING_IN,
// RUNNING, ANIMS_ENDED and ENDED, and a stopped state goes through STOP and BLENDING_OUT. Cases
// that break go on to step their entries, while those that return leave the streams as they are.
void OvSgAnimControllerNode::UpdateState(OvAnimControllerState* pState)
{
    // True only when this is the single active state and none is waiting to replace it.
    const bool bAlone = pState == m_pActiveHead && !pState->m_pNext && !m_pNextState;
    switch (pState->m_uiStatus)
    {
    case OV_ACSTATE_READY_TO_START:
    {
        // One draw serves the whole state, so random entries with separate windows exclude each
        // other. Entries without the random flag start regardless of it.
        const float u = DrawFraction();
        bool bBlendIn = false;
        for (OvAnimControllerAnim& rEntry : pState->m_Entries)
        {
            if (!rEntry.m_pAnimDef->Has(OV_ACANIM_RANDOM) || InWindow(*rEntry.m_pAnimDef, u))
                rEntry.m_uiStatus = OV_ACANIM_READY_TO_START;
            // One entry with the flag is enough to make the whole state fade in, even a random
            // entry that wasn't drawn.
            bBlendIn = bBlendIn || rEntry.m_pAnimDef->Has(OV_ACANIM_BLEND_IN);
        }
        pState->m_fBlendInTime = pState->m_pDef->m_fBlendInTime;
        pState->m_fBlendInElapsed = 0.0f;
        pState->m_fWeight = bBlendIn ? 0.0f : 1.0f;
        pState->m_uiStatus = bBlendIn ? OV_ACSTATE_BLENDING_IN : OV_ACSTATE_RUNNING;
        break;
    }
    case OV_ACSTATE_BLENDING_IN:
    {
        pState->m_fBlendInElapsed += GetDeltaTime();
        // The added 0.01 gives the first frame some weight and reaches 1 slightly early: with a
        // blend-in time of 0.5 s, 0.25 s gives 0.51 and about 0.495 s gives 1. A time of 0 avoids
        // the division and gives 1 at once.
        pState->m_fWeight = pState->m_fBlendInTime > 0.0f
                                ? std::min(pState->m_fBlendInElapsed / pState->m_fBlendInTime + 0.01f, 1.0f)
                                : 1.0f;
        // An entry that is still fading in keeps the product below 1, so the state runs only when
        // its own weight and its entries have all arrived.
        float fProduct = 1.0f;
        for (const OvAnimControllerAnim& rEntry : pState->m_Entries)
            fProduct *= rEntry.m_fBlendFactor;
        if (pState->m_fWeight >= 1.0f && fProduct >= 1.0f)
            pState->m_uiStatus = OV_ACSTATE_RUNNING;
        break;
    }
    case OV_ACSTATE_RUNNING:
    {
        // No new draws while another state is waiting, since this one is about to be replaced.
        if (!m_pNextState)
            ChooseRandomEntries(pState);
        bool bPlaying = false;
        for (const OvAnimControllerAnim& rEntry : pState->m_Entries)
        {
            const OvSgAnimStreamNode* pStream = rEntry.m_pStream;
            // A stream outside the tree isn't playing, so random entries that weren't drawn don't
            // keep the state alive.
            if (pStream->GetParent() &&
                ((pStream->m_uiFlags & OV_STREAM_LOOPING) || pStream->LocalTime < Length(pStream)))
                bPlaying = true;
        }
        if (!bPlaying)
            pState->m_uiStatus = OV_ACSTATE_ANIMS_ENDED;
        break;
    }
    case OV_ACSTATE_ANIMS_ENDED:
    {
        // Alone, the state goes to its end over the next frames without stopping its entries.
        // Otherwise the entries are asked to stop, and the state remains here until each of them
        // is IDLE or ENDED.
        if (bAlone)
        {
            pState->m_uiStatus = OV_ACSTATE_WAITING_FOR_END;
            return;
        }
        bool bDone = true;
        for (OvAnimControllerAnim& rEntry : pState->m_Entries)
        {
            if (rEntry.m_uiStatus == OV_ACANIM_RUNNING)
                rEntry.m_uiStatus = OV_ACANIM_STOPPING;
            bDone = bDone && (rEntry.m_uiStatus == OV_ACANIM_IDLE || rEntry.m_uiStatus == OV_ACANIM_ENDED);
        }
        if (bDone)
            pState->m_uiStatus = OV_ACSTATE_ENDED;
        break;
    }
    case OV_ACSTATE_WAITING_FOR_END:
        if (bAlone)
            pState->m_uiStatus = OV_ACSTATE_ENDED;
        return;
    case OV_ACSTATE_STOP:
        // The state's weight was set to 0 when it was replaced. It returns to 1 here because it
        // multiplies the stream weights, and the entries' own blend-out now does the fading.
        pState->m_fWeight = 1.0f;
        for (OvAnimControllerAnim& rEntry : pState->m_Entries)
            rEntry.m_uiStatus = OV_ACANIM_STOPPING;
        // Without entries there is nothing to fade, so the blend-out is skipped.
        pState->m_uiStatus = pState->m_Entries.empty() ? OV_ACSTATE_ENDED : OV_ACSTATE_BLENDING_OUT;
        if (pState->m_Entries.empty())
            pState->m_fWeight = 0.0f;
        break;
    case OV_ACSTATE_BLENDING_OUT:
    {
        bool bIdle = true;
        // Waits for IDLE rather than ENDED, because an entry takes its stream out of the tree
        // during its ENDED step.
        for (const OvAnimControllerAnim& rEntry : pState->m_Entries)
            bIdle = bIdle && rEntry.m_uiStatus == OV_ACANIM_IDLE;
        if (bIdle)
            pState->m_uiStatus = OV_ACSTATE_ENDED;
        break;
    }
    case OV_ACSTATE_ENDED:
        // Clears the marks of this run. IDLE is what lets PlayState pick the instance again.
        UnlinkActive(pState);
        pState->m_bActive = 0;
        pState->m_bEnding = 0;
        pState->m_uiStatus = OV_ACSTATE_IDLE;
        return;
    default:
        return;
    }
    // A single state has nothing to blend with, so it gets full weight whatever the switch
    // computed. The last test is needed because the waiting state has no neighbours either.
    if (!pState->m_pNext && !pState->m_pPrevious && !m_pNextState)
        pState->m_fWeight = 1.0f;
    StepEntries(pState);
}

// Entries are stepped in definition order because a depth entry looks at the one before it. The
// starting value of -1 is never used: only entries from index 2 on read the previous time.
void OvSgAnimControllerNode::StepEntries(OvAnimControllerState* pState)
{
    float fPrevious = -1.0f;
    for (uint32_t i = 0; i < pState->m_Entries.size(); ++i)
    {
        UpdateAnimEntry(pState, i, fPrevious);
        fPrevious = NormalisedTime(pState->m_Entries[i].m_pStream);
    }
}

// The played fraction of a stream, or 0 without a definition or duration. A local time of 1.5 with
// start time 0.5 and duration 2 gives 0.5.
float OvSgAnimControllerNode::NormalisedTime(const OvSgAnimStreamNode* pStream)
{
    const OvDefAnimStreamNode* pDef = StreamDef(pStream);
    if (!pDef || pDef->m_fDuration == 0.0f)
        return 0.0f;
    return (pStream->LocalTime - pDef->m_fStartTime) / pDef->m_fDuration;
}

// Steps one stream: first the depth factor k, then the entry's status, and last the stream weight
// from both. The direct parent must be an animator; the one Reset may have found elsewhere isn't
// used here.
void OvSgAnimControllerNode::UpdateAnimEntry(OvAnimControllerState* pState, uint32_t i, float fPreviousTime)
{
    auto* pAnimator = dynamic_cast<OvSgAnimatorNode*>(GetParent());
    if (!pAnimator)
        return;
    OvAnimControllerAnim& rEntry = pState->m_Entries[i];
    const OvDefACAnimNode& def = *rEntry.m_pAnimDef;
    OvSgAnimStreamNode* pStream = rEntry.m_pStream;
    const float w = pState->m_fWeightFactor * pState->m_fWeight;
    const float fSpeed = def.m_fPlaybackSpeedMul * pState->m_fSpeedMultiplier;
    const bool bDepth = def.Has(OV_ACANIM_DEPTH);
    const bool bOnce = !IsLooped(def);

    // The depth factor, and the hand-over between neighbouring depth entries.
    float k = 1.0f;
    if (bDepth)
    {
        // An entry that covers no depth range has no weight.
        if (def.m_fDepthDuration <= 0.0f)
        {
            k = 0.0f;
        }
        else if (i == 0)
        {
            // The first entry has no predecessor to take over from, so its factor stays 1 at every
            // depth.
            pStream->LocalTimeScale = fSpeed;
        }
        else
        {
            OvAnimControllerAnim& rBefore = pState->m_Entries[i - 1];
            const float g = pState->m_fDepth - def.m_fDepthStart;
            if (g < 0.0f)
            {
                // The depth hasn't reached this entry yet, so it is silent and held at time 0,
                // ready to play from there.
                k = 0.0f;
                pStream->LocalTime = 0.0f;
            }
            else
            {
                pStream->LocalTimeScale = fSpeed;
                const float o =
                    (rBefore.m_pAnimDef->m_fDepthStart + rBefore.m_pAnimDef->m_fDepthDuration) - def.m_fDepthStart;
                // The factor rises across the overlap o with the entry before. If that one covers
                // depths 0 to 2 and this one starts at 1, o is 1 and depth 1.25 gives 0.25. When
                // the ranges only touch, o is 0 and this entry takes over at once.
                k = o != 0.0f ? std::clamp(g / o, 0.0f, 1.0f) : 1.0f;
            }
            // From the third entry on, the pair is kept at the same fraction of their lengths. The
            // earlier stream's speed moves towards the ratio of the lengths: with 2 s before, 1 s
            // here, k 0.5 and a scale of 1, it becomes 1.5. This entry follows the earlier one's
            // time until k reaches 1, then the earlier one follows it.
            if (i >= 2 && k > 0.0f)
            {
                const float fBeforeLength = Length(rBefore.m_pStream), fLength = Length(pStream);
                OvSgAnimStreamNode* pBefore = rBefore.m_pStream;
                if (fLength != 0.0f)
                    pBefore->LocalTimeScale = (fBeforeLength / fLength) * k + (1.0f - k) * pBefore->LocalTimeScale;
                if (k >= 1.0f)
                    pBefore->LocalTime = NormalisedTime(pStream) * fBeforeLength;
                else
                    pStream->LocalTime = fPreviousTime * fLength;
            }
        }
    }

    // The entry's status.
    switch (rEntry.m_uiStatus)
    {
    case OV_ACANIM_READY_TO_START:
        rEntry.m_uiPhaseStep = 0;
        rEntry.m_uiStatus = OV_ACANIM_RUNNING;
        pStream->LocalTimeScale = fSpeed;
        // Looping is decided by this entry's flag rather than by the stream definition, and an
        // ending state doesn't loop at all.
        pStream->m_uiFlags &= ~OV_STREAM_LOOP_FROM_DEF;
        if (def.Has(OV_ACANIM_LOOPED) && !pState->m_bEnding)
            pStream->m_uiFlags |= OV_STREAM_LOOP;
        else
            pStream->m_uiFlags &= ~OV_STREAM_LOOP;
        pStream->Reset(nullptr);
        // A stream restarted while still in the tree mustn't be added a second time.
        if (!pStream->IsLinked())
            AddChild(pStream);
        ++rEntry.m_uiStartCount;
        rEntry.m_uiFrameCount = 0;
        rEntry.m_fBlendTimer = 1.0f;
        // Depth entries don't fade by time, because k already brings them in.
        if (def.Has(OV_ACANIM_BLEND_IN) && !bDepth)
        {
            rEntry.m_fBlendTime = def.m_fBlendInTime;
            rEntry.m_fBlendTimer = 0.0f;
            rEntry.m_uiStatus = OV_ACANIM_BLENDING_IN;
            if (def.m_bBlend_In_BeforePlay && bOnce)
                pStream->LocalTimeScale = 0.0f;
        }
        else
        {
            rEntry.m_fBlendFactor = 1.0f;
        }
        break;
    case OV_ACANIM_BLENDING_IN:
    {
        if (def.m_bBlend_In_BeforePlay && bOnce)
            pStream->LocalTimeScale = 0.0f;
        // The older state: the one behind this in the active list; for the state
        // waiting to come in, the newest playing one.
        const OvAnimControllerState* pOlder = pState == m_pNextState ? m_pActiveHead : pState->m_pNext;
        if (pOlder && def.m_fPhaseInDelay > 0.0f && !pOlder->m_Entries.empty())
        {
            const OvSgAnimStreamNode* pLast = pOlder->m_Entries.back().m_pStream;
            // The older stream can't be seen, so there is no phase to wait for and the fade begins
            // at once.
            if (pLast->m_fStreamWeight <= 0.0f)
            {
                rEntry.m_uiPhaseStep = 2;
            }
            else
            {
                const float n = NormalisedTime(pLast);
                bool bWait = true;
                // Step 0 waits until the older stream is at or before the phase point, and step 1
                // until it reaches it. With a delay of 0.5 and the older stream at 0.8, the fade
                // thus waits for the next loop to come round to 0.5.
                if (rEntry.m_uiPhaseStep == 0)
                {
                    if (n <= def.m_fPhaseInDelay)
                        rEntry.m_uiPhaseStep = 1;
                }
                else if (rEntry.m_uiPhaseStep == 1)
                {
                    if (n >= def.m_fPhaseInDelay)
                    {
                        rEntry.m_uiPhaseStep = 2;
                        bWait = false;
                    }
                }
                else
                {
                    bWait = false;
                }
                if (bWait)
                {
                    // While waiting, the stream stays at its beginning. The early return also
                    // leaves the fade timer and the stream weight unchanged.
                    pStream->LocalTime = 0.0f;
                    return;
                }
            }
        }
        rEntry.m_fBlendTimer += pAnimator->GetDeltaTime() * pState->m_fBlendInRate;
        // A rate of 0 or less finishes the fade at once. A blend time of 0 also ends here, before
        // the division below. With a time of 0.5 s, a rate of 2 completes the fade in 0.25 s.
        if (pState->m_fBlendInRate <= 0.0f || rEntry.m_fBlendTimer >= rEntry.m_fBlendTime)
        {
            rEntry.m_uiPhaseStep = 0;
            rEntry.m_uiStatus = OV_ACANIM_RUNNING;
            rEntry.m_fBlendFactor = 1.0f;
            if (def.m_bBlend_In_BeforePlay && bOnce)
                pStream->LocalTimeScale = fSpeed;
        }
        else
        {
            rEntry.m_fBlendFactor = rEntry.m_fBlendTimer / rEntry.m_fBlendTime * w;
        }
        break;
    }
    case OV_ACANIM_RUNNING:
        if (!bDepth && def.Has(OV_ACANIM_BLEND_OUT) && def.m_fBlendOutTime > 0.0f)
        {
            const float fLength = Length(pStream);
            // The fade-out normally ends with the stream: length 2 s and blend-out 0.5 s start it
            // at 1.5 s. With m_bBlend_Out_AfterPlay a stream that plays once starts fading at 2 s
            // instead, on its last frame.
            const float fAt = (def.m_bBlend_Out_AfterPlay && bOnce) ? fLength : fLength - def.m_fBlendOutTime;
            if (pStream->LocalTime >= fAt)
            {
                rEntry.m_fBlendTime = def.m_fBlendOutTime;
                rEntry.m_fBlendTimer = 0.0f;
                rEntry.m_uiStatus = OV_ACANIM_BLENDING_OUT;
            }
        }
        break;
    case OV_ACANIM_STOPPING:
        // Without the blend-out flag the entry ends directly and its stream leaves the tree in the
        // next step.
        if (def.Has(OV_ACANIM_BLEND_OUT))
        {
            rEntry.m_fBlendTime = def.m_fBlendOutTime;
            rEntry.m_fBlendTimer = 0.0f;
            rEntry.m_uiStatus = OV_ACANIM_BLENDING_OUT;
        }
        else
        {
            rEntry.m_uiStatus = OV_ACANIM_ENDED;
        }
        break;
    case OV_ACANIM_BLENDING_OUT:
        rEntry.m_fBlendTimer += pAnimator->GetDeltaTime() * pState->m_fBlendOutRate;
        // As in the blend-in, a rate or a blend time of 0 ends the fade here, before the division.
        if (pState->m_fBlendOutRate <= 0.0f || rEntry.m_fBlendTimer >= rEntry.m_fBlendTime)
        {
            rEntry.m_uiStatus = OV_ACANIM_ENDED;
            rEntry.m_fBlendFactor = 0.0f;
        }
        else
        {
            rEntry.m_fBlendFactor = 1.0f - rEntry.m_fBlendTimer / rEntry.m_fBlendTime * w;
        }
        break;
    case OV_ACANIM_ENDED:
        // The entry keeps its own reference, so the stream outlives its removal and can be added
        // again later. The zero factor makes the weight computed below 0 as well.
        pStream->RemoveFromTree(1, 0);
        pStream->LocalTime = 0.0f;
        rEntry.m_fBlendFactor = 0.0f;
        rEntry.m_uiStatus = OV_ACANIM_IDLE;
        break;
    default:
        break;
    }

    // The frame count, and the stream weight from the state, the entry and the depth.
    if (!(pStream->m_uiFlags & OV_STREAM_WRAPPED))
        ++rEntry.m_uiFrameCount;
    const float fWeight = w * rEntry.m_fBlendFactor * k;
    // The sine eases the weight without moving its ends: 0 stays 0, 1 stays 1, and 0.5 becomes
    // about 0.71.
    pStream->m_fStreamWeight = def.Has(OV_ACANIM_SINE_WEIGHT) ? std::sin(w * rEntry.m_fBlendFactor * kHalfPi * k) : fWeight;
}

// --- Life cycle -------------------------------------------------------------------------------------

int OvSgAnimControllerNode::Reset(OvMessage* pMessage)
{
    // Moves each active state's entries into a temporary whose destructor detaches and releases
    // the streams. The states themselves stay valid, so the list can still be followed.
    for (OvAnimControllerState* p = m_pActiveHead; p; p = p->m_pNext)
    {
        OvAnimControllerState scrap;
        scrap.m_Entries.swap(p->m_Entries);
    }
    m_pActiveHead = m_pActiveTail = nullptr;
    while (OvSgNode* pChild = GetFirstChild())
        pChild->RemoveFromTree(1, 0);
    // Cleared before the pools, which destroy the states. Pointers returned by earlier PlayState
    // calls are invalid from here on.
    m_pNextState = nullptr;
    m_Pools.clear();
    m_LastRequestedName.AssignCString(nullptr);
    DropPending();

    // The animator: the parent, else down the first-child chain, else above.
    m_pAnimator = nullptr;
    if (OvSgNode* pParent = GetParent())
    {
        m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(pParent);
        OvSgNode* pLast = pParent;
        // Follows only first children, at most eight levels down. The search upwards then starts
        // at the last node reached.
        for (int iLevel = 0; !m_pAnimator && iLevel < 8 && pLast->GetFirstChild(); ++iLevel)
        {
            pLast = pLast->GetFirstChild();
            m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(pLast);
        }
        if (!m_pAnimator)
            m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(FindParentOfClass(pLast, &OvSgAnimatorNode::s_Rtti));
    }
    return OvSgNode::Reset(pMessage);
}

// Searches again, this time only at the parent and above it, and replaces the result of Reset.
void OvSgAnimControllerNode::PostResetUpdate()
{
    OvSgNode* pParent = GetParent();
    m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(pParent);
    if (!m_pAnimator && pParent)
        m_pAnimator = dynamic_cast<OvSgAnimatorNode*>(FindParentOfClass(pParent, &OvSgAnimatorNode::s_Rtti));
}

// --- Debug view -------------------------------------------------------------------------------------

void OvSgAnimControllerNode::DebugStateBlock(const OvAnimControllerState& state, const char* pcHeading,
                                             float& rfY) const
{
    // Writes one block and moves rfY past it, so the caller can stack blocks. With two entries the
    // block takes 20 + 40 + 52 = 112 units.
    char acLine[512];
    OvDrawDebugScreenText(kDebugColour, 8.0f, rfY, pcHeading);
    rfY += 20.0f;
    std::snprintf(acLine, sizeof acLine, "State:%s Depth:%f BlW:%f State:%s",
                  state.m_pDef ? state.m_pDef->GetNameOrDefault() : "NoName", state.m_fDepth,
                  state.m_fWeightFactor * state.m_fWeight, kStateNames[std::min<uint32_t>(state.m_uiStatus, 8)]);
    OvDrawDebugScreenText(kDebugColour, 10.0f, rfY, acLine);
    for (uint32_t i = 0; i < state.m_Entries.size(); ++i)
    {
        const OvAnimControllerAnim& rEntry = state.m_Entries[i];
        rfY += 20.0f;
        std::snprintf(acLine, sizeof acLine, "[%04d] %s T(%%):%2.2f Mul:%2.2f B:%f S:%f  State:%s ", int(i),
                      ShortName(rEntry.m_pStream->GetNameOrDefault()), NormalisedTime(rEntry.m_pStream),
                      rEntry.m_pStream->LocalTimeScale, rEntry.m_fBlendFactor, rEntry.m_pStream->m_fStreamWeight,
                      kEntryNames[std::min<uint32_t>(rEntry.m_uiStatus, 7)]);
        OvDrawDebugScreenText(kDebugColour, 10.0f, rfY, acLine);
    }
    rfY += 20.0f + 32.0f;
}

void OvSgAnimControllerNode::DebugRender()
{
    char acLine[512];
    float y = 0.0f;
    // From the newest state to the oldest, as the list is ordered.
    for (const OvAnimControllerState* p = m_pActiveHead; p; p = p->m_pNext)
        DebugStateBlock(*p, "Current State", y);
    if (m_pNextState)
        DebugStateBlock(*m_pNextState, "Next State", y);
    OvDrawDebugScreenText(kDebugColour, 10.0f, y, "Active Anims:-");
    int iCount = 0;
    if (OvSgNode* pParent = GetParent())
    {
        // These are the controller's siblings under the same parent. The streams it plays itself
        // are its own children and appear in the state blocks above.
        for (OvSgNode* pChild = pParent->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
        {
            auto* pStream = dynamic_cast<OvSgAnimStreamNode*>(pChild);
            if (!pStream || !pStream->GetDefinition())
                continue;
            y += 22.0f;
            std::snprintf(acLine, sizeof acLine, "[%d]Anim:%s T%%:%2.2f W:%f", iCount++,
                          ShortName(pStream->GetNameOrDefault()), NormalisedTime(pStream), pStream->m_fStreamWeight);
            OvDrawDebugScreenText(kDebugColour, 10.0f, y, acLine);
        }
    }
    y += 22.0f;
    std::snprintf(acLine, sizeof acLine, "%02i Pending States:", int(m_Pending.size()));
    OvDrawDebugScreenText(kDebugColour, 10.0f, y, acLine);
    // Listed in the order in which Update will take them, each by its pool index.
    for (const OvAnimControllerRequest* pRequest : m_Pending)
    {
        y += 22.0f;
        std::snprintf(acLine, sizeof acLine, "%d", int(pRequest->m_iPool));
        OvDrawDebugScreenText(kDebugColour, 10.0f, y, acLine);
    }
}
