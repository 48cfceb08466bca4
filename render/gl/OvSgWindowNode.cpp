/*
 * Prepares OpenGL for drawing a window and tidies up afterwards. BeginExecute selects the render
 * target, turns the virtual viewport into pixels, clears, and sends the screen and time constants;
 * BeginPass clears again with a pass's own values and sends the camera position; EndExecute ends
 * the window. BeginExecute raises the manager's rendering flag and EndExecute lowers it, so the
 * two must be called as a pair. The window's editable attributes and the pick ray through the
 * active camera are also made here.
 */
#include "render/gl/OvSgWindowNode.h"

#include <cstring>

#include <atomic>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvFrameBufferIndex.h"
#include "render/OvRenderFrameServices.h"
#include "render/gl/OvDefMaterialNodeBase.h"
#include "render/gl/OvDefRenderTargetTextureNode.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvMaterialManager.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvWindowManager.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

OV_RTTI OvSgWindowNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgWindowNode", &OvSgNode::s_Rtti, OvMakeClassId("OWIN"), 0,
                               sizeof(OvSgWindowNode), &OvWindowManagerBase::s_pInstance,
                               &OvNewObject<OvSgWindowNode>);

OvSgWindowNode::OvSgWindowNode() = default;

OvSgWindowNode::~OvSgWindowNode() = default;

void OvSgWindowNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The class must match exactly: an object whose GetRtti answers a derived class gets none of
    // these attributes.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    s_Rtti.m_pcIcon = "Icons/OvWindowNode.bmp";
    s_Rtti.m_pcCategory = "Gfx";
    const OvAttributeDeclarer decl{pRoot};
    auto flag = [&](const char* pcName, int32_t iBit) { decl.Add(pcName, ATTR_KIND_FLAG_BIT, &m_uiFlags, iBit); };
    auto ranged = [&](const char* pcName, float* pfField) {
        if (OvAttribute* pAttr = decl.Add(pcName, ATTR_TYPE_F32, pfField))
        {
            const float fMin = 0.0f;
            const float fMax = 10.0f;
            // The limits are stored as raw float bits, with no conversion to the declared type of
            // the fields.
            std::memcpy(&pAttr->m_Type.m_Min, &fMin, sizeof(float));
            std::memcpy(&pAttr->m_Type.m_Max, &fMax, sizeof(float));
            pAttr->m_Type.m_fStep = 0.01f;
            pAttr->m_Type.m_fCoarseStep = 0.1f;
        }
    };
    decl.Add("ClearColour", ATTR_TYPE_FRGBA, &ClearColour);
    flag("ClearColourRGBA", 0);
    flag("ClearDepth", 1);
    flag("ClearStencil", 2);
    flag("AllowOvRosDebugCamera", 13);
    flag("AllowOvRosDebug", 12);
    decl.Group("Render Target");
    flag("ReflectorRender", 7);
    flag("RenderTargetRender", 8);
    flag("CubeEnvRender", 9);
    flag("NormalRender", 10);
    // The whole word is offered beside its single bits, so an edit here also changes the flags
    // declared above and below.
    decl.Add("m_uiFlags", ATTR_TYPE_U32, &m_uiFlags);
    decl.Group("Camera");
    decl.Add("Active_Camera", ATTR_TYPE_NODE_POINTER, &Active_Camera);
    flag("PlayerView", 18);
    decl.Group("HDR");
    ranged("Exposure", &Exposure);
    ranged("HD_Range", &HD_Range);
}

// --- Execution (render side) ----------------------------------------------------------------

namespace
{
// Vertex-program environment registers the window sets.
constexpr uint32_t SCREEN_CONSTANTS_REGISTER = 0;
constexpr uint32_t CAMERA_POSITION_VERTEX_REGISTER = 9;
constexpr uint32_t TIME_REGISTER = 71;
constexpr uint32_t CAMERA_POSITION_FRAGMENT_REGISTER = 1;

// The window's clear bits as a GL mask; the stencil buffer is always cleared.
GLbitfield ClearMask(uint32_t uiBits)
{
    // Both the window's flags and a pass's control word come through here, so the colour and depth
    // clear bits must keep the same positions in each.
    GLbitfield uiMask = GL_STENCIL_BUFFER_BIT;
    if (uiBits & OV_WINDOW_CLEAR_COLOUR)
        uiMask |= GL_COLOR_BUFFER_BIT;
    if (uiBits & OV_WINDOW_CLEAR_DEPTH)
        uiMask |= GL_DEPTH_BUFFER_BIT;
    return uiMask;
}

// Depth writes are switched on for a depth clear (glClear honours the depth
// mask); the material state must send its own depth bits again afterwards.
void PrepareDepthClear()
{
    OvGL().DepthMask(GL_TRUE);
    OvGetGLMaterialState().m_uiForceMask |= OV_MS_DEPTH_WRITE | OV_MS_DEPTH | (7u << OV_MS_DEPTH_FUNC_SHIFT);
}

uint32_t RenderBankOfFrame()
{
    // The frame services decide the bank when they exist; otherwise the shared index does. The
    // mask keeps the result at 0 or 1, and the acquire load keeps later reads of that bank from
    // moving ahead of it.
    if (const OvRenderFrameServices* pServices = OvGetRenderFrameServices())
        return pServices->GetRenderBank() & 1u;
    return OtherFrameBufferIndex.load(std::memory_order_acquire) & 1u;
}

float Clamp(float f, float fMax)
{
    return f < 0.0f ? 0.0f : (f > fMax ? fMax : f);
}
}  // namespace

