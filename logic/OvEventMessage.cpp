/*
 * Keeps authored event messages in step with the message registry and sends them. A definition
 * record holds the destination, the category and the message, while an instance record holds the
 * number, the text and optionally its own recipient. ResolveIds goes from names to indices, and
 * UpdateNames and FillEditorEnums go from indices back to the registry's lists. SendEventMessage
 * combines both records into one message, picks the receivers by destination and delivers before
 * it returns. The declare functions bind the record fields to attributes of the owning class.
 */
#include "logic/OvEventMessage.h"

#include <string>

#include "core/OvAttribute.h"
#include "core/OvDefNode.h"
#include "core/OvMessage.h"
#include "core/OvSgNode.h"
#include "core/OvStringArray.h"
#include "runtime/OvMessageManager.h"

namespace
{
// Holds one counted reference for the length of a scope.
class HeldRef
{
public:
    explicit HeldRef(OvNodeBase* pNode) : m_pNode(pNode)
    {
        if (m_pNode)
            m_pNode->AddRef();
    }
    ~HeldRef() { OvNodeBase::Release(m_pNode); }
    // A copied guard would release the same reference a second time, so copying is ruled out.
    HeldRef(const HeldRef&) = delete;
    HeldRef& operator=(const HeldRef&) = delete;
    OvNodeBase* Get() const { return m_pNode; }

private:
    OvNodeBase* m_pNode;
};

// The position in this table is the stored destination value: entry 3, "INSTANCE", is
// OV_EVENT_DEST_INSTANCE. Reordering it would relabel the values in the editor.
const char* const g_apcDestinationNames[] = {"NONE", "SYSTEM", "CHILDREN", "INSTANCE",
                                             "NEARBY INSTANCE (from definition)"};

// The channel at a running index of the registry walk, with its list of names
// already taken; null when the index lies outside the list.
OvMessageHandlerBase* ChannelAt(const OvStringArray& rNames, uint32_t uiIndex)
{
    // An index equal to the count is already outside: with three channels, 2 is the last one
    // accepted.
    if (uiIndex >= uint32_t(rNames.GetCount()))
        return nullptr;
    // The walk counts from the first channel named so, which is the channel at
    // this index unless an earlier channel bears the same name: then the earlier
    // one is what the name stands for, as after a save and a reload.
    return FindMessageHandler(rNames[int32_t(uiIndex)].GetCString(), nullptr);
}

std::string Prefixed(const char* pcPrefix, const char* pcName)
{
    // A null prefix counts as empty, but pcName must be a real string.
    return std::string(pcPrefix ? pcPrefix : "") + pcName;
}

void DeclareGroup(OvAttribute* pRoot, const char* pcGroup)
{
    if (pcGroup)
        pRoot->AddAttribute(pcGroup, MakeAttributeType(ATTR_KIND_GROUP_HEADER), nullptr, -1);
}
}  // namespace

// --- Definition record ---------------------------------------------------------------

OvDefEventMessage::~OvDefEventMessage()
{
    SetRecipient(nullptr);
    m_Text.Release();
    m_MessageName.Release();
    m_CategoryName.Release();
}

void OvDefEventMessage::SetLuaFunctionDefault(uint32_t uiDestination)
{
    m_uiDestination = uiDestination;
    // Both names must be in place before ResolveIds, which reads nothing else to find the channel
    // and message.
    m_CategoryName = "LUA";
    m_MessageName = "FUNCTION";
    ResolveIds();
}

void OvDefEventMessage::ResolveIds()
{
    // The search works on a copy of the index, which is stored back only after a match. On a miss
    // the handler becomes null but the indices survive, and SendEventMessage tries the names
    // again.
    int32_t iIndex = int32_t(m_uiCategoryIndex);
    m_pHandler = FindMessageHandler(m_CategoryName.GetCString(), &iIndex);
    if (!m_pHandler)
        return;
    m_uiCategoryIndex = uint32_t(iIndex);
    // A message index only has meaning within its channel, so the channel has to be found first.
    m_uiMessageIndex = uint32_t(m_pHandler->FindMessageIndex(m_MessageName.GetCString()));
}

void OvDefEventMessage::UpdateNames()
{
    OvStringArray channels;
    ListMessageHandlerNames(channels);
    OvMessageHandlerBase* pChannel = ChannelAt(channels, m_uiCategoryIndex);
    // Both indices are checked before anything is assigned, so a refused update cannot leave a new
    // category name beside an old message name.
    if (!pChannel || m_uiMessageIndex >= uint32_t(pChannel->GetMessageCount()))
        return;
    m_pHandler = pChannel;
    m_CategoryName = channels[int32_t(m_uiCategoryIndex)];
    m_MessageName = pChannel->GetMessage(int32_t(m_uiMessageIndex))->m_Name;
}

