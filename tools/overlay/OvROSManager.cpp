// The overlay manager: attributes, lifecycle, Init, the render pass, the debug
// render and its pass, the mouse dispatch, debug mode and the hooks it installs.
#include "tools/overlay/OvROSManager.h"

#include <cstring>
#include <string>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvSgNode.h"
#include "logic/OvDebugShapeSink.h"
#include "platform/CocoaGameContextBackend.h"
#include "platform/OvInputManager.h"
#include "platform/OvKeyboard.h"
#include "platform/OvMouse.h"
#include "render/OvEntityStandIns.h"
#include "render/OvSgRenderNode.h"
#include "render/debug/OvDebugManager.h"
#include "render/debug/OvPrimManager.h"
#include "render/gl/OvDefMaterialNode.h"
#include "render/gl/OvDefTextureNode.h"
#include "render/gl/OvSgWindowNode.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvFrameStatCounters.h"
#include "tools/overlay/OvROSScreenSpace.h"
#include "tools/overlay/OvRosSgWindowNode.h"
#include "tools/overlay/OvRosMenuWindowNode.h"
#include "tools/overlay/OvRosMouseWindowNode.h"
#include "tools/overlay/OvRosSgOutputWindowNode.h"
#include "tools/overlay/OvRosSgStatsWindowNode.h"
#include "tools/overlay/OvRosSgTextureWindowNode.h"
#include "tools/overlay/OvSgTweekerNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSceneGraphManager.h"
#include "world/OvSgCameraNode.h"
#include "world/OvSgSceneNode.h"

// Runs an in-game debug overlay that plugs into the application and window manager and draws its
// own windows over the scene. Open joins the frame lists and installs the hooks, while Init builds
// the font, materials, windows, camera and scene. Update then reads the devices, toggles debug
// mode and passes mouse events to the windows, whereas drawing arrives separately through the
// frame hooks and a render list hook. m_iDebugMode gates most of that work, and the instance list
// m_pSgNodes sets both draw order and mouse order. Hooks hold pointers into the manager, so they
// must come out before it goes.
OvNodeBase* OvROSManager::s_pInstance = nullptr;
OV_RTTI OvROSManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvROSManager", &OvManagerBase::s_Rtti, OvMakeClassId("OVRM"), 0,
                             sizeof(OvROSManager), &OvROSManager::s_pInstance, &OvNewObject<OvROSManager>);

namespace
{
// The gadget manager found at open; no reference.
OvManagerBase* g_pGadgetManager = nullptr;
// The manager whose fields the entity renderer reads.
const OvROSManager* g_pSelectionsOwner = nullptr;

// Stores a counted pointer and adds a reference of its own. Pointers that already carry a
// reference for the caller, such as a found material or a created camera, are assigned directly
// after ReleaseField instead.
template <class T>
void Replace(T*& rpField, T* pNew)
{
    // The new reference is taken before the old one is dropped, so storing the node already held
    // cannot destroy it in between.
    if (pNew)
        pNew->AddRef();
    T* pOld = rpField;
    rpField = pNew;
    OvNodeBase::Release(pOld);
}

// Clears the field before releasing, so code that runs during the node's destruction finds null
// and not a dying node.
template <class T>
void ReleaseField(T*& rpField)
{
    T* pOld = rpField;
    rpField = nullptr;
    OvNodeBase::Release(pOld);
}

// Writes the colour in both its packed and float forms so the two stay in step. A byte of 0xA2
// becomes 162 / 255, about 0.635.
void SetClearColourWord(OvSgWindowNodeBase* pWindow, uint32_t uiWord)
{
    const OvRGBA colour = OvRGBA::FromWord(uiWord);
    pWindow->m_PackedClearColour = colour;
    pWindow->ClearColour =
        OvfRGBA(float(colour.r) / 255.0f, float(colour.g) / 255.0f, float(colour.b) / 255.0f, float(colour.a) / 255.0f);
}

// The render scene's text calls, drawn by the installed overlay.
class TextDrawer : public OvDebugTextDrawer
{
public:
    // The overlay is looked up on each call, so text sent while no manager is registered is
    // dropped and the drawer holds no pointer that could go stale.
    void DrawScreenText(uint32_t uiColour, float fX, float fY, const char* pcText) override
    {
        if (OvROSManager* pOverlay = OvROSManager::Get())
        {
            const float afAt[4] = {fX, fY, 0.0f, 0.0f};
            pOverlay->DrawDebugText(uiColour, afAt, OV_ROS_ALIGN_TOP_LEFT, pcText, -1);
        }
    }
    void DrawWorldText(uint32_t uiColour, const OvVector3& point, int32_t iMode, const char* pcText,
                       float fScale) override
    {
        if (OvROSManager* pOverlay = OvROSManager::Get())
        {
            const float afAt[3] = {point.x, point.y, point.z};
            pOverlay->DrawWorldText(uiColour, afAt, iMode, pcText, -1, fScale);
        }
    }
};
TextDrawer g_TextDrawer;

// A render hook on the application's render list, which every window's render
// pass walks after its contents: for the window the overlay draws after (the
// default window unless a target is set) it runs the overlay's debug render. A static object (never deleted), since the list cannot drop a
// member; it reaches the overlay through the class record.
class DebugRenderHook : public OvManagerBase
{
public:
    DebugRenderHook()
    {
        m_uiExtFlags |= Bnf_Static;
        SetName("OvROSDebugRenderHook");
    }
    void Render() override
    {
        OvROSManager* pOverlay = OvROSManager::Get();
        const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
        if (!pOverlay || !pWindows)
            return;
        // The window the overlay draws after: its target, else the default window.
        const OvSgWindowNodeBase* pTarget =
            pWindows->GetOverlayTarget() ? pWindows->GetOverlayTarget() : pWindows->GetDefaultWindow();
        // The render list runs for every window, so this test keeps the debug render to one window
        // per pass. The target is read afresh each time, and a change of target needs no new
        // registration.
        if (pTarget && pWindows->GetCurrentWindowNode() == pTarget)
            pOverlay->RunDefaultWindowDebugRender();
    }
};

DebugRenderHook& GetDebugRenderHook()
{
    static DebugRenderHook s_Hook;
    return s_Hook;
}

// Scans the list before joining, because Open can run again while the hook from an earlier Open is
// still listed, and a second entry would draw the debug output twice.
void JoinDebugRenderHook(OvApp* pApp)
{
    DebugRenderHook& rHook = GetDebugRenderHook();
    for (uint32_t i = 0; i < pApp->m_RenderList.GetCount(); ++i)
        if (pApp->m_RenderList.Get(i) == &rHook)
            return;
    pApp->JoinRenderList(&rHook);
}

// The debug-render pass over one scene tree: nodes that pass the render mask
// are visited, and those with ActiveDebugRender draw.
void DebugRenderTree(OvSgNode* pNode)
{
    // Siblings are walked by the loop and children by recursion, so stack use follows the depth of
    // the tree and not its breadth.
    for (; pNode; pNode = pNode->GetNextSibling())
    {
        if (pNode->m_uiExtFlags & Bnf_AsyncOutOfService)
            continue;
        // Every bit of the mask must be set, not just one. A node that fails here, or is out of
        // service, takes its whole subtree out of the pass.
        if ((pNode->m_uiBaseFlags & OV_ROS_DEBUG_RENDER_NODE_MASK) != OV_ROS_DEBUG_RENDER_NODE_MASK)
            continue;
        // A node without this flag draws nothing itself, but its children are still visited.
        if (pNode->m_uiBaseFlags & Bnf_ActiveDebugRender)
            pNode->DebugRender();
        DebugRenderTree(pNode->GetFirstChild());
    }
}
}  // namespace

