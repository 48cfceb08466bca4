/*
 * Keeps a linked list of class records and gives each record a prototype object with a tree of
 * attributes declared on it. BuildClassAttributes has to run first, because the tree it fills is
 * the pattern for the other two steps: writing copies an object's values into a section named
 * after the class, and reading matches sections and values by name and parses them back into the
 * object. Whole-object writes and reads recurse through the parent records. ReleaseClassData
 * undoes the build but leaves the record on the list.
 */
#include "core/OV_RTTI.h"

#include <cstdio>
#include <cstring>

#include "core/OvApplicationInterface.h"
#include "core/OvClassMatrix.h"
#include "core/OvDataTypeTable.h"
#include "core/OvDummyBaseClass.h"
#include "core/OvManagerBase.h"
#include "core/OvMenu.h"
#include "core/OvNodeBase.h"

namespace
{
// Head of the global list: the record registered last. Constant-initialised, so
// records of every library may push themselves from their static initialisers.
OV_RTTI* g_pFirstClass = nullptr;

// The lengths are compared first, so memcmp stays inside both strings. The match is exact,
// including case.
bool NamesEqual(const OvString& name, const OvString& other)
{
    return name.GetLength() == other.GetLength() &&
           std::memcmp(name.GetCString(), other.GetCString(), name.GetLength()) == 0;
}

// The file whose attributes are being read, for reports; per thread, because a
// loader thread may read while the main thread applies another document.
thread_local const char* t_pcReadSource = nullptr;
}  // namespace

OV_RTTI::OV_RTTI(int32_t iKind, const char* pcName, OV_RTTI* pParent, OvClassId cClassId, uint32_t uiVersion,
                 uint32_t uiObjectSize, OvNodeBase** ppManagerSlot, OvClassFactory pFactory, int32_t iWord)
{
    GrowArrayInit(&m_Objects);
    m_Objects.m_uiFlags = OV_PTRARRAY_OWNS_ITEMS;
    m_RootAttribute.m_EnumNames.Init(0, 8);

    m_Header.m_cClassId = cClassId;
    m_Header.m_uiVersion = uiVersion;
    m_Header.m_pOpTable = nullptr;
    m_Header.m_uiObjectSize = uiObjectSize;

    m_pNext = g_pFirstClass;
    g_pFirstClass = this;

    m_pcName = pcName;
    m_iWord = iWord;
    m_pParent = pParent;
    m_ppManagerSlot = ppManagerSlot;
    m_pFactory = pFactory;
    m_iKind = iKind;
    m_EditorColour.r = 245;
    m_EditorColour.g = 245;
    m_EditorColour.b = 208;
}

// Handles only the owned objects and the list link; what BuildClassAttributes made is given up by
// ReleaseClassData.
OV_RTTI::~OV_RTTI()
{
    GrowArrayEmpty(&m_Objects);
    Unlink();
}

// Walks the links rather than the records, so removing the head needs no special case. A record
// that is not listed leaves the list unchanged.
void OV_RTTI::Unlink()
{
    for (OV_RTTI** ppLink = &g_pFirstClass; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == this)
        {
            *ppLink = m_pNext;
            m_pNext = nullptr;
            return;
        }
    }
}

OV_RTTI* OV_RTTI::GetFirstClass()
{
    return g_pFirstClass;
}

// With the list A, B, C, appending A gives B, C, A and returns B. A null record changes nothing
// and just returns the current head.
OV_RTTI* OV_RTTI::AppendClass(OV_RTTI* pRecord)
{
    if (pRecord)
    {
        pRecord->Unlink();  // a record is on the list at most once
        OV_RTTI** ppLink = &g_pFirstClass;
        while (*ppLink)
            ppLink = &(*ppLink)->m_pNext;
        *ppLink = pRecord;
        pRecord->m_pNext = nullptr;
    }
    return g_pFirstClass;
}

