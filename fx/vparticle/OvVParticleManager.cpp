/*
 * Holds what the V-particle types share: a table of random numbers, two default materials, the
 * global spawn multiplier and the list of type containers. Open publishes the multiplier and puts
 * a hook into the window manager, through which the end of a frame reaches EndFrame and from there
 * each listed container. Update refills the random table once it is used up and installs the hook
 * if Open could not. The destructor takes back the hook and the multiplier's address, as both lead
 * into this object.
 */
#include "fx/vparticle/OvVParticleManager.h"

#include <bit>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvRandom.h"
#include "runtime/OvApp.h"
#include "fx/vparticle/OvVParticleTypeContainerBase.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvGraphicsSettings.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManagerBase.h"

// The window manager's hooks with the end of frame taken over; every other hook
// goes to the hooks installed before.
class OvVParticleFrameHooks : public OvForwardingFrameHooks
{
public:
    // The earlier hooks are held by reference and not owned, so they must outlive this object.
    OvVParticleFrameHooks(OvVParticleManager& rManager, OvFrameNeighbourHooks& rPrevious)
        : OvForwardingFrameHooks(rPrevious), m_rManager(rManager)
    {
    }
    void VParticleEndFrame() override { m_rManager.EndFrame(); }

    OvVParticleManager& m_rManager;
};

// Prefers the application's cached window manager and falls back to the global one when there is
// no application or the cached entry is of another class.
OvWindowManagerBase* OvVParticleWindowManager()
{
    if (OvApp* pApp = OvGetApp())
    {
        if (auto* pWindows = dynamic_cast<OvWindowManagerBase*>(pApp->GetCachedManager(OvCached_Window)))
            return pWindows;
    }
    return OvWindowManagerBase::Get();
}

// The icons are set even without a root, but true comes back only for the exact class with a root,
// which tells the caller to add its attributes.
bool OvDeclareVParticleClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot, const char* pcIcon)
{
    if (pActual != &rClass)
        return false;
    rClass.m_pcIcon = pcIcon;
    rClass.m_pcIcon2 = pcIcon;
    return pRoot != nullptr;
}

// The top 23 bits become the fraction of a float between 1 and 2, and taking 1 off gives 0 up to
// but not including 1. The word 0x80000000 becomes 0x3FC00000, which is 1.5, and so 0.5.
float OvVParticleWordToFloat(uint32_t uiWord)
{
    return std::bit_cast<float>((uiWord >> 9) | 0x3F800000u) - 1.0f;
}

OvVParticleManager* OvVParticleManager::Get()
{
    return static_cast<OvVParticleManager*>(s_pInstance);
}

OvVParticleManager::OvVParticleManager()
{
    m_iPriority = OV_VPARTICLE_MANAGER_PRIORITY;
    GrowArrayInit(&m_TypeContainers);
}

OvVParticleManager::~OvVParticleManager()
{
    RemoveFrameHooks();
    // Withdraws the address only while it is still this manager's, so a field set by someone else
    // stays.
    if (OvGetGlobalSpawnMulField() == &GlobalSpawnMul)
        OvSetGlobalSpawnMulField(nullptr);
    OvNodeBase::Release(m_pDefaultParticleMaterial3D);
    m_pDefaultParticleMaterial3D = nullptr;
    OvNodeBase::Release(m_pDefaultParticleMaterial2D);
    m_pDefaultParticleMaterial2D = nullptr;
    GrowArrayFree(&m_TypeContainers);
}

void OvVParticleManager::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    s_Rtti.m_pcIcon = OV_VPARTICLE_SYSTEM_ICON;
    s_Rtti.m_pcIcon2 = OV_VPARTICLE_SYSTEM_ICON;
    s_Rtti.m_iClassFlagA = 1;
    s_Rtti.m_pcCategory = "Sfx";
    if (!pRoot)
        return;
    pRoot->AddAttribute("GlobalSpawnMul",
                        MakeAttributeType(ATTR_NOT_SAVED | ATTR_TYPE_F32, std::bit_cast<uint32_t>(0.0f),
                                          std::bit_cast<uint32_t>(1.0f)),
                        &GlobalSpawnMul);
}

void OvVParticleManager::Update()
{
    // Open may have run before there was a window manager, so the installation is tried again
    // until it succeeds.
    if (!m_pFrameHooks)
        InstallFrameHooks();
    // The table stays as it is until the index has passed the count; an index equal to the count
    // does not yet refill it.
    if (m_uiRandomIndex <= OV_VPARTICLE_RANDOM_COUNT)
        return;
    OvRandom& rEngine = OvRandom::Engine();
    for (uint32_t i = 0; i < OV_VPARTICLE_RANDOM_COUNT; ++i)
    {
        // Two separate draws, so the float and the word at one index are unrelated.
        m_afRandomFloat[i] = OvVParticleWordToFloat(rEngine.Next());
        m_auiRandomWord[i] = rEngine.Next();
    }
    m_uiRandomIndex = 0;
}