// The window manager's overlay hooks: the render pass and the end-of-frame reset
// of the frame debug request; the others go to the hooks installed before.
class OvROSManager::FrameHooks : public OvFrameNeighbourHooks
{
public:
    FrameHooks(OvROSManager& rManager, OvFrameNeighbourHooks& rPrevious) : m_rManager(rManager), m_rPrevious(rPrevious)
    {
    }
    void ShadowPreUpdate() override { m_rPrevious.ShadowPreUpdate(); }
    void ShadowUpdateCascades() override { m_rPrevious.ShadowUpdateCascades(); }
    void ShadowWindowDrawn(uint32_t uiBank) override { m_rPrevious.ShadowWindowDrawn(uiBank); }
    void SetListenerCamera(OvNodeBase* pCamera) override { m_rPrevious.SetListenerCamera(pCamera); }
    // The two overlay calls end here and are not passed on to the earlier hooks, unlike the
    // others.
    void OverlayRender() override { m_rManager.Render(); }
    // A frame debug request therefore lasts until the end of the frame. The entity renderer is
    // given a pointer to this same field, so it sees the reset too.
    void OverlayClearFrameWord() override { m_rManager.m_iFrameDebugRequest = 0; }
    void VParticleEndFrame() override { m_rPrevious.VParticleEndFrame(); }
    void ProjectorUpdateFrustum(OvNodeBase* pProjector) override { m_rPrevious.ProjectorUpdateFrustum(pProjector); }

    OvROSManager& m_rManager;
    OvFrameNeighbourHooks& m_rPrevious;
};

// Falls back to the square default size when there is no window manager, so callers such as Init
// get usable values either way.
void OvROSManager::GetScreenSize(float& rfWidth, float& rfHeight)
{
    const OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    rfWidth = pWindows ? pWindows->m_fVirtualWidth : OV_VIRTUAL_SCREEN_SIZE;
    rfHeight = pWindows ? pWindows->m_fVirtualHeight : OV_VIRTUAL_SCREEN_SIZE;
}

OvROSManager* OvROSManager::Get()
{
    // Gives null both when no instance is registered and when the registered one is of another
    // type.
    return dynamic_cast<OvROSManager*>(s_pInstance);
}

OvROSManager::OvROSManager()
{
    SetName("OvROSManager");
    m_iPriority = 10000;
    OvFrameStatCounters = OvFrameStatBlock{};
}

OvROSManager::~OvROSManager()
{
    // The hooks come out first, while the fields they point to, such as the probe flag and the
    // entity debug view, still exist.
    InstallHooks(false);
    // The devices are borrowed from the input manager by Update without a reference, so they are
    // only forgotten here, not released.
    m_pKeyboard = nullptr;
    m_pMouse = nullptr;
    ReleaseField(m_pCapturedWindow);
    ReleaseField(m_pFontTexture);
    ReleaseField(m_p3DMaterial);
    ReleaseField(m_p2DMaterial);
    ReleaseField(m_pMenuWindow);
    ReleaseField(m_pHistogramWindow);
    ReleaseField(m_pRawStatsWindow);
    ReleaseField(m_pStatsWindow);
    ReleaseField(m_pTextureWindow);
    ReleaseField(m_pEditWindow);
    ReleaseField(m_pOutputWindow);
    ReleaseField(m_pTweekerNode);
    ReleaseField(m_pScene);
    ReleaseField(m_pWindow);
    ReleaseField(m_pCamera);
}

void OvROSManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // Only an object of exactly this class declares the attributes; one whose type record differs,
    // such as a derived class with its own, returns here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcCategory = "Core";
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField) {
        return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind, 0, 0x7FFFFFFFu), pField);
    };
    declare("m_bDebugSelected", 0x10405u, &m_bDebugSelected);
    declare("CameraMoveSpeed", 0x2010007u, &CameraMoveSpeed);
    declare("m_uiOrvaneAdministrator", 0x10005u, &m_uiOrvaneAdministrator);
    declare("EditZoomPopLength", 0x10007u, &EditZoomPopLength);
    declare("EditZoomDistMax", 0x10007u, &EditZoomDistMax);
    if (OvAttribute* pMode = declare("InputMode", 0x705u, &InputMode))
    {
        pMode->AddEnumName("Disabled");
        pMode->AddEnumName("OVROS_MODE_DEFAULT");
        pMode->AddEnumName("OVROS_MODE_EDIT");
    }
}

// Joins the frame lists and finds the gadget manager only when there is an application, but
// installs the hooks either way. Init does the building of windows and scene.
int OvROSManager::Open()
{
    if (OvApp* pApp = OvGetApp())
    {
        pApp->JoinEndFrameList(this);
        pApp->JoinUpdateList(this);
        JoinDebugRenderHook(pApp);
        g_pGadgetManager = pApp->FindManager("OvGadgetManager");
    }
    InstallHooks(true);
    return 1;
}

void OvROSManager::Close()
{
    // Input is given up and the hooks removed before the base class closes. The debug render hook
    // stays on the application's render list, which cannot drop a member.
    ReleaseInput();
    InstallHooks(false);
    g_pGadgetManager = nullptr;
    OvManagerBase::Close();
}

void OvROSManager::InstallHooks(bool bInstall)
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    if (bInstall)
    {
        // The second test stops a repeated install from wrapping the manager's own hooks in a new
        // set and losing the pointer to the first.
        if (pWindows && !m_pFrameHooks)
        {
            m_pFrameHooks = new FrameHooks(*this, pWindows->GetNeighbours());
            pWindows->SetNeighbours(m_pFrameHooks);
        }
        OvSetDebugTextDrawer(&g_TextDrawer);
        OvSetOverlayRayHitFlag(&m_Probe.m_bDisplay);
        // The selections are pointers to live fields, not values, so the entity renderer follows
        // later changes without another call. The manager must therefore withdraw them before it
        // is destroyed.
        OvEntityOverlaySelections selections;
        selections.m_piEntityDebugView = &m_iEntityDebugView;
        selections.m_piDebugFilter = &m_iDebugFilter;
        selections.m_piFrameDebugRequest = &m_iFrameDebugRequest;
        OvSetEntityOverlaySelections(&selections);
        g_pSelectionsOwner = this;
        return;
    }
    if (m_pFrameHooks)
    {
        if (pWindows && &pWindows->GetNeighbours() == m_pFrameHooks)
            pWindows->SetNeighbours(&m_pFrameHooks->m_rPrevious);
        delete m_pFrameHooks;
        m_pFrameHooks = nullptr;
    }
    // When another manager is the registered instance, the shared settings below may be in its
    // use, so this one leaves them alone.
    if (s_pInstance && s_pInstance != this)
        return;
    // Each shared setting is cleared only if it still holds what this manager installed, so a
    // drawer or flag set by other code survives.
    if (OvGetDebugTextDrawer() == &g_TextDrawer)
        OvSetDebugTextDrawer(nullptr);
    if (&OvOverlayRayHitValid() == &m_Probe.m_bDisplay)
        OvSetOverlayRayHitFlag(nullptr);
    if (g_pSelectionsOwner == this)
    {
        OvSetEntityOverlaySelections(nullptr);
        g_pSelectionsOwner = nullptr;
    }
}

// --- Init and release ---------------------------------------------------------------------------

void OvROSManager::SetupWindow(OvSgWindowNode* pWindow, OvSgCameraNode* pCamera, const char* pcTitle, float fPosition)
{
    // One position serves as both x and y, so windows set up at 50, 100 and 150 step down a
    // diagonal. The 550 by 800 size is a default that several callers replace afterwards.
    pWindow->CreateRuntimeData();
    pWindow->SetViewport(fPosition, fPosition, 550.0f, 800.0f);
    SetClearColourWord(pWindow, 0x00000000u);
    pWindow->SetName(pcTitle);
    pWindow->SetFlags(0, OV_WINDOW_CLEAR_COLOUR | OV_WINDOW_CLEAR_DEPTH);
    pWindow->m_uiFlags &= ~0x10u;
    pWindow->SetActiveCamera(pCamera);
    // The window starts hidden: Render skips drawing it, though it still updates it if its update
    // flag is set.
    pWindow->m_uiBaseFlags &= ~Bnf_ActiveRender;
}

