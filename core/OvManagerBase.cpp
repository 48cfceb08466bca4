/*
 * Keeps definitions and instances in two doubly linked lists threaded through the nodes' own link
 * fields, plus an array of class records. The lists hold no references: a node enters with
 * Bnf_Managed set, and RemoveNode takes it out once its count is zero and passes it to deferred
 * deletion. Searches by name, id, tag or text share two templates that walk a list under m_Lock
 * and differ only in the match test and in how they treat dying nodes. Routines ending in Unlocked
 * expect the caller to hold m_Lock already.
 */
#include "core/OvManagerBase.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvDefNode.h"
#include "core/OvSgNode.h"

// The last argument is null where the records of creatable classes pass OvNewObject, so this
// record offers no function that makes an instance.
OV_RTTI OvManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvManagerBase", &OvNodeBase::s_Rtti, OvMakeClassId("OVMB"), 0,
                              192, nullptr, nullptr);

namespace
{
char LowerAscii(char c)
{
    // Only A to Z change, whatever the locale; bytes outside that range compare as they are.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualNoCase(const char* pcA, const char* pcB)
{
    for (; *pcA && *pcB; ++pcA, ++pcB)
    {
        if (LowerAscii(*pcA) != LowerAscii(*pcB))
            return false;
    }
    // The loop ends at the first terminator, so this is true only when both strings end together:
    // "ab" against "abc" compares the terminator with 'c' and fails.
    return *pcA == *pcB;
}

bool EqualExact(const char* pcA, const char* pcB)
{
    for (; *pcA && *pcB; ++pcA, ++pcB)
    {
        if (*pcA != *pcB)
            return false;
    }
    return *pcA == *pcB;
}

// Delete pending, or nobody holds it: searches leave such nodes out.
bool IsGone(const OvNodeBase* pNode)
{
    return pNode->IsDeletePending() || pNode->GetRefCount() == 0;
}

OvDefNode* NextDef(OvDefNode* pNode)
{
    return pNode->m_pNextDef;
}

OvSgNode* NextSg(OvSgNode* pNode)
{
    return pNode->m_pNextInstance;
}

// What a single-result search does with a match that is delete pending or
// unreferenced.
enum class GoneMatch
{
    Skip,     // the walk goes on
    EndNull,  // the search ends with no result
    Return,   // returned like any other
};

// Walks a list under the lock. No reference is taken while walking; the result's
// reference is taken before the lock is let go, so nothing is ever released
// under it (a release can reach RemoveNode, which takes the same lock).
template <class T, class Pred>
T* FindUnderLock(OvSpinLock& rLock, T* const& rpHead, T* (*pNext)(T*), GoneMatch eGone, Pred match)
{
    OvSpinLockGuard guard(rLock);
    // The head comes in as a reference to the member, so it is read here, after the lock is taken.
    // Passed by value it could be stale by the time the walk starts.
    for (T* pNode = rpHead; pNode; pNode = pNext(pNode))
    {
        if (!match(pNode))
            continue;
        // Suppose two nodes match and the front one is delete pending. Skip returns the second,
        // EndNull returns null although a live match follows, and Return hands out the pending
        // one.
        if (eGone != GoneMatch::Return && IsGone(pNode))
        {
            if (eGone == GoneMatch::EndNull)
                return nullptr;
            continue;
        }
        pNode->AddRef();
        return pNode;
    }
    return nullptr;
}

// Empties the array and fills it, under the lock, with the live nodes that match.
template <class T, class Pred>
int32_t CollectUnderLock(OvSpinLock& rLock, T* const& rpHead, T* (*pNext)(T*), OvPtrArray* pArray, Pred match)
{
    OvSpinLockGuard guard(rLock);
    // The old contents and storage go even when nothing matches. The entries added below carry no
    // references, unlike the result of a single search, so the caller must not release them.
    GrowArrayFree(pArray);
    for (T* pNode = rpHead; pNode; pNode = pNext(pNode))
    {
        if (!IsGone(pNode) && match(pNode))
            pArray->Append(static_cast<void*>(pNode));
    }
    return int32_t(pArray->GetCount());
}

// The node's class is a kind of the record and the object really is a T.
template <class T>
T* AsKindOf(OvNodeBase* pNode, const OV_RTTI* pRecord)
{
    if (!pNode || !pNode->IsKindOf(pRecord))
        return nullptr;
    return dynamic_cast<T*>(pNode);
}

// Hands an unlisted, unreferenced node on to deferred deletion. Called after the
// list lock is let go: the application's list takes its own lock, and without an
// application the node is destroyed at once, which may release other nodes.
void DeferOrDestroy(OvNodeBase* pNode)
{
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->DeferDelete(pNode);
    else
        pNode->Destroy();
}
}  // namespace

OvManagerBase::OvManagerBase()
{
    GrowArrayInit(&m_MessageHandlers);
    GrowArrayInit(&m_Classes);
    // Clears this flag for every manager at construction; a derived manager that wants it must set
    // it again in its own constructor.
    m_uiBaseFlags &= ~Bnf_ActiveDebugRender;
}

OvManagerBase::~OvManagerBase()
{
    GrowArrayFree(&m_Classes);
    GrowArrayFree(&m_MessageHandlers);
}

void OvManagerBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Core";
}

