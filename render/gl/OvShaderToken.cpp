/*
 * Replaces marked names in a template with the texts bound to them. An entry gets its name hash
 * when it is set; the substitution copies plain runs, cuts out a token, looks its name up by hash
 * and then by string, and appends the bound text. Inserted text is not scanned again, so a token
 * inside a fragment stays as it is.
 */
#include "render/gl/OvShaderToken.h"

#include <cstring>
#include <string>

#include "core/OvString.h"

uint32_t ShaderTokenHash(const char* pcName)
{
    uint32_t uiHash = 0;
    // Only the last 32 characters can affect the result, since earlier ones are shifted out, so
    // the lookup must compare the strings too. "ab" gives (97 << 1) ^ 98 = 160.
    for (const char* pc = pcName; *pc; ++pc)
        uiHash = (uiHash << 1) ^ uint32_t(int32_t(int8_t(*pc)));
    return uiHash;
}

void ShaderTokenEntry::Set(const char* pcName, const char* pcText)
{
    m_pcName = pcName;
    m_pcText = pcText;
    m_uiHash = ShaderTokenHash(pcName);
}

namespace
{
bool IsNameDelimiter(char c)
{
    switch (c)
    {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '(':
        case ')':
        case ';':
        case '\\':
            return true;
        default:
            return false;
    }
}
}  // namespace

void SubstituteShaderTokens(const ShaderTokenEntry* pTable, uint32_t uiCount, char cMarker, char cTerminator,
                            const char* pcSource, OvString& rOutput)
{
    if (!pcSource)
        pcSource = "";
    const size_t uiLength = std::strlen(pcSource);
    std::string output;
    output.reserve(uiLength + 1024);

    size_t uiRunStart = 0;
    size_t uiRunLength = 0;
    size_t i = 0;
    char acName[OV_SHADER_TOKEN_NAME_MAX + 2];
    while (i < uiLength)
    {
        const char c = pcSource[i];
        // A marker right after "/" or "//" belongs to a commented-out token and stays as it is.
        if (c != cMarker || i < 2 || pcSource[i - 1] == '/' || pcSource[i - 2] == '/')
        {
            ++uiRunLength;
            ++i;
            continue;
        }
        output.append(pcSource + uiRunStart, uiRunLength);

        size_t uiNameLength = 0;
        size_t j = i + 1;
        bool bEnded = false;
        // A name of 511 characters still ends properly on the next pass; a 512th character makes
        // it too long, and acName has room for either case.
        while (uiNameLength <= OV_SHADER_TOKEN_NAME_MAX)
        {
            if (j >= uiLength || pcSource[j] == cTerminator || IsNameDelimiter(pcSource[j]))
            {
                bEnded = true;
                break;
            }
            acName[uiNameLength++] = pcSource[j++];
        }
        if (!bEnded)
        {
            // Too long to be a name: drop the marker and copy the characters as plain text.
            i = i + 1;
            uiRunStart = i;
            uiRunLength = 0;
            continue;
        }
        acName[uiNameLength] = '\0';
        const uint32_t uiHash = ShaderTokenHash(acName);
        for (uint32_t e = 0; e < uiCount; ++e)
        {
            if (pTable[e].m_uiHash == uiHash && pTable[e].m_pcName && std::strcmp(pTable[e].m_pcName, acName) == 0)
            {
                if (pTable[e].m_pcText)
                    output.append(pTable[e].m_pcText);
                break;
            }
        }
        i = j;
        // Only the terminator is swallowed. Another delimiter stays in the output: with NAME bound
        // to "x", "a |NAME;" becomes "a x;".
        if (i < uiLength && pcSource[i] == cTerminator)
            ++i;
        uiRunStart = i;
        uiRunLength = 0;
    }
    output.append(pcSource + uiRunStart, uiRunLength);
    rOutput = output.c_str();
}
