/*
 * Builds the attribute tree while the parser runs: each element's context carries its attribute in
 * m_pUser, where child elements and texts find it.
 */
#include "core/OvXmlFileHandler.h"

#include "core/OvAttribute.h"
#include "core/OvXmlDocument.h"

OvXmlFileHandler::~OvXmlFileHandler() = default;

int OvXmlFileHandler::OnElementStart(OvXmlElementContext* pContext, const char* pcName)
{
    if (!pContext)
        return 1;
    OvAttribute* pAttribute = nullptr;
    if (pContext->m_pParent)
    {
        // A parent without an attribute gives its child none either, so the whole subtree goes
        // unstored.
        OvAttribute* pParent = static_cast<OvAttribute*>(pContext->m_pParent->m_pUser);
        if (pParent)
            pAttribute = pParent->AddCopy(OvAttribute());
    }
    else if (m_pDocument)
    {
        pAttribute = &m_pDocument->GetRoot();
    }
    if (pAttribute)
        pAttribute->SetName(pcName);
    pContext->m_pUser = pAttribute;
    return 1;
}

int OvXmlFileHandler::OnText(OvXmlElementContext* pContext, const char* pcText, uint32_t)
{
    // Text outside every element has no attribute to go to.
    OvAttribute* pAttribute = pContext ? static_cast<OvAttribute*>(pContext->m_pUser) : nullptr;
    // Only the first non-empty text is kept: "a<b/>c" leaves "a".
    if (pAttribute && pAttribute->m_Text.IsEmpty())
        pAttribute->SetText(pcText);
    return 1;
}
