/*
 * Turns the world positions of foes and vines into overlay markers that point from the screen
 * centre towards each target. The instance's render derives a side axis and a forward axis from
 * the camera and player, walks the manager's node list and projects each accepted node on those
 * axes. The definition then turns the two distances into six coloured, textured vertices, using
 * its tuning values, and supplies the one material that all markers share. The vertices go to the
 * debug manager while a scope object holds the prim manager in screen space.
 */
#include "game/hud/OvSgHudRadar.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector4.h"
#include "game/OvAdventureGameActorHooks.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvSgAdventureGame_CameraController.h"
#include "game/OvSgPropVineNode.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/post/OvSfxManager.h"
#include "world/OvSgCameraNode.h"

// The two class ids differ only in the case of their last letter, 'OAHR' for the definition and
// 'OAHr' for the instance, so keep the case when copying them.
OV_RTTI OvDefHudRadar::s_Rtti(OV_CLASS_KIND_NODE, "OvDefHudRadar", &OvDefNode::s_Rtti, OvMakeClassId("OAHR"), 0,
                              sizeof(OvDefHudRadar), &g_pAdventureGameManagerSlot, &OvNewObject<OvDefHudRadar>);
OV_RTTI OvSgHudRadar::s_Rtti(OV_CLASS_KIND_NODE, "OvSgHudRadar", &OvSgNode::s_Rtti, OvMakeClassId("OAHr"), 0,
                             sizeof(OvSgHudRadar), &g_pAdventureGameManagerSlot, &OvNewObject<OvSgHudRadar>);

namespace
{
constexpr char kRadarIcon[] = "Icons/OvActorNode.bmp";
// Centre and ring radius of the markers in the overlay space.
constexpr float kOverlayCentre = 500.0f;
constexpr float kRingRadius = 400.0f;
// Below this length a direction is left as it is.
constexpr float kTinyLength = 0.0000001f;
// The material's flags: blended, no alpha test, blend function 3 (add).
constexpr uint32_t kBlendFieldMask = 0x1Fu << OV_MS_BLEND_FUNC_SHIFT;
constexpr uint32_t kBlendAdd = 3u;
// The bottom row keeps only this bit of the alpha, so the marker's tail is faint or gone.
constexpr uint32_t kBottomAlphaMask = 0x40u;

// Indexed by marker kind, with red, green and blue from the third byte down. The top byte stays
// zero because BuildMarker ORs the row's alpha into it.
constexpr uint32_t kKindColours[3] = {0x0000FF00u, 0x00FFFF00u, 0x00FF0000u};
// Texture coordinates of the six vertices: the dot's top at v = 1.
constexpr float kMarkerUvs[12] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f};

// The limits are stored as the raw bits of the floats, not as converted integers: 1.0f goes in as
// 0x3F800000.
OvAttributeType FloatRange(float fMin, float fMax)
{
    OvAttributeType type = MakeAttributeType(ATTR_TYPE_F32);
    type.m_Min = std::bit_cast<uint32_t>(fMin);
    type.m_Max = std::bit_cast<uint32_t>(fMax);
    return type;
}

// Both flags must be set, so a node that is enabled but not actively updated gets no marker. Null
// counts as inactive.
bool Active(const OvNodeBase* pNode)
{
    constexpr uint32_t kBoth = Bnf_Enabled | Bnf_ActiveUpdate;
    return pNode && (pNode->m_uiBaseFlags & kBoth) == kBoth;
}

OvVector3 PositionIn(const OvSgTransformNode* pNode, uint32_t uiBuffer)
{
    return pNode->GetWorldMatrix(uiBuffer).GetTranslation();
}

// States 3 and 5 give red and 4 gives yellow; any other value, including one this code does not
// know, falls back to green.
uint32_t VineKind(uint32_t uiState)
{
    if (uiState == 3 || uiState == 5)
        return OV_RADAR_RED;
    return uiState == 4 ? OV_RADAR_YELLOW : OV_RADAR_GREEN;
}

// The window's height over its width; 1 before a window has a size.
float WindowAspect()
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    if (!pWindows || pWindows->DefaultTargetWidth == 0 || pWindows->DefaultTargetHeight == 0)
        return 1.0f;
    // A 1280 x 720 window gives 0.5625. BuildMarker multiplies horizontal sizes by it, since the
    // square overlay space is stretched over a wider window.
    return float(pWindows->DefaultTargetHeight) / float(pWindows->DefaultTargetWidth);
}

