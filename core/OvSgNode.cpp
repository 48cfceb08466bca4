/*
 * Keeps a scene node's links, reset state, commands and time. Parent, child, sibling, hook and
 * definition links change through SetLink, so each stored pointer owns one reference; linked
 * neighbours therefore hold each other, and RemoveFromTree has to break those rings before the
 * counts can fall to zero. Attaching checks RefusesChild first, then joins the siblings, sets the
 * parent and marks the node as linked. SyncFromDefinition and CaptureResetFlags choose the base
 * flags that Reset later restores. The time queries pick a rule by the node's time frame and climb
 * to the parent where that frame includes it.
 */
#include "core/OvSgNode.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvMatrix44.h"
#include "core/OvMessage.h"
#include "core/OvSgManager.h"

// The stored size of an instance: the node base's 96 bytes and the instance's own fields.
inline constexpr uint32_t OV_SG_NODE_STORED_SIZE = 240;

OV_RTTI OvSgNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgNode", &OvNodeBase::s_Rtti, OvMakeClassId("OCSN"), 0,
                         OV_SG_NODE_STORED_SIZE, &OvSgManager::s_pInstance, &OvNewObject<OvSgNode>);

OvSgNode* OvSgNode::CurrentUpdateScope = nullptr;

namespace
{
// Replaces a counted link: the new node gains a reference before the old one
// loses its own, so a node moved between two links never passes through 0.
template <class T>
void SetLink(T*& rpLink, T* pNode)
{
    if (rpLink == pNode)
        return;
    if (pNode)
        pNode->AddRef();
    T* pOld = rpLink;
    // The field is changed before the old node is released, because a release can run further code
    // that reads this link. On a first assignment pOld is null, so Release is called with null as
    // well.
    rpLink = pNode;
    OvNodeBase::Release(pOld);
}

// Keeps a node alive for the length of a call that may drop its last link.
class OvScopedRef
{
public:
    explicit OvScopedRef(OvNodeBase* pNode) : m_pNode(pNode)
    {
        if (m_pNode)
            m_pNode->AddRef();
    }
    ~OvScopedRef() { OvNodeBase::Release(m_pNode); }
    // A copy would release a second time for a single AddRef.
    OvScopedRef(const OvScopedRef&) = delete;
    OvScopedRef& operator=(const OvScopedRef&) = delete;

private:
    OvNodeBase* m_pNode;
};

float ClockFrameTime()
{
    const OvApplicationInterface* pApp = OvGetApplication();
    // Without an application the frame time is 0, so every step derived from it is 0 and not
    // undefined.
    return pApp ? pApp->GetFrameTime() : 0.0f;
}

// The clock's whole seconds and fraction of the previous tick.
void ClockTime(uint32_t& ruiSeconds, float& rfFraction)
{
    const OvApplicationInterface* pApp = OvGetApplication();
    ruiSeconds = pApp ? pApp->GetSeconds() : 0u;
    rfFraction = pApp ? pApp->GetSecondFraction() : 0.0f;
}
}  // namespace

OvSgNode::OvSgNode()
{
    GrowArrayInit(&m_Lights);
    GrowArrayInit(&m_Projectors);
}

OvSgNode::~OvSgNode()
{
    TimeStamp.Release();
    SetLink(m_pPostRenderHook, static_cast<OvNodeBase*>(nullptr));
    SetLink(m_pPreRenderHook, static_cast<OvNodeBase*>(nullptr));
    SetLink(m_pPostUpdateHook, static_cast<OvNodeBase*>(nullptr));
    SetLink(m_pPreUpdateHook, static_cast<OvNodeBase*>(nullptr));
    // A properly linked neighbour holds a reference back to this node, so a node that dies by its
    // last release has normally been unlinked already. These four calls matter for a node that is
    // deleted directly.
    SetLink(m_pNextSibling, static_cast<OvSgNode*>(nullptr));
    SetLink(m_pPrevSibling, static_cast<OvSgNode*>(nullptr));
    SetLink(m_pFirstChild, static_cast<OvSgNode*>(nullptr));
    SetLink(m_pParent, static_cast<OvSgNode*>(nullptr));
    // A node freed without its runtime data removed (a prototype, or a node a
    // tool deletes directly) must not stay in its definition's instance array.
    if (m_pDefinition)
        OvSgNode::DeleteRuntimeData();
    GrowArrayFree(&m_Projectors);
    GrowArrayFree(&m_Lights);
}

