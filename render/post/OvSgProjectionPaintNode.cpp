// OvSgProjectionPaintNode: the class records, building the stages and tearing
// them down. The passes, the requests and the material ring are in
// OvSgProjectionPaintNode_Passes.cpp.
#include "render/post/OvSgProjectionPaintNode.h"

#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "core/OvMatrix44.h"
#include "render/OvDefEntityNode.h"
#include "render/OvSgRenderNode.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/post/OvScreenEffect.h"
#include "render/post/OvSfxPasses.h"
#include "render/post/OvSfxManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

OV_RTTI OvDefProjectionPaintNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefProjectionPaintNode", &OvDefNode::s_Rtti,
                                         OvMakeClassId("OPPN"), 0, sizeof(OvDefProjectionPaintNode),
                                         &OvSfxManager::s_pInstance, &OvNewObject<OvDefProjectionPaintNode>);
OV_RTTI OvSgProjectionPaintNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgProjectionPaintNode", &OvSgNode::s_Rtti,
                                        OvMakeClassId("OPPn"), 0, sizeof(OvSgProjectionPaintNode),
                                        &OvSfxManager::s_pInstance, &OvNewObject<OvSgProjectionPaintNode>);

namespace
{
constexpr const char* kIcon = "Icons/OvRenderNode.bmp";
// Scene, instance and material names fit 128 bytes; texture names 256.
constexpr size_t kNameBytes = 128;
constexpr size_t kTextureNameBytes = 256;
constexpr uint32_t kDefaultSize = 256;
// Stage operations, as GetOperation returns them, that InitStageRenderTexture treats specially.
constexpr uint32_t kKindFilteredA = 13;
constexpr uint32_t kKindFilteredB = 15;
constexpr uint32_t kKindNoAlpha = 12;
// Sampling fields 2, 2 and 1 in bits 0-1, 2-3 and 4-5.
constexpr uint32_t kSamplingMask = 0x3Fu;
// Works out to 2 + 8 + 16 = 0x1A, inside the six bits of kSamplingMask.
constexpr uint32_t kPaintSampling = 2u | (2u << 2) | (1u << 4);
constexpr uint32_t kResourceFlag = 0x20000u;
// Display definition render options cleared and set, and base flag 26.
constexpr uint32_t kDisplayOptionsCleared = 0x20u | 0x40u | 0x80u | 0x100u;
constexpr uint32_t kDisplayOptionsSet = 0x1u | 0x2u | 0x4u | 0x8u | 0x10u | 0x2000u;
constexpr uint32_t kBaseFlag26 = 1u << 26;
// Projection material state.
constexpr uint32_t kWriteRgb = 0x7u << 2;   // WriteMaskRed, Green, Blue
// All four write bits, 2 to 5. Clearing these and then setting kWriteRgb leaves bit 5 off.
constexpr uint32_t kWriteMasks = 0xFu << 2;
constexpr uint32_t kAlphaRefMask = 0xFFu << OV_MS1_ALPHA_REF_SHIFT;
constexpr uint32_t kAlways = 7;
constexpr uint32_t kBlendOverAddAlpha = 8;
constexpr uint32_t kFillPoly = 2;

bool IsSeparator(char c)
{
    return c == '|' || c == '\\' || c == '/';
}

// A missing texture or resource reads as 0, so the flag is then copied as cleared.
uint32_t ResourceFlags(const OvDefTextureNode* pTexture)
{
    const OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr;
    return pResource ? (pResource->m_uiLevelsAndFrames & kResourceFlag) : 0u;
}

// uiFlag is not masked here: pass 0 or kResourceFlag, or other bits of the word would change.
void SetResourceFlag(OvDefTextureNode* pTexture, uint32_t uiFlag)
{
    if (OvResTexture* pResource = pTexture ? pTexture->GetResource() : nullptr)
        pResource->m_uiLevelsAndFrames = (pResource->m_uiLevelsAndFrames & ~kResourceFlag) | uiFlag;
}

// Masks the incoming value, so a source texture's whole sampler word can be passed and only its
// low six bits are taken over.
void SetSampling(OvDefTextureNode* pTexture, uint32_t uiFields)
{
    pTexture->m_uiSamplerFlags = (pTexture->m_uiSamplerFlags & ~kSamplingMask) | (uiFields & kSamplingMask);
}

// The value is passed twice, so the entry's two stored values start out equal.
void AppendUserData(std::vector<OvMaterialUserData>& rList, uint32_t uiRegister, const OvVector4& value)
{
    rList.emplace_back(uiRegister, value, value);
}
}  // namespace

