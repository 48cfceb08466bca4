/*
 * Turns a view chunk into an entity that shows a camera's picture on its own mesh. The header
 * fills a definition with lens and update word, and the definition makes the instance and decodes
 * that word. CreateRuntimeData then links the mesh's texture and builds a camera and an off-screen
 * window around it. From there Update and Render share the pending flag: Update raises it by mode
 * and moves the camera, while Render lowers it and queues the window into the one being drawn.
 */
#include "render/OvRenderTargetNodes.h"

#include <cmath>
#include <cstring>

#include "core/OV_RTTI.h"
#include "core/OvString.h"
#include "render/OvAreaWindowServices.h"
#include "render/OvEntityManager.h"
#include "render/OvResEntity.h"
#include "render/OvSgCubeEnvNode.h"
#include "render/OvWindowDisplayLists.h"
#include "runtime/OvDefImage.h"
#include "runtime/OvTextureCreateInterface.h"
#include "world/OvSgCameraNode.h"

static constexpr uint32_t OV_DEF_RENDER_TARGET_STORED_SIZE = 640;

OV_RTTI OvDefRenderTargetNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRenderTargetNode", &OvDefEntityNode::s_Rtti,
                                      OvMakeClassId("OTDN"), 0, OV_DEF_RENDER_TARGET_STORED_SIZE,
                                      &OvEntityManager::s_pInstance, &OvNewObject<OvDefRenderTargetNode>);
// The header is recorded as a plain chunk header, so only the view chunk's reader runs.
OV_RTTI OvDefRenderTargetHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefRenderTargetHeader", &OvChunkHeaderBase::s_Rtti,
                                        OvMakeClassId("OTDH"), 0, OV_DEF_VIEW_HEADER_STORED_SIZE,
                                        &OvEntityManager::s_pInstance, &OvNewObject<OvDefRenderTargetHeader>);

namespace
{
bool ReadRenderTargetHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                                  OvImageCheck& rCheck)
{
    return OvReadViewHeaderRecord(pObject, block, uiOffset, rCheck, "render-target chunk");
}

// The comma expression makes the registration run during static initialisation; the bool exists to
// carry that side effect and its value is always true.
const bool g_bRenderTargetHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefRenderTargetHeader::s_Rtti, &ReadRenderTargetHeaderRecord), true);
}  // namespace

OvDefRenderTargetHeader::OvDefRenderTargetHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_cDefClassId = OvDefRenderTargetNode::s_Rtti.GetClassId();
}

OvDefNode* OvDefRenderTargetHeader::CreateDefNode()
{
    // The cast is unchecked, so the node coming back from the base call has to be the type that
    // NewDefinition creates. Change the two together.
    auto* pDef = static_cast<OvDefRenderTargetNode*>(OvDefViewHeader::CreateDefNode());
    pDef->m_fFirstAngle = m_afProjection[0];
    pDef->m_fSecondAngle = m_afProjection[1];
    pDef->m_fNear = m_afProjection[2];
    pDef->m_fFar = m_afProjection[3];
    // The word is kept packed here and decoded per instance. For example 243 is binary 11110 011:
    // the low three bits give mode 3, and 243 >> 3 gives 30 renders per second.
    pDef->m_uiUpdateWord = m_uiViewWord;
    pDef->m_uiExtFlags |= OV_RENDER_TARGET_EXT_FLAG;
    return pDef;
}

OvSgEntityNode* OvDefRenderTargetNode::NewInstance() const
{
    return new OvSgRenderTargetNode;
}

OvSgNode* OvDefRenderTargetNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    // This cast relies on NewInstance above returning an OvSgRenderTargetNode.
    auto* pTarget = static_cast<OvSgRenderTargetNode*>(InstantiateEntity(uiId, pcName, pParent, bWithChildren));
    pTarget->m_uiUpdateMode = OvRenderTargetUpdateMode(m_uiUpdateWord);
    pTarget->m_uiExtFlags |= OV_RENDER_TARGET_EXT_FLAG;
    // The rate is masked to eight bits, so it fits the field. It replaces the field's default of
    // 30 even when the word holds 0.
    pTarget->m_uiRate = uint8_t(OvRenderTargetRate(m_uiUpdateWord));
    return pTarget;
}

