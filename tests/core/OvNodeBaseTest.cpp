// Node base: constructor defaults and the stored layout, names and tags, the
// last-release path, message handling, destruction and the node base's own
// attribute declarations.
#include "core/OvNodeBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OvTestApplication.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMessage.h"
#include "core/OvNodeBaseRecord.h"
#include "core/OvResNode.h"
#include "core/OvString.h"

namespace
{
// A node that counts the operations the message handling and destruction reach.
class RecordingNode : public OvNodeBase
{
public:
    // Reports through a pointer to the test's own variable, because the node's members are gone by
    // the time the test looks. The pointed-to flag must outlive the node.
    ~RecordingNode() override
    {
        if (m_pbDestroyed)
            *m_pbDestroyed = true;
    }
    // Counts the call and then forwards it, so the base's flag changes still happen. StopTrigger
    // and Reset below work the same way.
    int Trigger(OvMessage* pMessage) override
    {
        ++m_iTriggers;
        return OvNodeBase::Trigger(pMessage);
    }
    int StopTrigger(OvMessage* pMessage) override
    {
        ++m_iStopTriggers;
        return OvNodeBase::StopTrigger(pMessage);
    }
    int Reset(OvMessage* pMessage) override
    {
        ++m_iResets;
        return OvNodeBase::Reset(pMessage);
    }
    // This and OnAttributesChanged only log and do not call the base, so m_Calls shows the order
    // in which the two were reached.
    void SyncFromDefinition() override { m_Calls.push_back("Sync"); }
    void OnAttributesChanged(int iReason) override { m_Calls.push_back("Changed" + std::to_string(iReason)); }
    // The counter sees only calls that arrive through the virtual function. A call qualified with
    // OvNodeBase:: bypasses it, which the Destroy test relies on.
    void DeleteRuntimeData() override
    {
        if (m_piRuntimeDeletes)
            ++*m_piRuntimeDeletes;
        OvNodeBase::DeleteRuntimeData();
    }
    OvString GetDescription() override { return m_Description; }

    int m_iTriggers = 0;
    int m_iStopTriggers = 0;
    int m_iResets = 0;
    int* m_piRuntimeDeletes = nullptr;
    std::vector<std::string> m_Calls;
    OvString m_Description;
    bool* m_pbDestroyed = nullptr;
};

// Stands in for an object attached to a node and counts its own destruction in a variable that the
// test owns.
class CountedObject : public OvDummyBaseClass
{
public:
    explicit CountedObject(int* piDestroyed) : m_piDestroyed(piDestroyed) {}
    ~CountedObject() override { ++*m_piDestroyed; }
    int* m_piDestroyed;
};

class RecordingChannel : public OvMessageHandlerBase
{
public:
    // Stores the pointer without copying the message, so an entry is valid only while the test's
    // message lives.
    void HandleMessage(OvMessage* pMessage) override { m_Handled.push_back(pMessage); }
    std::vector<OvMessage*> m_Handled;
};

// The classes are built and numbered once for the suite, since the tests read the shared record
// s_Rtti. m_App is new for each test, so its deferred and freed lists start out empty.
class OvNodeBaseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OvTestBuildAndNumberClasses(); }
    OvTestApplication m_App;
};
}  // namespace

TEST_F(OvNodeBaseTest, NewNodeHasConstructorDefaultsUntilRuntimeDataCopiesTheClassHeader)
{
    OvNodeBase node;
    // This value contains 0x181, which is bits 0, 7 and 8: the enabled, render and update flags in
    // the attribute table at the end.
    EXPECT_EQ(node.m_uiBaseFlags, 0x40080381u);
    EXPECT_EQ(node.m_uiExtFlags, 0x1Fu);
    EXPECT_EQ(node.m_uiId, OvMakeClassId("OVRT"));
    EXPECT_EQ(node.m_cClassId, OvMakeClassId("OVRT"));
    EXPECT_EQ(node.m_uiVersion, 0u);
    EXPECT_EQ(node.m_uiObjectSize, 0u);
    // A new node starts with no reference, so whoever creates it must either AddRef it or delete
    // it directly.
    EXPECT_EQ(node.GetRefCount(), 0);
    EXPECT_EQ(node.GetName(), nullptr);
    EXPECT_EQ(node.GetTag(), nullptr);
    EXPECT_EQ(node.m_iReserved, -1);
    // The fallback text comes only from this getter; GetName itself still returns null.
    EXPECT_STREQ(node.GetNameOrDefault(), "NoName");
    EXPECT_STREQ(node.GetTagOrDefault(), "NoTag");

    // From here on the class id and object size are those of the class header instead of the
    // constructor's values.
    EXPECT_EQ(node.CreateRuntimeData(), 1);
    EXPECT_EQ(node.m_cClassId, OvMakeClassId("OCNB"));
    EXPECT_EQ(node.m_uiObjectSize, 96u);
    EXPECT_EQ(node.m_uiVersion, 0u);
    // The operation table pointer of a node refers to the prototype object of its class.
    EXPECT_EQ(node.m_pOpTable, OvNodeBase::s_Rtti.m_pPrototype);
    EXPECT_NE(node.m_pOpTable, nullptr);
    // The stored size is the image record's, not the size of the C++ object.
    EXPECT_EQ(OvNodeBase::s_Rtti.GetHeader()->m_uiObjectSize, sizeof(OvNodeBaseRecord));
}