void OvManagerBase::DeleteRuntimeData()
{
    // Only the array of pointers is freed; the class records themselves are left alone.
    GrowArrayFree(&m_Classes);
    // The forgotten nodes leave the manager for good: a node that still looked
    // managed would be handed back here at its last release, found in no list
    // and never freed.
    {
        OvSpinLockGuard guard(m_Lock);
        OvSgNode* pNode = m_pSgNodes;
        m_pSgNodes = nullptr;
        while (pNode)
        {
            // The next pointer is saved before the links are cleared, or the walk would stop at
            // the first node. No node is released or destroyed here, so those still referenced
            // live on outside the manager.
            OvSgNode* pNext = pNode->m_pNextInstance;
            pNode->m_pNextInstance = nullptr;
            pNode->m_pPrevInstance = nullptr;
            pNode->m_uiExtFlags &= ~Bnf_Managed;
            pNode = pNext;
        }
    }
    {
        OvSpinLockGuard guard(m_Lock);
        OvDefNode* pDef = m_pDefNodes;
        m_pDefNodes = nullptr;
        while (pDef)
        {
            OvDefNode* pNext = pDef->m_pNextDef;
            pDef->m_pNextDef = nullptr;
            pDef->m_pPrevDef = nullptr;
            pDef->m_uiExtFlags &= ~Bnf_Managed;
            pDef = pNext;
        }
    }
}

int OvManagerBase::Reset(OvMessage* pMessage)
{
    // Definitions are reset before instances. Nodes that carry Bnf_NoManagerReset are passed over.
    for (OvDefNode* pDef = m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        if (!(pDef->m_uiExtFlags & Bnf_NoManagerReset))
            pDef->Reset(nullptr);
    }
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        if (!(pNode->m_uiExtFlags & Bnf_NoManagerReset))
            pNode->Reset(nullptr);
    }
    return 1;
}

OvNodeBase* OvManagerBase::CreateNode(const char* pcName, const OV_RTTI* pRecord)
{
    if (!pRecord)
        return nullptr;
    // Works from the record's header. The new node is named and given one reference for the
    // caller, but it is not linked into a list here; that takes AddNode or AppendNode.
    OvNodeBase* pNode = CreateNodeOfClass(pRecord->GetHeader(), 1);
    if (!pNode)
        return nullptr;
    pNode->SetName(pcName ? pcName : "");
    pNode->AddRef();
    return pNode;
}

void OvManagerBase::Close()
{
    SetName(nullptr);
}

