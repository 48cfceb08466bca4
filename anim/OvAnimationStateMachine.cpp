/*
 * Runs one blend tree at a time and fades between two of them on request. PostReset collects the
 * child blend-tree roots as states and builds the transitions from the definition's children.
 * StartTransition then puts a transition in m_pCurrent, and UpdateTree evaluates, synchronises and
 * advances whatever is there. A transition evaluates both of its trees with complementary weights
 * and, when its blend time is over, makes its end tree current. States are uncounted pointers to
 * children, while each transition carries one reference, so Unlink has to run before the children
 * go.
 */
#include "anim/OvAnimationStateMachine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvCString.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvMenu.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManagerBase.h"

OV_RTTI OvDefAnimStateMachine::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAnimStateMachine", &OvDefNode::s_Rtti,
                                      OvMakeClassId("OASM"), 0, OV_DEF_NODE_STORED_SIZE,
                                      &OvAnimationManager::s_pInstance, &OvNewObject<OvDefAnimStateMachine>);
OV_RTTI OvAnimationStateMachine::s_Rtti(OV_CLASS_KIND_NODE, "OvAnimationStateMachine", &OvSgNode::s_Rtti,
                                        OvMakeClassId("OSMM"), 0, 240, &OvAnimationManager::s_pInstance,
                                        &OvNewObject<OvAnimationStateMachine>);
OV_RTTI OvDefAnimTransition::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAnimTransition", &OvDefAnimBlendTreeNode::s_Rtti,
                                    OvMakeClassId("ODTR"), 0, OV_DEF_NODE_STORED_SIZE,
                                    &OvAnimationManager::s_pInstance, &OvNewObject<OvDefAnimTransition>);
// Transitions share the blend-tree node base with the states, so m_pCurrent can hold either and
// UpdateTree drives both through the same calls.
OV_RTTI OvAnimTransition::s_Rtti(OV_CLASS_KIND_NODE, "OvAnimTransition", &OvAnimBlendTreeNode::s_Rtti,
                                 OvMakeClassId("OITR"), 0, 240, &OvAnimationManager::s_pInstance,
                                 &OvNewObject<OvAnimTransition>);

namespace
{
constexpr uint32_t kDebugColour = 0xFFFFD0D0u;   // red 255, green 208, blue 208, alpha 255
OvDebugTextSink* g_pDebugSink = nullptr;

// A sink set through SetDebugTextSink wins over the application's cached manager; with neither,
// the answer is null and DrawText draws nothing.
OvDebugTextSink* DebugSink()
{
    if (g_pDebugSink)
        return g_pDebugSink;
    OvApp* pApp = OvGetApp();
    return pApp ? dynamic_cast<OvDebugTextSink*>(pApp->GetCachedManager(OvCached_ROS)) : nullptr;
}

void DrawText(float x, float y, const char* pcText)
{
    if (OvDebugTextSink* pSink = DebugSink())
    {
        const float afPosition[4] = {x, y, 0.0f, 0.0f};
        pSink->DrawDebugText(kDebugColour, afPosition, 0, pcText, -1);
    }
}

// From the character after the last '/', '\' or '|' (one in the first place does
// not count); the whole name without one.
const char* ShortName(const char* pcName)
{
    const char* pcShort = pcName;
    for (const char* pc = pcName + 1; *pc; ++pc)
    {
        if (*pc == '/' || *pc == '\\' || *pc == '|')
            pcShort = pc + 1;
    }
    return *pcName ? pcShort : pcName;
}

// The new node is referenced before the old one is released, so storing the same node again cannot
// drop its last reference. The field already holds the new pointer when the release runs.
void Hold(OvNodeBase*& rpField, OvNodeBase* pNode)
{
    if (pNode)
        pNode->AddRef();
    OvNodeBase* pOld = rpField;
    rpField = pNode;
    OvNodeBase::Release(pOld);
}
}  // namespace

// --- Definitions ------------------------------------------------------------------------------------

void OvDefAnimStateMachine::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = s_Rtti.m_pcIcon2 = "Icons/OvACNode.bmp";
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add State", 1, 1, 1, OvMakeClassId("OSMN"), 0);
}

OvSgNode* OvDefAnimStateMachine::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int)
{
    auto* pMachine = new OvAnimationStateMachine;
    Instantiate(pMachine, uiId, pcName, pParent, 1, 1);
    // This reference belongs to the caller, who must release it.
    pMachine->AddRef();
    return pMachine;
}