// Mode 1 turns itself into mode 5 once it has fired, so the mode is read again from the definition
// to let a single-shot target fire once more. The rate is not read again, and without a definition
// the current mode stays.
int OvSgRenderTargetNode::Reset(OvMessage* pMessage)
{
    m_fTimer = 0.0f;
    m_uiRenderPending = 1;
    if (auto* pDef = dynamic_cast<OvDefRenderTargetNode*>(GetDefinition()))
        m_uiUpdateMode = OvRenderTargetUpdateMode(pDef->m_uiUpdateWord);
    return OvSgEntityNode::Reset(pMessage);
}

void OvSgRenderTargetNode::Update()
{
    // The base update comes first, so FollowEntity copies the world matrix as this frame's update
    // left it.
    OvSgEntityNode::Update();
    AdvanceRequest(GetClockDeltaTime());
    FollowEntity();
}

void OvSgRenderTargetNode::AdvanceRequest(float fFrameDelta)
{
    // Mode, pending flag and timer are this node's own state, carried from frame to frame. At rate
    // 30 with frames of 1/60 s, a request adds about 0.033 s and each frame takes off 0.017 s, so
    // roughly every second frame renders.
    OvAdvanceViewRequest(m_uiUpdateMode, m_uiRenderPending, m_fTimer, m_uiRate, fFrameDelta);
}

namespace
{
// This is the square of kAxisEpsilon, so both limits cut off at the same length, about 1.19e-7.
// Comparing squares spares the root for edges that collapse to 0.
constexpr float kQuadEdgeEpsilon = 1.4210855e-14f;   // squared length below which an edge is 0
constexpr float kAxisEpsilon = 1.1920929e-7f;        // lengths at or below this are not normalised

// The distance between two vertices of a position stream (16 bytes a vertex).
float EdgeLength(const float* pfPositions, uint32_t a, uint32_t b)
{
    const OvVector3 d(pfPositions[b * 4] - pfPositions[a * 4], pfPositions[b * 4 + 1] - pfPositions[a * 4 + 1],
                      pfPositions[b * 4 + 2] - pfPositions[a * 4 + 2]);
    const float fSquared = d.LengthSquared();
    return fSquared < kQuadEdgeEpsilon ? 0.0f : std::sqrt(fSquared);
}

OvVector3 Column(const OvMatrix44& m, int c)
{
    // Three elements are taken from a column; row 3 and column 3 of the matrix are neither read
    // here nor written by SetColumn.
    return OvVector3(m.m[0][c], m.m[1][c], m.m[2][c]);
}

void SetColumn(OvMatrix44& m, int c, const OvVector3& v)
{
    m.m[0][c] = v.x;
    m.m[1][c] = v.y;
    m.m[2][c] = v.z;
}

// A vector too short to divide by its length comes back unchanged, which keeps infinities and NaNs
// out of the camera's axes.
OvVector3 NormalisedIfLong(const OvVector3& v)
{
    const float fLength = v.Length();
    return fLength > kAxisEpsilon ? v * (1.0f / fLength) : v;
}
}  // namespace

OvSgRenderTargetNode::~OvSgRenderTargetNode()
{
    // The window goes first because it was set up with the camera and the texture released after
    // it.
    OvReleaseViewWindow(m_pWindow);
    OvReleaseViewField(m_pCamera);
    OvReleaseViewField(m_pTexture);
}