OvNodeBase* OvManagerBase::AddNode(OvNodeBase* pNode)
{
    // The definition test comes first and the instance test second; a null node or one of another
    // kind fails both and gives null. The node must not be in a list yet, since linking overwrites
    // both of its link fields.
    if (OvDefNode* pDef = AsKindOf<OvDefNode>(pNode, &OvDefNode::s_Rtti))
        return AddDefNode(pDef);
    if (OvSgNode* pSg = AsKindOf<OvSgNode>(pNode, &OvSgNode::s_Rtti))
        return AddSgNode(pSg);
    return nullptr;
}

OvNodeBase* OvManagerBase::AppendNode(OvNodeBase* pNode)
{
    if (OvDefNode* pDef = AsKindOf<OvDefNode>(pNode, &OvDefNode::s_Rtti))
        return AppendDefNode(pDef);
    if (OvSgNode* pSg = AsKindOf<OvSgNode>(pNode, &OvSgNode::s_Rtti))
        return AppendSgNode(pSg);
    return nullptr;
}

OvSgNode* OvManagerBase::AddSgNode(OvSgNode* pNode)
{
    if (!pNode)
        return nullptr;
    // The flag and the links change under one hold of the lock, so searches, which take the same
    // lock, never meet a half-linked node.
    OvSpinLockGuard guard(m_Lock);
    pNode->m_uiExtFlags |= Bnf_Managed;
    LinkSgFrontUnlocked(pNode);
    return pNode;
}

OvDefNode* OvManagerBase::AddDefNode(OvDefNode* pNode)
{
    if (!pNode)
        return nullptr;
    OvSpinLockGuard guard(m_Lock);
    pNode->m_uiExtFlags |= Bnf_Managed;
    LinkDefFrontUnlocked(pNode);
    return pNode;
}

OvSgNode* OvManagerBase::AppendSgNode(OvSgNode* pNode)
{
    if (!pNode)
        return nullptr;
    OvSpinLockGuard guard(m_Lock);
    pNode->m_uiExtFlags |= Bnf_Managed;
    // Returns the node that was last before, or null when the list was empty, and not the node
    // just added. AddSgNode returns the added node instead, so the two results are not
    // interchangeable.
    return LinkSgBackUnlocked(pNode);
}

OvDefNode* OvManagerBase::AppendDefNode(OvDefNode* pNode)
{
    if (!pNode)
        return nullptr;
    OvSpinLockGuard guard(m_Lock);
    pNode->m_uiExtFlags |= Bnf_Managed;
    return LinkDefBackUnlocked(pNode);
}

void OvManagerBase::SetRestoring(int bOn)
{
    // Only bit 0 of the argument counts: 1 and 3 set the flag, while 0 and 2 clear it. The other
    // manager flags keep their values.
    m_uiManagerFlags = (m_uiManagerFlags & ~OV_MANAGER_RESTORING) | ((bOn & 1) ? OV_MANAGER_RESTORING : 0u);
}

int32_t OvManagerBase::RemoveDefNode(OvDefNode* pNode)
{
    if (!pNode)
        return 0;
    {
        OvSpinLockGuard guard(m_Lock);
        // A node that is not listed is left untouched, so a second call for a node already taken
        // out does not queue it again.
        if (!IsDefListedUnlocked(pNode))
            return 0;
        // The count is read under the lock because a search may have found the node and taken a
        // reference before this call got the lock. Searches add their reference under the same
        // lock, so none can slip in between this test and the unlinking. A positive result means
        // the node stays listed; 0 means it was removed or was not listed.
        const int32_t iCount = pNode->GetRefCount();
        if (iCount != 0)
            return iCount;
        pNode->m_uiExtFlags &= ~Bnf_Managed;
        UnlinkDefUnlocked(pNode);
    }
    DeferOrDestroy(pNode);
    return 0;
}

int32_t OvManagerBase::RemoveSgNode(OvSgNode* pNode)
{
    if (!pNode)
        return 0;
    {
        OvSpinLockGuard guard(m_Lock);
        if (!IsSgListedUnlocked(pNode))
            return 0;
        const int32_t iCount = pNode->GetRefCount();
        if (iCount != 0)
            return iCount;
        pNode->m_uiExtFlags &= ~Bnf_Managed;
        UnlinkSgUnlocked(pNode);
    }
    DeferOrDestroy(pNode);
    return 0;
}

