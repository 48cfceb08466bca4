#pragma once
// ShaderTokenEntry and SubstituteShaderTokens: named tokens in a template text
// replaced by the texts bound to them. Templates mark a token with the byte 0xAC
// followed by its name; light fragments put constant-name infixes between two "|"
// ("m|_VsPs_|Constants"). One routine serves both: the caller passes the marker
// and the terminator.
//
// Ownership: entries point at names and texts they do not own; the name must
// outlive the substitution and the text is read when the substitution runs, so a
// fragment may be bound before it is filled. Thread: main thread. Errors: none
// reported; unknown names and null texts insert nothing, overlong names are
// copied as plain text.
#include <cstdint>

class OvString;

// Template token marker and terminator.
inline constexpr char OV_SHADER_TOKEN_MARKER = char(0xAC);
// Infix marker and terminator of the light fragments.
inline constexpr char OV_SHADER_INFIX_MARKER = '|';
// A token name holds at most this many characters.
inline constexpr uint32_t OV_SHADER_TOKEN_NAME_MAX = 511;

// Shift-xor hash over the name's bytes taken as signed 8-bit values.
uint32_t ShaderTokenHash(const char* pcName);

struct ShaderTokenEntry
{
    const char* m_pcName = nullptr;   // without the marker, not owned
    const char* m_pcText = nullptr;   // not owned; null or "" inserts nothing
    uint32_t m_uiHash = 0;

    void Set(const char* pcName, const char* pcText);
};

// Writes the source with every token replaced into rOutput. The table is searched
// in order, so of two entries with one name the first wins. The output grows as
// needed, so no text is ever cut.
void SubstituteShaderTokens(const ShaderTokenEntry* pTable, uint32_t uiCount, char cMarker, char cTerminator,
                            const char* pcSource, OvString& rOutput);
