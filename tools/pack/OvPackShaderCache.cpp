/*
 * Writes a key's vertex and fragment programs as two files that share one base name and one mask,
 * with name and contents built separately and joined in the writer.
 */
#include "tools/pack/OvPackShaderCache.h"

#include <cstdio>
#include <fstream>

std::string ShaderCacheBaseName(const uint32_t auiKey[8], uint32_t uiLevel)
{
    char acName[160];
    // Eight words of up to 8 digits and the level need at most 95 bytes with the terminator.
    std::snprintf(acName, sizeof(acName), "pcd3dshader_%x_%x_%x_%x_%x_%x_%x_%x_GQ%x", auiKey[0], auiKey[1], auiKey[2],
                  auiKey[3], auiKey[4], auiKey[7], auiKey[6], auiKey[5], uiLevel);
    return acName;
}

std::string ShaderCacheFileBytes(uint32_t uiMask, const std::string& text)
{
    char acHeader[16];
    // Left-justified and padded with spaces: 0x1f gives "1f" and nine spaces, so the text starts
    // at offset 11.
    std::snprintf(acHeader, sizeof(acHeader), "%-11x", uiMask);
    return std::string(acHeader, 11) + text + '\n';
}

bool WriteShaderCacheFiles(const std::string& folder, const uint32_t auiKey[8], uint32_t uiLevel, uint32_t uiMask,
                           const std::string& vertexText, const std::string& fragmentText, std::string* pError)
{
    const std::string base = folder + "/" + ShaderCacheBaseName(auiKey, uiLevel);
    const struct
    {
        const char* m_pcExtension;
        const std::string& m_Text;
    } aFiles[] = {{".arbvp", vertexText}, {".arbfp", fragmentText}};
    for (const auto& file : aFiles)
    {
        if (file.m_Text.empty())
            continue;
        const std::string path = base + file.m_pcExtension;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string bytes = ShaderCacheFileBytes(uiMask, file.m_Text);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // A failed open also ends here, since the write then leaves the stream failed; a vertex
        // file already written stays.
        if (!out)
        {
            if (pError)
                *pError = "cannot write " + path;
            return false;
        }
    }
    return true;
}
