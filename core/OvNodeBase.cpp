/*
 * Gives nodes their common behaviour: owned texts, reference counting, message handling, attribute
 * declaration and creation by class. CreateNodeOfClass makes the object through its class's
 * operation table, enters it with its manager and fills its runtime data on request. At the other
 * end, Release counts down, and at 0 DestroyUnreferenced passes the node to its manager, to the
 * application's deferred deletion or straight to Destroy. Whether a node came from a file runs
 * through all of this, because the name and tag texts of such a node belong to its image and must
 * not be freed here.
 */
#include "core/OvNodeBase.h"

#include <cstdlib>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypeTable.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvMessage.h"
#include "core/OvNodeBaseRecord.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"

OV_RTTI OvNodeBase::s_Rtti(OV_CLASS_KIND_NODE, "OvNodeBase", nullptr, OvMakeClassId("OCNB"), 0,
                           OV_NODE_BASE_STORED_SIZE, nullptr, &OvNewObject<OvNodeBase>);

namespace
{
// A run state in which trigger, stop-trigger and reset commands are honoured.
bool IsCommandRunState()
{
    const OvApplicationInterface* pApp = OvGetApplication();
    // Without an application there is no run state to ask for, so the commands are ignored.
    if (!pApp)
        return false;
    const int32_t iState = pApp->GetRunState();
    return iState == OV_RUN_STATE_RUNNING || iState == OV_RUN_STATE_GO_IDLE || iState == OV_RUN_STATE_IDLE;
}

// Matches the malloc in SetOwnedText. Nulling the field makes a second call harmless, since free
// accepts null.
void FreeText(char*& rpcText)
{
    std::free(rpcText);
    rpcText = nullptr;
}
}  // namespace

OvNodeBase::OvNodeBase() = default;

OvNodeBase::~OvNodeBase()
{
    // A node-pointer field of this node may still wait to be filled by name.
    OvDataTypeTable::ForgetPendingNodePointersOf(static_cast<const void*>(this));
    if (!IsFromFile())
    {
        FreeText(m_pcName);
        FreeText(m_pcTag);
    }
}

// Stores a private copy without the leading blanks, so "  Door" is kept as "Door"; blanks further
// on stay. A null or blank text, or a failed allocation, leaves the field null. The fields of a
// node from a file are not touched.
void OvNodeBase::SetOwnedText(char*& rpcField, const char* pcText)
{
    if (IsFromFile())
        return;
    FreeText(rpcField);
    if (!pcText)
        return;
    // Control characters, the blank and every byte from 0x80 up (negative as a
    // signed byte) never start a name.
    while (*pcText != 0 && static_cast<signed char>(*pcText) <= 32)
        ++pcText;
    if (*pcText == 0)
        return;
    const size_t uiSize = std::strlen(pcText) + 1;
    rpcField = static_cast<char*>(std::malloc(uiSize));
    if (rpcField)
        std::memcpy(rpcField, pcText, uiSize);
}

void OvNodeBase::SetName(const char* pcName)
{
    SetOwnedText(m_pcName, pcName);
}

void OvNodeBase::SetTag(const char* pcTag)
{
    SetOwnedText(m_pcTag, pcTag);
}

OvNodeBase* OvNodeBase::CreateNew()
{
    return new OvNodeBase;
}

void OvNodeBase::DeleteRuntimeData()
{
    OvDestroyAndNull(m_pAttachedObject);
    OvDestroyAndNull(m_pAttachedObject2);
    FreeAttributeChunks();
    if (!IsFromFile())
        SetName(nullptr);
}

OV_RTTI* OvNodeBase::GetClassRtti() const
{
    return &s_Rtti;
}

OV_RTTI* OvNodeBase::GetRtti() const
{
    return &s_Rtti;
}

// The class record holds the address of the manager pointer, not the pointer itself, so a manager
// installed after the record was set up is still found. The result is null while that slot is
// empty.
OvNodeBase* OvNodeBase::GetManager() const
{
    const OV_RTTI* pRecord = GetRtti();
    if (!pRecord || !pRecord->m_ppManagerSlot)
        return nullptr;
    return *pRecord->m_ppManagerSlot;
}

int32_t OvNodeBase::GetClassFlagA() const
{
    const OV_RTTI* pRecord = GetRtti();
    return pRecord ? pRecord->m_iClassFlagA : 0;
}

int32_t OvNodeBase::GetClassFlagB() const
{
    const OV_RTTI* pRecord = GetRtti();
    return pRecord ? pRecord->m_iClassFlagB : 0;
}