// Returns the part after the last separator: "Scene|Tank/Gun" gives "Gun". The scan begins at the
// second character, so a leading separator stays and "/Gun" comes back whole, while a trailing one
// gives an empty string. The result points into the argument and lives only as long as that name
// does.
const char* OvProjectionPaintLeafName(const char* pcName)
{
    if (!pcName)
        return "NoName";
    const char* pcLeaf = pcName;
    for (const char* pc = pcName + (*pcName ? 1 : 0); *pc; ++pc)
    {
        if (IsSeparator(*pc))
            pcLeaf = pc + 1;
    }
    return pcLeaf;
}

// --- OvDefProjectionPaintNode ----------------------------------------------------------------

void OvDefProjectionPaintNode::DeclareAttributes(OvAttribute*, OvMenu*)
{
    s_Rtti.m_pcIcon = kIcon;
    s_Rtti.m_pcIcon2 = kIcon;
}

// Names the OvNodeBase version outright, so no override in a class between the two runs.
int OvDefProjectionPaintNode::CreateRuntimeData()
{
    return OvNodeBase::CreateRuntimeData();
}

// The reference is taken before Instantiate, so the node is already counted while it is being set
// up. That reference passes to the caller.
OvSgNode* OvDefProjectionPaintNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                  int bWithChildren)
{
    auto* pInstance = new OvSgProjectionPaintNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}

// --- OvSgProjectionPaintNode: stages -----------------------------------------------------------

OvSgProjectionPaintNode::~OvSgProjectionPaintNode()
{
    ReleaseStages();
}

void OvSgProjectionPaintNode::DeclareAttributes(OvAttribute*, OvMenu*)
{
    s_Rtti.m_pcIcon = kIcon;
    s_Rtti.m_pcIcon2 = kIcon;
}

// The stages go first, while the base node's runtime data still exists.
void OvSgProjectionPaintNode::DeleteRuntimeData()
{
    ReleaseStages();
    OvSgNode::DeleteRuntimeData();
}

void OvSgProjectionPaintNode::DebugRender()
{
    for (uint32_t i = 0; i < GetStageCount(); ++i)
    {
        if (OvSgCameraNode* pCamera = GetStage(i)->m_pCamera)
            pCamera->DebugRender();
    }
}

// Accepts the message without calling the base trigger.
int OvSgProjectionPaintNode::Trigger(OvMessage*)
{
    return 1;
}

OvProjectionPaintStage* OvSgProjectionPaintNode::GetStage(uint32_t uiIndex) const
{
    return static_cast<OvProjectionPaintStage*>(m_Stages.Get(uiIndex));
}

// The stage is appended before it is filled, so GetStageCount already includes it while its parts
// are being made. The list holds pointers, so a stage keeps its address when the list grows.
// Without a camera manager the stage exists with a null camera.
OvProjectionPaintStage* OvSgProjectionPaintNode::NewStage()
{
    auto* pStage = new OvProjectionPaintStage;
    m_Stages.Append(static_cast<void*>(pStage));
    OvCameraManager* pCameras = OvCameraManager::Get();
    pStage->m_pCamera = pCameras ? pCameras->CreateCamera() : nullptr;
    return pStage;
}

