/*
 * Turns a shader key into a pair of ARB program names. Load builds one base name from the key and
 * the current quality level, then tries the preloaded table, the two program files and the
 * built-in pair in that order, and both halves come from the same source. m_bOwnsPrograms records
 * whether the names were made here, and the destructor reads it to decide whether to delete them.
 * The destructor also needs m_uiLoaded to be 1, which Load does not set itself.
 */
#include "render/gl/OvShader.h"

#include <cstdio>
#include <cstring>

#include "core/OvString.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvShaderCache.h"
#include "render/gl/OvShaderSource.h"
#include "render/gl/OvWindowManagerBase.h"

uint32_t OvShader::s_uiLoadCalls = 0;

// Env 1 to 4 act as the columns of the transform: position = x*env[1] + y*env[2] + z*env[3] +
// w*env[4]. They must be set before drawing with this pair; env[0] is declared but not read.
const char* const FallbackVertexProgram =
    "!!ARBvp1.0\t\t\t\t\t\t\t\t\t\t\n"
    "PARAM env[] = { program.env[0..4] };\t\t\t\t\t\t\t\t\t\t\n"
    "TEMP R0;\t\t\t\t\t\t\t\t\t\t\n"
    "MUL R0, vertex.position.y, env[2];\t\t\t\t\t\t\t\t\t\t\n"
    "MAD R0, vertex.position.x, env[1], R0;\t\t\t\t\t\t\t\t\t\t\n"
    "MAD R0, vertex.position.z, env[3], R0;\t\t\t\t\t\t\t\t\t\t\n"
    "MAD result.position, vertex.position.w, env[4], R0;\t\t\t\t\t\t\t\t\t\t\n"
    "MOV result.color, vertex.color;\t\t\t\t\t\t\t\t\t\t\n"
    "MOV result.texcoord[0].xy, vertex.texcoord[0];\t\t\t\t\t\t\t\t\t\t\n"
    "END\t\t\t\t\t\t\t\t\t\t\n";

const char* const FallbackFragmentProgram =
    "!!ARBfp1.0\t\t\t\t\t\t\t\t\t\t \n"
    "TEMP R0;\t\t\t\t\t\t\t\t\t\t \n"
    "TEX R0, fragment.texcoord[0], texture[0], 2D;\t\t\t\t\t\t\t\t\t\t \n"
    "MUL result.color, fragment.color.primary, R0;\t\t\t\t\t\t\t\t\t\t \n"
    "END\t\t\t\t\t\t\t\t\t\t \n";

uint32_t OvGetShaderCacheQualityLevel()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    const int32_t iLevel = pWindows ? pWindows->GetCurrentGraphicsQuality() : 0;
    // A negative level becomes 0 and there is no upper limit, unlike ShaderGraphicsQuality, which
    // stops at 3.
    return iLevel > 0 ? uint32_t(iLevel) : 0u;
}

void MakeShaderCacheFileName(const OvShaderKey& key, OvString& rName)
{
    const uint32_t* w = key.m_auiWords;
    // Words 1 to 8 at level 2 give "pcd3dshader_1_2_3_4_5_8_7_6_GQ2". LoadShaderCache finds the
    // level by its distance from the name's end, so the level must stay last here.
    rName.Format("Data/ShaderCache/pcd3dshader_%x_%x_%x_%x_%x_%x_%x_%x_GQ%x", w[0], w[1], w[2], w[3], w[4], w[7],
                 w[6], w[5], OvGetShaderCacheQualityLevel());
}

OvShader::~OvShader()
{
    if (m_uiLoaded == 1 && m_bOwnsPrograms && OvGLIsLoaded())
    {
        // Reached only with GL still loaded and with names made by Load; names copied from the
        // table may be in use by other shaders.
        const GLuint auiNames[2] = {m_uiVertexProgram, m_uiFragmentProgram};
        OvGL().DeleteProgramsARB(2, auiNames);
    }
    m_uiLoaded = 0;
}