OvDefAnimTransition::~OvDefAnimTransition()
{
    // Gives back the references that Hold took on both states.
    SetStates(nullptr, nullptr);
}

void OvDefAnimTransition::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = s_Rtti.m_pcIcon2 = "Icons/OvACTransition.bmp";
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("BlendTime", 0x7u, &BlendTime);
    // Both ends point to state definitions, not instances; PostReset compares them with the
    // definition of each state to find the running trees.
    decl.Add("StartState", ATTR_TYPE_NODE_POINTER, &StartState);
    decl.Add("EndState", ATTR_TYPE_NODE_POINTER, &EndState);
    decl.Add("SynchroniseStates", 0x405u, &SynchroniseStates);
}

void OvDefAnimTransition::SetStates(OvNodeBase* pStart, OvNodeBase* pEnd)
{
    Hold(StartState, pStart);
    Hold(EndState, pEnd);
}

// --- Transitions ------------------------------------------------------------------------------------

const OvDefAnimTransition* OvAnimTransition::GetTransitionDefinition() const
{
    // Null when the definition is missing or of another class; callers then work unsynchronised
    // and with a blend time of 0.
    return dynamic_cast<const OvDefAnimTransition*>(GetDefinition());
}

void OvAnimTransition::Start()
{
    LocalTime = 0.0f;
    if (!IsResolved())
        return;
    m_pStart->Start();
    m_pEnd->Start();
    const OvDefAnimTransition* pDef = GetTransitionDefinition();
    // The time is set after both trees have started. With SynchroniseStates the end tree joins at
    // the start tree's time, say 0.4 s; otherwise it begins at 0.
    m_pEnd->SetTime(pDef && pDef->SynchroniseStates ? m_pStart->GetTreeTime() : 0.0f);
}

void OvAnimTransition::Stop()
{
    // Start does not reset the fraction, so this is what lets the same transition blend from the
    // beginning the next time.
    m_fFraction = 0.0f;
    if (!IsResolved())
        return;
    m_pStart->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    m_pEnd->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
    m_pStart->Stop();
    m_pEnd->Stop();
}

float OvAnimTransition::GetDuration()
{
    if (!IsResolved())
        return 0.0f;
    const float ds = m_pStart->GetDuration();
    // Moves from the start tree's duration to the end tree's along with the blend: 2 s and 1 s at
    // fraction 0.25 give 2 + (1 - 2) * 0.25 = 1.75 s.
    return ds + (m_pEnd->GetDuration() - ds) * m_fFraction;
}

void OvAnimTransition::SyncToDuration(float fDuration)
{
    if (!IsResolved())
        return;
    const OvDefAnimTransition* pDef = GetTransitionDefinition();
    const bool bTogether = pDef && pDef->SynchroniseStates;
    // Synchronised trees are both fitted to the blended duration, 1.75 s in the example of
    // GetDuration; otherwise each is given its own, 2 s and 1 s.
    m_pStart->SyncToDuration(bTogether ? fDuration : m_pStart->GetDuration());
    m_pEnd->SyncToDuration(bTogether ? fDuration : m_pEnd->GetDuration());
}

void OvAnimTransition::Advance()
{
    if (!IsResolved())
        return;
    m_pStart->Advance();
    m_pEnd->Advance();
}

void OvAnimTransition::SetClipSpeed(float fSpeed)
{
    if (!IsResolved())
        return;
    m_pStart->SetClipSpeed(fSpeed);
    m_pEnd->SetClipSpeed(fSpeed);
}

