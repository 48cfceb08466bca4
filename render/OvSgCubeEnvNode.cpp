/*
 * Renders the surroundings of a node into the six faces of a cube texture. CreateRuntimeData
 * prepares a window and camera per face and takes the texture from the definition's resource.
 * Update then decides from the mode whether a render is wanted and leaves a request; Render
 * consumes it, aims the cameras and submits the face windows to the window being drawn. A request
 * that Render cannot serve yet stays pending, and a mode change planned by Update takes hold only
 * when Render serves the request.
 */
#include "render/OvSgCubeEnvNode.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "render/OvAreaWindowServices.h"
#include "render/OvBlitManager.h"
#include "render/OvDefCubeEnvNode.h"
#include "render/OvEntityManager.h"
#include "render/OvRenderFrameServices.h"
#include "render/OvResEntity.h"
#include "runtime/OvTextureCreateInterface.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

// Not stored in images; the size is the class's recorded object size.
static constexpr uint32_t OV_SG_CUBE_ENV_NODE_OBJECT_SIZE = 1616;

OV_RTTI OvSgCubeEnvNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgCubeEnvNode", &OvSgEntityNode::s_Rtti, OvMakeClassId("OCVI"),
                                0, OV_SG_CUBE_ENV_NODE_OBJECT_SIZE, &OvEntityManager::s_pInstance,
                                &OvNewObject<OvSgCubeEnvNode>);

// The row index is also the face index given to the window, so the order must not change. Z is the
// axis the row is named after, and in every row X cross Y equals Z; for the first row, (0,0,1) x
// (0,1,0) = (-1,0,0). A replaced axis has to keep that or the face comes out mirrored.
const OvCubeFace kOvCubeFaces[OV_CUBE_FACE_COUNT] = {
    {"x-ve", OvVector3(0, 0, 1), OvVector3(0, 1, 0), OvVector3(-1, 0, 0)},
    {"x+ve", OvVector3(0, 0, -1), OvVector3(0, 1, 0), OvVector3(1, 0, 0)},
    {"y+ve", OvVector3(1, 0, 0), OvVector3(0, 0, -1), OvVector3(0, 1, 0)},
    {"y-ve", OvVector3(1, 0, 0), OvVector3(0, 0, 1), OvVector3(0, -1, 0)},
    {"z+ve", OvVector3(1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, 1)},
    {"z-ve", OvVector3(-1, 0, 0), OvVector3(0, 1, 0), OvVector3(0, 0, -1)},
};

namespace
{
constexpr const char* kFaceName = "OvSgCubeEnvNode";
// Six square views of 90 degrees meet edge to edge and cover all directions without gap or
// overlap.
constexpr float kFaceFov = 90.0f;
constexpr float kFaceNear = 0.01f;
constexpr uint32_t kDebugTextColour = 0x80FFC0C0u;

bool HasMask(uint32_t uiFlags, uint32_t uiMask)
{
    return (uiFlags & uiMask) == uiMask;
}

// The field is emptied before the release, so code that runs during the release cannot reach the
// old object through it.
template <class T>
void ReleaseField(T*& rpField)
{
    T* pOld = rpField;
    rpField = nullptr;
    OvNodeBase::Release(pOld);
}

OvWindowDisplayLists* CurrentWindow()
{
    OvRenderFrameServices* pServices = OvGetRenderFrameServices();
    return pServices ? pServices->GetCurrentWindow() : nullptr;
}

// The node name after its last '/', '\' or '|'.
const char* ShortName(const char* pcName)
{
    // "Level/Env|Probe" gives "Probe". A name ending in a separator gives an empty string, and a
    // null name gives "NoName".
    if (!pcName)
        return "NoName";
    const char* pcShort = pcName;
    for (const char* p = pcName; *p; ++p)
    {
        if (*p == '/' || *p == '\\' || *p == '|')
            pcShort = p + 1;
    }
    return pcShort;
}
}  // namespace

OvSgCubeEnvNode::OvSgCubeEnvNode()
{
    m_uiExtFlags |= Bnf_CustomRenderVisit;
    GrowArrayInit(&m_OwnRenderList);
}

