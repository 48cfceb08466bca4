#pragma once
// OvCameraManager: the manager of the camera classes ("Cinema"). It makes and
// keeps the built-in cameras (debug, default, user test, five cut-scene
// cameras), holds the application's active camera and publishes it to the render
// context once per frame, owns the camera-shake matrix every view is multiplied
// by, keeps three switches (debug-camera override, ignore camera instance chunks,
// culling off) and drops cameras' area references when areas go away.
//
// Ownership: the class record owns the singleton. Every camera field holds a
// counted reference. Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "runtime/OvNeighbourInterfaces.h"

class OvSgCameraNode;
class OvSgTransformNode;

// m_uiFlags.
inline constexpr uint32_t OV_CAMERA_FLAG_DEBUG_OVERRIDE = 0x1u;
inline constexpr uint32_t OV_CAMERA_FLAG_IGNORE_INSTANCE_CHUNKS = 0x2u;
inline constexpr uint32_t OV_CAMERA_FLAG_CULLING_OFF = 0x4u;
// The camera debug view the overlay's hot keys switch.
inline constexpr uint32_t OV_CAMERA_FLAG_DEBUG_VIEW = 0x8u;

// Base flag of a camera that the debug-camera override leaves alone.
inline constexpr uint32_t OV_CAMERA_KEEP_WITH_DEBUG_OVERRIDE = 0x20000u;

inline constexpr int OV_CUTSCENE_CAMERA_COUNT = 5;

class OvCameraManager : public OvManagerBase, public OvCameraManagerInterface
{
public:
    // "OvCameraManager", 'OCAM', manager singleton.
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvCameraManager* Get();

    // Name "OvCameraManager", priority -971.
    OvCameraManager();
    ~OvCameraManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeleteRuntimeData() override;
    int CreateRuntimeData() override;
    void Render() override {}
    void Update() override { UpdateShake(); }
    int Open() override;

    virtual OvSgCameraNode* CreateCamera();
    virtual OvNodeBase** GetActiveCameraSlot() { return &m_pActiveCamera; }
    virtual void SetActiveCamera(OvNodeBase* pNode);
    virtual void SetDebugCameraOverride(uint32_t uiFlag);
    int IsDebugCameraOverride() const override { return (m_uiFlags & OV_CAMERA_FLAG_DEBUG_OVERRIDE) ? 1 : 0; }

    // One shake step per clock frame; 1 when it ran, 0 when skipped.
    int UpdateShake();
    // Removes parented cameras under pArea (all of them for null) from the tree
    // and releases every camera's area.
    void DetachArea(OvSgNode* pArea);

    // The camera state word seen by the application (bit 1 = ignore instance chunks).
    uint32_t GetCameraState() const override { return m_uiFlags; }
    void SetCameraState(uint32_t uiState) override { m_uiFlags = uiState; }

    // The active camera when it is a transform node, else null; no reference.
    OvSgTransformNode* GetActiveTransformCamera() const override;

    OvSgTransformNode* GetDebugTransformCamera() const override;
    OvSgTransformNode* GetDefaultTransformCamera() const override;
    void SetDefaultCameraFov(float fVertFov, float fHorizFov) override;

    OvSgCameraNode* GetDebugCamera() const { return m_pDebugCamera; }
    OvSgCameraNode* GetDefaultCamera() const { return m_pDefaultCamera; }
    OvSgCameraNode* GetSecondDebugCamera() const { return m_pSecondDebugCamera; }
    const OvMatrix44& GetShakeMatrix() const { return m_ShakeMatrix; }

    // --- Fields, in the engine's order ------------------------------------------
    OvNodeBase* m_pActiveCamera = nullptr;        // counted
    OvSgCameraNode* m_pDebugCamera = nullptr;     // counted
    OvSgCameraNode* m_pDefaultCamera = nullptr;   // counted
    OvSgCameraNode* m_pUserTestCamera = nullptr;  // counted
    OvSgCameraNode* m_apCutSceneCameras[OV_CUTSCENE_CAMERA_COUNT] = {};  // counted
    int32_t m_iLastShakeFrame = -1;
    OvMatrix44 m_ShakeMatrix;
    OvVector3 m_ShakeAngles;                      // degrees
    OvVector3 m_ShakeOffsets;
    uint32_t m_uiFlags = 0;                       // OV_CAMERA_FLAG_...
    // A frozen copy of the debug camera the portal view compares against.
    OvSgCameraNode* m_pSecondDebugCamera = nullptr;  // counted

private:
    OvSgCameraNode* MakeBuiltIn(const char* pcName, float fAspect, const OvVector3& translation);
    void ReleaseCameras();
};