// Edges are scaled and clamped first and the size is taken from the clamped edges, so a viewport
// that sticks out is cropped, not shifted: pixel edges -100 and 300 give x 0 and width 300. On a
// 1280 by 720 target, a full-width viewport whose y and height are each half the virtual size
// gives 0, 0, 1280, 360, the lower half in OpenGL's terms.
void OvSgWindowNode::VirtualToPixelViewport(const float* pfVirtual, uint32_t uiTargetWidth, uint32_t uiTargetHeight,
                                            float* pfPixels)
{
    const float fWidth = float(uiTargetWidth);
    const float fHeight = float(uiTargetHeight);
    const float fScaleX = fWidth / OV_VIRTUAL_SCREEN_SIZE;
    const float fScaleY = fHeight / OV_VIRTUAL_SCREEN_SIZE;
    const float fLeft = Clamp(pfVirtual[0] * fScaleX, fWidth);
    const float fRight = Clamp((pfVirtual[0] + pfVirtual[2]) * fScaleX, fWidth);
    // The virtual y axis points down, OpenGL's up.
    const float fBottom = Clamp(fHeight - (pfVirtual[1] + pfVirtual[3]) * fScaleY, fHeight);
    const float fTop = Clamp(fHeight - pfVirtual[1] * fScaleY, fHeight);
    pfPixels[0] = fLeft;
    pfPixels[1] = fBottom;
    // A negative size (a viewport of negative width or height) is refused by
    // OpenGL, which would leave the previous window's viewport in place: it
    // becomes an empty viewport instead.
    pfPixels[2] = fRight > fLeft ? fRight - fLeft : 0.0f;
    pfPixels[3] = fTop > fBottom ? fTop - fBottom : 0.0f;
}

void OvSgWindowNode::BeginExecute()
{
    CheckGLError();
    OvWindowManagerBase* pManager = OvWindowManagerBase::Get();
    // The flag is set before the test for OpenGL, and EndExecute clears it before its own test, so
    // it stays balanced when OpenGL is not loaded.
    if (pManager)
        pManager->SetRenderingWindow(1);
    if (!OvGLIsLoaded())
        return;

    // The target comes before the viewport because the conversion below reads the current target's
    // size. The cast also gives null for a missing target or one of another class, and then the
    // target word decides.
    if (auto* pTarget = dynamic_cast<OvDefRenderTargetTextureNode*>(m_pRenderTarget))
        pTarget->BeginRender(1);
    else
        OvWindowManager::SetRenderTargetOfLayer(nullptr, m_uiTargetWord, 1);
    CheckGLError();

    // x and y of the render bank's record, width and height of the current viewport.
    const OvWindowExecutionRecord& rRecord = m_aExecution[RenderBankOfFrame()];
    const float afVirtual[4] = {rRecord.m_afViewport[0], rRecord.m_afViewport[1], GetViewport()[2],
                                GetViewport()[3]};
    float afPixels[4];
    VirtualToPixelViewport(afVirtual, OvWindowManager::GetCurrentTargetWidth(),
                           OvWindowManager::GetCurrentTargetHeight(), afPixels);
    ::SetViewport(afPixels);

    OvGLEntryPoints& rGL = OvGL();
    SetFaceWinding3D(false);
    const GLbitfield uiMask = ClearMask(m_uiFlags);
    rGL.ClearStencil(0);
    rGL.Disable(GL_STENCIL_TEST);
    CheckGLError();
    if (uiMask & GL_DEPTH_BUFFER_BIT)
    {
        // The depth test and function are set directly here, past the material state, so they too
        // depend on the resend that PrepareDepthClear requests.
        rGL.Enable(GL_DEPTH_TEST);
        rGL.DepthFunc(GL_LEQUAL);
        PrepareDepthClear();
    }
    CheckGLError();
    // glClear honours the colour mask, so it is set first; a narrower mask left by earlier drawing
    // would keep old values in some channels.
    SetGLColourMask(15);
    const OvRGBA colour = rRecord.m_ClearColour;
    rGL.ClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    GLDebugLog(0x40, "", uiMask);
    rGL.ClearDepth(m_fClearDepth);
    rGL.Clear(uiMask);
    CheckGLError();

    const OvMaterialManager* pMaterials = OvMaterialManager::Get();
    // With these numbers, x times the third plus the second takes 0 up to the virtual size onto -1
    // to 1, while y times the fourth plus the first takes it onto 1 to -1, which turns the
    // downward y axis over.
    const float afScreen[4] = {1.0f, -1.0f, 2.0f / OV_VIRTUAL_SCREEN_SIZE, -2.0f / OV_VIRTUAL_SCREEN_SIZE};
    const float afTime[4] = {pMaterials ? pMaterials->GetTime() : 0.0f, 0.0f, 0.0f, 0.0f};
    StageVertexProgramParameters(SCREEN_CONSTANTS_REGISTER, 1, afScreen);
    StageVertexProgramParameters(TIME_REGISTER, 1, afTime);
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
}

