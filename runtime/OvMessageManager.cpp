/*
 * Carries messages to nodes and channels, at once or when their time comes. The send methods build
 * a message on the stack, pass it to DeliverMessage and release its references. A timed message
 * starts in AllocMessage, is filled by the caller and goes to PostMessage, which delivers it or
 * sorts it into the queue. Update later takes the due entries off, delivers or drops their
 * messages, and returns records to the pool and entries to the free list. Open must come before
 * AllocMessage, since it supplies the pool block.
 */
#include "runtime/OvMessageManager.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvMessage.h"
#include "core/OvStringArray.h"

namespace
{
[[noreturn]] void AssertFailed(const char* pcExpr, const char* pcFile, unsigned uiLine)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", pcFile, uiLine, pcExpr);
    std::abort();
}
// Active in every build, since it does not depend on NDEBUG; a failure aborts the process.
#define OV_MM_ASSERT(expr) ((expr) ? (void)0 : AssertFailed(#expr, __FILE__, __LINE__))

// Pool records hold pointers: 8-byte alignment (the allocator's exponent).
constexpr uint32_t kMessageAlignExp = 3;
constexpr uint32_t kMessageTag = 0;

OvDummyBaseClass* NewMessageManager()
{
    return new OvMessageManager;
}

// Whole seconds and fraction become one float: 12 and 0.25 give 12.25. PostMessage sorts by this
// sum, and TakeEntries compares it with now.
float DueOf(const OvMessage* pMessage)
{
    return float(pMessage->m_uiDueSeconds) + pMessage->m_fDueFraction;
}
}  // namespace

OvNodeBase* OvMessageManager::s_pInstance = nullptr;

OV_RTTI OvMessageManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvMessageManager", &OvManagerBase::s_Rtti,
                                 OvMakeClassId("OVMM"), 0, 448, &OvMessageManager::s_pInstance, &NewMessageManager);

OvMessageManager* OvMessageManager::Get()
{
    return dynamic_cast<OvMessageManager*>(s_pInstance);
}

OvMessageManager::OvMessageManager()
    : m_BaseIn(s_pInstance), m_BaseOut(s_pInstance), m_Callback(s_pInstance), m_Pool(0)
{
    SetName("OvMessageManager");
}

OvMessageManager::~OvMessageManager()
{
    // A manager destroyed without Close may still hold queued records, which must go back while
    // the block exists. DropQueue also recycles their entries, so the free list is emptied after
    // it.
    if (m_pPoolBlock)
        DropQueue();
    FreeRecycledEntries();
    delete[] m_ppQueue;
    m_ppQueue = nullptr;
    ::operator delete(m_pPoolBlock);
    m_pPoolBlock = nullptr;
}

void OvMessageManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcCategory = "Core";
}

OvNodeBase* OvMessageManager::CreateNew()
{
    return new OvMessageManager;
}

int OvMessageManager::Reset(OvMessage* pMessage)
{
    DropQueue();
    return 1;
}

void OvMessageManager::Update()
{
    DispatchDueMessages();
}

int OvMessageManager::Open()
{
    if (m_pPoolBlock)
        return 1;
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->JoinUpdateList(this);
    m_pPoolBlock = static_cast<uint8_t*>(::operator new(OV_MESSAGE_POOL_SIZE));
    m_Pool.Init(m_pPoolBlock, OV_MESSAGE_POOL_SIZE);
    OvMessageHandlerBase* apChannels[] = {&m_BaseIn, &m_BaseOut, &m_Callback};
    for (OvMessageHandlerBase* pChannel : apChannels)
    {
        // A channel listed twice would repeat its name in ListMessageHandlerNames and shift the
        // later positions that FindMessageHandler reports.
        bool bListed = false;
        for (uint32_t i = 0; i < m_MessageHandlers.GetCount(); ++i)
            bListed = bListed || m_MessageHandlers.Get(i) == pChannel;
        if (!bListed)
            m_MessageHandlers.Append(static_cast<void*>(pChannel));
    }
    return 1;
}

void OvMessageManager::Close()
{
    // The queued records live in the pool block: release what they hold before
    // the block goes, or their targets and senders would never be destroyed.
    if (m_pPoolBlock)
        DropQueue();
    ::operator delete(m_pPoolBlock);
    m_pPoolBlock = nullptr;
    GrowArrayFree(&m_MessageHandlers);
    FreeRecycledEntries();
}