int32_t OvManagerBase::RemoveNode(OvNodeBase* pNode)
{
    if (!pNode)
        return 0;
    // Sorts by kind as AddNode does, so a node is looked for in the list that AddNode would have
    // put it in.
    if (OvDefNode* pDef = AsKindOf<OvDefNode>(pNode, &OvDefNode::s_Rtti))
        return RemoveDefNode(pDef);
    if (OvSgNode* pSg = AsKindOf<OvSgNode>(pNode, &OvSgNode::s_Rtti))
        return RemoveSgNode(pSg);
    // Neither a definition nor an instance: it was never in a list.
    DeferOrDestroy(pNode);
    return 0;
}

void OvManagerBase::MoveDefNode(OvNodeBase* pAfter, OvDefNode* pNode)
{
    if (!pNode || pAfter == pNode)
        return;  // behind itself: nothing to move
    // One hold of the lock for the whole move, so no search sees the definition
    // missing halfway; only the unlocked link routines run under it.
    OvSpinLockGuard guard(m_Lock);
    UnlinkDefUnlocked(pNode);
    pNode->m_uiExtFlags &= ~Bnf_Managed;
    // A null pAfter puts the definition at the front. A manager as pAfter puts it at the end that
    // AppendsInFront chooses, and a definition puts it directly behind that one.
    if (!pAfter)
    {
        pNode->m_uiExtFlags |= Bnf_Managed;
        LinkDefFrontUnlocked(pNode);
    }
    else if (OV_RTTI::IsKindOfByName(pAfter->GetRtti(), "OvManagerBase"))
    {
        pNode->m_uiExtFlags |= Bnf_Managed;
        if (AppendsInFront())
            LinkDefFrontUnlocked(pNode);
        else
            LinkDefBackUnlocked(pNode);
    }
    else if (OV_RTTI::IsKindOfByName(pAfter->GetRtti(), "OvDefNode"))
    {
        OvDefNode* pPrev = dynamic_cast<OvDefNode*>(pAfter);
        if (!pPrev)
            return;
        pNode->m_pPrevDef = pPrev;
        // The successor is copied before pPrev's link is overwritten, or the rest of the list
        // would be lost. With A, B, C and C moved behind A, unlinking leaves A, B; C then takes B
        // as its successor and the list reads A, C, B.
        pNode->m_pNextDef = pPrev->m_pNextDef;
        if (pPrev->m_pNextDef)
            pPrev->m_pNextDef->m_pPrevDef = pNode;
        pPrev->m_pNextDef = pNode;
        pNode->m_uiExtFlags |= Bnf_Managed;
    }
}

OvDefNode* OvManagerBase::FindDefNodeByShortName(const char* pcName)
{
    if (!pcName)
        return nullptr;
    // Definitions match without regard to case, whereas FindSgNodeByShortName compares instances
    // exactly. The result carries a reference that the caller must release.
    return FindUnderLock(m_Lock, m_pDefNodes, &NextDef, GoneMatch::Skip, [pcName](OvDefNode* pNode) {
        return EqualNoCase(GetShortName(pNode->GetNameOrDefault()), pcName);
    });
}

OvSgNode* OvManagerBase::FindSgNodeByShortName(const char* pcName)
{
    if (!pcName)
        return nullptr;
    return FindUnderLock(m_Lock, m_pSgNodes, &NextSg, GoneMatch::Skip, [pcName](OvSgNode* pNode) {
        return EqualExact(GetShortName(pNode->GetNameOrDefault()), pcName);
    });
}

int32_t OvManagerBase::CollectSgNodesOfClass(const OV_RTTI* pRecord, OvPtrArray* pArray)
{
    if (!pArray)
        return 0;
    // Only the count is reset, so the array's storage is reused; the tag and partial-name
    // collectors free it instead. The collected pointers carry no references.
    pArray->m_uiCount = 0;
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
        if (!IsGone(pNode) && pNode->IsKindOf(pRecord))
            pArray->Append(static_cast<void*>(pNode));
    }
    return int32_t(pArray->GetCount());
}

