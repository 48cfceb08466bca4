#pragma once
// OvAttribute: one node of an attribute tree, the engine's reflection record.
//
// Every node class describes its editable and saved fields as a tree of
// attributes: one root per class (held by the class record), one child per
// declared field. A child keeps the byte offset of its field from the object
// its parent was bound to when it was declared; binding it to another object of
// the class turns that offset into the address of that object's field. The same
// node type is also the engine's generic tree (XML documents, settings).
//
// Objects are bound as the address of their root-class part (an OvNodeBase* or
// OvDummyBaseClass* converted to void*), so offsets are always measured from it.
//
// Ownership: an attribute owns its children and its strings; it does not own
// the bound value. The two node references of a button's action record are
// counted references, dropped when the attribute is destroyed.
// Lifetime: class trees live from start-up until the class records release them;
// document trees as long as their document.
// Thread: main thread only; nothing here locks.
// Errors: nothing is reported; lookups answer null when nothing matches.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvString.h"
#include "core/OvStringArray.h"

class OvNodeBase;
class OvDataTypeBase;
class OvFile;

// Kind word: bits 0-7 type code, bits 8-15 editor widget code, bits 16-31 flags.
inline constexpr uint32_t ATTR_TYPE_MASK = 0x000000FFu;
inline constexpr uint32_t ATTR_WIDGET_MASK = 0x0000FF00u;
inline constexpr uint32_t ATTR_WIDGET_SHIFT = 8;

inline constexpr uint32_t ATTR_NOT_SAVED = 0x00010000u;    // left out of the full class write
inline constexpr uint32_t ATTR_EDITOR_HINT = 0x00020000u;  // for editors only
inline constexpr uint32_t ATTR_READ_ONLY = 0x00040000u;    // scripts may not set it
inline constexpr uint32_t ATTR_STATE = 0x00400000u;        // runtime state: the only values of the state-only write
inline constexpr uint32_t ATTR_ABSOLUTE = 0x00800000u;     // the offset word holds an absolute address (a global)

// Type codes (bits 0-7 of the kind word). Codes 3, 4, 8, 10 and 21 are unused.
inline constexpr uint32_t ATTR_TYPE_NONE = 0;        // group header, button or root: no value
inline constexpr uint32_t ATTR_TYPE_BYTES = 1;       // raw bytes, count = number of bytes
inline constexpr uint32_t ATTR_TYPE_NODE_NAME = 2;   // the node's name (char* field)
inline constexpr uint32_t ATTR_TYPE_U32 = 5;
inline constexpr uint32_t ATTR_TYPE_S32 = 6;
inline constexpr uint32_t ATTR_TYPE_F32 = 7;
inline constexpr uint32_t ATTR_TYPE_CLASS_ID = 9;    // four characters in memory order
inline constexpr uint32_t ATTR_TYPE_STRING = 11;     // OvString
inline constexpr uint32_t ATTR_TYPE_VALUE64 = 12;    // 64-byte value, no converter
inline constexpr uint32_t ATTR_TYPE_MATRIX44 = 13;
inline constexpr uint32_t ATTR_TYPE_VECTOR2 = 14;
inline constexpr uint32_t ATTR_TYPE_VECTOR3 = 15;    // 16 bytes: x, y, z and a fourth word
inline constexpr uint32_t ATTR_TYPE_VECTOR4 = 16;
inline constexpr uint32_t ATTR_TYPE_FRGBA = 17;
inline constexpr uint32_t ATTR_TYPE_RGBA = 18;       // colour word 0xAARRGGBB
inline constexpr uint32_t ATTR_TYPE_FILE_NAME = 19;  // OvString, stored project-relative
inline constexpr uint32_t ATTR_TYPE_NODE_TAG = 20;   // the node's tag (char* field)
inline constexpr uint32_t ATTR_TYPE_NODE_POINTER = 22;  // OvNodeBase* holding a reference
inline constexpr uint32_t ATTR_TYPE_CODE_COUNT = 23;

// Editor widget codes (bits 8-15). The engine itself interprets only the group header.
inline constexpr uint32_t ATTR_WIDGET_COLOUR_MUL = 2;
inline constexpr uint32_t ATTR_WIDGET_INTENSITY = 3;
inline constexpr uint32_t ATTR_WIDGET_FLAG_BIT = 4;
inline constexpr uint32_t ATTR_WIDGET_BUTTON = 5;     // also colour pickers on codes 17 and 18
inline constexpr uint32_t ATTR_WIDGET_ENUM = 7;
inline constexpr uint32_t ATTR_WIDGET_GROUP = 9;      // group header: a caption, no value
inline constexpr uint32_t ATTR_WIDGET_MULTIPLIER = 10;

