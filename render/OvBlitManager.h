#pragma once
// OvBlitManagerBase and OvBlitManager: the blit manager, which draws textures over
// render targets in 2D (copies, down-sampling, blur passes) for the post-process
// and screen-effect code. The base ('OBMB', not creatable on its own) owns the
// two run-time blit materials and the repeated two-way blit (PingPongBlit); the
// platform class ('OBLM', the manager singleton, category "Sfx") implements the
// drawing, of which BlitTexture is the one the base uses.
//
// Ownership: the class record owns the singleton; the manager holds one
// reference on each material from CreateRuntimeData to DeleteRuntimeData (or its
// destruction). Thread: main thread. Errors: nothing is reported; PingPongBlit
// with a null texture or no passes does nothing.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvVector4.h"

class OvBlitManagerBase : public OvManagerBase
{
public:
    // "OvBlitManagerBase", 'OBMB': no factory, no manager.
    static OV_RTTI s_Rtti;

    // Named "OvBlitManager", no materials.
    OvBlitManagerBase();
    // Releases both materials.
    ~OvBlitManagerBase() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Null: only the platform class is made.
    OvNodeBase* CreateNew() override { return nullptr; }
    // Empties both materials' stages (releasing their textures), releases the
    // second material, then the first, then the manager base's part.
    void DeleteRuntimeData() override;
    // Makes the two blit materials (see the .cpp); answers 1.
    int CreateRuntimeData() override;
    int Open() override { return 1; }
    void Close() override {}

    // --- Drawing ---------------------------------------------------------------------
    // Draws pSource with the first blit material into the render target
    // pDestination (see OvBlitBackEnd).
    virtual void BlitTexture(OvNodeBase* pSource, OvNodeBase* pDestination, uint32_t uiBlend, uint32_t uiColour,
                             const OvVector4& texelOffset, float fWidth, float fHeight, int bClear) = 0;
    // uiPasses passes of A into B, then B into A, each replacing the destination
    // (blend 1), opaque white, the destination's texel offset, the window
    // manager's 2D extent, no clear. Nothing for a null texture or no passes.
    virtual void PingPongBlit(OvNodeBase* pA, OvNodeBase* pB, int32_t iPasses);

    OvNodeBase* GetMaterial(uint32_t i) const { return i < 2 ? m_apMaterials[i] : nullptr; }

    OvNodeBase* m_apMaterials[2] = {nullptr, nullptr};   // counted blit materials
};

class OvBlitManager : public OvBlitManagerBase
{
public:
    // "OvBlitManager", 'OBLM', manager singleton.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvBlitManager* Get();

    OvBlitManager();
    ~OvBlitManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvBlitManager* CreateNew() override { return new OvBlitManager; }
    // Category "Sfx", class flag B 0; no attributes.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int Open() override { return 1; }
    void Close() override {}
    // STAND-IN: forwards to the installed blit back-end; nothing without one.
    void BlitTexture(OvNodeBase* pSource, OvNodeBase* pDestination, uint32_t uiBlend, uint32_t uiColour,
                     const OvVector4& texelOffset, float fWidth, float fHeight, int bClear) override;
};
