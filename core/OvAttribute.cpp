/*
 * Builds, binds, searches and tears down attribute trees, in which a node pairs a field's
 * descriptor with its address. AddAttribute stores a child's offset from its parent's bound value,
 * and BindToObject later turns that offset into an address inside another object, so one declared
 * tree can serve many objects. Children enter through AppendChild, which sets the parent link that
 * FindByName climbs by. Binding overwrites m_pValue in the node itself, so the value setters write
 * to whichever object was bound last.
 */
#include "core/OvAttribute.h"

#include <cstring>
#include <vector>

#include "core/OvDataTypeBase.h"
#include "core/OvDataTypeTable.h"
#include "core/OvNodeBase.h"

namespace
{
// Address arithmetic on integers: declarations without a field (null) and roots
// (offset -1) give addresses that are never dereferenced, and must not trip the
// pointer-overflow checks.
void* OffsetAddress(const void* pBase, intptr_t iOffset)
{
    // Unsigned addition wraps, so offset -1 on address 0x1000 gives 0xFFF without signed or
    // pointer overflow.
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pBase) + uintptr_t(iOffset));
}

bool NamesEqual(const OvString& name, const char* pcText, size_t uiLength)
{
    // Equal lengths are required first, so memcmp never reads past the shorter text and a mere
    // prefix does not match.
    return name.GetLength() == uiLength && (uiLength == 0 || memcmp(name.GetChars(), pcText, uiLength) == 0);
}
}  // namespace

float OvAttributeType::GetMinFloat() const
{
    float f;
    // The word holds the bits of a float, so they are copied and not converted: converting
    // 0xFDCCCCCC would give about 4.26e9 and not -3.4e37.
    memcpy(&f, &m_Min, sizeof f);
    return f;
}

float OvAttributeType::GetMaxFloat() const
{
    float f;
    memcpy(&f, &m_Max, sizeof f);
    return f;
}

int32_t GetAttributeTypeSize(uint32_t uiTypeCode)
{
    switch (uiTypeCode)
    {
    case ATTR_TYPE_U32:
    case ATTR_TYPE_S32:
    case ATTR_TYPE_F32:
    case ATTR_TYPE_RGBA:
        return 4;
    case ATTR_TYPE_VALUE64:
    case ATTR_TYPE_MATRIX44:
        return 64;
    case ATTR_TYPE_VECTOR2:
        return 8;
    case ATTR_TYPE_VECTOR3:
    case ATTR_TYPE_VECTOR4:
    case ATTR_TYPE_FRGBA:
        return 16;
    // Strings, raw bytes and node pointers end here, and so does a kind word that still carries
    // widget or flag bits.
    default:
        return -1;
    }
}

void InitAttributeType(OvAttributeType& type, uint32_t uiKind, uint32_t uiMin, uint32_t uiMax)
{
    type.m_uiKind = uiKind;
    type.m_uiReserved = 0;
    type.m_fStep = 0.1f;
    type.m_fCoarseStep = 1.0f;
    // The caller's bounds go in first and the three scalar cases overwrite them: ATTR_TYPE_S32
    // with 0 and 100 still ends up with the full signed range.
    type.m_Min = uiMin;
    type.m_Max = uiMax;
    // The whole kind word is compared: a widget or flag bit keeps the caller's bounds.
    switch (uiKind)
    {
    case ATTR_TYPE_U32:
        type.m_Min = 0;
        type.m_Max = 0xFFFFFFFFu;
        type.m_iSize = 4;
        break;
    case ATTR_TYPE_S32:
        type.m_Min = 0x80000000u;
        type.m_Max = 0x7FFFFFFFu;
        type.m_iSize = 4;
        break;
    case ATTR_TYPE_F32:
        type.m_Min = 0xFDCCCCCCu;   // -3.4e37
        type.m_Max = 0x7DCCCCCCu;   // 3.4e37
        type.m_iSize = 4;
        break;
    case ATTR_TYPE_RGBA:
    case ATTR_TYPE_VALUE64:
    case ATTR_TYPE_MATRIX44:
    case ATTR_TYPE_VECTOR2:
    case ATTR_TYPE_VECTOR3:
    case ATTR_TYPE_VECTOR4:
    case ATTR_TYPE_FRGBA:
        type.m_iSize = GetAttributeTypeSize(uiKind);
        break;
    // Kind 0x10405 has type code 5 in its low byte but is not equal to 5, so it lands here with
    // the caller's bounds and m_iSize untouched.
    default:
        break;
    }
}

