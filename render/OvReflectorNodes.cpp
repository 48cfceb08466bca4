#include "render/OvReflectorNodes.h"

#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvString.h"
#include "render/OvAreaWindowServices.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgCubeEnvNode.h"
#include "render/OvWindowDisplayLists.h"
#include "runtime/OvApp.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvTextureCreateInterface.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

static constexpr uint32_t OV_DEF_REFLECTOR_STORED_SIZE = 640;
static constexpr uint32_t OV_SG_REFLECTOR_OBJECT_SIZE = 1584;

OV_RTTI OvDefReflectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefReflectorNode", &OvDefEntityNode::s_Rtti,
                                   OvMakeClassId("ORDN"), 0, OV_DEF_REFLECTOR_STORED_SIZE,
                                   &OvEntityManager::s_pInstance, &OvNewObject<OvDefReflectorNode>);
OV_RTTI OvSgReflectorNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgReflectorNode", &OvSgEntityNode::s_Rtti,
                                  OvMakeClassId("ORIN"), 0, OV_SG_REFLECTOR_OBJECT_SIZE,
                                  &OvEntityManager::s_pInstance, &OvNewObject<OvSgReflectorNode>);
// The header is recorded as a plain chunk header, so only the view chunk's reader runs.
OV_RTTI OvDefReflectorHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefReflectorHeader", &OvChunkHeaderBase::s_Rtti,
                                     OvMakeClassId("ORDH"), 0, OV_DEF_VIEW_HEADER_STORED_SIZE,
                                     &OvEntityManager::s_pInstance, &OvNewObject<OvDefReflectorHeader>);

namespace
{
constexpr const char* kReflectorIcon = "Icons/OvReflectorNode.bmp";

bool ReadReflectorHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                               OvImageCheck& rCheck)
{
    return OvReadViewHeaderRecord(pObject, block, uiOffset, rCheck, "reflector chunk");
}

const bool g_bReflectorHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefReflectorHeader::s_Rtti, &ReadReflectorHeaderRecord), true);
}  // namespace

void OvDefReflectorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kReflectorIcon;
    s_Rtti.m_pcIcon2 = kReflectorIcon;
}

OvSgReflectorNode::~OvSgReflectorNode()
{
    ReleaseViews();
    OvReleaseViewField(m_pTexture);
}

void OvSgReflectorNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = kReflectorIcon;
    s_Rtti.m_pcIcon2 = kReflectorIcon;
}

OvDefReflectorHeader::OvDefReflectorHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_cDefClassId = OvDefReflectorNode::s_Rtti.GetClassId();
}

OvDefNode* OvDefReflectorHeader::CreateDefNode()
{
    auto* pDef = static_cast<OvDefReflectorNode*>(OvDefViewHeader::CreateDefNode());
    pDef->m_fHorizFov = m_afProjection[0];
    pDef->m_fVertFov = m_afProjection[1];
    pDef->m_fNear = m_afProjection[2];
    pDef->m_fFar = m_afProjection[3];
    pDef->m_uiReflectorFlags = m_uiViewWord;
    return pDef;
}

OvSgEntityNode* OvDefReflectorNode::NewInstance() const
{
    return new OvSgReflectorNode;
}

OvSgNode* OvDefReflectorNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pReflector = static_cast<OvSgReflectorNode*>(InstantiateEntity(uiId, pcName, pParent, bWithChildren));
    if (OvApp* pApp = OvGetApp())
    {
        OvNodeBase* pCamera = pApp->CreateNodeByClassName(OvString("OvSgCameraNode"), 1);
        if (pCamera)
            pCamera->SetName(GetName() ? GetName() : "NoName");
        OvReleaseViewField(pReflector->m_pNamedCamera);
        pReflector->m_pNamedCamera = pCamera;
    }
    pReflector->m_uiUpdateMode = OvReflectorUpdateMode(m_uiReflectorFlags);
    return pReflector;
}

