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
        // As much as the format holds: S3TC data in 4 x 4 blocks (8 bytes for
        // DXT1, 16 otherwise), the invalid format nothing, others 4 bytes a texel.
        const size_t uiBlocks = ((size_t(uiWidth) + 3) / 4) * ((size_t(uiHeight) + 3) / 4);
        const uint32_t uiFormat = uiFormatWord & 0x1Fu;
        const size_t uiBytes = (uiFormatWord & 0x400u) ? uiBlocks * (uiFormat == 5 ? 8u : 16u)
                               : uiFormat == 0         ? 0u
                                                       : size_t(uiWidth) * uiHeight * 4u;
        request.m_Pixels.assign(static_cast<const uint8_t*>(pPixels), static_cast<const uint8_t*>(pPixels) + uiBytes);
    }
    OvNodeBase* pTexture = new OvNodeBase;
    pTexture->SetName(pcName);
    pTexture->AddRef();   // the manager's
    pTexture->AddRef();   // the caller's
    request.m_pTexture = pTexture;
    m_Requests.push_back(std::move(request));
    return pTexture;
}
