// ovshadertext - prints the program text that belongs to a shader key.
//
//   ovshadertext [-q level] [-n] [-g] [-m] w0 w1 w2 w3 w4 w5 w6 w7
//
// The eight key words are given in hexadecimal (with or without "0x"); missing
// trailing words are 0. Word 0 bit 0 picks the custom list and bits 1-6 the
// definition index, as for the shader object. The text (the prelude followed by
// the body the key's definition builds) goes to the standard output. The text
// depends on three switches of the running game, which default to a full
// setting: -q sets the graphics quality level (0-3, default 3), -n switches
// normal maps off and -g gloss maps off. -m writes the constant-usage mask to
// the error stream as the shader cache's 11-digit hexadecimal header would.
//
// Whoever writes the ARB programs of the shader cache works from this text; the
// engine itself never compiles it. A key that names no definition ends the
// program with status 1 and a message; bad arguments with status 2.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/OvNodeBase.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvShader.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvWindowManagerBase.h"

namespace
{
const char USAGE[] = "usage: ovshadertext [-q level] [-n] [-g] [-m] w0 [w1 ... w7]  (key words in hexadecimal)\n";

// The two managers the builder reads its switches from, held by the tool
// itself (never counted, never deleted through a reference).
class ToolMaterialManager : public OvMaterialManager
{
public:
    ToolMaterialManager() { m_uiExtFlags |= Bnf_Static; }
};

class ToolWindowManager : public OvWindowManagerBase
{
public:
    ToolWindowManager() { m_uiExtFlags |= Bnf_Static; }
};

bool ParseWord(const char* pcText, uint32_t& ruiWord)
{
    if (!pcText || !*pcText || *pcText == '-')
        return false;
    errno = 0;
    char* pcEnd = nullptr;
    const unsigned long long ullValue = std::strtoull(pcText, &pcEnd, 16);
    if (errno != 0 || !pcEnd || *pcEnd != '\0' || ullValue > 0xFFFFFFFFull)
        return false;
    ruiWord = uint32_t(ullValue);
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    uint32_t uiQuality = 3;
    bool bNormalMaps = true;
    bool bGlossMaps = true;
    bool bMask = false;
    uint32_t auiKey[8] = {};
    int iWords = 0;

    for (int i = 1; i < argc; ++i)
    {
        const char* pcArg = argv[i];
        if (std::strcmp(pcArg, "-q") == 0)
        {
            if (i + 1 >= argc || std::strlen(argv[i + 1]) != 1 || argv[i + 1][0] < '0' || argv[i + 1][0] > '3')
            {
                std::fprintf(stderr, "ovshadertext: -q takes a level from 0 to 3\n%s", USAGE);
                return 2;
            }
            uiQuality = uint32_t(argv[++i][0] - '0');
        }
        else if (std::strcmp(pcArg, "-n") == 0)
            bNormalMaps = false;
        else if (std::strcmp(pcArg, "-g") == 0)
            bGlossMaps = false;
        else if (std::strcmp(pcArg, "-m") == 0)
            bMask = true;
        else if (std::strcmp(pcArg, "-h") == 0 || std::strcmp(pcArg, "--help") == 0)
        {
            std::fputs(USAGE, stdout);
            return 0;
        }
        else
        {
            if (iWords == 8)
            {
                std::fprintf(stderr, "ovshadertext: more than eight key words\n%s", USAGE);
                return 2;
            }
            if (!ParseWord(pcArg, auiKey[iWords]))
            {
                std::fprintf(stderr, "ovshadertext: \"%s\" is not a 32-bit hexadecimal key word\n%s", pcArg, USAGE);
                return 2;
            }
            ++iWords;
        }
    }
    if (iWords == 0)
    {
        std::fputs(USAGE, stderr);
        return 2;
    }

    ToolMaterialManager materials;
    materials.m_uiEnableNormalMaps = bNormalMaps ? 1u : 0u;
    materials.m_uiEnableGlossMaps = bGlossMaps ? 1u : 0u;
    OvMaterialManager::s_pInstance = &materials;
    ToolWindowManager windows;
    windows.m_Graphics.m_uiGraphicsQuality = uiQuality;
    OvWindowManagerBase::s_pInstance = &windows;

    int iStatus = 0;
    if (OvGetShaderManager().Init() != 1)
    {
        std::fputs("ovshadertext: the shader definition tables could not be made\n", stderr);
        iStatus = 1;
    }
    else
    {
        OvShader shader;
        for (int i = 0; i < 8; ++i)
            shader.m_Key.m_auiWords[i] = auiKey[i];
        const char* pcText = shader.GenerateSource();
        if (!pcText)
        {
            std::fprintf(stderr, "ovshadertext: no program text for %s list index %u\n",
                         (auiKey[0] & 1u) ? "custom" : "core", (auiKey[0] >> 1) & 0x3Fu);
            iStatus = 1;
        }
        else
        {
            std::fputs(pcText, stdout);
            if (bMask)
                std::fprintf(stderr, "%011X\n", shader.m_uiConstantMask);
        }
    }

    OvWindowManagerBase::s_pInstance = nullptr;
    OvMaterialManager::s_pInstance = nullptr;
    return iStatus;
}