// Each dimension is chosen separately: a positive request wins, then the source's size, then 256.
// A 512 by 128 source with a requested width of 1024 and height 0 gives 1024 by 128. If either
// result is still 0, both fall back to 256.
void OvSgProjectionPaintNode::InitStageRenderTexture(OvProjectionPaintStage& rStage, OvDefTextureNode* pSource,
                                                     uint32_t uiKind, int32_t iWidth, int32_t iHeight,
                                                     uint32_t uiFormat)
{
    const uint32_t uiDefaultWidth = pSource ? OvSfxWidth(pSource) : kDefaultSize;
    const uint32_t uiDefaultHeight = pSource ? OvSfxHeight(pSource) : kDefaultSize;
    uint32_t uiWidth = iWidth > 0 ? uint32_t(iWidth) : uiDefaultWidth;
    uint32_t uiHeight = iHeight > 0 ? uint32_t(iHeight) : uiDefaultHeight;
    if (uiWidth == 0 || uiHeight == 0)
        uiWidth = uiHeight = kDefaultSize;

    // Format 0 is OvTF_ARGB8888 (1).
    uint32_t uiWord = (uiFormat == 0 ? 1u : uiFormat) | OV_PP_FORMAT_RENDER_TARGET;
    // Kinds 13 and 15 change both the format and the stage type. Kind 12 changes the format alone
    // and leaves the stage type as it was.
    if (uiKind == kKindFilteredA || uiKind == kKindFilteredB)
    {
        uiWord |= OV_PP_FORMAT_FILTERED;
        rStage.m_uiStageType = OV_PP_STAGE_TYPE_FILTERED;
    }
    else if (uiKind == kKindNoAlpha)
    {
        uiWord |= OV_PP_FORMAT_NO_ALPHA;
    }
    else
    {
        rStage.m_uiStageType = OV_PP_STAGE_TYPE_DEFAULT;
    }

    OvTextureManager* pTextures = OvTextureManager::Get();
    OvDefTextureNode* pTexture =
        pTextures ? pTextures->CreateTexture("InitStageRenderTexture", uiWidth, uiHeight, uiWord, 0, nullptr, nullptr)
                  : nullptr;
    // The old texture is released even if creation failed, so the stage then has no paint texture
    // instead of an outdated one.
    OvSfxReleaseField(rStage.m_pPaintTexture);
    rStage.m_pPaintTexture = pTexture;
    if (!pTexture)
        return;
    char acName[kTextureNameBytes];
    const char* pcLeaf = OvProjectionPaintLeafName(GetName());
    if (pSource)
    {
        // Taking over the source's sampling and resource flag makes the paint texture sample as
        // the texture it replaces in the display material.
        SetSampling(pTexture, pSource->m_uiSamplerFlags);
        SetResourceFlag(pTexture, ResourceFlags(pSource));
        std::snprintf(acName, sizeof(acName), "%s_%s_OvPP_Rt", pcLeaf, OvProjectionPaintLeafName(pSource->GetName()));
    }
    else
    {
        SetSampling(pTexture, kPaintSampling);
        SetResourceFlag(pTexture, kResourceFlag);
        std::snprintf(acName, sizeof(acName), "%s_OvPP_Rt(%dx%d)", pcLeaf, int(uiWidth), int(uiHeight));
    }
    pTexture->SetName(acName);
}

