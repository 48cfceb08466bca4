#pragma once
// OvAreaWindowServices: what areas, cube maps, reflectors and render-target
// entities ask of windows and of the window manager, which live above render/
// in render/gl: making a window node, a window's current camera (preferred by
// the area traversal to the active camera), and the settings of the off-screen
// windows they own (Active_Camera, face index, owner, linked window, clear
// colour, fog, automatic aspect, scene roots, render target).
// Windows are seen through their display-list side (OvWindowDisplayLists),
// which also gives "m_uiFlags" and the window node's base flags.
//
// The window being traversed comes from OvRenderFrameServices (also the window
// manager's); this interface holds only what that one does not.
//
// Who implements what: the window manager (OvWindowManagerAreaServices, render/gl)
// implements the interface and installs it with OvSetAreaWindowServices. Where no
// window manager is (tests and tools of render/), the built-in services serve:
// their windows are OvBuiltInAreaWindow (below), whose fields tests read;
// windows of another class are left alone and answer null.
//
// Ownership: CreateWindowNode hands one reference (on the window node) to the
// caller. Cameras and render targets set here are counted by the window; the
// owner is a plain pointer (the owner holds the window and clears it first);
// the scene-root list is a plain pointer to a list its owner keeps alive while
// the window may draw it. Thread: main thread. Errors: none reported.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvRGBA.h"
#include "core/OvSgNode.h"
#include "render/OvWindowDisplayLists.h"
#include "world/OvSgSceneNode.h"

class OvAreaWindowServices
{
public:
    virtual ~OvAreaWindowServices() = default;

    // OvWindowManagerBase::CreateWindowNode: a new window, one reference on its node.
    virtual OvWindowDisplayLists* CreateWindowNode() = 0;
    // The window's current-camera reference (no reference handed over), or null.
    virtual OvNodeBase* GetCurrentCamera(OvWindowDisplayLists* pWindow) = 0;
    virtual void SetCurrentCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) = 0;
    // OvSgWindowNodeBase::SetActiveCamera ("Active_Camera").
    virtual void SetActiveCamera(OvWindowDisplayLists* pWindow, OvNodeBase* pCamera) = 0;
    virtual void SetFaceIndex(OvWindowDisplayLists* pWindow, int32_t iFace) = 0;
    virtual void SetOwner(OvWindowDisplayLists* pWindow, OvNodeBase* pOwner) = 0;
    virtual void SetLinkedWindow(OvWindowDisplayLists* pWindow, void* pLinked) = 0;
    // The byte clear colour and its four floats, from one window to another.
    virtual void CopyClearColour(OvWindowDisplayLists* pTo, OvWindowDisplayLists* pFrom) = 0;
    // The window's own scene list, or null.
    virtual const OvPtrArray* GetOwnSceneList(OvWindowDisplayLists* pWindow) = 0;
    // The list of scene roots the window renders.
    virtual void SetSceneRootList(OvWindowDisplayLists* pWindow, const OvPtrArray* pList) = 0;
    virtual void SetRenderTarget(OvWindowDisplayLists* pWindow, OvNodeBase* pTarget) = 0;
    // The byte clear colour and its four floats (byte / 255).
    virtual void SetClearColour(OvWindowDisplayLists* pWindow, OvRGBA colour) = 0;
    // The window's fog block, and its scattering block when pScatter is given.
    virtual void SetFog(OvWindowDisplayLists* pWindow, const OvFogBlock& fog, const OvScatterBlock* pScatter) = 0;
    // Automatic aspect on: each update the window sets its camera's aspect from
    // its target; off: the camera keeps the aspect it was given.
    virtual void SetAutomaticAspect(OvWindowDisplayLists* pWindow, bool bOn) = 0;
};

// The installed services, or the built-in ones.
OvAreaWindowServices* OvGetAreaWindowServices();
void OvSetAreaWindowServices(OvAreaWindowServices* pServices);

// The built-in services' window: a scene-graph node with the display-list side
// and the window fields the areas and cube maps use.
class OvBuiltInAreaWindow : public OvSgNode, public OvWindowDisplayLists
{
public:
    OvBuiltInAreaWindow();
    ~OvBuiltInAreaWindow() override;
    OvBuiltInAreaWindow* CreateNew() override { return new OvBuiltInAreaWindow; }

    OvNodeBase* GetWindowNode() override { return this; }
    uint32_t GetFlags() const override { return m_uiFlags; }
    void SetFlags(uint32_t uiBits, uint32_t uiMask) override { m_uiFlags = (m_uiFlags & ~uiMask) | uiBits; }
    OvNodeBase* GetActiveCameraNode() const override { return m_pActiveCamera; }
    void ReleaseRenderTarget() override;
    void ReleaseOneFrameReference() override {}
    void ClearScenes() override { m_pSceneRoots = nullptr; }
    void ClearActiveCamera() override;

    // Replaces a counted field.
    static void SetField(OvNodeBase*& rpField, OvNodeBase* pNode);

    uint32_t m_uiFlags = 0;                      // "m_uiFlags"
    uint32_t m_uiClearColour = 0;                // byte colour, 0xAARRGGBB
    float m_afClearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // "ClearColour"
    int32_t m_iFaceIndex = -1;
    OvNodeBase* m_pActiveCamera = nullptr;       // counted: "Active_Camera"
    OvNodeBase* m_pCurrentCamera = nullptr;      // counted
    OvNodeBase* m_pOwner = nullptr;              // plain: the owner holds the window
    OvNodeBase* m_pRenderTarget = nullptr;       // counted
    void* m_pLinkedWindow = nullptr;
    const OvPtrArray* m_pSceneRoots = nullptr;   // plain
    OvPtrArray m_OwnScenes;                      // the window's own scene list, plain pointers
    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
    bool m_bAutomaticAspect = true;
};
