#pragma once
// The shader-cache writer: writes a key's vertex and fragment program files in
// the form the engine's shader cache reads (an 11-character hexadecimal
// constant-usage mask, the ARB program, one closing byte), under the name the
// engine looks for ("pcd3dshader_" with key words 0-4, 7, 6, 5 in lower-case
// hexadecimal, "_GQ" and the quality level, then ".arbvp" or ".arbfp").
//
// Ownership: plain functions. Thread: any. Errors: WriteShaderCacheFiles answers
// false with a message naming the file it could not write.
#include <cstdint>
#include <string>

// The file name without folder and extension.
std::string ShaderCacheBaseName(const uint32_t auiKey[8], uint32_t uiLevel);
// One file's bytes: the mask header, the text, the closing byte.
std::string ShaderCacheFileBytes(uint32_t uiMask, const std::string& text);
// Writes "<folder>/<base>.arbvp" and ".arbfp"; an empty text leaves that file out.
bool WriteShaderCacheFiles(const std::string& folder, const uint32_t auiKey[8], uint32_t uiLevel, uint32_t uiMask,
                           const std::string& vertexText, const std::string& fragmentText, std::string* pError);
