/*
 * Turns the definition's settings into a sheet of ballistic arcs and keeps it moving by rewriting
 * one dynamic mesh. BuildStrips sizes the arcs and the random control ring, then has CreateEntity
 * make a definition, a resource and streams for exactly that many strips and points, and hangs an
 * instance of it under the fountain. Each Update drifts the controls, lets InterpolateControls
 * spread them over the arcs, computes points, normals and bounds, and ends in BuildGeometry, which
 * fills the streams and uploads them. The strip and point counts tie these steps together:
 * BuildGeometry writes nothing when they differ from those the entity was built for.
 * ReleaseRuntimeData undoes it all, and the next BuildStrips starts afresh.
 */
#include "fx/world/OvSgSfxFountain.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvBoundingBox.h"
#include "core/OvClassId.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "logic/OvDefRampContainers.h"
#include "render/OvDefEntityNode.h"
#include "render/OvDefRuntimeEntityNode.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvMaterialManager.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefSfxFountain::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxFountain", &OvDefTransformNode::s_Rtti,
                                 OvMakeClassId("OXFT"), 0, sizeof(OvDefSfxFountain), &OvSfxManager::s_pInstance,
                                 &OvNewObject<OvDefSfxFountain>);
OV_RTTI OvSgSfxFountain::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxFountain", &OvSgTransformNode::s_Rtti,
                                OvMakeClassId("OXFt"), 0, sizeof(OvSgSfxFountain), &OvSfxManager::s_pInstance,
                                &OvNewObject<OvSgSfxFountain>);

namespace
{
// Pi / 180: the settings and strips hold degrees, the sine and cosine calls need radians.
constexpr float kDegrees = 0.017453292f;
// Start value of an inverted box: the minimum begins at +1,000,000 and the maximum at -1,000,000,
// so the first point passed to Extend becomes both corners. This holds for coordinates within that
// range.
constexpr float kEmpty = 1000000.0f;
// Entity definition render flags: cleared and set.
constexpr uint32_t kRenderFlagsClear = 0x100u | 0x20u | 0x4u | 0x2u;
// Shares no bit with the mask of cleared flags, so the clear and the set in CreateEntity cannot
// undo each other. A flag moved from one mask to the other has to leave the first.
constexpr uint32_t kRenderFlagsSet = 0x80u | 0x40u | 0x10u | 0x8u | 0x2000u | 0x1u;
constexpr uint32_t kBaseFlagsClear = 0x4000000u;
// The section's queue bits 5..12 (the field masked with 0x1FE0 is 0x3E0).
constexpr uint16_t kSectionBitsMask = 0x1FE0u;
// Shifted down by 5 the field reads 31: bits 5 to 9 are set and bits 10 to 12 end up cleared.
constexpr uint16_t kSectionBits = 0x3E0u;

// Whether the text holds the word, case ignored.
bool ContainsNoCase(const char* pcText, const char* pcWord)
{
    // Only the text is lowered, so the word must be passed in lower case. The loop tests i +
    // uiWord rather than uiText - uiWord because the unsigned difference would wrap when the word
    // is longer than the text; as written, such a text just returns false.
    const size_t uiText = std::strlen(pcText), uiWord = std::strlen(pcWord);
    for (size_t i = 0; i + uiWord <= uiText; ++i)
    {
        size_t j = 0;
        while (j < uiWord && std::tolower(static_cast<unsigned char>(pcText[i + j])) == pcWord[j])
            ++j;
        if (j == uiWord)
            return true;
    }
    return false;
}

OvVector3 NormaliseLong(const OvVector3& v)
{
    return OvFxNormalise(v);
}

void Extend(OvVector3& rMin, OvVector3& rMax, const OvVector3& p)
{
    rMin = OvVector3(std::min(rMin.x, p.x), std::min(rMin.y, p.y), std::min(rMin.z, p.z));
    rMax = OvVector3(std::max(rMax.x, p.x), std::max(rMax.y, p.y), std::max(rMax.z, p.z));
}

template <class T>
T* StreamOf(OvResEntity* pResource, uint32_t uiKind)
{
    // Gives a pointer into the first stream's own storage, not a copy, so writes through it land
    // in what UploadGeometry sends. A kind without streams gives null, which the caller must test.
    auto& rStreams = pResource->m_aStreams[uiKind];
    return rStreams.empty() ? nullptr : reinterpret_cast<T*>(rStreams[0].data());
}
}  // namespace