TEST_F(OvNodeBaseTest, ClassIdBytesAreTheTextInMemoryOrder)
{
    const OvClassId cId = OvMakeClassId("OCNB");
    char acText[4];
    // Compares the bytes in memory rather than the number, so the check holds whatever the byte
    // order of the machine.
    std::memcpy(acText, &cId, 4);
    EXPECT_EQ(std::string(acText, 4), "OCNB");
}

// SetName and SetTag drop leading bytes while their signed value is 32 or less, and copy the rest.
// Bytes from 0x80 up are negative when signed, so they are dropped along with blanks and control
// characters.
TEST_F(OvNodeBaseTest, NamesAndTagsSkipLeadingBytesUpToBlankAsSignedBytes)
{
    struct Case
    {
        const char* pcInput;
        const char* pcExpected;  // null: no name
    };
    // In the third row the bytes read as -128, -1, 1 and 32, so four are skipped and "x" remains.
    // When nothing is left the result is a null pointer, not an empty string.
    const Case aCases[] = {
        {" \tName ", "Name "},          // trailing blank stays
        {"\xE9Name", "Name"},           // 0xE9 is negative as a signed byte
        {"\x80\xFF\x01 x", "x"},
        {"!bang", "!bang"},              // 33 is the first kept byte
        {"Name", "Name"},
        {"   ", nullptr},
        {"\xE9\xE9", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcInput ? c.pcInput : "(null)");
        OvNodeBase node;
        // A previous value is set first, so the null cases prove that the old text is removed and
        // not merely that none was stored.
        node.SetName("previous");
        node.SetTag("previous");
        node.SetName(c.pcInput);
        node.SetTag(c.pcInput);
        if (c.pcExpected)
        {
            EXPECT_STREQ(node.GetName(), c.pcExpected);
            EXPECT_STREQ(node.GetTag(), c.pcExpected);
            EXPECT_NE(node.GetName(), c.pcInput);  // a copy of its own
        }
        else
        {
            EXPECT_EQ(node.GetName(), nullptr);
            EXPECT_EQ(node.GetTag(), nullptr);
        }
    }
}

TEST_F(OvNodeBaseTest, FromFileNodeKeepsTheImagesNameAndTag)
{
    // Static arrays play the part of text inside a loaded image: memory that the node points into
    // but does not own.
    static char acImageName[] = "ImageName";
    static char acImageTag[] = "ImageTag";
    {
        OvNodeBase node;
        // The flag must be set before the calls below, because it is what turns SetName, SetTag
        // and the freeing of the name into no-ops.
        node.m_uiBaseFlags |= Bnf_FromFile;
        node.m_pcName = acImageName;
        node.m_pcTag = acImageTag;
        node.SetName("Other");
        node.SetTag(nullptr);
        node.DeleteRuntimeData();
        // Compares addresses, not text: the node must still point into the image and not at a
        // copy.
        EXPECT_EQ(node.GetName(), acImageName);
        EXPECT_EQ(node.GetTag(), acImageTag);
        // Destroying it must not free the image's texts (the sanitizer would catch it).
    }
    EXPECT_STREQ(acImageName, "ImageName");
}

