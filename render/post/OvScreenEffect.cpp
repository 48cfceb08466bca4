/*
 * Helpers for screen effects that find the window concerned, decide whether to submit, queue a
 * display-list entry and set up its material, while OvDefScreenEffect places instances. At
 * submission an effect works on the current window; during drawing the executing window comes
 * first. The window tests answer false when there is no window, so its absence does not hold an
 * effect back.
 */
#include "render/post/OvScreenEffect.h"

#include "core/OV_RTTI.h"
#include "core/OvClassId.h"
#include "core/OvMenu.h"
#include "render/OvDisplayList.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvWindowDisplayLists.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvSgWindowNodeBase.h"

namespace
{
constexpr uint32_t kProgramBits = 0x7Fu;   // table bit and six index bits
constexpr uint32_t kBlendWidth = 5;
}  // namespace

OvWindowDisplayLists* OvSfxSubmittingWindow()
{
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetCurrentWindow() : nullptr;
}

OvWindowDisplayLists* OvSfxDrawnWindow()
{
    const OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    if (!pServices)
        return nullptr;
    // Outside list execution there may be no executing window, so the current one stands in.
    OvWindowDisplayLists* pWindow = pServices->GetExecutingWindow();
    return pWindow ? pWindow : pServices->GetCurrentWindow();
}

OvSgWindowNodeBase* OvSfxWindowNode(OvWindowDisplayLists* pWindow)
{
    return pWindow ? dynamic_cast<OvSgWindowNodeBase*>(pWindow->GetWindowNode()) : nullptr;
}

bool OvSfxIsSuppressed(OvWindowDisplayLists* pWindow)
{
    return pWindow && pWindow->IsOffScreen();
}

bool OvSfxIsSkipped(OvWindowDisplayLists* pWindow)
{
    const OvSgWindowNodeBase* pNode = OvSfxWindowNode(pWindow);
    return pNode && pNode->m_uiPostEffectSkip != 0;
}

bool OvSfxTexturesOff()
{
    return OvRenderDebugTexturesOff();
}

// uiTests selects which conditions count; with no bits set the answer is false. A null switch
// counts as off, so under OV_SKIP_SWITCH it skips just as a zero does.
bool OvSfxSkipSubmission(uint32_t uiTests, const uint32_t* puiSwitch)
{
    if ((uiTests & OV_SKIP_SUPPRESSED) && OvSfxIsSuppressed(OvSfxSubmittingWindow()))
        return true;
    if ((uiTests & OV_SKIP_SWITCH) && (!puiSwitch || *puiSwitch == 0))
        return true;
    return (uiTests & OV_SKIP_TEXTURES_OFF) && OvSfxTexturesOff();
}

int OvSfxSubmit(OvNodeBase* pNode, uint32_t uiQueue, uint32_t uiArmFlags)
{
    // The entry comes zero-filled; the fields an effect relies on are written anyway.
    OvDisplayListEntry* pEntry = OvAllocateDisplayListEntry();
    if (!pEntry)
        return 0;
    pEntry->m_uiFlags = 0;
    pEntry->m_pResource = nullptr;
    pEntry->m_pPacket = nullptr;
    pEntry->m_pNext = nullptr;
    // No reference is taken on the node here, so it must outlive the queued entry. A failed
    // allocation has already returned, which leaves the window's flags unarmed.
    pEntry->m_pNode = pNode;
    OvWindowDisplayLists* pWindow = OvSfxSubmittingWindow();
    if (uiArmFlags != 0 && pWindow)
        pWindow->SetFlags(uiArmFlags, uiArmFlags);
    return OvSubmitDisplayListEntry(uiQueue, pEntry);
}

void OvSfxSetProgram(OvDefMaterialNodeBase* pMaterial, uint32_t uiTable, uint32_t uiIndex)
{
    if (!pMaterial)
        return;
    uint32_t& ruiWord = pMaterial->m_Key.m_auiWords[0];
    // Replaces the low seven bits and keeps the rest of the key word. Index 5 is stored as 5 << 1
    // = 0x0A; 64 is masked to 0, so indices must stay within 0 to 63.
    ruiWord = (ruiWord & ~kProgramBits) | (uiTable & OV_SHADER_CUSTOM_LIST) | ((uiIndex & 0x3Fu) << 1);
}

void OvSfxSetBlend(OvDefMaterialNodeBase* pMaterial, uint32_t uiBlend)
{
    if (pMaterial)
        pMaterial->SetStateBits(OV_MS_BLEND_FUNC_SHIFT, kBlendWidth, uiBlend);
}

void OvSfxAppendConstant(OvDefMaterialNodeBase* pMaterial, uint32_t uiRegister)
{
    if (!pMaterial)
        return;
    // There is no search for an entry already on this register: calling twice adds two, in call
    // order.
    OvMaterialUserData data(uiRegister, OvVector4(0.0f, 0.0f, 0.0f, 0.0f), OvVector4(0.0f, 0.0f, 0.0f, 0.0f));
    data.SetUpdateValue(OvVector4(1.0f, 1.0f, 1.0f, 1.0f));
    pMaterial->m_FragmentUserData.push_back(data);
}

OvDefMaterialNode* OvSfxCreateMaterial()
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->CreateMaterial() : nullptr;
    if (pMaterial)
        pMaterial->AddStage();
    return pMaterial;
}

OvSgNode* OvDefScreenEffect::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    OvSgNode* pInstance = NewInstance();
    if (!pInstance)
        return nullptr;
    // The caller's reference is taken first, so the instance is already held while Instantiate and
    // AfterInstantiate work on it.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    AfterInstantiate(pInstance);
    return pInstance;
}

void OvDefScreenEffect::AddFilterColourEntry(OvMenu* pMenu)
{
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add FilterColour", 1, 1, 1, OvMakeClassId("OXFC"), 0);
}

// Changes the passed record in place; the strings are literals, so the stored pointers stay valid.
void OvDefScreenEffect::SetSfxIcons(OV_RTTI& rRecord)
{
    rRecord.m_pcIcon = "Icons/OvSfx.bmp";
    rRecord.m_pcIcon2 = "Icons/OvSfx.bmp";
    rRecord.m_pcCategory = "Sfx";
}
