/*
 * Keeps one shared converter object per type code and a queue of node pointer fields still waiting
 * for their nodes. The two parse calls pick a converter by code and hand it the text and the
 * destination; the node pointer converter comes back through AddPendingNodePointer instead of
 * writing the field. ResolvePendingNodePointers later looks the names up through the application
 * and stores the results with correct reference counts. Converters, queue and walk flag live in
 * one object reached through Table(). That flag decides whether forgetting an owner erases its
 * entries or just disarms them.
 */
#include "core/OvDataTypeTable.h"

#include <vector>

#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvDataTypes.h"
#include "core/OvNodeBase.h"
#include "core/OvPtrArray.h"

namespace
{
struct DataTypeTable
{
    OvDataTypeBase m_Base;
    OvDataTypeNodeNameString m_NodeName;
    OvDataTypeu32 m_U32;
    // Same class as m_U32; Clamp tells signed from unsigned by the attribute's type code, not by
    // the object.
    OvDataTypeu32 m_S32;
    OvDataTypef32 m_F32;
    OvDataType_OvClassId m_ClassId;
    OvDataType_OvString m_String;
    OvDataType_OvMatrix44 m_Matrix44;
    OvDataType_OvVector2 m_Vector2;
    OvDataType_OvVector3 m_Vector3;
    OvDataType_OvVector4 m_Vector4;
    OvDataType_OvfRGBA m_fRGBA;
    OvDataType_OvRGBA m_RGBA;
    OvDataType_FileNameString m_FileName;
    OvDataTypeNodeTagString m_NodeTag;
    OvDataType_NodePointer m_NodePointer;

    // Codes the constructor does not set stay null, and GetDataType hands that null on.
    OvDataTypeBase* m_apByCode[ATTR_TYPE_CODE_COUNT] = {};

    std::vector<OvPendingNodePointer> m_Pending;
    // How much the next growth of m_Pending adds; the first goes from capacity 0 to 1.
    uint16_t m_uiPendingGrowStep = 1;
    // True while the queue is walked. Storing a node can release the old one, whose destruction
    // may call back into ForgetPendingNodePointersOf.
    bool m_bResolving = false;

    DataTypeTable()
    {
        // These pointers lead into this same object, so a copied or moved table would point at the
        // converters of the old one.
        m_apByCode[ATTR_TYPE_BYTES] = &m_Base;
        m_apByCode[ATTR_TYPE_NODE_NAME] = &m_NodeName;
        m_apByCode[ATTR_TYPE_U32] = &m_U32;
        m_apByCode[ATTR_TYPE_S32] = &m_S32;
        m_apByCode[ATTR_TYPE_F32] = &m_F32;
        m_apByCode[ATTR_TYPE_CLASS_ID] = &m_ClassId;
        m_apByCode[ATTR_TYPE_STRING] = &m_String;
        m_apByCode[ATTR_TYPE_MATRIX44] = &m_Matrix44;
        m_apByCode[ATTR_TYPE_VECTOR2] = &m_Vector2;
        m_apByCode[ATTR_TYPE_VECTOR3] = &m_Vector3;
        m_apByCode[ATTR_TYPE_VECTOR4] = &m_Vector4;
        m_apByCode[ATTR_TYPE_FRGBA] = &m_fRGBA;
        m_apByCode[ATTR_TYPE_RGBA] = &m_RGBA;
        m_apByCode[ATTR_TYPE_FILE_NAME] = &m_FileName;
        m_apByCode[ATTR_TYPE_NODE_TAG] = &m_NodeTag;
        m_apByCode[ATTR_TYPE_NODE_POINTER] = &m_NodePointer;
    }
};

// The field holds a reference: take one for the new node, then drop the one it held.
void StoreNode(OvNodeBase** ppField, OvNodeBase* pNode)
{
    if (!ppField)
        return;
    // The order matters: if the field already holds pNode with its last reference, releasing first
    // would destroy the node about to be stored.
    OvNodeBase* pOld = *ppField;
    if (pNode)
        pNode->AddRef();
    *ppField = pNode;
    OvNodeBase::Release(pOld);
}

// Made on first use, before any class tree is built, and never destroyed: nodes
// destroyed by other static destructors at exit still drop their pending entries.
DataTypeTable& Table()
{
    static DataTypeTable* s_pTable = new DataTypeTable;
    return *s_pTable;
}
}  // namespace

OvDataTypeBase* OvDataTypeTable::GetDataType(uint32_t uiTypeCode)
{
    return uiTypeCode < ATTR_TYPE_CODE_COUNT ? Table().m_apByCode[uiTypeCode] : nullptr;
}