TEST_F(OvNodeBaseTest, DeleteRuntimeDataDestroysAttachedObjectsAndNameButKeepsTag)
{
    int iDestroyed = 0;
    OvNodeBase node;
    node.SetName("Name");
    node.SetTag("Tag");
    // The node takes ownership of both attached objects, so the test never deletes them.
    node.m_pAttachedObject = new CountedObject(&iDestroyed);
    node.m_pAttachedObject2 = new CountedObject(&iDestroyed);
    node.DeleteRuntimeData();
    EXPECT_EQ(iDestroyed, 2);
    // The pointers are nulled after the delete, so a later removal or the destructor finds nothing
    // to delete again.
    EXPECT_EQ(node.m_pAttachedObject, nullptr);
    EXPECT_EQ(node.m_pAttachedObject2, nullptr);
    EXPECT_EQ(node.GetName(), nullptr);
    // Removing runtime data frees the name but not the tag, so the two have different lifetimes
    // although they are set in the same way.
    EXPECT_STREQ(node.GetTag(), "Tag");
}

TEST_F(OvNodeBaseTest, DescriptionTextIsCutTo1023CharactersAndEmptyDescriptionsWriteNothing)
{
    RecordingNode node;
    // Eight bytes beyond the documented size are filled with 'x' to reveal a write past the end.
    char acBuffer[OV_DESCRIPTION_TEXT_SIZE + 8];
    std::memset(acBuffer, 'x', sizeof(acBuffer));

    // An empty description returns 0 and leaves the buffer as it was, without even a terminator.
    // Callers must check the result before reading the text.
    EXPECT_EQ(node.GetDescriptionText(acBuffer), 0);
    EXPECT_EQ(acBuffer[0], 'x');

    node.m_Description = OvString(std::string(2000, 'd').c_str());
    EXPECT_EQ(node.GetDescriptionText(acBuffer), 1);
    // 1023 characters plus the terminator at index 1023 fill exactly 1024 bytes.
    EXPECT_EQ(std::strlen(acBuffer), 1023u);
    EXPECT_EQ(acBuffer[1024], 'x');  // nothing written past the 1024-byte buffer

    node.m_Description = OvString("short");
    EXPECT_EQ(node.GetDescriptionText(acBuffer), 1);
    EXPECT_STREQ(acBuffer, "short");

    OvNodeBase plain;
    EXPECT_EQ(plain.GetDescription().GetLength(), 0u);
}

TEST_F(OvNodeBaseTest, LastReleaseDecidesByStaticDeletePendingAndCount)
{
    // One row gives the flags, the number of AddRef and Release calls, and how many nodes should
    // be queued for deletion and reported to the debug overlay.
    struct Case
    {
        const char* pcName;
        uint32_t uiExtFlags;
        int iAddRefs;
        int iReleases;
        int bDebugMode;
        size_t uiDeferred;
        size_t uiForgotten;
    };
    // Only the step from 1 to 0 counts as the last release. One AddRef with two releases goes 1,
    // 0, -1 and queues the node once; a release without AddRef goes from 0 to -1 and queues
    // nothing. A static node is kept but still reported in debug mode, while a delete-pending node
    // is neither queued nor reported.
    const Case aCases[] = {
        {"plain node goes to DeferDelete", 0, 1, 1, 0, 1, 0},
        {"plain node twice released goes once", 0, 1, 2, 0, 1, 0},
        {"static node stays", Bnf_Static, 1, 1, 0, 0, 0},
        {"delete-pending node is ignored", Bnf_DeletePending, 1, 1, 0, 0, 0},
        {"count driven below zero never destroys", 0, 0, 1, 0, 0, 0},
        {"still referenced", 0, 2, 1, 0, 0, 0},
        {"debug mode tells the overlay first", 0, 1, 1, 1, 1, 1},
        {"debug mode is told of a static node too", Bnf_Static, 1, 1, 1, 0, 1},
        {"delete-pending node is not reported", Bnf_DeletePending, 1, 1, 1, 0, 0},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pcName);
        // A separate application for each case keeps the lists from carrying over to the next one.
        OvTestApplication app;
        app.m_bDebugMode = c.bDebugMode;
        OvNodeBase* pNode = new OvNodeBase;
        // The flags must be in place before the releases, since the last release reads them.
        pNode->m_uiExtFlags |= c.uiExtFlags;
        for (int i = 0; i < c.iAddRefs; ++i)
            pNode->AddRef();
        for (int i = 0; i < c.iReleases; ++i)
            OvNodeBase::Release(pNode);
        EXPECT_EQ(app.m_Deferred.size(), c.uiDeferred);
        if (c.uiDeferred)
        {
            EXPECT_EQ(app.m_Deferred[0], pNode);
        }
        ASSERT_EQ(app.m_Forgotten.size(), c.uiForgotten);
        if (c.uiForgotten)
        {
            EXPECT_EQ(app.m_Forgotten[0], pNode);
            // No node had been queued when the overlay was told, so the report comes before the
            // deferral.
            EXPECT_EQ(app.m_ForgetBeforeDefer[0], 0u);
        }
        if (c.uiDeferred == 0)
            delete pNode;  // the queued ones are destroyed by the application
    }
}

