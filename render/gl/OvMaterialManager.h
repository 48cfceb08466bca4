#pragma once
// OvMaterialManager: the OpenGL material manager, the singleton of the material
// classes ('OVAT', open priority -949, directly after the texture manager,
// version 0.874). It adds the OpenGL layer to the platform-independent manager:
// the shader model level at Open, the state-cache reset, the shader-cache load,
// and the number of texture stages the previously textured material used.
//
// Ownership: the class record owns the singleton (s_pInstance). Thread: main
// thread. Errors: as OvMaterialManagerBase.
#include "render/gl/OvMaterialManagerBase.h"

class OvMaterialManager : public OvMaterialManagerBase
{
public:
    // "OvMaterialManager", 'OVAT', manager singleton; editor group "Gfx".
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvMaterialManager* Get();
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // Name "OvMaterialManager", priority -949, version 0.874.
    OvMaterialManager();

    // The base Open, then the shader model level 2.0. Answers 1.
    int Open() override;
    // The program-parameter staging arrays zeroed.
    void ResetGLStateCache() override;
    // Scans the shader cache of the current graphics quality level.
    void LoadShaderCache() override;

    uint32_t m_uiPreviousStageCount = 0;   // stages of the previously textured material
};
