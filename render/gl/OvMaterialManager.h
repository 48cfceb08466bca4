#pragma once
// OvMaterialManager: the OpenGL material manager, the singleton of the material
// classes ('OVAT', open priority -949, directly after the texture manager). Apart
// from the OpenGL state cache reset and the shader-cache load, which come with
// material binding, it is the platform-independent manager.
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

    // Name "OvMaterialManager", priority -949.
    OvMaterialManager();

    // Forgets the last applied shader and material and the recorded state words.
    void ResetGLStateCache() override;
};