// The order of the steps matters. The font texture must exist before the materials receive it, the
// camera before the overlay window takes it, the window before the scene is added to it, and the
// scene before the tweeker node becomes its child. A missing manager skips only its own part, and
// the method still returns 1.
int OvROSManager::Init()
{
    LoadFont();
    OvDefMaterialNode* p2D = OvFindMaterialByName("Ov_Material_OvROS_Tex2D");
    // The old material is released only after the search has taken its reference, so finding the
    // same material again cannot free it.
    ReleaseField(m_p2DMaterial);
    m_p2DMaterial = p2D;   // the search's reference
    if (m_p2DMaterial)
        m_p2DMaterial->SetTexture(m_pFontTexture);
    OvDefMaterialNode* p3D = OvFindMaterialByName("Ov_Material_OvROS_Tex3D");
    ReleaseField(m_p3DMaterial);
    m_p3DMaterial = p3D;
    if (m_p3DMaterial)
        m_p3DMaterial->SetTexture(m_pFontTexture);

    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgCameraNode* pDebugCamera = nullptr;
    if (pCameras)
    {
        OvSgNode* pFound = pCameras->FindSgNodeByName("OvDebugCamera");
        // The search returns a reference. If the cast succeeds, pDebugCamera keeps it until the
        // release at the end of Init; if it fails, the found node is released at once.
        pDebugCamera = dynamic_cast<OvSgCameraNode*>(pFound);
        if (!pDebugCamera)
            OvNodeBase::Release(pFound);
    }
    float W = 0.0f;
    float H = 0.0f;
    OvROSManager::GetScreenSize(W, H);

    // Each new window is held by its field and listed among the instances.
    auto adopt = [this](OvRosSgWindowNode*& rpField, OvRosSgWindowNode* pWindow) {
        // The order of these calls decides the stacking: Render walks the instances from the first
        // and DispatchMouse from the last. The mouse window is adopted last, so it draws over the
        // others.
        Replace(rpField, pWindow);
        AppendSgNode(pWindow);
        pWindow->CaptureResetState();
        pWindow->m_uiFlags &= ~OV_WINDOW_ALLOW_ROS_DEBUG;
    };
    auto fullScreen = [&](OvRosSgWindowNode* pWindow, const char* pcName) {
        pWindow->CreateRuntimeData();
        pWindow->SetViewport(0.0f, 0.0f, W, H);
        SetClearColourWord(pWindow, 0x00000000u);
        pWindow->SetName(pcName);
        pWindow->SetFlags(0, 0x1Fu);
        pWindow->m_uiFlags &= ~(0x10u | OV_WINDOW_ALLOW_ROS_DEBUG);
        pWindow->SetActiveCamera(pDebugCamera);
    };

    auto* pHistogram = new OvRosSgStatsHistWindowNode;
    SetupWindow(pHistogram, pDebugCamera, "OvROS: Stats Fps Histogram", 50.0f);
    // Replaces the 550 by 800 default from SetupWindow with a wide, low 575 by 300.
    pHistogram->SetViewport(50.0f, 50.0f, 575.0f, 300.0f);
    adopt(m_pHistogramWindow, pHistogram);

    auto* pRawStats = new OvRosSgRawStatsWindowNode;
    fullScreen(pRawStats, "OvROS: RawStats");
    // Unlike SetupWindow, fullScreen leaves the render flag alone, so the raw statistics window is
    // hidden here by hand, and the mouse window below is switched on by hand.
    pRawStats->m_uiBaseFlags &= ~Bnf_ActiveRender;
    adopt(m_pRawStatsWindow, pRawStats);

    auto* pStats = new OvRosSgStatsWindowNode;
    OvString statsTitle;
    OvApp* pApp = OvGetApp();
    statsTitle.Format("OvROS: Stats %s", pApp ? pApp->m_AppName.GetCString() : "");
    SetupWindow(pStats, pDebugCamera, statsTitle.GetCString(), 50.0f);
    pStats->SetViewport(OV_ROS_STATS_WINDOW_RECT[0], OV_ROS_STATS_WINDOW_RECT[1], OV_ROS_STATS_WINDOW_RECT[2],
                        OV_ROS_STATS_WINDOW_RECT[3]);
    adopt(m_pStatsWindow, pStats);

    auto* pTexture = new OvRosSgTextureWindowNode;
    SetupWindow(pTexture, pDebugCamera, "OvROS: Textures", 100.0f);
    adopt(m_pTextureWindow, pTexture);

    auto* pOutput = new OvRosSgOutputWindowNode;
    SetupWindow(pOutput, pDebugCamera, "OvROS: Output", 150.0f);
    adopt(m_pOutputWindow, pOutput);

    auto* pMenu = new OvRosMenuWindowNode;
    SetupWindow(pMenu, pDebugCamera, "OvROS: Menu", 100.0f);
    pMenu->SetViewport(0.0f, 0.0f, 150.0f, 200.0f);
    adopt(m_pMenuWindow, pMenu);

    auto* pEdit = new OvRosMouseWindowNode;
    fullScreen(pEdit, "OvROS: Mouse");
    pEdit->m_uiBaseFlags |= Bnf_ActiveRender;
    adopt(m_pEditWindow, pEdit);

    m_uiBaseFlags |= Bnf_ActiveDebugRender;

    if (pCameras)
    {
        if (OvSgCameraNode* pCamera = pCameras->CreateCamera())
        {
            ReleaseField(m_pCamera);
            m_pCamera = pCamera;   // the create operation's reference
            pCamera->SetName("OvRosCamera");
            pCamera->SetHorizFov(45.0f);
            pCamera->SetVertFov(45.0f);
            pCamera->SetNearZ(100.0f);
            pCamera->SetFarZ(1500.0f);
            OvMatrix44* pLocal = pCamera->GetLocalMatrixForWrite();
            pLocal->m[3][0] = 0.0f;
            pLocal->m[3][1] = 0.0f;
            // The camera sits 900 units back from the origin, which falls within its near and far
            // distances of 100 and 1500. Moving it or changing those planes must keep the overlay
            // scene inside that range.
            pLocal->m[3][2] = -900.0f;
            pCamera->CaptureResetState();
        }
    }

    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    if (pWindows)
    {
        if (OvSgWindowNode* pWindow = pWindows->SpawnWindow())
        {
            ReleaseField(m_pWindow);
            m_pWindow = pWindow;   // the spawn's reference
            pWindow->m_uiBaseFlags |= 0x8u;   // the edit window's picking skips it
            pWindow->SetViewport(0.0f, 0.0f, W, H);
            // Without a colour clear, the overlay window draws over the picture already there
            // instead of wiping it.
            pWindow->m_uiFlags &= ~OV_WINDOW_CLEAR_COLOUR;
            SetClearColourWord(pWindow, 0x00A2A2A2u);
            pWindow->SetName("OvROSWindow");
            pWindow->SetActiveCamera(m_pCamera);
            pWindow->CaptureResetState();
            pWindow->m_uiFlags &= ~(OV_WINDOW_ALLOW_ROS_DEBUG | OV_WINDOW_ALLOW_ROS_DEBUG_CAMERA);
            pWindows->AddWindowToRenderList(pWindow);
        }
    }

    if (OvSceneGraphManager* pScenes = OvSceneGraphManager::Get())
    {
        if (OvSgSceneNode* pScene = pScenes->CreateScene())
        {
            ReleaseField(m_pScene);
            m_pScene = pScene;   // the create operation's reference
            pScene->SetName("OvROSScene");
            if (m_pWindow)
                m_pWindow->AddScene(pScene);
        }
    }

    Replace(m_pTweekerNode, new OvSgTweekerNode);
    if (m_pWindow)
    {
        m_pWindow->m_uiBaseFlags &= ~Bnf_Enabled;
        // Captures the state a second time, now with the window disabled, because the capture made
        // when the window was built still had it enabled.
        m_pWindow->CaptureResetState();
    }
    if (m_pScene)
        m_pScene->AddChildFirst(m_pTweekerNode);

    // The first four messages share a column at x = 800, and DebugRender works out their y
    // positions again each time. The fifth stands alone, centred on x = 500, the middle of the
    // 1000-unit layout that the guides use.
    for (int i = 0; i < 4; ++i)
    {
        m_aMessages[i].m_fX = 800.0f;
        m_aMessages[i].m_fY = 32.0f;
        m_aMessages[i].m_fDisplayTime = 2.0f;
    }
    m_aMessages[4].m_fDisplayTime = 2.0f;
    m_aMessages[4].m_fX = 500.0f;
    m_aMessages[4].m_fY = 100.0f;
    m_aMessages[4].m_uiAlignment = OV_ROS_ALIGN_CENTRE;

    OvNodeBase::Release(pDebugCamera);
    return 1;
}

