#pragma once
// STAND-INS for the shader object and the static shader manager of the shader
// cache, until the cache and its ARB program objects land: OvShader records its
// key, serial number, constant-usage mask and loaded flag, and its Load only
// counts the calls and answers 0 (no programs are read here); OvGetShaderManager
// answers the one process-wide shader manager.
//
// Ownership: shaders are owned by the shader manager's cache (deleted by Clear).
// Thread: main thread. Errors: none.
#include <cstdint>

#include "render/gl/OvShaderKey.h"

class OvShaderManagerBase;

// STAND-IN for OvShader (base OvShaderBase).
class OvShader
{
public:
    OvShader() = default;
    virtual ~OvShader() = default;

    // STAND-IN: counts the call and answers 0 (not loaded).
    virtual int Load(void* pDrawContext, void* pUserData, int iFlags);

    uint32_t m_uiLoaded = 0;
    OvShaderKey m_Key;
    uint32_t m_uiConstantMask = 0;
    uint32_t m_uiSerial = 0;

    // Load calls since start (for tests).
    static uint32_t s_uiLoadCalls;
};

// STAND-IN for the static OvShaderManager.
OvShaderManagerBase& OvGetShaderManager();
