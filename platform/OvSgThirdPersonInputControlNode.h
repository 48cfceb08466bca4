#pragma once
// OvSgThirdPersonInputControlNode ('OICS'): turns keyboard, mouse and game-pad
// state into the player actor's per-frame control input. Placed as a child of the
// actor; each Update reads the input manager's devices through its definition's
// bindings and hands ThirdPersonInputState to the parent: a look vector, movement
// relative to the camera in world space and in input space, and eight actions
// pressed and held. Keyboard movement fades in and out over frames (keyRamp).
// The cameras come from the application's camera manager (its debug and default
// cameras, OvCameraManagerInterface); without one both read as the identity.
//
// Ownership: a scene-graph node made by its definition's CreateInstance; it
// keeps no pointer to a device or camera across frames. Thread: main thread.
// Errors: none; missing devices and shut input read as no input.
#include <cstdint>

#include "core/OvSgNode.h"

struct ThirdPersonInputState
{
    float look[4];
    float move[4];
    float inputMove[4];
    float pressed[8];
    float held[8];
    float cameraForward[4];
    float cameraRight[4];
    float unused[4];
};
static_assert(sizeof(ThirdPersonInputState) == 160, "the control record is 40 floats");

// What the input node needs of the actor it is placed under (the actor node,
// built above this folder, implements it): the word the actor sets once it has
// found its animation controller, and the intake of the control record.
class OvThirdPersonControlTarget
{
public:
    virtual ~OvThirdPersonControlTarget() = default;
    virtual uint32_t GetAnimationControllerLink() const = 0;
    virtual void TakeInputState(const ThirdPersonInputState* pState) = 0;
};


class OvInputDevice;

class OvSgThirdPersonInputControlNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgThirdPersonInputControlNode)

public:
    OvSgThirdPersonInputControlNode();
    ~OvSgThirdPersonInputControlNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The default camera's fields of view become 65 (marked for rebuild when they change); 1.
    int CreateRuntimeData() override;
    // Actions, look, movement, then the parent takes inputState; only with a
    // definition and a parent whose animation-controller link is set.
    void Update() override;

    void UpdateActions();
    void UpdateLook();
    void UpdateMovement();

    float m_fMouseDirectionMul = 0.05f;
    float m_fKeyDirectionMul = 1.0f;
    float m_fGamePadDirectionMul = 2.0f;
    float keyRamp = 0.0f;                 // 0..1
    uint32_t ComboTest = 0;               // the game pad used, 0..3
    uint32_t m_bCamInvertY_Mouse = 0;
    uint32_t m_bCamInvertY_Keys = 0;
    uint32_t m_bCamInvertY_Gamepad = 0;
    uint32_t m_bCamInvertX_Mouse = 0;
    uint32_t m_bCamInvertX_Keys = 0;
    uint32_t m_bCamInvertX_Gamepad = 0;
    ThirdPersonInputState inputState = {};

private:
    // The device of a binding's device number, or null.
    OvInputDevice* DeviceOf(uint32_t uiDevice) const;
    // The binding's value (vx, vy); false when the binding is skipped.
    bool ValueOf(uint32_t uiDevice, int32_t iElement, uint32_t uiAnalog, float fScaleX, float fScaleY, float& rfX,
                 float& rfY) const;
};
