#include "runtime/OvTextureCreateInterface.h"

#include <cstring>

#include "core/OvNodeBase.h"

namespace
{
OvTextureCreateInterface* g_pTextureCreate = nullptr;
}  // namespace

OvTextureCreateInterface* OvGetTextureCreateInterface()
{
    return g_pTextureCreate;
}

void OvSetTextureCreateInterface(OvTextureCreateInterface* pInterface)
{
    g_pTextureCreate = pInterface;
}

OvTextureCreateStandIn::OvTextureCreateStandIn() : m_pPrevious(OvGetTextureCreateInterface())
{
    OvSetTextureCreateInterface(this);
}

OvTextureCreateStandIn::~OvTextureCreateStandIn()
{
    // The manager's own reference on every texture it made.
    for (Request& rRequest : m_Requests)
        OvNodeBase::Release(rRequest.m_pTexture);
    m_Requests.clear();
    OvSetTextureCreateInterface(m_pPrevious);
}

OvNodeBase* OvTextureCreateStandIn::CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight,
                                                  uint32_t uiFormatWord, uint32_t uiLevelCount, const void* pPixels,
                                                  OvNodeBase* pExisting)
{
    if (m_bFail)
        return nullptr;
    Request request;
    request.m_Name = pcName ? pcName : "";
    request.m_uiWidth = uiWidth;
    request.m_uiHeight = uiHeight;
    request.m_uiFormatWord = uiFormatWord;
    request.m_uiLevelCount = uiLevelCount;
    if (pPixels)
    {
        const size_t uiBytes = size_t(uiWidth) * uiHeight * 4u;
        request.m_Pixels.resize(uiBytes);
        std::memcpy(request.m_Pixels.data(), pPixels, uiBytes);
    }
    OvNodeBase* pTexture = new OvNodeBase;
    pTexture->SetName(pcName);
    pTexture->AddRef();   // the manager's
    pTexture->AddRef();   // the caller's
    request.m_pTexture = pTexture;
    m_Requests.push_back(std::move(request));
    return pTexture;
}