OvDefNode* OvManagerBase::FindDefNodeById(uint32_t uiId)
{
    // A match is returned even when it is delete pending or unreferenced, so the caller has to
    // allow for such a node.
    return FindUnderLock(m_Lock, m_pDefNodes, &NextDef, GoneMatch::Return,
                         [uiId](OvDefNode* pNode) { return pNode->m_uiId == uiId; });
}

OvDefNode* OvManagerBase::FindDefNodeByName(const char* pcName)
{
    if (!pcName)
        return nullptr;
    return FindUnderLock(m_Lock, m_pDefNodes, &NextDef, GoneMatch::Skip,
                         [pcName](OvDefNode* pNode) { return EqualNoCase(pNode->GetNameOrDefault(), pcName); });
}

int32_t OvManagerBase::CollectDefNodesByTag(const char* pcTag, OvPtrArray* pArray)
{
    if (!pcTag || !pArray)
        return 0;
    return CollectUnderLock(m_Lock, m_pDefNodes, &NextDef, pArray,
                            [pcTag](OvDefNode* pNode) { return EqualNoCase(pNode->GetTagOrDefault(), pcTag); });
}

int32_t OvManagerBase::CollectDefNodesByPartialName(const char* pcText, OvPtrArray* pArray)
{
    if (!pcText || !pArray)
        return 0;
    return CollectUnderLock(m_Lock, m_pDefNodes, &NextDef, pArray,
                            [pcText](OvDefNode* pNode) { return ContainsNoCase(pNode->GetNameOrDefault(), pcText); });
}

int32_t OvManagerBase::CollectDefNodesByPartialShortName(const char* pcText, OvPtrArray* pArray)
{
    if (!pcText || !pArray)
        return 0;
    return CollectUnderLock(m_Lock, m_pDefNodes, &NextDef, pArray, [pcText](OvDefNode* pNode) {
        return ContainsNoCase(GetShortName(pNode->GetNameOrDefault()), pcText);
    });
}

OvSgNode* OvManagerBase::FindSgNodeById(uint32_t uiId)
{
    // Unlike FindDefNodeById, a dying match ends the search with null, and a later instance with
    // the same id is not considered.
    return FindUnderLock(m_Lock, m_pSgNodes, &NextSg, GoneMatch::EndNull,
                         [uiId](OvSgNode* pNode) { return pNode->m_uiId == uiId; });
}

OvSgNode* OvManagerBase::FindSgNodeByName(const char* pcName)
{
    if (!pcName)
        return nullptr;
    return FindUnderLock(m_Lock, m_pSgNodes, &NextSg, GoneMatch::EndNull,
                         [pcName](OvSgNode* pNode) { return EqualNoCase(pNode->GetNameOrDefault(), pcName); });
}

int32_t OvManagerBase::CollectSgNodesByTag(const char* pcTag, OvPtrArray* pArray)
{
    if (!pcTag || !pArray)
        return 0;
    return CollectUnderLock(m_Lock, m_pSgNodes, &NextSg, pArray,
                            [pcTag](OvSgNode* pNode) { return EqualNoCase(pNode->GetTagOrDefault(), pcTag); });
}

OvSgNode* OvManagerBase::FindSgNodeByTag(const char* pcTag)
{
    if (!pcTag)
        return nullptr;
    return FindUnderLock(m_Lock, m_pSgNodes, &NextSg, GoneMatch::EndNull,
                         [pcTag](OvSgNode* pNode) { return EqualNoCase(pNode->GetTagOrDefault(), pcTag); });
}

int OvManagerBase::ValidateNodes()
{
    for (OvDefNode* pDef = m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
    }
    for (OvSgNode* pNode = m_pSgNodes; pNode; pNode = pNode->m_pNextInstance)
    {
    }
    return 1;
}