void OvSgWindowNode::BeginPass()
{
    // The executing pass must be set before this call; without one nothing is cleared or sent. The
    // render target and viewport are not touched here, so those already in place stay in force.
    const WindowRenderPass* pPass = m_pExecutingPass;
    if (!pPass || !OvGLIsLoaded())
        return;
    OvGLEntryPoints& rGL = OvGL();
    const GLbitfield uiMask = ClearMask(pPass->m_uiControl);
    const OvRGBA colour = OvRGBA::FromWord(pPass->m_uiClearColour);
    rGL.ClearStencil(0);
    SetGLColourMask(15);
    rGL.ClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    rGL.ClearDepth(pPass->m_fClearDepth);
    if (uiMask & GL_DEPTH_BUFFER_BIT)
        PrepareDepthClear();
    GLDebugLog(0x40, "", uiMask);
    rGL.Clear(uiMask);

    // The fourth row of the camera's world matrix holds its position; the same four floats go to
    // vertex register 9 and fragment register 1.
    const float* pfPosition = pPass->m_CameraWorld.m[3];
    StageVertexProgramParameters(CAMERA_POSITION_VERTEX_REGISTER, 1, pfPosition);
    StageFragmentProgramParameters(CAMERA_POSITION_FRAGMENT_REGISTER, 1, pfPosition);
    FlushVertexProgramParameters(&VertexProgramDirtyRanges, true);
    FlushFragmentProgramParameters(&FragmentProgramDirtyRanges, true);
}

void OvSgWindowNode::EndExecute()
{
    if (OvWindowManagerBase* pManager = OvWindowManagerBase::Get())
        pManager->SetRenderingWindow(0);
    // The shadow maps this view submitted were drawn before it, and its
    // receivers have sampled them: they count as drawn from here on.
    ReportShadowWindowsDone(RenderBankOfFrame());
    if (!OvGLIsLoaded())
        return;
    if (OvTextureManager* pTextures = OvTextureManager::Get())
        pTextures->ResetTextureStages();
}

int OvSgWindowNode::GetPickRay(float fX, float fY, OvVector3& rOrigin, OvVector3& rDirection)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    auto* pCamera = pCameras ? dynamic_cast<OvSgCameraNode*>(pCameras->m_pActiveCamera) : nullptr;
    const float* pfViewport = GetViewport();
    // Both sizes are divisors below, so a zero width or height is refused; on the answer 0 the
    // origin and direction are left unwritten.
    if (!pCamera || !(pfViewport[2] != 0.0f) || !(pfViewport[3] != 0.0f))
        return 0;
    // Maps the viewport onto -1 to 1: with x 100 and width 400, the positions 100, 300 and 500
    // give -1, 0 and 1. The y axis is not turned over, so the viewport's own y gives -1.
    const float fRayX = (fX - pfViewport[0]) * 2.0f / pfViewport[2] - 1.0f;
    const float fRayY = (fY - pfViewport[1]) * 2.0f / pfViewport[3] - 1.0f;
    pCamera->GetScreenRay(fRayX, fRayY, rOrigin, rDirection);
    return 1;
}