void OvSgProjectionPaintNode::CreateStageMaterial(OvProjectionPaintStage& rStage)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->CreateMaterial() : nullptr;
    OvSfxReleaseField(rStage.m_pProjectionMaterial);
    rStage.m_pProjectionMaterial = pMaterial;
    if (!pMaterial)
        return;
    char acName[kNameBytes];
    // The count already includes this stage, so the first material's name ends in 1, not 0.
    std::snprintf(acName, sizeof(acName), "%s_PrjMat_%i", OvProjectionPaintLeafName(GetName()),
                  int(GetStageCount()));
    pMaterial->SetName(acName);

    uint32_t& ruiB = pMaterial->m_BasicState_m_uiState1;
    // Also clears the alpha reference to 0, along with the old write bits.
    ruiB = (ruiB & ~(kWriteMasks | kAlphaRefMask)) | kWriteRgb;
    pMaterial->m_BasicState_m_uiState &= ~(OV_MS_CULL_MASK | OV_MS_STENCIL);
    pMaterial->m_BasicState_m_uiState |=
        OV_MS_PRELIT | OV_MS_ALPHA_BLEND | OV_MS_ALPHA_TEST | OV_MS_DEPTH_WRITE | OV_MS_DEPTH;
    // Alpha and depth tests are on but pass every fragment, so nothing is rejected for lying
    // behind something else. In OpenGL the depth test has to be enabled for depth writes to happen
    // at all.
    pMaterial->SetStateBits(OV_MS_ALPHA_FUNC_SHIFT, 3, kAlways);
    pMaterial->SetStateBits(OV_MS_DEPTH_FUNC_SHIFT, 3, kAlways);
    OvSfxSetBlend(pMaterial, kBlendOverAddAlpha);
    pMaterial->SetStateBits(OV_MS_FILL_SHIFT, 2, kFillPoly);
    OvTextureManager* pTextures = OvTextureManager::Get();
    pMaterial->SetTexture(pTextures ? pTextures->GetNullWhite() : nullptr);
    OvSfxSetProgram(pMaterial, OV_SHADER_CUSTOM_LIST, OV_SFX_PROGRAM_PROJECTION_PAINT);

    // List position and register differ: register 6 is at index 0, 7 at index 1 and 5 at index 2.
    // Keep this order if anything addresses the constants by position.
    AppendUserData(pMaterial->m_FragmentUserData, 6, OvVector4(1.0f, 1.0f, 1.0f, 1.0f));
    AppendUserData(pMaterial->m_FragmentUserData, 7, OvVector4(1.0f, 1.0f, 0.0f, 0.0f));
    AppendUserData(pMaterial->m_FragmentUserData, 5, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    AppendUserData(pMaterial->m_VertexUserData, 50, OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
}

// The list is emptied before the old scene is released, so it does not hold a dead pointer. The
// list entry is a plain pointer; the counted reference is m_pScene. If no scene can be made, the
// list stays empty.
void OvSgProjectionPaintNode::MakeStageScene(OvProjectionPaintStage& rStage, const char* pcName)
{
    rStage.m_SceneList.m_uiCount = 0;
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    OvSfxReleaseField(rStage.m_pScene);
    rStage.m_pScene = pScenes ? pScenes->CreateScene() : nullptr;
    if (!rStage.m_pScene)
        return;
    rStage.m_pScene->SetName(pcName);
    rStage.m_SceneList.Append(static_cast<void*>(rStage.m_pScene));
}

// Call it after the stage's material and instance are set, since it ties the two together. The
// local matrix becomes identity first, then the world matrix is updated and committed, so any
// placement the instance had is dropped. The material override is an uncounted pointer, which is
// why ReleaseStages has to clear it.
void OvSgProjectionPaintNode::PlaceInstance(OvProjectionPaintStage& rStage)
{
    OvSgNode* pInstance = rStage.m_pProjectedInstance;
    if (!pInstance)
        return;
    if (OvMatrix44* pLocal = pInstance->GetLocalMatrixForWrite())
        *pLocal = OvMatrix44::Identity;
    pInstance->UpdateWorldMatrix();
    pInstance->CommitWorldMatrix();
    if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pInstance))
        pRender->m_pMaterialOverride = rStage.m_pProjectionMaterial;
    // Finishes a reset still pending on the instance here, and clears the flag so that it is not
    // done a second time.
    if (pInstance->m_uiBaseFlags & Bnf_ResetPending)
    {
        pInstance->PostResetUpdate();
        pInstance->m_uiBaseFlags &= ~Bnf_ResetPending;
    }
}