// --- Definition ---------------------------------------------------------------------------

OvDefSfxFountain::~OvDefSfxFountain()
{
    OvSetCountedLink(m_pColourRamp, static_cast<OvDefRampMultiPointVector4*>(nullptr));
    OvSetCountedLink(m_pMaterial, static_cast<OvDefMaterialNode*>(nullptr));
}

void OvDefSfxFountain::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icons are set before the root is tested, so a call without a root still gives the class
    // its icons.
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "NumStrips", ATTR_TYPE_U32, &NumStrips);
    OvFxDeclare(pRoot, "NumPoints", ATTR_TYPE_U32, &NumPoints);
    OvFxDeclare(pRoot, "GroundRelaitve", 0x405u, &GroundRelaitve);
    OvFxDeclare(pRoot, "GroundY", ATTR_TYPE_F32, &GroundY);
    OvFxDeclare(pRoot, "StartTime", ATTR_TYPE_F32, &StartTime);
    OvFxDeclare(pRoot, "VelMin", ATTR_TYPE_F32, &VelMin);
    OvFxDeclare(pRoot, "VelMax", ATTR_TYPE_F32, &VelMax);
    OvFxDeclare(pRoot, "ElevMin", ATTR_TYPE_F32, &ElevMin);
    OvFxDeclare(pRoot, "ElevMax", ATTR_TYPE_F32, &ElevMax);
    OvFxDeclare(pRoot, "RandMul", ATTR_TYPE_F32, &RandMul);
    OvFxDeclare(pRoot, "ScalerU", ATTR_TYPE_F32, &ScalerU);
    OvFxDeclare(pRoot, "ScalerV", ATTR_TYPE_F32, &ScalerV);
    OvFxDeclare(pRoot, "SpeedU", ATTR_TYPE_F32, &SpeedU);
    OvFxDeclare(pRoot, "SpeedV", ATTR_TYPE_F32, &SpeedV);
    OvFxDeclare(pRoot, "Col", 0x511u, &Col);
    // Points into Col, so the alpha can be edited as an attribute of its own while the colour
    // stays one value. The control count is not declared here and keeps its default of 6 unless
    // code changes it.
    OvFxDeclare(pRoot, "ColAlpha", 0x10007u, &Col.a);
    OvFxDeclare(pRoot, "StrMaterialUid", ATTR_TYPE_STRING, &StrMaterialUid);
    OvFxDeclare(pRoot, "m_fThickness", ATTR_TYPE_F32, &m_fThickness);
    OvFxDeclare(pRoot, "m_uiAlphaMode", ATTR_TYPE_U32, &m_uiAlphaMode);
    OvFxDeclare(pRoot, "m_uiScaleMode", ATTR_TYPE_U32, &m_uiScaleMode);
    OvFxDeclare(pRoot, "StripWidthMin", ATTR_TYPE_F32, &StripWidthMin);
    OvFxDeclare(pRoot, "StripWidthMax", ATTR_TYPE_F32, &StripWidthMax);
}

OvSgNode* OvDefSfxFountain::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pFountain = new OvSgSfxFountain;
    Instantiate(pFountain, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pFountain, m_iAnimatorControlChannelIndex);
    // This reference is for the caller, who has to release it.
    pFountain->AddRef();
    return pFountain;
}

int OvDefSfxFountain::Reset(OvMessage* pMessage)
{
    // The child is held while it is examined, and its sibling is read before the release, since
    // the release may be the last one. When several ramps match, the last child wins; when none
    // does, the ramp already linked stays.
    for (OvDefNode* pChild = GetFirstChildDef(); pChild;)
    {
        pChild->AddRef();
        PickColourRamp(pChild);
        OvDefNode* pNext = pChild->GetNextSiblingDef();
        OvNodeBase::Release(pChild);
        pChild = pNext;
    }
    m_uiBaseFlags |= Bnf_ResetPending;
    return 1;
}