int OvVParticleManager::Open()
{
    if (OvApplicationInterface* pApp = OvGetApplication())
        pApp->JoinUpdateList(this);
    OvSetGlobalSpawnMulField(&GlobalSpawnMul);
    InstallFrameHooks();
    return OvManagerBase::Open();
}

void OvVParticleManager::Close()
{
    RemoveFrameHooks();
    OvManagerBase::Close();
}

void OvVParticleManager::EndFrame()
{
    for (uint32_t i = 0; i < m_TypeContainers.GetCount(); ++i)
        static_cast<OvVParticleTypeContainerBase*>(m_TypeContainers.Get(i))->EnableBatchEntities();
}

void OvVParticleManager::InstallFrameHooks()
{
    OvWindowManagerBase* pWindows = OvVParticleWindowManager();
    // A second installation would chain a new hook onto the manager's own and lose the pointer to
    // the first.
    if (!pWindows || m_pFrameHooks)
        return;
    m_pFrameHooks = new OvVParticleFrameHooks(*this, pWindows->GetNeighbours());
    pWindows->SetNeighbours(m_pFrameHooks);
}

void OvVParticleManager::RemoveFrameHooks()
{
    if (!m_pFrameHooks)
        return;
    OvWindowManagerBase* pWindows = OvVParticleWindowManager();
    if (pWindows && &pWindows->GetNeighbours() == m_pFrameHooks)
        pWindows->SetNeighbours(&m_pFrameHooks->m_rPrevious);
    delete m_pFrameHooks;
    m_pFrameHooks = nullptr;
}

// The result carries a reference that CreateDefaults keeps and later releases. It is null when
// there is no material manager or no material could be made.
OvDefMaterialNode* OvVParticleManager::MakeDefaultMaterial(OvNodeBase* pDotTexture, uint32_t uiParticleType,
                                                           const char* pcName)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->CreateMaterial() : nullptr;
    if (!pMaterial)
        return nullptr;
    // The default words are assigned whole, so they must come before the blend and depth changes,
    // which they would otherwise wipe out.
    pMaterial->m_BasicState_m_uiState = OV_MATERIAL_DEFAULT_STATE;
    pMaterial->m_BasicState_m_uiState1 = OV_MATERIAL_DEFAULT_STATE1;
    pMaterial->SetTexture(dynamic_cast<OvDefTextureNode*>(pDotTexture));
    pMaterial->m_BasicState_m_uiState |= OV_MS_ALPHA_BLEND;
    pMaterial->SetStateBits(OV_MS_BLEND_FUNC_SHIFT, 5, OV_VPARTICLE_DEFAULT_BLEND);
    // Without depth writes a blended particle does not hide what is drawn behind it later.
    pMaterial->m_BasicState_m_uiState &= ~OV_MS_DEPTH_WRITE;
    // The type fills the low four bits and is not masked, so a value above 15 would spill into the
    // neighbouring bits.
    pMaterial->m_uiParticleWord = (pMaterial->m_uiParticleWord & ~0xFu) | uiParticleType;
    pMaterial->SetName(pcName);
    return pMaterial;
}

void OvVParticleManager::CreateDefaults()
{
    // The texture manager's list keeps the texture; only the pointer is kept here.
    OvNodeBase* pDot = nullptr;
    if (OvTextureManager* pTextures = OvTextureManager::Get())
    {
        pDot = pTextures->FindDefNodeByName(OV_VPARTICLE_DOT_TEXTURE);
        OvNodeBase::Release(pDot);
    }
    // A repeated call replaces the material made before. The field takes the new result even when
    // it is null.
    OvDefMaterialNode* p2D = MakeDefaultMaterial(pDot, OV_PARTICLE_TYPE_FACE_CAM, OV_VPARTICLE_DEFAULT_2D_NAME);
    OvNodeBase::Release(m_pDefaultParticleMaterial2D);
    m_pDefaultParticleMaterial2D = p2D;
    OvDefMaterialNode* p3D = MakeDefaultMaterial(pDot, OV_PARTICLE_TYPE_OFF, OV_VPARTICLE_DEFAULT_3D_NAME);
    OvNodeBase::Release(m_pDefaultParticleMaterial3D);
    m_pDefaultParticleMaterial3D = p3D;
}

void OvVParticleManager::AddTypeContainer(OvVParticleTypeContainerBase* pContainer)
{
    // Duplicates are not filtered: a container added twice is handled twice in EndFrame and needs
    // two removals.
    m_TypeContainers.Append(static_cast<void*>(pContainer));
}

void OvVParticleManager::RemoveTypeContainer(OvVParticleTypeContainerBase* pContainer)
{
    // Takes out the first match and stops; an unlisted container changes nothing.
    for (uint32_t i = 0; i < m_TypeContainers.GetCount(); ++i)
    {
        if (m_TypeContainers.Get(i) == pContainer)
        {
            m_TypeContainers.RemoveAt(i);
            return;
        }
    }
}
