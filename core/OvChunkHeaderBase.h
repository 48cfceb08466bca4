#pragma once
// OvChunkHeaderBase: the record from which a definition is built when data is
// loaded. It names the definition's class and carries its name, tag, base and
// extension flags and its attribute chunks; CreateDefNode builds the definition
// through the class's manager, hands it those values and binds the chunks.
// Header classes of other subsystems (OvDef...Header) derive from it, add their
// fields and replace CreateDefNode to build their own definition class.
//
// A header is not a node: it has no reference count. It is an ordinary C++
// object; a header that comes from an image is made by the loader from the
// stored record (core/OvChunkHeaderRecord.h), never cast from image bytes.
// Ownership: the header owns its name and tag texts (heap copies, freed by its
// destructor). The attribute-chunk list passes to the definition built from it.
// The definition keeps a plain pointer back to the header (m_pChunkHeader), so a
// header must outlive its definition's use of that link: the image keeps its
// headers until the image is released.
// Thread: main thread (CreateDefNode creates and lists nodes).
// Errors: a class id that no manager lists, or that names no definition class,
// builds nothing; nothing is reported.
#include <cstdint>

#include "core/OvClassId.h"
#include "core/OvDummyBaseClass.h"

class OV_RTTI;
class OvDefNode;
class OvManagerBase;
struct OvAttributeChunk;
struct OvChunkHeaderRecord;

class OvChunkHeaderBase : public OvDummyBaseClass
{
public:
    // "OvChunkHeaderBase", 'OCHB', 104 bytes, no parent, header class, manager
    // OvSgManager.
    static OV_RTTI s_Rtti;

    OvChunkHeaderBase();
    ~OvChunkHeaderBase() override;

    // A fresh header with the construction values.
    OvChunkHeaderBase* CreateNew() override { return new OvChunkHeaderBase; }

    // Class-record accessors; header classes replace GetClassRtti and GetRtti
    // (OV_DECLARE_NODE_CLASS works for them too).
    virtual OV_RTTI* GetClassRtti() const { return &s_Rtti; }
    virtual OV_RTTI* GetRtti() const { return &s_Rtti; }
    // The record's manager singleton; null when none.
    virtual OvNodeBase* GetManager() const;
    virtual int32_t GetClassFlagA() const;
    virtual int32_t GetClassFlagB() const;
    virtual void ReservedHeaderHook() {}
    // Builds the definition of class m_cDefClassId through the manager that lists
    // that class: named and listed by its manager, runtime data created, then the
    // header's flags, name and tag, the chunk-header link, the attribute chunks
    // (bound, applied and registered for per-frame tracks) and finally OnLoaded.
    // Answers the definition (also stored in m_pDefNode), or null when nothing
    // was built (m_pDefNode then stays as it was).
    virtual OvDefNode* CreateDefNode();
    virtual int ReservedHeaderQuery() { return 0; }

    // Replace the owned name or tag text with a copy (null for none).
    void SetNameText(const char* pcName);
    void SetTagText(const char* pcTag);
    // Copies the plain words of a stored header (class header, definition class,
    // data offset, parent index, flags, mask and the carried words); the pointer
    // slots are the loader's to resolve.
    void ReadStoredWords(const OvChunkHeaderRecord& record);

protected:
    // Steps shared by every header class's CreateDefNode.
    // The header's base flags and its extension flags, except the bits that say
    // where the definition itself stands (listed, queued for deletion, ...): a
    // stored word must not clear "managed" from a listed definition. FromFile is
    // the loader's to decide too: a definition built from a header owns its name.
    void CopyFlagsKeepingLifeState(OvDefNode* pDef) const;
    // Names and tags pDef, lists it with pManager (when there is one), links it
    // and this header both ways and hands it the attribute chunks: bound,
    // applied and registered with the application for per-frame tracks.
    void NameListAndBind(OvDefNode* pDef, OvManagerBase* pManager);

public:
    // --- Fields, in the engine's order ----------------------------------------
    OvClassId m_cClassId = OV_DEFAULT_CLASS_ID;  // class header: the header's own class
    uint32_t m_uiVersion = 0;
    uint32_t m_uiObjectWord = 0;
    uint32_t m_uiObjectSize = 0;
    OvClassId m_cDefClassId = OV_DEFAULT_CLASS_ID;  // class of the definition to build
    uint32_t m_uiDataOffset = 0;            // image offset of the definition's data block, 0 for none
    char* m_pcName = nullptr;               // owned
    char* m_pcTag = nullptr;                // owned
    int32_t m_iParentIndex = -1;            // header index of the parent definition, -1 for none
    uint32_t m_uiBaseFlags = 0;
    uint32_t m_uiExtFlags = 0;
    OvDefNode* m_pDefNode = nullptr;        // built from or matched to this header; no reference
    OvChunkHeaderBase* m_pNextHeader = nullptr;  // the image's header list
    OvAttributeChunk* m_pAttributeChunks = nullptr;  // handed to the definition
    uint32_t m_uiMask = 1023;               // carried unchanged; read by the animation code
    // Stored words no engine operation reads, carried as they are.
    uint32_t m_uiWord48 = 0;
    uint64_t m_uiSlot64 = 0;
    uint32_t m_uiWord100 = 0;
};