int OvSgReflectorNode::Reset(OvMessage* pMessage)
{
    m_fTimer = 0.0f;
    m_uiRenderRequest = 1;
    if (auto* pDef = dynamic_cast<OvDefReflectorNode*>(GetDefinition()))
        m_uiUpdateMode = OvReflectorUpdateMode(pDef->m_uiReflectorFlags);
    return OvSgEntityNode::Reset(pMessage);
}

void OvSgReflectorNode::Update()
{
    OvSgEntityNode::Update();
    AdvanceRequest(GetClockDeltaTime());
}

void OvSgReflectorNode::AdvanceRequest(float fFrameDelta)
{
    auto* pDef = dynamic_cast<OvDefReflectorNode*>(GetDefinition());
    if (!pDef)
        return;
    OvAdvanceViewRequest(m_uiUpdateMode, m_uiRenderRequest, m_fTimer, OvReflectorRate(pDef->m_uiReflectorFlags),
                         fFrameDelta);
}

namespace
{
constexpr float kRadToDeg = 57.29578f;
constexpr float kNearlyZero = 0.00001f;

// A reflection camera: its name, aspect, near plane and place, captured as its
// reset state.
OvSgCameraNode* MakeReflectionCamera(float fAspect, const OvVector3& translation)
{
    OvSgCameraNode* pCamera = OvCreateViewCamera();
    pCamera->SetName("OvReflectorCamera");
    pCamera->SetAspectRatio(fAspect);
    pCamera->SetNearZ(0.1f);
    if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
        pLocal->SetTranslation(translation);
    pCamera->CaptureResetState();
    return pCamera;
}
}  // namespace

void OvSgReflectorNode::ReleaseViews()
{
    OvReleaseViewField(m_pNamedCamera);
    OvReleaseViewWindow(m_pWindow);
    OvReleaseViewField(m_pReflectionCamera);
    OvReleaseViewField(m_pSpareCamera);
}