OvDefNode* OvManagerBase::FindDefNodeByPartialName(const char* pcText, int iFlag)
{
    if (!pcText)
        return nullptr;
    // An empty text finds nothing, because ContainsNoCase rejects it. Of several matches the one
    // nearest the front of the list wins.
    return FindUnderLock(m_Lock, m_pDefNodes, &NextDef, GoneMatch::Skip,
                         [pcText](OvDefNode* pNode) { return ContainsNoCase(pNode->GetNameOrDefault(), pcText); });
}

OvSgNode* OvManagerBase::FindSgNodeByPartialName(const char* pcText, int iFlag)
{
    if (!pcText)
        return nullptr;
    return FindUnderLock(m_Lock, m_pSgNodes, &NextSg, GoneMatch::Skip,
                         [pcText](OvSgNode* pNode) { return ContainsNoCase(pNode->GetNameOrDefault(), pcText); });
}

OV_RTTI* OvManagerBase::FindClassOfId(OvClassId cClassId) const
{
    for (uint32_t i = 0; i < m_Classes.GetCount(); ++i)
    {
        // Entries are tried in the order they were added, so of two records with one id the
        // earlier is returned.
        OV_RTTI* pRecord = static_cast<OV_RTTI*>(m_Classes.Get(i));
        if (pRecord && pRecord->GetClassId() == cClassId)
            return pRecord;
    }
    return nullptr;
}

void OvManagerBase::AddClass(OV_RTTI* pRecord)
{
    if (!pRecord)
        return;
    for (uint32_t i = 0; i < m_Classes.GetCount(); ++i)
    {
        // Duplicates are recognised by address, not by class id: two different records with the
        // same id both stay in the array.
        if (m_Classes.Get(i) == pRecord)
            return;
    }
    m_Classes.Append(static_cast<void*>(pRecord));
}

OvManagerBase* OvManagerBase::GetManagerOf(const OvNodeBase* pNode)
{
    return pNode ? dynamic_cast<OvManagerBase*>(pNode->GetManager()) : nullptr;
}

const char* OvManagerBase::GetShortName(const char* pcName)
{
    if (!pcName)
        return nullptr;
    size_t uiLength = 0;
    while (pcName[uiLength])
        ++uiLength;
    // From the last character back to the second: a leading separator is part
    // of the name.
    for (size_t i = uiLength; i > 1; --i)
    {
        // For "a|b" the scan passes 'b', meets '|' and returns "b". "/b" has its only separator in
        // front and comes back whole, while "ab/" gives an empty string. The result points into
        // the caller's string, so it lives only as long as that does.
        const char c = pcName[i - 1];
        if (c == '|' || c == '\\' || c == '/')
            return pcName + i;
    }
    return pcName;
}

bool OvManagerBase::ContainsNoCase(const char* pcName, const char* pcText)
{
    if (!pcName || !pcText || !*pcText)
        return false;
    for (const char* pcStart = pcName; *pcStart; ++pcStart)
    {
        const char* pcA = pcStart;
        const char* pcB = pcText;
        while (*pcA && *pcB && LowerAscii(*pcA) == LowerAscii(*pcB))
        {
            ++pcA;
            ++pcB;
        }
        // The text is tested for its end first, so a match that finishes exactly at the end of the
        // name counts: "cd" is found in "abCD". Swapping the two tests would lose it.
        if (!*pcB)
            return true;
        if (!*pcA)
            return false;  // the rest of the name is shorter than the text
    }
    return false;
}

void OvManagerBase::LinkDefFrontUnlocked(OvDefNode* pNode)
{
    // Takes constant time. The old head, if there is one, must point back to the new node, or
    // unlinking that old head later would go wrong.
    pNode->m_pPrevDef = nullptr;
    pNode->m_pNextDef = m_pDefNodes;
    if (m_pDefNodes)
        m_pDefNodes->m_pPrevDef = pNode;
    m_pDefNodes = pNode;
}