// Copies the class header from the record that GetRtti returns into the node's own fields. Without
// a record the fields keep their values and the result is still 1.
int OvNodeBase::CreateRuntimeData()
{
    const OV_RTTI* pRecord = GetRtti();
    if (pRecord)
    {
        const OvClassHeader& header = pRecord->m_Header;
        m_cClassId = header.m_cClassId;
        m_uiVersion = header.m_uiVersion;
        m_pOpTable = header.m_pOpTable;
        m_uiObjectSize = header.m_uiObjectSize;
    }
    return 1;
}

void OvNodeBase::WriteAttributes(OvAttribute* pTree, int bStateOnly)
{
    if (OV_RTTI* pRecord = GetRtti())
        pRecord->WriteAttributesToTree(this, pTree, bStateOnly);
}

void OvNodeBase::ReadAttributes(OvAttribute* pTree)
{
    if (OV_RTTI* pRecord = GetRtti())
        pRecord->ReadAttributesFromTree(this, pTree);
}

// Just marks the reset as pending; the message is not read.
int OvNodeBase::Reset(OvMessage* pMessage)
{
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

int OvNodeBase::CaptureResetState()
{
    CaptureResetFlags();
    CaptureResetData();
    return 1;
}

// Empty in the base, which makes GetDescriptionText return 0.
OvString OvNodeBase::GetDescription()
{
    return OvString("");
}

// The buffer must hold OV_DESCRIPTION_TEXT_SIZE bytes. A longer description is cut to one byte
// less, so that the terminator fits. When the result is 0 the buffer has not been written.
int OvNodeBase::GetDescriptionText(char* pcBuffer)
{
    const OvString description = GetDescription();
    const uint32_t uiLength = description.GetLength();
    if (uiLength == 0 || !pcBuffer)
        return 0;
    const uint32_t uiCopy = uiLength < uint32_t(OV_DESCRIPTION_TEXT_SIZE - 1) ? uiLength
                                                                             : uint32_t(OV_DESCRIPTION_TEXT_SIZE - 1);
    std::memcpy(pcBuffer, description.GetCString(), uiCopy);
    pcBuffer[uiCopy] = 0;
    return 1;
}

void OvNodeBase::NotifyAttributesChanged(OvNodeBase* pNode)
{
    if (pNode)
        pNode->OnAttributesChanged(0);
}

int OvNodeBase::Trigger(OvMessage* pMessage)
{
    // The constant clears bits 0, 7, 8 and 28, which DeclareAttributes shows as m_Enabled,
    // m_ActiveRender, m_ActiveUpdate and m_Paused; the trigger mask then sets its own bits.
    m_uiBaseFlags = (m_uiBaseFlags & 0xEFFFFE7Eu) | Bnf_TriggerMask;
    return 1;
}

int OvNodeBase::StopTrigger(OvMessage* pMessage)
{
    m_uiBaseFlags &= ~Bnf_TriggerMask;
    return 1;
}

void OvNodeBase::HandleMessage(OvMessage* pMessage)
{
    if (!pMessage)
        return;
    // A message with a channel is handled by that channel alone; neither the flag changes nor the
    // commands below apply to it.
    if (pMessage->m_pHandler)
    {
        pMessage->m_pHandler->HandleMessage(pMessage);
        return;
    }
    // Flag changes need the message's flag bit, and the parameter is the mask: 0x180 with the set
    // kind turns on bits 7 and 8. The commands further down do not look at the flag bit.
    if (pMessage->GetFlag())
    {
        if (pMessage->m_uiKind == OV_MSG_KIND_SET_BASE_FLAGS)
            m_uiBaseFlags |= pMessage->m_uiParam;
        else if (pMessage->m_uiKind == OV_MSG_KIND_CLEAR_BASE_FLAGS)
            m_uiBaseFlags &= ~pMessage->m_uiParam;
    }
    if (pMessage->m_uiKind != OV_MSG_KIND_COMMAND)
        return;
    switch (pMessage->GetId())
    {
    case OV_CMD_TRIGGER:
        if (IsCommandRunState())
            Trigger(pMessage);
        break;
    case OV_CMD_STOP_TRIGGER:
        if (IsCommandRunState())
            StopTrigger(pMessage);
        break;
    case OV_CMD_RESET:
        if (IsCommandRunState())
            Reset(pMessage);
        break;
    // Unlike the three commands above, this one works in any run state. With an application the
    // change notice goes through it; otherwise the node is told directly.
    case OV_CMD_SYNC_FROM_DEFINITION:
        SyncFromDefinition();
        if (OvApplicationInterface* pApp = OvGetApplication())
            pApp->NotifyAttributesChanged(this);
        else
            OnAttributesChanged(0);
        break;
    default:
        break;
    }
}

// The from-file flag must stay set until the end, because the destructor tests it again before
// freeing the texts. The image is handed back before the delete, while the node pointer passed
// along is still valid.
void OvNodeBase::Destroy()
{
    DeleteRuntimeData();
    // The qualified call bypasses any override, so the base's own data is freed even if a derived
    // version does not pass the call on.
    OvNodeBase::DeleteRuntimeData();
    if (IsFromFile())
    {
        // The image block the node was made from goes back to the file manager;
        // the node object itself is ours and is freed below (its destructor
        // leaves the image's name and tag texts alone).
        if (OvApplicationInterface* pApp = OvGetApplication())
            pApp->FreeImage(this);
    }
    delete this;
}

void OvNodeBase::Release(OvNodeBase* pNode)
{
    if (!pNode)
        return;
    std::atomic_ref<int32_t> count(pNode->m_uiRefCount);
    // fetch_add returns the old count, so each caller works with the result of its own decrement.
    // When two holders release a count of 2, one sees 1 and the other sees 0, and just the latter
    // goes on to destroy. The acquire and release ordering makes the other holders' earlier writes
    // visible to it.
    const int32_t iNow = count.fetch_add(-1, std::memory_order_acq_rel) - 1;
    // Only exactly 0 destroys: a count driven below 0 by a faulty caller never does,
    // and a reference taken since the decrement stops it.
    if (iNow == 0 && count.load(std::memory_order_acquire) <= 0)
        DestroyUnreferenced(pNode);
}

// Leaves a node alone when its deletion is already pending, so a reference taken and dropped in
// the meantime does not dispose of it twice.
void OvNodeBase::DestroyUnreferenced(OvNodeBase* pNode)
{
    if (!pNode || pNode->IsDeletePending())
        return;
    std::atomic_ref<int32_t> count(pNode->m_uiRefCount);
    if (count.load(std::memory_order_acquire) != 0)
        return;
    OvApplicationInterface* pApp = OvGetApplication();
    if (pApp && pApp->IsDebugMode())
        pApp->ForgetNode(pNode);
    // A static node is never freed by its count; in debug mode the application has already been
    // told to forget it.
    if (pNode->IsStatic())
        return;
    // A listed node goes back to its manager, which unlinks it and defers it.
    if (pNode->m_uiExtFlags & Bnf_Managed)
    {
        // If no manager is found despite the flag, the node is treated like an unlisted one below.
        if (OvManagerBase* pManager = OvManagerBase::GetManagerOf(pNode))
        {
            pManager->RemoveNode(pNode);
            return;
        }
    }
    // The count is read again because calls were made since the first check, and a reference may
    // have been taken meanwhile.
    if (count.load(std::memory_order_acquire) != 0)
        return;
    if (pApp)
        pApp->DeferDelete(pNode);
    else
        pNode->Destroy();  // no frame to defer to: tools and tests without an application
}

bool OvNodeBase::IsKindOf(const OV_RTTI* pRecord) const
{
    return OV_RTTI::IsKindOf(GetRtti(), pRecord) != 0;
}

void OvNodeBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // A class that does not declare attributes of its own inherits this
    // operation; its root must not get the node base's attributes a second time.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    // The colour goes into the record shared by the whole class, not into this node.
    s_Rtti.m_EditorColour.r = 232;
    s_Rtti.m_EditorColour.g = 232;
    s_Rtti.m_EditorColour.b = 255;

    // The three helpers below differ in what they pass here: a value is one element without a bit
    // (-1), a bit names its position inside a shared word, and a button has no field and a count
    // of -1.
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iCount, int32_t iBit,
                           const OvAttributeAction* pAction) {
        pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, iCount, iBit, 0xFFFFFFFFu, pAction);
    };
    auto value = [&](const char* pcName, uint32_t uiKind, void* pField) {
        declare(pcName, uiKind, pField, 1, -1, nullptr);
    };
    auto bit = [&](const char* pcName, uint32_t uiKind, uint32_t& ruiWord, int32_t iBit) {
        declare(pcName, uiKind, &ruiWord, 1, iBit, nullptr);
    };
    auto button = [&](const char* pcName, uint16_t uiMessageId) {
        OvAttributeAction action;
        // Same layout as the command word of OvMessage, with the flag in bit 0 and the id above
        // it: id 5 packs to 11, and GetId shifts it back to 5.
        action.SetPackedCodes(uint16_t((uiMessageId << 1) | 1u), OV_MSG_KIND_COMMAND);
        declare(pcName, ATTR_KIND_BUTTON, nullptr, -1, -1, &action);
    };

    value("m_cClassId", 0x50009u, &m_cClassId);
    value("m_uiBaseFlags", 0x420005u, &m_uiBaseFlags);
    value("m_uiExtFlags", 0x20005u, &m_uiExtFlags);
    value("m_pcName", 0x10002u, &m_pcName);
    value("m_pcTag", 0x14u, &m_pcTag);
    value("m_uiRefCount", 0x50005u, &m_uiRefCount);
    // The entries from here to the buttons are single bits of the two flag words declared whole
    // above, so both views show the same memory.
    bit("m_Enabled", 0x10405u, m_uiBaseFlags, 0);
    bit("m_ActiveRender", 0x10405u, m_uiBaseFlags, 7);
    bit("m_ActiveUpdate", 0x10405u, m_uiBaseFlags, 8);
    bit("m_ActiveDebugRender", 0x10405u, m_uiBaseFlags, 6);
    bit("m_DisableRender", 0x10405u, m_uiExtFlags, 21);
    bit("m_DisableUpdate", 0x10405u, m_uiExtFlags, 20);
    bit("m_Paused", 0x10405u, m_uiBaseFlags, 28);
    bit("FromFile", 0x50405u, m_uiBaseFlags, 1);
    bit("CreationFromFile", 0x50405u, m_uiBaseFlags, 31);
    bit("AutoInstance", 0x50405u, m_uiBaseFlags, 24);
    bit("Seralise", 0x50405u, m_uiBaseFlags, 23);
    bit("SeraliseExt", 0x50405u, m_uiExtFlags, 23);
    bit("Bnf_AsyncOutOfService", 0x10405u, m_uiExtFlags, 10);
    button("Preview", OV_CMD_PREVIEW);
    button("Stop", OV_CMD_STOP);
    declare("Forced Test Trigger Messages", ATTR_KIND_GROUP_HEADER, nullptr, -1, -1, nullptr);
    // These three commands take effect just in the run states that IsCommandRunState accepts.
    button("Trigger", OV_CMD_TRIGGER);
    button("StopTrigger", OV_CMD_STOP_TRIGGER);
    button("Reset", OV_CMD_RESET);
}

