#pragma once
// OvXmlFileHandler: the parser handler that turns an XML file into an attribute
// tree: one OvAttribute per element, named after the element and holding the
// element's first text. XML attributes are ignored.
//
// Every top-level element lands on the document's root: a second one renames the
// root and adds its children to it. The handler fills the document it is given and
// owns nothing; it lives for one parse. Thread: the parsing thread, which must be
// the document's. Errors: none of its own; the parser's messages stay in it.
#include "core/OvXmlHandler.h"

class OvXmlDocument;

class OvXmlFileHandler : public OvXmlHandler
{
public:
    explicit OvXmlFileHandler(OvXmlDocument* pDocument) : m_pDocument(pDocument) {}
    ~OvXmlFileHandler() override;

    int OnElementStart(OvXmlElementContext* pContext, const char* pcName) override;
    int OnText(OvXmlElementContext* pContext, const char* pcText, uint32_t uiLength) override;

private:
    OvXmlDocument* m_pDocument;
};
