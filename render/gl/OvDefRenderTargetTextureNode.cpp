/*
 * Lets a texture be drawn into through a frame-buffer object. BeginRender makes the OpenGL texture
 * and frame buffer if needed, remembers the window's depth target, attaches a depth buffer and
 * installs the target with its viewport; EndRender begins the remembered target again and lets go
 * of it. Frame buffers are stamped with the context generation, so a name from a context that has
 * gone is forgotten instead of deleted. Clear works on whatever frame buffer is bound, so it
 * belongs between BeginRender and EndRender.
 */
#include "render/gl/OvDefRenderTargetTextureNode.h"

#include "core/OV_RTTI.h"
#include "core/OvDefNodeRecord.h"
#include "render/gl/OvDeviceState.h"
#include "render/gl/OvGLContext.h"
#include "render/gl/OvGLEntryPoints.h"
#include "render/gl/OvResTexture.h"
#include "render/gl/OvTextureManager.h"
#include "render/gl/OvGLMaterialState.h"
#include "render/gl/OvWindowManager.h"

OV_RTTI OvDefRenderTargetTextureBaseNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRenderTargetTextureBaseNode",
                                                 &OvDefTextureNode::s_Rtti, OV_DEFAULT_CLASS_ID, 0,
                                                 OV_DEF_NODE_STORED_SIZE, &OvTextureManager::s_pInstance, nullptr);
OV_RTTI OvDefRenderTargetTextureNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefRenderTargetTextureNode",
                                             &OvDefRenderTargetTextureBaseNode::s_Rtti, OV_DEFAULT_CLASS_ID, 0,
                                             OV_DEF_NODE_STORED_SIZE, &OvTextureManager::s_pInstance,
                                             &OvNewObject<OvDefRenderTargetTextureNode>);

namespace
{
// An entry holds a name but no context generation, so the list is valid for the context that made
// its buffers and has to be emptied when that context goes.
SharedDepthRenderbuffer* g_pSharedDepthBuffers = nullptr;

// The shared depth buffer of that size, made and put at the head of the list
// when there is none.
GLuint SharedDepthBuffer(uint32_t uiWidth, uint32_t uiHeight)
{
    for (SharedDepthRenderbuffer* p = g_pSharedDepthBuffers; p; p = p->m_pNext)
    {
        if (p->m_uiWidth == uiWidth && p->m_uiHeight == uiHeight && p->m_eTarget == GL_RENDERBUFFER_EXT &&
            p->m_eInternalFormat == GL_DEPTH_COMPONENT24)
            return p->m_uiName;
    }
    OvGLEntryPoints& gl = OvGL();
    GLuint uiName = 0;
    gl.GenRenderbuffersEXT(1, &uiName);
    // Binding a render buffer leaves the frame-buffer binding alone, so BeginRender can call this
    // after binding its target and attach the result.
    gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, uiName);
    gl.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, GLsizei(uiWidth), GLsizei(uiHeight));
    // Kept for the whole run: every target of this size shares it.
    g_pSharedDepthBuffers = new SharedDepthRenderbuffer{GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, uiWidth, uiHeight,
                                                        uiName, g_pSharedDepthBuffers};
    return uiName;
}
}  // namespace

SharedDepthRenderbuffer* OvGetSharedDepthRenderbuffers()
{
    return g_pSharedDepthBuffers;
}

void OvForgetSharedDepthRenderbuffers()
{
    while (SharedDepthRenderbuffer* p = g_pSharedDepthBuffers)
    {
        g_pSharedDepthBuffers = p->m_pNext;
        delete p;
    }
}

OvDefRenderTargetTextureBaseNode::~OvDefRenderTargetTextureBaseNode()
{
    OvDefRenderTargetTextureBaseNode* pPrevious = m_pPreviousTarget;
    m_pPreviousTarget = nullptr;
    OvNodeBase::Release(pPrevious);
}

void OvDefRenderTargetTextureBaseNode::SetPreviousTarget(OvDefRenderTargetTextureBaseNode* pTarget)
{
    // A target that is itself the base target never returns to itself, and must
    // not hold itself alive.
    if (pTarget == this)
        pTarget = nullptr;
    if (pTarget == m_pPreviousTarget)
        return;
    if (pTarget)
        pTarget->AddRef();
    // The new target is already counted and stored when the old one is released: that release may
    // destroy the old target and drop references it held, perhaps the last other one on the new
    // target.
    OvDefRenderTargetTextureBaseNode* pOld = m_pPreviousTarget;
    m_pPreviousTarget = pTarget;
    OvNodeBase::Release(pOld);
}

