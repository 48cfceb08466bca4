/*
 * Projects a texture into the scene from a placed node, by way of a camera that the node creates.
 * CreateRuntimeData makes the camera and takes the material and texture from the entity's mesh;
 * Update then enters the node into the scene being updated, once, and RegisterForFrame repeats the
 * listing in later updates. Both queue the node with the window manager, and UpdateFrustum turns
 * the node's world matrix into view, projection and texture matrices. A set m_pScene marks a
 * registered node, and OnRemovingFromTree undoes the registration.
 */
#include "render/light/OvSgProjectorNode.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "render/light/OvDefProjectorNode.h"
#include "render/light/OvProjectorManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

OV_RTTI OvSgProjectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgProjectorNode", &OvSgEntityNode::s_Rtti,
                                  OvMakeClassId("OPSN"), 0, 0, &OvProjectorManager::s_pInstance,
                                  &OvNewObject<OvSgProjectorNode>);

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

// The field is emptied before the reference is given back, so nothing reached from the release can
// find the old pointer in it.
template <class T>
void ReleaseField(T*& rpNode)
{
    T* p = rpNode;
    rpNode = nullptr;
    OvNodeBase::Release(p);
}

// The part of a path name after its last '|', '\' or '/'.
const char* LastNameElement(const char* pcName)
{
    // A name without a separator comes back whole, and one that ends in a separator gives an empty
    // string. The result points into pcName and lives only as long as it does.
    const char* pcLast = pcName;
    for (const char* p = pcName; *p; ++p)
        if (*p == '|' || *p == '\\' || *p == '/')
            pcLast = p + 1;
    return pcLast;
}

// The material of the mesh's first packet, in section order.
OvDefMaterialNode* FirstMeshMaterial(OvResEntityBase& rResource)
{
    // Packets whose material is null or of another class are skipped, not treated as the end. No
    // reference is added, so the caller has to take its own.
    for (uint32_t i = 0; i < rResource.GetSectionCount(); ++i)
        for (OvEntityPacket* p = rResource.GetSection(i)->m_pFirstPacket; p; p = p->m_pNext)
            if (auto* pMaterial = dynamic_cast<OvDefMaterialNode*>(p->m_pMaterial))
                return pMaterial;
    return nullptr;
}
}  // namespace

OvSgProjectorNode::~OvSgProjectorNode()
{
    ReleaseField(m_pMaterial);
    ReleaseField(m_pTexture);
    ReleaseField(m_pScene);
    ReleaseField(m_pCamera);
}

