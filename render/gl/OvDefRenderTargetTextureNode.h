#pragma once
// OvDefRenderTargetTextureNode: a texture that can be drawn into. Each target owns
// one frame-buffer object; depth buffers are render buffers shared by every target
// of the same size (one global list, never freed), except at the back-buffer
// target's size, where they share the window manager's scene depth texture. BeginRender makes the target
// current (viewport, screen-mapping register 0) through the window layer
// (OvWindowManager), EndRender returns to the window's base target (the layer's
// current depth target) that was current at BeginRender, Clear clears the bound
// target. Every texture loaded from an image is of this class as well and simply
// never becomes a target. OvDefRenderTargetTextureBaseNode is its
// platform-independent base.
//
// Ownership: reference counted like every texture definition; the previous target
// is a counted reference released when the target is destroyed.
// Thread: main thread, which owns the context. Errors: no completeness check is
// made (FramebufferBoundHook is the place for one); EndRender without a previous
// target only ends.
#include <cstdint>

#include "render/gl/OvDefTextureNode.h"

class OvDefRenderTargetTextureBaseNode : public OvDefTextureNode
{
public:
    static OV_RTTI s_Rtti;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefRenderTargetTextureBaseNode* CreateNew() override { return nullptr; }
    ~OvDefRenderTargetTextureBaseNode() override;

    virtual int CanRender() { return 0; }
    virtual void BeginRender(int bWithDepthBuffer) = 0;
    virtual void RenderTargetHook() {}
    virtual void EndRender() = 0;

    OvDefRenderTargetTextureBaseNode* GetPreviousTarget() const { return m_pPreviousTarget; }

protected:
    // Holds the target (counted), releasing the one held before.
    void SetPreviousTarget(OvDefRenderTargetTextureBaseNode* pTarget);

    OvDefRenderTargetTextureBaseNode* m_pPreviousTarget = nullptr;
};

// One shared depth render buffer.
struct SharedDepthRenderbuffer
{
    uint32_t m_eTarget;           // GL_RENDERBUFFER_EXT
    uint32_t m_eInternalFormat;   // GL_DEPTH_COMPONENT24
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    uint32_t m_uiName;
    SharedDepthRenderbuffer* m_pNext;
};
// The head of the list, newest first.
SharedDepthRenderbuffer* OvGetSharedDepthRenderbuffers();
// Empties the list without touching OpenGL: the context that owned the render
// buffers is gone (a test or a tool that makes contexts of its own).
void OvForgetSharedDepthRenderbuffers();

class OvDefRenderTargetTextureNode : public OvDefRenderTargetTextureBaseNode
{
    OV_DECLARE_NODE_CLASS(OvDefRenderTargetTextureNode)

public:
    int CanRender() override { return 1; }
    void BeginRender(int bWithDepthBuffer) override;
    void EndRender() override;
    // Bit 0 colour, bit 1 depth; the stencil buffer is always cleared.
    virtual void Clear(uint32_t uiBits, OvRGBA colour);
    // Deletes the frame buffer, then the texture definition's part.
    void DeleteRuntimeData() override;

    // Makes the frame buffer once (left bound).
    void CreateFramebuffer();
    // Forgets a frame buffer made in an earlier context (OvGLContext.h) without
    // deleting it; the next BeginRender makes it again.
    void ForgetFramebuffer();

    // --- Fields -----------------------------------------------------------------------
    uint32_t m_uiFramebuffer = 0;
    uint32_t m_uiDepthFlag = 0;
    float m_afSavedViewport[4] = {0.0f, 0.0f, 100.0f, 100.0f};
    uint8_t m_bFramebufferCreated = 0;
    uint32_t m_uiFramebufferContext = 0;   // the context generation of the frame buffer
};
