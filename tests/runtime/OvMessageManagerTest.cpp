// Message manager: the due-time queue and its order, immediate delivery, the
// sender's filter, reset and close, the pool, the send operations, the three
// basic channels and the channel registry, and posting from handlers and from
// other threads.
#include "runtime/OvMessageManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvMessage.h"
#include "core/OvStringArray.h"
#include "core/OvTestApplication.h"

namespace
{
// The test application with an injected clock (atomic, so poster threads may
// read it), a manager list and a recording update list.
class MessageTestApplication : public OvTestApplication
{
public:
    uint32_t GetSeconds() const override { return m_uiNowSeconds.load(); }
    float GetSecondFraction() const override { return m_fNowFraction.load(); }
    void SetNow(uint32_t uiSeconds, float fFraction)
    {
        // Two separate stores: a reader on another thread can see the new seconds with the old
        // fraction. The threaded test keeps the fraction at 0, so there the pair stays consistent.
        m_uiNowSeconds.store(uiSeconds);
        m_fNowFraction.store(fFraction);
    }

    OvManagerBase* GetFirstManager() const override { return m_pFirstManager; }
    // Each join is kept, repeats included, so a test can see whether a second Open joins again.
    void JoinUpdateList(OvManagerBase* pManager) override { m_UpdateList.push_back(pManager); }
    OvManagerBase* FindManagerOfClassId(OvClassId cClassId) override
    {
        auto it = m_ManagersById.find(cClassId);
        return it == m_ManagersById.end() ? nullptr : it->second;
    }

    std::atomic<uint32_t> m_uiNowSeconds{0};
    std::atomic<float> m_fNowFraction{0.0f};
    // Head of the list that the channel registry walks through m_pNextManager. The registry test
    // puts two other managers in front of the message manager.
    OvManagerBase* m_pFirstManager = nullptr;
    std::vector<OvManagerBase*> m_UpdateList;
    std::map<OvClassId, OvManagerBase*> m_ManagersById;
};

// A node that logs what reaches it. Trigger, StopTrigger and Reset only count,
// so the base flags change only through the channels' masks.
class RecordingNode : public OvNodeBase
{
public:
    RecordingNode(std::vector<std::string>* pLog, const char* pcName) : m_pLog(pLog) { SetName(pcName); }

    // Logs first, then runs the test's hook, then hands the message to the base, which applies
    // channels and flag masks. Because of this order a delivery is logged ahead of anything its
    // hook posts.
    void HandleMessage(OvMessage* pMessage) override
    {
        m_pLog->push_back(std::string(GetName()) + ":" + pMessage->m_Text.GetCString());
        m_Params.push_back(pMessage->m_uiParam);
        m_Commands.push_back(pMessage->m_uiCommand);
        m_Kinds.push_back(pMessage->m_uiKind);
        if (m_pOnMessage)
            m_pOnMessage(pMessage);
        OvNodeBase::HandleMessage(pMessage);
    }
    // Asked of a message's sender, not of its target. The default of 1 lets the message through.
    int FilterMessage(OvMessage* pMessage) override { return m_iFilter; }
    int Trigger(OvMessage* pMessage) override { return ++m_iTriggers; }
    int StopTrigger(OvMessage* pMessage) override { return ++m_iStopTriggers; }
    int Reset(OvMessage* pMessage) override { return ++m_iResets; }