void OV_RTTI::RegisterWithManager()
{
    // BuildClassAttributes of a manager-kind record fills its slot, so a call made before that
    // finds the slot empty and adds nothing.
    if (m_Header.m_cClassId == OV_DEFAULT_CLASS_ID || !m_ppManagerSlot || !*m_ppManagerSlot)
        return;
    // Numbering may run again when records appear later (tests, tools); a record
    // is listed with its manager once.
    if (OvManagerBase* pManager = dynamic_cast<OvManagerBase*>(*m_ppManagerSlot))
        pManager->AddClass(this);
}

// The matrix has one row per tested-against class and one column per record. With 10 classes,
// record index 3 and other index 7, the bit is 10 * 7 + 3 = 73; swapping the arguments would ask
// the opposite question.
int OV_RTTI::IsKindOf(const OV_RTTI* pRecord, const OV_RTTI* pOther)
{
    if (!pRecord || !pOther || pRecord->m_iClassIndex < 0 || pOther->m_iClassIndex < 0)
        return 0;
    // Widened before the multiplication, so the bit number is computed in 64 bits and cannot wrap
    // at 32.
    const uint64_t uiCount = uint64_t(OvClassMatrix::GetClassCount());
    return OvClassMatrix::TestBit(uiCount * uint64_t(pOther->m_iClassIndex) + uint64_t(pRecord->m_iClassIndex));
}

// Starts with the record itself, then climbs the parents. A record whose name was cleared by
// ReleaseClassData is passed over, but its parents are still tested.
int OV_RTTI::IsKindOfByName(const OV_RTTI* pRecord, const char* pcName)
{
    if (!pcName)
        return 0;
    for (; pRecord; pRecord = pRecord->m_pParent)
    {
        if (pRecord->m_pcName && std::strcmp(pRecord->m_pcName, pcName) == 0)
            return 1;
    }
    return 0;
}

// Each path ends with m_bTreeBuilt set, even when no object could be made, so a failed build is
// not tried again. The kind is this record's own; pShared supplies only the factory or the manager
// slot.
void OV_RTTI::BuildClassAttributes(OV_RTTI* pShared)
{
    if (m_bTreeBuilt)
        return;  // built once: a second build would orphan the first prototype
    const OvClassFactory pFactory = pShared ? pShared->m_pFactory : m_pFactory;
    OvDummyBaseClass* pObject = nullptr;
    switch (m_iKind)
    {
    case OV_CLASS_KIND_MANAGER:
    {
        OvNodeBase* pManager = nullptr;
        if (pShared)
        {
            // The borrowed manager is not stored in m_pSingleton, which marks the manager a record
            // made itself and must delete.
            pManager = pShared->m_ppManagerSlot ? *pShared->m_ppManagerSlot : nullptr;
        }
        else if (pFactory)
        {
            OvDummyBaseClass* pMade = pFactory();
            pManager = pMade ? pMade->GetThis() : nullptr;
            if (pMade && !pManager)
                OvDestroyAndNull(pMade);  // a manager class must make a node
            if (pManager)
            {
                m_pSingleton = pManager;
                pManager->SetName(m_pcName);
                pManager->m_uiExtFlags |= Bnf_Static | Bnf_Singleton;
                // This reference is the one ReleaseClassData gives back before it deletes the
                // manager.
                pManager->AddRef();
            }
        }
        // Stored even when null, so the slot is emptied if no manager could be made.
        if (m_ppManagerSlot)
            *m_ppManagerSlot = pManager;
        pObject = pManager;
        break;
    }
    case OV_CLASS_KIND_HEADER:
        if (!pFactory)
        {
            m_bTreeBuilt = 1;
            return;
        }
        pObject = pFactory();
        break;
    case OV_CLASS_KIND_NODE:
        if (!pFactory)
        {
            m_bTreeBuilt = 1;
            return;
        }
        pObject = pFactory();
        if (OvNodeBase* pNode = pObject ? pObject->GetThis() : nullptr)
            pNode->m_uiExtFlags |= Bnf_Static;
        break;
    default:
        m_bTreeBuilt = 1;
        return;
    }
    if (!pObject)
    {
        m_bTreeBuilt = 1;
        return;
    }

    // Made only once there is an object, so records without a prototype keep a null menu.
    m_pMenu = new OvMenu;
    m_Header.m_pOpTable = pObject;
    // The root takes the prototype's address before the children are declared;
    // WriteClassAttributes later binds the children to that same address.
    m_RootAttribute.SetAsRoot(OvString(m_pcName), MakeAttributeType(0, 0, 0x7FFFFFFFu), static_cast<void*>(pObject),
                              -1);
    m_pPrototype = pObject;
    pObject->DeclareAttributes(&m_RootAttribute, m_pMenu);
    m_bTreeBuilt = 1;
}

