#include "render/light/OvShadowManager.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvRGBA.h"
#include "core/OvString.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvTextureManager.h"
#include "render/light/OvShadowProjectorNodes.h"
#include "runtime/OvApp.h"

OvNodeBase* OvShadowManager::s_pInstance = nullptr;
OV_RTTI OvShadowManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvShadowManager", &OvManagerBase::s_Rtti,
                                OvMakeClassId("OSHM"), 0, 1400, &OvShadowManager::s_pInstance,
                                &OvNewObject<OvShadowManager>);

namespace
{
constexpr uint32_t kWrapFields = 0x3C0u;   // both two-bit addressing fields
constexpr uint32_t kWrapPlatform = 0x3C0u; // both set to 3: handed to the platform hook
const OvRGBA kWhite(255, 255, 255, 255);

void ReleaseHeld(OvDefRenderTargetTextureNode*& rpTarget)
{
    OvDefRenderTargetTextureNode* pTarget = rpTarget;
    rpTarget = nullptr;
    if (pTarget)
        OvNodeBase::Release(pTarget);
}
}  // namespace

OvShadowManager* OvShadowManager::Get()
{
    return dynamic_cast<OvShadowManager*>(s_pInstance);
}

OvShadowManager::OvShadowManager()
{
    SetName("OvShadowManager");
    m_iPriority = -401;
    // Images bind the shadow-projector classes through the manager that lists them.
    AddClass(&OvDefShadowProjectorNode::s_Rtti);
    AddClass(&OvDefShadowHeader::s_Rtti);
    OvSetShadowTargetServices(this);
    m_Published = OvShadowManagerFields{&m_uiMaxShadowCasters, &m_uiShadowSmoothingPasses,
                                        &m_uiShadowMapSmoothingPasses, &m_uiEnableShadowMapping};
    OvSetShadowManagerFields(&m_Published);
}

OvShadowManager::~OvShadowManager()
{
    ReleaseTargets();
    if (OvGetShadowTargetServices() == this)
        OvSetShadowTargetServices(nullptr);
    if (OvGetShadowManagerFields() == &m_Published)
        OvSetShadowManagerFields(nullptr);
}

void OvShadowManager::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    s_Rtti.m_pcCategory = "Gfx";
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeType u32 = MakeAttributeType(0x10005u);
    const OvAttributeType f32 = MakeAttributeType(0x10007u);
    const OvAttributeType savedF32 = MakeAttributeType(ATTR_TYPE_F32);
    pRoot->AddAttribute("m_uiShadowMapSmoothingPasses", u32, &m_uiShadowMapSmoothingPasses);
    pRoot->AddAttribute("m_uiShadowMapCasterCount", MakeAttributeType(0x10005u, 0, 3), &m_uiShadowMapCasterCount);
    pRoot->AddAttribute("m_uiEnableShadowMapping", MakeAttributeType(0x10005u, 0, 1), &m_uiEnableShadowMapping);
    pRoot->AddAttribute("m_uiShadowSmoothingPasses", u32, &m_uiShadowSmoothingPasses);
    pRoot->AddAttribute("m_uiMaxShadowCasters", u32, &m_uiMaxShadowCasters);
    pRoot->AddAttribute("m_uiShadowResolution", u32, &m_uiShadowResolution);
    pRoot->AddAttribute("m_fLbf", f32, &m_fLbf);
    pRoot->AddAttribute("m_fMinVar", f32, &m_fMinVar);
    pRoot->AddAttribute("m_fSplitDistances0", savedF32, &m_afSplitDistances[0]);
    pRoot->AddAttribute("m_fSplitDistances1", savedF32, &m_afSplitDistances[1]);
    pRoot->AddAttribute("m_fSplitDistances2", savedF32, &m_afSplitDistances[2]);
    pRoot->AddAttribute("m_fSplitDistances3", savedF32, &m_afSplitDistances[3]);
    pRoot->AddAttribute("m_fShadowStrength", savedF32, &m_fShadowStrength);
    pRoot->AddAttribute("m_fShadowBias", savedF32, &m_fShadowBias);
    pRoot->AddAttribute("Shadow Designer Modifiers", MakeAttributeType(ATTR_KIND_GROUP_HEADER | ATTR_NOT_SAVED),
                        nullptr);
    pRoot->AddAttribute("ShadowClipPlaneHeight", savedF32, &ShadowClipPlaneHeight);
    pRoot->AddAttribute("UsePlsForShadowMapDirection", MakeAttributeType(ATTR_KIND_FLAG_BIT & ~ATTR_NOT_SAVED),
                        &UsePlsForShadowMapDirection, 1, 0);
    pRoot->AddAttribute("DefaultShadowMapDirection", MakeAttributeType(ATTR_TYPE_VECTOR3),
                        &DefaultShadowMapDirection);
}