OvAttributeType MakeAttributeType(uint32_t uiKind, uint32_t uiMin, uint32_t uiMax)
{
    OvAttributeType type;
    InitAttributeType(type, uiKind, uiMin, uiMax);
    return type;
}

OvAttribute::OvAttribute()
{
    m_EnumNames.Init(0, 8);
}

OvAttribute::~OvAttribute()
{
    DestroyChildren();
    ReleaseAction();
}

int OvAttribute::Clamp()
{
    OvDataTypeBase* pDataType = GetDataType();
    return pDataType ? pDataType->Clamp(*this) : 1;
}

void OvAttribute::SetAsRoot(const OvString& name, const OvAttributeType& type, void* pObject, int32_t iCount)
{
    m_Name = name;
    m_Type = type;
    m_pValue = pObject;
    // Children measure their offsets from m_pValue, not from this word, so the root has to be set
    // before its first AddAttribute.
    m_iOffset = -1;
    m_iCount = iCount;
}

OvAttribute* OvAttribute::AddAttribute(const OvString& name, const OvAttributeType& type, void* pField,
                                       int32_t iCount, int32_t iBitIndex, uint32_t uiMask,
                                       const OvAttributeAction* pAction)
{
    OvAttribute* pChild = new OvAttribute;
    pChild->m_Name = name;
    // An object at 0x1000 with its field at 0x1018 gives 24. A null field gives minus the object's
    // address, which leads back to null only when bound to that same object.
    pChild->m_iOffset = intptr_t(reinterpret_cast<uintptr_t>(pField) - reinterpret_cast<uintptr_t>(m_pValue));
    OvAttributeType finalType = type;
    if (type.m_uiKind & ATTR_ABSOLUTE)
    {
        // A global: the offset word keeps its address, and it is never saved.
        pChild->m_iOffset = intptr_t(reinterpret_cast<uintptr_t>(pField));
        // With flag bits set the kind equals no bare type code, so the bounds given here stay. The
        // caller's bounds and editing steps are lost; the copied size is kept.
        InitAttributeType(finalType, type.m_uiKind | ATTR_NOT_SAVED, 0, 0x7FFFFFFFu);
    }
    pChild->m_Type = finalType;
    pChild->m_pValue = pField;
    pChild->m_iCount = iCount;
    pChild->m_iBitIndex = iBitIndex;
    pChild->m_uiMask = uiMask;
    if (pAction)
        pChild->SetAction(*pAction);
    AppendChild(pChild);
    return pChild;
}

OvAttribute* OvAttribute::AddAttribute(const char* pcName, const OvAttributeType& type, void* pField,
                                       int32_t iCount, int32_t iBitIndex, uint32_t uiMask,
                                       const OvAttributeAction* pAction)
{
    return AddAttribute(OvString(pcName), type, pField, iCount, iBitIndex, uiMask, pAction);
}

OvAttribute* OvAttribute::AddCopy(const OvAttribute& source)
{
    OvAttribute* pChild = new OvAttribute;
    pChild->m_Name = source.m_Name;
    if (!source.m_Text.IsEmpty())
        pChild->m_Text = source.m_Text;
    pChild->m_Type = source.m_Type;
    // The offset is taken over as it is, not measured from this node's bound value, so the copy
    // can be bound to an object of the source's class under an unrelated parent.
    pChild->m_iOffset = source.m_iOffset;
    pChild->m_pValue = source.m_pValue;
    pChild->m_iCount = source.m_iCount;
    AppendChild(pChild);
    return pChild;
}

OvAttribute* OvAttribute::AddBoundCopy(void* pObject, const OvAttribute& source)
{
    OvAttribute* pChild = AddCopy(source);
    pChild->BindToObject(pObject);
    return pChild;
}

void OvAttribute::BindToObject(void* pObject)
{
    // Offset 24 with an object at 0x2000 gives 0x2018. An absolute kind ignores pObject and
    // reloads its address from the offset word.
    if (m_Type.m_uiKind & ATTR_ABSOLUTE)
        m_pValue = reinterpret_cast<void*>(uintptr_t(m_iOffset));
    else
        m_pValue = OffsetAddress(pObject, m_iOffset);
}