const char* OvShader::GenerateSource()
{
    return GenerateShaderSource(m_Key.GetDefinitionIndex(), m_Key.GetListBit(), m_uiSerial, this);
}

int OvShader::Load(void*, void*, int)
{
    ++s_uiLoadCalls;
    OvString name;
    MakeShaderCacheFileName(m_Key, name);
    OvString vp;
    vp.Format("%s.arbvp", name.GetCString());
    OvString fp;
    fp.Format("%s.arbfp", name.GetCString());
    uint32_t uiMask = 0;

    const ShaderCacheEntry* pVertex = FindShaderCacheEntry(vp.GetCString());
    if (pVertex)
        uiMask = pVertex->m_uiConstantMask;
    // Looked up second, so when both entries exist the fragment entry's mask is the one kept.
    const ShaderCacheEntry* pFragment = FindShaderCacheEntry(fp.GetCString());
    if (pFragment)
        uiMask = pFragment->m_uiConstantMask;
    // One hit is not enough: with half a pair in the table, both halves are read from files
    // instead.
    if (pVertex && pFragment)
    {
        m_uiVertexProgram = pVertex->m_uiProgram;
        m_uiFragmentProgram = pFragment->m_uiProgram;
        m_uiConstantMask = uiMask;
        m_bOwnsPrograms = false;
        return 1;
    }

    char* pcVertex = ReadShaderCacheFile(vp.GetCString(), uiMask);
    char* pcFragment = ReadShaderCacheFile(fp.GetCString(), uiMask);
    // If either read failed, both buffers are dropped and both files are read once more. delete[]
    // accepts the null one.
    if (!pcVertex || !pcFragment)
    {
        delete[] pcVertex;
        delete[] pcFragment;
        pcVertex = ReadShaderCacheFile(vp.GetCString(), uiMask);
        pcFragment = ReadShaderCacheFile(fp.GetCString(), uiMask);
    }
    const bool bFromFiles = pcVertex && pcFragment;
    m_uiConstantMask = uiMask;
    // Tested after the file reads, so the constant mask is filled in even when no programs can be
    // made.
    if (!OvGLIsLoaded())
    {
        // No context (tools, tests without GL): no programs to make.
        delete[] pcVertex;
        delete[] pcFragment;
        m_uiVertexProgram = 0;
        m_uiFragmentProgram = 0;
        m_bOwnsPrograms = false;
        return 1;
    }

    OvGLEntryPoints& gl = OvGL();
    GLuint uiVertex = 0;
    GLuint uiFragment = 0;
    gl.GenProgramsARB(1, &uiVertex);
    gl.GenProgramsARB(1, &uiFragment);
    bool bAccepted = false;
    if (bFromFiles)
    {
        const bool bVertex = OvLoadARBProgram(GL_VERTEX_PROGRAM_ARB, uiVertex, pcVertex,
                                              uint32_t(std::strlen(pcVertex)), vp.GetCString());
        // Loaded even when the vertex text was rejected, so that errors in both files reach the
        // log in one run.
        const bool bFragment = OvLoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, uiFragment, pcFragment,
                                                uint32_t(std::strlen(pcFragment)), fp.GetCString());
        bAccepted = bVertex && bFragment;
    }
    // One rejected half replaces both, since a file program and a fallback program need not agree
    // on what passes between them.
    if (!bAccepted)
    {
        // Missing or rejected files: the built-in pair, which always loads.
        OvLoadARBProgram(GL_VERTEX_PROGRAM_ARB, uiVertex, FallbackVertexProgram,
                         uint32_t(std::strlen(FallbackVertexProgram)), nullptr);
        OvLoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, uiFragment, FallbackFragmentProgram,
                         uint32_t(std::strlen(FallbackFragmentProgram)), nullptr);
    }
    delete[] pcVertex;
    delete[] pcFragment;
    m_uiVertexProgram = uiVertex;
    m_uiFragmentProgram = uiFragment;
    m_bOwnsPrograms = true;
    // The loads left these names bound behind the material state's back.
    OvForgetBoundShaderPair();
    return 1;
}
