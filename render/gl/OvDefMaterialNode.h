#pragma once
// OvDefMaterialNode: the material of this platform ('OVDN', manager
// OvMaterialManager). It declares the material's attributes (the whole state
// words and their bit views, key word 0 and its fields, colours, pass colours,
// effect vectors, specular values, particle type, stage count and layered
// alphas) and adds the OpenGL side: Bind prepares the material for a draw and
// Duplicate makes a managed copy.
//
// Ownership and thread: as OvDefMaterialNodeBase. Errors: as there.
#include "render/gl/OvDefMaterialNodeBase.h"

class OvDefMaterialNode : public OvDefMaterialNodeBase
{
    OV_DECLARE_NODE_CLASS(OvDefMaterialNode)

public:
    OvDefMaterialNode();
    ~OvDefMaterialNode() override;

    // The sixty attribute rows; editor icon "Icons/OvMaterialNode.bmp".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    // Binding before a draw: composes the draw's state words and colours,
    // completes the key, finds the shader, applies state, constants and textures.
    // Non-zero when the entry is to be drawn. A null entry only prepares.
    int PrepareForRender(void* pRenderEntry) override { return Bind(pRenderEntry); }
    virtual int Bind(void* pRenderEntry);
    // Binding without an entry (post effects): the stored key, the current
    // instance record's override mask, no composition.
    virtual void Apply();
    // A new material of the manager (counted for the caller) holding a copy of
    // this one; null without a material manager.
    virtual OvDefMaterialNode* Duplicate();

    bool m_bReportedNoShader = false;   // a key without a shader was reported once
};

// Choice names of the render-state fields, value i at index i.
extern const char* const g_apcMaterialCullNames[3];
extern const char* const g_apcMaterialCompareNames[8];
extern const char* const g_apcMaterialBlendNames[9];
extern const char* const g_apcMaterialFillNames[3];
extern const char* const g_apcMaterialFresnelNames[3];
extern const char* const g_apcMaterialParticleNames[6];
