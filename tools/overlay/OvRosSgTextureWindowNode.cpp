// The texture browser: navigation, the grid and the single view.
#include "tools/overlay/OvRosSgTextureWindowNode.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "platform/OvKeyboard.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "tools/overlay/OvROSManager.h"
#include "tools/overlay/OvROSScreenSpace.h"

// Shows the texture manager's definition list as a grid or as one enlarged texture, depending on a
// single integer, m_iSelection. The mouse handlers and SelectTexture change that integer without
// drawing; they call the base handler first because it sets the drag flags they then test. Values
// below -1 are wrapped to the end of the list at once, while values past the end stay until
// DrawContents walks the list and falls back to the grid. Both views take a pooled material copy
// from PrepareMaterial and pass it to DrawTexture.
OV_RTTI OvRosSgTextureWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvRosSgTextureWindowNode", &OvRosSgWindowNode::s_Rtti,
                                         OvMakeClassId("ORTX"), 0, sizeof(OvRosSgTextureWindowNode),
                                         &OvROSManager::s_pInstance, &OvNewObject<OvRosSgTextureWindowNode>);

namespace
{
constexpr float kViewX = 15.0f;
constexpr float kViewY = 30.0f;
constexpr float kViewWidth = 970.0f;
constexpr float kViewHeight = 940.0f;
constexpr float kGridX = 15.0f;
constexpr float kGridY = 33.0f;
constexpr float kThumbSize = 88.0f;
constexpr float kCellAcross = 98.0f;
constexpr float kCellDown = 93.0f;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

OvResTexture* ResourceOf(OvDefNode* pNode)
{
    // The checked cast gives null for a null node or a node of another class, so callers need only
    // test the result.
    auto* pTexture = dynamic_cast<OvDefTextureNode*>(pNode);
    return pTexture ? pTexture->GetResource() : nullptr;
}

// A per-frame copy of the browser's material showing the texture, or null.
OvDefMaterialNode* PrepareMaterial(OvDefMaterialNode* pSource, uint32_t uiAlphaBlend, OvDefNode* pNode)
{
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    OvDefMaterialNode* pMaterial = pMaterials && pSource ? pMaterials->TakePooledMaterial() : nullptr;
    if (!pMaterial)
        return nullptr;
    // The copy has to come first: the blend bit and the texture set below replace what the source
    // brought along, and the shared source itself stays unchanged.
    pMaterials->CopyMaterial(pSource, pMaterial);
    // The blend bit is cleared before it is set again, so a flag of 0 turns blending off even when
    // the source material has it on.
    pMaterial->m_BasicState_m_uiState =
        (pMaterial->m_BasicState_m_uiState & ~OV_MS_ALPHA_BLEND) | ((uiAlphaBlend & 1u) ? OV_MS_ALPHA_BLEND : 0u);
    // The unchecked cast relies on the caller: both calls in DrawContents come after ResourceOf
    // returned a resource, which proves the node's class.
    pMaterial->SetTexture(static_cast<OvDefTextureNode*>(pNode));
    return pMaterial;
}

void DrawTexture(OvDefMaterialNode* pMaterial, const OvResTexture& rResource, float fX, float fY, float fW, float fH)
{
    OvDebugManager* pDraw = OvDebugManager::Get();
    if (!pDraw || !pMaterial)
        return;
    // The far corner depends on the format: with the texel flag a 256 x 128 texture is sampled
    // from 0 to 256 and 0 to 128, otherwise from 0 to 1 both ways.
    const bool bTexels = (rResource.m_uiFormat & OV_ROS_TEXEL_COORDINATES) != 0;
    const float fU = bTexels ? float(rResource.m_uiWidth) : 1.0f;
    const float fV = bTexels ? float(rResource.m_uiHeight) : 1.0f;
    const float afRect[4] = {fX, fY, fW, fH};
    OvROSScreenSpaceScope screen;
    pDraw->DrawTexturedQuadUV(&pMaterial, afRect, 0.0f, 0.0f, fU, fV, kOpaqueWhite);
}

// Holds a reference on the node being visited and lets it go on the next step.
class HeldNode
{
public:
    HeldNode() = default;
    ~HeldNode() { Set(nullptr); }
    HeldNode(const HeldNode&) = delete;
    HeldNode& operator=(const HeldNode&) = delete;
    void Set(OvDefNode* pNode)
    {
        // The new node is referenced before the old one is released, so setting the same node
        // again, or stepping from a node to its successor, cannot drop the last reference too
        // early.
        if (pNode)
            pNode->AddRef();
        OvNodeBase::Release(m_pNode);
        m_pNode = pNode;
    }
    OvDefNode* Get() const { return m_pNode; }

private:
    OvDefNode* m_pNode = nullptr;
};
}  // namespace

OvRosSgTextureWindowNode::~OvRosSgTextureWindowNode()
{
    m_StatusText.Release();
}

OvDefNode* OvRosSgTextureWindowNode::FirstTexture()
{
    OvTextureManager* pTextures = OvTextureManager::Get();
    return pTextures ? pTextures->GetFirstDefNode() : nullptr;
}

int32_t OvRosSgTextureWindowNode::CountTextures()
{
    int32_t iCount = 0;
    for (OvDefNode* pNode = FirstTexture(); pNode; pNode = pNode->m_pNextDef)
        ++iCount;
    return iCount;
}

void OvRosSgTextureWindowNode::SelectTexture(OvDefTextureNode* pTexture)
{
    // Starting from -1 makes a null or unlisted texture end in the grid; the third node of the
    // list gives 2.
    m_iSelection = -1;
    int32_t i = 0;
    for (OvDefNode* pNode = FirstTexture(); pNode && pTexture; pNode = pNode->m_pNextDef, ++i)
        if (pNode == pTexture)
        {
            m_iSelection = i;
            return;
        }
}