    // Shared by the nodes of a fixture, so it shows the order of deliveries across nodes, while
    // the vectors below belong to one node.
    std::vector<std::string>* m_pLog;
    std::vector<uint32_t> m_Params;
    std::vector<uint16_t> m_Commands;
    std::vector<uint16_t> m_Kinds;
    std::function<void(OvMessage*)> m_pOnMessage;
    int m_iFilter = 1;
    int m_iTriggers = 0;
    int m_iStopTriggers = 0;
    int m_iResets = 0;
};

// A channel that only records. Texts and numbers are copied because a pool record is reused after
// delivery; the sender pointers carry no reference and serve for comparison only.
class RecordingChannel : public OvMessageHandlerBase
{
public:
    explicit RecordingChannel(const char* pcName) { m_Name = pcName; }
    void HandleMessage(OvMessage* pMessage) override
    {
        m_Texts.push_back(pMessage->m_Text.GetCString());
        m_Params.push_back(pMessage->m_uiParam);
        m_Commands.push_back(pMessage->m_uiCommand);
        m_Senders.push_back(pMessage->m_pSender);
    }
    std::vector<std::string> m_Texts;
    std::vector<uint32_t> m_Params;
    std::vector<uint16_t> m_Commands;
    std::vector<OvNodeBase*> m_Senders;
};

// Adds nothing to the base: its channel list and its next pointer are enough to take a place in
// the manager list.
class StandInManager : public OvManagerBase
{
};

class OvMessageManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_Manager.Open(), 1);
        m_App.m_pFirstManager = &m_Manager;
    }
    void TearDown() override
    {
        // Close comes first, so the references of records still queued are dropped while the nodes
        // are held here. One test has closed the manager already, so Close must bear a second
        // call.
        m_Manager.Close();
        for (RecordingNode* pNode : m_Nodes)
            OvNodeBase::Release(pNode);
        m_App.FlushDeferred();
    }

    // A node the test holds one reference on until the end.
    RecordingNode* MakeNode(const char* pcName)
    {
        // With the AddRef a node that no message refers to has a count of 1, the value the tests
        // compare against. Each record naming it as target or sender adds one.
        RecordingNode* pNode = new RecordingNode(&m_Log, pcName);
        pNode->AddRef();
        m_Nodes.push_back(pNode);
        return pNode;
    }

    // A pool message for pTarget, due at seconds + fraction, with a text to tell it by.
    OvMessage* MakeMessage(OvNodeBase* pTarget, uint32_t uiSeconds, float fFraction, const char* pcText,
                           OvNodeBase* pSender = nullptr)
    {
        // The record belongs to the caller until PostMessage takes it; a test that keeps it must
        // give it back. Target and sender gain a reference that lasts until the record is
        // delivered or dropped. The check is an EXPECT because an ASSERT cannot stand in a
        // function that returns a value.
        OvMessage* pMessage = m_Manager.AllocMessage();
        EXPECT_NE(pMessage, nullptr);
        pMessage->SetTarget(pTarget);
        pMessage->SetSender(pSender);
        pMessage->m_uiDueSeconds = uiSeconds;
        pMessage->m_fDueFraction = fFraction;
        pMessage->m_Text = pcText;
        return pMessage;
    }

    // Counts the records taken from the pool and not yet given back. A queued message counts as 1,
    // so 0 after a test step shows that no record was left behind.
    uint32_t LiveRecords()
    {
        OvAllocatorStats stats{};
        m_Manager.GetPool().GetStats(stats);
        return stats.m_uiAllocations;
    }

    // Declared before the manager, so it is built first and destroyed last. The manager calls into
    // the application, for instance when Open joins the update list.
    MessageTestApplication m_App;
    OvMessageManager m_Manager;
    std::vector<RecordingNode*> m_Nodes;
    std::vector<std::string> m_Log;
};

TEST(OvMessageManagerRecordTest, ClassRecordNamesTheManagerSingleton)
{
    const OV_RTTI& record = OvMessageManager::s_Rtti;
    EXPECT_STREQ(record.GetName(), "OvMessageManager");
    EXPECT_EQ(record.GetClassId(), OvMakeClassId("OVMM"));
    EXPECT_EQ(record.GetParent(), &OvManagerBase::s_Rtti);
    EXPECT_EQ(record.GetKind(), OV_CLASS_KIND_MANAGER);
    EXPECT_EQ(record.GetManagerSlot(), &OvMessageManager::s_pInstance);
    EXPECT_EQ(record.GetHeader()->m_uiObjectSize, 448u);

    OvMessageManager manager;
    EXPECT_STREQ(manager.GetName(), "OvMessageManager");
    EXPECT_EQ(manager.m_iPriority, OV_MANAGER_DEFAULT_PRIORITY);
    EXPECT_EQ(manager.AllocMessage(), nullptr);   // no pool before Open
}

