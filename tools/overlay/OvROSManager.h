#pragma once
// OvROSManager ("OvROSManager", 'OVRM', group "Core", open priority 10000): the
// debug overlay's manager. It owns the overlay's camera, window and scene, its
// seven windows and the tweaker node, the font texture and the two overlay
// materials; it holds the overlay's switches (enabled, debug mode, input mode),
// five on-screen message records and the debug selections the renderer reads.
// Once per frame, while debug mode is 1, it updates and renders its windows and
// routes the mouse to the window under the pointer; its debug render draws the
// guide frames, the surface-probe triangle and the messages; and it offers the
// overlay text (OvROSManager_Text.cpp) to every subsystem.
//
// Driving: its update (it is on the application's update list) binds the first
// keyboard and mouse of the input manager, toggles debug mode on a release of F1
// while enabled and, in debug mode, runs the hot keys (OvROSManager_HotKeys.cpp),
// flies the debug camera with pad 0 (OvROSManager_Camera.cpp) and dispatches the
// mouse. It installs itself over the window manager's overlay hooks (the render
// pass, the per-frame reset of the frame debug request) and over the prim
// batcher's window pair, where it runs DebugRender and the debug-render pass
// inside the default window's render.
//
// Ownership: the class record owns the singleton. The manager holds one reference
// on every node field (cameras, window, scene, tweaker node, windows, materials,
// font texture, captured window); none on the two input devices. The overlay
// windows are also its instances, which is how its render pass finds them.
// Thread: main thread only. Errors: a material, window, camera or scene Init
// cannot find or make stays null and every later use tests for it; text with no
// material or no prim manager draws nothing.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvString.h"
#include "core/OvVector4.h"
#include "runtime/OvClockManagerBase.h"
#include "runtime/OvGameNeighbours.h"
#include "runtime/OvNeighbourInterfaces.h"

class OvBaseKeyboard;
class OvCameraManager;
class OvDefMaterialNode;
class OvDefTextureNode;
class OvInputDevice;
class OvMouse;
class OvRosSgWindowNode;
class OvSgCameraNode;
class OvSgNode;
class OvSgSceneNode;
class OvSgTweekerNode;
class OvSgWindowNode;
class OvRosTweeker;

// Input modes of the "InputMode" attribute.
inline constexpr uint32_t OVROS_MODE_DISABLED = 0;
inline constexpr uint32_t OVROS_MODE_DEFAULT = 1;
inline constexpr uint32_t OVROS_MODE_EDIT = 2;

// Text block alignments: where the reference point lies on the block.
enum OvROSAlignment : uint32_t
{
    OV_ROS_ALIGN_TOP_LEFT = 0,
    OV_ROS_ALIGN_CENTRE_LEFT = 1,
    OV_ROS_ALIGN_BOTTOM_LEFT = 2,
    OV_ROS_ALIGN_TOP_CENTRE = 3,
    OV_ROS_ALIGN_CENTRE = 4,
    OV_ROS_ALIGN_BOTTOM_CENTRE = 5,
    OV_ROS_ALIGN_TOP_RIGHT = 6,
    OV_ROS_ALIGN_CENTRE_RIGHT = 7,
    OV_ROS_ALIGN_BOTTOM_RIGHT = 8,
};

