#pragma once
// The timeline event kinds that drive the camera: a shake (the camera manager's
// shake amplitudes under a lead-in / lead-out envelope), a cut (a camera becomes
// the player view for the event, with the previous camera or the game's follow
// camera given back at its end), a static cut (a cut that also places and aims
// the cut camera every frame) and a follow path (a node moved along a spline over
// the event, with an easing curve, four orientation modes and a look-at node).
// The definitions hold only Start and Duration; the settings are the instances'.
//
// Ownership: reference counted; listed by the timeline manager. Every node
// setting is a counted reference. Thread: main thread.
// Errors: nothing is reported; a missing or wrongly typed node makes the step that
// needs it do nothing.
#include <cstdint>

#include "core/OvVector3.h"
#include "logic/OvDefTimeLineEventNodeBase.h"
#include "logic/OvSgTimeLineEventNodeBase.h"

class OvSgCameraNode;

// The camera manager's shake record back at rest: identity, stamp -1, no amplitude.
void OvClearCameraShake();

// Easing of the follow path ("Blend"): the shaped parameter for progress u.
float OvShapeFollowProgress(uint32_t uiBlend, float u);

enum : uint32_t
{
    OV_FOLLOW_LOOK_NODES_WITHOUT_UP = 0,
    OV_FOLLOW_LOOK_SPLINE_WITHOUT_UP = 1,
    OV_FOLLOW_LOOK_NODES = 2,
    OV_FOLLOW_LOOK_SPLINE = 3,
};

#define OV_CAMERA_EVENT_DEF(ClassName, ParentName)                                                           \
    class ClassName : public ParentName                                                                      \
    {                                                                                                        \
        OV_DECLARE_NODE_CLASS(ClassName)                                                                     \
                                                                                                             \
    public:                                                                                                  \
        void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}                                \
        OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override; \
    };

OV_CAMERA_EVENT_DEF(OvDefTimeLineEvent_CameraShake, OvDefTimeLineEventNodeBase)
OV_CAMERA_EVENT_DEF(OvDefTimeLineEvent_CameraCut, OvDefTimeLineEventNodeBase)
OV_CAMERA_EVENT_DEF(OvDefTimeLineEvent_CameraCutStatic, OvDefTimeLineEvent_CameraCut)
OV_CAMERA_EVENT_DEF(OvDefTimeLineEvent_FollowPath, OvDefTimeLineEventNodeBase)

class OvSgTimeLineEvent_CameraShake : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_CameraShake)

public:
    // Clears the shake.
    ~OvSgTimeLineEvent_CameraShake() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // End, inactive, the base reset, then the shake cleared again. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // The firing rule, then the amplitudes under the envelope while active.
    void Update() override;
    void OnEnd() override { OvClearCameraShake(); }
    // The envelope factor k after fElapsed seconds.
    float Envelope(float fElapsed) const;

    OvVector3 MaxTranslationAmplitude;   // world units
    OvVector3 MaxRotationAmplitude;      // degrees about X, Y, Z
    float LeadInTime = 0.0f;             // seconds
    float LeadOutTime = 0.0f;
};

class OvSgTimeLineEvent_CameraCut : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_CameraCut)

public:
    ~OvSgTimeLineEvent_CameraCut() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // End, inactive, the base reset, then the default camera queued. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // Start and Duration, then "CutSceneCamera_0" as the camera to cut to.
    void InitFromDefinition() override;
    // Remembers the default window's camera and queues the cut camera.
    void OnStart() override;
    // Gives back the previous camera and/or the game camera.
    void OnEnd() override;

    void SetCameraToCutTo(OvNodeBase* pNode) { OvSetCountedLink(CameraToCutTo, pNode); }
    OvNodeBase* GetPreviousCamera() const { return m_pPreviousCamera; }

    OvNodeBase* CameraToCutTo = nullptr;     // counted
    OvNodeBase* m_pPreviousCamera = nullptr; // counted
    uint32_t RestoreCameraOnEnd = 1;
    uint32_t RestoreGameOnEnd = 0;
};

class OvSgTimeLineEvent_CameraCutStatic : public OvSgTimeLineEvent_CameraCut
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_CameraCutStatic)

public:
    ~OvSgTimeLineEvent_CameraCutStatic() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int Reset(OvMessage* pMessage) override;
    // The firing rule, then the placement while applying.
    void Update() override;
    void OnStart() override;
    void OnEnd() override;
    // Places, aims and zooms the cut camera.
    void ApplyCamera();

    OvNodeBase* CameraTransform = nullptr;   // counted
    OvNodeBase* CameraLookAt = nullptr;      // counted
    OvVector3 LookAtOffset;
    float fFovX = 60.0f;                     // degrees
    float fFovY = 60.0f;
    uint32_t m_uiApplying = 0;
};

class OvSgTimeLineEvent_FollowPath : public OvSgTimeLineEventNodeBase
{
    OV_DECLARE_NODE_CLASS(OvSgTimeLineEvent_FollowPath)

public:
    ~OvSgTimeLineEvent_FollowPath() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The base reset, then end; progress, active flag and elapsed 0. Returns 1.
    int Reset(OvMessage* pMessage) override;
    // The debug drawing of the look-at node, the follower and the path.
    void DebugRender() override;
    // The firing rule, then the progress along the path while following.
    void Update() override;
    // Drops each reference that points at the event itself.
    void OnRemovingFromTree() override;
    void OnStart() override;
    // Stops following; a camera follower commits its world matrix.
    void OnEnd() override;
    // Places the follower at the current progress.
    void Apply();

    OvNodeBase* PathToFollow = nullptr;        // counted
    OvNodeBase* ObjectToFollowPath = nullptr;  // counted
    OvNodeBase* ObjectToLookAt = nullptr;      // counted
    OvVector3 LookAtOffset;
    float TriggerDelay = 0.0f;                 // seconds
    float m_fElapsed = 0.0f;
    uint32_t m_uiFollowing = 0;
    float m_fProgress = 0.0f;                  // 0 to 1
    uint32_t Blend = 0;
    uint32_t Look = 0;
};