// The prim manager draws on the virtual screen with no transform for the
// length of a scope, then goes back to what it did.
class ScreenSpaceScope
{
public:
    ScreenSpaceScope() : m_pPrims(OvPrimManager::Get())
    {
        if (!m_pPrims)
            return;
        // The transform is copied by value before it is replaced, so the destructor can put the
        // old one back. Without a prim manager both ends of the scope do nothing.
        m_Saved = *m_pPrims->GetTransform();
        m_bWasScreen = m_pPrims->IsScreenSpace();
        m_pPrims->SetTransform(OvMatrix44::Identity);
        m_pPrims->SetScreenSpace(true);
    }
    ~ScreenSpaceScope()
    {
        if (!m_pPrims)
            return;
        m_pPrims->SetScreenSpace(m_bWasScreen);
        m_pPrims->SetTransform(m_Saved);
    }
    // A copy would restore the saved state a second time, at the wrong moment.
    ScreenSpaceScope(const ScreenSpaceScope&) = delete;
    ScreenSpaceScope& operator=(const ScreenSpaceScope&) = delete;

private:
    OvPrimManager* m_pPrims;
    OvMatrix44 m_Saved;
    bool m_bWasScreen = false;
};
}  // namespace

OvDefTextureNode* OvHudRadarTexture()
{
    if (OvSfxManager* pEffects = OvSfxManager::Get())
        if (pEffects->m_pDotMaterial)
            if (OvDefTextureNode* pDot = pEffects->m_pDotMaterial->GetStageTexture(0))
                return pDot;
    // Stand-in until every configuration opens the effects manager: a plain
    // white texture draws the markers as solid, vertex-coloured quads.
    OvTextureManager* pTextures = OvTextureManager::Get();
    return pTextures ? pTextures->GetNullWhite() : nullptr;
}

// --- OvDefHudRadar ---------------------------------------------------------------------------

OvDefHudRadar::~OvDefHudRadar()
{
    OvNodeBase::Release(m_pMaterial);
}

void OvDefHudRadar::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Set before the checks, so the icon is registered even when there is no attribute root to
    // fill.
    s_Rtti.m_pcIcon = kRadarIcon;
    // The attributes are added only when the object's class is exactly this one.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeType flag = MakeAttributeType(0x405u);   // a check box, saved
    pRoot->AddAttribute("RangeInner", FloatRange(0.1f, 10000.0f), &m_fRangeInner);
    pRoot->AddAttribute("RangeOutter", FloatRange(0.1f, 10000.0f), &m_fRangeOutter);
    pRoot->AddAttribute("ScaleWithDist", flag, &m_bScaleWithDist);
    pRoot->AddAttribute("DotSizeMin", FloatRange(0.1f, 1000.0f), &m_fDotSizeMin);
    pRoot->AddAttribute("DotSizeMax", FloatRange(0.1f, 1000.0f), &m_fDotSizeMax);
    pRoot->AddAttribute("FadeWithDist", flag, &m_bFadeWithDist);
    pRoot->AddAttribute("AlphaMul", FloatRange(0.0f, 1.0f), &m_fAlphaMul);
    pRoot->AddAttribute("AlphaMin", FloatRange(0.01f, 1.0f), &m_fAlphaMin);
    pRoot->AddAttribute("AlphaMax", FloatRange(0.01f, 1.0f), &m_fAlphaMax);
    pRoot->AddAttribute("AlertScaleBoost", FloatRange(0.0f, 1.0f), &m_fAlertScaleBoost);
    pRoot->AddAttribute("DotDrawTopHeight", FloatRange(-2.0f, 2.0f), &m_fDotDrawTopHeight);
    pRoot->AddAttribute("DotDrawCentreHeight", FloatRange(-2.0f, 2.0f), &m_fDotDrawCentreHeight);
    pRoot->AddAttribute("DotDrawBtmHeight", FloatRange(-2.0f, 2.0f), &m_fDotDrawBtmHeight);
}

int OvDefHudRadar::Reset(OvMessage*)
{
    OvDefMaterialNode* pOld = m_pMaterial;
    // The member is cleared before the release, so nothing reached from the release can find the
    // old material through this definition.
    m_pMaterial = nullptr;
    OvNodeBase::Release(pOld);
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

OvSgNode* OvDefHudRadar::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pRadar = new OvSgHudRadar;
    pRadar->AddRef();
    Instantiate(pRadar, uiId, pcName, pParent, bWithChildren, 1);
    return pRadar;
}