int OvSgReflectorNode::CreateRuntimeData()
{
    OvSgEntityNode::CreateRuntimeData();
    auto* pDef = dynamic_cast<OvDefReflectorNode*>(GetDefinition());
    if (!pDef)
        return 0;
    OvReleaseViewWindow(m_pWindow);
    OvReleaseViewField(m_pReflectionCamera);
    OvReleaseViewField(m_pSpareCamera);

    // The mesh is a template: its extents size the mirror, its first normal
    // faces it, its material's stage-0 texture receives the reflection.
    if (OvResEntity* pMesh = OvViewEntityMesh(pDef))
    {
        const std::vector<std::vector<uint8_t>>& rPositions = pMesh->m_aStreams[OV_STREAMS_POSITION];
        const uint32_t uiVertices = pMesh->GetVertexCount();
        if (!rPositions.empty() && rPositions[0].size() >= size_t(uiVertices) * 16 && uiVertices > 0)
        {
            const auto* pfPositions = reinterpret_cast<const float*>(rPositions[0].data());
            float afMin[2] = {pfPositions[0], pfPositions[1]};
            float afMax[2] = {pfPositions[0], pfPositions[1]};
            for (uint32_t v = 1; v < uiVertices; ++v)
                for (int i = 0; i < 2; ++i)
                {
                    afMin[i] = std::min(afMin[i], pfPositions[v * 4 + i]);
                    afMax[i] = std::max(afMax[i], pfPositions[v * 4 + i]);
                }
            m_fWidth = afMax[0] - afMin[0];
            m_fHeight = afMax[1] - afMin[1];
        }
        const std::vector<std::vector<uint8_t>>& rNormals = pMesh->m_aStreams[OV_STREAMS_NORMAL];
        if (!rNormals.empty() && rNormals[0].size() >= 16)
            std::memcpy(m_afPlaneNormal, rNormals[0].data(), sizeof(m_afPlaneNormal));
        OvWhitenViewMesh(*pMesh);
        OvSetCountedLink(m_pTexture, OvViewEntityTexture(pMesh));
    }

    m_pReflectionCamera = MakeReflectionCamera(1.0f, OvVector3(0.0f, 0.0f, 0.0f));
    // Its matrices are set here when the reflection renders; the window must
    // not rebuild them from its mirrored frame.
    m_pReflectionCamera->m_bOwnerUpdated = 1;
    m_pSpareCamera = MakeReflectionCamera(0.75f, OvVector3(0.0f, 2.0f, -5.0f));

    OvAreaWindowServices* pWindows = OvGetAreaWindowServices();
    m_pWindow = pWindows->CreateWindowNode();
    if (m_pWindow)
    {
        OvNodeBase* pNode = m_pWindow->GetWindowNode();
        pNode->CreateRuntimeData();
        m_pWindow->SetFlags(0, OV_VIEW_WINDOW_BIT4 | OV_VIEW_WINDOW_CLEAR_COLOUR);
        m_pWindow->SetFlags(OV_WINDOW_NORMAL | OV_WINDOW_CUBE_ENV | OV_WINDOW_RENDER_TARGET | OV_WINDOW_REFLECTOR,
                            OV_WINDOW_NORMAL | OV_WINDOW_CUBE_ENV | OV_WINDOW_RENDER_TARGET | OV_WINDOW_REFLECTOR |
                                OV_VIEW_WINDOW_DEBUG_CAMERA);
        pNode->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
        pWindows->SetActiveCamera(m_pWindow, m_pReflectionCamera);
        pWindows->SetFog(m_pWindow, m_State.m_Fog, nullptr);
        OvString name;
        name.Format("OvRelectorWindow_%s", GetName() ? GetName() : "NoName");
        pNode->SetName(name.GetCString());
        pWindows->SetRenderTarget(m_pWindow, m_pTexture);
        m_pWindow->SetFlags(OV_VIEW_WINDOW_CLEAR_COLOUR, OV_VIEW_WINDOW_CLEAR_COLOUR);
    }
    m_fHalfWidth = 0.5f * m_fWidth;
    m_fHalfHeight = 0.5f * m_fHeight;
    return 1;
}

void OvSgReflectorNode::DeleteRuntimeData()
{
    ReleaseViews();
    OvSgEntityNode::DeleteRuntimeData();
}

int OvSgReflectorNode::RemoveFromTree(int bRecursive, int bNotify)
{
    if (auto* pCamera = dynamic_cast<OvSgCameraNode*>(m_pNamedCamera))
    {
        if (pCamera->GetParent())
            pCamera->RemoveFromTree(0, 0);
        pCamera->SetCurrentArea(nullptr);
    }
    return OvSgEntityNode::RemoveFromTree(bRecursive, bNotify);
}