void OvROSManager::DeleteRuntimeData()
{
    ReleaseField(m_pOutputWindow);
    ReleaseField(m_pEditWindow);
    ReleaseField(m_pTextureWindow);
    ReleaseField(m_pStatsWindow);
    ReleaseField(m_pHistogramWindow);
    ReleaseField(m_pMenuWindow);
    ReleaseField(m_pRawStatsWindow);
    ReleaseField(m_pCapturedWindow);
    ReleaseField(m_p2DMaterial);
    ReleaseField(m_p3DMaterial);
    ReleaseField(m_pFontTexture);
    OvManagerBase::DeleteRuntimeData();
    if (m_pTweekerNode)
    {
        // The tweeker node leaves the tree before the manager drops its reference, and the scene
        // leaves the window before either of those is released, so neither container is left
        // holding a member that is being torn down.
        m_pTweekerNode->RemoveFromTree(1, 1);
        ReleaseField(m_pTweekerNode);
    }
    if (m_pWindow && m_pScene)
        m_pWindow->RemoveScene(m_pScene);
    ReleaseField(m_pScene);
    ReleaseField(m_pWindow);
    ReleaseField(m_pCamera);
}

// --- Switches -------------------------------------------------------------------------------------

void OvROSManager::SetEnabled(int iValue)
{
    m_iEnabled = iValue;
    // Disabling also leaves debug mode and gives up the input. Enabling only stores the value, and
    // debug mode then waits for the key or a direct call.
    if (iValue == 0)
    {
        SetDebugMode(0);
        ReleaseInput();
    }
}