TEST_F(OvNodeBaseTest, ReferenceTakenAfterTheDecrementStopsDestruction)
{
    OvNodeBase* pNode = new OvNodeBase;
    pNode->AddRef();  // taken between the decrement reaching 0 and the re-read
    // Runs the step that follows a decrement to 0 while the count is already 1 again. It reads the
    // count once more and leaves the node alone.
    OvNodeBase::DestroyUnreferenced(pNode);
    EXPECT_TRUE(m_App.m_Deferred.empty());
    // Brings the count to 0 for real, and the node is queued.
    OvNodeBase::Release(pNode);
    EXPECT_EQ(m_App.m_Deferred.size(), 1u);
}

TEST_F(OvNodeBaseTest, DestroyFreesTheNodeAndHandsFromFileNodesToTheFileManager)
{
    bool bDestroyed = false;
    RecordingNode* pNode = new RecordingNode;
    pNode->m_pbDestroyed = &bDestroyed;
    pNode->SetName("Gone");
    pNode->AddRef();
    OvNodeBase::Release(pNode);
    ASSERT_EQ(m_App.m_Deferred.size(), 1u);
    // The last release only marks and queues the node. It stays valid until FlushDeferred, which
    // is why it can still be read here.
    EXPECT_TRUE(pNode->IsDeletePending());
    m_App.FlushDeferred();
    EXPECT_TRUE(bDestroyed);
    // An ordinary node is freed directly and never reaches the file manager.
    EXPECT_TRUE(m_App.m_FreedImages.empty());

    static char acImageName[] = "InImage";
    bDestroyed = false;
    RecordingNode* pLoaded = new RecordingNode;
    pLoaded->m_pbDestroyed = &bDestroyed;
    // With this flag the destructor still runs, but the memory is handed over as part of a loaded
    // image.
    pLoaded->m_uiBaseFlags |= Bnf_FromFile;
    pLoaded->m_pcName = acImageName;
    // The base pointer is taken while the object still exists, because Destroy ends its life. The
    // check below compares only the address.
    OvNodeBase* pLoadedBase = pLoaded;
    pLoaded->Destroy();
    EXPECT_TRUE(bDestroyed);
    ASSERT_EQ(m_App.m_FreedImages.size(), 1u);
    EXPECT_EQ(m_App.m_FreedImages[0], pLoadedBase);
}

TEST_F(OvNodeBaseTest, DestroyRunsTheClassAndTheBaseRuntimeDataRemoval)
{
    int iDestroyed = 0;
    int iRuntimeDeletes = 0;
    bool bDestroyed = false;
    RecordingNode* pNode = new RecordingNode;
    pNode->m_pAttachedObject = new CountedObject(&iDestroyed);
    pNode->m_piRuntimeDeletes = &iRuntimeDeletes;
    pNode->m_pbDestroyed = &bDestroyed;
    pNode->Destroy();
    EXPECT_TRUE(bDestroyed);
    // The virtual call counts once. The direct base call that follows bypasses the counter.
    EXPECT_EQ(iRuntimeDeletes, 1);  // the class's version, then the base's directly
    // The base removal runs twice, through the class's version and then directly, yet the object
    // is deleted once because the first run nulls the pointer.
    EXPECT_EQ(iDestroyed, 1);
}

TEST_F(OvNodeBaseTest, WithoutAnApplicationTheLastReleaseDestroysAtOnce)
{
    // Returns the application that was installed, which must be put back at the end of the test.
    OvApplicationInterface* pInstalled = OvSetApplication(nullptr);
    bool bDestroyed = false;
    RecordingNode* pNode = new RecordingNode;
    pNode->m_pbDestroyed = &bDestroyed;
    pNode->AddRef();
    // With no application there is no queue, so the node is destroyed inside this call and pNode
    // must not be used afterwards.
    OvNodeBase::Release(pNode);
    EXPECT_TRUE(bDestroyed);
    OvSetApplication(pInstalled);
}