// --- Attributes ---------------------------------------------------------------

void OvSgNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A derived class that declares nothing of its own inherits this operation;
    // its root must not get the instance's attributes a second time.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;

    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount, int32_t iBit,
                           uint32_t uiMask, const OvAttributeAction* pAction) {
        return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, iBit, uiMask, pAction);
    };
    auto group = [&](const char* pcName) { declare(pcName, ATTR_KIND_GROUP_HEADER, nullptr, -1, -1, 0xFFFFFFFFu, nullptr); };
    // A button sends the node a command message with the id when it is pressed.
    auto button = [&](const char* pcName, uint32_t uiKind, uint16_t uiMessageId) {
        // The id is packed one bit up with the low bit set: id 4 becomes 9 and id 20 becomes 41.
        // Ids above 32767 would lose their top bit in the 16-bit cast.
        OvAttributeAction action;
        action.SetPackedCodes(uint16_t((uiMessageId << 1) | 1u), OV_MSG_KIND_COMMAND);
        declare(pcName, uiKind, nullptr, -1, -1, 0xFFFFFFFFu, &action);
    };

    button("Sync Data From Def", 0x10500u, OV_CMD_SYNC_FROM_DEFINITION);
    group("Association");
    button("Connect", 0x50500u, OV_CMD_CONNECT);
    group("Display Definition Node Properties");
    button("Goto Definition", 0x50500u, OV_CMD_GOTO_DEFINITION);
    group("Commit Preview Modifications State");
    button("Commit Base Flags", 0x10500u, OV_CMD_COMMIT_BASE_FLAGS);
    button("Commit Transform", 0x10500u, OV_CMD_COMMIT_TRANSFORM);
    button("Commit Full State", 0x10500u, OV_CMD_COMMIT_FULL_STATE);
    group("Time");
    declare("LocalTime", ATTR_TYPE_F32, &LocalTime, 1, -1, 0xFFFFFFFFu, nullptr);
    declare("LocalTimeScale", ATTR_TYPE_F32, &LocalTimeScale, 1, -1, 0xFFFFFFFFu, nullptr);
    if (OvAttribute* pFrame = declare("TimeFrame", 0x10705u, &m_uiSgFlags, 3, 0, OV_SG_TIME_FRAME_MASK, nullptr))
    {
        // The names are added in the order of the OV_TIME_FRAME values 0 to 5, so a new frame must
        // be added at the same position in both places.
        pFrame->AddEnumName("LOCAL");
        pFrame->AddEnumName("GLOBAL");
        pFrame->AddEnumName("PARENT");
        pFrame->AddEnumName("PARENT_PLUS_LOCAL");
        pFrame->AddEnumName("GLOBAL_PLUS_LOCAL");
        pFrame->AddEnumName("GLOBAL_PLUS_PARENT_PLUS_LOCAL");
    }
    declare("TimeStamp", 0x4000Bu, &TimeStamp, 1, 1, 0xFFFFFFFFu, nullptr);
    declare("m_uiSgFlags", 0x20005u, &m_uiSgFlags, 1, -1, 0xFFFFFFFFu, nullptr);
}

// --- Definition, reset, messages -------------------------------------------------

void OvSgNode::SetDefinition(OvDefNode* pDefinition)
{
    // Changes the counted link alone. The definition's instance array is not touched here, and
    // DeleteRuntimeData drops the link even when it finds no entry for this node.
    SetLink(m_pDefinition, pDefinition);
}