// Adds one paint stage per selected material stage and returns a duplicate of the material whose
// selected stages show the paint textures. Stages from earlier calls stay and new ones go after
// them, but the display definition is replaced. If duplication fails, the stages are still built
// and null is returned.
OvDefMaterialNode* OvSgProjectionPaintNode::AddStagesFromMaterial(OvDefEntityNode* pDefinition,
                                                                   OvDefMaterialNode* pMaterial, uint32_t uiMask,
                                                                   int32_t iWidth, int32_t iHeight, uint32_t uiFormat)
{
    if (!pDefinition || !pMaterial || uiMask == 0)
        return nullptr;
    OvDefMaterialNode* pDisplay = pMaterial->Duplicate();
    if (pDisplay)
        pDisplay->SetName("ProjectionPaintDisplayMaterial");

    OvSfxReleaseField(m_pDisplayDefinition);
    m_pDisplayDefinition = pDefinition->CreateCopyWithMaterials(pMaterial);
    if (m_pDisplayDefinition)
    {
        m_pDisplayDefinition->m_uiRenderFlags =
            (m_pDisplayDefinition->m_uiRenderFlags & ~kDisplayOptionsCleared) | kDisplayOptionsSet;
        m_pDisplayDefinition->m_uiBaseFlags &= ~(Bnf_RuntimeLit | kBaseFlag26);
    }

    // Mask 0x5 on a material with two stages adds only stage 0, as bit 2 is past the end. Mask 0xA
    // on four stages makes two paint stages with stage numbers 1 and 3, so a position in m_Stages
    // is not a material stage number.
    for (uint32_t i = 0; i < 32; ++i)
    {
        if (!(uiMask & (1u << i)) || i >= pMaterial->GetStageCount())
            continue;
        OvDefTextureNode* pSource = pMaterial->GetStageTexture(i);
        const uint32_t uiKind = pMaterial->m_Stages[i].GetOperation();
        OvProjectionPaintStage* pStage = NewStage();
        pStage->m_uiStageNumber = i;
        InitStageRenderTexture(*pStage, pSource, uiKind, iWidth, iHeight, uiFormat);
        if (pDisplay)
            pDisplay->SetStageTexture(i, pStage->m_pPaintTexture);
        CreateStageMaterial(*pStage);
        char acName[kNameBytes];
        std::snprintf(acName, sizeof(acName), "OvPP_Scene%i", int(i));
        MakeStageScene(*pStage, acName);
        // Without a display definition the stage has no projected instance, and PlaceInstance
        // returns at once.
        if (m_pDisplayDefinition)
        {
            std::snprintf(acName, sizeof(acName), "OvPP_ProjectionInst_stg%i", int(i));
            pStage->m_pProjectedInstance = m_pDisplayDefinition->CreateInstance(0, acName, pStage->m_pScene, 1);
        }
        PlaceInstance(*pStage);
    }
    return pDisplay;
}

// Uses the given definition itself, not a copy. A width or height of 0 becomes 256, as there is no
// source texture. Returns the new stage's index, or -1 without adding anything when the definition
// is null.
int32_t OvSgProjectionPaintNode::AddStageForDefinition(OvDefEntityNode* pDefinition, uint16_t uiWidth,
                                                      uint16_t uiHeight)
{
    if (!pDefinition)
        return -1;
    OvProjectionPaintStage* pStage = NewStage();
    InitStageRenderTexture(*pStage, nullptr, OV_PP_STAGE_TYPE_DEFAULT, uiWidth, uiHeight, 0);
    CreateStageMaterial(*pStage);
    const char* pcLeaf = OvProjectionPaintLeafName(GetName());
    char acName[kNameBytes];
    std::snprintf(acName, sizeof(acName), "%s_Scene", pcLeaf);
    MakeStageScene(*pStage, acName);
    std::snprintf(acName, sizeof(acName), "%s_PrjInst", pcLeaf);
    pStage->m_pProjectedInstance = pDefinition->CreateInstance(0, acName, pStage->m_pScene, 1);
    PlaceInstance(*pStage);
    return int32_t(GetStageCount()) - 1;
}