// The material is built once and then returned as it is, so the texture chosen at that moment
// stays until Reset drops the material. A failed creation stores nothing, and the next call tries
// again.
OvDefMaterialNode* OvDefHudRadar::GetMaterial()
{
    if (m_pMaterial)
        return m_pMaterial;
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    if (!pMaterials)
        return nullptr;
    OvDefMaterialNode* pMaterial = pMaterials->CreateMaterial();
    if (!pMaterial)
        return nullptr;
    if (OvDefMaterialNode* pSource = OvFindMaterialByName("Ov_Material_OvROS_Tex2D"))
    {
        // The copy comes before the texture and the state flags, which would otherwise be
        // overwritten by the source's. Without the source, the new material keeps its own defaults
        // under those settings.
        pMaterials->CopyMaterial(pSource, pMaterial);
        OvNodeBase::Release(pSource);
    }
    // The texture goes in first: setting it turns the alpha test back on for a
    // blended material, and the markers' faint tails must not be cut away.
    if (OvDefTextureNode* pTexture = OvHudRadarTexture())
        pMaterial->SetTexture(pTexture);
    uint32_t& ruiState = pMaterial->m_BasicState_m_uiState;
    ruiState = (ruiState | OV_MS_ALPHA_BLEND) & ~OV_MS_ALPHA_TEST;
    // The old blend function is cleared first: ORing 3 over a leftover 4 would give 7.
    ruiState = (ruiState & ~kBlendFieldMask) | (kBlendAdd << OV_MS_BLEND_FUNC_SHIFT);
    m_pMaterial = pMaterial;   // the creation's reference
    return m_pMaterial;
}

// The direction only places and turns the marker on the ring; the distance only sets its size and
// opacity. On false the output arrays are left untouched.
bool OvDefHudRadar::BuildMarker(float fX, float fZ, uint32_t uiKind, float fAspect, OvVector4* pPoints,
                                uint32_t* puiColours, float* pfUvs) const
{
    float r = std::sqrt(fX * fX + fZ * fZ);
    if (r > kTinyLength)
    {
        fX /= r;
        fZ /= r;
    }
    else
    {
        // With no usable direction the tiny components stay unnormalised, so the marker shrinks to
        // almost nothing at the centre instead of dividing by zero.
        r = 0.0f;
    }
    if (r > m_fRangeOutter)
        return false;

    float a = 1.0f;
    // Equal or reversed ranges skip the division and leave the strength at 1 all the way to the
    // outer range.
    if (m_fRangeOutter > m_fRangeInner)
    {
        const float t = (r - m_fRangeInner) / (m_fRangeOutter - m_fRangeInner);
        if (t >= 0.0f)
            a = 1.0f - std::min(t, 1.0f);
    }
    // Squaring makes the strength fall quickly. With the default ranges of 4 and 40, a target at
    // 22 m has t = 0.5, so a = 0.5 and then 0.25. The alert boost is added afterwards and can lift
    // it above 1, which is why size and alpha are capped below.
    a *= a;
    if (uiKind == OV_RADAR_YELLOW)
        a += 2.0f * m_fAlertScaleBoost;
    else if (uiKind == OV_RADAR_RED)
        a += m_fAlertScaleBoost;

    float m = m_fDotSizeMin;
    if (m_bScaleWithDist)
    {
        const float fScaled = std::min(m_fDotSizeMax, a * m_fDotSizeMax);
        // A scaled size under the minimum is dropped in favour of the minimum. With the defaults,
        // strength 0.25 gives 96 * 0.25 = 24, just the minimum, while 0.1 gives 9.6 and stays at
        // 24.
        if (fScaled >= m_fDotSizeMin)
            m = fScaled;
    }

    // With the defaults, strength 0.25 gives 255 * 0.66 * 0.25, about 42, which lies between the
    // limits of about 15.6 and 229.5.
    const float fAlpha = 255.0f * m_fAlphaMul * (m_bFadeWithDist ? a : 1.0f);
    const float fLowest = 255.0f * m_fAlphaMin;
    float fByte = fAlpha < fLowest ? fLowest : std::min(fAlpha, 255.0f * m_fAlphaMax);
    // Tuning values outside their ranges (or not numbers) still give a byte.
    fByte = fByte >= 0.0f ? std::min(fByte, 255.0f) : 0.0f;
    const uint32_t uiAlpha = uint32_t(fByte);

    // A target straight ahead has the direction (0, 1) and lands at (500, 100).
    const float cx = kOverlayCentre - kRingRadius * fX;
    const float cy = kOverlayCentre - kRingRadius * fZ;
    const float w = m * fAspect;
    const float px = w * fZ, py = -m * fX;    // half the marker's width, along the ring
    const float qx = -w * fX, qy = -m * fZ;   // one marker size outwards
    const float afRows[3] = {m_fDotDrawTopHeight, m_fDotDrawCentreHeight, m_fDotDrawBtmHeight};
    const uint32_t uiColour = kKindColours[std::min<uint32_t>(uiKind, OV_RADAR_RED)];
    for (uint32_t uiRow = 0; uiRow < 3; ++uiRow)
    {
        const float h = afRows[uiRow];
        // The mask leaves either 0 or 64: an alpha of 229 (0xE5) gives 64, one of 42 (0x2A) gives
        // 0.
        const uint32_t uiRowAlpha = uiRow == 2 ? (uiAlpha & kBottomAlphaMask) : uiAlpha;
        // Each row adds a left and right pair, the order a triangle strip needs. For a size of 24
        // straight ahead, the default heights 1, 0 and -2 put the rows at y 76, 100 and 148, so
        // the tail points to the centre.
        pPoints[2 * uiRow] = OvVector4(cx - px + h * qx, cy - py + h * qy, 0.0f, 0.0f);
        pPoints[2 * uiRow + 1] = OvVector4(cx + px + h * qx, cy + py + h * qy, 0.0f, 0.0f);
        puiColours[2 * uiRow] = puiColours[2 * uiRow + 1] = (uiRowAlpha << 24) | uiColour;
    }
    std::copy(std::begin(kMarkerUvs), std::end(kMarkerUvs), pfUvs);
    return true;
}