// Returns null when the header has no operation table, when creation fails, or when the object
// made is not a node. Definitions get a name and are listed with their manager; other nodes are
// returned unnamed.
OvNodeBase* CreateNodeOfClass(const OvClassHeader* pHeader, int bWithRuntimeData)
{
    if (!pHeader || !pHeader->m_pOpTable)
        return nullptr;
    OvDummyBaseClass* pObject = pHeader->m_pOpTable->CreateNew();
    if (!pObject)
        return nullptr;
    // GetThis gives null for an object that is not a node, and that object has to be destroyed
    // here because nobody else holds it.
    OvNodeBase* pNode = pObject->GetThis();
    if (!pNode)
    {
        OvDestroyAndNull(pObject);
        return nullptr;
    }
    OvManagerBase* pManager = OvManagerBase::GetManagerOf(pNode);
    // The class record is checked first, and the cast then supplies the typed pointer the manager
    // needs. Without a manager the node is still created but listed nowhere.
    if (pNode->IsKindOf(&OvSgNode::s_Rtti))
    {
        OvSgNode* pInstance = dynamic_cast<OvSgNode*>(pNode);
        if (pManager && pInstance)
            pManager->AddSgNode(pInstance);
    }
    OvDefNode* pDef = pNode->IsKindOf(&OvDefNode::s_Rtti) ? dynamic_cast<OvDefNode*>(pNode) : nullptr;
    if (!pDef)
    {
        if (bWithRuntimeData)
            pNode->CreateRuntimeData();
        return pNode;
    }

    // A definition is named after its class and its manager's running number. The
    // name grows in a string: every '0' appended on a clash makes a new name, so
    // the search for a free one always ends, however long the class name is.
    uint32_t uiNumber = 0;
    if (pManager)
        uiNumber = pManager->m_uiDefCount++;
    const OV_RTTI* pRecord = pNode->GetRtti();
    OvString name;
    // A class named Door with number 12 gives Door12; if that is taken, Door120 is tried and then
    // Door1200. Without a manager the number is 0.
    name.Format("%s%d", (pRecord && pRecord->GetName()) ? pRecord->GetName() : "", int32_t(uiNumber));
    if (OvApplicationInterface* pApp = OvGetApplication())
    {
        while (OvNodeBase* pFound = pApp->FindNodeByName(name.GetCString()))
        {
            // The lookup hands back a counted reference, which has to be dropped on each round or
            // the node found could never reach 0.
            OvNodeBase::Release(pFound);
            name.AppendChar('0');
        }
    }
    // The name is set before the manager receives the definition, so it is listed under its final
    // name; runtime data follows last.
    pDef->SetName(name.GetCString());
    if (pManager)
        pManager->AddDefNode(pDef);
    if (bWithRuntimeData)
        pDef->CreateRuntimeData();
    return pDef;
}