int OvMessageManager::SendToManager(OvClassId cClassId, const char* pcText, uint32_t uiParam)
{
    OvApplicationInterface* pApp = OvGetApplication();
    OvManagerBase* pManager = pApp ? pApp->FindManagerOfClassId(cClassId) : nullptr;
    if (!pManager)
        return 0;
    OvMessage message;
    message.SetTarget(pManager);
    message.m_Text.AssignCString(pcText);
    message.m_uiParam = uiParam;
    DeliverMessage(&message);
    message.ReleaseNodes();
    return 1;
}

void OvMessageManager::DeliverMessage(OvMessage* pMessage)
{
    if (!pMessage)
        return;
    if (pMessage->m_pTarget)
        pMessage->m_pTarget->HandleMessage(pMessage);
    else if (pMessage->m_pHandler)
        pMessage->m_pHandler->HandleMessage(pMessage);
}

namespace
{
// The common part of SendToChannel and SendToNode: a message stamped with now.
void FillSend(OvMessage& rMessage, uint32_t uiFlag, uint16_t uiKind, uint32_t uiId, const uint32_t* puiParam)
{
    if (const OvApplicationInterface* pApp = OvGetApplication())
    {
        rMessage.m_uiDueSeconds = pApp->GetSeconds();
        rMessage.m_fDueFraction = pApp->GetSecondFraction();
    }
    // The id keeps its low 15 bits and the flag its lowest bit: id 32770 with flag 3 is sent as id
    // 2 with flag 1.
    rMessage.SetCommand(uint16_t(uiFlag & 1u), uint16_t(uiId % 32768u));
    rMessage.m_uiKind = uiKind;
    rMessage.m_uiParam = puiParam ? *puiParam : 0u;
}
}  // namespace

int OvMessageManager::SendToChannel(uint32_t uiFlag, uint16_t uiKind, uint32_t uiId, const uint32_t* puiParam,
                                    OvMessageHandlerBase* pChannel, OvNodeBase* pSender)
{
    if (!pChannel)
        return 0;
    OvMessage message;
    FillSend(message, uiFlag, uiKind, uiId, puiParam);
    message.m_pHandler = pChannel;
    message.SetSender(pSender);
    DeliverMessage(&message);
    message.ReleaseNodes();
    return 1;
}

int OvMessageManager::SendToNode(uint32_t uiFlag, uint16_t uiKind, uint32_t uiId, const uint32_t* puiParam,
                                 OvNodeBase* pTarget, OvNodeBase* pSender)
{
    if (!pTarget)
        return 0;
    OvMessage message;
    FillSend(message, uiFlag, uiKind, uiId, puiParam);
    message.SetTarget(pTarget);
    message.SetSender(pSender);
    DeliverMessage(&message);
    message.ReleaseNodes();
    return 1;
}