OvSgCubeEnvNode::~OvSgCubeEnvNode()
{
    ReleaseField(m_pCubeTexture);
    ReleaseFaces();
    GrowArrayFree(&m_OwnRenderList);
    ReleaseField(m_pOwnScene);
}

void OvSgCubeEnvNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvCubeEnvNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvCubeEnvNode.bmp";
}

OvDefCubeEnvNode* OvSgCubeEnvNode::GetCubeDefinition() const
{
    return dynamic_cast<OvDefCubeEnvNode*>(m_pDefinition);
}

// Each slot is emptied as it is released, so a second call does nothing more and CreateRuntimeData
// can build the faces again.
void OvSgCubeEnvNode::ReleaseFaces()
{
    OvAreaWindowServices* pWindows = OvGetAreaWindowServices();
    for (uint32_t i = 0; i < OV_CUBE_FACE_COUNT; ++i)
    {
        if (OvWindowDisplayLists* pWindow = m_apFaceWindows[i])
        {
            m_apFaceWindows[i] = nullptr;
            // The window forgets its owner before it may outlive it.
            pWindows->SetOwner(pWindow, nullptr);
            OvNodeBase::Release(pWindow->GetWindowNode());
        }
        ReleaseField(m_apFaceCameras[i]);
    }
}

// The render list holds the scene by plain pointer, so it has to be emptied together with the
// scene. Storage the list does not own is kept and only its count goes back to 0.
void OvSgCubeEnvNode::ReleaseOwnScene()
{
    ReleaseField(m_pOwnScene);
    if (m_OwnRenderList.OwnsStorage())
        GrowArrayFree(&m_OwnRenderList);
    else
        m_OwnRenderList.m_uiCount = 0;
}

void OvSgCubeEnvNode::DeleteRuntimeData()
{
    OvSgEntityNode::DeleteRuntimeData();
    ReleaseOwnScene();
    ReleaseFaces();
}

int OvSgCubeEnvNode::CreateRuntimeData()
{
    OvAreaWindowServices* pWindows = OvGetAreaWindowServices();
    OvCameraManager* pCameras = OvCameraManager::Get();
    for (uint32_t i = 0; i < OV_CUBE_FACE_COUNT; ++i)
    {
        // Existing windows and cameras are reused, so a repeated call makes no second set but
        // applies the settings below again.
        if (!m_apFaceWindows[i])
            m_apFaceWindows[i] = pWindows->CreateWindowNode();
        if (!m_apFaceCameras[i])
        {
            if (pCameras)
                m_apFaceCameras[i] = pCameras->CreateCamera();
            else
            {
                // Without a camera manager the node is made here, and AddRef takes the counted
                // reference that ReleaseFaces later gives back.
                m_apFaceCameras[i] = new OvSgCameraNode;
                m_apFaceCameras[i]->AddRef();
            }
        }
        OvWindowDisplayLists* pWindow = m_apFaceWindows[i];
        OvSgCameraNode* pCamera = m_apFaceCameras[i];
        pCamera->SetName(kFaceName);
        pCamera->m_uiBaseFlags |= OV_CUBE_FACE_BASE_FLAGS;
        if (pWindow)
        {
            pWindow->GetWindowNode()->SetName(kFaceName);
            pWindows->SetFaceIndex(pWindow, int32_t(i));
            pWindow->SetFlags(0, OV_WINDOW_FACE_BIT4);
            pWindow->GetWindowNode()->m_uiBaseFlags |= OV_CUBE_FACE_BASE_FLAGS;
            pWindows->SetActiveCamera(pWindow, pCamera);
            pWindows->SetCurrentCamera(pWindow, nullptr);
            pWindows->SetOwner(pWindow, this);
            pWindow->SetFlags(0, OV_WINDOW_FACE_BIT5);
            pWindow->SetFlags(m_bClearColour ? OV_FACE_WINDOW_CLEAR_COLOUR : 0u, OV_FACE_WINDOW_CLEAR_COLOUR);
            pWindows->SetLinkedWindow(pWindow, nullptr);
            // The second argument names the bits to change and the first their new values: 0x80
            // and the cube bit are set, while 0x100 and 0x400 are cleared.
            pWindow->SetFlags(OV_WINDOW_REFLECTOR | OV_WINDOW_CUBE_ENV,
                              OV_WINDOW_REFLECTOR | OV_WINDOW_CUBE_ENV | OV_WINDOW_RENDER_TARGET | OV_WINDOW_NORMAL);
        }
        pCamera->SetVertFov(kFaceFov);
        pCamera->SetHorizFov(kFaceFov);
        pCamera->SetNearZ(kFaceNear);
        pCamera->SetCurrentArea(nullptr);
    }

    OvDefCubeEnvNode* pDef = GetCubeDefinition();
    OvResEntityBase* pResource = pDef ? pDef->GetResource() : nullptr;
    if (!pResource)
        return 0;
    m_Offset = OvVector3();
    // The search stops at the first section that has a packet with a material, and stage 0 of that
    // material supplies the cube texture. Later sections are not tried, even when that stage holds
    // no texture.
    for (uint32_t s = 0; s < pResource->GetSectionCount(); ++s)
    {
        OvNodeBase* pMaterial = nullptr;
        for (OvEntityPacket* p = pResource->GetSection(s)->m_pFirstPacket; p && !pMaterial; p = p->m_pNext)
            pMaterial = p->m_pMaterial;
        if (!pMaterial)
            continue;
        OvNodeBase* pTexture = OvGetMaterialStageAccess().GetStageTexture(pMaterial, 0);
        // The new reference is taken before the old one is dropped. If both are the same texture,
        // the other order could free it in between.
        if (pTexture)
            pTexture->AddRef();
        ReleaseField(m_pCubeTexture);
        m_pCubeTexture = pTexture;
        break;
    }
    return 1;
}

