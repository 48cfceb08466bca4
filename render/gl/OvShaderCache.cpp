/*
 * Fills one memory block with program files and their GL programs, and answers lookups from it.
 * LoadShaderCache lists the folder, keeps names of the current quality level, places each file and
 * its path in the block and hands the text to OvLoadARBProgram. FindShaderCacheEntry then searches
 * the entries by path, while ReadShaderCacheFile reads a single file into its own buffer without
 * touching the block. The scan and the shader's own load share the same mask parser and program
 * loader, so both treat a file alike.
 */
#include "render/gl/OvShaderCache.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/OvCString.h"
#include "core/OvFile.h"
#include "core/OvStringIdHash.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvShader.h"
#include "runtime/OvFileManager.h"

namespace
{
const char* const OV_SHADER_CACHE_FOLDER = "Data/ShaderCache";

// A file opened to read: through the file manager when there is one (packs and
// the data folder), else straight from the disk (tools and tests without one).
class CacheFile
{
public:
    explicit CacheFile(const char* pcPath)
    {
        // With a file manager present, a failed open is final; the disk is not tried as well.
        if (OvFileManager* pFiles = OvFileManager::Get())
        {
            m_pFile.reset(pFiles->OpenFile(pcPath, 0));
            if (m_pFile)
                m_uiSize = m_pFile->GetSize();
            return;
        }
        m_pStream = std::fopen(pcPath, "rb");
        // If seeking fails the stream stays open with size 0, so callers must check the size as
        // well as IsOpen.
        if (m_pStream && std::fseek(m_pStream, 0, SEEK_END) == 0)
        {
            const long lSize = std::ftell(m_pStream);
            m_uiSize = lSize > 0 ? uint32_t(lSize) : 0;
            std::fseek(m_pStream, 0, SEEK_SET);
        }
    }
    ~CacheFile()
    {
        if (m_pStream)
            std::fclose(m_pStream);
    }
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    bool IsOpen() const { return m_pFile || m_pStream; }
    uint32_t GetSize() const { return m_uiSize; }
    bool Read(uint32_t uiSize, void* pBuffer)
    {
        if (m_pFile)
            return m_pFile->Read(uiSize, pBuffer);
        // A short read counts as failure, and successive reads continue from where the last one
        // ended.
        return m_pStream && std::fread(pBuffer, 1, uiSize, m_pStream) == uiSize;
    }

private:
    std::unique_ptr<OvFile> m_pFile;
    std::FILE* m_pStream = nullptr;
    uint32_t m_uiSize = 0;
};

bool ListCacheFolder(std::vector<std::string>& rNames)
{
    if (OvFileManager* pFiles = OvFileManager::Get())
    {
        OvDirectoryListing listing;
        if (!pFiles->ListDirectory(OV_SHADER_CACHE_FOLDER, listing))
            return false;
        for (uint32_t i = 0; i < listing.GetCount(); ++i)
            rNames.emplace_back(listing.Get(i).m_Name.GetCString());
        return true;
    }
    DIR* pDir = opendir(OV_SHADER_CACHE_FOLDER);
    if (!pDir)
        return false;
    while (const dirent* pEntry = readdir(pDir))
    {
        // Leaves out "." and ".." along with hidden files.
        if (pEntry->d_name[0] != '.')
            rNames.emplace_back(pEntry->d_name);
    }
    closedir(pDir);
    return true;
}

}  // namespace

ShaderCacheBlock& OvGetShaderCacheBlock()
{
    static ShaderCacheBlock s_Block;
    return s_Block;
}

uint32_t ParseShaderCacheMask(const char* pcHeader)
{
    // The header has no terminator of its own, so it is copied into a buffer with one extra zero
    // byte that stops the scans below.
    char acHeader[OV_SHADER_CACHE_HEADER_SIZE + 1] = {};
    std::memcpy(acHeader, pcHeader, OV_SHADER_CACHE_HEADER_SIZE);
    const char* p = acHeader;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The prefix is skipped only when a hex digit follows it. A bare "0x" is read as the digit 0
    // and ends at the "x".
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0)
        p += 2;
    uint32_t uiMask = 0;
    // "0x1F" gives 1, then 1*16 + 15 = 31. Beyond eight digits the earliest ones are shifted out.
    for (int iDigit; (iDigit = HexDigitValue(*p)) >= 0; ++p)
        uiMask = (uiMask << 4) | uint32_t(iDigit);
    return uiMask;
}

std::string OvPadFragmentProgram(const char* pcText, uint32_t uiLength)
{
    std::string text(pcText, uiLength);
    // The last "END" is taken because the same letters may occur earlier, in a comment or a name.
    // Text without one is returned unchanged.
    const size_t uiEnd = text.rfind("END");
    if (uiEnd == std::string::npos)
        return text;
    std::string padding = "TEMP ovDriverPad;\n";
    for (uint32_t i = 0; i < OV_FRAGMENT_PROGRAM_PAD_MOVES; ++i)
        padding += "MOV ovDriverPad, fragment.color;\n";
    text.insert(uiEnd, padding);
    return text;
}

