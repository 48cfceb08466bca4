#include "game/hud/OvStringGenerator.h"

#include <cstring>

#include "ui/UiText.h"

static_assert(OvStringGenerator::TEXT_CAPACITY <= UI_TEXT_BUFFER_UNITS, "the text fits every destination");

void OvStringGenerator::Generate(char* pcBuffer)
{
    // A direct writer may have left the buffer without its NUL: copy at most the
    // buffer, never past it.
    const size_t uiLength = strnlen(m_acText, TEXT_CAPACITY - 1);
    std::memcpy(pcBuffer, m_acText, uiLength);
    pcBuffer[uiLength] = 0;
}

void OvStringGenerator::SetText(const char* pcText)
{
    if (!pcText)
        pcText = " ";
    const size_t uiLength = strnlen(pcText, TEXT_CAPACITY - 1);
    std::memcpy(m_acText, pcText, uiLength);
    m_acText[uiLength] = 0;
}