void OvDataTypeTable::ParseAttributeValue(void* pObject, const OvAttribute& attr, const OvAttribute& source)
{
    OvDataTypeBase* pDataType = GetDataType(attr.GetTypeCode());
    if (!pDataType)
        return;
    void* pDest;
    // For an absolute attribute m_iOffset is the address itself, so pObject may be null here.
    // Otherwise it is a byte distance: an object at 0x1000 with offset 0x20 gives 0x1020.
    if (attr.HasFlag(ATTR_ABSOLUTE))
    {
        // A global keeps its address, as binding does.
        pDest = reinterpret_cast<void*>(uintptr_t(attr.m_iOffset));
    }
    else
    {
        if (!pObject)
            return;
        pDest = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pObject) + uintptr_t(attr.m_iOffset));
    }
    pDataType->ParseText(attr, source, pDest, pObject);
}

void OvDataTypeTable::ParseValue(const OvString& text, void* pDest, uint32_t uiTypeCode)
{
    OvDataTypeBase* pDataType = GetDataType(uiTypeCode);
    if (!pDataType || !pDest)
        return;
    // One temporary serves as both description and source: a single value whose text is the given
    // string.
    OvAttribute temp;
    temp.m_Text = text;
    temp.m_iCount = 1;
    pDataType->ParseText(temp, temp, pDest, nullptr);
}

void OvDataTypeTable::AddPendingNodePointer(const OvString& name, OvNodeBase** ppField, const void* pOwner)
{
    DataTypeTable& table = Table();
    std::vector<OvPendingNodePointer>& pending = table.m_Pending;
    if (pending.size() == pending.capacity())
    {
        // The growth rule of the engine's arrays: by the grow step, then about half.
        const size_t uiNewCapacity = pending.capacity() + table.m_uiPendingGrowStep;
        pending.reserve(uiNewCapacity);
        table.m_uiPendingGrowStep = OvPtrArray::NextGrowStep(uint32_t(uiNewCapacity));
    }
    OvPendingNodePointer entry;
    entry.m_Name = name;
    entry.m_ppField = ppField;
    entry.m_pOwner = pOwner;
    pending.push_back(std::move(entry));
}

void OvDataTypeTable::ForgetPendingNodePointersOf(const void* pOwner)
{
    // Null marks entries without an owner, so letting it through would drop every one of those.
    if (!pOwner)
        return;
    DataTypeTable& table = Table();
    std::vector<OvPendingNodePointer>& pending = table.m_Pending;
    if (table.m_bResolving)
    {
        // Entries are being walked: disarm them; the walk empties the list.
        for (OvPendingNodePointer& entry : pending)
        {
            // Erasing here would shift later entries under the walk's index and make it skip some.
            if (entry.m_pOwner == pOwner)
            {
                entry.m_ppField = nullptr;
                entry.m_pOwner = nullptr;
            }
        }
        return;
    }
    std::erase_if(pending, [pOwner](const OvPendingNodePointer& entry) { return entry.m_pOwner == pOwner; });
}

void OvDataTypeTable::ResolvePendingNodePointers()
{
    DataTypeTable& table = Table();
    if (table.m_bResolving)
        return;
    table.m_bResolving = true;
    // By index: a lookup may queue further entries, which are resolved in this pass too.
    for (size_t i = 0; i < table.m_Pending.size(); ++i)
    {
        if (!table.m_Pending[i].m_ppField)
            continue;
        // Copied, because the lookup may queue entries and move the vector's storage.
        const OvString name = table.m_Pending[i].m_Name;
        OvApplicationInterface* pApp = OvGetApplication();
        OvNodeBase* pFound = pApp ? pApp->FindNodeByName(name.GetCString()) : nullptr;
        // Read the field again: its owner may have gone away during the lookup.
        StoreNode(table.m_Pending[i].m_ppField, pFound);
        // Drops the lookup's reference; the field keeps the one StoreNode took. Without an
        // application pFound is null and the field is cleared.
        OvNodeBase::Release(pFound);
    }
    // Swapping with an empty vector also frees the storage, which clear() would keep.
    std::vector<OvPendingNodePointer>().swap(table.m_Pending);
    table.m_bResolving = false;
}

void OvDataTypeTable::ResolveNodePointer(const OvPendingNodePointer& entry)
{
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pFound = pApp ? pApp->FindNodeByName(entry.m_Name.GetCString()) : nullptr;
    // Works on the given entry alone and does not take it off the queue.
    StoreNode(entry.m_ppField, pFound);
    OvNodeBase::Release(pFound);
}

int32_t OvDataTypeTable::GetPendingNodePointerCount()
{
    return int32_t(Table().m_Pending.size());
}

const OvPendingNodePointer* OvDataTypeTable::GetPendingNodePointer(int32_t i)
{
    const std::vector<OvPendingNodePointer>& pending = Table().m_Pending;
    // The pointer leads into the vector, so it holds only until the queue next changes.
    return (i >= 0 && size_t(i) < pending.size()) ? &pending[size_t(i)] : nullptr;
}