TEST_F(OvNodeBaseTest, TriggerAndStopTriggerChangeOnlyTheirBits)
{
    OvNodeBase node;
    node.m_uiBaseFlags = Bnf_Paused | 0x00040000u;  // paused, disabled, not rendering or updating
    EXPECT_EQ(node.Trigger(nullptr), 1);
    // Trigger clears the paused bit and sets 0x181; the unrelated bit 0x40000 survives.
    EXPECT_EQ(node.m_uiBaseFlags, 0x00040000u | 0x181u);

    node.m_uiBaseFlags = 0xFFFFFFFFu;
    EXPECT_EQ(node.StopTrigger(nullptr), 1);
    // 0xFFFFFFFF without 0x181 is 0xFFFFFE7E. The paused bit stays set, so StopTrigger is not the
    // exact reverse of Trigger.
    EXPECT_EQ(node.m_uiBaseFlags, 0xFFFFFE7Eu);

    node.m_uiBaseFlags = 0;
    EXPECT_EQ(node.Reset(nullptr), 1);
    // Reset only records the request in a flag; the enabled, render and update bits stay clear.
    EXPECT_EQ(node.m_uiBaseFlags, Bnf_ResetPending);
}

TEST_F(OvNodeBaseTest, DefaultUpdateRenderAndDebugRenderSwitchThemselvesOff)
{
    OvNodeBase node;
    // The constructor leaves this bit clear, so it is set here to give DebugRender something to
    // switch off.
    node.m_uiBaseFlags |= Bnf_ActiveDebugRender;
    node.Update();
    node.Render();
    node.DebugRender();
    // Update and Render turn themselves off by setting disable bits in m_uiExtFlags, whereas
    // DebugRender clears its active bit in m_uiBaseFlags.
    EXPECT_EQ(node.m_uiExtFlags & (Bnf_DisableUpdate | Bnf_DisableRender), Bnf_DisableUpdate | Bnf_DisableRender);
    EXPECT_EQ(node.m_uiBaseFlags & Bnf_ActiveDebugRender, 0u);
}

TEST_F(OvNodeBaseTest, AgeingMovesThisFramesWorldChangeIntoLastFrames)
{
    struct Case
    {
        uint32_t uiBefore;
        uint32_t uiAfter;
    };
    // The old last-frame bit is dropped and this frame's bit takes its place, so a change is
    // visible for one further frame and then disappears. With both set, only last frame's remains;
    // other bits, such as 0x1F, are kept.
    const Case aCases[] = {
        {Bnf_WorldChanged, Bnf_WorldChangedLastFrame},
        {Bnf_WorldChangedLastFrame, 0},
        {Bnf_WorldChanged | Bnf_WorldChangedLastFrame | 0x1F, Bnf_WorldChangedLastFrame | 0x1F},
        {0xFFFFFFFFu, 0xEFFFFFFFu},
    };
    for (const Case& c : aCases)
    {
        OvNodeBase node;
        node.m_uiExtFlags = c.uiBefore;
        node.AgeWorldMatrixFlags();
        EXPECT_EQ(node.m_uiExtFlags, c.uiAfter) << std::hex << c.uiBefore;
    }
}

