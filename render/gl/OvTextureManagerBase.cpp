/*
 * Creates texture definitions and their resources, links them into the manager's list and finds
 * loaded duplicates there. Open installs the creation adapter for the lower layers, and Close or
 * the destructor takes it out again. A request through the adapter sizes a new resource when
 * pixels come along, then ends in the manager's own CreateTexture, which makes the runtime data
 * before any definition is listed. The per-unit words are shared with the material layer and hold
 * no references, so they are reset whenever the textures behind them may go.
 */
#include "render/gl/OvTextureManagerBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "runtime/OvApp.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvCurrentMaterial.h"

OV_RTTI OvTextureManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvTextureManagerBase", &OvManagerBase::s_Rtti,
                                     OV_DEFAULT_CLASS_ID, 0, 192, nullptr, nullptr);

OvTextureManagerBase::OvTextureManagerBase()
{
    std::fill(std::begin(m_auiUnitSamplerFlags), std::end(m_auiUnitSamplerFlags), OV_SAMPLER_DEFAULT);
}

OvTextureManagerBase::~OvTextureManagerBase()
{
    // Taken out only when it is this manager's own adapter, so an interface installed by someone
    // else in the meantime stays in place.
    if (OvGetTextureCreateInterface() == &m_CreateInterface)
        OvSetTextureCreateInterface(nullptr);
    OvDefTextureNode* pWhite = m_pNullWhite;
    OvDefTextureNode* pBlack = m_pNullBlack;
    // The members are null before the first release, so code that runs during a release cannot
    // fetch a texture on its way out through GetNullWhite or GetNullBlack.
    m_pNullWhite = m_pNullBlack = nullptr;
    OvNodeBase::Release(pWhite);
    OvNodeBase::Release(pBlack);
}

void OvTextureManagerBase::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OV_RTTI* pRecord = GetClassRtti();
    pRecord->m_pcCategory = "Gfx";
    pRecord->m_pcIcon = "Icons/OvTextureNode.BMP";
    pRoot->AddAttribute("m_uiTextureQualityBias", MakeAttributeType(ATTR_TYPE_U32 | ATTR_NOT_SAVED),
                        &m_uiTextureQualityBias);
    pRoot->AddAttribute("GlobalMipMapBias", MakeAttributeType(ATTR_TYPE_F32), &GlobalMipMapBias);
}

int OvTextureManagerBase::CreateRuntimeData()
{
    std::fill(std::begin(m_aNullWhitePixels), std::end(m_aNullWhitePixels), OvRGBA(255, 255, 255, 255));
    std::fill(std::begin(m_aNullBlackPixels), std::end(m_aNullBlackPixels), OvRGBA(0, 0, 0, 255));
    // A texture that is still held is kept: a second call without DeleteRuntimeData between makes
    // no new one and leaks no reference.
    if (!m_pNullWhite)
    {
        m_pNullWhite = CreateTexture("Null White", 16, 16, 1, 0, m_aNullWhitePixels, nullptr);
        if (m_pNullWhite)
        {
            m_pNullWhite->SetName("OvT_NULL_WHITE");
            // Filters 1, 1, 1: the white texture is sampled without filtering choices.
            m_pNullWhite->m_uiSamplerFlags = (m_pNullWhite->m_uiSamplerFlags & ~OV_SAMPLER_FILTER_MASK) | 0x15u;
        }
    }
    if (!m_pNullBlack)
    {
        m_pNullBlack = CreateTexture("NullBlack", 16, 16, 1, 0, m_aNullBlackPixels, nullptr);
        if (m_pNullBlack)
            m_pNullBlack->SetName("OvT_NULL_BLACK");
    }
    return 1;
}

void OvTextureManagerBase::DeleteRuntimeData()
{
    OvDefTextureNode* pWhite = m_pNullWhite;
    OvDefTextureNode* pBlack = m_pNullBlack;
    m_pNullWhite = m_pNullBlack = nullptr;
    OvNodeBase::Release(pWhite);
    OvNodeBase::Release(pBlack);
    // The unit words may still name the two textures just released; clearing them here keeps a
    // later comparison from using a stale pointer.
    ResetTextureStages();
    OvManagerBase::DeleteRuntimeData();
}

int OvTextureManagerBase::Open()
{
    // Opening works without an application; the manager then just does not join the end-of-frame
    // list.
    if (OvApp* pApp = OvGetApp())
        pApp->JoinEndFrameList(this);
    GetClassRtti()->m_pcIcon = "Icons/OvTextureNode.bmp";
    OvSetTextureCreateInterface(&m_CreateInterface);
    return 1;
}

