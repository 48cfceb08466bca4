#pragma once
// The preloaded shader cache: one scan of "Data/ShaderCache" (relative to the data
// folder, the working directory) reads every program file of the graphics quality
// level current at that moment into a single 4 MB block and creates its ARB
// program up front, so drawing never reads a file for those keys. Entries grow
// up from the block's start, texts down from its end.
//
// File form: bytes 0-10 the constant-usage mask as hexadecimal text, then the ARB
// program, then one closing byte that is not part of it. A name chooses its kind
// by the character before the last ("v" vertex, "f" fragment).
//
// Ownership: the block and the table's programs live until the process ends.
// Thread: main thread (the GL context's). Errors: an unlistable folder leaves the
// table empty; unreadable or short files are skipped; a program the driver
// rejects is logged (file, message, position) and kept with kind 0, which the
// lookup treats as absent.
#include <cstdint>
#include <string>

class OvFile;

inline constexpr uint32_t OV_SHADER_CACHE_BLOCK_SIZE = 4194304;
inline constexpr uint32_t OV_SHADER_CACHE_HEADER_SIZE = 11;

enum OvShaderCacheKind : uint32_t
{
    OV_SHADER_CACHE_NOT_LOADED = 0,
    OV_SHADER_CACHE_VERTEX = 1,
    OV_SHADER_CACHE_FRAGMENT = 2,
};

struct ShaderCacheEntry
{
    uint32_t m_uiPathHash;         // StringIdHash of "Data/ShaderCache/<name>"
    char* m_pcText;                // into the block, zero-terminated
    uint32_t m_uiTextLength;       // file size - 11 (the terminator included)
    uint32_t m_uiConstantMask;
    uint32_t m_uiProgram;          // ARB program name
    uint32_t m_uiKind;             // OvShaderCacheKind
    const char* m_pcPath;          // the path, in the block's text area (hash collisions)
};

struct ShaderCacheBlock
{
    uint8_t* m_pStart = nullptr;
    uint8_t* m_pLowestText = nullptr;
    ShaderCacheEntry* m_pCursor = nullptr;
    uint32_t m_uiCount = 0;
};

// The process's table (empty until LoadShaderCache).
ShaderCacheBlock& OvGetShaderCacheBlock();

// Scans the folder for the current level's files and loads their programs.
void LoadShaderCache();
// The loaded entry of the path, or null: the first entry whose hash and stored
// path both match; an entry whose program was not loaded counts as absent.
const ShaderCacheEntry* FindShaderCacheEntry(const char* pcPath);
// The file's program text (new[] buffer, zero-terminated, file size - 11 bytes)
// with the mask through ruiMask; null when it does not open or has under 12 bytes.
char* ReadShaderCacheFile(const char* pcPath, uint32_t& ruiMask);
// The mask of an 11-byte header: base 16 up to the first non-hex character,
// an optional "0x" accepted.
uint32_t ParseShaderCacheMask(const char* pcHeader);

// Mesa's sampler set-up (22.x) reads an ARB fragment program's instruction array
// as if it were GLSL program data, 0x120 bytes in: behind a short program that read
// leaves the allocation and faults when the next page is unmapped. On Mesa every
// fragment program is loaded with dead moves before its "END", which make the array
// long enough; the driver's compiler drops them, and error positions are unchanged.
inline constexpr uint32_t OV_FRAGMENT_PROGRAM_PAD_MOVES = 16;
std::string OvPadFragmentProgram(const char* pcText, uint32_t uiLength);
bool OvDriverReadsPastShortFragmentPrograms();

// Loads the text as a program of the target into the bound name (fragment programs
// padded as above where the driver needs it); false (after logging the driver's
// message and position with the file name) when rejected.
bool OvLoadARBProgram(uint32_t eTarget, uint32_t uiName, const char* pcText, uint32_t uiLength, const char* pcFile);