void OvROSManager::SetDebugMode(int bOn)
{
    // Repeating the current value does nothing, which keeps the suffix from being added to the
    // title twice.
    if (bOn == m_iDebugMode)
        return;
    m_iDebugMode = bOn;
    OvApp* pApp = OvGetApp();
    if (!pApp)
        return;
    const char* pcTitle = pApp->m_AppName.GetCString();
    // Works on a copy, since SetName below replaces the very name this text comes from. A null
    // name counts as empty.
    std::string title = pcTitle ? pcTitle : "";
    const std::string suffix = OV_ROS_DEBUG_SUFFIX;
    if (bOn)
    {
        title += suffix;
    }
    else
    {
        std::string kept;
        // Copies the title one character at a time and jumps over each occurrence of the suffix.
        // For "Game" plus the suffix, four characters are copied, the match at index 4 skips the
        // rest, and "Game" remains. The suffix must not be empty, or the index would never
        // advance.
        for (size_t i = 0; i < title.size();)
        {
            if (title.compare(i, suffix.size(), suffix) == 0)
            {
                i += suffix.size();
                continue;
            }
            kept += title[i++];
        }
        title = kept;
    }
    pApp->SetName(title.c_str());
    // The player sees the mode in the window's title bar.
    CocoaGame_SetWindowTitle(pApp->m_AppName.GetCString());
}

void OvROSManager::NotifyNodeDestroyed(OvNodeBase* pNode)
{
    // The cast gives null when the window does not exist, so a notice that arrives before Init or
    // after DeleteRuntimeData is ignored. The texture window calls below rely on the same rule.
    if (auto* pEdit = dynamic_cast<OvRosMouseWindowNode*>(m_pEditWindow))
        pEdit->OnNodeDestroyed(pNode);
}

OvRosTweeker* OvROSManager::GetTweeker()
{
    return m_pTweekerNode ? m_pTweekerNode->GetTweeker() : nullptr;
}

void OvROSManager::SelectTexture(OvDefTextureNode* pTexture)
{
    if (auto* pWindow = dynamic_cast<OvRosSgTextureWindowNode*>(m_pTextureWindow))
        pWindow->SelectTexture(pTexture);
}

void OvROSManager::SetTextureAlphaBlend(uint32_t uiValue)
{
    if (auto* pWindow = dynamic_cast<OvRosSgTextureWindowNode*>(m_pTextureWindow))
        pWindow->m_uiAlphaBlend = uiValue;
}

void OvROSManager::SetBackgroundColours(uint32_t uiClearColour, const float afMul[4], const float afAdd[4])
{
    if (OvWindowManagerBase* pWindows = OvWindowManagerBase::Get())
        if (OvSgWindowNodeBase* pMain = pWindows->GetDefaultWindow())
            SetClearColourWord(pMain, uiClearColour);
    // The editor grid gadget, when the gadget manager has one, is tinted (unless
    // no tints are given).
    if (g_pGadgetManager && afMul && afAdd)
    {
        OvSgNode* pFound = g_pGadgetManager->FindSgNodeByName("GadTools_Grid:0");
        if (auto* pGrid = dynamic_cast<OvSgRenderNode*>(pFound))
        {
            OvRenderColours& rColours = pGrid->m_State.m_Colours;
            rColours.ColourMul = OvVector4{afMul[0], afMul[1], afMul[2], afMul[3]};
            rColours.ColourAdd = OvVector4{afAdd[0], afAdd[1], afAdd[2], afAdd[3]};
        }
        // The search's reference is dropped whether or not the node turned out to be a render
        // node.
        OvNodeBase::Release(pFound);
    }
}

// --- Per frame ------------------------------------------------------------------------------------

void OvROSManager::Update()
{
    OvInputOverlayReads overlayReads;
    // The devices are looked up again every frame, so one that has gone leaves null here and not a
    // stale pointer.
    m_pKeyboard = nullptr;
    m_pMouse = nullptr;
    if (OvInputManager* pInput = OvInputManager::Get())
    {
        if (pInput->m_uiKeyboardCount > 0)
            m_pKeyboard = dynamic_cast<OvBaseKeyboard*>(pInput->m_apKeyboards[0]);
        if (pInput->m_uiMouseCount > 0)
            m_pMouse = dynamic_cast<OvMouse*>(pInput->m_apMice[0]);
    }
    // Acting on the release toggles once per key press, however long the key is held. The test
    // stands outside the debug mode check so that the same key can both open and close the
    // overlay.
    if (m_iEnabled && m_pKeyboard && m_pKeyboard->WasKeyReleased(OV_ROS_DEBUG_KEY))
        SetDebugMode(m_iDebugMode ? 0 : 1);
    // Menu, camera and mouse handling need mode 1 exactly, whereas Render draws for any mode other
    // than 0.
    if (m_iDebugMode == 1)
    {
        HandleDebugMenu();
        if (OvCameraManager* pCameras = OvCameraManager::Get())
            UpdateDebugCamera(pCameras->GetDebugCamera(), 0);
        DispatchMouse();
    }
    // Runs in every mode, so the claim on input can also be updated in the frame that leaves debug
    // mode.
    ClaimInput();
}

