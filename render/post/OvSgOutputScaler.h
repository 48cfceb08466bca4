#pragma once
// The output scaler ('OOSD' / 'OOSI'): the last screen effect of a window's
// frame. Its Draw copies the back-buffer picture into a pooled target and draws
// the copy back as one quad of (output size / back-buffer size) of the virtual
// screen, through an effect material held inside the instance (program 21 of
// the screen-effect table: the texture's colour with alpha 1). The two filter
// vectors feed the material's two pixel constants, which that program does
// not read. The effects manager keeps one instance of its own that nothing
// submits, so it never draws.
//
// Ownership: the instance owns its material by value (and its stage texture
// reference). Thread: main thread. Errors: a suppressed window takes no entry;
// no pooled target skips the frame.
#include <cstdint>

#include "core/OvVector4.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/post/OvScreenEffect.h"

class OvSgOutputScaler : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgOutputScaler)

public:
    // The material: one empty stage, general program 4, blending and alpha test
    // on, depth write and test off, depth function "Always", blend "Over
    // (SrcModDst)"; named "OvSgOutputScaler"; vectors (0, 0, 0, 0) and (1, 1, 1, 0).
    OvSgOutputScaler();
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Appends pixel constant 0 (submission value (1, 1, 1, 1)) and 1 ((1, 1, 1, 0)).
    int CreateRuntimeData() override;
    // The vectors into constants 0 and 1 of the submission bank.
    void Update() override;
    // Queue 9 "RenderList_PostPostProc", unless the window suppresses effects.
    void Render() override;
    void Draw(void* pDisplayListEntry) override;

    virtual void SetFilterVectors(const OvVector4& vector0, const OvVector4& vector1);
    virtual void GetFilterVectors(OvVector4& rVector0, OvVector4& rVector1) const;

    OvDefMaterialNode& GetMaterial() { return m_Material; }

    // --- Fields, in the engine's order ----------------------------------------------
    OvDefMaterialNode m_Material;
    OvVector4 m_Vector1{1.0f, 1.0f, 1.0f, 0.0f};   // pixel constant 1
    OvVector4 m_Vector0{0.0f, 0.0f, 0.0f, 0.0f};   // pixel constant 0
};

class OvDefOutputScaler : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefOutputScaler)

public:
    // "Add FilterColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgOutputScaler; }
    // Clears ActiveRender.
    void AfterInstantiate(OvSgNode* pInstance) override;
};