void OvDefEventMessage::FillEditorEnums(OvAttribute* pRoot, const char* pcCategoryAttribute,
                                        const char* pcMessageAttribute)
{
    OvStringArray channels;
    ListMessageHandlerNames(channels);
    OvMessageHandlerBase* pChannel = ChannelAt(channels, m_uiCategoryIndex);
    // A message index outside the channel refuses the whole refresh, so the category list is not
    // replaced either.
    if (!pChannel || m_uiMessageIndex >= uint32_t(pChannel->GetMessageCount()))
        return;
    if (OvAttribute* pCategory = OvAttribute::FindByName(pRoot, pcCategoryAttribute))
        pCategory->m_EnumNames = channels;
    m_pHandler = pChannel;
    OvStringArray messages;
    pChannel->ListMessageNames(messages);
    if (OvAttribute* pMessage = OvAttribute::FindByName(pRoot, pcMessageAttribute))
        pMessage->m_EnumNames = messages;
}

void OvDefEventMessage::SetRecipient(OvNodeBase* pNode)
{
    OvSetCountedLink(m_pRecipient, pNode);
}

// --- Instance record -----------------------------------------------------------------

OvSgEventMessage::~OvSgEventMessage()
{
    SetRecipient(nullptr);
    m_Text.Release();
}

void OvSgEventMessage::CopyFromDef(const OvDefEventMessage& rDef)
{
    // An empty definition text leaves the instance's own text alone, whereas the recipient below
    // is replaced in any case.
    if (!rDef.m_Text.IsEmpty())
        m_Text = rDef.m_Text;
    SetRecipient(rDef.m_pRecipient);
}

void OvSgEventMessage::SetRecipient(OvNodeBase* pNode)
{
    OvSetCountedLink(m_pRecipient, pNode);
}

// --- Sending -------------------------------------------------------------------------

void SendEventMessage(const OvSgEventMessage& rInstance, const OvDefEventMessage& rDef, OvNodeBase* pSender,
                      OvNodeBase* pInstigator)
{
    if (rDef.m_uiDestination == OV_EVENT_DEST_NONE)
        return;
    // The instance's recipient takes precedence over the definition's. Receivers run during this
    // call and may change either record, so the reference is held until the function returns.
    HeldRef recipient(rInstance.m_pRecipient ? rInstance.m_pRecipient : rDef.m_pRecipient);

    // A definition whose names were never resolved (read from an image, or read
    // before its channel opened) resolves them now, so its message is not dropped.
    OvMessageHandlerBase* pHandler = rDef.m_pHandler;
    // The definition is const, so indices found by name go into these copies. They are not stored,
    // and an unresolved definition is looked up again on each send.
    uint32_t uiCategory = rDef.m_uiCategoryIndex;
    uint32_t uiMessage = rDef.m_uiMessageIndex;
    if (!pHandler && !rDef.m_CategoryName.IsEmpty())
    {
        int32_t iIndex = 0;
        pHandler = FindMessageHandler(rDef.m_CategoryName.GetCString(), &iIndex);
        if (pHandler)
        {
            uiCategory = uint32_t(iIndex);
            uiMessage = uint32_t(pHandler->FindMessageIndex(rDef.m_MessageName.GetCString()));
        }
    }

    OvMessage message;
    message.m_uiKind = uint16_t(uiCategory);
    // Only the low 15 bits of the message index are passed on: 5 stays 5, while 0x8003 would
    // become 3.
    message.SetCommand(0, uint16_t(uiMessage & 0x7FFFu));
    message.m_pHandler = pHandler;
    // The instigator only changes who the receivers see as sender. The searches for children and
    // nearby instances below still start from pSender.
    message.SetSender(pInstigator ? pInstigator : pSender);
    // The number travels as its unsigned bit pattern, so -1 arrives as 0xFFFFFFFF.
    message.m_uiParam = uint32_t(rInstance.m_iNumber);
    message.m_Text = rInstance.m_Text;

    switch (rDef.m_uiDestination)
    {
    case OV_EVENT_DEST_SYSTEM:
        DeliverMessageNow(&message);
        break;
    case OV_EVENT_DEST_CHILDREN:
        // A sender that is not a scene node has no children to walk, and nothing is sent.
        if (OvSgNode* pNode = dynamic_cast<OvSgNode*>(pSender))
        {
            for (OvSgNode* pChild = pNode->GetFirstChild(); pChild;)
            {
                // The next sibling is read from this child after delivery, so the child must
                // outlive whatever its receiver does. Without the held reference, a child released
                // during delivery could be gone by then.
                HeldRef child(pChild);
                message.SetTarget(pChild);
                DeliverMessageNow(&message);
                pChild = pChild->GetNextSibling();
            }
        }
        break;
    case OV_EVENT_DEST_INSTANCE:
        // The recipient may be null here; the message then goes out with its handler but no
        // target.
        message.SetTarget(recipient.Get());
        DeliverMessageNow(&message);
        break;
    case OV_EVENT_DEST_NEARBY_INSTANCE:
    {
        // The recipient names a definition: the nearest instance of it among the
        // sender's siblings, then among its parent's siblings, and so on up.
        const OvSgNode* pNode = dynamic_cast<const OvSgNode*>(pSender);
        OvNodeBase* pWanted = recipient.Get();
        OvSgNode* pFound = nullptr;
        // Each step looks only at the direct children of one ancestor. For a sender S under A
        // under R, the children of A come first, S itself included, then those of R, A included. A
        // null recipient or a sender without a parent skips the search.
        for (OvSgNode* pLevel = pNode ? pNode->GetParent() : nullptr; pLevel && !pFound && pWanted;
             pLevel = pLevel->GetParent())
        {
            for (OvSgNode* pChild = pLevel->GetFirstChild(); pChild; pChild = pChild->GetNextSibling())
            {
                // Definitions are matched by identity, so an instance of another definition of the
                // same class does not count.
                if (static_cast<OvNodeBase*>(pChild->GetDefinition()) == pWanted)
                {
                    pFound = pChild;
                    break;
                }
            }
        }
        // When no instance is found, nothing is sent; there is no fallback to the definition
        // itself.
        if (pFound)
        {
            message.SetTarget(pFound);
            DeliverMessageNow(&message);
        }
        break;
    }
    default:
        break;
    }
    // Each case breaks out of the switch rather than returning, so the message's nodes and text
    // are released here on every path that built it.
    message.ReleaseNodes();
    message.m_Text.Release();
}