// Works in two passes: the first finds out whether this class needs a section at all, the second
// fills it. One child with a value to write is enough to bring in all the wanted children.
void OV_RTTI::WriteClassAttributes(OvDummyBaseClass* pObject, OvAttribute* pTree, int bStateOnly)
{
    const int32_t iChildren = m_RootAttribute.GetChildCount();
    if (pTree && pObject && m_RootAttribute.m_pValue && iChildren > 0)
    {
        bool bWorthWriting = false;
        for (int32_t i = 0; i < iChildren; ++i)
        {
            OvAttribute* pChild = m_RootAttribute.GetChild(i);
            // Binds the child to the prototype, while pObject is the object being asked about. The
            // loop does not stop at the first hit, so every child ends up bound this way.
            pChild->BindToObject(m_RootAttribute.m_pValue);
            if (pChild->HasValueToWrite(pObject))
                bWorthWriting = true;
        }
        if (bWorthWriting)
        {
            // The section stands for the whole object, so it is bound to the object itself.
            OvAttribute* pSection = pTree->AddCopy(m_RootAttribute);
            pSection->m_pValue = static_cast<void*>(pObject);
            for (int32_t i = 0; i < iChildren; ++i)
            {
                const OvAttribute* pChild = m_RootAttribute.GetChild(i);
                if (pChild->IsGroupHeader())
                    continue;
                // The two modes test different flags. A child with both ATTR_STATE and
                // ATTR_NOT_SAVED is written by a state-only write and left out of a full one.
                const bool bWanted = bStateOnly ? pChild->HasFlag(ATTR_STATE) : !pChild->HasFlag(ATTR_NOT_SAVED);
                if (bWanted)
                    pSection->AddBoundCopy(static_cast<void*>(pObject), *pChild);
            }
        }
    }
    // Called even when no section was added, so the application hears of each class in the chain.
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->OnClassAttributesWritten(this, pObject, pTree, bStateOnly);
}

// Goes through all sections bearing this class's name, in tree order, so a value that appears
// twice is parsed twice, the later one last. Values whose name the class does not declare are
// skipped without a report.
void OV_RTTI::ReadClassAttributes(OvDummyBaseClass* pObject, OvAttribute* pTree)
{
    if (pTree && pObject && m_pcName)
    {
        const int32_t iSections = pTree->GetChildCount();
        const int32_t iDeclared = m_RootAttribute.GetChildCount();
        for (int32_t s = 0; s < iSections; ++s)
        {
            const OvAttribute* pSection = pTree->GetChild(s);
            if (!pSection->m_Name.IsEqualCString(m_pcName))
                continue;
            const int32_t iValues = pSection->GetChildCount();
            for (int32_t v = 0; v < iValues; ++v)
            {
                const OvAttribute* pValue = pSection->GetChild(v);
                for (int32_t d = 0; d < iDeclared; ++d)
                {
                    const OvAttribute* pDeclared = m_RootAttribute.GetChild(d);
                    if (pDeclared->IsGroupHeader() || !NamesEqual(pDeclared->m_Name, pValue->m_Name))
                        continue;
                    // A file naming a run-time field would corrupt the object. A
                    // state value is the state write's own, which a restore reads back.
                    if (pDeclared->IsRunTimeField() && !pDeclared->HasFlag(ATTR_STATE))
                    {
                        const OvNodeBase* pNode = pObject->GetThis();
                        std::fprintf(stderr, "%s: \"%s\" of %s is set by the engine, not by a file: ignored [%s]\n",
                                     t_pcReadSource ? t_pcReadSource : "attributes", pDeclared->m_Name.GetCString(),
                                     m_pcName, pNode ? pNode->GetNameOrDefault() : "");
                        continue;
                    }
                    OvDataTypeTable::ParseAttributeValue(static_cast<void*>(pObject), *pDeclared, *pValue);
                }
            }
        }
    }
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->OnClassAttributesRead(this, pObject, pTree);
}

