#pragma once
// OV_RTTI: the class record. Every engine class that can be created by name,
// loaded in place or listed in the editor has one: a static object defined in
// the class's source file, whose constructor (run by the static initialiser)
// pushes it onto one global list, newest first. At start-up the application
// builds every record (prototype or manager singleton, menu, attribute tree),
// numbers the records and builds the is-kind-of matrix (OvClassMatrix); from
// then on a type test is one bit lookup.
//
// The class header holds the class's stored values (id, version, object size as
// stored in images, not sizeof) and, once built, its operation source: the
// prototype, whose virtual operations are the class's.
//
// Ownership: a record owns its menu, its attribute tree, its prototype and the
// singleton it made (released by ReleaseClassData) and the objects in m_Objects.
// Lifetime: until program exit; a record that is destroyed earlier (a test's
// local record) takes itself off the global list.
// Thread: registration before main; building, numbering and release on the main
// thread; afterwards read-only, so type tests are safe from any thread.
// Errors: nothing is reported; a class without a factory is marked built and
// gets no prototype.
#include <cstdint>

#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvPtrArray.h"
#include "core/OvRGBA.h"

class OvDummyBaseClass;
class OvMenu;
class OvNodeBase;

// Makes a fresh object of a class; null for abstract classes.
using OvClassFactory = OvDummyBaseClass* (*)();

template <class T>
OvDummyBaseClass* OvNewObject()
{
    return new T;
}

// The class header: the values that CreateRuntimeData copies into every object
// of the class. CreateNodeOfClass and CreateNodeByClassName take its address.
struct OvClassHeader
{
    OvClassId m_cClassId = OV_DEFAULT_CLASS_ID;
    uint32_t m_uiVersion = 0;
    OvDummyBaseClass* m_pOpTable = nullptr;  // the prototype once built: its operations are the class's
    uint32_t m_uiObjectSize = 0;             // stored size in bytes
};

enum : int32_t
{
    OV_CLASS_KIND_NODE = 0,      // makes a prototype
    OV_CLASS_KIND_MANAGER = 1,   // makes the engine's one manager object of the class
    OV_CLASS_KIND_HEADER = 2,    // makes a prototype chunk header
};

class OV_RTTI
{
public:
    // Registers the record: pushes it on the global list. ppManagerSlot is the
    // variable that holds the class's manager (for a manager class, the manager
    // itself), or null.
    OV_RTTI(int32_t iKind, const char* pcName, OV_RTTI* pParent, OvClassId cClassId, uint32_t uiVersion,
            uint32_t uiObjectSize, OvNodeBase** ppManagerSlot, OvClassFactory pFactory, int32_t iWord = 0);
    virtual ~OV_RTTI();
    OV_RTTI(const OV_RTTI&) = delete;
    OV_RTTI& operator=(const OV_RTTI&) = delete;

    // Appends the record to its manager's class list; nothing for the default
    // class id, without a manager slot or while the slot is empty.
    virtual void RegisterWithManager();
    // Shutdown: destroys the menu and the attribute tree, deletes the prototype or
    // singleton that belongs to this record, clears the manager slot and the name.
    virtual void ReleaseClassData();

    // The global list.
    static OV_RTTI* GetFirstClass();
    static OV_RTTI* GetNextClass(const OV_RTTI* pRecord) { return pRecord ? pRecord->m_pNext : nullptr; }
    // Moves an unlisted record to the end of the list; returns the list head.
    static OV_RTTI* AppendClass(OV_RTTI* pRecord);
    static void ReleaseAllClasses();

    int32_t GetKind() const { return m_iKind; }
    int32_t IsAttributeTreeBuilt() const { return m_bTreeBuilt; }
    void SetClassIndex(int32_t iIndex) { m_iClassIndex = iIndex; }
    int32_t GetClassIndex() const { return m_iClassIndex; }
    const char* GetName() const { return m_pcName; }
    OV_RTTI* GetParent() const { return m_pParent; }
    OvClassId GetClassId() const { return m_Header.m_cClassId; }
    const OvClassHeader* GetHeader() const { return &m_Header; }
    OvNodeBase** GetManagerSlot() const { return m_ppManagerSlot; }
    OvClassFactory GetFactory() const { return m_pFactory; }

    // Type tests. IsKindOf reads the is-kind-of matrix: it answers 0 for records
    // that were not numbered or when no matrix exists.
    static int IsKindOf(const OV_RTTI* pRecord, const OV_RTTI* pOther);
    static int IsExactly(const OV_RTTI* pRecord, const OV_RTTI* pOther) { return pRecord == pOther ? 1 : 0; }
    // 1 when the record or one of its parents has exactly this name; usable
    // before the matrix exists.
    static int IsKindOfByName(const OV_RTTI* pRecord, const char* pcName);

    // Makes the prototype (kind 0, 2) or singleton (kind 1), the menu and the
    // attribute tree. With pShared (an earlier record of the same name) the
    // factory is pShared's, and a manager record takes pShared's singleton.
    void BuildClassAttributes(OV_RTTI* pShared);

    // The section of this class alone, and the sections of the whole parent chain
    // (root-most class first). Objects are the addresses of their node part.
    void WriteClassAttributes(OvDummyBaseClass* pObject, OvAttribute* pTree, int bStateOnly);
    void ReadClassAttributes(OvDummyBaseClass* pObject, OvAttribute* pTree);
    void WriteAttributesToTree(OvDummyBaseClass* pObject, OvAttribute* pTree, int bStateOnly);
    void ReadAttributesFromTree(OvDummyBaseClass* pObject, OvAttribute* pTree);
    // Names the file being read in the reader's reports on this thread (null: none);
    // answers the previous name, for the caller to put back.
    static const char* SetReadSource(const char* pcSource);

    // Fields, in the engine's order.
    OvPtrArray m_Objects;                       // owned objects; nothing adds any
    OvDummyBaseClass* m_pPrototype = nullptr;   // prototype, or the singleton of a manager class
    OvRGBA m_EditorColour;                      // class colour in the editor (alpha unused)
    int32_t m_iClassFlagC = 0;
    int32_t m_iClassFlagA = 1;
    int32_t m_iClassFlagB = 1;
    int32_t m_iClassFlagD = 0;
    const char* m_pcHelpText = nullptr;
    const char* m_pcIcon = nullptr;
    const char* m_pcIcon2 = nullptr;
    const char* m_pcCategory = nullptr;         // "Core", "Gfx", ...
    OvNodeBase* m_pSingleton = nullptr;         // the manager this record made
    OvClassFactory m_pFactory = nullptr;
    int32_t m_iKind = OV_CLASS_KIND_NODE;
    OvAttribute m_RootAttribute;                // named after the class; children: its own attributes
    OvClassHeader m_Header;
    OvMenu* m_pMenu = nullptr;                  // owned
    int32_t m_iClassIndex = -1;
    int32_t m_bTreeBuilt = 0;
    int32_t m_iReserved = 1;
    OV_RTTI* m_pNext = nullptr;
    int32_t m_iObjectCount = 1;
    int32_t m_bShared = 0;                      // a second record of an already registered name
    const char* m_pcName = nullptr;
    OV_RTTI* m_pParent = nullptr;
    OvNodeBase** m_ppManagerSlot = nullptr;
    int32_t m_iWord = 0;                        // carried from registration; not read

private:
    void Unlink();
};