bool OvDriverReadsPastShortFragmentPrograms()
{
    // Unknown until a context answers; then fixed for the process.
    static int s_iMesa = -1;
    // While no version string is available the value stays -1, so the answer is false for now and
    // a later call asks again.
    if (s_iMesa < 0)
    {
        const GLubyte* pucVersion = OvGL().GetString ? OvGL().GetString(GL_VERSION) : nullptr;
        if (pucVersion)
            s_iMesa = std::strstr(reinterpret_cast<const char*>(pucVersion), "Mesa") ? 1 : 0;
    }
    return s_iMesa == 1;
}

bool OvLoadARBProgram(uint32_t eTarget, uint32_t uiName, const char* pcText, uint32_t uiLength, const char* pcFile)
{
    OvGLEntryPoints& gl = OvGL();
    // Clears errors left by earlier calls; otherwise an old GL_INVALID_OPERATION would be taken
    // for a rejection of this text.
    while (gl.GetError() != GL_NO_ERROR)
    {
    }
    gl.BindProgramARB(eTarget, uiName);
    if (eTarget == GL_FRAGMENT_PROGRAM_ARB && OvDriverReadsPastShortFragmentPrograms())
    {
        const std::string padded = OvPadFragmentProgram(pcText, uiLength);
        gl.ProgramStringARB(eTarget, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(padded.size()), padded.data());
    }
    else
    {
        gl.ProgramStringARB(eTarget, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(uiLength), pcText);
    }
    // GL_INVALID_OPERATION is how ProgramStringARB reports a text it cannot accept. Other errors
    // do not count as a rejection here.
    if (gl.GetError() != GL_INVALID_OPERATION)
        return true;
    GLint iPosition = -1;
    gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &iPosition);
    const GLubyte* pucMessage = gl.GetString(GL_PROGRAM_ERROR_STRING_ARB);
    // pcText is printed as a C string, so it must be zero-terminated even though its length is
    // passed.
    std::fprintf(stderr, "Shader program rejected: %s at position %d: %s\n%s\n", pcFile ? pcFile : "(built-in)",
                 int(iPosition), pucMessage ? reinterpret_cast<const char*>(pucMessage) : "", pcText);
    return false;
}

void LoadShaderCache()
{
    ShaderCacheBlock& rBlock = OvGetShaderCacheBlock();
    // The block is kept for the run; a second scan starts it over (its programs stay).
    if (!rBlock.m_pStart)
        rBlock.m_pStart = static_cast<uint8_t*>(std::malloc(OV_SHADER_CACHE_BLOCK_SIZE));
    if (!rBlock.m_pStart)
        return;
    // The two ends start at opposite edges of the block and move towards each other. Resetting
    // them means entry pointers from an earlier scan must no longer be used.
    rBlock.m_pLowestText = rBlock.m_pStart + OV_SHADER_CACHE_BLOCK_SIZE;
    rBlock.m_pCursor = reinterpret_cast<ShaderCacheEntry*>(rBlock.m_pStart);
    rBlock.m_uiCount = 0;
    std::memset(rBlock.m_pStart, 0, sizeof(uint32_t));

    std::vector<std::string> names;
    if (ListCacheFolder(names))
    {
        const char cLevel = char('0' + OvGetShaderCacheQualityLevel());
        for (const std::string& name : names)
        {
            const size_t length = name.size();
            // In "..._GQ2.arbvp" the extension takes six characters, so the level digit is seventh
            // from the end. The length test comes first to keep that index inside the name.
            if (length <= 9 || name[length - 7] != cLevel)
                continue;
            const std::string path = std::string(OV_SHADER_CACHE_FOLDER) + "/" + name;
            CacheFile file(path.c_str());
            if (!file.IsOpen() || file.GetSize() == 0 || file.GetSize() < OV_SHADER_CACHE_HEADER_SIZE + 1)
                continue;
            const uint32_t uiSize = file.GetSize();
            // The file (size + 1 bytes) and its path go below the lowest text.
            const size_t uiNeeded = size_t(uiSize) + 1 + path.size() + 1;
            // End of the entry about to be written. It has to be counted too, or the text could
            // overlap its own entry. When the space runs out the scan stops, and the remaining
            // names are left to ReadShaderCacheFile.
            uint8_t* pEntryEnd = reinterpret_cast<uint8_t*>(rBlock.m_pCursor + 1);
            if (rBlock.m_pLowestText < pEntryEnd || size_t(rBlock.m_pLowestText - pEntryEnd) < uiNeeded)
                break;
            // A 1000-byte file with a 40-character path needs 1042 bytes: the file starts 1001
            // below the lowest text and the path 41 below that.
            uint8_t* pFileStart = rBlock.m_pLowestText - uiSize - 1;
            char* pcPath = reinterpret_cast<char*>(pFileStart - path.size() - 1);
            // Neither end of the block has moved yet, so after a failed read the next file reuses
            // this space.
            if (!file.Read(uiSize, pFileStart))
                continue;
            // Overwrites the closing byte, which ends the text. For 1000 bytes that leaves at most
            // 988 characters after the 11-byte header, while m_uiTextLength is 989.
            pFileStart[uiSize - 1] = 0;
            pFileStart[uiSize] = 0;
            std::memcpy(pcPath, path.c_str(), path.size() + 1);

            ShaderCacheEntry& rEntry = *rBlock.m_pCursor;
            rEntry.m_uiPathHash = StringIdHash(path.c_str());
            rEntry.m_pcText = reinterpret_cast<char*>(pFileStart + OV_SHADER_CACHE_HEADER_SIZE);
            rEntry.m_uiTextLength = uiSize - OV_SHADER_CACHE_HEADER_SIZE;
            rEntry.m_uiConstantMask = ParseShaderCacheMask(reinterpret_cast<const char*>(pFileStart));
            rEntry.m_uiProgram = 0;
            rEntry.m_uiKind = OV_SHADER_CACHE_NOT_LOADED;
            rEntry.m_pcPath = pcPath;

            OvGLEntryPoints& gl = OvGL();
            GLuint uiName = 0;
            // There is no test for a context here, so the GL entry points must be loaded before
            // the scan.
            gl.GenProgramsARB(1, &uiName);
            rEntry.m_uiProgram = uiName;
            // The "v" of ".arbvp" or the "f" of ".arbfp". With any other letter the entry is still
            // stored, but stays not loaded.
            const char k = name[length - 2];
            const uint32_t uiTextChars = uint32_t(std::strlen(rEntry.m_pcText));
            if (k == 'v' || k == 'f')
            {
                const uint32_t eTarget = k == 'v' ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
                if (OvLoadARBProgram(eTarget, uiName, rEntry.m_pcText, uiTextChars, path.c_str()))
                    rEntry.m_uiKind = k == 'v' ? OV_SHADER_CACHE_VERTEX : OV_SHADER_CACHE_FRAGMENT;
            }
            // The path is the lowest thing written, so it becomes the new limit. Only here is the
            // entry committed, including one whose program was rejected.
            rBlock.m_pLowestText = reinterpret_cast<uint8_t*>(pcPath);
            ++rBlock.m_pCursor;
            ++rBlock.m_uiCount;
        }
    }
    // Back to the first entry; lookups rely on m_uiCount, not on the cursor.
    rBlock.m_pCursor = reinterpret_cast<ShaderCacheEntry*>(rBlock.m_pStart);
    // Loading left programs bound behind the material state's back.
    OvForgetBoundShaderPair();
}

