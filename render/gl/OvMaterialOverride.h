#pragma once
// OvMaterialOverride: an entity instance's own copy of one material's state for
// drawing (composed state words, key, held shader, colours). It shares the base
// material's stages, textures and constant lists and holds one reference on it.
//
// Ownership: made and deleted by the entity instance (one per distinct material).
// Every live override is listed so that the shader manager's release of its
// shaders can make each forget its held shader. Thread: main thread.
// Errors: none.
#include <cstdint>

#include "core/OvfRGBA.h"
#include "render/gl/OvShaderKey.h"

class OvDefMaterialNode;
class OvShader;

inline constexpr uint32_t OV_OVERRIDE_CHANGED = 1u << 0;

class OvMaterialOverride
{
public:
    // Takes a reference on the material (null allowed).
    explicit OvMaterialOverride(OvDefMaterialNode* pMaterial = nullptr);
    ~OvMaterialOverride();
    OvMaterialOverride(const OvMaterialOverride&) = delete;
    OvMaterialOverride& operator=(const OvMaterialOverride&) = delete;

    // Replaces the base material (new reference first, then the old released).
    void SetMaterial(OvDefMaterialNode* pMaterial);
    OvDefMaterialNode* GetMaterial() const { return m_pMaterial; }

    // The instance's bind before a draw (entry: the draw's render entry); 0 when
    // the draw is to be skipped.
    int Bind(void* pRenderEntry);

    // Every live override forgets its held shader.
    static void ForgetAllShaders();
    static uint32_t GetLiveCount();

    // --- Fields, in the engine's order ------------------------------------------------------
    uint32_t m_uiFlags = OV_OVERRIDE_CHANGED;
    OvDefMaterialNode* m_pMaterial = nullptr;     // counted
    uint32_t m_uiStateA = 0;
    uint32_t m_uiStateB = 0;
    OvShader* m_pShader = nullptr;                // the shader manager's; no ownership
    OvShaderKey m_Key;
    uint32_t m_uiSpare = 0;
    OvfRGBA m_ColourAdd{0.0f, 0.0f, 0.0f, 0.0f};
    OvfRGBA m_ColourMul{1.0f, 1.0f, 1.0f, 1.0f};

private:
    OvMaterialOverride* m_pNextLive = nullptr;
    OvMaterialOverride* m_pPrevLive = nullptr;
};
