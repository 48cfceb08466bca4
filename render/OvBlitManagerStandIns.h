#pragma once
// What the blit manager and the cube maps use of the material and OpenGL
// back-end (render/gl), until they land there:
// - OvMaterialStages: the parts of a material definition they read and write
//   (texture stages, "ShaderCodeState", "m_BasicState_m_uiState");
// - the material manager's CreateRuntimeMaterial;
// - OvBlitBackEnd: OvBlitManager::BlitTexture's drawing;
// - the window manager's 2D extent read by PingPongBlit.
// STAND-IN: the material definition class implements OvMaterialStages, the
// material manager installs its factory, the OpenGL blit manager installs its
// back-end and the window manager sets the extent when they land. Without a
// factory, OvMaterialStandInNode (a stand-in) is made; without a back-end,
// BlitTexture draws nothing.
//
// Ownership: a material holds one reference on each stage texture. The factory
// hands one reference to the caller. The slots do not own what is installed.
// Thread: main thread. Errors: none reported.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/OvNodeBase.h"
#include "core/OvVector4.h"

// "ShaderCodeState" bits 1-6: the definition index.
inline constexpr uint32_t OV_SHADER_DEFINITION_INDEX_SHIFT = 1;
inline constexpr uint32_t OV_SHADER_DEFINITION_INDEX_MASK = 0x3Fu << OV_SHADER_DEFINITION_INDEX_SHIFT;
// "m_BasicState_m_uiState".
inline constexpr uint32_t OV_BASIC_ALPHA_BLEND = 1u << 3;         // "AlphaBlend"
inline constexpr uint32_t OV_BASIC_ALPHA_TEST = 1u << 4;          // "AlphaTest"
inline constexpr uint32_t OV_BASIC_DEPTH_FUNC_SHIFT = 11;         // "DepthFunc", 7 "Always"
inline constexpr uint32_t OV_BASIC_DEPTH_FUNC_MASK = 0x7u << OV_BASIC_DEPTH_FUNC_SHIFT;
inline constexpr uint32_t OV_BASIC_BLEND_FUNC_SHIFT = 17;         // "BlendFunc", 2 "Over (SrcModDst)"
inline constexpr uint32_t OV_BASIC_BLEND_FUNC_MASK = 0x1Fu << OV_BASIC_BLEND_FUNC_SHIFT;

class OvMaterialStages
{
public:
    virtual ~OvMaterialStages() = default;
    virtual uint32_t GetStageCount() const = 0;
    // The texture of stage i (no reference handed over), or null.
    virtual OvNodeBase* GetStageTexture(uint32_t uiStage) const = 0;
    // Stage i's texture (counted; null for none); the stages grow to hold stage i.
    virtual void SetStageTexture(uint32_t uiStage, OvNodeBase* pTexture) = 0;
    // Releases every stage's texture and empties the stages (their storage is
    // freed unless it lies in a loaded image).
    virtual void ReleaseStages() = 0;
    virtual uint32_t& ShaderCodeState() = 0;
    virtual uint32_t& BasicState() = 0;
};

// STAND-IN material definition.
class OvMaterialStandInNode : public OvNodeBase, public OvMaterialStages
{
public:
    ~OvMaterialStandInNode() override { ReleaseStages(); }
    uint32_t GetStageCount() const override { return uint32_t(m_Stages.size()); }
    OvNodeBase* GetStageTexture(uint32_t uiStage) const override
    {
        return uiStage < m_Stages.size() ? m_Stages[uiStage] : nullptr;
    }
    void SetStageTexture(uint32_t uiStage, OvNodeBase* pTexture) override;
    void ReleaseStages() override;
    uint32_t& ShaderCodeState() override { return m_uiShaderCodeState; }
    uint32_t& BasicState() override { return m_uiBasicState; }

    std::vector<OvNodeBase*> m_Stages;   // counted
    uint32_t m_uiShaderCodeState = 0;
    uint32_t m_uiBasicState = 0;
};

// The material manager's CreateRuntimeMaterial: a new registered material
// definition with one reference for the caller.
using OvRuntimeMaterialFactory = std::function<OvNodeBase*()>;
void OvSetRuntimeMaterialFactory(OvRuntimeMaterialFactory factory);
OvNodeBase* OvCreateRuntimeMaterial();

// OvBlitManager::BlitTexture's drawing: binds pDestination as target (cleared with
// the colour when bClear), draws pSource with the first blit material, blend
// function uiBlend, the colour 0xAARRGGBB and the texel offset over the extent.
class OvBlitBackEnd
{
public:
    virtual ~OvBlitBackEnd() = default;
    virtual void BlitTexture(OvNodeBase* pSource, OvNodeBase* pDestination, uint32_t uiBlend, uint32_t uiColour,
                             const OvVector4& texelOffset, float fWidth, float fHeight, int bClear) = 0;
};
OvBlitBackEnd* OvGetBlitBackEnd();
void OvSetBlitBackEnd(OvBlitBackEnd* pBackEnd);

// The window manager's 2D extent (both 1000.0 as its constructor sets them).
struct OvBlitExtentStandIn
{
    float m_fWidth = 1000.0f;
    float m_fHeight = 1000.0f;
};
OvBlitExtentStandIn& OvGetBlitExtentStandIn();
