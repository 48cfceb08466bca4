#pragma once
// HLSLBuilder::ShaderFrag and SizedShaderFrag: the text pieces the source
// builder's emitters append to. A fragment that nothing fills holds a single
// blank, so its token inserts exactly one blank. The size parameter is the
// capacity the text is expected to need (1,024, 4,096 or 51,200 characters);
// the text grows past it when a key needs more, so no program text is ever cut.
//
// Ownership: a fragment owns its text. Thread: main thread (the builder's statics
// are shared). Errors: none.
#include <cstdarg>
#include <cstdint>
#include <string>

namespace HLSLBuilder
{
class ShaderFrag
{
public:
    ShaderFrag() = default;
    virtual ~ShaderFrag() = default;
    // Appends a C string at the end of the text (null appends nothing).
    virtual void Append(const char* pcText) = 0;
    // The text, always terminated.
    virtual const char* GetText() const = 0;
    // Back to a single blank.
    virtual void Reset() = 0;
};

template <uint32_t N>
class SizedShaderFrag : public ShaderFrag
{
public:
    SizedShaderFrag() { Reset(); }
    void Append(const char* pcText) override
    {
        if (pcText)
            m_Text.append(pcText);
    }
    const char* GetText() const override { return m_Text.c_str(); }
    void Reset() override
    {
        if (m_Text.capacity() < N)
            m_Text.reserve(N);
        m_Text.assign(" ");
    }

private:
    std::string m_Text;
};

// printf-style append through the builder's shared formatting; any length.
void AppendFormat(ShaderFrag& rFrag, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
// The formatted text as a string (for texts that are built before they are appended).
std::string FormatText(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* pcFormat, va_list args);
}  // namespace HLSLBuilder