// Paints straight into the caller's texture, whose sampling fields and resource flag are
// overwritten. The caller's instance is put under the stage's scene, renamed and reset to an
// identity matrix. Both null checks come before NewStage, so a failed call leaves no half-made
// stage.
int32_t OvSgProjectionPaintNode::AddStageForInstance(OvSgNode* pInstance, OvDefTextureNode* pTexture)
{
    if (!pInstance || !pTexture)
        return -1;
    OvProjectionPaintStage* pStage = NewStage();
    pStage->m_uiStageType = OV_PP_STAGE_TYPE_DEFAULT;
    // The stage takes its own reference here and on the instance below, because ReleaseStages
    // gives one back for each.
    pTexture->AddRef();
    pStage->m_pPaintTexture = pTexture;
    SetSampling(pTexture, kPaintSampling);
    SetResourceFlag(pTexture, kResourceFlag);
    CreateStageMaterial(*pStage);
    const char* pcLeaf = OvProjectionPaintLeafName(GetName());
    char acName[kNameBytes];
    std::snprintf(acName, sizeof(acName), "%s_Scene", pcLeaf);
    MakeStageScene(*pStage, acName);
    if (pStage->m_pScene)
        pStage->m_pScene->AddChildFirst(pInstance);
    std::snprintf(acName, sizeof(acName), "%s_PrjInst", pcLeaf);
    pInstance->SetName(acName);
    pInstance->AddRef();
    pStage->m_pProjectedInstance = pInstance;
    PlaceInstance(*pStage);
    return int32_t(GetStageCount()) - 1;
}

// Requests are dropped before any stage is deleted. Within a stage, the camera and the instance
// leave their tree before their references go, and the scene is released last, after the list that
// points at it is freed.
void OvSgProjectionPaintNode::ReleaseStages()
{
    DropRequests();
    for (uint32_t i = 0; i < m_Stages.GetCount(); ++i)
    {
        auto* pStage = static_cast<OvProjectionPaintStage*>(m_Stages.Get(i));
        if (!pStage)
            continue;
        // The instance may outlive the stage (its caller's): it must not keep
        // drawing with a material nobody counts any more.
        if (auto* pRender = dynamic_cast<OvSgRenderNode*>(pStage->m_pProjectedInstance))
        {
            // The comparison leaves alone an override that was set to some other material since.
            // It has to run before the projection material's field is released below.
            if (pRender->m_pMaterialOverride == pStage->m_pProjectionMaterial)
                pRender->m_pMaterialOverride = nullptr;
        }
        OvSfxReleaseField(pStage->m_pProjectionMaterial);
        OvSfxReleaseField(pStage->m_pPaintTexture);
        OvSfxReleaseField(pStage->m_pBrushTexture);
        if (pStage->m_pCamera)
            pStage->m_pCamera->RemoveFromTree(1, 0);
        if (pStage->m_pProjectedInstance)
            pStage->m_pProjectedInstance->RemoveFromTree(1, 0);
        OvSfxReleaseField(pStage->m_pProjectedInstance);
        OvSfxReleaseField(pStage->m_pCamera);
        GrowArrayFree(&pStage->m_SceneList);
        OvSfxReleaseField(pStage->m_pScene);
        delete pStage;
    }
    GrowArrayFree(&m_Stages);
    // Released after the loop, so the copied definition outlasts the stages' hold on instances
    // made from it.
    OvSfxReleaseField(m_pDisplayDefinition);
}