int OvShadowManager::Open()
{
    if (OvApp* pApp = OvGetApp())
    {
        AddRef();
        pApp->JoinPostUpdateList(this);
    }
    return 1;
}

void OvShadowManager::DeleteRuntimeData()
{
    ReleaseTargets();
    OvManagerBase::DeleteRuntimeData();
}

void OvShadowManager::PostUpdate()
{
    std::vector<OvNodeBase*> casters;
    casters.swap(m_Casters);
    for (OvNodeBase* pCaster : casters)
        OvNodeBase::Release(pCaster);
}

void OvShadowManager::ReleaseTargets()
{
    PostUpdate();
    const uint32_t uiCount = m_uiMaxShadowCasters < OV_PROJECTED_SHADOW_SLOTS ? m_uiMaxShadowCasters
                                                                              : OV_PROJECTED_SHADOW_SLOTS;
    for (uint32_t i = 0; i < uiCount; ++i)
        ReleaseHeld(m_apProjectedShadows[i]);
    ReleaseHeld(m_pShadowMap);
}

void OvShadowManager::AddShadowCaster(OvNodeBase* pEntity)
{
    if (!pEntity || !(m_uiCasterRegistration & OV_SHADOW_CASTER_REGISTRATION))
        return;
    pEntity->AddRef();
    m_Casters.push_back(pEntity);
}

void OvShadowManager::StartProjectedShadows(uint32_t uiTexture)
{
    if (uiTexture >= OV_PROJECTED_SHADOW_SLOTS)
        return;
    OvDefRenderTargetTextureNode*& rpTarget = m_apProjectedShadows[uiTexture];
    if (!rpTarget)
    {
        OvTextureManager* pTextures = OvTextureManager::Get();
        OvDefTextureNode* pTexture =
            pTextures ? pTextures->CreateTexture("StartProjectedShadows", m_uiShadowResolution, m_uiShadowResolution,
                                                 OV_PROJECTED_SHADOW_FORMAT, 0, nullptr, nullptr)
                      : nullptr;
        rpTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(pTexture);
        if (!rpTarget)
        {
            if (pTexture)
                OvNodeBase::Release(pTexture);
            return;
        }
        if (rpTarget->GetResource())
            rpTarget->m_uiSamplerFlags = (rpTarget->m_uiSamplerFlags & ~kWrapFields) | kWrapPlatform;
        rpTarget->m_BorderColour = kWhite;
        rpTarget->SetName("OvProjectedShadowTexture");
        // No class of this name is registered in this engine, so the camera stays
        // null; nothing reads it.
        if (OvApp* pApp = OvGetApp())
        {
            OvNodeBase* pCamera = pApp->CreateNodeByClassName(OvString("OvSgPortalCameraNode"), 1);
            OvNodeBase* pOld = m_pProjectedShadowCamera;
            m_pProjectedShadowCamera = pCamera;
            if (pOld)
                OvNodeBase::Release(pOld);
        }
    }
    rpTarget->BeginRender(0);
    rpTarget->Clear(1, kWhite);
}

void OvShadowManager::EndProjectedShadows(uint32_t uiTexture)
{
    if (uiTexture < OV_PROJECTED_SHADOW_SLOTS && m_apProjectedShadows[uiTexture])
        m_apProjectedShadows[uiTexture]->EndRender();
}

OvNodeBase* OvShadowManager::GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth)
{
    OvDefRenderTargetTextureNode* pTarget = uiTexture < OV_PROJECTED_SHADOW_SLOTS ? m_apProjectedShadows[uiTexture]
                                                                                    : nullptr;
    if (puiWidth)
        *puiWidth = pTarget ? m_uiShadowResolution : 0;
    return pTarget;
}
