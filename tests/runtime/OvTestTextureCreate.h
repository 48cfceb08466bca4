#pragma once
// OvTestTextureCreate: a test double of the texture manager's texture making
// (OvTextureCreateInterface), installed for its lifetime.
#include <cstring>
#include <string>
#include <vector>

#include "core/OvNodeBase.h"
#include "core/OvVector4.h"
#include "runtime/OvTextureCreateInterface.h"

// The texture manager for tests without one: CreateTexture makes a plain named
// node and records the request (pixels copied); the answers of the queries come
// from the fields.
class OvTestTextureCreate : public OvTextureCreateInterface
{
public:
    struct Request
    {
        std::string m_Name;
        uint32_t m_uiWidth = 0;
        uint32_t m_uiHeight = 0;
        uint32_t m_uiFormatWord = 0;
        uint32_t m_uiLevelCount = 0;
        std::vector<uint8_t> m_Pixels;   // what the format holds when pixels were given (4 bytes a texel, or S3TC blocks)
        OvNodeBase* m_pTexture = nullptr; // the node made, no reference
    };

    // Installs itself; the destructor puts the previous interface back.
    OvTestTextureCreate();
    ~OvTestTextureCreate() override;
    OvTestTextureCreate(const OvTestTextureCreate&) = delete;
    OvTestTextureCreate& operator=(const OvTestTextureCreate&) = delete;

    OvNodeBase* CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiFormatWord,
                              uint32_t uiLevelCount, const void* pPixels, OvNodeBase* pExisting) override;
    int HasRuntimeData(OvNodeBase* pTexture) override { return m_bHasRuntimeData; }
    int WasUsedRecently(OvNodeBase* pTexture) override { return m_bUsedRecently; }
    OvVector4 GetTexelOffset(OvNodeBase* pTexture) override { return m_TexelOffset; }

    std::vector<Request> m_Requests;
    int m_bFail = 0;                     // CreateTexture answers null
    int m_bHasRuntimeData = 1;
    int m_bUsedRecently = 0;
    OvVector4 m_TexelOffset{0.0f, 0.0f, 0.0f, 0.0f};

private:
    OvTextureCreateInterface* m_pPrevious = nullptr;
};

inline OvTestTextureCreate::OvTestTextureCreate() : m_pPrevious(OvGetTextureCreateInterface())
{
    OvSetTextureCreateInterface(this);
}

inline OvTestTextureCreate::~OvTestTextureCreate()
{
    // The manager's own reference on every texture it made.
    for (Request& rRequest : m_Requests)
        OvNodeBase::Release(rRequest.m_pTexture);
    m_Requests.clear();
    OvSetTextureCreateInterface(m_pPrevious);
}

inline OvNodeBase* OvTestTextureCreate::CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight,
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