void OvSgNode::DeleteRuntimeData()
{
    if (!m_pDefinition)
        return;
    OvPtrArray* pInstances = m_pDefinition->GetInstanceList();
    for (uint32_t i = 0; i < pInstances->m_uiCount; ++i)
    {
        if (pInstances->m_ppItems[i] != static_cast<void*>(this))
            continue;
        const uint32_t uiLast = pInstances->m_uiCount - 1;
        // The last entry fills the gap, so nothing is shifted but the order changes: removing A
        // from A, B, C leaves C, B with a count of 2. Code must not keep an index into this array.
        // If this node is itself the last entry, it is copied onto itself and then cleared.
        pInstances->m_ppItems[i] = pInstances->m_ppItems[uiLast];
        pInstances->m_ppItems[uiLast] = nullptr;
        pInstances->m_uiCount = uiLast;
        // An array that does not own its storage only has its count lowered to 0.
        if (uiLast == 0 && pInstances->OwnsStorage())
            GrowArrayFree(pInstances);
        break;
    }
    // Comes last because it may drop the final reference to the definition, whose instance list is
    // used above.
    SetLink(m_pDefinition, static_cast<OvDefNode*>(nullptr));
}

void OvSgNode::SyncFromDefinition()
{
    if (!m_pDefinition)
        return;
    const uint32_t uiDefFlags = m_pDefinition->m_uiBaseFlags & ~(Bnf_Serialise | Bnf_CreationFromFile);
    m_uiBaseFlags = uiDefFlags | (m_uiBaseFlags & ~Bnf_TriggerMask);
    // The reset flags take the definition's bits alone, without those the node adds in the line
    // above. A bit that only this node had therefore survives the sync but not the next Reset.
    m_uiResetBaseFlags = uiDefFlags;
    m_uiExtFlags = (m_uiExtFlags & ~Bnf_ExtDefault) | Bnf_WorldChanged;
}

int OvSgNode::CaptureResetFlags()
{
    // With this bit left out, the next Reset switches it off even if it was on at the time of the
    // capture.
    m_uiResetBaseFlags = m_uiBaseFlags & ~Bnf_ActiveDebugRender;
    return 1;
}

int OvSgNode::Reset(OvMessage* pMessage)
{
    EmptyLists();
    LocalTime = 0.0f;
    // The whole word is replaced, so base flags changed since the last capture or sync are lost.
    m_uiBaseFlags = m_uiResetBaseFlags | Bnf_ResetPending;
    return 1;
}

void OvSgNode::OnAttributesChanged(int iReason)
{
    // The call is only passed on. A listener that keeps this version passes it to its own listener
    // in turn, so listeners must not form a ring.
    if (m_pAttributeListener)
        m_pAttributeListener->OnAttributesChanged(iReason);
}

void OvSgNode::NotifyEditorListener()
{
    if (m_pEditorListener)
        m_pEditorListener->NotifyEditorListener();
}

void OvSgNode::HandleMessage(OvMessage* pMessage)
{
    if (!pMessage)
        return;
    // A message that names a handler, or is of another kind, goes straight to the node base.
    // Commands handled here reach it afterwards too, except a dropped connect.
    if (!pMessage->m_pHandler && pMessage->m_uiKind == OV_MSG_KIND_COMMAND)
    {
        switch (pMessage->GetId())
        {
        case OV_CMD_GOTO_DEFINITION:
            if (m_pDefinition)
            {
                if (OvApplicationInterface* pApp = OvGetApplication())
                    pApp->SetChosenDefNode(m_pDefinition);
            }
            break;
        case OV_CMD_COMMIT_BASE_FLAGS:
            CaptureResetFlags();
            break;
        case OV_CMD_COMMIT_TRANSFORM:
            CaptureResetData();
            break;
        case OV_CMD_COMMIT_FULL_STATE:
            CaptureResetState();
            break;
        case OV_CMD_CONNECT:
        {
            // Connecting is an editing action: outside the running and idle-going
            // states it is dropped.
            const OvApplicationInterface* pApp = OvGetApplication();
            // Without an application the state counts as stopped, and the return below then also
            // skips the node base's handling.
            const int32_t iState = pApp ? pApp->GetRunState() : OV_RUN_STATE_STOPPED;
            if (iState != OV_RUN_STATE_RUNNING && iState != OV_RUN_STATE_GO_IDLE)
                return;
            break;
        }
        default:
            break;
        }
    }
    OvNodeBase::HandleMessage(pMessage);
}