// The key that toggles debug mode: F1 (USB HID usage 0x3A).
inline constexpr uint32_t OV_ROS_DEBUG_KEY = 0x3A;
// Mouse button masks.
inline constexpr uint32_t OV_ROS_MOUSE_PRIMARY = 0x20;
inline constexpr uint32_t OV_ROS_MOUSE_SECONDARY = 0x10;
inline constexpr uint32_t OV_ROS_MOUSE_MIDDLE = 0x40;
// The window flag a window needs to take part in the mouse dispatch.
inline constexpr uint32_t OV_ROS_WINDOW_TAKES_MOUSE = 0x8;
// The base flag the overlay windows use as their focus mark.
inline constexpr uint32_t OV_ROS_FOCUSED = 0x00400000u;
// The title suffix while debug mode is on.
inline constexpr const char* OV_ROS_DEBUG_SUFFIX = " (OvROS Debug Mode)";
// The screen's band that a cut-scene's letterbox leaves visible (screen units,
// y downwards): the bars cover an eighth of the height at the top and the bottom.
inline constexpr float OV_ROS_VISIBLE_TOP = 125.0f, OV_ROS_VISIBLE_BOTTOM = 875.0f;
// The edit window's frame statistics text (top left, screen units) and the
// statistics window beside it (x, y, width, height), both inside that band and
// apart, so neither covers the other.
inline constexpr float OV_ROS_STATS_TEXT_AT[2] = {32.0f, OV_ROS_VISIBLE_TOP + 10.0f};
inline constexpr float OV_ROS_STATS_WINDOW_RECT[4] = {440.0f, OV_ROS_VISIBLE_TOP + 10.0f, 550.0f,
                                                      OV_ROS_VISIBLE_BOTTOM - OV_ROS_VISIBLE_TOP - 20.0f};
// The most glyphs one reservation of the prim manager holds (3000 indices).
inline constexpr uint32_t OV_ROS_GLYPHS_PER_RESERVATION = 500;
// Render mask of the debug-render pass over the scene: Enabled, Visible and
// ActiveRender; and the manager flags it needs (Enabled, ActiveDebugRender).
inline constexpr uint32_t OV_ROS_DEBUG_RENDER_NODE_MASK = 0x281;
inline constexpr uint32_t OV_ROS_DEBUG_RENDER_MANAGER_MASK = 0x41;

// An on-screen message record.
struct OvROSMessage
{
    OvString m_Text;
    uint32_t m_uiColour = 0xFFFFFFFFu;
    float m_fRemaining = 0.0f;    // seconds
    float m_fDisplayTime = 1.0f;  // seconds
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    uint32_t m_uiAlignment = 0;

    // Assigns the text and shows it for its whole display time.
    void Set(const char* pcText)
    {
        m_Text = pcText;
        m_fRemaining = m_fDisplayTime;
    }
};

// The surface-probe triangle the edit window fills, and its display flag.
struct OvROSProbeRecord
{
    OvVector4 m_aCorners[3];
    OvVector4 m_Hit;
    uint32_t m_bDisplay = 0;
};