void OvROSManager::Render()
{
    if (m_iDebugMode == 0)
        return;
    OvInputOverlayReads overlayReads;
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvCameraManager* pCameras = OvCameraManager::Get();
    // The loop below changes the active camera for each window, so the starting one is held by a
    // reference and put back at the end.
    OvNodeBase* pStartCamera = pCameras ? pCameras->m_pActiveCamera : nullptr;
    if (pStartCamera)
        pStartCamera->AddRef();
    // One timing for every window of the frame: the statistics window draws
    // before the edit window's text, and both give this frame's figures.
    OvRosMouseWindowNode::MeasureFrame();
    OvRosMouseWindowNode::GetFrameStats().m_bMeasured = true;
    for (OvSgNode* pNode = m_pSgNodes; pNode;)
    {
        // Holds the node while its own code runs, since an update or render could drop other
        // references to it.
        pNode->AddRef();
        if (auto* pWindow = dynamic_cast<OvSgWindowNodeBase*>(pNode))
        {
            // Each window is given the camera that was active when the pass began, in place of the
            // one set in Init, and the camera manager is then switched to the window's camera.
            pWindow->SetActiveCamera(dynamic_cast<OvSgCameraNode*>(pStartCamera));
            if (pWindows)
                pWindows->SetCurrentWindow(pWindow);
            if (pCameras)
                pCameras->SetActiveCamera(pWindow->GetActiveCamera());
            if (pWindow->m_uiBaseFlags & Bnf_ActiveUpdate)
                pWindow->Update();
            if (pWindow->m_uiBaseFlags & Bnf_ActiveRender)
                pWindow->Render();
        }
        // The link is read after the window has run, so changes it made to the list are seen, but
        // before the release, which may free the node.
        OvSgNode* pNext = pNode->m_pNextInstance;
        OvNodeBase::Release(pNode);
        pNode = pNext;
    }
    if (pCameras)
        pCameras->SetActiveCamera(pStartCamera);
    OvNodeBase::Release(pStartCamera);
}

void OvROSManager::RunDefaultWindowDebugRender()
{
    // Called in every mode because the screen guides do not depend on debug mode. The pass over
    // managers and scenes does.
    DebugRender();
    if (m_iDebugMode == 1)
        RunDebugRenderPass();
}

void OvROSManager::RunDebugRenderPass()
{
    if (OvApp* pApp = OvGetApp())
    {
        for (OvManagerBase* pManager = pApp->GetFirstManager(); pManager; pManager = pManager->m_pNextManager)
        {
            // The caller has already run this manager's debug render, so visiting it here would
            // draw its messages twice.
            if (pManager == this)
                continue;
            if ((pManager->m_uiBaseFlags & OV_ROS_DEBUG_RENDER_MANAGER_MASK) == OV_ROS_DEBUG_RENDER_MANAGER_MASK)
                pManager->DebugRender();
        }
    }
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    // Makes the same choice as the render hook, so the scenes walked belong to the window being
    // drawn.
    OvSgWindowNodeBase* pDefault =
        pWindows ? (pWindows->GetOverlayTarget() ? pWindows->GetOverlayTarget() : pWindows->GetDefaultWindow())
                 : nullptr;
    if (!pDefault)
        return;
    const OvPtrArray& rScenes = pDefault->GetSceneList();
    for (uint32_t i = 0; i < rScenes.m_uiCount; ++i)
    {
        auto* pScene = static_cast<OvSgNode*>(rScenes.Get(i));
        if (!pScene || (pScene->m_uiBaseFlags & OV_ROS_DEBUG_RENDER_NODE_MASK) != OV_ROS_DEBUG_RENDER_NODE_MASK)
            continue;
        if (pScene->m_uiBaseFlags & Bnf_ActiveDebugRender)
            pScene->DebugRender();
        DebugRenderTree(pScene->GetFirstChild());
    }
}

void OvROSManager::DebugRender()
{
    OvDebugManager* pDraw = OvDebugManager::Get();
    if (pDraw)
    {
        // The scope object covers only the guides. It ends with this block, before the probe
        // lines, which are given in world positions.
        OvROSScreenSpaceScope screen;
        // Mode 1 tints the inner area, mode 2 the border and mode 3 both. With a 75-unit margin on
        // a 1000-unit screen the area runs from 75 to 925, and the side bars are 850 high so they
        // do not overlap the top and bottom bars. Alpha 0x3F is 63 of 255, about a quarter.
        if (m_uiGuideMode == 1 || m_uiGuideMode == 3)
        {
            const float afAt[2] = {75.0f, 75.0f};
            pDraw->DrawGradientRect2D(afAt, 850.0f, 850.0f, 0x3F00FF00u, 0x3F00FF00u);
        }
        if (m_uiGuideMode == 2 || m_uiGuideMode == 3)
        {
            const float aafBars[4][4] = {
                {0.0f, 0.0f, 1000.0f, 75.0f},
                {0.0f, 925.0f, 1000.0f, 75.0f},
                {0.0f, 75.0f, 75.0f, 850.0f},
                {925.0f, 75.0f, 75.0f, 850.0f},
            };
            for (const auto& afBar : aafBars)
                pDraw->DrawGradientRect2D(afBar, afBar[2], afBar[3], 0x3FFF0000u, 0x3FFF0000u);
        }
    }
    if (m_iDebugMode == 0)
        return;
    if (m_Probe.m_bDisplay && pDraw)
    {
        OvDefMaterialNode* pMaterial = nullptr;
        pDraw->DrawLineTwoColour(0xFFFF0000u, 0xFFFF0000u, m_Probe.m_aCorners[0], m_Probe.m_aCorners[1], &pMaterial);
        // Each line call hands back a material reference, which is released and reset to null
        // before the next call reuses the variable.
        OvNodeBase::Release(pMaterial);
        pMaterial = nullptr;
        pDraw->DrawLineTwoColour(0xFFFF0000u, 0xFFFF0000u, m_Probe.m_aCorners[1], m_Probe.m_aCorners[2], &pMaterial);
        OvNodeBase::Release(pMaterial);
        pMaterial = nullptr;
        pDraw->DrawLineTwoColour(0xFFFF0000u, 0xFFFF0000u, m_Probe.m_aCorners[2], m_Probe.m_aCorners[0], &pMaterial);
        OvNodeBase::Release(pMaterial);
        pDraw->DrawCross(0xFF00FF00u, m_Probe.m_Hit, 1.0f);
    }

    m_aMessages[0].m_fY = 32.0f;
    // Messages that have run out give up their line. If 0 and 2 are showing and 1 is not, message
    // 0 sits at 32, message 2 takes the free line at 48 and message 3 moves to 64. Each position
    // builds on the one before, so the order of these lines matters.
    m_aMessages[1].m_fY = m_aMessages[0].m_fRemaining <= 0.0f ? 32.0f : 48.0f;
    m_aMessages[2].m_fY = m_aMessages[1].m_fRemaining > 0.0f ? m_aMessages[1].m_fY + 16.0f : m_aMessages[1].m_fY;
    m_aMessages[3].m_fY = m_aMessages[2].m_fRemaining > 0.0f ? m_aMessages[2].m_fY + 16.0f : m_aMessages[2].m_fY;
    OvROSManager* pSingleton = Get();
    if (!pSingleton)
        pSingleton = this;
    for (OvROSMessage& rMessage : m_aMessages)
    {
        if (!(rMessage.m_fRemaining > 0.0f))
            continue;
        // The text fades in step with its remaining time: 1.0 second left of 2.0 gives 127.5, cut
        // to an alpha of 127. A display time of zero means full alpha and avoids the division, and
        // more time left than the display time is capped at 255.
        const float fAlpha = rMessage.m_fDisplayTime != 0.0f ? rMessage.m_fRemaining / rMessage.m_fDisplayTime * 255.0f
                                                              : 255.0f;
        const uint32_t uiAlpha = fAlpha >= 255.0f ? 255u : (fAlpha > 0.0f ? uint32_t(fAlpha) : 0u);
        // The fade replaces whatever alpha the message colour carried.
        const uint32_t uiColour = (rMessage.m_uiColour & 0x00FFFFFFu) | (uiAlpha << 24);
        const float afAt[4] = {rMessage.m_fX, rMessage.m_fY, 0.0f, 0.0f};
        const char* pcText = rMessage.m_Text.GetCString();
        pSingleton->DrawDebugText(uiColour, afAt, int32_t(rMessage.m_uiAlignment), pcText ? pcText : "", -1);
    }
}