void OvMessageManager::PostMessage(OvMessage* pMessage)
{
    if (!pMessage)
        return;
    OV_MM_ASSERT(IsPoolRecord(pMessage));
    if (!(pMessage->m_fDueFraction < 0.0f))
    {
        const float fDue = DueOf(pMessage);
        // Only a strictly later time is queued: a message due at 5.0 when now is 5.0 goes straight
        // to delivery.
        if (fDue > GetNow())
        {
            m_QueueLock.LockWith(&OvThreadYield);
            // A recycled entry keeps its old links and due time, so all four fields are written
            // again below.
            OvMessageQueueEntry* pEntry = m_pFreeEntries;
            if (pEntry)
                m_pFreeEntries = pEntry->m_pNext;
            else
                pEntry = new OvMessageQueueEntry;
            pEntry->m_pMessage = pMessage;
            pEntry->m_pNext = nullptr;
            pEntry->m_pPrev = nullptr;
            pEntry->m_fDue = fDue;

            // Latest first: the new entry goes in front of every entry due at the
            // same time, so equal due times come out in posting order.
            int32_t iLo = -1;
            // Binary search: entries up to iLo are due later than fDue, entries from iHi on are
            // due at the same time or earlier, and iHi ends as the insertion index. With the queue
            // 9, 5, 5, 2 and fDue 5, iMid 1 moves iHi to 1, then iMid 0 moves iLo to 0, so the new
            // entry lands at index 1, before both older fives.
            int32_t iHi = m_iQueueCount;
            while (iHi - iLo > 1)
            {
                const int32_t iMid = (iLo + iHi) >> 1;
                if (fDue < m_ppQueue[iMid]->m_fDue)
                    iLo = iMid;
                else
                    iHi = iMid;
            }
            // The array grows by one slot at each new peak and does not shrink before destruction,
            // so a queue below its old peak needs no new array.
            if (m_iQueueCount == m_iQueueCapacity)
            {
                OvMessageQueueEntry** ppGrown = new OvMessageQueueEntry*[size_t(m_iQueueCount) + 1]();
                for (int32_t i = 0; i < m_iQueueCount; ++i)
                    ppGrown[i] = m_ppQueue[i];
                delete[] m_ppQueue;
                m_ppQueue = ppGrown;
                m_iQueueCapacity = m_iQueueCount + 1;
            }
            // Shifts from the end down, so each entry is copied right before its own slot is
            // overwritten.
            for (int32_t i = m_iQueueCount; i > iHi; --i)
                m_ppQueue[i] = m_ppQueue[i - 1];
            m_ppQueue[iHi] = pEntry;
            ++m_iQueueCount;
            m_QueueLock.Unlock();
            return;
        }
    }
    // Delivered outside the queue lock, so the receiver may post in turn.
    DeliverMessage(pMessage);
    // The manager owns the record even when it was not queued, so the caller must not touch it
    // after PostMessage.
    ReturnToPool(pMessage);
}

void OvMessageManager::DispatchDueMessages()
{
    // Now is read once and the due entries leave the queue together. A handler that posts a later
    // message during the loop changes the queue, not this chain.
    OvMessageQueueEntry* pChain = TakeEntries(true, GetNow());
    for (OvMessageQueueEntry* pEntry = pChain; pEntry; pEntry = pEntry->m_pNext)
    {
        OvMessage* pMessage = pEntry->m_pMessage;
        pEntry->m_pMessage = nullptr;
        if (!pMessage->m_pSender || pMessage->m_pSender->FilterMessage(pMessage) == 1)
            DeliverMessage(pMessage);
        ReturnToPool(pMessage);
    }
    // The entries may be reused only from here on. Recycled inside the loop, one could be taken by
    // a handler's PostMessage, which would overwrite the m_pNext the loop follows.
    RecycleEntries(pChain);
}

OvMessage* OvMessageManager::AllocMessage()
{
    if (!m_pPoolBlock)
        return nullptr;
    void* pMemory = m_Pool.Alloc(kMessageTag, sizeof(OvMessage), kMessageAlignExp, nullptr);
    return pMemory ? new (pMemory) OvMessage : nullptr;
}

void OvMessageManager::FreeMessage(OvMessage* pMessage)
{
    if (!pMessage)
        return;
    OV_MM_ASSERT(IsPoolRecord(pMessage));
    ReturnToPool(pMessage);
}

float OvMessageManager::GetQueuedDue(int32_t i) const
{
    OV_MM_ASSERT(i >= 0 && i < m_iQueueCount);
    return m_ppQueue[i]->m_fDue;
}

const OvMessage* OvMessageManager::GetQueuedMessage(int32_t i) const
{
    OV_MM_ASSERT(i >= 0 && i < m_iQueueCount);
    return m_ppQueue[i]->m_pMessage;
}

float OvMessageManager::GetNow()
{
    const OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return 0.0f;
    return float(pApp->GetSeconds()) + pApp->GetSecondFraction();
}

OvMessageQueueEntry* OvMessageManager::TakeEntries(bool bOnlyDue, float fNow)
{
    OvMessageQueueEntry* pHead = nullptr;
    OvMessageQueueEntry* pTail = nullptr;
    m_QueueLock.LockWith(&OvThreadYield);
    // The earliest entry is last in the array, so taking from the end gives due order, and the
    // first entry not yet due ends the search. With 9, 5, 2 and now 5, the chain is 2, 5 and the
    // entry due at 9 stays.
    while (m_iQueueCount > 0)
    {
        OvMessageQueueEntry* pEntry = m_ppQueue[m_iQueueCount - 1];
        if (bOnlyDue && !(DueOf(pEntry->m_pMessage) <= fNow))
            break;
        m_ppQueue[--m_iQueueCount] = nullptr;
        pEntry->m_pNext = nullptr;
        pEntry->m_pPrev = pTail;
        if (pTail)
            pTail->m_pNext = pEntry;
        else
            pHead = pEntry;
        pTail = pEntry;
    }
    m_QueueLock.Unlock();
    return pHead;
}