class OvROSManager : public OvManagerBase,
                     public OvDebugTextSink,
                     public OvDebugOverlayInterface,
                     public OvDebugModeInterface
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvROSManager* Get();

    OvROSManager();
    ~OvROSManager() override;

    // --- Node and manager operations ----------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override { return Init(); }
    void DebugRender() override;
    // The render pass of the window loop (the window manager's overlay hook).
    void Render() override;
    // Binds the input devices, the F1 toggle and, in debug mode, the mouse dispatch.
    void Update() override;
    int Open() override;
    void Close() override;

    // --- The overlay ---------------------------------------------------------------------
    virtual int Init();
    virtual OvRosTweeker* GetTweeker();
    virtual void SelectTexture(OvDefTextureNode* pTexture);
    virtual void SetTextureAlphaBlend(uint32_t uiValue);
    virtual void DispatchMouse();
    virtual OvRosSgWindowNode** GetEditWindowRef() { return &m_pEditWindow; }
    void SetDebugMode(int bOn) override;
    int IsDebugMode() const override { return m_iDebugMode; }
    virtual int GetAuxiliaryFlag() const { return m_iAuxiliaryFlag; }
    virtual void SetAuxiliaryFlag(int iValue) { m_iAuxiliaryFlag = iValue; }
    virtual void NotifyNodeDestroyed(OvNodeBase* pNode);
    void ForgetNode(OvNodeBase* pNode) override { NotifyNodeDestroyed(pNode); }
    float GetCameraMoveSpeed() const override { return CameraMoveSpeed; }
    virtual int IsEnabled() const { return m_iEnabled; }
    virtual void SetEnabled(int iValue);
    void SetBackgroundColours(uint32_t uiClearColour, const float afMul[4], const float afAdd[4]);
    // Once per frame inside the render of the window the overlay draws after
    // (the default window unless the window manager has an overlay target):
    // DebugRender, then in debug mode the debug-render pass (the managers, then
    // that window's scenes).
    void RunDefaultWindowDebugRender();

    // --- Fly camera (OvROSManager_Camera.cpp) -------------------------------------------
    // One frame of fly-camera control of pCamera from pad uiPad (keyboard and
    // mouse only for pad 0); nothing unless the debug camera is in use.
    virtual void UpdateDebugCamera(OvSgCameraNode* pCamera, uint32_t uiPad);
    // Each adds to the six motion inputs; 1 when its device is present.
    virtual int GatherPadInput(float& rfX, float& rfY, float& rfZ, float& rfYaw, float& rfPitch, float& rfRoll,
                               uint32_t uiPad);
    virtual int GatherKeyboardInput(float& rfX, float& rfY, float& rfZ, float& rfYaw, float& rfPitch, float& rfRoll);
    virtual int GatherMouseInput(float& rfX, float& rfY, float& rfZ, float& rfYaw, float& rfPitch, float& rfRoll);
    // Puts the debug camera in front of the application's selected node, facing it.
    virtual void LookAtSelection();

    // --- What the overlay holds of the input (OvROSManager_Input.cpp) ----------------
    // 1 while the fly camera has the keyboard and the mouse: debug mode, the
    // camera manager's debug camera in use, the free-fly input mode.
    bool IsFlyingDebugCamera() const;
    // 1 while the edit window holds a selection (its tool keys are its own then).
    bool EditWindowHoldsSelection() const;
    // Marks, from this frame on, what the overlay holds on the bound keyboard and
    // mouse, so the game's reads do not see it: in debug mode its hot keys, the
    // edit window's keys while it holds a selection, the pointer's motion, wheel,
    // middle and secondary buttons (the edit window's), the primary button while
    // it flies the camera, picks (input mode 1) or stands over a shown window;
    // while the camera flies, its keys. Outside debug mode nothing.
    void ClaimInput();
    // Lets go of every mark on every device of the input manager.
    static void ReleaseInput();

    // --- Hot keys (OvROSManager_HotKeys.cpp) --------------------------------------------
    virtual void HandleDebugMenu();

    // --- Text and font (OvROSManager_Text.cpp) ------------------------------------------
    virtual void AlignTextBlock(float* pfPoint, uint32_t uiAlignment, float fWidth, float fHeight);
    virtual void LoadFont();
    virtual void UpdateGlyphScale();
    // Screen text in the local units of the current window; the block's width.
    float DrawDebugText(uint32_t uiColour, const float afPosition[4], int32_t iAlignment, const char* pcText,
                        int32_t iMaxChars) override;
    // Text at the projection of a world point; iCount bytes, or to the NUL for -1.
    void DrawWorldText(uint32_t uiColour, const float afPosition[3], int32_t iAlignment, const char* pcText,
                       int32_t iCount, float fScale) override;
    virtual void DrawGlyph(uint8_t uiCode, const float afPosition[3], uint32_t uiColour);
    virtual float GetGlyphWidth() const { return m_fGlyphWidth; }
    virtual float GetGlyphHeight() const { return m_fGlyphHeight; }

    // The window manager's 2D screen width W and height H (1000 x 1000 without one).
    static void GetScreenSize(float& rfWidth, float& rfHeight);

    // The window set-up Init shares: runtime data, rectangle (p, p, 550, 800),
    // clear colour 0, the title, clear bits 0, 1 and 4, the camera, hidden.
    void SetupWindow(OvSgWindowNode* pWindow, OvSgCameraNode* pCamera, const char* pcTitle, float fPosition);
    OvRosSgWindowNode* GetCapturedWindow() const { return m_pCapturedWindow; }
    OvBaseKeyboard* GetKeyboard() const { return m_pKeyboard; }
    OvMouse* GetMouse() const { return m_pMouse; }
    void SetInputDevices(OvBaseKeyboard* pKeyboard, OvMouse* pMouse)
    {
        m_pKeyboard = pKeyboard;
        m_pMouse = pMouse;
    }

    // --- Fields, in the engine's order ----------------------------------------------------
    OvROSProbeRecord m_Probe;
    OvSgCameraNode* m_pCamera = nullptr;            // counted, "OvRosCamera"
    OvSgWindowNode* m_pWindow = nullptr;            // counted, "OvROSWindow"
    OvSgSceneNode* m_pScene = nullptr;              // counted, "OvROSScene"
    OvSgTweekerNode* m_pTweekerNode = nullptr;      // counted
    int32_t m_iDebugMode = 0;
    int32_t m_iEnabled = 1;
    int32_t m_iAuxiliaryFlag = 1;
    OvRosSgWindowNode* m_pOutputWindow = nullptr;   // counted, each window below too
    OvRosSgWindowNode* m_pEditWindow = nullptr;
    OvRosSgWindowNode* m_pTextureWindow = nullptr;
    OvRosSgWindowNode* m_pStatsWindow = nullptr;
    OvRosSgWindowNode* m_pRawStatsWindow = nullptr;
    OvRosSgWindowNode* m_pHistogramWindow = nullptr;
    OvRosSgWindowNode* m_pMenuWindow = nullptr;
    uint32_t m_uiGuideMode = 0;                     // 0 none, 1 title safe, 2 action safe, 3 both
    int32_t m_iEntityDebugView = -2;
    int32_t m_iDebugFilter = -1;
    int32_t m_iFrameDebugRequest = 0;
    OvDefMaterialNode* m_p2DMaterial = nullptr;     // counted
    OvDefMaterialNode* m_p3DMaterial = nullptr;     // counted
    OvDefTextureNode* m_pFontTexture = nullptr;     // counted
    float m_afCellU[288] = {};
    float m_afCellV[288] = {};
    float m_fCellWidth = 0.0f;
    float m_fCellHeight = 0.0f;
    float m_fGlyphWidth = 0.0f;                     // local units of the current window
    float m_fGlyphHeight = 0.0f;
    float m_fScaleX = 0.0f;
    float m_fScaleY = 0.0f;
    OvRosSgWindowNode* m_pCapturedWindow = nullptr; // counted
    OvBaseKeyboard* m_pKeyboard = nullptr;          // not counted
    OvMouse* m_pMouse = nullptr;                    // not counted
    float m_afSavedCursor[2] = {0.0f, 0.0f};
    uint16_t m_uiLightDebugStage = 0;
    uint8_t m_uiAnimatorDisplayStage = 0;
    uint8_t m_uiLocatorDisplay = 0;
    int32_t m_iRandomBackground = 0;
    float CameraMoveSpeed = OV_DEFAULT_CAMERA_MOVE_SPEED;
    uint32_t m_uiOrvaneAdministrator = 0;
    uint32_t m_bDebugSelected = 0;
    uint32_t InputMode = OVROS_MODE_DISABLED;
    float m_fOrbitDistance = 10.0f;
    float EditZoomPopLength = 100.0f;
    float EditZoomDistMax = 1500.0f;
    OvROSMessage m_aMessages[5];

private:
    // The debug-render pass: managers, then the default window's scenes.
    void RunDebugRenderPass();
    void InstallHooks(bool bInstall);

    class FrameHooks;
    FrameHooks* m_pFrameHooks = nullptr;
};

// The hot keys' camera helpers: a camera name's part after its last '/', '\\' or
// '|' (from the second character on), and the camera after pCurrent in the camera
// list whose name holds no "shadow" in any case (the list's first at its end).
const char* OvROSCameraShortName(const char* pcName);
OvSgCameraNode* OvROSNextCamera(OvCameraManager* pCameras, OvSgNode* pCurrent);