void OvROSManager::DispatchMouse()
{
    OvMouse* pMouse = m_pMouse;
    if (!pMouse)
        return;
    float afPointer[2] = {0.0f, 0.0f};
    pMouse->GetPosition(&afPointer[0], &afPointer[1]);
    // The captured window gets drags even when the pointer has left it. The drag ends because the
    // button is no longer held; the captured field itself is not cleared here.
    if (m_pCapturedWindow && pMouse->IsHeld(OV_ROS_MOUSE_PRIMARY))
        m_pCapturedWindow->OnMouseDrag(pMouse);

    const bool bPrimary = pMouse->WasPressed(OV_ROS_MOUSE_PRIMARY) != 0;
    const bool bSecondary = pMouse->WasPressed(OV_ROS_MOUSE_SECONDARY) != 0;
    const bool bMiddle = pMouse->WasPressed(OV_ROS_MOUSE_MIDDLE) != 0;
    const float fWheel = pMouse->GetAnalog(2);
    bool bTaken = false;
    // From the last instance (on top) to the first.
    OvSgNode* pLast = m_pSgNodes;
    while (pLast && pLast->m_pNextInstance)
        pLast = pLast->m_pNextInstance;
    for (OvSgNode* pNode = pLast; pNode; pNode = pNode->m_pPrevInstance)
    {
        auto* pWindow = dynamic_cast<OvRosSgWindowNode*>(pNode);
        if (!pWindow || !(pWindow->m_uiBaseFlags & Bnf_ActiveRender) ||
            !(pWindow->GetFlags() & OV_ROS_WINDOW_TAKES_MOUSE))
            continue;
        const bool bInside = OvRosRectContains(pWindow->GetRect(), afPointer[0], afPointer[1]);
        // Focus is settled before the test for a taken click, so every visible window that takes
        // the mouse is updated, and a click elsewhere clears the bit. Overlapping windows under
        // the pointer can all hold it.
        if (bPrimary)
        {
            if (bInside)
                pWindow->m_uiBaseFlags |= OV_ROS_FOCUSED;
            else
                pWindow->m_uiBaseFlags &= ~OV_ROS_FOCUSED;
        }
        // Only the topmost window under the pointer gets the button presses; those beneath it are
        // passed over once bTaken is set.
        if (!bInside || bTaken)
            continue;
        bool bTook = false;
        if (bPrimary)
        {
            pWindow->OnMouseDown(pMouse);
            bTook = true;
        }
        if (bSecondary)
        {
            pWindow->OnSecondaryClick(pMouse);
            bTook = true;
        }
        if (bMiddle)
        {
            pWindow->OnTertiaryClick(pMouse);
            bTook = true;
        }
        // Scrolling does not count as taking the event, so with no button pressed the overlapping
        // windows under the pointer all scroll.
        if (fWheel != 0.0f)
            pWindow->Scroll(fWheel);
        if (bTook)
        {
            // The capture holds a reference, so the window stays valid for drags in later frames
            // even if it is dropped elsewhere.
            Replace(m_pCapturedWindow, pWindow);
            bTaken = true;
        }
    }
}
