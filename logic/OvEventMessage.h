#pragma once
// OvDefEventMessage and OvSgEventMessage: the authored description of one message
// a node sends when something happens (an instant event fires, a timeline event
// starts or ends, the player uses an interactable), and SendEventMessage, which
// turns a definition record, an instance record and the sending node into a
// message and delivers it at once to the receivers its destination selects.
//
// A record is a plain member of its owning node (never a node itself). Owners
// declare the record's fields as attributes of their own class through
// DeclareDefEventMessage / DeclareSgEventMessage, with their prefix ("", "Start",
// "End", "Interact", "Use") and group heading, so every owner's file form is the
// same. The category and message are saved by name and resolved to the
// registry's running indices after reading (ResolveIds); before writing the names
// come back from the indices (UpdateNames), so saved data survives channels being
// added or removed.
//
// Ownership: a definition record holds a counted reference on its recipient and
// owns its three strings; an instance record holds a counted reference on its
// recipient and owns its text. The category handler is a plain pointer into the
// registry (channels live as long as their managers, that is the application).
// Thread: main thread only; references through the node's atomic count.
// Errors: nothing is reported. Unknown names leave the stored indices; an unknown
// message resolves to 0; a message with neither target nor handler is dropped.
#include <cstdint>

#include "core/OvString.h"

class OvAttribute;
class OvMessageHandlerBase;
class OvNodeBase;

// Destinations (the "MessageDestination" value).
enum : uint32_t
{
    OV_EVENT_DEST_NONE = 0,
    OV_EVENT_DEST_SYSTEM = 1,
    OV_EVENT_DEST_CHILDREN = 2,
    OV_EVENT_DEST_INSTANCE = 3,
    OV_EVENT_DEST_NEARBY_INSTANCE = 4,
};

// Attribute kinds of the records' fields.
inline constexpr uint32_t OV_EVENT_KIND_DESTINATION = 0x705u;   // u32, drop-down
inline constexpr uint32_t OV_EVENT_KIND_INDEX = 0x10705u;       // u32, drop-down, not saved
inline constexpr uint32_t OV_EVENT_KIND_NAME = 0x2000Bu;        // string, editor hint

class OvDefEventMessage
{
public:
    // Every field zero, empty or null: "NONE", no category.
    OvDefEventMessage() = default;
    // Releases the recipient, then the text, the message name and the category name.
    ~OvDefEventMessage();
    OvDefEventMessage(const OvDefEventMessage&) = delete;
    OvDefEventMessage& operator=(const OvDefEventMessage&) = delete;

    // The default of owners that call a script function: the destination given,
    // category "LUA", message "FUNCTION", resolved at once (when the registry does
    // not list "LUA" yet the indices stay 0 until the next ResolveIds).
    void SetLuaFunctionDefault(uint32_t uiDestination);

    // From the two names to the handler and the two indices. An unmatched category
    // leaves the handler null and both indices as they are.
    void ResolveIds();
    // From the two indices to the handler and the two names. Refused (names and
    // handler kept, nothing read) when an index lies outside the registry's lists.
    void UpdateNames();
    // Replaces the value names of the two drop-down attributes (found depth first
    // by name in the class tree pRoot) with the channel names and the names of the
    // channel at the category index. Refused like UpdateNames for indices outside
    // the lists.
    void FillEditorEnums(OvAttribute* pRoot, const char* pcCategoryAttribute, const char* pcMessageAttribute);

    // Replaces the recipient (counted).
    void SetRecipient(OvNodeBase* pNode);

    uint32_t m_uiDestination = OV_EVENT_DEST_NONE;
    uint32_t m_uiCategoryIndex = 0;     // running index of the channel over all managers
    uint32_t m_uiMessageIndex = 0;      // index of the message within its channel
    OvString m_CategoryName;            // saved form of the category
    OvString m_MessageName;             // saved form of the message
    OvMessageHandlerBase* m_pHandler = nullptr;  // resolved channel, not owned
    OvString m_Text;                    // default text parameter of the instances
    OvNodeBase* m_pRecipient = nullptr; // counted
};

class OvSgEventMessage
{
public:
    OvSgEventMessage() = default;
    // Releases the recipient, then the text.
    ~OvSgEventMessage();
    OvSgEventMessage(const OvSgEventMessage&) = delete;
    OvSgEventMessage& operator=(const OvSgEventMessage&) = delete;

    // At instance creation: the definition's text when it is not empty (shared),
    // and always the definition's recipient, null included.
    void CopyFromDef(const OvDefEventMessage& rDef);
    void SetRecipient(OvNodeBase* pNode);

    int32_t m_iNumber = 0;              // integer parameter
    OvString m_Text;                    // text parameter (the function name for "LUA"/"FUNCTION")
    OvNodeBase* m_pRecipient = nullptr; // counted; when null the definition's is used
};

// Sends the message described by the two records from pSender (pInstigator,
// when given, is what the receivers see as the sender). See the .cpp for the
// destinations. No result.
void SendEventMessage(const OvSgEventMessage& rInstance, const OvDefEventMessage& rDef, OvNodeBase* pSender,
                      OvNodeBase* pInstigator);

// Appends the five destination names, in value order, to the attribute's value names.
void AddMessageDestinationEnum(OvAttribute* pAttribute);

// Declares a definition record's attributes into a class root: with pcGroup a
// group heading first, then "<p>MessageDestination", "<p>Message",
// "<p>MessageParam", ("<p>MessageText" when bWithText), "<p>Recipient",
// "<p>MessageId", "<p>MessageParams" (p the prefix). The record must be a member
// of the object pRoot is bound to.
void DeclareDefEventMessage(OvAttribute* pRoot, OvDefEventMessage& rMessage, const char* pcPrefix,
                            const char* pcGroup, bool bWithText);
// The instance record's: group heading (with pcGroup), "<p>MessageNumber",
// "<p>MessageText", "<p>Recipient".
void DeclareSgEventMessage(OvAttribute* pRoot, OvSgEventMessage& rMessage, const char* pcPrefix,
                           const char* pcGroup);
