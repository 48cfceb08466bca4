/*
 * Supplies do-nothing answers for the parser's events, so a handler overrides just those it needs,
 * and stores the latest message with its line.
 */
#include "core/OvXmlHandler.h"

#include <cstdarg>
#include <cstdio>

OvXmlHandler::OvXmlHandler()
{
    m_acError[0] = 0;
}

OvXmlHandler::~OvXmlHandler() = default;

int OvXmlHandler::OnElementStart(OvXmlElementContext*, const char*)
{
    return 1;
}

int OvXmlHandler::OnElementEnd(OvXmlElementContext*)
{
    return 1;
}

int OvXmlHandler::OnSpareA()
{
    return 1;
}

int OvXmlHandler::OnAttribute(OvXmlElementContext*, const char*, const char*)
{
    return 1;
}

int OvXmlHandler::OnSpareB()
{
    return 1;
}

int OvXmlHandler::OnText(OvXmlElementContext*, const char*, uint32_t)
{
    return 1;
}

void OvXmlHandler::SetError(int32_t iLine, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    // A null format gives an empty text; a formatting failure clears whatever was partly written.
    if (std::vsnprintf(m_acError, sizeof(m_acError), pcFormat ? pcFormat : "", args) < 0)
        m_acError[0] = 0;
    va_end(args);
    m_iErrorLine = iLine;
}
