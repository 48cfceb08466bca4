#pragma once
// OvMaterialManagerBase: the platform-independent material manager ('OVAM'). It
// lists the material definitions (loaded, made at run time, built in), keeps the
// running material time, the normal- and gloss-map switches that the graphics
// quality sets, a pool of temporary materials that drawing code takes for one
// frame (returned two end-of-frame steps later with the pooled defaults), and the
// fourteen built-in materials. It opens, resets and closes the shader manager's
// tables and cache.
//
// Ownership: the class record owns the singleton (OvMaterialManager). The
// built-in fields hold one reference each (the default material a second one);
// the pool owns its items. Thread: main thread only; the pool has no lock.
// Errors: a built-in material that cannot be made is skipped; nothing is reported.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "render/gl/Ov_TResourcePool.h"

class OvDefMaterialNode;
class OvDefMaterialNodeBase;
class OvShaderManagerBase;

// The built-in materials, in the order they are made; the last slot is the
// manager's default material (a second reference to "Ov_Material_Debug_3D").
enum OvBuiltInMaterial : uint32_t
{
    OV_MATERIAL_DEBUG_NOTEX3D,
    OV_MATERIAL_DEBUG_3D,
    OV_MATERIAL_DEFAULT_LIT_3D,
    OV_MATERIAL_ZPREPASS,
    OV_MATERIAL_PORTAL_PUNCH,
    OV_MATERIAL_PORTAL_SEAL,
    OV_MATERIAL_DOF_PASS,
    OV_MATERIAL_TO_SHADOW_MAP,
    OV_MATERIAL_PARTICLE_TO_SHADOW_MAP,
    OV_MATERIAL_OVROS_TEX2D,
    OV_MATERIAL_TEX2D,
    OV_MATERIAL_OVROS_TEX3D,
    OV_MATERIAL_GLOW_ADD,
    OV_MATERIAL_GLOW_SUB,
    OV_MATERIAL_DEFAULT,
    OV_BUILT_IN_MATERIAL_COUNT
};

// The attribute "m_uiShaderModel": a global word nothing else reads.
extern uint32_t g_uiShaderModel;

class OvMaterialManagerBase : public OvManagerBase
{
public:
    // "OvMaterialManagerBase", 'OVAM', no factory.
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    OvMaterialManagerBase();
    // Destroys the pooled materials and releases the built-ins.
    ~OvMaterialManagerBase() override;

    // --- Manager operations replaced here -------------------------------------------------
    // "m_uiEnableNormalMaps", "m_uiEnableGlossMaps", "m_uiShaderModel",
    // "m_uiAllowIHVShaderModel" (u32, not saved); category "Gfx".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The built-ins released, the pool emptied, then the manager's part.
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override { return CreateBuiltInMaterials(); }
    void DebugRender() override {}
    void Render() override {}
    // Material time += time rate x the clock's frame delta.
    void Update() override;
    // Joins the end-of-frame and update lists, sets the icons, resets the time,
    // builds the shader tables. Answers 1.
    int Open() override;
    // Clears the shader cache, deletes the registered tables, then the base Close.
    void Close() override;
    // The pool's age step.
    void EndFrame() override;

    // --- Material manager operations --------------------------------------------------------
    virtual float GetTimeRate() const { return m_fTimeRate; }
    virtual void SetTimeRate(float fRate) { m_fTimeRate = fRate; }
    virtual float GetTime() const { return m_fTime; }
    virtual void ResetGLStateCache() = 0;
    virtual void LoadShaderCache() {}
    // A new material with the constructor's defaults, in front of the definition
    // list, with one reference for the caller.
    virtual OvDefMaterialNode* CreateMaterial();
    virtual void ReservedMaterialHook() {}
    virtual OvShaderManagerBase* GetShaderManager();
    virtual void CopyMaterial(OvDefMaterialNodeBase* pSource, OvDefMaterialNodeBase* pDest);
    // Every material (listed and pooled) forgets its shader; the cache and tables
    // are rebuilt and the back-end's state cache forgotten.
    virtual void InvalidateShaders();
    virtual void ForgetPooledShaders();

    // Makes the fourteen built-ins (and the default material); answers 1.
    int CreateBuiltInMaterials();
    // Releases the built-ins and destroys every pooled material (DeleteRuntimeData's
    // own part, without the manager base's).
    void DeleteMaterials();
    // A material of the pool for this frame (the pool's take).
    OvDefMaterialNode* TakePooledMaterial();
    OvDefMaterialNode* GetBuiltIn(OvBuiltInMaterial eWhich) const { return m_apBuiltIn[eWhich]; }
    OvDefMaterialNode* GetDefaultMaterial() const { return m_apBuiltIn[OV_MATERIAL_DEFAULT]; }

    // --- Fields, in the engine's order ------------------------------------------------------
    float m_fTime = 0.0f;                  // seconds
    float m_fTimeRate = 1.0f;
    OvDefMaterialNode* m_apBuiltIn[OV_BUILT_IN_MATERIAL_COUNT] = {};   // counted
    uint32_t m_uiEnableNormalMaps = 1;
    uint32_t m_uiEnableGlossMaps = 1;
    uint32_t m_uiAllowIHVShaderModel = 0;
    uint32_t m_uiWord = 1;                 // not interpreted here
    uint32_t m_uiParallaxMaps = 0;         // parallax-map switch (0 or 1)
    Ov_TResourcePool<OvDefMaterialNode> m_Pool;

private:
    void ReleaseBuiltIns();
};
