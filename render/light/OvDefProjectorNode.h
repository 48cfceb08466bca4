#pragma once
// OvDefProjectorNode ('OPDN'): a projector definition, an entity definition with
// four projection values (fields of view, near and far). Its instance is an
// OvSgProjectorNode. OvDefProjectorHeader ('OPDH'): the 336-byte projector chunk
// that makes one definition when level data loads.
//
// Ownership: definitions are counted nodes listed by the projector manager; a
// header belongs to its image and keeps a plain link to the definition made from
// it. Thread: main thread (the chunk's record is read on the loader thread).
// Errors: a short chunk, or one that runs past its block, is refused by the
// loader's record check, naming the file and offset.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvMatrix44.h"
#include "render/OvDefEntityNode.h"

class OvImageBlockView;
class OvImageCheck;
struct OvDefProjectorHeaderRecord;

// Ext flag set on every projector definition made from a chunk.
inline constexpr uint32_t OV_PROJECTOR_DEF_EXT_FLAG = 0x4000u;

class OvDefProjectorNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefProjectorNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // A new OvSgProjectorNode placed by InitInstance, with one reference for the
    // caller; no sections or material overrides.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // --- Fields, in the engine's order -------------------------------------------
    float m_fHorizFov = 90.0f;   // degrees
    float m_fVertFov = 90.0f;    // degrees
    float m_fNear = 0.01f;
    float m_fFar = 1000.0f;
};

class OvDefProjectorHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefProjectorHeader();
    OvDefProjectorHeader* CreateNew() override { return new OvDefProjectorHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // One OvDefProjectorNode from the chunk, listed by the projector manager.
    OvDefNode* CreateDefNode() override;
    void ReadStoredSettings(const OvDefProjectorHeaderRecord& record);

    uint32_t m_uiTransformFlags = 0;
    int32_t m_iAnimatorChannel = -1;
    OvMatrix44 m_LocalToWorld;
    float m_afProjection[4] = {90.0f, 90.0f, 0.01f, 1000.0f};
    OvRenderLodBlock m_Lod;
    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
};

bool OvReadProjectorHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                 OvImageCheck& rCheck);