int OvSgRenderTargetNode::CreateRuntimeData()
{
    OvSgEntityNode::CreateRuntimeData();
    auto* pDef = dynamic_cast<OvDefRenderTargetNode*>(GetDefinition());
    if (OvResEntity* pMesh = OvViewEntityMesh(pDef))
    {
        const std::vector<std::vector<uint8_t>>& rPositions = pMesh->m_aStreams[OV_STREAMS_POSITION];
        // Four vertices of 16 bytes make the 64 bytes demanded here, so the edge reads below stay
        // inside the stream.
        if (pMesh->GetVertexCount() == 4 && !rPositions.empty() && rPositions[0].size() >= 64)
        {
            const auto* pfPositions = reinterpret_cast<const float*>(rPositions[0].data());
            // Vertex 0 is taken as the corner shared by both edges, with vertex 1 along the width
            // and vertex 2 along the height. A quad with another vertex order would yield a
            // diagonal as one of its sizes.
            m_fQuadWidth = EdgeLength(pfPositions, 0, 1);
            m_fQuadHeight = EdgeLength(pfPositions, 0, 2);
            const std::vector<std::vector<uint8_t>>& rSecond = pMesh->m_aStreams[OV_STREAMS_NORMAL];
            if (!rSecond.empty() && rSecond[0].size() >= sizeof(m_auiFirstStreamEntry))
                std::memcpy(m_auiFirstStreamEntry, rSecond[0].data(), sizeof(m_auiFirstStreamEntry));
            OvWhitenViewMesh(*pMesh);
        }
        // This stands outside the four-vertex test, so a mesh of any shape can supply the texture;
        // only quads get sizes and white colours.
        OvSetCountedLink(m_pTexture, OvViewEntityTexture(pMesh));
    }

    // An existing camera, including one given through SetCamera, is kept together with its own
    // lens; the definition's lens goes only to a camera made here.
    if (!m_pCamera)
    {
        m_pCamera = OvCreateViewCamera();
        m_pCamera->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
        if (pDef)
        {
            m_pCamera->SetHorizFov(pDef->m_fSecondAngle);
            m_pCamera->SetVertFov(pDef->m_fFirstAngle);
            m_pCamera->SetNearZ(pDef->m_fNear);
            m_pCamera->SetFarZ(pDef->m_fFar);
        }
        OvString name;
        name.Format("CameraForRenderTarget_%s", GetName() ? GetName() : "NoName");
        m_pCamera->SetName(name.GetCString());
    }

    if (!m_pWindow)
    {
        OvAreaWindowServices* pWindows = OvGetAreaWindowServices();
        m_pWindow = pWindows->CreateWindowNode();
        if (m_pWindow)
        {
            OvNodeBase* pNode = m_pWindow->GetWindowNode();
            pWindows->SetActiveCamera(m_pWindow, m_pCamera);
            // The first argument holds the wanted values and the second the bits to change, so the
            // other window kinds named in the mask end up cleared.
            m_pWindow->SetFlags(OV_WINDOW_RENDER_TARGET,
                                OV_VIEW_WINDOW_BIT4 | OV_WINDOW_NORMAL | OV_WINDOW_CUBE_ENV | OV_WINDOW_REFLECTOR |
                                    OV_VIEW_WINDOW_DEBUG_CAMERA | OV_VIEW_WINDOW_PLAYER_VIEW | OV_WINDOW_RENDER_TARGET);
            pNode->m_uiBaseFlags |= OV_WINDOW_BASE_OFFSCREEN;
            pNode->SetName("OvSgRenderTargetNode");
            // Both angles come from the definition, so the aspect must not be worked out from the
            // window instead.
            pWindows->SetAutomaticAspect(m_pWindow, false);
            pWindows->SetActiveCamera(m_pWindow, m_pCamera);
            // The window learns its texture here, when it is made. DeleteRuntimeData drops the
            // window, so a rebuild passes on whatever texture is linked by then.
            pWindows->SetRenderTarget(m_pWindow, m_pTexture);
        }
    }
    return 1;
}

// The texture link is kept; it is replaced by the next CreateRuntimeData that finds a mesh, or
// released by the destructor.
void OvSgRenderTargetNode::DeleteRuntimeData()
{
    OvReleaseViewWindow(m_pWindow);
    OvReleaseViewField(m_pCamera);
    OvSgEntityNode::DeleteRuntimeData();
}

void OvSgRenderTargetNode::SetCamera(OvSgCameraNode* pCamera)
{
    // The new reference is taken before the old one is released, so passing the camera already
    // held cannot destroy it in between. Null is accepted and stops the following in FollowEntity.
    if (pCamera)
        pCamera->AddRef();
    OvReleaseViewField(m_pCamera);
    m_pCamera = pCamera;
    if (m_pWindow)
        OvGetAreaWindowServices()->SetActiveCamera(m_pWindow, m_pCamera);
}