TEST_F(OvMessageManagerTest, OpenJoinsUpdateListOnceAndListsChannelsInOrder)
{
    // SetUp has opened the manager before. The repeated call must still answer 1, yet neither join
    // the update list twice nor append the three channels again.
    EXPECT_EQ(m_Manager.Open(), 1);   // a second Open changes nothing
    ASSERT_EQ(m_App.m_UpdateList.size(), 1u);
    EXPECT_EQ(m_App.m_UpdateList[0], &m_Manager);
    // The order matters beyond this list, since a channel's index in the registry is its position
    // counted over the managers.
    ASSERT_EQ(m_Manager.m_MessageHandlers.GetCount(), 3u);
    EXPECT_EQ(m_Manager.m_MessageHandlers.Get(0), &m_Manager.m_BaseIn);
    EXPECT_EQ(m_Manager.m_MessageHandlers.Get(1), &m_Manager.m_BaseOut);
    EXPECT_EQ(m_Manager.m_MessageHandlers.Get(2), &m_Manager.m_Callback);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(OvMessageManagerTest, ImmediateMessagesAreDeliveredInsidePost)
{
    struct Case
    {
        const char* pcName;
        uint32_t uiSeconds;
        float fFraction;
        bool bImmediate;
    };
    m_App.SetNow(5, 0.5f);
    // The smallest step a due time of about 5.5 s can take as one float.
    const float fJustLater = std::nextafter(5.5f, 6.0f) - 5.0f;
    // A negative fraction means at once, whatever the seconds say, so 1000 with -1.0 does not
    // wait. fJustLater is 0.5 plus 2^-21, the spacing of floats near 5.5; added to 5 it gives the
    // very next float after 5.5, which already counts as later than now.
    const Case aCases[] = {
        {"negative fraction, far future", 1000, -1.0f, true},
        {"due equals now", 5, 0.5f, true},
        {"due in the past", 2, 0.25f, true},
        {"later by one step", 5, fJustLater, false},
        {"a second later", 6, 0.5f, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        RecordingNode* pNode = MakeNode(c.pcName);
        m_Manager.PostMessage(MakeMessage(pNode, c.uiSeconds, c.fFraction, "x"));
        EXPECT_EQ(pNode->m_Params.size(), c.bImmediate ? 1u : 0u);
        EXPECT_EQ(m_Manager.GetQueueCount(), c.bImmediate ? 0 : 1);
        // The immediate record is back in the pool and the target's reference gone.
        EXPECT_EQ(LiveRecords(), c.bImmediate ? 0u : 1u);
        EXPECT_EQ(pNode->GetRefCount(), c.bImmediate ? 1 : 2);
        // Drops the message that a later case left queued, so the next case starts from an empty
        // queue and pool.
        m_Manager.Reset(nullptr);
    }
}

TEST_F(OvMessageManagerTest, QueuedMessagesComeOutInDueThenPostingOrder)
{
    RecordingNode* pNode = MakeNode("n");
    // The letters give the posting order and the numbers the due time. The three messages for 5.5
    // are posted with others between them, so the tie must be settled by posting order: B, C, E.
    m_Manager.PostMessage(MakeMessage(pNode, 6, 0.0f, "A6.0"));
    m_Manager.PostMessage(MakeMessage(pNode, 5, 0.5f, "B5.5"));
    m_Manager.PostMessage(MakeMessage(pNode, 5, 0.5f, "C5.5"));
    m_Manager.PostMessage(MakeMessage(pNode, 7, 0.0f, "D7.0"));
    m_Manager.PostMessage(MakeMessage(pNode, 5, 0.5f, "E5.5"));
    ASSERT_EQ(m_Manager.GetQueueCount(), 5);
    // The queue is kept with the latest due time in front: here 7.0, 6.0 and then three times 5.5.
    // The next message to deliver stands at the end.
    for (int32_t i = 1; i < m_Manager.GetQueueCount(); ++i)
        EXPECT_GE(m_Manager.GetQueuedDue(i - 1), m_Manager.GetQueuedDue(i));

    // A tenth of a second before the earliest due time, so Update must deliver nothing.
    m_App.SetNow(5, 0.4f);
    m_Manager.Update();
    EXPECT_TRUE(m_Log.empty());

    // Exactly the due time of A, which counts as due. One Update delivers four messages and leaves
    // only D queued.
    m_App.SetNow(6, 0.0f);
    m_Manager.Update();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"n:B5.5", "n:C5.5", "n:E5.5", "n:A6.0"}));
    EXPECT_EQ(m_Manager.GetQueueCount(), 1);
    EXPECT_EQ(LiveRecords(), 1u);

    m_App.SetNow(100, 0.0f);
    m_Manager.Update();
    EXPECT_EQ(m_Log.back(), "n:D7.0");
    EXPECT_EQ(m_Manager.GetQueueCount(), 0);
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(pNode->GetRefCount(), 1);
}

TEST_F(OvMessageManagerTest, SenderFilterDecidesDeliveryAndReferencesAreReleased)
{
    // Only the value 1 passes a message. 2 and -1 are not zero, yet they hold it back just as 0
    // does.
    const int aiFilters[] = {1, 0, 2, -1};
    for (int iFilter : aiFilters)
    {
        SCOPED_TRACE(iFilter);
        RecordingNode* pTarget = MakeNode("t");
        RecordingNode* pSender = MakeNode("s");
        pSender->m_iFilter = iFilter;
        m_Manager.PostMessage(MakeMessage(pTarget, 1, 0.0f, "m", pSender));
        // One reference is the fixture's and one belongs to the queued record. The record must
        // give its own back even when the filter refuses delivery.
        EXPECT_EQ(pSender->GetRefCount(), 2);
        m_App.SetNow(1, 0.0f);
        m_Manager.Update();
        EXPECT_EQ(pTarget->m_Params.size(), iFilter == 1 ? 1u : 0u);
        EXPECT_EQ(pTarget->GetRefCount(), 1);
        EXPECT_EQ(pSender->GetRefCount(), 1);
        EXPECT_EQ(LiveRecords(), 0u);
        // The clock goes back so that the next case's message, due at 1, is queued again. Left at
        // 1, it would be delivered inside PostMessage and the count of 2 above would not hold.
        m_App.SetNow(0, 0.0f);
    }
}

