/*
 * Turns a stored chunk record into a projector definition, the definition into placed instances,
 * and an instance into the matrices that project from its position. ReadStoredSettings feeds
 * CreateDefNode, CreateInstance follows, and CreateRuntimeData takes sizes, material and texture
 * from the definition's resource. Render reads the definition afresh on each call, so a changed
 * angle or near distance shows at the next one. The camera made in the constructor mirrors the
 * matrices; after DeleteRuntimeData it is gone, but Render still computes the matrix fields.
 */
#include "render/light/OvShadowProjectorNodes.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvChunkHeaderRecord.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "render/OvResEntity.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/light/OvDefShadowHeaderRecord.h"
#include "render/light/OvShadowManager.h"
#include "runtime/OvDefImage.h"
#include "world/OvSgCameraNode.h"

// Holds the address of the manager's instance pointer, not its value, so the record can be built
// during static initialisation, before a manager exists.
OV_RTTI OvDefShadowProjectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefShadowProjectorNode", &OvDefEntityNode::s_Rtti,
                                         OvMakeClassId("OSHD"), 0, OV_DEF_SHADOW_HEADER_STORED_SIZE,
                                         &OvShadowManager::s_pInstance, &OvNewObject<OvDefShadowProjectorNode>);
OV_RTTI OvDefShadowHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefShadowHeader", &OvChunkHeaderBase::s_Rtti,
                                  OvMakeClassId("OSHH"), 0, OV_DEF_SHADOW_HEADER_STORED_SIZE,
                                  &OvShadowManager::s_pInstance, &OvNewObject<OvDefShadowHeader>);

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kTinySquared = 1.4210855e-14f;
constexpr uint32_t kWhiteEntries = 6;

const bool g_bShadowHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefShadowHeader::s_Rtti, &OvReadShadowHeaderRecord), true);

// The field is cleared before the release, so code run by a final release finds null there and not
// a dying node. Relies on Release accepting null, because the destructor also passes fields that
// may not have been filled.
template <class T>
void ReleaseField(T*& rpNode)
{
    T* p = rpNode;
    rpNode = nullptr;
    OvNodeBase::Release(p);
}

// The distance of two four-float vertices, 0 when tiny.
float VertexDistance(const std::vector<uint8_t>& rPositions, uint32_t a, uint32_t b)
{
    constexpr size_t kStride = 4 * sizeof(float);
    // The higher index decides the bytes needed: vertices 0 and 2 need 3 * 16 = 48, and a shorter
    // stream yields 0 instead of a read past its end.
    if (rPositions.size() < (size_t(a > b ? a : b) + 1) * kStride)
        return 0.0f;
    float afA[4];
    float afB[4];
    std::memcpy(afA, rPositions.data() + a * kStride, kStride);
    std::memcpy(afB, rPositions.data() + b * kStride, kStride);
    const float dx = afA[0] - afB[0];
    const float dy = afA[1] - afB[1];
    const float dz = afA[2] - afB[2];
    const float fSquared = dx * dx + dy * dy + dz * dz;
    return fSquared < kTinySquared ? 0.0f : std::sqrt(fSquared);
}

// Searches sections in order and each section's packets in list order, passing over materials of
// another type. The pointer is borrowed, so a caller that keeps it must add a reference.
OvDefMaterialNode* FirstMeshMaterial(OvResEntityBase& rResource)
{
    for (uint32_t i = 0; i < rResource.GetSectionCount(); ++i)
        for (OvEntityPacket* p = rResource.GetSection(i)->m_pFirstPacket; p; p = p->m_pNext)
            if (auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(p->m_pMaterial))
                return pMaterial;
    return nullptr;
}
}  // namespace

OvMatrix44 OvShadowTextureBias()
{
    // Relies on the default-constructed matrix being identity, so that z and w pass through. The
    // half offsets sit in row 2 and scale with z: (0, 0, 10, 10) becomes (5, 5, 10, 10), or 0.5,
    // 0.5 after division by w.
    OvMatrix44 bias;
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[2][0] = 0.5f;
    bias.m[2][1] = 0.5f;
    return bias;
}

// --- Definition and chunk -------------------------------------------------------------

