/*
 * Runs the life of the materials: Open prepares the shader tables and publishes the material
 * access, CreateBuiltInMaterials fills the fixed slots from a table, Update advances the material
 * time and EndFrame ages the pool. Materials live in two places, the definition list and the pool,
 * so an operation on all of them must walk both. Teardown releases the built-ins and destroys the
 * pool, while Close clears the shader manager and withdraws the access.
 */
#include "render/gl/OvMaterialManagerBase.h"

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvDisplayListStandIns.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialEntityAccess.h"
#include "render/gl/OvShaderManagerBase.h"
#include "render/gl/OvShaderManager.h"
#include "render/gl/OvTextureManager.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"

OV_RTTI OvMaterialManagerBase::s_Rtti(OV_CLASS_KIND_NODE, "OvMaterialManagerBase", &OvManagerBase::s_Rtti,
                                      OvMakeClassId("OVAM"), 0, 192, nullptr, nullptr);

uint32_t g_uiShaderModel = 3;

namespace
{
// One built-in material: its final state words, key word 0, stage and extras.
enum class BuiltInStage
{
    None,
    NullWhite,
    // The stage is added but gets no texture here.
    Empty
};
// CreateBuiltInMaterials writes these values straight into a new material, so a changed number
// takes effect without further translation.
struct BuiltInRow
{
    const char* m_pcName;
    uint32_t m_uiState;
    uint32_t m_uiState1;
    uint32_t m_uiKey0;
    BuiltInStage m_eStage;
    bool m_bPassBit;          // key word 5 bit 17
    bool m_bShadowConstant;   // fragment constant on register 24
    uint32_t m_uiParticleType;
    float m_afColourAdd[4];
};
constexpr uint32_t OV_KEY5_PASS_BIT = 1u << 17;
constexpr uint32_t OV_SHADOW_CONSTANT_REGISTER = 24;

// Rows are matched to OvBuiltInMaterial by position, so a new row must sit at the index of its
// enumerator. In the second state word 0x1C sets bits 2 to 4, the red, green and blue write masks;
// the portal rows, with 0x8000 and 0, set none of the four masks and so write no colour.
const BuiltInRow s_aBuiltIns[] = {
    {"Ov_Material_Debug_NoTex3D", 0x849C7Du, 0x1Cu, 0x102u, BuiltInStage::None, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_Debug_3D", 0x849C7Du, 0x1Cu, 0x106u, BuiltInStage::NullWhite, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_Default_Lit_3D", 0x849C79u, 0x1Cu, 0x306u, BuiltInStage::NullWhite, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_ZPrePass", 0x829F65u, 0x1Cu, 0x112u, BuiltInStage::NullWhite, true, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_PortalPunch", 0x83DFC4u, 0x8000u, 0x106u, BuiltInStage::NullWhite, true, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_PortalSeal", 0x82BFE4u, 0x0u, 0x116u, BuiltInStage::NullWhite, true, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_DofPass", 0x82BF5Du, 0x1Cu, 0x112u, BuiltInStage::NullWhite, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_ToShadowMap", 0x829F7Du, 0x1Cu, 0x114u, BuiltInStage::NullWhite, false, true, 0, {0, 0, 0, 0}},
    {"Ov_Material_ParticleToShadowMap", 0x829F7Cu, 0x1Cu, 0x114u, BuiltInStage::NullWhite, false, true, 1,
     {0, 0, 0, 0}},
    {"Ov_Material_OvROS_Tex2D", 0x84BF5Du, 0x1Cu, 0x108u, BuiltInStage::Empty, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_Tex2D", 0x849E7Du, 0x1Cu, 0x108u, BuiltInStage::Empty, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_OvROS_Tex3D", 0x849C7Du, 0x1Cu, 0x106u, BuiltInStage::Empty, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_Glow_Add", 0x849F7Cu, 0x1Cu, 0x118u, BuiltInStage::NullWhite, false, false, 0, {0, 0, 0, 0}},
    {"Ov_Material_Glow_Sub", 0x8A9F7Cu, 0x1Cu, 0x118u, BuiltInStage::NullWhite, false, false, 0, {10, 10, 10, 0}},
};
// Checks the number of rows only, not their order; the default slot has no row because it shares
// another material.
static_assert(sizeof(s_aBuiltIns) / sizeof(s_aBuiltIns[0]) == OV_MATERIAL_DEFAULT);

// Visits the free list and then every list in m_apHead, so idle materials are covered as well. The
// next link is read after fn returns, so fn must not unlink or delete the item.
template <class F>
void ForEachPooled(Ov_TResourcePool<OvDefMaterialNode>& rPool, F&& fn)
{
    using Item = Ov_TResourcePool<OvDefMaterialNode>::Item;
    for (Item* pItem = rPool.m_pFree; pItem; pItem = pItem->next)
        fn(pItem);
    for (Item* pHead : rPool.m_apHead)
        for (Item* pItem = pHead; pItem; pItem = pItem->next)
            fn(pItem);
}
}  // namespace

OvMaterialManagerBase::OvMaterialManagerBase()
{
    m_iPriority = -949;
    m_Pool.m_uiRecycleHook = 1;
    g_uiShaderModel = 3;
}

OvMaterialManagerBase::~OvMaterialManagerBase()
{
    m_Pool.DestroyAll();
    ReleaseBuiltIns();
}

void OvMaterialManagerBase::ReleaseBuiltIns()
{
    // The display lists' glow pass stops drawing with what is about to go.
    OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
    // Cleared only while it still points at this manager's material, so a replacement set by other
    // code stays. This must precede the loop, which empties the slots compared here.
    if (rFx.m_pGlowAddMaterial == m_apBuiltIn[OV_MATERIAL_GLOW_ADD])
        rFx.m_pGlowAddMaterial = nullptr;
    if (rFx.m_pGlowSubMaterial == m_apBuiltIn[OV_MATERIAL_GLOW_SUB])
        rFx.m_pGlowSubMaterial = nullptr;
    for (OvDefMaterialNode*& rpMaterial : m_apBuiltIn)
    {
        // The slot is emptied before the release, so code that runs during the release cannot
        // reach the material through it. The debug 3D material is released twice, once for its own
        // slot and once for the default slot.
        OvDefMaterialNode* pMaterial = rpMaterial;
        rpMaterial = nullptr;
        OvNodeBase::Release(pMaterial);
    }
}

void OvMaterialManagerBase::DeclareAttributes(OvAttribute* pRoot, OvMenu*)
{
    if (!pRoot)
        return;
    // The call is virtual, so a derived manager changes its own class record and not the base's.
    OV_RTTI* pRecord = GetClassRtti();
    pRecord->m_pcCategory = "Gfx";
    pRecord->m_pcIcon = "Icons/OvMaterialNode.bmp";
    pRecord->m_pcIcon2 = "Icons/OvMaterialNode.bmp";
    const OvAttributeType type = MakeAttributeType(0x10005u);
    pRoot->AddAttribute("m_uiEnableNormalMaps", type, &m_uiEnableNormalMaps);
    pRoot->AddAttribute("m_uiEnableGlossMaps", type, &m_uiEnableGlossMaps);
    // This attribute is bound to a global, so its value is shared and does not belong to the
    // instance.
    pRoot->AddAttribute("m_uiShaderModel", MakeAttributeType(0x10005u | ATTR_ABSOLUTE), &g_uiShaderModel);
    pRoot->AddAttribute("m_uiAllowIHVShaderModel", type, &m_uiAllowIHVShaderModel);
}

void OvMaterialManagerBase::DeleteMaterials()
{
    ReleaseBuiltIns();
    m_Pool.DestroyAll();
}

void OvMaterialManagerBase::DeleteRuntimeData()
{
    // Materials go before the base class drops its own data.
    DeleteMaterials();
    OvManagerBase::DeleteRuntimeData();
}

void OvMaterialManagerBase::Update()
{
    // Without a clock the time stands still. With a rate of 0.5 and a frame time of 0.02 it
    // advances by 0.01; a rate of 0 freezes it.
    if (OvClockManager* pClock = OvClockManager::Get())
        m_fTime += m_fTimeRate * pClock->m_fFrameTime;
}

int OvMaterialManagerBase::Open()
{
    if (OvApp* pApp = OvGetApp())
    {
        pApp->JoinEndFrameList(this);
        pApp->JoinUpdateList(this);
    }
    GetClassRtti()->m_pcIcon = "Icons/OvMaterialNode.bmp";
    GetClassRtti()->m_pcIcon2 = "Icons/OvMaterialNode.bmp";
    m_fTime = 0.0f;
    m_fTimeRate = 1.0f;
    OvShaderManagerBase& rShaders = OvGetShaderManager();
    // Both counters restart before the tables are built, as they do in InvalidateShaders.
    rShaders.m_uiSerial = 0;
    rShaders.m_uiSpare = 0;
    rShaders.BuildShaderDefinitionTables();
    OvSetEntityMaterialAccess(&OvMaterialEntityAccess::Get());
    return 1;
}

void OvMaterialManagerBase::Close()
{
    OvShaderManagerBase& rShaders = OvGetShaderManager();
    rShaders.Clear();
    rShaders.DeleteRegisteredTables();
    // The access is withdrawn only if it is still the one Open installed, so another one set since
    // then is kept.
    if (&OvGetEntityMaterialAccess() == &OvMaterialEntityAccess::Get())
        OvSetEntityMaterialAccess(nullptr);
    OvManagerBase::Close();
}

void OvMaterialManagerBase::EndFrame()
{
    m_Pool.Age();
}

// The reference added here belongs to the caller, who must release it or pass it on, as
// CreateBuiltInMaterials does.
OvDefMaterialNode* OvMaterialManagerBase::CreateMaterial()
{
    auto* pMaterial = new OvDefMaterialNode;
    pMaterial->AddRef();
    AddDefNode(pMaterial);
    return pMaterial;
}

OvShaderManagerBase* OvMaterialManagerBase::GetShaderManager()
{
    return &OvGetShaderManager();
}

// A null source leaves the destination untouched.
void OvMaterialManagerBase::CopyMaterial(OvDefMaterialNodeBase* pSource, OvDefMaterialNodeBase* pDest)
{
    if (pSource)
        pSource->CopyTo(pDest);
}

void OvMaterialManagerBase::ForgetPooledShaders()
{
    ForEachPooled(m_Pool, [](OvDefMaterialNode* pMaterial) { pMaterial->m_pCachedShader = nullptr; });
}

void OvMaterialManagerBase::InvalidateShaders()
{
    // All held shader pointers are dropped before the shader manager is cleared below, so no
    // listed or pooled material keeps a pointer to a shader that is gone.
    ForgetPooledShaders();
    for (OvDefNode* pDef = m_pDefNodes; pDef; pDef = pDef->m_pNextDef)
    {
        // The definition list can hold other kinds of node, which are passed over.
        if (auto* pMaterial = dynamic_cast<OvDefMaterialNodeBase*>(pDef))
        {
            pMaterial->m_pCachedShader = nullptr;
            // Listed materials are also marked as changed; pooled ones only lose their shader.
            pMaterial->m_uiExtFlags |= OV_MATERIAL_PARAMETERS_CHANGED;
        }
    }
    OvShaderManagerBase& rShaders = OvGetShaderManager();
    rShaders.Clear();
    rShaders.m_uiSerial = 0;
    rShaders.m_uiSpare = 0;
    rShaders.BuildShaderDefinitionTables();
    // The remembered state and current material date from before the rebuild, so they are
    // forgotten too.
    GLMaterialStateCache& rState = OvGetGLMaterialState();
    rState.m_uiStateA = 0;
    rState.m_uiStateB = 0;
    rState.m_pCurrentMaterial = nullptr;
}

OvDefMaterialNode* OvMaterialManagerBase::TakePooledMaterial()
{
    return m_Pool.Take();
}

// Makes one material per table row and links it into the slot of the same index. A material that
// cannot be made leaves its slot as it was, and the answer is still 1.
int OvMaterialManagerBase::CreateBuiltInMaterials()
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    // Without a texture manager this is null, and the stages that want the white texture are given
    // null.
    OvDefTextureNode* pNullWhite = pTextures ? pTextures->GetNullWhite() : nullptr;
    for (uint32_t i = 0; i < OV_MATERIAL_DEFAULT; ++i)
    {
        const BuiltInRow& row = s_aBuiltIns[i];
        OvDefMaterialNode* pMaterial = CreateMaterial();
        if (!pMaterial)
            continue;
        // The slot takes its own reference before the creation reference is released: the count
        // goes from 1 to 2 and back to 1. In the opposite order the material could be destroyed
        // before it was linked.
        OvSetCountedLink(m_apBuiltIn[i], pMaterial);
        OvNodeBase::Release(pMaterial);
        pMaterial->SetName(row.m_pcName);
        pMaterial->m_BasicState_m_uiState = row.m_uiState;
        pMaterial->m_BasicState_m_uiState1 = row.m_uiState1;
        pMaterial->m_Key.m_auiWords[0] = row.m_uiKey0;
        if (row.m_eStage == BuiltInStage::NullWhite)
        {
            pMaterial->AddStage();
            pMaterial->SetTexture(pNullWhite);
        }
        else if (row.m_eStage == BuiltInStage::Empty)
        {
            pMaterial->AddStage();
        }
        // The table's words are final, whatever the stage derived.
        pMaterial->m_BasicState_m_uiState = row.m_uiState;
        if (row.m_bPassBit)
            pMaterial->m_Key.m_auiWords[5] |= OV_KEY5_PASS_BIT;
        if (row.m_bShadowConstant)
            pMaterial->m_FragmentUserData.emplace_back(OV_SHADOW_CONSTANT_REGISTER, OvVector4(1.0f, 1.0f, 1.0f, 1.0f),
                                                       OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
        // Replaces only the low four bits, the ones GetSortBits reads; the particle shadow row
        // stores 1 there and the other rows 0.
        pMaterial->m_uiParticleWord = (pMaterial->m_uiParticleWord & ~0xFu) | row.m_uiParticleType;
        pMaterial->ColourMul = OvfRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        pMaterial->ColourAdd =
            OvfRGBA(row.m_afColourAdd[0], row.m_afColourAdd[1], row.m_afColourAdd[2], row.m_afColourAdd[3]);
        // The loop ends before the default slot, so that slot is filled here: when i is 1, the
        // same material gains a second reference.
        if (i == OV_MATERIAL_DEBUG_3D)
            OvSetCountedLink(m_apBuiltIn[OV_MATERIAL_DEFAULT], pMaterial);
    }
    // The glow pass draws its queue with these two; they live while the built-ins do.
    OvDisplayListEffectsStandIn& rFx = OvGetDisplayListEffectsStandIn();
    rFx.m_pGlowAddMaterial = m_apBuiltIn[OV_MATERIAL_GLOW_ADD];
    rFx.m_pGlowSubMaterial = m_apBuiltIn[OV_MATERIAL_GLOW_SUB];
    return 1;
}