void OvSgRenderTargetNode::FollowEntity()
{
    if ((m_uiCameraFixed & 1u) || !m_pCamera)
        return;
    OvMatrix44 world = WorldMatrix();
    // The local matrix receives the entity's matrix with its scale still in it; only the world
    // matrix set below gets cleaned axes.
    if (OvMatrix44* pLocal = m_pCamera->GetLocalMatrixForWrite())
        *pLocal = world;
    // A matrix with an all-zero row has no full set of axes to recover, so it is passed on as it
    // is.
    if (world.GetRow(0).LengthSquared() != 0.0f && world.GetRow(1).LengthSquared() != 0.0f &&
        world.GetRow(2).LengthSquared() != 0.0f)
    {
        // Gram-Schmidt on the columns: the first keeps its direction and the others lose their
        // share along the earlier ones. Columns (2,0,0) and (1,3,0) become (1,0,0) and, after
        // subtracting 1 times that, (0,3,0), which normalises to (0,1,0).
        const OvVector3 c0 = NormalisedIfLong(Column(world, 0));
        const OvVector3 c1 = NormalisedIfLong(Column(world, 1) - c0 * c0.Dot(Column(world, 1)));
        const OvVector3 c2 =
            NormalisedIfLong(Column(world, 2) - c0 * c0.Dot(Column(world, 2)) - c1 * c1.Dot(Column(world, 2)));
        SetColumn(world, 0, c0);
        SetColumn(world, 1, c1);
        SetColumn(world, 2, c2);
    }
    m_pCamera->WorldMatrix() = world;
    m_pCamera->m_uiExtFlags |= Bnf_WorldChanged;
    m_pCamera->m_uiBaseFlags |= Bnf_ActiveUpdate;
    m_pCamera->Update();
    // The frustum is rebuilt after the camera's update, so it belongs to the matrix just written;
    // the active-update bit is raised only around these two calls.
    m_pCamera->UpdateFrustum();
    m_pCamera->m_uiBaseFlags &= ~Bnf_ActiveUpdate;
}

void OvSgRenderTargetNode::Render()
{
    // Targets never render inside another off-screen view (another target's or
    // a shadow cascade's), so two that see each other do not recurse.
    if (!m_uiRenderPending || OvInsideAuxiliaryView() || !m_pWindow)
        return;
    OvTextureCreateInterface* pTextures = OvGetTextureCreateInterface();
    // Leaving here keeps the request pending, so a single-shot target that is out of sight draws
    // when its texture is next in use instead of losing its one render.
    if (!m_pTexture || !pTextures || !pTextures->HasRuntimeData(m_pTexture) || !pTextures->WasUsedRecently(m_pTexture))
        return;
    m_uiRenderPending = 0;
    OvAreaWindowServices* pWindows = OvGetAreaWindowServices();
    pWindows->SetClearColour(m_pWindow, OvRGBA(255, 255, 255, 255));
    m_pWindow->SetFlags(OV_VIEW_WINDOW_CLEAR_COLOUR | OV_VIEW_WINDOW_CLEAR_DEPTH,
                        OV_VIEW_WINDOW_CLEAR_COLOUR | OV_VIEW_WINDOW_CLEAR_DEPTH);
    OvWindowDisplayLists* pCurrent = OvCurrentViewWindow();
    const OvPtrArray* pOwn = pWindows->GetOwnSceneList(m_pWindow);
    // A scene list given to the target's own window wins; with none, or an empty one, the target
    // shows the scenes of the window being rendered.
    if (!pOwn || pOwn->GetCount() == 0)
        pWindows->SetSceneRootList(m_pWindow, pWindows->GetOwnSceneList(pCurrent));
    pCurrent->AppendSubmittedNode(m_pWindow->GetWindowNode());
    // The picture uses the entity's fog, not the main window's.
    pWindows->SetFog(m_pWindow, m_State.m_Fog, &m_State.m_Scatter);
}
