#pragma once
// OvTextureManager: the OpenGL texture manager, the singleton of the texture
// classes ('OTXM', open priority -950, after the window manager). Apart from its
// constructor it is the platform-independent manager (OvTextureManagerBase).
//
// Ownership: the class record owns the singleton (s_pInstance); Close sets the
// pointer to null. Thread: main thread. Errors: as OvTextureManagerBase.
#include "render/gl/OvTextureManagerBase.h"

class OvTextureManager : public OvTextureManagerBase
{
public:
    // "OvTextureManager", 'OTXM', manager singleton.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvTextureManager* Get();
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }

    // Name "OvTextureManager", priority -950.
    OvTextureManager();
};
