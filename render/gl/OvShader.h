#pragma once
// OvShader: the OpenGL shader object, one ARB vertex program and one ARB fragment
// program for a shader key. The shader manager creates it on a cache miss and
// asks it to load: the pair comes from the preloaded shader-cache table, else
// from the key's two program files, else from the built-in fallback pair
// (texture unit 0 times the vertex colour). Load always leaves a pair GL
// accepted: a program text the driver rejects is logged and replaced by the
// fallback pair.
//
// Ownership: the shader manager owns its shaders (deleted by its Clear). Program
// names shared with the cache table stay with the table; names the shader made
// itself are deleted with it. Thread: main thread (the GL context's).
// Errors: Load answers 1 in every case; rejected programs go to the error stream
// with the driver's message and position and the file name.
#include <cstdint>

#include "render/gl/OvShaderKey.h"

class OvString;

class OvShaderBase
{
public:
    OvShaderBase() = default;
    virtual ~OvShaderBase() = default;
    OvShaderBase(const OvShaderBase&) = delete;
    OvShaderBase& operator=(const OvShaderBase&) = delete;

    virtual int Load(void* pDrawContext, void* pUserData, int iFlags) = 0;

    // --- Fields, in the engine's order ------------------------------------------------------
    uint32_t m_uiLoaded = 0;           // 1 after Load answered non-zero
    OvShaderKey m_Key;
    uint32_t m_uiConstantMask = 0;     // which program constants the pair reads
    uint32_t m_uiSpare0 = 0;
    uint32_t m_uiVertexProgram = 0;    // ARB program names, 0 = none
    uint32_t m_uiFragmentProgram = 0;
    uint32_t m_uiSerial = 0;           // given by the shader manager
    uint32_t m_uiSpare1 = 0;
};

class OvShader : public OvShaderBase
{
public:
    OvShader() = default;
    // Deletes the program names this shader made (shared table names stay).
    ~OvShader() override;

    // Takes the pair from the cache table, the key's files or the fallback texts.
    // The arguments are not used. Answers 1.
    int Load(void* pDrawContext, void* pUserData, int iFlags) override;
    // The source builder's text for this shader's key (null while there is none).
    virtual const char* GenerateSource();

    // True when the pair was created by this shader's own load (not the table's).
    bool OwnsPrograms() const { return m_bOwnsPrograms; }

    // Load calls since start (for tests).
    static uint32_t s_uiLoadCalls;

private:
    bool m_bOwnsPrograms = false;
};

// The built-in pair used when a key's files are missing or rejected.
extern const char* const FallbackVertexProgram;
extern const char* const FallbackFragmentProgram;

// "Data/ShaderCache/pcd3dshader_%x_..._GQ%x" for the key at the graphics quality
// level current at the call (words in the order 0, 1, 2, 3, 4, 7, 6, 5), without
// the extension.
void MakeShaderCacheFileName(const OvShaderKey& key, OvString& rName);
// The graphics quality level the cache names use (the window manager's; 0 without one).
uint32_t OvGetShaderCacheQualityLevel();
