#pragma once
// The records through which the cameras and scenes reach what lives above this
// library: the window manager's display values and window requests (it installs
// itself as OvWorldWindowServices), the render context's focus (the light
// manager installs its focus sink), the light manager's stacks and the projector
// manager's active array, which the render traversal fills. Each is a plain
// global record; the subsystems above keep it up to date, and without them
// (tools, the world tests) the record's own values serve; tests set them directly.
//
// Ownership: nothing here owns a node; pointers are plain and valid for the
// frame. Thread: main thread only. Errors: none.
#include <cstdint>
#include <vector>

#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"
#include "world/OvSgAnimatorNodeInterface.h"

class OvNodeBase;
class OvSgNode;

// What cameras and scenes ask of the window manager, which lives above this
// library: the window manager implements it and installs itself in the window
// record below (m_pServices); without one (tools, the world tests) the record's
// own lists and counters serve.
class OvWorldWindowServices
{
public:
    virtual ~OvWorldWindowServices() = default;
    // 1 when the default and overlay windows exist.
    virtual int HasBuiltInWindows() const = 0;
    // Adds the scene to the default window's ("OvDefaultWindow") or the overlay
    // window's ("OverlayWindow") scene list.
    virtual void AddSceneToDefaultWindow(OvSgNode* pScene) = 0;
    virtual void AddSceneToOverlayWindow(OvSgNode* pScene) = 0;
    // Takes a scene out of every window's list.
    virtual void RemoveSceneFromWindows(OvSgNode* pScene) = 0;
    // The camera-switch requests of an animated camera (the camera is counted by
    // the queue until the next frame).
    virtual void QueueCameraFromDefault(OvSgNode* pCamera) = 0;
    virtual void QueueCameraRelease(OvSgNode* pCamera) = 0;
};

// The window manager as the cameras see it (display sizes, aspect mode, current
// window flags, camera switch requests). The installed window manager keeps the
// display values and the current window's flags here up to date and answers the
// requests itself; without one the record's own values and lists serve.
inline constexpr uint32_t OV_WINDOW_ALLOW_DEBUG_CAMERA = 0x2000u;  // bit 13 of a window's m_uiFlags

struct OvWorldWindow
{
    float m_fVirtualWidth = 1000.0f;
    float m_fVirtualHeight = 1000.0f;
    uint32_t DefaultTargetWidth = 1280;
    uint32_t DefaultTargetHeight = 720;
    // Stand-in value: nothing defines who sets the display's aspect mode, so it
    // stays 0, the plain target aspect (2 would widen it by 4/3).
    uint32_t m_uiAspectMode = 0;
    int m_bHasCurrentWindow = 1;
    uint32_t m_uiCurrentWindowFlags = 0;
    // Requests of a camera channel's sample bit 0x8000.
    int m_iQueuedFromDefault = 0;
    int m_iQueuedRelease = 0;
    // Scene lists of the default and overlay windows ("OvDefaultWindow",
    // "OverlayWindow"); m_bHasWindows 0 means the window manager made none.
    int m_bHasWindows = 1;
    std::vector<OvSgNode*> m_DefaultWindowScenes;
    std::vector<OvSgNode*> m_OverlayWindowScenes;
    // The installed window manager, or null; not owned.
    OvWorldWindowServices* m_pServices = nullptr;

    int HasWindows() const;
    void AddSceneToDefaultWindow(OvSgNode* pScene);
    void AddSceneToOverlayWindow(OvSgNode* pScene);
    // Takes a scene out of every window's list.
    void RemoveSceneFromWindows(OvSgNode* pScene);
    // Counts the request and hands it to the window manager when one is installed.
    void QueueCameraFromDefault(OvSgNode* pCamera);
    void QueueCameraRelease(OvSgNode* pCamera);
};
OvWorldWindow& OvGetWorldWindow();

// What the light manager, which lives above this library, takes of the render
// context: the focus of a clock frame. It installs itself in the record below.
class OvRenderFocusSink
{
public:
    virtual ~OvRenderFocusSink() = default;
    virtual void SetFocus(OvNodeBase* pNode, uint32_t uiFrame, const OvVector3& point) = 0;
};

// The render context's focus: the player actor under control records itself
// every frame, the camera manager its active camera when nothing was recorded in
// that frame. Each record goes on to the installed focus sink (the light
// manager's focus, which the shadow height cut reads).
struct OvRenderContext
{
    int m_bExists = 1;
    int m_bHasCamera = 0;
    uint32_t m_uiCameraFrame = 0;      // the clock frame of the focus
    OvNodeBase* m_pCamera = nullptr;   // the focus node; no reference
    OvVector3 m_CameraPosition;        // its bounds' centre (world)
    OvRenderFocusSink* m_pFocusSink = nullptr;   // not owned

    // Hands the focus fields to the sink, when one is installed.
    void PublishFocus() const;
};
OvRenderContext& OvGetRenderContext();

// The light manager's fog and scattering stacks and its two light stacks, which
// the render traversal below render/light fills: m_apGlobal/m_uiGlobalCount is
// its MoodLightStack, m_apLocal/m_uiLocalCount its RuntimeLightStack (the scope
// start indices are in render/OvEntityStandIns.h). The light manager reads them
// (OvLightManager::GetRuntimeLightStack); and the projector manager's projector
// stack (m_apProjectors, m_uiProjectorCount), which the projector passes read.
// World and render tests set them directly.
inline constexpr uint32_t OV_MAX_ACTIVE_LIGHTS = 128;
inline constexpr uint32_t OV_MAX_ACTIVE_PROJECTORS = 128;

struct OvLightStacks
{
    std::vector<const void*> m_FogStack;
    std::vector<const void*> m_ScatterStack;
    OvNodeBase* m_apGlobal[OV_MAX_ACTIVE_LIGHTS] = {};
    uint32_t m_uiGlobalCount = 0;
    OvNodeBase* m_apLocal[OV_MAX_ACTIVE_LIGHTS] = {};
    uint32_t m_uiLocalCount = 0;
    OvNodeBase* m_apProjectors[OV_MAX_ACTIVE_PROJECTORS] = {};
    uint32_t m_uiProjectorCount = 0;
};
OvLightStacks& OvGetLightStacks();

// What the render traversal reads of a light (Enabled is the base flag): its
// current strength (intensity) and its definition's flag word. OvSgLightNode
// (render/light) answers it.
class OvSceneLight
{
public:
    virtual ~OvSceneLight() = default;
    virtual int HasLightDefinition() const = 0;
    virtual float GetCurrentStrength() const = 0;
    virtual uint32_t GetDefinitionLightFlags() const = 0;
};