void OvDefSfxFountain::AttachNode(OvNodeBase* pNode)
{
    PickColourRamp(pNode);
    OvFxLinkMaterial(pNode, m_pMaterial, StrMaterialUid);
}

void OvDefSfxFountain::PickColourRamp(OvNodeBase* pNode)
{
    auto* pRamp = dynamic_cast<OvDefRampMultiPointVector4*>(pNode);
    if (!pRamp)
        return;
    const char* pcName = pRamp->GetNameOrDefault();
    if (ContainsNoCase(pcName, "colour") || ContainsNoCase(pcName, "color"))
        OvSetCountedLink(m_pColourRamp, pRamp);
}

OvDefMaterialNode* OvDefSfxFountain::GetMaterial()
{
    if (m_pMaterial)
        return m_pMaterial;
    if (!StrMaterialUid.IsEmpty())
    {
        // BuildGeometry asks for the material every frame, so a failed search must not be
        // repeated: emptying the name makes later calls return null at once.
        m_pMaterial = OvFindMaterialByName(StrMaterialUid.GetCString());   // the search's reference is kept
        if (!m_pMaterial)
            StrMaterialUid.AssignCString("");
    }
    return m_pMaterial;
}

// --- Instance -----------------------------------------------------------------------------

OvSgSfxFountain::~OvSgSfxFountain()
{
    OvSetCountedLink(m_pEntityDef, static_cast<OvDefRuntimeEntityNode*>(nullptr));
    OvSetCountedLink(m_pEntityInstance, static_cast<OvSgNode*>(nullptr));
    OvSetCountedLink(m_pResource, static_cast<OvResEntity*>(nullptr));
}

void OvSgSfxFountain::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
}

OvDefSfxFountain* OvSgSfxFountain::GetFountainDefinition() const
{
    return dynamic_cast<OvDefSfxFountain*>(GetDefinition());
}

void OvSgSfxFountain::DeleteRuntimeData()
{
    // Runs before the base class's teardown so that the mesh instance leaves the tree while the
    // fountain is still whole.
    ReleaseRuntimeData();
    OvSgTransformNode::DeleteRuntimeData();
}

int OvSgSfxFountain::CreateRuntimeData()
{
    OvSgTransformNode::CreateRuntimeData();
    BuildStrips();
    return 1;
}