TEST_F(OvMessageManagerTest, ResetAndCloseDropQueuedMessagesWithoutDelivery)
{
    RecordingNode* pNode = MakeNode("n");
    for (uint32_t i = 1; i <= 3; ++i)
        m_Manager.PostMessage(MakeMessage(pNode, i, 0.0f, "m", pNode));
    // The node is target and sender of three messages, so 1 held here plus 3 times 2 makes 7.
    EXPECT_EQ(pNode->GetRefCount(), 7);
    EXPECT_EQ(m_Manager.Reset(nullptr), 1);
    EXPECT_EQ(m_Manager.GetQueueCount(), 0);
    EXPECT_EQ(LiveRecords(), 0u);
    EXPECT_EQ(pNode->GetRefCount(), 1);
    // The clock is now past the three due times, so an empty log shows that the messages were
    // dropped and are not merely waiting.
    m_App.SetNow(10, 0.0f);
    m_Manager.Update();
    EXPECT_TRUE(m_Log.empty());

    // Close: the queue, the pool and the channel list go; the records' references
    // are released first.
    m_App.SetNow(0, 0.0f);
    // With the clock back at 0 this message is queued, so Close finds a record whose reference it
    // has to release.
    m_Manager.PostMessage(MakeMessage(pNode, 5, 0.0f, "m"));
    m_Manager.Close();
    EXPECT_EQ(pNode->GetRefCount(), 1);
    EXPECT_EQ(m_Manager.GetQueueCount(), 0);
    EXPECT_EQ(m_Manager.m_MessageHandlers.GetCount(), 0u);
    // After Close the manager is as it was before Open: no pool, hence no message. Update must
    // still be callable in this state.
    EXPECT_EQ(m_Manager.AllocMessage(), nullptr);
    m_App.SetNow(10, 0.0f);
    m_Manager.Update();
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(OvMessageManagerTest, QueuedMessageWithoutTargetReachesItsChannelWhenDue)
{
    RecordingChannel channel("STRING");
    OvMessage* pMessage = MakeMessage(nullptr, 2, 0.0f, "no target");
    // The record points at a channel that is a local of this test, so it has to be delivered
    // before the test ends.
    pMessage->m_pHandler = &channel;
    m_Manager.PostMessage(pMessage);
    m_App.SetNow(2, 0.0f);
    m_Manager.Update();
    EXPECT_EQ(channel.m_Texts, (std::vector<std::string>{"no target"}));
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(OvMessageManagerTest, PoolRunsOutAndRefills)
{
    std::vector<OvMessage*> messages;
    // A full pool answers null instead of growing, which is what ends this loop. Callers must be
    // ready for that null.
    while (OvMessage* pMessage = m_Manager.AllocMessage())
        messages.push_back(pMessage);
    // The block holds many records but is fixed: the 10,240 bytes run out.
    EXPECT_GT(messages.size(), 100u);
    // The records together stay strictly below the size of the pool block. A pool that took memory
    // from elsewhere would run past this bound.
    EXPECT_LT(messages.size() * sizeof(OvMessage), size_t(OV_MESSAGE_POOL_SIZE));
    for (OvMessage* pMessage : messages)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pMessage) % alignof(OvMessage), 0u);
    // One record given back must be enough for the next request to succeed.
    m_Manager.FreeMessage(messages.back());
    messages.pop_back();
    OvMessage* pAgain = m_Manager.AllocMessage();
    ASSERT_NE(pAgain, nullptr);
    messages.push_back(pAgain);
    for (OvMessage* pMessage : messages)
        m_Manager.FreeMessage(pMessage);
    EXPECT_EQ(LiveRecords(), 0u);
}