OvSgNode* OvDefShadowProjectorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                   int bWithChildren)
{
    auto* pProjector = new OvSgShadowProjectorNode;
    Instantiate(pProjector, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pProjector, m_iAnimatorControlChannelIndex);
    pProjector->AddRef();
    return pProjector;
}

bool OvReadShadowHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                              OvImageCheck& rCheck)
{
    return OvReadSizedChunkRecord(pObject, block, uiOffset, rCheck, "shadow projector chunk", OV_DEF_SHADOW_HEADER_STORED_SIZE,
                                  &OvDefShadowHeader::ReadStoredSettings);
}

OvDefShadowHeader::OvDefShadowHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiObjectSize = OV_DEF_SHADOW_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefShadowProjectorNode::s_Rtti.GetClassId();
}

void OvDefShadowHeader::ReadStoredSettings(const OvDefShadowHeaderRecord& r)
{
    m_uiTransformFlags = r.m_uiTransformFlags;
    std::memcpy(&m_LocalToWorld.m[0][0], r.m_afLocalMatrix, sizeof(r.m_afLocalMatrix));
    m_iAnimatorChannel = r.m_iAnimatorChannel;
    // CreateDefNode unpacks this array by index, so the order must change in both places together.
    m_afProjection[0] = r.m_fHorizFov;
    m_afProjection[1] = r.m_fVertFov;
    m_afProjection[2] = r.m_fNear;
    m_afProjection[3] = r.m_fFar;
    m_Lod.m_iIndex = r.m_iLodIndex;
    for (int i = 0; i < 4; ++i)
        m_Lod.m_afDistances[i] = r.m_afLodDistances[i];
    m_Lod.m_uiWord = r.m_uiLodWord;
}

OvDefNode* OvDefShadowHeader::CreateDefNode()
{
    auto* pDef = new OvDefShadowProjectorNode;
    CopyFlagsKeepingLifeState(pDef);
    NameListAndBind(pDef, OvShadowManager::Get());
    pDef->m_uiOvDefTransformFlags = m_uiTransformFlags;
    pDef->m_LocalToWorld = m_LocalToWorld;
    pDef->m_iAnimatorControlChannelIndex = m_iAnimatorChannel;
    pDef->m_fHorizFov = m_afProjection[0];
    pDef->m_fVertFov = m_afProjection[1];
    pDef->m_fNear = m_afProjection[2];
    pDef->m_fFar = m_afProjection[3];
    pDef->m_Lod = m_Lod;
    return pDef;
}

// --- Instance -------------------------------------------------------------------------

OvSgShadowProjectorNode::OvSgShadowProjectorNode()
{
    m_pCamera = new OvSgCameraNode;
    m_pCamera->AddRef();
}

OvSgShadowProjectorNode::~OvSgShadowProjectorNode()
{
    ReleaseField(m_pMaterial);
    ReleaseField(m_pTexture);
    ReleaseField(m_pCamera);
}

int OvSgShadowProjectorNode::CreateRuntimeData()
{
    OvDefEntityNode* pDef = GetEntityDefinition();
    OvResEntityBase* pResource = pDef ? pDef->GetResource() : nullptr;
    if (!pResource)
        return 1;
    if (auto* pMesh = dynamic_cast<OvResEntity*>(pResource))
    {
        if (pMesh->GetPositionStreamCount() > 0)
        {
            const std::vector<uint8_t>& rPositions = pMesh->m_aStreams[OV_STREAMS_POSITION][0];
            m_fQuadWidth = VertexDistance(rPositions, 0, 2);
            m_fQuadHeight = VertexDistance(rPositions, 1, 2);
        }
        if (pMesh->GetPositionStreamCount() > 1)
        {
            const std::vector<uint8_t>& rSecond = pMesh->m_aStreams[OV_STREAMS_POSITION][1];
            std::memcpy(m_auiFirstStreamEntry, rSecond.data(),
                        rSecond.size() < sizeof(m_auiFirstStreamEntry) ? rSecond.size() : sizeof(m_auiFirstStreamEntry));
        }
        if (pMesh->GetColourStreamCount() > 0)
        {
            // This rewrites the resource's own stream, so other users of the same resource get the
            // white too. Six entries of four bytes make 24; a 16-byte stream gets 16. The upload
            // follows because the memset touches the CPU copy alone.
            std::vector<uint8_t>& rColours = pMesh->m_aStreams[OV_STREAMS_COLOUR][0];
            const size_t uiBytes = rColours.size() < kWhiteEntries * 4 ? rColours.size() : kWhiteEntries * 4;
            std::memset(rColours.data(), 0xFF, uiBytes);
            pMesh->UploadGeometry();
        }
    }
    if (OvDefMaterialNode* pMaterial = FirstMeshMaterial(*pResource))
    {
        // Adding the new reference before dropping the old one keeps the node alive when a
        // repeated call finds the same material; the texture below follows the same order.
        pMaterial->AddRef();
        ReleaseField(m_pMaterial);
        m_pMaterial = pMaterial;
        if (OvDefTextureNode* pTexture = pMaterial->GetStageTexture(0))
        {
            pTexture->AddRef();
            ReleaseField(m_pTexture);
            m_pTexture = pTexture;
        }
    }
    return 1;
}

