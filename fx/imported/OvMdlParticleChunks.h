#pragma once
// The four chunk headers of imported particle systems in definition images, each
// building its definition (OvDefMdlParticleNodes.h):
//   OvDefMdlParticleSystemNodeHeader ('OVSH', 176 bytes),
//   OvDefMdlEmitterHeader ('MEMH', 352), OvDefMdlParticleHeader ('MPAH', 320),
//   OvDefMdlParticleFieldHeader ('MPFH', 288).
// Layouts: fx/imported/OvMdlParticleRecords.h. Their record functions check, on
// the loader thread, the stored record, the attribute chunks this family reads
// and (particle header) the five ramps and the name block; on the main thread
// they copy the record, ramps and names into the header.
//
// CreateDefNode: the system header replaces the definition's flags with its
// own; the others OR theirs in and add 0x10000000 to the extension flags. Then
// name, tag, the manager's list, the links both ways, the attribute chunks
// (bound, applied, registered), the base flags exactly as stored, the transform
// fields and the class fields; the particle header resolves its material by
// index among the chunk headers of the image being loaded (an index outside
// that list gives no material) and clamps the maximum particles to 500.
//
// Ownership: a header belongs to its image (OvDefFileNode) and keeps a plain
// link to its definition. Thread: record functions on any thread; CreateDefNode
// on the main thread. Errors: a bad record refuses the image with a message
// naming the file and offset; CreateDefNode reports nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvChunkHeaderBase.h"
#include "fx/imported/OvMdlParticleChunkData.h"
#include "fx/imported/OvMdlParticleRecords.h"

class OvDefTransformNode;

// Steps every imported-particle header shares (no class record of its own).
class OvMdlParticleHeaderBase : public OvChunkHeaderBase
{
protected:
    // Steps 2 to 7 of building pDef: flags (replaced with bReplaceFlags, else
    // ORed), name, tag, list, links, chunks, stored base flags and transform.
    void BuildDefinition(OvDefTransformNode* pDef, bool bReplaceFlags, const OvMdlTransformRecord& transform);
    void InitMdlHeader(const OV_RTTI& headerRecord, const OV_RTTI& defRecord, uint32_t uiSize);
};

class OvDefMdlParticleSystemNodeHeader : public OvMdlParticleHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefMdlParticleSystemNodeHeader();
    OvDefMdlParticleSystemNodeHeader* CreateNew() override { return new OvDefMdlParticleSystemNodeHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;
    void ReadStoredSettings(const OvDefMdlParticleSystemNodeHeaderRecord& record) { m_Record = record; }

    OvDefMdlParticleSystemNodeHeaderRecord m_Record{};   // the class part past 104 is used
};

class OvDefMdlEmitterHeader : public OvMdlParticleHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefMdlEmitterHeader();
    OvDefMdlEmitterHeader* CreateNew() override { return new OvDefMdlEmitterHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;
    void ReadStoredSettings(const OvDefMdlEmitterHeaderRecord& record) { m_Record = record; }

    OvDefMdlEmitterHeaderRecord m_Record{};
};

class OvDefMdlParticleHeader : public OvMdlParticleHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefMdlParticleHeader();
    OvDefMdlParticleHeader* CreateNew() override { return new OvDefMdlParticleHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;

    // The record's pointer slots are not used from m_Record: the ramps and names
    // below are the checked copies.
    OvDefMdlParticleHeaderRecord m_Record{};
    OvMdlRamp m_aRamps[OV_MDL_RAMP_COUNT];
    bool m_abHasRamp[OV_MDL_RAMP_COUNT] = {false, false, false, false, false};
    std::vector<std::string> m_KeptNames;
};

class OvDefMdlParticleFieldHeader : public OvMdlParticleHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefMdlParticleFieldHeader();
    OvDefMdlParticleFieldHeader* CreateNew() override { return new OvDefMdlParticleFieldHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;
    void ReadStoredSettings(const OvDefMdlParticleFieldHeaderRecord& record) { m_Record = record; }

    OvDefMdlParticleFieldHeaderRecord m_Record{};
};
