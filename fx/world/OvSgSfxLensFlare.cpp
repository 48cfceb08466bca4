/*
 * Draws the glare of a light as a row of quads across the screen; a definition node holds the
 * settings, its children are the elements, and an instance node holds the state for one light.
 * Update works in world space and leaves two results, the source point and a visibility flag.
 * Render reads both, so it shows the state of the last Update. From the projected source it
 * derives one direction, distance, fade and shrink factor, and places the elements by these shared
 * values. The material is looked up on demand and its counted link is given up on reset, cleanup
 * and destruction.
 */
#include "fx/world/OvSgSfxLensFlare.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvMenu.h"
#include "core/OvSgTransformNode.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "physics/OvPhysicsManager.h"
#include "physics/OvRayResult.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvSgLightNode.h"
#include "render/post/OvSfxManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

// Takes the address of the manager pointer, not its value, so this static can be built before the
// manager exists.
OV_RTTI OvDefSfxLensFlare::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxLensFlare", &OvDefNode::s_Rtti, OvMakeClassId("OXLF"),
                                  0, sizeof(OvDefSfxLensFlare), &OvSfxManager::s_pInstance,
                                  &OvNewObject<OvDefSfxLensFlare>);
OV_RTTI OvDefSfxFlare::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxFlare", &OvDefNode::s_Rtti, OvMakeClassId("OXFL"), 0,
                              sizeof(OvDefSfxFlare), &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxFlare>);
OV_RTTI OvSgSfxLensFlare::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxLensFlare", &OvSgNode::s_Rtti, OvMakeClassId("OXLf"), 0,
                                 sizeof(OvSgSfxLensFlare), &OvSfxManager::s_pInstance,
                                 &OvNewObject<OvSgSfxLensFlare>);

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kScreen = 1000.0f;
constexpr float kCentre = 500.0f;
constexpr float kMinFade = 0.003921569f;   // 1/255
constexpr uint32_t kLightTypeDirectional = 1;

// The element children of a flare definition, in child order.
template <class F>
void ForEachElement(const OvDefNode* pDef, F&& fn)
{
    // Only matching children advance the index, so other child nodes leave no gaps in it.
    // CountElements and Render both walk through here, which keeps the vertex count and the
    // emitted vertices in step.
    uint32_t uiCount = 0;
    for (OvDefNode* pChild = pDef->GetFirstChildDef(); pChild && uiCount < OV_LENS_FLARE_MAX_ELEMENTS;
         pChild = pChild->GetNextSiblingDef())
        if (auto* pElement = dynamic_cast<OvDefSfxFlare*>(pChild))
            fn(*pElement, uiCount++);
}
}  // namespace

// --- Definitions --------------------------------------------------------------------------

OvDefSfxLensFlare::~OvDefSfxLensFlare()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
}

void OvDefSfxLensFlare::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    // Handled before the pRoot test, so a call that passes only a menu still adds its entry.
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add Flare", 1, 1, 1, OvMakeClassId("OXFL"), 0);
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "OriginFlare", 0x405u, &OriginFlare);
    OvFxDeclare(pRoot, "DirLightInf", 0x405u, &DirLightInf);
    OvFxDeclare(pRoot, "MaterialUid", ATTR_TYPE_STRING, &MaterialUid);
    OvFxDeclare(pRoot, "AngleStretchMultiplier", ATTR_TYPE_F32, &AngleStretchMultiplier);
    OvFxDeclare(pRoot, "AngleAlphaMultiplier", ATTR_TYPE_F32, &AngleAlphaMultiplier);
    OvFxDeclare(pRoot, "AngleScaleMultiplier", ATTR_TYPE_F32, &AngleScaleMultiplier);
    OvFxDeclare(pRoot, "IntensityScaleMultiplier", ATTR_TYPE_F32, &IntensityScaleMultiplier);
    OvFxDeclare(pRoot, "OriginFlareMinScale", ATTR_TYPE_F32, &OriginFlareMinScale);
    OvFxDeclare(pRoot, "OriginFlareMaxScale", ATTR_TYPE_F32, &OriginFlareMaxScale);
}

