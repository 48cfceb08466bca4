#pragma once
// OvShaderManager: the OpenGL shader manager, the one static object through which
// materials find their shaders (constructed before main, destroyed at exit). It
// adds nothing to the base but the release step: before its shaders are deleted
// the material state, every material and every material override forget the
// shaders they hold.
//
// Ownership: a static object; it owns its shaders (see the base).
// Thread: main thread. Errors: as the base.
#include "render/gl/OvShaderManagerBase.h"

class OvShaderManager : public OvShaderManagerBase
{
public:
    OvShaderManager() = default;
    ~OvShaderManager() override = default;

    // Everything that holds a shader forgets it, then the base Clear.
    void Clear() override;
};

// The process's shader manager.
OvShaderManager& OvGetShaderManager();