OvAttribute* OvAttribute::FindChild(const OvString& name) const
{
    return FindChild(name.GetCString());
}

OvAttribute* OvAttribute::FindChild(const char* pcName) const
{
    // A null name searches as empty text, so it finds the first unnamed child.
    const char* pcText = pcName ? pcName : "";
    const size_t uiLength = strlen(pcText);
    const uint32_t uiCount = m_Children.GetCount();
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        OvAttribute* pChild = static_cast<OvAttribute*>(m_Children.Get(i));
        if (NamesEqual(pChild->m_Name, pcText, uiLength))
            return pChild;
    }
    return nullptr;
}

OvAttribute* OvAttribute::FindByName(OvAttribute* pRoot, const OvString& name, OvAttribute* pStart)
{
    return FindByName(pRoot, name.GetCString(), pStart);
}

OvAttribute* OvAttribute::FindByName(OvAttribute* pRoot, const char* pcName, OvAttribute* pStart)
{
    // A given start replaces the root altogether; nothing checks that it lies below pRoot.
    OvAttribute* pTop = pStart ? pStart : pRoot;
    if (!pTop)
        return nullptr;
    const char* pcText = pcName ? pcName : "";
    const size_t uiLength = strlen(pcText);

    // Pre-order walk through the parent links, so deep trees read from files
    // cannot exhaust the stack.
    OvAttribute* pNode = pTop;
    // For A with children B and D, and C below B, the order is A, B, C, D: C has no later sibling,
    // so the walk climbs to B and steps on to D.
    while (pNode)
    {
        if (NamesEqual(pNode->m_Name, pcText, uiLength))
            return pNode;
        if (pNode->m_Children.GetCount() > 0)
        {
            pNode = static_cast<OvAttribute*>(pNode->m_Children.Get(0));
            continue;
        }
        // Climb until a node has a later sibling, without leaving the subtree of pTop.
        while (pNode != pTop)
        {
            OvAttribute* pParent = pNode->m_pParent;
            const uint32_t uiCount = pParent->m_Children.GetCount();
            // A node does not store its position, so it is found by scanning the parent's list;
            // very wide lists make the walk slow.
            uint32_t i = 0;
            while (i < uiCount && pParent->m_Children.Get(i) != pNode)
                ++i;
            if (i + 1 < uiCount)
            {
                pNode = static_cast<OvAttribute*>(pParent->m_Children.Get(i + 1));
                break;
            }
            pNode = pParent;
        }
        // A step to a sibling never lands on pTop, so this holds only when the climb has used up
        // the subtree or pTop has no children.
        if (pNode == pTop)
            return nullptr;
    }
    return nullptr;
}

void OvAttribute::SetStringValue(const char* pcText)
{
    // The type code is not checked: the caller must know that an OvString lies at m_pValue.
    if (m_pValue)
        static_cast<OvString*>(m_pValue)->AssignCString(pcText);
}

void OvAttribute::SetNodeValue(OvNodeBase* pNode)
{
    if (!m_pValue)
        return;
    OvNodeBase** ppField = static_cast<OvNodeBase**>(m_pValue);
    OvNodeBase* pOld = *ppField;
    // Take the new reference before dropping the old one, so that storing the node
    // the field already holds never lets its count touch 0.
    if (pNode)
        pNode->AddRef();
    *ppField = pNode;
    OvNodeBase::Release(pOld);
}

int OvAttribute::HasValueToWrite(const void*) const
{
    return 1;
}

OvDataTypeBase* OvAttribute::GetDataType() const
{
    // Widget and flag bits play no part in the choice: kind 0x10405 uses the converter of code 5.
    // Clamp allows for a null answer.
    return m_pDataType ? m_pDataType : OvDataTypeTable::GetDataType(GetTypeCode());
}