void OvSgShadowProjectorNode::DeleteRuntimeData()
{
    ReleaseField(m_pCamera);
    OvSgEntityNode::DeleteRuntimeData();
}

void OvSgShadowProjectorNode::Render()
{
    const OvMatrix44 world = WorldMatrix();
    const auto* pDef = dynamic_cast<const OvDefShadowProjectorNode*>(GetDefinition());
    // Angles are held in radians here and default to 90 degrees. The mode is consulted just when
    // there is no definition.
    float h = 1.5707964f;
    float v = 1.5707964f;
    float fNear = 0.01f;
    if (pDef)
    {
        h = pDef->m_fHorizFov * kDegreesToRadians;
        v = pDef->m_fVertFov * kDegreesToRadians;
        fNear = pDef->m_fNear;
    }
    else if (m_iMode == 1)
    {
        h = v = 0.38397244f;
    }
    if (m_pCamera)
    {
        m_pCamera->SetHorizFov(h * kRadiansToDegrees);
        m_pCamera->SetVertFov(v * kRadiansToDegrees);
        m_pCamera->SetNearZ(fNear);
    }
    if (h > 0.0f && v > 0.0f)
    {
        // Row-vector perspective with w taken from view z. An angle of 90 degrees gives a scale of
        // 1, 22 degrees about 5.14. The 1000 is twice OV_SHADOW_PROJECTOR_FAR and must change with
        // it; the two depth terms then put the near plane at -1 and the far plane at 1.
        std::memset(m_Projection.m, 0, sizeof(m_Projection.m));
        m_Projection.m[0][0] = 1.0f / std::tan(0.5f * h);
        m_Projection.m[1][1] = -1.0f / std::tan(0.5f * v);
        m_Projection.m[2][2] = (OV_SHADOW_PROJECTOR_FAR + fNear) / (OV_SHADOW_PROJECTOR_FAR - fNear);
        m_Projection.m[2][3] = 1.0f;
        m_Projection.m[3][2] = -1000.0f * fNear / (OV_SHADOW_PROJECTOR_FAR - fNear);
    }
    const OvVector3 eye = world.GetRow(3);
    OvMatrix44 view;
    // World row 3 is the position, row 2 the viewing direction and row 1, negated, the up vector.
    // This runs even when the angles were rejected, so the view stays current beside the older
    // projection.
    BuildLookAtMatrix(view, eye, eye + world.GetRow(2), world.GetRow(1) * -1.0f);
    m_ViewProjection = view * m_Projection;
    m_ProjectionCopy = m_Projection;
    m_ViewCopy = view;
    m_TextureMatrix = m_ViewProjection * OvShadowTextureBias();
    if (!m_pCamera)
        return;
    OvSgCameraNode& c = *m_pCamera;
    c.m_View = view;
    c.m_Projection = m_Projection;
    c.m_ViewProjection = m_ViewProjection;
    // The camera's world matrix is the inverse of the view. The projection is marked clean after
    // the lens setters have run, because a rebuild from the lens could lose the negated vertical
    // scale and the fixed far distance.
    OvSgTransformNode::AffineInverse(view, c.WorldMatrix());
    c.m_uiExtFlags |= Bnf_WorldChanged;
    c.m_bProjectionDirty = 0;
}