void OvDefRenderTargetTextureNode::ForgetFramebuffer()
{
    m_uiFramebuffer = 0;
    m_bFramebufferCreated = 0;
    m_uiFramebufferContext = 0;
}

void OvDefRenderTargetTextureNode::CreateFramebuffer()
{
    OvResTexture* pResource = GetResource();
    // A texture of an earlier context takes this frame buffer with it.
    OvResTexture::ForgetIfStale(pResource);
    if (OvGLIsStale(m_uiFramebufferContext))
        ForgetFramebuffer();
    if (m_bFramebufferCreated)
        return;
    // Flag and generation are set before the texture is made, so a call that comes back here from
    // CreateGLTexture returns at the test above instead of making a second frame buffer.
    m_bFramebufferCreated = 1;
    m_uiFramebufferContext = OvGLContextGeneration();
    CaptureRenderThread();
    if (pResource && pResource->GetName(0) == 0)
        OvResTexture::CreateGLTexture(pResource);
    const GLuint uiTexture = pResource ? pResource->GetName(0) : 0;
    OvGLEntryPoints& gl = OvGL();
    gl.ActiveTexture(GL_TEXTURE0);
    // A texture left bound while it is attached could be sampled and written at once, which OpenGL
    // leaves undefined. These calls bypass the remembered texture unit, so it is forgotten
    // afterwards.
    gl.BindTexture(GL_TEXTURE_2D, 0);
    OvForgetActiveTextureUnit();
    GLuint uiFramebuffer = 0;
    gl.GenFramebuffersEXT(1, &uiFramebuffer);
    m_uiFramebuffer = uiFramebuffer;
    GLDebugLog(8, "\t- Creating a render target\n");
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_uiFramebuffer);
    if (pResource && (pResource->m_uiFormat & OV_TF_DEPTH))
    {
        gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, uiTexture, 0);
        // With no colour attachment the draw and read buffers must be GL_NONE, or the frame buffer
        // counts as incomplete.
        gl.DrawBuffer(GL_NONE);
        gl.ReadBuffer(GL_NONE);
        m_uiDepthFlag = 1;
    }
    else
    {
        gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, uiTexture, 0);
        gl.DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    }
    FramebufferBoundHook();
}