int OvSgProjectorNode::CreateRuntimeData()
{
    if (!OvSgTransformNode::CreateRuntimeData())
        return 0;
    if (OvCameraManager* pCameras = OvCameraManager::Get())
    {
        ReleaseField(m_pCamera);
        m_pCamera = pCameras->CreateCamera();
        OvString name;
        // For example, a node named "Hall/Lamps|Spot" gets the camera "OvSgCamera_Spot".
        name.Format("OvSgCamera_%s", GetName() ? LastNameElement(GetName()) : "NoName");
        m_pCamera->SetName(name.GetCString());
    }
    OvDefEntityNode* pDef = GetEntityDefinition();
    if (OvResEntityBase* pResource = pDef ? pDef->GetResource() : nullptr)
    {
        if (auto* pMesh = dynamic_cast<OvResEntity*>(pResource); pMesh && pMesh->GetColourStreamCount() > 0)
        {
            // This writes to the definition's resource, not to a copy kept by this node. The
            // upload has to follow the fill, since the fill changes only the stream's bytes in
            // memory.
            std::vector<uint8_t>& rColours = pMesh->m_aStreams[OV_STREAMS_COLOUR][0];
            std::memset(rColours.data(), 0xFF, rColours.size());
            pMesh->UploadGeometry();
        }
        if (OvDefMaterialNode* pMaterial = FirstMeshMaterial(*pResource))
        {
            // The new reference is taken before the old one is dropped: on a repeated call both
            // may be the same material, and releasing first could destroy it. The texture below
            // follows the same order.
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
    }
    m_TextureMatrix = OvMatrix44::Identity;
    m_bHasTextureMatrix = false;
    return 1;
}

void OvSgProjectorNode::DeleteRuntimeData()
{
    ReleaseField(m_pCamera);
    OvSgEntityNode::DeleteRuntimeData();
}

void OvSgProjectorNode::Update()
{
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    OvSgSceneNode* pScene = pScenes ? pScenes->m_pUpdatingScene : nullptr;
    // A held scene means the node is already registered, so everything below runs once until
    // OnRemovingFromTree clears m_pScene.
    if (m_pScene || (m_uiExtFlags & Bnf_DisableRender) || !(m_uiBaseFlags & Bnf_ActiveRender) || !pScene)
        return;
    // The list stores untyped pointers, so the cast goes through OvNodeBase first; a reader has to
    // cast back to that same type to get a valid address.
    pScene->m_Projectors.Append(static_cast<void*>(static_cast<OvNodeBase*>(this)));
    pScene->AddRef();
    m_pScene = pScene;
    pScene->AddClient(this);
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->RegisterProjector(this);
    m_bJustRegistered = true;
}

void OvSgProjectorNode::RegisterForFrame()
{
    // The registering Update already listed and queued it in this scene update.
    if (m_bJustRegistered)
    {
        m_bJustRegistered = false;
        return;
    }
    OvSceneGraphManager* pScenes = OvSceneGraphManager::Get();
    OvSgSceneNode* pScene = pScenes ? pScenes->m_pUpdatingScene : nullptr;
    if ((m_uiExtFlags & Bnf_DisableRender) || !(m_uiBaseFlags & Bnf_ActiveRender) || !pScene)
        return;
    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pDefault = pCameras ? pCameras->GetDefaultCamera() : nullptr;
    const uint32_t uiBuffer = FrameBufferIndex.load() & 1u;
    if (m_pCamera && pDefault)
    {
        const OvVector3 p = m_pCamera->GetWorldMatrix(uiBuffer).GetTranslation();
        const OvVector3 d = pDefault->GetWorldMatrix(uiBuffer).GetTranslation();
        const OvProjectorManager* pManager = OvProjectorManager::Get();
        const float fMax = pManager ? pManager->GetMaxDistance() : 1000000.0f;
        // Squared lengths are compared to save a square root. A projector too far away is left out
        // of the scene's list but is still queued below, so its matrices stay current.
        if ((p - d).LengthSquared() < fMax * fMax)
            pScene->m_Projectors.Append(static_cast<void*>(static_cast<OvNodeBase*>(this)));
    }
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        pWindows->RegisterProjector(this);
}

void OvSgProjectorNode::UpdateFrustum()
{
    const OvEntityManager* pEntities = OvEntityManager::Get();
    if ((pEntities && pEntities->m_uiEnableProjector == 0) || !m_pCamera)
        return;
    const auto* pDef = dynamic_cast<const OvDefProjectorNode*>(GetDefinition());
    const float fHorizFov = pDef ? pDef->m_fHorizFov : 90.0f;
    const float fVertFov = pDef ? pDef->m_fVertFov : 90.0f;
    const float fNear = pDef ? pDef->m_fNear : 0.01f;
    const float fFar = pDef ? pDef->m_fFar : 10.0f;
    OvSgCameraNode& c = *m_pCamera;
    c.Perspective = 1;
    c.SetNearZ(fNear);
    c.SetFarZ(fFar);
    c.SetHorizFov(fHorizFov);
    c.SetVertFov(fVertFov);

    const OvMatrix44& world = WorldMatrix();
    const OvVector3 eye = world.GetRow(3);
    OvMatrix44 view;
    BuildLookAtMatrix(view, eye, eye + world.GetRow(2), world.GetRow(1) * -1.0f);

    OvMatrix44 projection = OvMatrix44::Identity;
    const float h = fHorizFov * kDegreesToRadians;
    const float v = fVertFov * kDegreesToRadians;
    // A zero angle would make the tangent zero and the divisions below fail, so the projection
    // then stays the identity.
    if (h > 0.0f && v > 0.0f)
    {
        projection = OvMatrix44();
        std::memset(projection.m, 0, sizeof(projection.m));
        projection.m[0][0] = c.m_fAspect / std::tan(0.5f * h);
        projection.m[1][1] = -1.0f / std::tan(0.5f * v);
        // Depth runs from -1 at the near distance to 1 at the far one: z = fNear gives -fNear,
        // which is divided by w = fNear. The 1 in m[2][3] copies view depth into w.
        projection.m[2][2] = (fFar + fNear) / (fFar - fNear);
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -2.0f * fNear * fFar / (fFar - fNear);
    }
    const OvVector4& vp = c.ViewPort;
    if (c.bEnableViewPort && !(vp.x == 0.0f && vp.y == 0.0f && vp.z == 1.0f && vp.w == 1.0f))
    {
        // Stretches the viewport's part of the image to the full clip range. With x 0.5 and width
        // 0.5, sx is 2 and the offset is (1 - 1 - 0.5) * 2 = -1, so clip x from 0 to 1 becomes -1
        // to 1.
        const float sx = vp.z != 0.0f ? 1.0f / vp.z : 1.0f;
        const float sy = vp.w != 0.0f ? 1.0f / vp.w : 1.0f;
        OvMatrix44 crop = OvMatrix44::Identity;
        crop.m[0][0] = sx;
        crop.m[1][1] = sy;
        crop.m[3][0] = (1.0f - 2.0f * vp.x - vp.z) * sx;
        crop.m[3][1] = (2.0f * vp.y - 1.0f + vp.w) * sy;
        projection = projection * crop;
    }
    c.m_bProjectionDirty = 1;
    c.m_Projection = projection;
    c.m_View = view;
    c.m_ViewProjection = view * projection;
    // Maps clip coordinates to texture coordinates: x from -1..1 to 0..1, and y turned over, so
    // that y = 1 lands on 0 and y = -1 on 1.
    OvMatrix44 bias = OvMatrix44::Identity;
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    m_TextureMatrix = c.m_ViewProjection * bias;
    m_bHasTextureMatrix = true;

    c.m_uiExtFlags |= Bnf_WorldChanged;
    // The camera takes over the node's placement here, and RegisterForFrame measures its distance
    // from this camera's matrix.
    c.WorldMatrix() = world;
    c.UpdateFrustumFromMatrix(world);
    c.m_bProjectionDirty = 0;
}

void OvSgProjectorNode::OnRemovingFromTree()
{
    if (m_pScene)
    {
        m_uiBaseFlags &= ~Bnf_ActiveRender;
        m_bJustRegistered = false;
        OvSgSceneNode* pScene = m_pScene;
        // The field is cleared before RemoveClient, so a nested call finds nothing left to undo.
        // The scene's reference is released last, because the scene must outlive that call.
        m_pScene = nullptr;
        pScene->RemoveClient(this);
        OvNodeBase::Release(pScene);
    }
    OvSgTransformNode::OnRemovingFromTree();
}