void OvSgReflectorNode::Render()
{
    auto* pDef = dynamic_cast<OvDefReflectorNode*>(GetDefinition());
    OvEntityManager* pEntities = OvEntityManager::Get();
    OvResEntityBase* pResource = pDef ? pDef->GetResource() : nullptr;
    // Reflections never render inside another off-screen view.
    if (OvInsideAuxiliaryView() || !pEntities || !pEntities->m_uiEnableReflectors || !pResource)
        return;
    if (m_uiExtFlags & (Bnf_WorldChanged | Bnf_WorldChangedLastFrame))
    {
        const OvMatrix44& world = WorldMatrix();
        OvEntityBox& rBox = pResource->m_Bounds;
        const OvVector3 minimum = rBox.m_LocalMin;
        const OvVector3 maximum = rBox.m_LocalMax;
        float afMin[3], afMax[3];
        for (int c = 0; c < 3; ++c)
        {
            afMin[c] = afMax[c] = world.m[3][c];
            const float afLow[3] = {minimum.x, minimum.y, minimum.z};
            const float afHigh[3] = {maximum.x, maximum.y, maximum.z};
            for (int r = 0; r < 3; ++r)
            {
                const float fA = afLow[r] * world.m[r][c];
                const float fB = afHigh[r] * world.m[r][c];
                afMin[c] += std::min(fA, fB);
                afMax[c] += std::max(fA, fB);
            }
        }
        rBox.m_WorldMin = OvVector3(afMin[0], afMin[1], afMin[2]);
        rBox.m_WorldMax = OvVector3(afMax[0], afMax[1], afMax[2]);
    }
    OvTextureCreateInterface* pTextures = OvGetTextureCreateInterface();
    if (!m_pTexture || !pTextures || !pTextures->HasRuntimeData(m_pTexture) ||
        !pTextures->WasUsedRecently(m_pTexture) || !m_uiRenderRequest || !m_pWindow)
        return;
    m_uiRenderRequest = 0;
    OvAreaWindowServices* pWindows = OvGetAreaWindowServices();
    OvWindowDisplayLists* pCurrent = OvCurrentViewWindow();
    // What the room shows where nothing is drawn (its sky), the mirror shows
    // too: a fixed colour of its own would stand out as a flat patch.
    pWindows->CopyClearColour(m_pWindow, pCurrent);
    pWindows->SetSceneRootList(m_pWindow, pWindows->GetOwnSceneList(pCurrent));
    pCurrent->AppendSubmittedNode(m_pWindow->GetWindowNode());
    UpdateReflectionCamera();
}