void OvRosSgTextureWindowNode::WrapSelection()
{
    // Stepping back from the grid gives -2, which with five textures becomes 4. An empty list
    // gives 0 - 1 = -1, the grid again.
    if (m_iSelection < -1)
        m_iSelection = CountTextures() - 1;
}

void OvRosSgTextureWindowNode::Update()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay || !pOverlay->GetCapturedWindow())
        return;
    if (OvBaseKeyboard* pKeyboard = pOverlay->GetKeyboard())
        if (pKeyboard->WasKeyReleased(OV_ROS_KEY_A))
            m_uiAlphaBlend = m_uiAlphaBlend ? 0u : 1u;
    OvSgWindowNode::Update();
}

void OvRosSgTextureWindowNode::OnMouseDown(OvMouse* pMouse)
{
    OvRosSgWindowNode::OnMouseDown(pMouse);
    // From the grid this goes from -1 to 0, the first texture. Running past the last one is left
    // for DrawContents to notice.
    if (!IsDragging())
        ++m_iSelection;
}

void OvRosSgTextureWindowNode::OnSecondaryClick(OvMouse* pMouse)
{
    OvRosSgWindowNode::OnSecondaryClick(pMouse);
    --m_iSelection;
    WrapSelection();
}

void OvRosSgTextureWindowNode::OnTertiaryClick(OvMouse* pMouse)
{
    OvRosSgWindowNode::OnTertiaryClick(pMouse);
    if (!IsDragging())
        m_iSelection = -1;
}

void OvRosSgTextureWindowNode::Scroll(float fDelta)
{
    OvRosSgWindowNode::Scroll(fDelta);
    if (IsDragging())
        return;
    // Whole steps of a downward turn; an upward turn adds nothing.
    int32_t iSteps = 0;
    // The cast drops the fraction: -2.7 gives 2 steps and -0.5 none. The bound is tested first
    // because converting a float too large for an int32_t is undefined.
    if (fDelta < 0.0f)
        iSteps = -fDelta >= 2147483647.0f ? INT32_MAX : int32_t(-fDelta);
    // The sum is made in 64 bits so that a huge turn stops at INT32_MAX instead of overflowing.
    const int64_t iNext = int64_t(m_iSelection) + iSteps;
    m_iSelection = iNext > INT32_MAX ? INT32_MAX : int32_t(iNext);
    WrapSelection();
}

void OvRosSgTextureWindowNode::DrawContents()
{
    OvROSManager* pOverlay = OvROSManager::Get();
    if (!pOverlay)
        return;
    // With 0 the call only refreshes the glyph scale, which DrawStatusLine reads without
    // refreshing it; the tint quad below takes the place of the background glyph.
    DrawBackground(0);
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);
    if (OvPrimManager* pPrims = OvPrimManager::Get())
    {
        const uint32_t uiTint = (m_uiBaseFlags & OV_ROS_FOCUSED) ? 0x80404040u : 0x40404040u;
        OvROSScreenSpaceScope screen;
        pPrims->DrawWindowQuad(&uiTint, nullptr, OV_PRIM_LIST_OVERLAY);
    }
    // The reference from this lookup is given back by the Release at the end, so a return added in
    // between would leak it.
    OvDefMaterialNode* pSource = OvFindMaterialByName("Ov_Material_OvROS_Tex2D");
    m_StatusText = "";
    HeldNode held;
    bool bGrid = m_iSelection < 0;
    if (!bGrid)
    {
        held.Set(FirstTexture());
        for (int32_t i = 0; i < m_iSelection && held.Get(); ++i)
            held.Set(held.Get()->m_pNextDef);
        // With two textures and a selection of 2, two steps reach null. The selection is reset and
        // the grid is drawn in this same frame.
        if (!held.Get())
        {
            m_iSelection = -1;
            bGrid = true;
        }
        else if (const OvResTexture* pResource = ResourceOf(held.Get()))
        {
            // A cube map is not drawn but still gets its name and size on the status line; a node
            // without a resource leaves the line empty.
            if (!(pResource->m_uiFormat & OV_TF_CUBE_MAP))
                DrawTexture(PrepareMaterial(pSource, m_uiAlphaBlend, held.Get()), *pResource, kViewX, kViewY,
                            kViewWidth, kViewHeight);
            m_StatusText.Format("%s(%ix%i)%s", held.Get()->GetNameOrDefault(), int32_t(pResource->m_uiWidth),
                                int32_t(pResource->m_uiHeight), TextureFormatName(pResource).GetCString());
        }
    }
    if (bGrid)
    {
        float fX = kGridX;
        float fY = kGridY;
        for (held.Set(FirstTexture()); held.Get(); held.Set(held.Get()->m_pNextDef))
        {
            const OvResTexture* pResource = ResourceOf(held.Get());
            // Skipped nodes take no cell but still count in the selection, so a thumbnail's place
            // in the grid can be lower than its index.
            if (!pResource || (pResource->m_uiFormat & OV_TF_CUBE_MAP))
                continue;
            DrawTexture(PrepareMaterial(pSource, m_uiAlphaBlend, held.Get()), *pResource, fX, fY, kThumbSize,
                        kThumbSize);
            fX += kCellAcross;
            // With W = 1000 the tenth thumbnail starts at 897; the next would start at 995, and
            // 995 + 93 exceeds 1000, so each row holds ten.
            if (fX + kCellDown > W)
            {
                fY += kCellDown;
                fX = kGridX;
            }
        }
        m_StatusText = "All Textures";
    }
    DrawStatusLine(m_StatusText.GetCString());
    DrawFrame(1);
    OvNodeBase::Release(pSource);
}