// --- Declarations --------------------------------------------------------------------

void AddMessageDestinationEnum(OvAttribute* pAttribute)
{
    // Null is accepted because DeclareDefEventMessage passes the result of AddAttribute straight
    // in.
    if (!pAttribute)
        return;
    for (const char* pcName : g_apcDestinationNames)
        pAttribute->AddEnumName(pcName);
}

void DeclareDefEventMessage(OvAttribute* pRoot, OvDefEventMessage& rMessage, const char* pcPrefix,
                            const char* pcGroup, bool bWithText)
{
    DeclareGroup(pRoot, pcGroup);
    AddMessageDestinationEnum(pRoot->AddAttribute(Prefixed(pcPrefix, "MessageDestination").c_str(),
                                                  MakeAttributeType(OV_EVENT_KIND_DESTINATION),
                                                  &rMessage.m_uiDestination));
    // "Message" and "MessageParam" are the index drop-downs, while the similar "MessageId" and
    // "MessageParams" below are the names that get saved. Swapping them would break existing
    // files.
    pRoot->AddAttribute(Prefixed(pcPrefix, "Message").c_str(), MakeAttributeType(OV_EVENT_KIND_INDEX),
                        &rMessage.m_uiCategoryIndex);
    pRoot->AddAttribute(Prefixed(pcPrefix, "MessageParam").c_str(), MakeAttributeType(OV_EVENT_KIND_INDEX),
                        &rMessage.m_uiMessageIndex);
    // Without this attribute, m_Text is neither shown nor read through the class tree, and
    // CopyFromDef finds only what code has put there.
    if (bWithText)
        pRoot->AddAttribute(Prefixed(pcPrefix, "MessageText").c_str(), MakeAttributeType(ATTR_TYPE_STRING),
                            &rMessage.m_Text);
    pRoot->AddAttribute(Prefixed(pcPrefix, "Recipient").c_str(), MakeAttributeType(ATTR_TYPE_NODE_POINTER),
                        &rMessage.m_pRecipient);
    pRoot->AddAttribute(Prefixed(pcPrefix, "MessageId").c_str(), MakeAttributeType(OV_EVENT_KIND_NAME),
                        &rMessage.m_CategoryName);
    pRoot->AddAttribute(Prefixed(pcPrefix, "MessageParams").c_str(), MakeAttributeType(OV_EVENT_KIND_NAME),
                        &rMessage.m_MessageName);
}

void DeclareSgEventMessage(OvAttribute* pRoot, OvSgEventMessage& rMessage, const char* pcPrefix,
                           const char* pcGroup)
{
    DeclareGroup(pRoot, pcGroup);
    // These names use the same prefix scheme as the definition's, but belong to the instance's
    // class tree and bind to the instance record.
    pRoot->AddAttribute(Prefixed(pcPrefix, "MessageNumber").c_str(), MakeAttributeType(ATTR_TYPE_S32),
                        &rMessage.m_iNumber);
    pRoot->AddAttribute(Prefixed(pcPrefix, "MessageText").c_str(), MakeAttributeType(ATTR_TYPE_STRING),
                        &rMessage.m_Text);
    pRoot->AddAttribute(Prefixed(pcPrefix, "Recipient").c_str(), MakeAttributeType(ATTR_TYPE_NODE_POINTER),
                        &rMessage.m_pRecipient);
}