TEST_F(OvNodeBaseTest, CommandMessagesActOnlyInRunningAndIdleStatesExceptSync)
{
    struct Command
    {
        uint16_t uiId;
        // A pointer to member lets one loop check a different counter for each command.
        int RecordingNode::*piCounter;
    };
    const Command aCommands[] = {
        {OV_CMD_TRIGGER, &RecordingNode::m_iTriggers},
        {OV_CMD_STOP_TRIGGER, &RecordingNode::m_iStopTriggers},
        {OV_CMD_RESET, &RecordingNode::m_iResets},
    };
    for (int32_t iState = 0; iState <= 7; ++iState)
    {
        m_App.SetRunState(iState);
        // States 0, 3 and 7 let commands through; the other five drop them.
        const bool bActs = iState == 0 || iState == 3 || iState == 7;
        for (const Command& command : aCommands)
        {
            SCOPED_TRACE("state " + std::to_string(iState) + " id " + std::to_string(command.uiId));
            // A new node for each command starts the counters at 0, so a count of 1 belongs to
            // this message alone.
            RecordingNode node;
            OvMessage message;
            message.m_uiKind = OV_MSG_KIND_COMMAND;
            // The flag bit is 0 here: unlike the flag messages tested below, commands act without
            // it.
            message.SetCommand(0, command.uiId);
            node.HandleMessage(&message);
            EXPECT_EQ(node.*command.piCounter, bActs ? 1 : 0);
        }
        RecordingNode node;
        OvMessage sync;
        sync.m_uiKind = OV_MSG_KIND_COMMAND;
        sync.SetCommand(0, OV_CMD_SYNC_FROM_DEFINITION);
        node.HandleMessage(&sync);
        // The sync command works in all eight states, and it copies from the definition before
        // announcing the change with reason 0.
        EXPECT_EQ(node.m_Calls, (std::vector<std::string>{"Sync", "Changed0"})) << "state " << iState;
    }
}

TEST_F(OvNodeBaseTest, CommandMessagesNeedAnApplicationToAct)
{
    // The run state comes from the application, so without one a command is dropped, whereas a
    // last release still goes ahead.
    OvApplicationInterface* pInstalled = OvSetApplication(nullptr);
    RecordingNode node;
    OvMessage message;
    message.m_uiKind = OV_MSG_KIND_COMMAND;
    message.SetCommand(0, OV_CMD_TRIGGER);
    node.HandleMessage(&message);
    EXPECT_EQ(node.m_iTriggers, 0);
    OvSetApplication(pInstalled);
}

TEST_F(OvNodeBaseTest, FlagMessagesActOnlyWithTheFlagBit)
{
    struct Case
    {
        uint16_t uiKind;
        uint16_t uiFlag;
        uint32_t uiBefore;
        uint32_t uiParam;
        uint32_t uiAfter;
    };
    // With the flag bit, one kind ORs the parameter into the base flags and the other removes its
    // bits: 0x1FF without 0x101 is 0x0FE. With the flag bit clear both leave the flags as they
    // were.
    const Case aCases[] = {
        {OV_MSG_KIND_SET_BASE_FLAGS, 0, 0x0u, 0x181u, 0x0u},
        {OV_MSG_KIND_SET_BASE_FLAGS, 1, 0x0u, 0x181u, 0x181u},
        {OV_MSG_KIND_CLEAR_BASE_FLAGS, 0, 0x1FFu, 0x101u, 0x1FFu},
        {OV_MSG_KIND_CLEAR_BASE_FLAGS, 1, 0x1FFu, 0x101u, 0x0FEu},
        {5, 1, 0x10u, 0x1u, 0x10u},  // other kinds carry no flags
    };
    for (const Case& c : aCases)
    {
        OvNodeBase node;
        node.m_uiBaseFlags = c.uiBefore;
        OvMessage message;
        message.m_uiKind = c.uiKind;
        message.SetCommand(c.uiFlag, 0);
        message.m_uiParam = c.uiParam;
        node.HandleMessage(&message);
        EXPECT_EQ(node.m_uiBaseFlags, c.uiAfter) << "kind " << c.uiKind << " flag " << c.uiFlag;
    }
}

TEST_F(OvNodeBaseTest, MessageThatNamesAChannelGoesToTheChannelOnly)
{
    RecordingChannel channel;
    EXPECT_STREQ(channel.m_Name.GetCString(), "Invalid");
    RecordingNode node;
    node.m_uiBaseFlags = 0;
    OvMessage message;
    // A handler in the message takes precedence over the node's own handling.
    message.m_pHandler = &channel;
    message.m_uiKind = OV_MSG_KIND_SET_BASE_FLAGS;
    // The message would set 0x181 if the node handled it itself, so unchanged flags show that it
    // was only passed on.
    message.SetCommand(1, OV_CMD_TRIGGER);
    message.m_uiParam = 0x181u;
    node.HandleMessage(&message);
    ASSERT_EQ(channel.m_Handled.size(), 1u);
    EXPECT_EQ(channel.m_Handled[0], &message);
    EXPECT_EQ(node.m_uiBaseFlags, 0u);
    EXPECT_EQ(node.m_iTriggers, 0);
}