void OvMessageManager::RecycleEntries(OvMessageQueueEntry* pChain)
{
    if (!pChain)
        return;
    // The chain still belongs to the caller alone, so its tail is found before locking, and the
    // lock covers just the two pointer writes that splice it in.
    OvMessageQueueEntry* pTail = pChain;
    while (pTail->m_pNext)
        pTail = pTail->m_pNext;
    m_QueueLock.LockWith(&OvThreadYield);
    pTail->m_pNext = m_pFreeEntries;
    m_pFreeEntries = pChain;
    m_QueueLock.Unlock();
}

void OvMessageManager::ReturnToPool(OvMessage* pMessage)
{
    // References and text are let go while the record is still a live object; Free comes last
    // because it gives the bytes away.
    pMessage->ReleaseNodes();
    pMessage->m_Text.Release();
    pMessage->m_pHandler = nullptr;
    pMessage->~OvMessage();
    m_Pool.Free(kMessageTag, pMessage);
}

void OvMessageManager::DropQueue()
{
    // Everything is taken, so the time passed here is not compared. With an empty queue the chain
    // is null and the rest does nothing.
    OvMessageQueueEntry* pChain = TakeEntries(false, 0.0f);
    for (OvMessageQueueEntry* pEntry = pChain; pEntry; pEntry = pEntry->m_pNext)
    {
        ReturnToPool(pEntry->m_pMessage);
        pEntry->m_pMessage = nullptr;
    }
    RecycleEntries(pChain);
}

void OvMessageManager::FreeRecycledEntries()
{
    m_QueueLock.LockWith(&OvThreadYield);
    OvMessageQueueEntry* pEntry = m_pFreeEntries;
    // Detaching the whole list under the lock lets the deletes run outside it, where other threads
    // need not wait for them.
    m_pFreeEntries = nullptr;
    m_QueueLock.Unlock();
    while (pEntry)
    {
        OvMessageQueueEntry* pNext = pEntry->m_pNext;
        delete pEntry;
        pEntry = pNext;
    }
}

bool OvMessageManager::IsPoolRecord(const OvMessage* pMessage) const
{
    const uint8_t* pcByte = reinterpret_cast<const uint8_t*>(pMessage);
    // The whole record must lie in the block, so it starts no later than offset 10,240 minus its
    // size. Without a block, no pointer passes.
    return m_pPoolBlock && pcByte >= m_pPoolBlock && pcByte + sizeof(OvMessage) <= m_pPoolBlock + OV_MESSAGE_POOL_SIZE;
}

void DeliverMessageNow(OvMessage* pMessage)
{
    if (OvMessageManager* pManager = OvMessageManager::Get())
        pManager->DeliverMessage(pMessage);
}

OvMessageHandlerBase* FindMessageHandler(const char* pcName, int32_t* piIndex)
{
    const OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp || !pcName)
        return nullptr;
    int32_t iIndex = 0;
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        // iIndex runs on across managers and counts null slots too: after a manager with three
        // slots, the next manager's first channel has position 3.
        for (uint32_t i = 0; i < pManager->m_MessageHandlers.GetCount(); ++i, ++iIndex)
        {
            OvMessageHandlerBase* pChannel = static_cast<OvMessageHandlerBase*>(pManager->m_MessageHandlers.Get(i));
            if (pChannel && pChannel->m_Name.IsEqualCString(pcName))
            {
                if (piIndex)
                    *piIndex = iIndex;
                return pChannel;
            }
        }
    }
    return nullptr;
}

void ListMessageHandlerNames(OvStringArray& rList)
{
    const OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return;
    for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
    {
        for (uint32_t i = 0; i < pManager->m_MessageHandlers.GetCount(); ++i)
        {
            // Null slots add no name, so a place in rList equals the position from
            // FindMessageHandler only if rList began empty and no earlier slot was null.
            if (const auto* pChannel = static_cast<const OvMessageHandlerBase*>(pManager->m_MessageHandlers.Get(i)))
                rList.Add(pChannel->m_Name);
        }
    }
}