// --- Tree links -------------------------------------------------------------------

void OvSgNode::SetParent(OvSgNode* pParent)
{
    SetLink(m_pParent, pParent);
}

namespace
{
// Whether linking pChild under pParent is refused: no child, a child that is
// placed already, or one that would close a loop (the parent itself or one of
// its ancestors).
bool RefusesChild(const OvSgNode* pParent, const OvSgNode* pChild)
{
    if (!pChild || pChild->m_pParent)
        return true;
    // The walk starts at pParent itself, which catches a node added to itself. With A above B
    // above C, adding A to C climbs from C through B to A and is refused. As pChild has no parent
    // here, it can only match the top of the chain.
    for (const OvSgNode* pUp = pParent; pUp; pUp = pUp->m_pParent)
    {
        if (pUp == pChild)
            return true;
    }
    return false;
}
}  // namespace

void OvSgNode::AddChild(OvSgNode* pChild)
{
    // Refused before the temporary reference is taken, so that a refusal never
    // releases an unreferenced parent into deletion.
    if (RefusesChild(this, pChild))
        return;
    OvScopedRef hold(this);
    if (!m_pFirstChild)
    {
        SetLink(m_pFirstChild, pChild);
    }
    else
    {
        OvSgNode* pLast = m_pFirstChild;
        // The walk to the end makes each append cost as many steps as there are children;
        // AddChildFirst needs no walk.
        while (pLast->m_pNextSibling)
            pLast = pLast->m_pNextSibling;
        // With children A and B, adding C sets B's next link to C and C's previous link to B. The
        // child's own next link is not cleared, so it must arrive without following siblings.
        SetLink(pLast->m_pNextSibling, pChild);
        SetLink(pChild->m_pPrevSibling, pLast);
    }
    pChild->SetParent(this);
    pChild->m_uiLinkFlags |= OV_SG_LINKED;
}

void OvSgNode::AddChildFirst(OvSgNode* pChild)
{
    if (RefusesChild(this, pChild))
        return;
    OvScopedRef hold(this);
    if (OvSgNode* pFirst = m_pFirstChild)
    {
        // The child takes its reference to the old first child before m_pFirstChild lets go of it;
        // in the opposite order that node could lose its last reference in between.
        SetLink(pChild->m_pNextSibling, pFirst);
        SetLink(pFirst->m_pPrevSibling, pChild);
    }
    SetLink(m_pFirstChild, pChild);
    pChild->SetParent(this);
    pChild->m_uiLinkFlags |= OV_SG_LINKED;
}

void OvSgNode::InsertAfter(OvSgNode* pNode)
{
    if (!pNode || pNode == this)
        return;
    pNode->SetParent(m_pParent);
    // pNode takes hold of the following sibling before this node's link to it is overwritten,
    // which keeps that sibling alive. For a row A, B, inserting N after A gives N's next as B, A's
    // next as N, B's previous as N and N's previous as A. Unlike AddChild, nothing here checks for
    // an existing parent or a loop.
    SetLink(pNode->m_pNextSibling, m_pNextSibling);
    SetLink(m_pNextSibling, pNode);
    if (OvSgNode* pNext = pNode->m_pNextSibling)
        SetLink(pNext->m_pPrevSibling, pNode);
    SetLink(pNode->m_pPrevSibling, this);
    pNode->m_uiLinkFlags |= OV_SG_LINKED;
}

void OvSgNode::NotifySubtreeRemoving()
{
    // Children recurse, following siblings are walked in a loop, so the depth of
    // the recursion is that of the tree.
    for (OvSgNode* pNode = this; pNode; pNode = pNode->m_pNextSibling)
    {
        // The next sibling and first child are read after this call, so an override must not
        // unlink nodes: a cleared next link would end the walk early.
        pNode->OnRemovingFromTree();
        if (pNode->m_pFirstChild)
            pNode->m_pFirstChild->NotifySubtreeRemoving();
    }
}