OvSgNode* OvDefSfxLensFlare::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pFlare = new OvSgSfxLensFlare;
    Instantiate(pFlare, uiId, pcName, pParent, bWithChildren, 1);
    pFlare->AddRef();
    return pFlare;
}

void OvDefSfxLensFlare::DeleteRuntimeData()
{
    MaterialUid.AssignCString("");
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
    OvDefNode::DeleteRuntimeData();
}

int OvDefSfxLensFlare::Reset(OvMessage* pMessage)
{
    // MaterialUid is kept, unlike in DeleteRuntimeData, so the next GetMaterial can resolve the
    // same name again.
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

OvDefMaterialNode* OvDefSfxLensFlare::GetMaterial()
{
    // A failed lookup leaves the link null and is therefore repeated on the next call, so a
    // material that appears later is still picked up.
    if (!m_pMaterial)
        m_pMaterial = OvFindMaterialByName(MaterialUid.IsEmpty() ? "" : MaterialUid.GetCString());
    return m_pMaterial;
}

uint32_t OvDefSfxLensFlare::CountElements() const
{
    uint32_t uiCount = 0;
    ForEachElement(this, [&uiCount](const OvDefSfxFlare&, uint32_t) { ++uiCount; });
    return uiCount;
}

void OvDefSfxFlare::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "Scale", ATTR_TYPE_F32, &Scale);
    OvFxDeclare(pRoot, "Colour", 0x511u, &Colour);
    // A second view of the alpha already held in Colour; both attributes write the same float.
    OvFxDeclare(pRoot, "ColourA", 0x10007u, &Colour.a);
    OvFxDeclare(pRoot, "Position", ATTR_TYPE_F32, &Position);
    OvFxDeclare(pRoot, "IntensityScale", 0x405u, &IntensityScale);
    OvFxDeclare(pRoot, "AngleScale", 0x405u, &AngleScale);
    OvFxDeclare(pRoot, "MinScale", ATTR_TYPE_F32, &MinScale);
    OvFxDeclare(pRoot, "ScreenJustify", 0x405u, &ScreenJustify);
    OvFxDeclare(pRoot, "VerticalStretch", 0x405u, &VerticalStretch);
    OvFxDeclare(pRoot, "VerticalScaleMult", ATTR_TYPE_F32, &VerticalScaleMult);
    OvFxDeclare(pRoot, "UVLeft", ATTR_TYPE_F32, &UVLeft);
    OvFxDeclare(pRoot, "UVTop", ATTR_TYPE_F32, &UVTop);
    OvFxDeclare(pRoot, "UVRight", ATTR_TYPE_F32, &UVRight);
    OvFxDeclare(pRoot, "UVBottom", ATTR_TYPE_F32, &UVBottom);
}

// --- Instance -----------------------------------------------------------------------------

void OvSgSfxLensFlare::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "bOcclude", 0x405u, &bOcclude);
    OvFxDeclare(pRoot, "FlareScaleMultiplier", ATTR_TYPE_F32, &FlareScaleMultiplier);
    OvFxDeclare(pRoot, "OriginFlareScaleMultiplier", ATTR_TYPE_F32, &OriginFlareScaleMultiplier);
}

OvDefSfxLensFlare* OvSgSfxLensFlare::GetFlareDefinition() const
{
    return dynamic_cast<OvDefSfxLensFlare*>(GetDefinition());
}