void OvDefRenderTargetTextureNode::BeginRender(int bWithDepthBuffer)
{
    CaptureRenderThread();
    OvResTexture* pResource = GetResource();
    if (pResource)
        OvResTexture::CreateGLTexture(pResource);
    if (OvGLIsStale(m_uiFramebufferContext))
        ForgetFramebuffer();
    // The frame buffer is made with the texture; a texture made before this
    // definition held it still needs its frame buffer.
    if (!m_uiFramebuffer && !m_bFramebufferCreated)
        CreateFramebuffer();
    // Read before SetRenderTargetOfLayer installs this target below, so that the way back leads to
    // the target in place until now.
    SetPreviousTarget(OvWindowManager::GetCurrentDepthTarget());
    const float* pfViewport = GetViewport();
    for (int i = 0; i < 4; ++i)
        m_afSavedViewport[i] = pfViewport[i];
    GLDebugLog(8, "   - Setting %s\n", GetNameOrDefault());
    const uint32_t uiWidth = pResource ? pResource->m_uiWidth : 0;
    const uint32_t uiHeight = pResource ? pResource->m_uiHeight : 0;
    // A depth-format target got its depth attachment in CreateFramebuffer, so bWithDepthBuffer has
    // no effect on it. A target without a resource counts as colour.
    const bool bColour = !pResource || !(pResource->m_uiFormat & OV_TF_DEPTH);
    // Targets of the frame's size share the scene depth texture, made before
    // this frame buffer is bound (making it binds its own).
    GLuint uiDepthTexture = 0;
    if (bColour && bWithDepthBuffer)
    {
        OvWindowManager* pWindows = OvWindowManager::Get();
        OvDefRenderTargetTextureNode* pDepth = pWindows ? pWindows->SharedDepthTextureFor(uiWidth, uiHeight) : nullptr;
        // A target cannot serve as its own depth buffer; in that case, as when the manager has
        // none for this size, the name stays 0 and a shared render buffer is used.
        OvResTexture* pDepthResource = pDepth && pDepth != this ? pDepth->GetResource() : nullptr;
        if (pDepthResource)
        {
            OvResTexture::CreateGLTexture(pDepthResource);
            uiDepthTexture = pDepthResource->GetName(0);
        }
    }
    OvGLEntryPoints& gl = OvGL();
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_uiFramebuffer);
    if (bColour)
    {
        // The depth attachment is set again at each call, because one target may be begun with
        // depth one time and without it the next.
        if (bWithDepthBuffer && uiDepthTexture != 0)
        {
            gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, uiDepthTexture, 0);
        }
        else if (bWithDepthBuffer)
        {
            const GLuint uiDepth = SharedDepthBuffer(uiWidth, uiHeight);
            gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, uiDepth);
        }
        else
        {
            if (m_uiFramebuffer == 0)
                CreateFramebuffer();
            CheckGLError();
            // Attaching render buffer 0 detaches the depth image of an earlier render, texture or
            // render buffer alike. The depth test goes off with it; the other branches leave the
            // test as they find it.
            gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
            SetDepthTestEnable(0);
        }
        m_uiDepthFlag = bWithDepthBuffer ? 1 : 0;
    }
    OvWindowManager::SetRenderTargetOfLayer(this, 0, 0);
    const float afViewport[4] = {0.0f, 0.0f, float(uiWidth), float(uiHeight)};
    SetViewport(afViewport);
    // The last two components scale pixels to a range two units wide, with y flipped: at an extent
    // of 1280 by 720 they are 0.0015625 and about -0.00278, so 1280 pixels span 2 units. The
    // extent is the window manager's, not this target's size.
    VertexProgramParameters[0][0] = 1.0f;
    VertexProgramParameters[0][1] = -1.0f;
    VertexProgramParameters[0][2] = 2.0f / OvWindowManager::GetExtentWidth();
    VertexProgramParameters[0][3] = -2.0f / OvWindowManager::GetExtentHeight();
    MarkVertexProgramParametersDirty(0, 1);
    FramebufferBoundHook();
}

void OvDefRenderTargetTextureNode::EndRender()
{
    CaptureRenderThread();
    // Back to the window's base target as it was at BeginRender, with its own
    // full viewport and a depth buffer.
    if (m_pPreviousTarget)
        m_pPreviousTarget->BeginRender(1);
    // The way back belongs to this render alone: kept, a target drawn once would
    // hold the window's back buffer alive after its context has gone (a window
    // re-created), listed among the textures.
    SetPreviousTarget(nullptr);
    EndRenderTargetHook();
}

void OvDefRenderTargetTextureNode::Clear(uint32_t uiBits, OvRGBA colour)
{
    CaptureRenderThread();
    CheckGLError();
    // The mask starts with stencil, so uiBits 0 clears stencil alone and 3 clears all three.
    // glClear obeys the scissor and write masks in force, and nothing here sets them.
    GLbitfield uiMask = GL_STENCIL_BUFFER_BIT;
    if (uiBits & 1u)
        uiMask |= GL_COLOR_BUFFER_BIT;
    if (uiBits & 2u)
        uiMask |= GL_DEPTH_BUFFER_BIT;
    OvGLEntryPoints& gl = OvGL();
    gl.ClearStencil(0);
    gl.ClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    GLDebugLog(64, "", uiMask);
    gl.Clear(uiMask);
    CheckGLError();
}

void OvDefRenderTargetTextureNode::DeleteRuntimeData()
{
    CaptureRenderThread();
    // In a new context the old number may name another object, so a stale name is dropped before
    // it can reach the delete call.
    if (OvGLIsStale(m_uiFramebufferContext))
        ForgetFramebuffer();
    if (m_uiFramebuffer != 0)
    {
        GLuint uiName = m_uiFramebuffer;
        OvGL().DeleteFramebuffersEXT(1, &uiName);
        m_uiFramebuffer = 0;
    }
    OvDefTextureNode::DeleteRuntimeData();
}