TEST_F(OvMessageManagerTest, SendOperationsBuildTheMessageAndNeedTheirAddressee)
{
    m_App.SetNow(3, 0.25f);
    RecordingChannel channel("CH");
    RecordingNode* pSender = MakeNode("s");
    const uint32_t uiParam = 77;

    // The command word is the id times two plus the first argument, cut to 16 bits, so the top bit
    // of the id is lost: 32768 + 5 arrives as 5 * 2 + 1 = 11. The next call gives 2 * 2 + 0 = 4.
    EXPECT_EQ(m_Manager.SendToChannel(1, 4, 32768 + 5, &uiParam, &channel, pSender), 1);
    // A null parameter pointer is allowed and arrives as 0. A null channel, as in the call after
    // this, makes the send answer 0 and deliver nothing.
    EXPECT_EQ(m_Manager.SendToChannel(0, 0, 2, nullptr, &channel, nullptr), 1);
    EXPECT_EQ(m_Manager.SendToChannel(1, 0, 2, &uiParam, nullptr, pSender), 0);
    EXPECT_EQ(channel.m_Params, (std::vector<uint32_t>{77u, 0u}));
    EXPECT_EQ(channel.m_Commands, (std::vector<uint16_t>{uint16_t(5 * 2 + 1), uint16_t(2 * 2)}));
    EXPECT_EQ(channel.m_Senders[0], pSender);
    // The send delivers before it returns, so its reference on the sender is already gone.
    EXPECT_EQ(pSender->GetRefCount(), 1);

    RecordingNode* pTarget = MakeNode("t");
    EXPECT_EQ(m_Manager.SendToNode(1, OV_MSG_KIND_SET_BASE_FLAGS, 0, &uiParam, pTarget, pSender), 1);
    EXPECT_EQ(m_Manager.SendToNode(1, 0, 0, nullptr, nullptr, pSender), 0);
    ASSERT_EQ(pTarget->m_Params.size(), 1u);
    EXPECT_EQ(pTarget->m_Kinds[0], OV_MSG_KIND_SET_BASE_FLAGS);
    EXPECT_EQ(pTarget->m_uiBaseFlags & 77u, 77u);   // the node base applied the mask
    EXPECT_EQ(pTarget->GetRefCount(), 1);
}