void OvSgSfxLensFlare::Update()
{
    // The source is placed whether or not the light is tested for occlusion:
    // a flare that is never tested still follows its light.
    if (!bOcclude)
        m_bVisible = 1;
    OvDefSfxLensFlare* pDef = GetFlareDefinition();
    OvSgNode* pParent = GetParent();
    OvSgTransformNode* pLight = pParent ? pParent->GetTransformNode() : nullptr;
    if (!pDef || !pLight)
        return;
    const OvMatrix44& lightWorld = pLight->WorldMatrix();
    OvVector3 source = lightWorld.GetTranslation();
    const auto* pLightDef = dynamic_cast<const OvDefLightNode*>(pLight->GetDefinition());
    // A directional light has no useful position, so the source is pushed out along the matrix's Z
    // row. A light at (0, 10, 0) with Z row (0, 0, 1) gets the source (0, 10, 120).
    if (pDef->DirLightInf && pLightDef && pLightDef->GetType() == kLightTypeDirectional)
        source += lightWorld.GetRow(2) * OV_LENS_FLARE_DIRECTIONAL_DISTANCE;
    m_vSourcePos = source;
    if (!bOcclude)
        return;

    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pCamera = pCameras ? pCameras->GetDefaultCamera() : nullptr;
    OvPhysicsManager* pPhysics = OvPhysicsManager::GetCurrent();
    // Without a camera or physics no test is possible and m_bVisible keeps its last value.
    if (!pCamera || !pPhysics)
        return;
    const OvVector3 eye = pCamera->WorldMatrix().GetTranslation();
    // Left at full length rather than normalised, so that the ray covers the stretch from the eye
    // to the source and geometry beyond the source does not count.
    const OvVector3 delta = source - eye;
    OvRayResult result;
    result.Reset(0);
    OvCollisionWorld& rWorld = pPhysics->GetWorld();
    // With an occluder body set, only that object can hide the flare; otherwise the whole
    // collision world is tested.
    if (m_pOccluderBody)
        rWorld.RayTestObject(&result, m_pOccluderBody, &eye, &delta);
    else
        rWorld.RayCast(&result, &eye, &delta, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
    m_bVisible = result.HasHit() ? 0u : 1u;
}

void OvSgSfxLensFlare::Render()
{
    if (OvFxDrawingAuxiliary())
        return;
    OvDefSfxLensFlare* pDef = GetFlareDefinition();
    if (!pDef || !m_bVisible)
        return;
    const uint32_t uiCount = pDef->CountElements();
    // The parent itself must be a light node here, because its colour is needed; Update is content
    // with the transform node the parent supplies.
    auto* pLight = dynamic_cast<OvSgLightNode*>(GetParent());
    if (uiCount == 0 || !pLight)
        return;
    OvSgCameraNode* pCamera = OvFxActiveCamera();
    OvPrimManager* pPrims = OvPrimManager::Get();
    if (!pCamera || !pPrims)
        return;
    const float fAspect = OvFxWindowAspect();

    const OvVector3 v = TransformPoint(m_vSourcePos, pCamera->m_ViewProjection);
    // Both screen coordinates divide by v.z.
    if (v.z == 0.0f)
        return;
    // Maps ratios from -1 to 1 onto 0 to 1000 and turns y downwards. Ratios of 0.5 and 0.5 give sx
    // = 750 and sy = 250.
    const float sx = (1.0f + v.x / v.z) * 0.5f * kScreen;
    const float sy = kScreen * (1.0f - 0.5f * (1.0f + v.y / v.z));
    const OvMatrix44& cameraWorld = pCamera->WorldMatrix();
    const OvVector3 d = OvFxNormalise(m_vSourcePos - cameraWorld.GetTranslation());
    // Vector from the source's screen point to the centre, split into a unit direction and a
    // length. For (750, 250) it is (-250, 250), so fDist is about 353.6 and the direction about
    // (-0.707, 0.707).
    float tx = kCentre - sx, ty = kCentre - sy;
    float fDist = std::sqrt(tx * tx + ty * ty);
    if (fDist > kEpsilon)
    {
        tx /= fDist;
        ty /= fDist;
    }
    else
    {
        // The source is at the centre, where no direction exists; dividing by so small a length is
        // avoided and all elements gather at the centre.
        fDist = 0.0f;
    }
    // The cosine of the angle between the view axis and the source: 1 straight ahead, below 0
    // behind the camera. The projection alone would still give screen coordinates for a source
    // behind.
    const float fDot = d.Dot(cameraWorld.GetRow(2));
    if (fDot < 0.0f)
        return;
    float fFade = 1.0f;
    // The fade grows with the angle: a cosine of 0.9 and a multiplier of 4 give a = 0.4 and fFade
    // = 0.6. A negative multiplier makes a negative and leaves the fade at 1.
    const float a = (1.0f - fDot) * pDef->AngleAlphaMultiplier;
    if (a >= 0.0f)
    {
        fFade = 1.0f - std::min(a, 1.0f);
        // Less than one step of an 8-bit alpha would not be seen, so the whole flare is dropped
        // before any vertices are reserved.
        if (fFade < kMinFade)
            return;
    }
    float fAngleScale = 1.0f;
    // The same falloff for size, but reaching 0 here does not end the drawing, since elements
    // without AngleScale keep their size and MinScale can hold up the rest.
    const float s = (1.0f - fDot) * pDef->AngleScaleMultiplier;
    if (s >= 0.0f)
        fAngleScale = 1.0f - std::min(s, 1.0f);

    OvVector3 light(pLight->m_Colour.x, pLight->m_Colour.y, pLight->m_Colour.z);
    // Averaged before the colour is shortened below, so a light brighter than 1 still enlarges the
    // elements that use IntensityScale.
    const float fIntensity = (light.x + light.y + light.z) * 0.333333f;
    const float fLength = light.Length();
    // Limits the colour to unit length while keeping its hue: (2, 0, 0) becomes (1, 0, 0), and (1,
    // 1, 1) becomes about 0.577 in each channel.
    if (fLength > 1.0f)
        light = light * (1.0f / fLength);
    else if (fLength <= kEpsilon)
        light = OvVector3();

    // The material is drawn without depth test from a copy of the frame, so the
    // shared material (perhaps the manager's default) keeps its depth state.
    OvDefMaterialNode* pSource = pDef->GetMaterial();
    OvMaterialManager* pMaterials = OvMaterialManager::Get();
    if (!pSource && pMaterials)
        pSource = pMaterials->GetDefaultMaterial();
    OvDefMaterialNode* pMaterial = pMaterials ? pMaterials->TakePooledMaterial() : nullptr;
    // With no pooled material the source is drawn directly; with no source the pooled one is used
    // as it came.
    if (pMaterial && pSource)
        pSource->CopyTo(pMaterial);
    else if (!pMaterial)
        pMaterial = pSource;
    // The comparison protects the shared source: its state is left alone when it had to stand in
    // for a pooled copy.
    if (pMaterial && pMaterial != pSource)
        pMaterial->m_BasicState_m_uiState &= ~(OV_MS_DEPTH_WRITE | OV_MS_DEPTH);

    // Four vertices for each quad and two between neighbours: one element needs 4, two need 10 and
    // 500 need 2998, which fits the 16-bit counts below.
    const uint32_t n = 6 * uiCount - 2;
    // The strip lies on the prim manager's virtual screen (1000 units, origin
    // top left, y down) untransformed; its other users get their mapping back.
    const OvMatrix44 savedTransform = *pPrims->GetTransform();
    const bool bWasScreen = pPrims->IsScreenSpace();
    pPrims->SetTransform(OvMatrix44::Identity);
    pPrims->SetScreenSpace(true);
    // Puts the state back from its destructor, so the early return after a failed AddPrims
    // restores it as well as the normal end does.
    struct Restore
    {
        OvPrimManager* m_pPrims;
        OvMatrix44 m_Transform;
        bool m_bScreen;
        ~Restore()
        {
            m_pPrims->SetScreenSpace(m_bScreen);
            m_pPrims->SetTransform(m_Transform);
        }
    } restore{pPrims, savedTransform, bWasScreen};
    OvPrimHandle handle;
    if (!pPrims->AddPrims(pMaterial, OV_PRIM_TRIANGLE_STRIP, uint16_t(n), uint16_t(n), &handle, OV_LENS_FLARE_LIST))
        return;
    OvVector3* pPositions = handle.GetPositions();
    uint32_t* pColours = handle.GetColours();
    float* pfUv = handle.GetUvs(0);
    uint16_t* pIndices = handle.GetIndices();
    uint32_t k = 0;
    auto Emit = [&](float x, float y, float u, float w, uint32_t uiColour) {
        pPositions[k] = OvVector3(x, y, 0.0f);
        pColours[k] = uiColour;
        pfUv[2 * k] = u;
        pfUv[2 * k + 1] = w;
        // Indices are offset by the handle's first vertex, while k counts only this strip's own
        // vertices from 0.
        pIndices[k] = uint16_t(handle.m_uiFirstVertex + k);
        ++k;
    };
    // A lone element is not treated as the origin flare and is placed by its Position instead.
    const bool bOrigin = pDef->OriginFlare && uiCount >= 2;
    ForEachElement(pDef, [&](const OvDefSfxFlare& e, uint32_t j) {
        float fSize = FlareScaleMultiplier * e.Scale;
        if (e.AngleScale)
            fSize *= fAngleScale;
        if (e.IntensityScale)
            fSize *= fIntensity;
        // Applied after every multiplier, so MinScale is a floor on the final size, not on Scale.
        fSize = std::max(fSize, e.MinScale);
        // Blends from 1 towards VerticalScaleMult as fAngleScale falls: at 0.6 with a multiplier
        // of 3 the factor is 0.6 + 0.4 * 3 = 1.8.
        const float fStretch = fSize * (fAngleScale + (1.0f - fAngleScale) * e.VerticalScaleMult);
        const float fSecond = e.VerticalStretch ? fStretch : fSize;
        float ax, ay, bx, by;
        if (e.ScreenJustify)
        {
            ax = fSize, ay = 0.0f, bx = 0.0f, by = fSecond;
        }
        else
        {
            // The first axis is perpendicular to the line through the centre and the second runs
            // along it, so VerticalStretch draws the quad out along that line.
            ax = fSize * ty, ay = -fSize * tx, bx = fSecond * tx, by = fSecond * ty;
        }
        // With the source at (750, 250) and a stretch multiplier of 1, Position -1 lands on the
        // source, 0.5 on (375, 625) and 1 on (250, 750).
        const float fPlace = pDef->AngleStretchMultiplier * e.Position * fDist;
        float cx = kCentre + tx * fPlace, cy = kCentre + ty * fPlace;
        // The first element sits on the source itself as an upright square, whatever its Position,
        // ScreenJustify and VerticalStretch say.
        if (j == 0 && bOrigin)
        {
            ax = fSize, ay = 0.0f, bx = 0.0f, by = fSize;
            cx = sx, cy = sy;
        }
        const float afColour[4] = {std::min(light.x * e.Colour.r, 1.0f), std::min(light.y * e.Colour.g, 1.0f),
                                   std::min(light.z * e.Colour.b, 1.0f), e.Colour.a * fFade};
        const uint32_t uiColour = OvFxColour(afColour).GetWord();
        // The 1000 units span both the width and the height of the window, so the y offsets are
        // scaled by the aspect to keep the quads in proportion.
        const float q0x = cx + ax + bx, q0y = cy + (ay + by) * fAspect;
        const float q1x = cx - ax + bx, q1y = cy + (-ay + by) * fAspect;
        const float q2x = cx + ax - bx, q2y = cy + (ay - by) * fAspect;
        const float q3x = cx - ax - bx, q3y = cy + (-ay - by) * fAspect;
        // Repeating the previous quad's last corner and this one's first joins the two by
        // triangles of no area. Quad j then starts at vertex 6 * j, an even number, so each quad
        // has the same winding.
        if (j > 0)
            Emit(q0x, q0y, e.UVRight, e.UVBottom, uiColour);
        Emit(q0x, q0y, e.UVRight, e.UVBottom, uiColour);
        Emit(q1x, q1y, e.UVLeft, e.UVBottom, uiColour);
        Emit(q2x, q2y, e.UVRight, e.UVTop, uiColour);
        Emit(q3x, q3y, e.UVLeft, e.UVTop, uiColour);
        if (j + 1 < uiCount)
            Emit(q3x, q3y, e.UVLeft, e.UVTop, uiColour);
    });
    // A strip of n vertices holds n - 2 triangles; for two elements that is 8, of which 4 are the
    // empty ones between the quads.
    pPrims->CommitPrims(handle, n, n - 2, -1);
}