TEST_F(OvNodeBaseTest, MessageHoldsCountedReferencesOnTargetAndSender)
{
    OvNodeBase* pTarget = new OvNodeBase;
    OvNodeBase* pSender = new OvNodeBase;
    {
        OvMessage message;
        message.SetTarget(pTarget);
        message.SetSender(pSender);
        // SetTarget takes the only reference on a node that started at 0, so the message alone
        // keeps it from being released.
        EXPECT_EQ(pTarget->GetRefCount(), 1);
        EXPECT_EQ(message.GetId(), 0);
        // Drops both references and nulls the pointers, so the end of the scope must not release
        // the nodes a second time.
        message.ReleaseNodes();
        EXPECT_EQ(message.m_pTarget, nullptr);
    }
    // Both counts fell to 0, so each node was queued once.
    EXPECT_EQ(m_App.m_Deferred.size(), 2u);
}

TEST_F(OvNodeBaseTest, ChannelMessageListGivesIdsInOrder)
{
    OvMessageHandlerBase channel;
    // The returned id is the position in the list, starting at 0. The second argument is a
    // separate code: "TRIGGER" has id 1 and code 9.
    EXPECT_EQ(channel.AddMessage("INVALID", 0), 0);
    EXPECT_EQ(channel.AddMessage("TRIGGER", 9), 1);
    ASSERT_NE(channel.GetMessage(1), nullptr);
    EXPECT_STREQ(channel.GetMessage(1)->m_Name.GetCString(), "TRIGGER");
    EXPECT_EQ(channel.GetMessage(1)->m_uiCode, 9u);
    EXPECT_EQ(channel.GetMessage(2), nullptr);
    // An id outside the list, negative or too large, gives null.
    EXPECT_EQ(channel.GetMessage(-1), nullptr);
}

TEST_F(OvNodeBaseTest, CreateNodeOfClassMakesAPlainNodeWithOrWithoutRuntimeData)
{
    EXPECT_EQ(CreateNodeOfClass(nullptr, 1), nullptr);

    // The second argument chooses whether runtime data is created. With 1 the node carries the
    // class header's id; with 0 it keeps the constructor's id, as pWithout shows.
    OvNodeBase* pWith = CreateNodeOfClass(OvNodeBase::s_Rtti.GetHeader(), 1);
    ASSERT_NE(pWith, nullptr);
    // The result is a new object with no references, not the prototype that the class record
    // shares, so the caller must delete it.
    EXPECT_NE(pWith, OvNodeBase::s_Rtti.m_pPrototype);
    EXPECT_EQ(pWith->m_cClassId, OvMakeClassId("OCNB"));
    EXPECT_EQ(pWith->GetRefCount(), 0);
    EXPECT_FALSE(pWith->IsStatic());

    OvNodeBase* pWithout = CreateNodeOfClass(OvNodeBase::s_Rtti.GetHeader(), 0);
    ASSERT_NE(pWithout, nullptr);
    EXPECT_EQ(pWithout->m_cClassId, OvMakeClassId("OVRT"));

    OvClassHeader unbuilt;  // a header whose class has no prototype yet
    EXPECT_EQ(CreateNodeOfClass(&unbuilt, 1), nullptr);
    delete pWith;
    delete pWithout;
}

TEST_F(OvNodeBaseTest, ResourceNodeAnswersItselfAsSharedResource)
{
    OvResNode resource;
    resource.SetName("  Texture");
    EXPECT_STREQ(resource.GetName(), "Texture");
    EXPECT_EQ(resource.GetSharedResource(), &resource);
    // OvResNode has no class record of its own and answers with that of the node base.
    EXPECT_EQ(resource.GetRtti(), &OvNodeBase::s_Rtti);
}