void OvSgReflectorNode::UpdateReflectionCamera()
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pActive = dynamic_cast<OvSgCameraNode*>(pCameras ? pCameras->GetActiveTransformCamera() : nullptr);
    OvSgCameraNode* pQ = m_pWindow ? dynamic_cast<OvSgCameraNode*>(m_pWindow->GetActiveCameraNode()) : nullptr;
    if (!pQ)
        pQ = m_pReflectionCamera;
    auto* pDef = dynamic_cast<OvDefReflectorNode*>(GetDefinition());
    if (!pDef || !pActive || !pQ)
        return;
    const bool bRefract = OvReflectorRefracts(pDef->m_uiReflectorFlags);

    // 1, 2. The mirror's centre and normal; the direction and distance from the eye.
    const OvMatrix44& world = WorldMatrix();
    const OvVector3 centre = world.GetTranslation();
    const OvVector3 normal =
        TransformPoint(OvVector3(m_afPlaneNormal[0], m_afPlaneNormal[1], m_afPlaneNormal[2]), world) - centre;
    const OvVector3 toMirror = centre - pActive->WorldMatrix().GetTranslation();
    OvVector3 direction;
    float fDistance = 1.0f;
    if (toMirror.LengthSquared() > kNearlyZero)
    {
        fDistance = toMirror.Length();
        direction = toMirror * (1.0f / fDistance);
    }
    // 3, 4. The virtual eye: mirrored, or bent through the surface then mirrored.
    OvVector3 ray = direction;
    if (bRefract)
    {
        const float k = m_fRefractionRatio;
        const float c = -normal.Dot(direction);
        const float o = 1.0f - k * k * (1.0f - c * c);
        ray = o > 0.0f ? direction * k + normal * (k * c - std::sqrt(std::fabs(o))) : OvVector3();
    }
    const OvVector3 reflected = normal * (2.0f * normal.Dot(ray)) - ray;
    const OvVector3 eyeK = centre + reflected * fDistance;
    // 5. The eye point on the mirror's axis.
    const float fDepth = normal.Dot(eyeK - centre);
    OvVector3 offset = normal * fDepth;
    if (bRefract)
        offset = OvVector3(-offset.x * m_afDepthScale[0], -offset.y * m_afDepthScale[1], -offset.z * m_afDepthScale[2]);
    if (offset.LengthSquared() < kNearlyZero)
        offset = OvVector3(1.0f, 1.0f, 1.0f);
    const OvVector3 eyeT = centre + offset;
    // 6, 7. A lens that fits the mirror seen from T.
    const float fNear = offset.Length();
    const float fHorizFov = 2.0f * std::atan(m_fHalfWidth / fNear);
    const float fVertFov = 2.0f * std::atan(m_fHalfHeight / fNear);
    pQ->SetHorizFov(fHorizFov * kRadToDeg);
    pQ->SetVertFov(fVertFov * kRadToDeg);
    pQ->SetNearZ(fNear);
    pQ->SetFarZ(pActive->FarZ);
    pQ->m_uiExtFlags |= Bnf_WorldChanged;
    // 8. The mirror rectangle fills the near plane exactly; a mirror of no size
    // keeps the projection it had.
    OvMatrix44 projection = pQ->m_Projection;
    if (fHorizFov > 0.0f && fVertFov > 0.0f)
    {
        const float fFar = pQ->FarZ;
        std::memset(projection.m, 0, sizeof(projection.m));
        projection.m[0][0] = 1.0f / std::tan(0.5f * fHorizFov);
        projection.m[1][1] = -1.0f / std::tan(0.5f * fVertFov);
        projection.m[2][2] = (fNear + fFar) / (fFar - fNear);
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -2.0f * fFar * fNear / (fFar - fNear);
        projection.m[3][3] = 0.0f;
    }
    // 9. The view from T at the mirror's centre, up along the mirror's y axis.
    OvMatrix44 view0;
    if (!BuildLookAtMatrix(view0, eyeT, centre, world.GetRow(1)))
        return;
    // 10. Shear about the mirror plane so that T sees what K would.
    const OvVector3 a = TransformPoint(eyeK, view0);
    const OvVector3 b = TransformPoint(eyeT, view0);
    OvMatrix44 worldInverse;
    OvSgTransformNode::AffineInverse(world, worldInverse);
    // The shear moves the apparent eye from T to K. Its x term holds on either
    // side of the mirror (the view's x axis turns with the side T looks from);
    // its y term changes sign with the side T lies on in the mirror's own space
    // (b.y - a.y behind a mirror facing its +z, a.y - b.y facing -z). A fixed
    // sign put the eye of a mirror facing -z as far below its centre as the
    // camera is above it: the room was seen from under its floor.
    const float fSide = TransformPoint(eyeT, worldInverse).z < 0.0f ? -1.0f : 1.0f;
    OvMatrix44 shear;
    shear.m[2][0] = (a.x - b.x) / fNear;
    shear.m[2][1] = fSide * (a.y - b.y) / fNear;
    const OvMatrix44 sheared = worldInverse * shear * world;
    OvMatrix44 shearInverse;
    OvSgTransformNode::AffineInverse(sheared, shearInverse);
    const OvMatrix44 view = shearInverse * view0;
    // 11. A mirrored frame at T; then the sheared view.
    OvMatrix44 frame;
    OvSgTransformNode::AffineInverse(view0, frame);
    for (int c = 0; c < 3; ++c)
        frame.m[0][c] = -frame.m[0][c];
    if (OvMatrix44* pLocal = pQ->GetLocalMatrixForWrite())
        *pLocal = frame;
    pQ->WorldMatrix() = frame;
    pQ->m_uiExtFlags |= Bnf_WorldChanged;
    const uint32_t uiKeepFlags = pQ->m_uiBaseFlags;
    pQ->m_uiBaseFlags |= Bnf_ActiveUpdate;
    pQ->Update();
    pQ->m_uiBaseFlags = uiKeepFlags;
    // The camera's own update built its lens from the fields; the mirror's
    // projection and sheared view replace what it built.
    pQ->m_Projection = projection;
    pQ->m_bProjectionDirty = 0;
    pQ->m_View = view;
    pQ->m_ViewProjection = view * projection;
    // Culling uses the frustum the picture is drawn with: the one at T sheared
    // like the view, whose apex is K. The unsheared one at T would drop what the
    // mirror shows near its edges.
    pQ->UpdateFrustumFromMatrix(frame * sheared);
}