void OvAnimTransition::Evaluate(OvAnimationStateMachine* pMachine)
{
    if (!IsResolved())
        return;
    LocalTime += GetDeltaTime();
    if (m_fFraction < 1.0f)
    {
        const OvDefAnimTransition* pDef = GetTransitionDefinition();
        // With a blend time of 0.5 s, 0.1 s of local time gives 0.2, hence weights 0.8 and 0.2 of
        // this node's own. A blend time of 0 gives infinity at the first positive step, so the
        // transition completes at once.
        const float f = LocalTime / (pDef ? pDef->BlendTime : 0.0f);
        m_fFraction = f;
        // Not a number (no time over no blend time) does not complete either.
        if (!(f >= 1.0f))
        {
            if (f < 0.0f || std::isnan(f))
                m_fFraction = 0.0f;
            // The stored fraction gives the weights: 0 for a negative or undefined one.
            m_pStart->Weight = (1.0f - m_fFraction) * Weight;
            m_pStart->Evaluate(pMachine);
            m_pEnd->Weight = m_fFraction * Weight;
            m_pEnd->Evaluate(pMachine);
            return;
        }
    }
    // On completion only the end tree is evaluated, at full weight. Without a machine the fraction
    // stays 1, and later calls skip the division and come straight here.
    m_fFraction = 1.0f;
    m_pEnd->Weight = 1.0f;
    m_pEnd->Evaluate(pMachine);
    if (pMachine)
    {
        // The current node is normally this transition, whose Stop zeroes the fraction and stops
        // both trees. The end tree was stopped with them, so it has to be started again after it
        // becomes current.
        if (OvAnimBlendTreeNode* pCurrent = pMachine->GetCurrentState())
            pCurrent->Stop();
        pMachine->SetCurrentState(m_pEnd);
        m_pEnd->Start();
    }
}

// --- The machine --------------------------------------------------------------------------------------

void OvAnimationStateMachine::SetDebugTextSink(OvDebugTextSink* pSink)
{
    g_pDebugSink = pSink;
}

OvAnimationStateMachine::~OvAnimationStateMachine()
{
    Unlink();
}

void OvAnimationStateMachine::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (pRoot && GetRtti() == &s_Rtti)
        s_Rtti.m_pcIcon = s_Rtti.m_pcIcon2 = "Icons/OvACState.bmp";
}

void OvAnimationStateMachine::Unlink()
{
    // Comes first because the current node may be a transition released below, and its Stop
    // reaches into the states. Repeated calls are harmless: the pointer is null and the lists are
    // empty by then.
    if (m_pCurrent)
        m_pCurrent->Stop();
    m_pCurrent = nullptr;
    m_States.clear();
    m_States.shrink_to_fit();
    for (OvAnimTransition* pTransition : m_Transitions)
    {
        pTransition->DeleteRuntimeData();
        OvNodeBase::Release(pTransition);
    }
    m_Transitions.clear();
    m_Transitions.shrink_to_fit();
}

int OvAnimationStateMachine::RemoveFromTree(int bRecursive, int bNotify)
{
    // Transitions point at child trees without counting them, so they go before the base class
    // touches the children. DeleteRuntimeData and Reset keep the same order.
    Unlink();
    return OvSgNode::RemoveFromTree(bRecursive, bNotify);
}

void OvAnimationStateMachine::DeleteRuntimeData()
{
    Unlink();
    OvSgNode::DeleteRuntimeData();
}

int OvAnimationStateMachine::Reset(OvMessage* pMessage)
{
    Unlink();
    return OvSgNode::Reset(pMessage);
}