int OvSgCubeEnvNode::Reset(OvMessage* pMessage)
{
    // A timer of 0 makes mode 3 ask for a render at its next update. Reloading the mode from the
    // definition re-arms mode 1, which turns into 5 once it has been rendered.
    m_fTimer = 0.0f;
    m_bRenderRequest = 1;
    if (OvDefCubeEnvNode* pDef = GetCubeDefinition())
        m_uiUpdateMode = pDef->GetUpdateMode();
    return OvSgEntityNode::Reset(pMessage);
}

void OvSgCubeEnvNode::DebugRender()
{
    OvApplicationInterface* pApp = OvGetApplication();
    if (!pApp)
        return;
    const OvVector3 at = GetWorldPosition() + m_Offset;
    char acText[512];
    std::snprintf(acText, sizeof(acText), "(%s), %2.2f, %2.2f, %2.2f", ShortName(GetName()), at.x, at.y, at.z);
    pApp->DrawWorldText(kDebugTextColour, at, acText, 1.0f);
}

void OvSgCubeEnvNode::Update()
{
    OvDefCubeEnvNode* pDef = GetCubeDefinition();
    if (!pDef)
        return;
    m_uiNextMode = m_uiUpdateMode;
    // Mode 0 also drops a request left by Reset. Modes from 4 up match no case, so such a request
    // survives until Render serves it, and no new one follows.
    switch (m_uiUpdateMode)
    {
    case 0:
        m_bRenderRequest = 0;
        break;
    case 1:
        // Mode 5 is only planned here. Until Render accepts the request, mode 1 stays in force and
        // asks again each frame.
        m_uiNextMode = 5;
        m_bRenderRequest = 1;
        break;
    case 2:
        m_bRenderRequest = 1;
        break;
    case 3:
    {
        // With a rate of 4 the timer starts at 0.25 s. At 0.1 s per frame it falls to 0.15, 0.05
        // and -0.05, so the fourth update asks again; the overshoot is not carried over. A rate of
        // 0 gives an infinite wait, hence one render until the next Reset.
        if (m_fTimer <= 0.0f)
        {
            m_bRenderRequest = 1;
            const uint32_t uiRate = pDef->GetRate();
            m_fTimer = uiRate ? 1.0f / float(uiRate) : INFINITY;
        }
        m_fTimer -= GetClockDeltaTime();
        break;
    }
    default:
        break;
    }
}