TEST_F(OvMessageManagerTest, SendToManagerReachesTheManagerOfTheClassId)
{
    struct LoggingManager : public OvManagerBase
    {
        std::vector<std::string> m_Texts;
        std::vector<uint32_t> m_Params;
        // Runs inside SendToManager, so these expectations are checked during the send. If no
        // message arrived they would not run at all, which is why the texts are compared
        // afterwards.
        void HandleMessage(OvMessage* pMessage) override
        {
            m_Texts.push_back(pMessage->m_Text.GetCString());
            m_Params.push_back(pMessage->m_uiParam);
            EXPECT_EQ(pMessage->m_uiCommand, 0u);
            EXPECT_EQ(pMessage->m_uiKind, 0u);
            EXPECT_EQ(pMessage->m_pSender, nullptr);
        }
    } manager;
    // Delivery takes a reference on the manager and gives it back. Without this one the count
    // would fall to 0 on an object that lives on the stack.
    manager.AddRef();   // the singleton's own reference
    m_App.m_ManagersById[OvMakeClassId("OTST")] = &manager;
    EXPECT_EQ(m_Manager.SendToManager(OvMakeClassId("OTST"), "hello", 9), 1);
    // No manager is entered for this id, so the send answers 0 and "other" must not turn up in the
    // texts below.
    EXPECT_EQ(m_Manager.SendToManager(OvMakeClassId("ONON"), "other", 1), 0);
    EXPECT_EQ(manager.m_Texts, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(manager.m_Params, (std::vector<uint32_t>{9u}));
    EXPECT_EQ(manager.GetRefCount(), 1);
}

TEST_F(OvMessageManagerTest, BasicChannelsActOnTheirTarget)
{
    struct Case
    {
        const char* pcChannel;
        uint16_t uiId;
        // Both flag columns cover only the bits of Bnf_TriggerMask. The node's other base flags
        // are taken from the node itself and must come through unchanged.
        uint32_t uiFlagsBefore;
        uint32_t uiFlagsAfter;
        int iTriggers;
        int iStopTriggers;
        int iResets;
    };
    const uint32_t uiAll = Bnf_TriggerMask;
    // BASEIN sets the bits that an id names and BASEOUT clears the same bits. Id 2 stands for
    // enable and active update: from 0, BASEIN gives just those two, and from the full mask
    // BASEOUT leaves active render. Id 5 through BASEOUT clears active update alone, which leaves
    // 0x81. Id 8 does not touch the flags: it triggers through BASEIN and stops the trigger
    // through BASEOUT.
    const Case aCases[] = {
        {"CALLBACK", 1, 0, 0, 1, 0, 0},
        {"CALLBACK", 2, 0, 0, 0, 1, 0},
        {"CALLBACK", 3, 0, 0, 0, 0, 1},
        {"CALLBACK", 0, 0, 0, 0, 0, 0},
        {"CALLBACK", 4, 0, 0, 0, 0, 0},        // beyond the list
        {"BASEOUT", 2, uiAll, Bnf_ActiveRender, 0, 0, 0},
        {"BASEIN", 2, 0, Bnf_Enabled | Bnf_ActiveUpdate, 0, 0, 0},
        {"BASEIN", 1, 0, Bnf_Enabled, 0, 0, 0},
        {"BASEIN", 3, 0, 0x81, 0, 0, 0},
        {"BASEIN", 4, 0, 0x181, 0, 0, 0},
        {"BASEOUT", 5, uiAll, 0x81, 0, 0, 0},
        {"BASEOUT", 6, uiAll, 0x101, 0, 0, 0},
        {"BASEIN", 7, 0, 0, 0, 0, 0},          // code 17 acts on nothing
        {"BASEOUT", 7, uiAll, uiAll, 0, 0, 0},
        {"BASEIN", 8, 0, 0, 1, 0, 0},
        {"BASEOUT", 8, uiAll, uiAll, 0, 1, 0},
        {"BASEIN", 9, 0, 0, 0, 0, 0},          // beyond the list
        {"BASEOUT", 0, uiAll, uiAll, 0, 0, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(std::string(c.pcChannel) + " id " + std::to_string(c.uiId));
        // Searched by name through the registry; null is allowed where the caller does not want
        // the index.
        OvMessageHandlerBase* pChannel = FindMessageHandler(c.pcChannel, nullptr);
        ASSERT_NE(pChannel, nullptr);
        RecordingNode* pNode = MakeNode("n");
        const uint32_t uiOther = pNode->m_uiBaseFlags & ~uiAll;
        // Puts the trigger bits into the state the case starts from and keeps the node's other
        // flags.
        pNode->m_uiBaseFlags = uiOther | c.uiFlagsBefore;

        OvMessage message;
        message.SetTarget(pNode);
        message.m_pHandler = pChannel;
        message.SetCommand(1, c.uiId);
        // The message is a local and not a pool record, so it is handed straight to delivery. Its
        // reference on the node is given back by ReleaseNodes afterwards.
        m_Manager.DeliverMessage(&message);
        message.ReleaseNodes();

        EXPECT_EQ(pNode->m_uiBaseFlags, uiOther | c.uiFlagsAfter);
        EXPECT_EQ(pNode->m_iTriggers, c.iTriggers);
        EXPECT_EQ(pNode->m_iStopTriggers, c.iStopTriggers);
        EXPECT_EQ(pNode->m_iResets, c.iResets);
    }
}

TEST_F(OvMessageManagerTest, BasicChannelsIgnoreMessagesWithoutTarget)
{
    OvMessageHandlerBase* apChannels[] = {&m_Manager.m_Callback, &m_Manager.m_BaseIn, &m_Manager.m_BaseOut};
    for (OvMessageHandlerBase* pChannel : apChannels)
    {
        // Ids 0 to 9 run past the end of each list: CALLBACK has entries 0 to 3, the other two 0
        // to 8. Each id is tried directly and through SendToChannel, which answers 1 even where
        // the id means nothing to the channel.
        for (uint16_t uiId = 0; uiId < 10; ++uiId)
        {
            OvMessage message;
            message.m_pHandler = pChannel;
            message.SetCommand(0, uiId);
            pChannel->HandleMessage(&message);   // must not touch a missing target
            EXPECT_EQ(m_Manager.SendToChannel(0, 0, uiId, nullptr, pChannel, nullptr), 1);
        }
    }
}

TEST_F(OvMessageManagerTest, ChannelMessageListsAndIndexLookup)
{
    // Joins the names, a bar and the codes into one string, so a difference in number, order or
    // code shows in a single comparison.
    auto names = [](const OvMessageHandlerBase& rChannel) {
        OvStringArray list;
        rChannel.ListMessageNames(list);
        std::string text;
        for (const OvString& name : list)
            text += std::string(name.GetCString()) + " ";
        std::string codes;
        for (const OvMessageEntry& entry : rChannel.m_Messages)
            codes += std::to_string(entry.m_uiCode) + " ";
        return text + "| " + codes;
    };
    EXPECT_STREQ(m_Manager.m_Callback.m_Name.GetCString(), "CALLBACK");
    // The position in the list is the message id and the number after the bar is the action it
    // stands for: id 3 is RESET with code 19.
    EXPECT_EQ(names(m_Manager.m_Callback), "INVALID TRIGGER STOPTRIGGER RESET | 0 9 10 19 ");
    // BASEOUT and BASEIN share the codes 11 to 17, and the channel decides whether bits are
    // cleared or set. Only the last entries differ: code 10 stops a trigger, code 9 starts one.
    EXPECT_EQ(names(m_Manager.m_BaseOut),
              "INVALID ENABLE ENABLE_ACTIVEUPDATE ENABLE_ACTIVERENDER ENABLE_ACTIVEUPDATE_ACTIVERENDER ACTIVEUPDATE "
              "ACTIVERENDER ACTIVEUPDATE_ACTIVERENDER STOP_TRIGGER | 0 11 12 13 14 15 16 17 10 ");
    EXPECT_EQ(names(m_Manager.m_BaseIn),
              "INVALID ENABLE ENABLE_ACTIVEUPDATE ENABLE_ACTIVERENDER ENABLE_ACTIVEUPDATE_ACTIVERENDER ACTIVEUPDATE "
              "ACTIVERENDER ACTIVEUPDATE_ACTIVERENDER TRIGGER | 0 11 12 13 14 15 16 17 9 ");

    struct Case
    {
        const OvMessageHandlerBase* pChannel;
        const char* pcName;
        int32_t iIndex;
    };
    // The search is case-sensitive, and a name that is unknown or null gives 0, the position of
    // INVALID. An id got from a failed search therefore makes the channel do nothing.
    const Case aCases[] = {
        {&m_Manager.m_Callback, "RESET", 3},   {&m_Manager.m_Callback, "reset", 0},
        {&m_Manager.m_Callback, "NOPE", 0},    {&m_Manager.m_Callback, nullptr, 0},
        {&m_Manager.m_BaseIn, "TRIGGER", 8},   {&m_Manager.m_BaseOut, "TRIGGER", 0},
        {&m_Manager.m_BaseOut, "STOP_TRIGGER", 8},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.pChannel->FindMessageIndex(c.pcName), c.iIndex) << (c.pcName ? c.pcName : "null");
}

TEST_F(OvMessageManagerTest, ChannelRegistryCountsEveryEarlierManager)
{
    StandInManager first;
    RecordingChannel lua("LUA");
    RecordingChannel text("STRING");
    first.m_MessageHandlers.Append(static_cast<void*>(&lua));
    first.m_MessageHandlers.Append(static_cast<void*>(&text));
    StandInManager empty;
    // The list runs first, empty, message manager. The one in the middle has no channels and must
    // neither end the walk nor shift the indexes.
    first.m_pNextManager = &empty;
    empty.m_pNextManager = &m_Manager;
    m_App.m_pFirstManager = &first;

    struct Case
    {
        const char* pcName;
        const OvMessageHandlerBase* pChannel;
        int32_t iIndex;
    };
    // Indexes count on over the managers: the first one supplies 0 and 1, so BASEIN, at position 0
    // in its own manager, becomes 2, and CALLBACK becomes 4.
    const Case aCases[] = {
        {"LUA", &lua, 0},
        {"STRING", &text, 1},
        {"BASEIN", &m_Manager.m_BaseIn, 2},
        {"CALLBACK", &m_Manager.m_Callback, 4},
        {"callback", nullptr, -7},
        {"NAV_CHARACTER_EVENTS", nullptr, -7},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        // A marker: when the name is not found, the result is null and the index must be left
        // unwritten, so -7 remains.
        int32_t iIndex = -7;
        EXPECT_EQ(FindMessageHandler(c.pcName, &iIndex), c.pChannel);
        EXPECT_EQ(iIndex, c.iIndex);
    }

    OvStringArray list;
    ListMessageHandlerNames(list);
    std::vector<std::string> names;
    for (const OvString& name : list)
        names.push_back(name.GetCString());
    EXPECT_EQ(names, (std::vector<std::string>{"LUA", "STRING", "BASEIN", "BASEOUT", "CALLBACK"}));

    // The array was filled by hand, so it is freed by hand; the channels in it are locals and not
    // owned by it.
    GrowArrayFree(&first.m_MessageHandlers);
    m_App.m_pFirstManager = &m_Manager;
}

TEST_F(OvMessageManagerTest, DeliverMessageNowUsesTheMessageManager)
{
    RecordingNode* pNode = MakeNode("n");
    OvMessage message;
    message.SetTarget(pNode);
    message.m_Text = "now";

    // The slot is shared by the whole program. It is saved and put back so that later tests do not
    // find the address of this fixture's manager in it.
    OvNodeBase* pSaved = OvMessageManager::s_pInstance;
    OvMessageManager::s_pInstance = nullptr;
    DeliverMessageNow(&message);   // no manager: nothing happens
    OvMessageManager::s_pInstance = &m_Manager;
    DeliverMessageNow(&message);
    OvMessageManager::s_pInstance = pSaved;
    message.ReleaseNodes();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"n:now"}));
}