// --- OvSgHudRadar ----------------------------------------------------------------------------

void OvSgHudRadar::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = kRadarIcon;
}

void OvSgHudRadar::Render()
{
    auto* pDefinition = dynamic_cast<OvDefHudRadar*>(GetDefinition());
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDefinition || !pGame || !pDebug)
        return;
    OvSgCameraNode* pCamera = pGame->m_pCameraController ? pGame->m_pCameraController->GetCamera() : nullptr;
    OvSgActorNode* pPlayer = pGame->GetPlayerActorNode();
    OvSgTransformNode* pPlayerPlace = pPlayer ? pPlayer->GetTransformNode() : nullptr;
    // The stealth test sits before any matrix is read, so a player who is not sneaking costs only
    // these lookups.
    if (!pCamera || !pPlayerPlace || !pPlayer->m_AIManager.Stealth)
        return;

    // The camera and the vines are read from this frame's copy of the world
    // matrices, the player and the foes from the other one.
    const uint32_t uiCameraCopy = FrameBufferIndex.load();
    const uint32_t uiActorCopy = OtherFrameBufferIndex.load();
    const OvVector3 player = PositionIn(pPlayerPlace, uiActorCopy);
    const OvVector3 camera = PositionIn(pCamera, uiCameraCopy);
    // d = camera to player, s = normalise(up x d), f = s x up; only d's
    // horizontal part counts, so a camera straight above the player sees nothing.
    const float dx = player.x - camera.x, dz = player.z - camera.z;
    const float fLength = std::sqrt(dx * dx + dz * dz);
    if (!(fLength > kTinyLength))
        return;
    // For a camera 5 m behind the player along z, d is (0, 5), which gives the side axis (1, 0)
    // and the forward axis (0, 1).
    const float sx = dz / fLength, sz = -dx / fLength;
    const float fx = -sz, fz = sx;

    OvDefMaterialNode* pMaterial = pDefinition->GetMaterial();
    const float fAspect = WindowAspect();
    // Must outlive the loop below, since every marker is submitted while it is in force; its
    // destructor restores the prim manager on leaving.
    ScreenSpaceScope screen;
    auto Draw = [&](const OvVector3& at, uint32_t uiKind) {
        // Offsets are taken from the player, not the camera, and height is ignored, so a foe on
        // another floor is placed by its horizontal distance alone.
        const float ox = at.x - player.x, oz = at.z - player.z;
        OvVector4 aPoints[6];
        uint32_t auiColours[6];
        float afUvs[12];
        if (!pDefinition->BuildMarker(sx * ox + sz * oz, fx * ox + fz * oz, uiKind, fAspect, aPoints, auiColours,
                                      afUvs))
            return;
        pDebug->AddPrimsColoursUV(&pMaterial, OV_PRIM_TRIANGLE_STRIP, aPoints, auiColours, afUvs, 6, 6, 4,
                                  OV_PRIM_LIST_OVERLAY);
    };
    for (OvSgNode* pNode = pGame->GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        if (auto* pActor = dynamic_cast<OvSgActorNode*>(pNode))
        {
            OvSgTransformNode* pPlace = pActor->GetTransformNode();
            if (!pPlace || !Active(pActor) || !Active(pPlace) ||
                pActor->m_uiRelationshipToHumanPlayer != OV_ACTOR_RELATION_FOE)
                continue;
            // Alert levels above 2 are drawn red as well.
            Draw(PositionIn(pPlace, uiActorCopy), std::min<uint32_t>(AgGetAlertLevel(pActor), OV_RADAR_RED));
        }
        else if (auto* pVine = dynamic_cast<OvSgPropVineNode*>(pNode))
        {
            // The vine's position and active state come from its entity, so a vine without one is
            // skipped.
            OvSgTransformNode* pEntity = pVine->GetEntity();
            if (!pEntity || !Active(pVine) || !Active(pEntity))
                continue;
            Draw(PositionIn(pEntity, uiCameraCopy), VineKind(pVine->m_uiState));
        }
    }
}