TEST_F(OvNodeBaseTest, NodeBaseDeclaresItsAttributesInOrderWithButtons)
{
    const OV_RTTI& record = OvNodeBase::s_Rtti;
    ASSERT_TRUE(record.IsAttributeTreeBuilt());
    const OvAttribute& root = record.m_RootAttribute;
    EXPECT_TRUE(root.IsNamed("OvNodeBase"));
    // The declarations are bound to the prototype while no other object is being inspected.
    EXPECT_EQ(root.m_pValue, static_cast<void*>(record.m_pPrototype));
    EXPECT_EQ(record.m_EditorColour.r, 232);
    EXPECT_EQ(record.m_EditorColour.g, 232);
    EXPECT_EQ(record.m_EditorColour.b, 255);

    struct Expected
    {
        const char* pcName;
        uint32_t uiKind;
        int32_t iCount;
        int32_t iBit;
        uint16_t uiPacked;  // buttons: (message id << 1) | 1
    };
    // The rows are in declaration order, and an iBit of -1 marks an attribute that is not a single
    // bit. For buttons, uiPacked 5 is message id 2 with the flag bit, 19 is id 9 and 39 is id 19.
    const Expected aExpected[] = {
        {"m_cClassId", 0x50009, 1, -1, 0},
        {"m_uiBaseFlags", 0x420005, 1, -1, 0},
        {"m_uiExtFlags", 0x20005, 1, -1, 0},
        {"m_pcName", 0x10002, 1, -1, 0},
        {"m_pcTag", 0x14, 1, -1, 0},
        {"m_uiRefCount", 0x50005, 1, -1, 0},
        {"m_Enabled", 0x10405, 1, 0, 0},
        {"m_ActiveRender", 0x10405, 1, 7, 0},
        {"m_ActiveUpdate", 0x10405, 1, 8, 0},
        {"m_ActiveDebugRender", 0x10405, 1, 6, 0},
        {"m_DisableRender", 0x10405, 1, 21, 0},
        {"m_DisableUpdate", 0x10405, 1, 20, 0},
        {"m_Paused", 0x10405, 1, 28, 0},
        {"FromFile", 0x50405, 1, 1, 0},
        {"CreationFromFile", 0x50405, 1, 31, 0},
        {"AutoInstance", 0x50405, 1, 24, 0},
        {"Seralise", 0x50405, 1, 23, 0},
        {"SeraliseExt", 0x50405, 1, 23, 0},
        {"Bnf_AsyncOutOfService", 0x10405, 1, 10, 0},
        {"Preview", 0x10500, -1, -1, 5},
        {"Stop", 0x10500, -1, -1, 7},
        {"Forced Test Trigger Messages", 0x900, -1, -1, 0},
        {"Trigger", 0x10500, -1, -1, 19},
        {"StopTrigger", 0x10500, -1, -1, 21},
        {"Reset", 0x10500, -1, -1, 39},
    };
    // Checked before the loop, so that the index never runs past the table or the children.
    ASSERT_EQ(root.GetChildCount(), int32_t(std::size(aExpected)));
    for (int32_t i = 0; i < root.GetChildCount(); ++i)
    {
        const Expected& e = aExpected[i];
        const OvAttribute* pChild = root.GetChild(i);
        SCOPED_TRACE(e.pcName);
        EXPECT_TRUE(pChild->IsNamed(e.pcName));
        EXPECT_EQ(pChild->GetKind(), e.uiKind);
        EXPECT_EQ(pChild->m_iCount, e.iCount);
        EXPECT_EQ(pChild->m_iBitIndex, e.iBit);
        EXPECT_EQ(pChild->m_Action.GetPackedLow(), e.uiPacked);
        // Buttons carry 4 in the high half; attributes without an action have 0 in both halves.
        EXPECT_EQ(pChild->m_Action.GetPackedHigh(), e.uiPacked ? 4 : 0);
    }

    // Bound to another node, the declarations point at that node's fields.
    OvNodeBase other;
    // The attribute tree is shared by the class, so the helper binds it to the other node, reads
    // the pointer and binds it back to the prototype. Without the last step the tree would keep
    // pointing into a local node after the test ends.
    auto fieldOf = [&](const char* pcName) {
        OvAttribute* pAttr = root.FindChild(pcName);
        pAttr->BindToObject(&other);
        void* pValue = pAttr->m_pValue;
        pAttr->BindToObject(record.m_pPrototype);
        return pValue;
    };
    EXPECT_EQ(fieldOf("m_cClassId"), &other.m_cClassId);
    EXPECT_EQ(fieldOf("m_uiBaseFlags"), &other.m_uiBaseFlags);
    // A bit attribute points at the whole flag word, here the extended flags, and its bit index 21
    // picks the bit within it.
    EXPECT_EQ(fieldOf("m_DisableRender"), &other.m_uiExtFlags);
    EXPECT_EQ(fieldOf("m_pcTag"), &other.m_pcTag);
    EXPECT_EQ(fieldOf("m_uiRefCount"), &other.m_uiRefCount);
}