void OvTextureManagerBase::Close()
{
    ResetTextureStages();
    if (OvGetTextureCreateInterface() == &m_CreateInterface)
        OvSetTextureCreateInterface(nullptr);
    // The singleton pointer is cleared only if it names this object, so closing a second manager
    // leaves the registered one reachable.
    if (OvTextureManager::s_pInstance == this)
        OvTextureManager::s_pInstance = nullptr;
    OvManagerBase::Close();
}

OvDefTextureNode* OvTextureManagerBase::CreateEmptyTexture(int bWithResource)
{
    auto* pDef = new OvDefTextureNode;
    pDef->AddRef();
    // Tests for exactly 1: another non-zero value gives a definition without a resource.
    if (bWithResource == 1)
    {
        auto* pResource = new OvResTexture;
        pResource->CreateRuntimeData();
        pDef->SetAssociatedNode(pResource);
    }
    AddDefNode(pDef);
    return pDef;
}

OvDefTextureNode* OvTextureManagerBase::CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight,
                                                      uint32_t uiFormat, uint32_t uiLevelCount, const void* pData,
                                                      OvResTexture* pResource)
{
    if (!pResource)
        pResource = new OvResTexture;
    // Sizes are stored in 16 bits, so they must stay below 65536; a width of 65536 would be stored
    // as 0.
    pResource->m_uiWidth = uint16_t(uiWidth);
    pResource->m_uiHeight = uint16_t(uiHeight);
    pResource->m_uiFormat = uiFormat;
    pResource->SetLevelCount(uiLevelCount);
    pResource->KeepPixels(pData);
    // Runtime data comes first because it can fail: at this point nothing is listed yet, so there
    // is no definition to take back.
    if (!pResource->CreateRuntimeData())
    {
        pResource->DeleteRuntimeData();
        // A count of 0 means nobody holds the resource, as with one made above. A resource passed
        // in and held elsewhere survives the failure, without its runtime data.
        if (pResource->GetRefCount() == 0)
            delete pResource;
        return nullptr;
    }
    // The format word picks the class: 0x2001 has the render-target bit and gives a render target,
    // 1 gives a plain definition. Callers that need a target cast the result back to that class.
    OvDefTextureNode* pDef =
        (uiFormat & OV_TF_RENDER_TARGET) ? new OvDefRenderTargetTextureNode : new OvDefTextureNode;
    pDef->AddRef();
    pDef->SetAssociatedNode(pResource);
    pDef->SetName(pcName);
    AddDefNode(pDef);
    return pDef;
}

void OvTextureManagerBase::ResetTextureStages()
{
    ResetCurrentMaterialState();
    // Before the context exists (tools, a manager reset at start) there is no
    // unit to unbind.
    const bool bHasContext = OvGL().ActiveTexture != nullptr;
    // The words go to null with the binding, so the next bind cannot be mistaken for a repeat. The
    // remembered sampler flags and mip-map bias of each unit stay as they are.
    for (uint32_t uiUnit = 0; uiUnit < OV_TEXTURE_UNITS; ++uiUnit)
    {
        m_apUnitDefinition[uiUnit] = nullptr;
        m_apUnitResource[uiUnit] = nullptr;
        if (bHasContext)
            BindTextureUnit(uiUnit, 0);
    }
}

OvResTextureBase* OvTextureManagerBase::FindDuplicateTexture(OvResTextureBase* pResource)
{
    if (!pResource)
        return nullptr;
    OvResTextureBase* pFound = nullptr;
    // The search runs from the newest definition and stops at the first match. The reference is
    // taken before the lock opens, so the caller receives a resource it already holds.
    m_Lock.Lock();
    for (OvDefNode* pDef = m_pDefNodes; pDef && !pFound; pDef = pDef->m_pNextDef)
    {
        auto* pOther = dynamic_cast<OvResTextureBase*>(pDef->GetAssociatedNode());
        if (!pOther || pOther == pResource || pOther->IsDeletePending())
            continue;
        if (pOther->m_uiDataSize == pResource->m_uiDataSize && pOther->m_uiIdentityKey == pResource->m_uiIdentityKey)
        {
            pOther->AddRef();
            pFound = pOther;
        }
    }
    m_Lock.Unlock();
    return pFound;
}

OvNodeBase* OvTextureManagerBase::FindDuplicateTexture(OvNodeBase* pTexture)
{
    // The count is lowered directly and not through Release, so this call destroys nothing. The
    // caller gets a borrowed pointer and has to attach it while its holder still keeps it.
    OvResTextureBase* pFound = FindDuplicateTexture(dynamic_cast<OvResTextureBase*>(pTexture));
    if (pFound)
    {
        // The loader takes its own reference when it attaches the resource; the
        // one found here is dropped again (the resource stays held by its owner).
        std::atomic_ref<int32_t>(pFound->m_uiRefCount).fetch_sub(1);
    }
    return pFound;
}

