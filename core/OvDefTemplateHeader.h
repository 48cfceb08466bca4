#pragma once
// OvDefTemplateHeader: the chunk header from which a loaded image builds a plain
// template definition (OvDefTemplateNode). Besides the base header's values it
// carries the class id that chooses the source's manager and the source's name;
// CreateDefNode builds the definition, appends it to OvTemplateManager's list and
// applies the header's attribute chunks (which bring m_bFlags and the other
// attribute values).
//
// An ordinary C++ object made by the loader from the stored record
// (core/OvDefTemplateHeaderRecord.h), never cast from image bytes.
// Ownership: as OvChunkHeaderBase; the header also owns its copy of the source's
// name. The definition keeps a plain pointer back to the header.
// Thread: main thread (CreateDefNode creates and lists nodes).
// Errors: nothing is reported.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"

struct OvDefTemplateHeaderRecord;

class OvDefTemplateHeader : public OvChunkHeaderBase
{
public:
    // "OvDefTemplateHeader", 'OTEH', 120 bytes, parent OvChunkHeaderBase, header
    // class, manager OvTemplateManager.
    static OV_RTTI s_Rtti;

    // The base header's construction values with this class's class header.
    OvDefTemplateHeader();
    ~OvDefTemplateHeader() override;

    OvDefTemplateHeader* CreateNew() override { return new OvDefTemplateHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // The template icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Builds an OvDefTemplateNode whatever m_cDefClassId says: the header's flags,
    // name and tag, the manager id and a copy of the source's name, appended to
    // OvTemplateManager's list, linked with this header, the attribute chunks
    // bound, applied and registered, then OnLoaded. Answers the definition (also
    // kept in m_pDefNode); it belongs to its manager's list, the caller holds no
    // reference. Null (and nothing built) before the template manager exists.
    OvDefNode* CreateDefNode() override;

    // Replaces the owned copy of the source's name (null for none).
    void SetTemplateNodeNameText(const char* pcName);
    // The base header's stored words, the manager id and the unread word; the
    // name's pointer slot is the loader's to resolve.
    void ReadStoredWords(const OvDefTemplateHeaderRecord& record);

    // --- Fields, in the engine's order ----------------------------------------
    uint32_t m_uiTemplateManagerTypeId = 0;
    uint32_t m_uiReserved = 0;              // carried; nothing reads it
    char* m_pcTemplateNodeName = nullptr;   // owned
};
