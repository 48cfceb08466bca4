#pragma once
// OvDefLightNode ('ODLN'): a light definition, the authored values of one light
// (flags word with type, permissions and scope, colour, radius, cone angles and
// the shadow values shown in the description). Its instance is an OvSgLightNode.
// OvDefLightHeader ('OLDH'): the 208-byte light chunk that makes one definition
// when level data loads.
//
// Ownership: definitions are counted nodes listed by the light manager; a header
// belongs to its image and keeps a plain link to the definition made from it.
// Thread: main thread (the chunk's record is read on the loader thread, the
// definition is made on the main thread). Errors: a short chunk or one whose
// offsets leave the image is refused by the loader's record check, naming the
// file and offset.
#include <cstdint>

#include "core/OvChunkHeaderBase.h"
#include "core/OvDefTransformNode.h"
#include "core/OvMatrix44.h"
#include "core/OvVector4.h"

class OvImageBlockView;
class OvImageCheck;
class OvSgLightNode;
struct OvDefLightHeaderRecord;

class OvDefLightNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefLightNode)

public:
    OvDefLightNode();
    // The flags, colour, radius and cone attributes and the class icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override { return 1; }
    void Render() override {}
    // An OvSgLightNode placed from the definition, coloured and sized from it,
    // with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t GetType() const { return m_uiLightFlags & 0x7u; }
    uint32_t GetFalloffPower() const { return (m_uiLightFlags >> 9) & 0x7u; }

    // --- Fields, in the engine's order -------------------------------------------
    uint32_t m_uiLightFlags;                       // OV_LIGHT_* bits
    OvVector4 m_Colour{1.0f, 1.0f, 1.0f, 1.0f};   // red, green, blue, ShadowMul
    float m_fRadius = 1.0f;                        // metres
    float m_fShadowRadius = 4.0f;                  // metres
    float m_fInnerConeAngle = 45.0f;               // degrees, full cone
    float m_fOuterConeAngle = 90.0f;
    float m_fShadowIntensity = 0.4f;
    float m_fShadowAmbientColourBlend = 0.5f;
};

class OvDefLightHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefLightHeader();
    OvDefLightHeader* CreateNew() override { return new OvDefLightHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // One OvDefLightNode from the chunk, listed by the light manager. No OnLoaded.
    OvDefNode* CreateDefNode() override;
    // The fields of a stored record (the base's words are read by the loader).
    void ReadStoredSettings(const OvDefLightHeaderRecord& record);

    uint32_t m_uiTransformFlags = 0;
    uint32_t m_uiLightFlags = 0;
    OvMatrix44 m_LocalToWorld;
    OvVector4 m_Colour{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_iAnimatorChannel = -1;
    float m_fRadius = 1.0f;
    float m_fInnerConeAngle = 45.0f;
    float m_fOuterConeAngle = 90.0f;
};

// The record function the image loader checks a light chunk with.
bool OvReadLightHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                             OvImageCheck& rCheck);