void OvAnimationStateMachine::PostReset()
{
    // Transitions are appended further down without clearing their list, so this relies on Unlink,
    // which Reset calls, having emptied it.
    m_pCurrent = nullptr;
    m_States.clear();
    for (OvSgNode* pChild = GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
    {
        // Compares the exact class, so a derived root is not taken as a state; the match also
        // makes the static_cast valid.
        if (pChild->GetRtti() != &OvAnimBlendTreeRoot::s_Rtti)
            continue;
        auto* pRoot = static_cast<OvAnimBlendTreeRoot*>(pChild);
        m_States.push_back(pRoot);
        pRoot->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
        const auto* pDef = dynamic_cast<const OvDefAnimBlendTreeRoot*>(pRoot->GetDefinition());
        // If several states are marked as default, the last child wins and the earlier one is
        // stopped. With none marked, m_pCurrent stays null, nothing is evaluated and
        // StartTransition cannot succeed.
        if (pDef && pDef->DefaultState)
        {
            if (m_pCurrent)
                m_pCurrent->Stop();
            m_pCurrent = pRoot;
            pRoot->Start();
        }
    }
    OvDefNode* pDef = GetDefinition();
    for (OvDefNode* pChild = pDef ? pDef->GetFirstChildDef() : nullptr; pChild; pChild = pChild->GetNextSiblingDef())
    {
        if (pChild->GetRtti() != &OvDefAnimTransition::s_Rtti)
            continue;
        const auto* pTransitionDef = static_cast<const OvDefAnimTransition*>(pChild);
        auto* pTransition = new OvAnimTransition;
        // Pairs with the Release in Unlink.
        pTransition->AddRef();
        pTransition->SetDefinition(pChild);
        for (OvAnimBlendTreeRoot* pState : m_States)
        {
            // The first state with the matching definition is taken for each end, and one state
            // may serve as both. A transition that stays unresolved is still stored, but
            // StartTransition refuses it.
            if (!pTransition->m_pStart && pState->GetDefinition() == pTransitionDef->StartState)
                pTransition->m_pStart = pState;
            if (!pTransition->m_pEnd && pState->GetDefinition() == pTransitionDef->EndState)
                pTransition->m_pEnd = pState;
            if (pTransition->IsResolved())
                break;
        }
        m_Transitions.push_back(pTransition);
    }
}

int OvAnimationStateMachine::StartTransition(const char* pcName)
{
    for (OvAnimTransition* pTransition : m_Transitions)
    {
        const OvDefNode* pDef = pTransition->GetDefinition();
        if (!pDef || !pcName || std::strcmp(pDef->GetNameOrDefault(), pcName) != 0)
            continue;
        // Only the first transition of that name counts. It must leave from the current state, so
        // while another transition is running m_pCurrent is not a state and the request answers 0.
        if (!pTransition->IsResolved() || m_pCurrent != pTransition->m_pStart)
            return 0;
        m_pCurrent = pTransition;
        pTransition->Start();
        return 1;
    }
    return 0;
}

void OvAnimationStateMachine::UpdateTree(uint32_t uiMask)
{
    if (m_pCurrent)
    {
        m_pCurrent->Weight = 1.0f;
        m_pCurrent->Evaluate(this);
        // A transition that completed handed over to its end tree.
        const float d = m_pCurrent->GetDuration();
        // Evaluate comes first, so the duration uses the fraction it has just set, and the trees
        // are fitted to that duration before their time moves on.
        m_pCurrent->SyncToDuration(d);
        m_pCurrent->Advance();
    }
    // Only the first sibling passes the update on. With three machines side by side, the first
    // calls the second and third, which have a previous sibling and stop here, so each is updated
    // once.
    if (!GetPrevSibling())
    {
        for (OvSgNode* pSibling = GetNextSibling(); pSibling; pSibling = pSibling->GetNextSibling())
            pSibling->UpdateTree(uiMask);
    }
}

void OvAnimationStateMachine::DebugRender()
{
    if (!m_pCurrent)
        return;
    char acLine[512];
    if (auto* pTransition = dynamic_cast<OvAnimTransition*>(m_pCurrent))
    {
        const OvDefNode* pDef = pTransition->GetDefinition();
        std::snprintf(acLine, sizeof acLine, "Current Transition: %s %f", pDef ? pDef->GetNameOrDefault() : "NoName",
                      pTransition->m_fFraction);
        DrawText(10.0f, 10.0f, acLine);
        return;
    }
    auto* pRoot = dynamic_cast<OvAnimBlendTreeRoot*>(m_pCurrent);
    if (!pRoot)
        return;
    std::snprintf(acLine, sizeof acLine, "Current Tree: %s Time: %f LoopDur:%.2f", pRoot->GetNameOrDefault(),
                  pRoot->GetTreeTime(), pRoot->GetDuration());
    DrawText(10.0f, 10.0f, acLine);
    const std::vector<OvAnimClip*>& clips = pRoot->GetClips();
    for (size_t i = 0; i < clips.size(); ++i)
    {
        const OvSgAnimStreamNode* pStream = clips[i]->GetStream();
        const OvDefAnimStreamNode* pDef = clips[i]->GetStreamDefinition();
        if (!pStream || !pDef)
            continue;
        const float fDuration = pDef->m_fDuration;
        // Frc is the stream's position as a share of its duration: local time 1.5, start 0.5 and
        // duration 2 print 0.50. Frc2 is a remainder in seconds, not a share: tree time 5 at scale
        // 1 over duration 2 prints 1.00.
        std::snprintf(acLine, sizeof acLine, "%s Time:%.2f Spd:%f Frc:%.2f Frc2:%.2f",
                      ShortName(pStream->GetNameOrDefault()), pStream->LocalTime, pStream->LocalTimeScale,
                      (pStream->LocalTime - pDef->m_fStartTime) / fDuration,
                      std::fmod(pRoot->GetTreeTime() * pStream->LocalTimeScale, fDuration));
        // Rows follow the clip index, at 50, 90, 130 and so on, so a skipped clip leaves its row
        // empty.
        DrawText(30.0f, 50.0f + 40.0f * float(i), acLine);
    }
}