// Kind words used as they are.
inline constexpr uint32_t ATTR_KIND_GROUP_HEADER = 0x900u;
inline constexpr uint32_t ATTR_KIND_BUTTON = 0x10500u;
inline constexpr uint32_t ATTR_KIND_FLAG_BIT = 0x10405u;

inline uint32_t GetAttributeTypeCode(uint32_t uiKind) { return uiKind & ATTR_TYPE_MASK; }
inline uint32_t GetAttributeWidget(uint32_t uiKind) { return (uiKind & ATTR_WIDGET_MASK) >> ATTR_WIDGET_SHIFT; }

// The seven-word type descriptor. Bounds hold unsigned, signed or float bits
// according to the type code.
struct OvAttributeType
{
    uint32_t m_uiKind = 0;
    uint32_t m_uiReserved = 0;     // copied, never read
    float m_fStep = 0.1f;          // editing step of one input unit
    float m_fCoarseStep = 1.0f;    // editing step with the coarse modifier held
    int32_t m_iSize = 0;           // bytes of one value; copied, never read
    uint32_t m_Min = 0;
    uint32_t m_Max = 0;

    float GetMinFloat() const;
    float GetMaxFloat() const;
};
static_assert(sizeof(OvAttributeType) == 28, "the type descriptor is seven 32-bit words");

// Size in bytes of one value of a type code; -1 for codes of no fixed size.
int32_t GetAttributeTypeSize(uint32_t uiTypeCode);

// Fills a descriptor. The whole kind word is compared with the type codes, so a
// kind word with widget or flag bits keeps the bounds passed in (and its size is
// left as it was). Declarations pass 0 and 0x7FFFFFFF.
void InitAttributeType(OvAttributeType& type, uint32_t uiKind, uint32_t uiMin = 0, uint32_t uiMax = 0x7FFFFFFFu);
OvAttributeType MakeAttributeType(uint32_t uiKind, uint32_t uiMin = 0, uint32_t uiMax = 0x7FFFFFFFu);

// Editor action record of a button. A plain record: the copy held by an
// attribute counts its two node references, a caller's record does not.
struct OvAttributeAction
{
    uint32_t m_uiWord0 = 0;
    uint32_t m_uiWord1 = 0;
    OvNodeBase* m_pNode0 = nullptr;
    OvNodeBase* m_pNode1 = nullptr;
    uint32_t m_uiWords[5] = {0, 0, 0, 0, 0};  // m_uiWords[3] packs two 16-bit codes
    OvString m_Text;

    // The node base's buttons store (message id << 1) | 1 below and the message kind above.
    void SetPackedCodes(uint16_t uiLow, uint16_t uiHigh) { m_uiWords[3] = uint32_t(uiLow) | (uint32_t(uiHigh) << 16); }
    uint16_t GetPackedLow() const { return uint16_t(m_uiWords[3] & 0xFFFFu); }
    uint16_t GetPackedHigh() const { return uint16_t(m_uiWords[3] >> 16); }
};

class OvAttribute
{
public:
    OvAttribute();
    virtual ~OvAttribute();
    OvAttribute(const OvAttribute&) = delete;
    OvAttribute& operator=(const OvAttribute&) = delete;

    // Forces the bound value into the descriptor's bounds through the converter
    // (the override, else the type code's). 1 when it was inside, 0 when changed;
    // 1 and no change for a code without a converter.
    virtual int Clamp();

    // Makes this node the root of a class tree bound to the class's prototype.
    void SetAsRoot(const OvString& name, const OvAttributeType& type, void* pObject, int32_t iCount);

    // Declares a child. pField is the address of the field inside the object this
    // attribute is bound to (null for group headers and buttons); the child's offset
    // is measured from this attribute's bound value. An ATTR_ABSOLUTE kind keeps
    // pField as an absolute address and gains ATTR_NOT_SAVED.
    OvAttribute* AddAttribute(const OvString& name, const OvAttributeType& type, void* pField, int32_t iCount = 1,
                              int32_t iBitIndex = -1, uint32_t uiMask = 0xFFFFFFFFu,
                              const OvAttributeAction* pAction = nullptr);
    OvAttribute* AddAttribute(const char* pcName, const OvAttributeType& type, void* pField, int32_t iCount = 1,
                              int32_t iBitIndex = -1, uint32_t uiMask = 0xFFFFFFFFu,
                              const OvAttributeAction* pAction = nullptr);

