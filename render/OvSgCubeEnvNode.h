#pragma once
// OvSgCubeEnvNode: a cube environment map instance. It owns six face windows and
// six face cameras (made with its run-time data) and, when drawn, aims the face
// cameras from its position along the six axes and submits the face windows into
// the window being drawn, so that the faces render into its cube texture in the
// same frame. How often: its update mode (0 never, 1 once, 2 every drawn frame, 3
// at a rate, 4 once per reset, 5-7 only a pending request); every mode but 1
// waits for a frame in which the cube texture was used.
//
// Ownership: a counted node listed by the entity manager. It holds counted
// references on the face windows, the face cameras, the cube texture and its own
// scene; a face window knows the cube map as its owner by a plain pointer, which
// the cube map clears before letting the window go.
// Thread: main thread (update and render traversals).
// Errors: nothing is reported; without a definition or resource there is no
// cube texture and the faces are never rendered.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvVector3.h"
#include "render/OvSgEntityNode.h"

class OvDefCubeEnvNode;
class OvSgCameraNode;
class OvWindowDisplayLists;

inline constexpr uint32_t OV_CUBE_FACE_COUNT = 6;
// Base flags of face windows and cameras: ActiveUpdate and the face mark.
inline constexpr uint32_t OV_CUBE_FACE_BASE_FLAGS = 0x20100u;
inline constexpr uint32_t OV_CUBE_FACE_MARK = 0x20000u;
// Window "m_uiFlags" bits set up on face windows.
inline constexpr uint32_t OV_FACE_WINDOW_CLEAR_COLOUR = 0x1u;   // bit 0 ClearColourRGBA
inline constexpr uint32_t OV_WINDOW_FACE_BIT4 = 0x10u;
inline constexpr uint32_t OV_WINDOW_FACE_BIT5 = 0x20u;
inline constexpr uint32_t OV_WINDOW_REFLECTOR = 0x80u;          // ReflectorRender
inline constexpr uint32_t OV_WINDOW_RENDER_TARGET = 0x100u;     // RenderTargetRender
inline constexpr uint32_t OV_WINDOW_NORMAL = 0x400u;            // NormalRender

// One row of the face table: the camera's local X, Y and Z axes.
struct OvCubeFace
{
    const char* m_pcName;
    OvVector3 m_X;
    OvVector3 m_Y;
    OvVector3 m_Z;
};
extern const OvCubeFace kOvCubeFaces[OV_CUBE_FACE_COUNT];

class OvSgCubeEnvNode : public OvSgEntityNode
{
    OV_DECLARE_NODE_CLASS(OvSgCubeEnvNode)

public:
    // Entity defaults, ext 0x200, render request 1.
    OvSgCubeEnvNode();
    // Releases the cube texture, cameras, windows, own list and own scene.
    ~OvSgCubeEnvNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The entity's release, then the own scene, the own list, the faces.
    void DeleteRuntimeData() override;
    // Makes the faces and finds the cube texture; 0 without a definition or a
    // resource (the faces are made all the same).
    int CreateRuntimeData() override;
    // Timer 0, render request 1, mode from the definition; then the transform reset.
    int Reset(OvMessage* pMessage) override;
    // "(short name), x, y, z" at the world position plus offset through the overlay.
    void DebugRender() override;
    // Renders the faces when requested (see the .cpp).
    void Render() override;
    // Advances the update mode once per frame.
    void Update() override;
    void VisitRender(uint32_t uiMask) override;

    // The own scene, made through the scene graph manager on the first call and
    // appended to the own render list; the address of the reference.
    virtual OvNodeBase** GetOwnScene();

    OvDefCubeEnvNode* GetCubeDefinition() const;
    OvWindowDisplayLists* GetFaceWindow(uint32_t i) const { return i < OV_CUBE_FACE_COUNT ? m_apFaceWindows[i] : nullptr; }
    OvSgCameraNode* GetFaceCamera(uint32_t i) const { return i < OV_CUBE_FACE_COUNT ? m_apFaceCameras[i] : nullptr; }

    // --- Fields --------------------------------------------------------------------------
    OvNodeBase* m_pOwnScene = nullptr;                               // counted
    OvPtrArray m_OwnRenderList;                                      // scene roots, plain
    OvWindowDisplayLists* m_apFaceWindows[OV_CUBE_FACE_COUNT] = {};  // counted (window nodes)
    OvSgCameraNode* m_apFaceCameras[OV_CUBE_FACE_COUNT] = {};        // counted
    OvNodeBase* m_pCubeTexture = nullptr;                            // counted
    float m_fTimer = 0.0f;                                           // seconds
    uint32_t m_uiUpdateMode = 0;
    uint32_t m_uiNextMode = 0;
    uint32_t m_bRenderRequest = 1;
    uint32_t m_bClearColour = 0;                                     // nothing sets it
    OvVector3 m_Offset;                                              // added to the position; zero

private:
    void ReleaseFaces();
    void ReleaseOwnScene();
};