void OvAttribute::DestroyChildren()
{
    if (m_Children.GetCount() == 0)
    {
        // Nodes deleted by the loop below come back here through their destructor, with their
        // lists already freed.
        GrowArrayFree(&m_Children);
        return;
    }
    // Flatten the subtree first and delete node by node, so that destroying a deep
    // tree never recurses.
    std::vector<OvAttribute*> pending;
    pending.reserve(m_Children.GetCount());
    for (uint32_t i = 0; i < m_Children.GetCount(); ++i)
        pending.push_back(static_cast<OvAttribute*>(m_Children.Get(i)));
    // The pointers must be in pending before this call, since the array is their only other
    // holder.
    GrowArrayFree(&m_Children);
    while (!pending.empty())
    {
        OvAttribute* pNode = pending.back();
        pending.pop_back();
        for (uint32_t i = 0; i < pNode->m_Children.GetCount(); ++i)
            pending.push_back(static_cast<OvAttribute*>(pNode->m_Children.Get(i)));
        // The children now belong to pending. If the list were kept, the destructor of pNode would
        // delete them a second time.
        GrowArrayFree(&pNode->m_Children);
        pNode->m_pParent = nullptr;
        delete pNode;
    }
}

void OvAttribute::Clear()
{
    // m_pParent is not reset, so a cleared node stays in its parent's list as an unnamed child.
    DestroyChildren();
    ReleaseAction();
    m_EnumNames.Clear();
    m_Text.Release();
    m_Name.Release();
    m_pValue = nullptr;
    m_Type = OvAttributeType();
    m_pDataType = nullptr;
    m_iOffset = -1;
    m_iCount = -1;
    m_iBitIndex = -1;
    m_uiMask = 0xFFFFFFFFu;
}

void OvAttribute::SetName(const char* pcName)
{
    m_Name.AssignCString(pcName);
}

void OvAttribute::SetText(const char* pcText)
{
    m_Text.AssignCString(pcText);
}

void OvAttribute::AddEnumName(const char* pcName)
{
    // The first call names value 0 and the third names value 2, so names have to be added in value
    // order.
    m_EnumNames.Add(OvString(pcName));
}

bool OvAttribute::IsNamed(const char* pcName) const
{
    const char* pcText = pcName ? pcName : "";
    return NamesEqual(m_Name, pcText, strlen(pcText));
}

bool OvAttribute::IsNamed(const OvString& name) const
{
    return NamesEqual(m_Name, name.GetCString(), name.GetLength());
}

int32_t OvAttribute::GetChildCount() const
{
    return int32_t(m_Children.GetCount());
}

OvAttribute* OvAttribute::GetChild(int32_t i) const
{
    // A negative index is caught before the cast, which would turn -1 into 0xFFFFFFFF.
    return i < 0 ? nullptr : static_cast<OvAttribute*>(m_Children.Get(uint32_t(i)));
}

void OvAttribute::AppendChild(OvAttribute* pChild)
{
    m_Children.Append(pChild);
    // Nothing is removed from an earlier parent's list, so pChild must not have one; AddAttribute
    // and AddCopy pass newly made nodes.
    pChild->m_pParent = this;
}

void OvAttribute::SetAction(const OvAttributeAction& action)
{
    m_Action.m_uiWord0 = action.m_uiWord0;
    m_Action.m_uiWord1 = action.m_uiWord1;
    // New references first, then the old ones go (the same node may be in both).
    if (action.m_pNode0)
        action.m_pNode0->AddRef();
    if (action.m_pNode1)
        action.m_pNode1->AddRef();
    OvNodeBase* pOld0 = m_Action.m_pNode0;
    OvNodeBase* pOld1 = m_Action.m_pNode1;
    m_Action.m_pNode0 = action.m_pNode0;
    m_Action.m_pNode1 = action.m_pNode1;
    // Both fields hold their new nodes before either old one goes. A node in both records has its
    // count raised from n to n + 1 and brought back to n.
    OvNodeBase::Release(pOld0);
    OvNodeBase::Release(pOld1);
    for (int i = 0; i < 5; ++i)
        m_Action.m_uiWords[i] = action.m_uiWords[i];
    m_Action.m_Text = action.m_Text;
}

void OvAttribute::ReleaseAction()
{
    m_Action.m_Text.Release();
    // Clear and the destructor both come here, so the fields are nulled before the release: a
    // second pass then has no reference left to drop. The record's plain words keep their values.
    OvNodeBase* pNode0 = m_Action.m_pNode0;
    OvNodeBase* pNode1 = m_Action.m_pNode1;
    m_Action.m_pNode0 = nullptr;
    m_Action.m_pNode1 = nullptr;
    OvNodeBase::Release(pNode0);
    OvNodeBase::Release(pNode1);
}