TEST_F(OvMessageManagerTest, HandlersMayPostWhileBeingDelivered)
{
    RecordingNode* pRelay = MakeNode("relay");
    RecordingNode* pEnd = MakeNode("end");
    // Each delivery to the relay posts one immediate and one later message.
    pRelay->m_pOnMessage = [&](OvMessage*) {
        // This runs inside PostMessage or Update, which are thereby entered again. Neither may
        // hold a non-recursive lock or count on an unchanged queue while it calls a handler.
        m_Manager.PostMessage(MakeMessage(pEnd, 0, -1.0f, "immediate"));
        m_Manager.PostMessage(MakeMessage(pEnd, 50, 0.0f, "later"));
    };
    // Delivered inside this call, together with the immediate message its hook posts. What remains
    // queued is one "later", due at 50.
    m_Manager.PostMessage(MakeMessage(pRelay, 0, -1.0f, "posted-now"));
    m_Manager.PostMessage(MakeMessage(pRelay, 2, 0.0f, "posted-due"));
    EXPECT_EQ(m_Log, (std::vector<std::string>{"relay:posted-now", "end:immediate"}));

    m_App.SetNow(2, 0.0f);
    m_Manager.Update();
    // At time 2 the relay's queued message adds two entries, itself and the immediate one it
    // posts, to the two already there. Each of the two relay deliveries has also left a "later",
    // hence the queue count of 2.
    EXPECT_EQ(m_Log.size(), 4u);
    EXPECT_EQ(m_Log[3], "end:immediate");
    EXPECT_EQ(m_Manager.GetQueueCount(), 2);

    m_App.SetNow(50, 0.0f);
    m_Manager.Update();
    EXPECT_EQ(m_Log.size(), 6u);
    EXPECT_EQ(m_Log.back(), "end:later");
    EXPECT_EQ(LiveRecords(), 0u);
}