void OvSgCubeEnvNode::Render()
{
    OvWindowDisplayLists* pCurrent = CurrentWindow();
    // Cube maps are not rendered inside cube-map faces, so two that see each other
    // do not recurse.
    if (!pCurrent || (pCurrent->GetWindowNode()->m_uiBaseFlags & OV_CUBE_FACE_MARK))
        return;
    OvTextureCreateInterface* pTextures = OvGetTextureCreateInterface();
    if (!m_pCubeTexture || !GetCubeDefinition() || !pTextures || !pTextures->HasRuntimeData(m_pCubeTexture))
        return;
    // Mode 1 is exempt, so its single render does not wait for the texture to be used. For other
    // modes this return comes before the request is cleared, which keeps it pending.
    if (!pTextures->WasUsedRecently(m_pCubeTexture) && m_uiUpdateMode != 1)
        return;
    if (!m_bRenderRequest)
        return;
    // The request is consumed only after every check above has passed, and the planned mode
    // becomes current at the same moment.
    m_bRenderRequest = 0;
    m_uiUpdateMode = m_uiNextMode;

    OvAreaWindowServices* pWindows = OvGetAreaWindowServices();
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pActive = dynamic_cast<OvSgCameraNode*>(pCameras ? pCameras->GetActiveTransformCamera() : nullptr);
    const OvVector3 position = GetWorldPosition() + m_Offset;
    // A non-empty own list replaces the scenes of the window being drawn, so the cube map can show
    // something other than its surroundings.
    const OvPtrArray* pScenes =
        m_OwnRenderList.GetCount() != 0 ? &m_OwnRenderList : pWindows->GetOwnSceneList(pCurrent);
    for (uint32_t i = 0; i < OV_CUBE_FACE_COUNT; ++i)
    {
        OvWindowDisplayLists* pWindow = m_apFaceWindows[i];
        OvSgCameraNode* pCamera = m_apFaceCameras[i];
        if (!pWindow || !pCamera)
            continue;
        pWindows->CopyClearColour(pWindow, pCurrent);
        // The three axes and the position fill the camera's local matrix. The world matrix is
        // recomputed from it before the window is submitted, so the face is drawn from this
        // frame's position.
        if (OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite())
            *pLocal = OvMatrix44(kOvCubeFaces[i].m_X, kOvCubeFaces[i].m_Y, kOvCubeFaces[i].m_Z, position);
        if (pActive)
            pCamera->SetFarZ(pActive->FarZ);
        pCamera->UpdateWorldMatrix();
        pCamera->CommitWorldMatrix();
        pWindows->SetSceneRootList(pWindow, pScenes);
        pCurrent->AppendSubmittedNode(pWindow->GetWindowNode());
        pWindows->SetRenderTarget(pWindow, m_pCubeTexture);
    }
}

void OvSgCubeEnvNode::VisitRender(uint32_t uiMask)
{
    // A node that fails this test skips its own drawing and its children, but still reaches the
    // sibling walk below.
    if (!(m_uiExtFlags & Bnf_AsyncOutOfService) && HasMask(m_uiBaseFlags, uiMask))
    {
        PushScopeAndRender();
        if (m_uiBaseFlags & Bnf_VisibleOnce)
            m_uiBaseFlags &= ~Bnf_Visible;
        else
            m_uiBaseFlags |= Bnf_Visible;
        if (m_pFirstChild)
            VisitSceneNode(m_pFirstChild, uiMask);
        PopRenderScope();
    }
    if (!m_pPrevSibling)
    {
        for (OvSgNode* pSibling = m_pNextSibling; pSibling;)
        {
            // The extra reference keeps the sibling alive if its visit drops it from the tree. Its
            // successor is read after the visit, so changes to the list are seen, and before the
            // release, which may destroy the node.
            pSibling->AddRef();
            VisitSceneNode(pSibling, uiMask);
            OvSgNode* pNext = pSibling->GetNextSibling();
            OvNodeBase::Release(pSibling);
            pSibling = pNext;
        }
    }
}

OvNodeBase** OvSgCubeEnvNode::GetOwnScene()
{
    // The scene joins the list only when it is created, so repeated calls add no duplicate.
    // Without a scene graph manager the returned address holds null, and the next call tries
    // again.
    if (!m_pOwnScene)
    {
        if (OvSceneGraphManager* pScenes = OvSceneGraphManager::Get())
        {
            m_pOwnScene = pScenes->CreateScene();
            m_OwnRenderList.Append(static_cast<void*>(m_pOwnScene));
        }
    }
    return &m_pOwnScene;
}
