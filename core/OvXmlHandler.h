#pragma once
// OvXmlHandler: the receiver of the XML parser's events (element starts and ends,
// attributes, texts), and OvXmlElementContext, the parser's record of one element
// being parsed.
//
// A handler lives at least as long as the ParseXml call it is given to; the
// contexts and every string passed to it live only during that call. The base class
// answers 1 to every event; the parser ignores the answers. The parser records
// its messages in the handler with SetError: a later message replaces an earlier one.
// Thread: a handler is used by the thread that runs the parse. Errors: none.
#include <cstdint>

#include "core/OvString.h"

class OvXmlHandler;
class OvXmlParser;

// One element being parsed. The two user words start at 0 and belong to the handler.
struct OvXmlElementContext
{
    OvXmlHandler* m_pHandler = nullptr;
    OvXmlParser* m_pParser = nullptr;
    OvXmlElementContext* m_pParent = nullptr;   // the enclosing element, null at the top level
    int32_t m_iUser = 0;
    void* m_pUser = nullptr;
};

class OvXmlHandler
{
public:
    // Size of the error text, terminator included.
    static constexpr int ERROR_TEXT_SIZE = 200;

    OvXmlHandler();
    virtual ~OvXmlHandler();
    OvXmlHandler(const OvXmlHandler&) = delete;
    OvXmlHandler& operator=(const OvXmlHandler&) = delete;

    // An element's start tag was read up to its name.
    virtual int OnElementStart(OvXmlElementContext* pContext, const char* pcName);
    // The element ended (an empty-element tag or a closing tag).
    virtual int OnElementEnd(OvXmlElementContext* pContext);
    // Never called by the parser.
    virtual int OnSpareA();
    // One attribute of the current start tag.
    virtual int OnAttribute(OvXmlElementContext* pContext, const char* pcName, const char* pcValue);
    // Never called by the parser.
    virtual int OnSpareB();
    // A text run or a CDATA section; uiLength counts the terminator. pContext is
    // null for a CDATA section outside every element.
    virtual int OnText(OvXmlElementContext* pContext, const char* pcText, uint32_t uiLength);

    // Formats a message into the error text (cut to 199 characters) and keeps the line.
    void SetError(int32_t iLine, const char* pcFormat, ...) OV_PRINTF_FORMAT(3, 4);
    const char* GetError() const { return m_acError; }
    int32_t GetErrorLine() const { return m_iErrorLine; }

private:
    char m_acError[ERROR_TEXT_SIZE];
    int32_t m_iErrorLine = 0;
};