int OvSgNode::RemoveFromTree(int bRecursive, int bNotify)
{
    if (bNotify == 1)
        OnRemovingFromTree();
    EmptyLists();
    // The parent's and siblings' links may be the last references to this node. The hold lasts
    // until the function returns, so the fields are still valid in the steps below.
    OvScopedRef hold(this);

    // The parent is told while the child is still linked, so it can still see the child's place in
    // the row.
    if (m_pParent)
        m_pParent->OnChildRemoving(this);
    // Closes the gap from both sides. Taking B out of A, B, C sets C's previous link to A and A's
    // next link to C. Taking out A instead clears B's previous link and makes B the parent's first
    // child.
    if (m_pNextSibling)
        SetLink(m_pNextSibling->m_pPrevSibling, m_pPrevSibling);
    if (m_pPrevSibling)
        SetLink(m_pPrevSibling->m_pNextSibling, m_pNextSibling);
    else if (m_pParent && m_pParent->m_pFirstChild == this)
        SetLink(m_pParent->m_pFirstChild, m_pNextSibling);
    SetLink(m_pParent, static_cast<OvSgNode*>(nullptr));
    SetLink(m_pNextSibling, static_cast<OvSgNode*>(nullptr));
    SetLink(m_pPrevSibling, static_cast<OvSgNode*>(nullptr));

    if (bRecursive)
    {
        OvSgNode* pChild = m_pFirstChild;
        while (pChild)
        {
            // Once the child is unlinked, this may be its last reference; the child is then let go
            // at the end of the pass, after its final use.
            OvScopedRef holdChild(pChild);
            // The sibling stays alive: it becomes this node's first child.
            OvSgNode* pNext = pChild->m_pNextSibling;
            pChild->RemoveFromTree(bRecursive, bNotify);
            pChild = pNext;
        }
    }
    else if (m_pFirstChild && bNotify)
    {
        // The children stay linked under this node. Starting at the first child is enough, because
        // the notification follows the siblings itself.
        m_pFirstChild->NotifySubtreeRemoving();
    }
    // Only the linked bit is cleared; the frame stamp in the higher bits stays.
    m_uiLinkFlags &= ~OV_SG_LINKED;
    return 1;
}

void OvSgNode::SetPreUpdateHook(OvNodeBase* pHook)
{
    SetLink(m_pPreUpdateHook, pHook);
}

void OvSgNode::SetPostUpdateHook(OvNodeBase* pHook)
{
    SetLink(m_pPostUpdateHook, pHook);
}

void OvSgNode::SetPreRenderHook(OvNodeBase* pHook)
{
    SetLink(m_pPreRenderHook, pHook);
}

void OvSgNode::SetPostRenderHook(OvNodeBase* pHook)
{
    SetLink(m_pPostRenderHook, pHook);
}

const OvMatrix44* OvSgNode::GetLocalMatrix()
{
    return &OvMatrix44::Identity;
}

OvSgNode* OvSgNode::FindParentOfClass(const OvSgNode* pNode, const OV_RTTI* pRecord)
{
    if (!pNode || !pRecord)
        return nullptr;
    for (OvSgNode* pUp = pNode->m_pParent; pUp; pUp = pUp->m_pParent)
    {
        if (pUp->IsKindOf(pRecord))
            return pUp;
    }
    return nullptr;
}

// --- Time ---------------------------------------------------------------------------

float OvSgNode::GetClockDeltaTime()
{
    return ClockFrameTime();
}

float OvSgNode::GetDeltaTime() const
{
    if (m_uiBaseFlags & Bnf_Paused)
        return 0.0f;
    // With a frame time of 0.02 s and a scale of 0.5 the step is 0.01 s.
    return LocalTimeScale * ClockFrameTime();
}