int OvSgSfxFountain::Reset(OvMessage* pMessage)
{
    ReleaseRuntimeData();
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgSfxFountain::ReleaseRuntimeData()
{
    m_Strips.clear();
    if (m_pEntityInstance)
    {
        // The counted link keeps the instance alive during its removal from the tree, so the link
        // is cleared only afterwards.
        m_pEntityInstance->RemoveFromTree(1, 1);
        OvSetCountedLink(m_pEntityInstance, static_cast<OvSgNode*>(nullptr));
    }
    OvSetCountedLink(m_pEntityDef, static_cast<OvDefRuntimeEntityNode*>(nullptr));
    OvSetCountedLink(m_pResource, static_cast<OvResEntity*>(nullptr));
    m_ElevationControls.clear();
    m_SpeedControls.clear();
    // Zero matches no buildable mesh, so BuildGeometry cannot take old counts for valid ones. The
    // scroll offsets are left alone, and the texture carries on from where it was after a rebuild.
    m_uiBuiltPoints = 0;
    m_uiBuiltStrips = 0;
}

uint32_t OvSgSfxFountain::UsableStrips(uint32_t uiStrips, uint32_t uiPoints)
{
    if (uiPoints < 2 || uiStrips < 1)
        return 0;
    // Each arc costs two vertices per point, because every band has its own copy of both its
    // edges. With 16 points that is 32 vertices a strip, so at most 65534 / 32 = 2047 strips;
    // above 32,767 points not even one fits and the result is 0. The 64-bit product keeps a huge
    // point count from wrapping.
    return uint32_t(std::min<uint64_t>(uiStrips, OV_FOUNTAIN_MAX_VERTICES / (2ull * uiPoints)));
}

void OvSgSfxFountain::InterpolateControls()
{
    const OvDefSfxFountain* pDef = GetFountainDefinition();
    const uint32_t m = uint32_t(std::min(m_ElevationControls.size(), m_SpeedControls.size()));
    const uint32_t n = uint32_t(m_Strips.size());
    if (!pDef || m == 0 || n == 0)
        return;
    // Controls per strip, m / n. With 6 controls and 12 strips it is 0.5, so strip 3 sits at s =
    // 1.5, halfway between controls 1 and 2.
    const float fRatio = (1.0f / float(n)) / (1.0f / float(m));
    for (uint32_t i = 0; i < n; ++i)
    {
        const float s = fRatio * float(i);
        // s stays below m in exact arithmetic; the limit covers a product rounded up to m, which
        // would index past the last control.
        const uint32_t k = std::min(uint32_t(std::floor(s)), m - 1);
        const float t = s - float(k);
        const float h = 1.0f - t;
        // The controls form a ring: strip 11 of 12 with 6 controls has s = 5.5 and blends control
        // 5 with control 0, so the sheet has no jump where it closes.
        const uint32_t uiNext = k + 1 <= m - 1 ? k + 1 : 0;
        // The two weights add up to 1, and w1 equals 3t^2 - 2t^3. The blend therefore levels out
        // at every control instead of showing a kink there, and at t = 0.5 both weights are 0.5.
        const float w0 = h * h * h + 3.0f * h * h * t;
        const float w1 = 3.0f * t * t * h + t * t * t;
        const float fElevation = m_ElevationControls[k] * w0 + m_ElevationControls[uiNext] * w1;
        const float fSpeed = m_SpeedControls[k] * w0 + m_SpeedControls[uiNext] * w1;
        // The blend of two values in 0..1 stays in 0..1, so the result stays between the limits:
        // 0.25 with limits 40 and 50 gives 42.5 degrees.
        m_Strips[i].m_fElevation = pDef->ElevMin + (pDef->ElevMax - pDef->ElevMin) * fElevation;
        m_Strips[i].m_fSpeed = pDef->VelMin + (pDef->VelMax - pDef->VelMin) * fSpeed;
    }
}

void OvSgSfxFountain::BuildStrips()
{
    OvDefSfxFountain* pDef = GetFountainDefinition();
    if (!pDef)
        return;
    // Held until the end of the function, so the definition outlives the creation of the entity
    // and its instance.
    pDef->AddRef();
    // Fewer than two points or no strip build nothing; a mesh past 65,534
    // vertices loses strips.
    const uint32_t uiPoints = pDef->NumPoints;
    const uint32_t uiStrips = UsableStrips(pDef->NumStrips, uiPoints);
    m_Strips.resize(uiStrips);
    m_ElevationControls.assign(pDef->m_uiControlCount, 0.0f);
    m_SpeedControls.assign(pDef->m_uiControlCount, 0.0f);
    for (uint32_t j = 0; j < pDef->m_uiControlCount; ++j)
    {
        // Elevation and speed draw in turn from the engine's generator. Changing this order or the
        // number of draws changes the values that later users of the generator receive.
        m_ElevationControls[j] = OvFxEngineUnitFloat();
        m_SpeedControls[j] = OvFxEngineUnitFloat();
    }
    for (Strip& rStrip : m_Strips)
    {
        rStrip.m_Points.assign(uiPoints, OvVector3());
        rStrip.m_Normals.assign(uiPoints, OvVector3());
        rStrip.m_uiPointCount = uiPoints;
    }
    // Needs the strips and controls sized above. An existing entity is kept below, so a repeated
    // call renews the controls but not the mesh's streams.
    InterpolateControls();
    if (!m_pEntityDef && uiStrips > 0)
    {
        if (OvDefRuntimeEntityNode* pEntity = CreateEntity())
        {
            OvNodeBase::Release(pEntity);   // the fountain keeps its own reference
            // An instance left from an earlier entity definition would go on showing the old mesh,
            // so it leaves the tree before the new one takes its place.
            if (m_pEntityInstance)
            {
                m_pEntityInstance->RemoveFromTree(1, 1);
                OvSetCountedLink(m_pEntityInstance, static_cast<OvSgNode*>(nullptr));
            }
            m_pEntityInstance = m_pEntityDef->CreateInstance(0, m_pEntityDef->GetName(), this, 0);
            // The fountain makes its mesh again after every reset, so the mesh never
            // goes back under a saved parent; a counted one would be the fountain,
            // which would then keep itself, the mesh and its own parents alive
            // after its act let it go.
            if (auto* pMesh = dynamic_cast<OvSgTransformNode*>(m_pEntityInstance))
                OvSetCountedLink(pMesh->m_pSavedParent, static_cast<OvSgNode*>(nullptr));
            // The window classes the entity is drawn in follow its definition, as
            // for a loaded entity.
            if (auto* pInstance = dynamic_cast<OvSgEntityNode*>(m_pEntityInstance))
                pInstance->m_uiRenderFlags = m_pEntityDef->InstanceRenderFlags(pInstance->m_uiRenderFlags);
        }
    }
    OvNodeBase::Release(pDef);
}

OvDefRuntimeEntityNode* OvSgSfxFountain::CreateEntity()
{
    OvDefSfxFountain* pDef = GetFountainDefinition();
    OvEntityManager* pEntities = OvEntityManager::Get();
    if (!pDef || !pEntities)
        return nullptr;
    const uint32_t b = pDef->NumPoints;
    // The same reduction as in BuildStrips, so the streams made here fit the strips sized there.
    const uint32_t n = UsableStrips(pDef->NumStrips, b);
    if (n == 0)
        return nullptr;
    OvSetCountedLink(m_pEntityDef, static_cast<OvDefRuntimeEntityNode*>(nullptr));
    OvDefEntityNode* pMade = pEntities->CreateRuntimeEntity(0, 0);
    auto* pEntity = dynamic_cast<OvDefRuntimeEntityNode*>(pMade);
    if (!pEntity)
    {
        // An entity of another class cannot be used here, so the reference received with it is
        // given back.
        OvNodeBase::Release(pMade);
        return nullptr;
    }
    m_pEntityDef = pEntity;   // CreateRuntimeEntity's reference
    pEntity->SetName("OvSgSfxFountain::CreateEntity");
    pEntity->m_uiRenderFlags = (pEntity->m_uiRenderFlags & ~kRenderFlagsClear) | kRenderFlagsSet;
    pEntity->m_uiBaseFlags = (pEntity->m_uiBaseFlags | Bnf_RuntimeLit) & ~kBaseFlagsClear;

    OvSetCountedLink(m_pResource, static_cast<OvResEntity*>(nullptr));
    m_pResource = new OvResEntity;
    m_pResource->AddRef();
    pEntity->SetAssociatedNode(m_pResource);
    OvEntityBox& rBox = *m_pResource->GetBoundsRecord();
    rBox.m_LocalMin = rBox.m_WorldMin = OvVector3(kEmpty, kEmpty, kEmpty);
    rBox.m_LocalMax = rBox.m_WorldMax = OvVector3(-kEmpty, -kEmpty, -kEmpty);

    // Six strips of 16 points give 192 vertices and 6 x 6 x 15 = 540 indices, that is 180
    // triangles.
    const uint32_t uiVertices = 2 * b * n;
    pEntity->SetVertexCount(uiVertices);
    pEntity->SetIndexCount(6 * n * (b - 1));
    pEntity->CreatePositionStreams(1);
    pEntity->CreateNormalStreams(1);
    pEntity->CreateColourStreams(1);
    pEntity->CreateUvStreams(1);
    pEntity->CreateIndexStreams(1);

    OvEntitySection section = OvEntitySection::MakeInitial();
    section.m_uiSubmitFlags = uint16_t((section.m_uiSubmitFlags & ~kSectionBitsMask) | kSectionBits);
    std::vector<OvEntitySection> sections;
    sections.push_back(section);
    m_pResource->SetSections(std::move(sections));
    OvNodeBase* pMaterial = pDef->GetMaterial();
    if (!pMaterial)
    {
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        pMaterial = pMaterials ? pMaterials->GetDefaultMaterial() : nullptr;
    }
    // The vertex limit in UsableStrips also keeps these casts lossless: the triangle count 2n(b -
    // 1) is below the vertex count 2nb, which is at most 65,534. The span is the highest vertex
    // index, 191 for 192 vertices.
    if (OvEntityPacket* pPacket = m_pResource->AddPacket(0, pMaterial, 3, 0, uint16_t(2 * n * (b - 1))))
        pPacket->m_uiVertexSpan = uint16_t(uiVertices - 1);
    m_pResource->m_uiResourceFlags |= 0x1u;
    m_pResource->CreateRuntimeData();
    m_uiBuiltPoints = b;
    m_uiBuiltStrips = n;
    // Second reference, for the caller; the first stays with m_pEntityDef.
    pEntity->AddRef();
    return pEntity;
}

void OvSgSfxFountain::Update()
{
    // With the clock frozen the last uploaded mesh stays as it is, and no random numbers are
    // drawn.
    if (OvFxClockFrozen())
        return;
    OvDefSfxFountain* pDef = GetFountainDefinition();
    if (!pDef)
        return;
    const OvVector3 position = WorldMatrix().GetTranslation();
    const uint32_t n = uint32_t(m_Strips.size());
    auto* pEntity = dynamic_cast<OvSgEntityNode*>(m_pEntityInstance);
    OvBoundingBox* pInstanceBox = (m_pEntityDef && pEntity) ? pEntity->GetBounds() : nullptr;
    if (pInstanceBox)
        *pInstanceBox = OvBoundingBox();
    if (m_pEntityDef && m_pResource)
    {
        // The box is inverted again each frame, as Extend can only enlarge it; otherwise it would
        // keep the reach of every earlier arc.
        OvEntityBox& rBox = *m_pResource->GetBoundsRecord();
        rBox.m_LocalMin = rBox.m_WorldMin = OvVector3(kEmpty, kEmpty, kEmpty);
        rBox.m_LocalMax = rBox.m_WorldMax = OvVector3(-kEmpty, -kEmpty, -kEmpty);
    }
    const float dt = GetDeltaTime();
    m_fScrollU += dt * pDef->SpeedU;
    m_fScrollV += dt * pDef->SpeedV;
    for (size_t i = 0; i < m_ElevationControls.size() && i < m_SpeedControls.size(); ++i)
    {
        // A random walk scaled by the frame time: with RandMul 0.1 and a frame of 0.02 s a control
        // moves by at most 0.001. The clamp below keeps InterpolateControls within the configured
        // limits.
        m_ElevationControls[i] += (OvFxEngineUnitFloat() - 0.5f) * pDef->RandMul * dt;
        m_SpeedControls[i] += (OvFxEngineUnitFloat() - 0.5f) * pDef->RandMul * dt;
        m_ElevationControls[i] = std::clamp(m_ElevationControls[i], 0.0f, 1.0f);
        m_SpeedControls[i] = std::clamp(m_SpeedControls[i], 0.0f, 1.0f);
    }
    InterpolateControls();
    for (uint32_t i = 0; i < n; ++i)
    {
        Strip& rStrip = m_Strips[i];
        const uint32_t Q = rStrip.m_uiPointCount;
        // Six strips stand at 0, 60, ... 300 degrees. None stands at 360, as BuildGeometry closes
        // the ring by joining the last strip to the first.
        rStrip.m_fAzimuth = float(i) * 360.0f / float(n);
        rStrip.m_fStartTime = pDef->StartTime;
        // A launch point below the ground plane counts as height 0, which also keeps the root
        // below real. When GroundRelaitve is set the height is not touched, and in a new strip it
        // is 0, so the arc ends level with its launch point.
        if (!pDef->GroundRelaitve)
            rStrip.m_fHeight = std::max(position.y - pDef->GroundY, 0.0f);
        if (Q >= 2 && rStrip.m_Points.size() >= 2)
        {
            const float el = rStrip.m_fElevation * kDegrees;
            const float az = rStrip.m_fAzimuth * kDegrees;
            const float v = rStrip.m_fSpeed;
            const float vy = v * std::sin(el);
            // The later root of vy T - 5 T^2 = -height, the moment the arc meets the ground. With
            // vy = 5 and height 10 the root is sqrt(200 + 25) = 15, so T = 2, and 5 x 2 - 5 x 4 =
            // -10. The factor 0.1 is 1 / OV_FOUNTAIN_GRAVITY and must change with it.
            const float T = (std::sqrt(2.0f * OV_FOUNTAIN_GRAVITY * rStrip.m_fHeight + vy * vy) + vy) * 0.1f;
            // Q points span Q - 1 steps, so the first lies at the start time and the last on the
            // ground; the test for two points keeps the divisor above zero.
            const float fStep = (T - rStrip.m_fStartTime) / float(Q - 1);
            const float fCosEl = std::cos(el), fCosAz = std::cos(az), fSinAz = std::sin(az);
            for (uint32_t j = 0; j < Q && j < rStrip.m_Points.size(); ++j)
            {
                const float t = rStrip.m_fStartTime + float(j) * fStep;
                const float d = v * fCosEl * t;
                rStrip.m_Points[j] = OvVector3(d * fCosAz, vy * t - 0.5f * OV_FOUNTAIN_GRAVITY * t * t, d * fSinAz);
            }
            const uint32_t uiLast = std::min<uint32_t>(Q, uint32_t(rStrip.m_Points.size())) - 1;
            for (uint32_t k = 0; k < uiLast; ++k)
            {
                // The first cross product gives a level vector across the arc, the second a normal
                // at right angles to the flight direction. For level outward flight (1, 0, 0) the
                // side is (0, 0, 1) and the normal (0, 1, 0), so normals face the upper side of
                // the sheet.
                const OvVector3 dir = NormaliseLong(rStrip.m_Points[k + 1] - rStrip.m_Points[k]);
                const OvVector3 side = NormaliseLong(dir.Cross(OvVector3(0.0f, 1.0f, 0.0f)));
                rStrip.m_Normals[k] = NormaliseLong(side.Cross(dir));
            }
            // The last point starts no segment and takes the normal of the one before it, which
            // exists because there are at least two points.
            rStrip.m_Normals[uiLast] = rStrip.m_Normals[uiLast - 1];
        }
        if (m_pEntityDef)
        {
            for (const OvVector3& rPoint : rStrip.m_Points)
            {
                if (pInstanceBox)
                {
                    // The entity keeps its local pair and derives the world pair
                    // from it when it moves; both are written here.
                    Extend(pInstanceBox->vMin, pInstanceBox->vMax, rPoint);
                    Extend(pInstanceBox->vMin2, pInstanceBox->vMax2, position + rPoint);
                }
                if (m_pResource)
                {
                    OvEntityBox& rBox = *m_pResource->GetBoundsRecord();
                    Extend(rBox.m_LocalMin, rBox.m_LocalMax, rPoint);
                    // The resource's world pair repeats its local pair; the position is added only
                    // in the instance's box.
                    rBox.m_WorldMin = rBox.m_LocalMin;
                    rBox.m_WorldMax = rBox.m_LocalMax;
                }
            }
        }
    }
    // Comes after the loop because each band also reads the next strip, and the last band reads
    // strip 0.
    BuildGeometry();
}

void OvSgSfxFountain::BuildGeometry()
{
    OvDefSfxFountain* pDef = GetFountainDefinition();
    const uint32_t n = uint32_t(m_Strips.size());
    // Three arcs are the fewest that can enclose the axis; this test also keeps n - 1 and b - 1
    // below from being zero.
    if (!m_pEntityDef || !m_pEntityInstance || !m_pResource || !pDef || n < 3 || m_Strips[0].m_Points.size() < 2)
        return;
    // BuildStrips can resize the strips while keeping an existing entity, so these counts may
    // differ from the built ones until a release lets the entity be made again.
    const uint32_t b = uint32_t(m_Strips[0].m_Points.size());
    // Never past the streams the entity was made for.
    if (b != m_uiBuiltPoints || n != m_uiBuiltStrips)
        return;
    OvNodeBase* pMaterial = pDef->GetMaterial();
    if (!pMaterial)
    {
        OvMaterialManager* pMaterials = OvMaterialManager::Get();
        pMaterial = pMaterials ? pMaterials->GetDefaultMaterial() : nullptr;
    }
    std::fill(std::begin(m_pResource->m_aucUnitMap), std::end(m_pResource->m_aucUnitMap), uint8_t(0));
    const uint32_t uiColour = OvFxColour(&pDef->Col.r).GetWord();
    // With six strips and ScalerU 1 the step is 0.2, so the closing band runs from 1.0 to 1.2.
    // Strip 0 thus needs u = 0 in the first band and 1.2 in the last, one reason why bands do not
    // share vertices.
    const float du = pDef->ScalerU / float(n - 1);
    const float dv = pDef->ScalerV / float(b - 1);

    auto* pPositions = StreamOf<OvVector3>(m_pResource, OV_STREAMS_POSITION);
    auto* pNormals = StreamOf<OvVector3>(m_pResource, OV_STREAMS_NORMAL);
    auto* pColours = StreamOf<uint32_t>(m_pResource, OV_STREAMS_COLOUR);
    auto* pfUv = StreamOf<float>(m_pResource, OV_STREAMS_TEXCOORD);
    auto* pIndices = StreamOf<uint16_t>(m_pResource, OV_STREAMS_INDEX);
    if (!pPositions || !pNormals || !pColours || !pfUv || !pIndices)
        return;
    uint32_t v = 0, x = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        const Strip& rCurrent = m_Strips[k];
        const Strip& rNext = m_Strips[(k + 1) % n];
        for (uint32_t j = 0; j < b; ++j)
        {
            // V scrolls by subtraction and U by addition, so equal positive speeds move the two
            // coordinates in opposite senses.
            const float fV = float(j) * dv - m_fScrollV;
            // Even vertices lie on the next strip and odd ones on the current strip; the triangle
            // pattern below relies on this order.
            pPositions[v] = rNext.m_Points[j];
            pNormals[v] = rNext.m_Normals[j];
            pColours[v] = uiColour;
            pfUv[2 * v] = float(k + 1) * du + m_fScrollU;
            pfUv[2 * v + 1] = fV;
            ++v;
            pPositions[v] = rCurrent.m_Points[j];
            pNormals[v] = rCurrent.m_Normals[j];
            pColours[v] = uiColour;
            pfUv[2 * v] = float(k) * du + m_fScrollU;
            pfUv[2 * v + 1] = fV;
            ++v;
        }
        const uint32_t uiBase = k * 2 * b;
        for (uint32_t j = 0; j + 1 < b; ++j)
        {
            // In band 1 with 16 points the base is 32, and the first quad becomes (32, 33, 34) and
            // (33, 35, 34). The shared edge 33-34 is run in opposite directions, so both triangles
            // wind the same way.
            const uint32_t w = uiBase + 2 * j;
            const uint16_t auiTriangles[6] = {uint16_t(w),     uint16_t(w + 1), uint16_t(w + 2),
                                              uint16_t(w + 1), uint16_t(w + 3), uint16_t(w + 2)};
            std::memcpy(pIndices + x, auiTriangles, sizeof(auiTriangles));
            x += 6;
        }
    }
    if (OvEntitySection* pSection = m_pResource->GetSection(0))
        if (OvEntityPacket* pPacket = pSection->m_pFirstPacket)
        {
            // Picks up a material linked after the entity was made, and leaves the packet's link
            // alone in frames where nothing changed.
            if (pPacket->m_pMaterial != pMaterial)
                OvResEntityBase::SetPacketMaterial(*pPacket, pMaterial);
            pPacket->m_uiPrimitiveCount = uint16_t(2 * n * (b - 1));
            pPacket->m_uiVertexSpan = uint16_t(2 * b * n - 1);
        }
    // Last, so that the upload takes the finished streams and packet counts.
    m_pEntityDef->UploadGeometry();
}
