#pragma once
// What the runtime needs of managers that live in higher folders (cameras,
// windows, the scene graph, the debug overlay, projects and workspaces, the file
// manager). Each such manager derives from OvManagerBase and from the matching
// interface here; the application finds it through its cached manager pointer
// and reaches the interface with a dynamic_cast, so a manager that is missing
// or does not offer the interface is simply skipped.
//
// Ownership: nothing here owns anything. Thread: main thread, unless an
// operation says otherwise. Errors: as each operation says.
#include <cstdint>

class OvNodeBase;
class OvSgNode;
class OvSgTransformNode;

// Camera manager: its state word. While bit value 2 is set, a camera header
// creates no camera from loaded data; the application's Start sets it.
inline constexpr uint32_t OV_CAMERA_STATE_NO_LOADED_CAMERAS = 2u;

class OvCameraManagerInterface
{
public:
    virtual ~OvCameraManagerInterface() = default;
    virtual uint32_t GetCameraState() const = 0;
    virtual void SetCameraState(uint32_t uiState) = 0;
    // The active camera when it is a transform node, else null; no reference.
    virtual OvSgTransformNode* GetActiveTransformCamera() const { return nullptr; }
    // The built-in debug ("OvDebugCamera") and default ("OvDefaultCamera")
    // cameras, or null; no reference.
    virtual OvSgTransformNode* GetDebugTransformCamera() const { return nullptr; }
    virtual OvSgTransformNode* GetDefaultTransformCamera() const { return nullptr; }
    // 1 while the debug camera is forced in place of the active camera.
    virtual int IsDebugCameraOverride() const { return 0; }
    // The default camera's fields of view in degrees (its projection is rebuilt
    // when they change); nothing without a default camera.
    virtual void SetDefaultCameraFov(float fVertFov, float fHorizFov) {}
};

// Window manager: the frame driver, the close request, the windowed query and
// the list of transform nodes whose world matrix changed.
class OvWindowManagerInterface
{
public:
    virtual ~OvWindowManagerInterface() = default;
    // Runs the whole frame: UpdateManagers, the scene update, the dirty-transform
    // walk, PostUpdateManagers, every window's render (RenderManagers), the render
    // job and the render worker's EndFrame. Does nothing while the application
    // has no input manager.
    virtual void RenderAllWindows() = 0;
    // Asks the platform to close the window.
    virtual void RequestClose() = 0;
    // 1 while the display runs in a window.
    virtual int IsWindowed() const = 0;
    // Appends to DirtyTransformList (no reference).
    virtual void AppendDirtyTransform(OvSgNode* pNode) = 0;
};

// Scene graph manager: its own root nodes (the application attaches in front of
// the children of root 2, the third). Its scene roots are its instance list.
inline constexpr int OV_SCENE_ROOT_ATTACH_INDEX = 2;

class OvSceneGraphManagerInterface
{
public:
    virtual ~OvSceneGraphManagerInterface() = default;
    // Root number iIndex, or null (no reference).
    virtual OvSgNode* GetRootNode(int iIndex) const = 0;
};

// Debug overlay (the overlay manager).
inline constexpr float OV_DEFAULT_CAMERA_MOVE_SPEED = 4.0f;
class OvDebugOverlayInterface
{
public:
    virtual ~OvDebugOverlayInterface() = default;
    // Non-zero while debug mode is on.
    virtual int IsDebugMode() const = 0;
    // Makes the edit window forget a node that goes away.
    virtual void ForgetNode(OvNodeBase* pNode) = 0;
    // The debug movement speed in metres a second ("CameraMoveSpeed").
    virtual float GetCameraMoveSpeed() const { return OV_DEFAULT_CAMERA_MOVE_SPEED; }
};

// Project manager and workspace manager: the open project or workspace node.
class OvCurrentDocumentInterface
{
public:
    virtual ~OvCurrentDocumentInterface() = default;
    // The open node, or null; no reference is handed over.
    virtual OvNodeBase* GetCurrentDocumentNode() = 0;
};

// File manager: paths relative to a file's folder. pcOut holds 512 bytes.
class OvProjectPathInterface
{
public:
    virtual ~OvProjectPathInterface() = default;
    // pcPath resolved against the folder of pcFile; 1 on success, else 0.
    virtual int MakeAbsolutePath(const char* pcFile, const char* pcPath, char* pcOut) = 0;
    // pcPath made relative to the folder of pcFile; 1 on success, else 0.
    // piFlags, when given, receives the file manager's flag output.
    virtual int MakeRelativePath(const char* pcFile, const char* pcPath, char* pcOut, int* piFlags) = 0;
};