    // Appends a copy of name, text, descriptor, offset, value address and count;
    // converter override, bit index, mask, enumeration names, action and children
    // keep their defaults.
    OvAttribute* AddCopy(const OvAttribute& source);
    // As AddCopy, bound to pObject (an ATTR_ABSOLUTE copy keeps its absolute address).
    OvAttribute* AddBoundCopy(void* pObject, const OvAttribute& source);

    // Points this node (only this node) at its field in pObject.
    void BindToObject(void* pObject);

    // First child whose name equals exactly (case-sensitive); null when none.
    OvAttribute* FindChild(const OvString& name) const;
    OvAttribute* FindChild(const char* pcName) const;
    // Pre-order search from pStart (the root when null): the node itself first,
    // then each child subtree in order.
    static OvAttribute* FindByName(OvAttribute* pRoot, const OvString& name, OvAttribute* pStart = nullptr);
    static OvAttribute* FindByName(OvAttribute* pRoot, const char* pcName, OvAttribute* pStart = nullptr);

    // Assigns a private copy of the text to the OvString at m_pValue.
    void SetStringValue(const char* pcText);
    // Replaces the node reference at m_pValue: releases the old node, stores the
    // new one with one reference added (null leaves the field null).
    void SetNodeValue(OvNodeBase* pNode);

    // Whether the class-section writer should write this attribute of pObject: always 1.
    int HasValueToWrite(const void* pObject) const;

    // The converter that writes and clamps this attribute: the override, else the type code's.
    OvDataTypeBase* GetDataType() const;

    // Writes the attribute and its subtree as indented XML elements, each leaf's value
    // from its text or its converter, '&' and '<' written as references. Main thread
    // only: the indentation is shared. Answers 1 when every write succeeded; 0 when
    // one failed or the tree would nest deeper than a file may (nothing is written then).
    static int WriteXml(const OvAttribute* pAttribute, OvFile* pFile);

    // Destroys every child and frees the child storage.
    void DestroyChildren();
    // Back to the default state: children destroyed, strings, enumeration names and
    // action record released, descriptor and value cleared.
    void Clear();

    void SetName(const OvString& name) { m_Name = name; }
    void SetName(const char* pcName);
    void SetText(const OvString& text) { m_Text = text; }
    void SetText(const char* pcText);
    void AddEnumName(const char* pcName);
    bool IsNamed(const char* pcName) const;  // exact, case-sensitive; empty equals empty
    bool IsNamed(const OvString& name) const;

    OvAttribute* GetParent() const { return m_pParent; }
    int32_t GetChildCount() const;
    OvAttribute* GetChild(int32_t i) const;
    uint32_t GetKind() const { return m_Type.m_uiKind; }
    uint32_t GetTypeCode() const { return GetAttributeTypeCode(m_Type.m_uiKind); }
    uint32_t GetWidget() const { return GetAttributeWidget(m_Type.m_uiKind); }
    bool IsGroupHeader() const { return GetWidget() == ATTR_WIDGET_GROUP; }
    bool HasFlag(uint32_t uiFlag) const { return (m_Type.m_uiKind & uiFlag) != 0; }
    // Read-only and never saved: one of the engine's run-time fields (class id,
    // reference count, counts of arrays, load flags), which no file may set.
    bool IsRunTimeField() const { return HasFlag(ATTR_NOT_SAVED) && HasFlag(ATTR_READ_ONLY); }

    // Fields, in the engine's order. Read freely; change through the operations above.
    OvAttribute* m_pParent = nullptr;
    OvPtrArray m_Children;            // OvAttribute*, owned, grow step 1
    OvString m_Name;
    OvString m_Text;                  // text read from a file, or written in place of the value
    void* m_pValue = nullptr;         // bound value, not owned
    OvStringArray m_EnumNames;        // entry i names value i; grow step 8
    OvAttributeType m_Type;
    OvDataTypeBase* m_pDataType = nullptr;  // converter override
    intptr_t m_iOffset = -1;          // offset from the bound object; an address with ATTR_ABSOLUTE
    int32_t m_iCount = -1;            // values, or bit width of a bit field; -1 for no value
    int32_t m_iBitIndex = -1;         // first bit of a bit field, -1 none
    uint32_t m_uiMask = 0xFFFFFFFFu;  // applied to unsigned values when written
    OvAttributeAction m_Action;

private:
    void AppendChild(OvAttribute* pChild);
    void SetAction(const OvAttributeAction& action);
    void ReleaseAction();
};