OvDefNode* OvManagerBase::LinkDefBackUnlocked(OvDefNode* pNode)
{
    pNode->m_pNextDef = nullptr;
    if (!m_pDefNodes)
    {
        pNode->m_pPrevDef = nullptr;
        m_pDefNodes = pNode;
        return nullptr;
    }
    // No tail pointer is kept, so each append walks the whole list; adding many nodes this way
    // costs far more than adding them in front.
    OvDefNode* pLast = m_pDefNodes;
    while (pLast->m_pNextDef)
        pLast = pLast->m_pNextDef;
    pLast->m_pNextDef = pNode;
    pNode->m_pPrevDef = pLast;
    return pLast;
}

void OvManagerBase::LinkSgFrontUnlocked(OvSgNode* pNode)
{
    pNode->m_pPrevInstance = nullptr;
    pNode->m_pNextInstance = m_pSgNodes;
    if (m_pSgNodes)
        m_pSgNodes->m_pPrevInstance = pNode;
    m_pSgNodes = pNode;
}

OvSgNode* OvManagerBase::LinkSgBackUnlocked(OvSgNode* pNode)
{
    pNode->m_pNextInstance = nullptr;
    if (!m_pSgNodes)
    {
        pNode->m_pPrevInstance = nullptr;
        m_pSgNodes = pNode;
        return nullptr;
    }
    OvSgNode* pLast = m_pSgNodes;
    while (pLast->m_pNextInstance)
        pLast = pLast->m_pNextInstance;
    pLast->m_pNextInstance = pNode;
    pNode->m_pPrevInstance = pLast;
    return pLast;
}

bool OvManagerBase::IsDefListedUnlocked(const OvDefNode* pNode) const
{
    // A sole entry has no neighbours, so only the comparison with the head recognises it. This
    // relies on unlinking to null both link fields.
    return pNode->m_pNextDef || pNode->m_pPrevDef || m_pDefNodes == pNode;
}

bool OvManagerBase::IsSgListedUnlocked(const OvSgNode* pNode) const
{
    return pNode->m_pNextInstance || pNode->m_pPrevInstance || m_pSgNodes == pNode;
}

void OvManagerBase::UnlinkDefUnlocked(OvDefNode* pNode)
{
    // With A, B, C and B taken out, A's next becomes C and C's previous becomes A. For a node in
    // no list, neither the head nor any neighbour changes.
    if (pNode->m_pPrevDef)
        pNode->m_pPrevDef->m_pNextDef = pNode->m_pNextDef;
    else if (m_pDefNodes == pNode)
        m_pDefNodes = pNode->m_pNextDef;  // only the head hands the head on
    if (pNode->m_pNextDef)
        pNode->m_pNextDef->m_pPrevDef = pNode->m_pPrevDef;
    pNode->m_pNextDef = nullptr;
    pNode->m_pPrevDef = nullptr;
}

void OvManagerBase::UnlinkSgUnlocked(OvSgNode* pNode)
{
    if (pNode->m_pPrevInstance)
        pNode->m_pPrevInstance->m_pNextInstance = pNode->m_pNextInstance;
    else if (m_pSgNodes == pNode)
        m_pSgNodes = pNode->m_pNextInstance;
    if (pNode->m_pNextInstance)
        pNode->m_pNextInstance->m_pPrevInstance = pNode->m_pPrevInstance;
    // Cleared links are what IsSgListedUnlocked reads as not listed, so leaving them set would
    // make a removed node look present.
    pNode->m_pNextInstance = nullptr;
    pNode->m_pPrevInstance = nullptr;
}

OV_RTTI* BindLoadedObjectClass(OvClassId cClassId, uint32_t uiObjectSize)
{
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return nullptr;
    // The first manager in list order that lists the id decides, and in it the
    // first record with the id: a later record of the same id never gets a say.
    OvManagerBase* pManager = pApp->FindManagerOfClassId(cClassId);
    if (!pManager)
        return nullptr;
    OV_RTTI* pRecord = pManager->FindClassOfId(cClassId);
    // The stored size must equal the record's exactly, neither smaller nor larger. A mismatch
    // gives null just as an unknown id does, so the caller cannot tell the two apart.
    if (!pRecord || pRecord->GetHeader()->m_uiObjectSize != uiObjectSize)
        return nullptr;
    return pRecord;
}