const ShaderCacheEntry* FindShaderCacheEntry(const char* pcPath)
{
    const ShaderCacheBlock& rBlock = OvGetShaderCacheBlock();
    if (!pcPath || rBlock.m_uiCount == 0)
        return nullptr;
    const uint32_t uiHash = StringIdHash(pcPath);
    const auto* pEntries = reinterpret_cast<const ShaderCacheEntry*>(rBlock.m_pStart);
    for (uint32_t i = 0; i < rBlock.m_uiCount; ++i)
    {
        const ShaderCacheEntry& rEntry = pEntries[i];
        // The cheap hash test comes first, and the string comparison settles collisions. The path
        // must be spelled exactly as the scan built it, folder included.
        if (rEntry.m_uiPathHash != uiHash || std::strcmp(rEntry.m_pcPath, pcPath) != 0)
            continue;
        // A program the driver rejected is no program: the shader reads its files.
        return rEntry.m_uiKind != OV_SHADER_CACHE_NOT_LOADED ? &rEntry : nullptr;
    }
    return nullptr;
}

char* ReadShaderCacheFile(const char* pcPath, uint32_t& ruiMask)
{
    if (!pcPath)
        return nullptr;
    CacheFile file(pcPath);
    const uint32_t uiSize = file.GetSize();
    // Twelve bytes is the minimum: the header plus the closing byte, which then yields an empty
    // text. This also keeps uiTextSize from wrapping below zero.
    if (!file.IsOpen() || uiSize < OV_SHADER_CACHE_HEADER_SIZE + 1)
        return nullptr;
    char acHeader[OV_SHADER_CACHE_HEADER_SIZE];
    if (!file.Read(OV_SHADER_CACHE_HEADER_SIZE, acHeader))
        return nullptr;
    const uint32_t uiTextSize = uiSize - OV_SHADER_CACHE_HEADER_SIZE;
    // The caller frees this with delete[].
    char* pcText = new char[uiTextSize];
    if (!file.Read(uiTextSize, pcText))
    {
        delete[] pcText;
        return nullptr;
    }
    pcText[uiTextSize - 1] = 0;
    // Written only after both reads succeed, so on failure the caller's earlier mask survives.
    // OvShader::Load depends on this when it passes one variable to two reads.
    ruiMask = ParseShaderCacheMask(acHeader);
    return pcText;
}
