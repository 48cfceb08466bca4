#pragma once
// OvDefCubeEnvNode: the definition of a cube environment map, an entity that
// renders the scene around it into the six faces of a cube render target. It
// keeps the chunk's placement, camera values (not used by the faces), entity
// words, fog and scattering values and the update-mode word (bits 0-2 the mode,
// bits 3-10 the renders per second of mode 3).
// OvDefCubeEnvHeader: the cube map chunk ('OCVH', 336 bytes) it is built from;
// read from a definition image (stored record OvDefCubeEnvHeaderRecord) or made
// in code with the chunk's defaults.
//
// Ownership: definitions are counted nodes listed by the entity manager. A header
// belongs to its image, keeps a plain link to the definition made from it and a
// counted node reference that it releases when destroyed. Thread: main thread.
// Errors: nothing is reported.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "render/OvCubeEnvRecords.h"
#include "render/OvDefEntityNode.h"

// Ext flag the chunk reader sets on a cube map definition; nothing reads it.
inline constexpr uint32_t OV_CUBE_ENV_DEF_EXT = 0x4000u;

class OvDefCubeEnvNode : public OvDefEntityNode
{
    OV_DECLARE_NODE_CLASS(OvDefCubeEnvNode)

public:
    // Entity definition defaults, the chunk's camera values, mode word 0.
    OvDefCubeEnvNode();
    ~OvDefCubeEnvNode() override;

    // Only the icon "Icons/OvCubeEnvNode.bmp".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A cube map instance with one reference for the caller (see the .cpp).
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t GetUpdateMode() const { return m_uiModeWord & OV_CUBE_ENV_MODE_MASK; }
    uint32_t GetRate() const { return (m_uiModeWord >> OV_CUBE_ENV_RATE_SHIFT) & OV_CUBE_ENV_RATE_MASK; }

    float m_afCameraValues[4] = {90.0f, 90.0f, 0.01f, 1000.0f};   // kept, not used by the faces
    uint32_t m_uiModeWord = 0;
};

class OvDefCubeEnvHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // Class id 'OCVH', size 336, the chunk's defaults.
    OvDefCubeEnvHeader();
    // Releases the node reference.
    ~OvDefCubeEnvHeader() override;
    OvDefCubeEnvHeader* CreateNew() override { return new OvDefCubeEnvHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Builds, names, lists and links the OvDefCubeEnvNode with every field copied.
    OvDefNode* CreateDefNode() override;

    void ReadStoredSettings(const OvDefCubeEnvHeaderRecord& record);

    uint32_t m_uiTransformFlags = 0;
    int32_t m_iAnimatorChannel = -1;
    OvMatrix44 m_LocalToWorld;
    float m_afCameraValues[4] = {90.0f, 90.0f, 0.01f, 1000.0f};
    OvRenderLodBlock m_Lod;                    // the six entity words
    OvNodeBase* m_pNodeReference = nullptr;    // counted; never copied
    OvFogBlock m_Fog;
    uint32_t m_uiModeWord = 0;
    OvScatterBlock m_Scatter;
};