// Keeps the pointer, not a copy, so the string must stay valid until the previous name is put
// back.
const char* OV_RTTI::SetReadSource(const char* pcSource)
{
    const char* pcOld = t_pcReadSource;
    t_pcReadSource = pcSource;
    return pcOld;
}

// Parents write first: for a chain A, B, C with C the most derived, the sections come in the order
// A, B, C.
void OV_RTTI::WriteAttributesToTree(OvDummyBaseClass* pObject, OvAttribute* pTree, int bStateOnly)
{
    if (m_pParent)
        m_pParent->WriteAttributesToTree(pObject, pTree, bStateOnly);
    WriteClassAttributes(pObject, pTree, bStateOnly);
}

// Parents are read first, so a class's own read, and the application call after it, find the
// inherited values already in place.
void OV_RTTI::ReadAttributesFromTree(OvDummyBaseClass* pObject, OvAttribute* pTree)
{
    if (m_pParent)
        m_pParent->ReadAttributesFromTree(pObject, pTree);
    ReadClassAttributes(pObject, pTree);
}

// The menu and tree go before the prototype, because the tree's root holds the prototype's
// address. m_bTreeBuilt stays set, so a released record is not built again.
void OV_RTTI::ReleaseClassData()
{
    if (m_pMenu)
    {
        m_pMenu->Destroy();
        delete m_pMenu;
        m_pMenu = nullptr;
    }
    m_RootAttribute.Clear();

    if (m_bShared)
    {
        // A shared manager record borrowed the other record's singleton. A shared
        // node or header record made its own prototype from the other record's
        // factory; that one is this record's to delete.
        if (m_iKind != OV_CLASS_KIND_MANAGER && m_pPrototype)
        {
            m_pPrototype->DeleteRuntimeData();
            OvDestroyAndNull(m_pPrototype);
        }
        m_pPrototype = nullptr;
        m_pSingleton = nullptr;
    }
    else if (m_pSingleton)
    {
        // The members and the slot are cleared before the delete, so the manager's destructor
        // cannot be reached again through them.
        OvNodeBase* pSingleton = m_pSingleton;
        m_pSingleton = nullptr;
        m_pPrototype = nullptr;
        OvNodeBase::Release(pSingleton);  // static: the last release leaves it alone
        if (m_ppManagerSlot && *m_ppManagerSlot == pSingleton)
            *m_ppManagerSlot = nullptr;
        delete pSingleton;
    }
    else if (m_pPrototype)
    {
        m_pPrototype->DeleteRuntimeData();
        OvDestroyAndNull(m_pPrototype);
    }
    m_Header.m_pOpTable = nullptr;

    // A node record empties the slot here too, which is why a manager's own record deletes through
    // m_pSingleton and not through the slot.
    if (m_ppManagerSlot && *m_ppManagerSlot)
        *m_ppManagerSlot = nullptr;
    m_ppManagerSlot = nullptr;
    m_pcName = nullptr;
}

void OV_RTTI::ReleaseAllClasses()
{
    // Release leaves m_pNext alone, so the walk can go on from a released record.
    for (OV_RTTI* pRecord = g_pFirstClass; pRecord; pRecord = pRecord->m_pNext)
        pRecord->ReleaseClassData();
}