OvString TextureFormatName(const OvResTextureBase* pResource)
{
    // Ids 0 to 16 are filled in; entries 17 to 31 are null and come out as "Unknown", the same
    // text that id 3 has in the table.
    static const char* const s_apcNames[32] = {
        "OvTF_INVALID",       "OvTF_ARGB8888", "OvTF_ARGB4444",    "Unknown",          "OvTF_ARGB1555",
        "OvTF_XRGB8888",      "OvTF_RGB565",   "OvTF_ARGB32323232F", "OvTF_RGB888",    "OvTF_R32F",
        "OvTF_RG1616F",       "OvTF_TILED_XRGB8888", "OvTF_LE_XRGB8888", "OvTF_LIN_8", "OvTF_RG1616",
        "OvTF_G32R32F",       "OvTF_G16R16F"};
    OvString name;
    // A null resource reads as format 0 and is named "OvTF_INVALID".
    const uint32_t uiFormat = pResource ? pResource->m_uiFormat : 0u;
    const char* pcName = s_apcNames[uiFormat & OV_TF_ID_MASK];
    name.AssignCString(pcName ? pcName : "Unknown");
    if (uiFormat & OV_TF_COMPRESSED)
        name.AppendCString(":Compressed");
    if (uiFormat & OV_TF_LINEAR)
        name.AppendCString(":Linear");
    return name;
}

// --- Texture creation for the lower layers ------------------------------------------------

namespace
{
OvResTexture* ResourceOf(OvNodeBase* pTexture)
{
    // A definition answers with its resource, a resource with itself; an object of another class
    // gives null, which the queries turn into 0 or a zero offset.
    if (auto* pDef = dynamic_cast<OvDefTextureNode*>(pTexture))
        return pDef->GetResource();
    return dynamic_cast<OvResTexture*>(pTexture);
}
}  // namespace

OvNodeBase* OvTextureCreateAdapter::CreateTexture(const char* pcName, uint32_t uiWidth, uint32_t uiHeight,
                                                  uint32_t uiFormatWord, uint32_t uiLevelCount, const void* pPixels,
                                                  OvNodeBase* pExisting)
{
    OvResTexture* pResource = nullptr;
    if (pExisting)
    {
        // An object of the wrong class ends the call instead of being replaced by a new resource,
        // since the caller expects that very object to be filled.
        pResource = dynamic_cast<OvResTexture*>(pExisting);
        if (!pResource)
        {
            std::printf("OvTextureManager::CreateTexture: %s is not a texture resource; %s is not created\n",
                        pExisting->GetNameOrDefault(), pcName ? pcName : "NoName");
            return nullptr;
        }
    }
    else if (pPixels)
    {
        // Sized here, so that each face or frame of the copy the manager keeps
        // is found at its share of the data.
        pResource = new OvResTexture;
        // The required size is computed from these fields, so they must be set before it is asked
        // for. With neither pixels nor an existing resource, null goes on and the manager makes
        // the resource itself.
        pResource->m_uiWidth = uint16_t(uiWidth);
        pResource->m_uiHeight = uint16_t(uiHeight);
        pResource->m_uiFormat = uiFormatWord;
        pResource->SetLevelCount(uiLevelCount);
        pResource->m_uiDataSize = uint32_t(pResource->GetRequiredDataSize());
    }
    return m_rManager.CreateTexture(pcName, uiWidth, uiHeight, uiFormatWord, uiLevelCount, pPixels, pResource);
}

int OvTextureCreateAdapter::HasRuntimeData(OvNodeBase* pTexture)
{
    OvResTexture* pResource = ResourceOf(pTexture);
    return pResource && pResource->GetRuntimeData() ? 1 : 0;
}

int OvTextureCreateAdapter::WasUsedRecently(OvNodeBase* pTexture)
{
    auto* pDef = dynamic_cast<OvDefTextureNode*>(pTexture);
    if (!pDef)
    {
        // A resource answers for the definition that holds it.
        if (OvResTexture* pResource = dynamic_cast<OvResTexture*>(pTexture))
            pDef = dynamic_cast<OvDefTextureNode*>(pResource->GetDefinition());
    }
    return pDef && pDef->WasUsedRecently() ? 1 : 0;
}

OvVector4 OvTextureCreateAdapter::GetTexelOffset(OvNodeBase* pTexture)
{
    OvResTexture* pResource = ResourceOf(pTexture);
    return pResource ? pResource->GetTexelOffset() : OvVector4(0.0f, 0.0f, 0.0f, 0.0f);
}