float OvSgNode::GetTimeFrameDeltaTime() const
{
    switch (GetTimeFrame())
    {
    case OV_TIME_FRAME_LOCAL:
        return GetDeltaTime();
    case OV_TIME_FRAME_GLOBAL:
    case OV_TIME_FRAME_GLOBAL_PLUS_LOCAL:
        // Bnf_Paused and LocalTimeScale act only through GetDeltaTime, so a paused node in these
        // frames still steps by the full frame time.
        return ClockFrameTime();
    // LocalTime is a fixed offset in these frames and adds nothing to the step. The call climbs
    // until an ancestor has a frame of another kind: under a LOCAL parent stepping by 0.01 s, this
    // node steps by 0.01 s too.
    case OV_TIME_FRAME_PARENT:
    case OV_TIME_FRAME_PARENT_PLUS_LOCAL:
        // Without a parent there is no time to follow: the node stands still.
        return m_pParent ? m_pParent->GetTimeFrameDeltaTime() : 0.0f;
    case OV_TIME_FRAME_GLOBAL_PLUS_PARENT_PLUS_LOCAL:
        // The global part advances with or without a parent.
        return ClockFrameTime();
    default:
        return 0.0f;
    }
}

float OvSgNode::GetNodeTime() const
{
    uint32_t uiSeconds = 0;
    float fFraction = 0.0f;
    // With the clock at 12 s and 0.25, LocalTime 3 and a parent time of 5, the results are LOCAL
    // 3, GLOBAL 12.25, PARENT 5, PARENT_PLUS_LOCAL 8, GLOBAL_PLUS_LOCAL 15.25 and
    // GLOBAL_PLUS_PARENT_PLUS_LOCAL 20.25. A missing parent counts as time 0.
    switch (GetTimeFrame())
    {
    case OV_TIME_FRAME_LOCAL:
        return LocalTime;
    case OV_TIME_FRAME_GLOBAL:
        ClockTime(uiSeconds, fFraction);
        // The sum has float precision: from 65536 s on, neighbouring values are 1/128 s apart, so
        // finer parts of the fraction are rounded away.
        return float(uiSeconds) + fFraction;
    case OV_TIME_FRAME_PARENT:
        return m_pParent ? m_pParent->GetNodeTime() : 0.0f;
    case OV_TIME_FRAME_PARENT_PLUS_LOCAL:
        return m_pParent ? m_pParent->GetNodeTime() + LocalTime : LocalTime;
    case OV_TIME_FRAME_GLOBAL_PLUS_LOCAL:
        ClockTime(uiSeconds, fFraction);
        return (LocalTime + fFraction) + float(uiSeconds);
    case OV_TIME_FRAME_GLOBAL_PLUS_PARENT_PLUS_LOCAL:
    {
        ClockTime(uiSeconds, fFraction);
        if (!m_pParent)
            return (LocalTime + fFraction) + float(uiSeconds);
        const float fClock = float(uiSeconds) + fFraction;
        return (fClock + LocalTime) + m_pParent->GetNodeTime();
    }
    default:
        return 0.0f;
    }
}

namespace
{
// Writes the stamp to every descendant but not to pNode, so the reference may refer to pNode's own
// TimeStamp without changing during the walk. Siblings are looped over, which keeps the recursion
// as deep as the tree.
void CopyTimeStampToChildren(OvSgNode* pNode, const OvString& stamp)
{
    for (OvSgNode* pChild = pNode->m_pFirstChild; pChild; pChild = pChild->m_pNextSibling)
    {
        pChild->TimeStamp = stamp;
        CopyTimeStampToChildren(pChild, stamp);
    }
}
}  // namespace

void OvSgNode::SetTimeStamp(const char* pcText, int bRecursive)
{
    // Only null asks for the date; an empty text is stored as given.
    if (pcText)
    {
        TimeStamp = pcText;
    }
    else
    {
        const OvApplicationInterface* pApp = OvGetApplication();
        const OvDateTime date = pApp ? pApp->GetDateTime() : OvDateTime{};
        // Fields after the year are padded to two digits, and the sub-second part keeps its
        // leading zero: five past nine and 2.25 seconds ends in 09:05:02_0.2500.
        TimeStamp.Format("%d:%.2d:%.2d_%.2d:%.2d:%.2d_%.4f", date.m_iYear, date.m_iMonth, date.m_iDay, date.m_iHour,
                         date.m_iMinute, date.m_iSecond, double(date.m_fSubSecond));
    }
    if (bRecursive)
        CopyTimeStampToChildren(this, TimeStamp);
}