// A node that counts deliveries from any thread.
class CountingNode : public OvNodeBase
{
public:
    // Can run on several threads at once, as immediate messages are delivered on the thread that
    // posts them and queued ones on the thread that calls Update. The counters are atomic for that
    // reason.
    void HandleMessage(OvMessage* pMessage) override
    {
        m_iCount.fetch_add(1);
        m_iParamSum.fetch_add(pMessage->m_uiParam);
    }
    std::atomic<int> m_iCount{0};
    std::atomic<uint64_t> m_iParamSum{0};
};

TEST_F(OvMessageManagerTest, PostingFromOtherThreadsWhileTheMainThreadDispatches)
{
    CountingNode* pNode = new CountingNode;
    pNode->AddRef();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1500;
    std::atomic<int> iFinished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                OvMessage* pMessage = nullptr;
                // The 6000 messages do not fit into the pool together, so null is an ordinary
                // answer here. The loop ends only because the main thread keeps dispatching and so
                // gives records back.
                while (!(pMessage = m_Manager.AllocMessage()))
                    std::this_thread::yield();
                pMessage->SetTarget(pNode);
                // Some due already (delivered on this thread), most a little later.
                pMessage->m_uiDueSeconds = m_App.GetSeconds() + uint32_t(i % 4);
                // Every seventh message is immediate. The others carry a fraction of 0, 0.25 or
                // 0.5 on top of up to 3 seconds, which makes equal due times from different
                // threads common.
                pMessage->m_fDueFraction = (i % 7 == 0) ? -1.0f : float(i % 3) * 0.25f;
                // Gives each message its own number from 0 to 5999, so the sum can reveal a lost
                // message that a doubled one would hide in the count.
                pMessage->m_uiParam = uint32_t(t * kPerThread + i);
                m_Manager.PostMessage(pMessage);
            }
            iFinished.fetch_add(1);
        });
    }
    uint32_t uiSeconds = 0;
    while (iFinished.load() < kThreads)
    {
        // The clock moves on a second with each pass, so queued messages keep falling due and free
        // the records that posters may be waiting for.
        m_App.SetNow(++uiSeconds, 0.0f);
        m_Manager.Update();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();
    // A message is due at most 3.5 seconds after the clock value its poster read, so 10 seconds
    // more covers whatever is still queued.
    m_App.SetNow(uiSeconds + 10, 0.0f);
    m_Manager.Update();

    constexpr int kTotal = kThreads * kPerThread;
    EXPECT_EQ(pNode->m_iCount.load(), kTotal);
    // The numbers 0 to 5999 add up to 6000 * 5999 / 2 = 17,997,000.
    EXPECT_EQ(pNode->m_iParamSum.load(), uint64_t(kTotal) * (kTotal - 1) / 2);
    EXPECT_EQ(m_Manager.GetQueueCount(), 0);
    EXPECT_EQ(LiveRecords(), 0u);
    // References were taken and released on five threads; a lost update in the count would show
    // here.
    EXPECT_EQ(pNode->GetRefCount(), 1);
    // This node is not in the fixture's list, so the test gives back its own reference.
    OvNodeBase::Release(pNode);
}
}  // namespace
