#pragma once
// OvShadowManager ('OSHM', group "Gfx", priority -401): owner of the scene's
// shadows. The cascaded sun shadows: up to three light cameras fitted to the
// player view each frame, whose windows draw the casters' depth into quadrants
// of one shared map that receivers sample. The projected shadows: up to ten
// square colour targets into which the display-list executor draws the frame's
// registered casters on white, and the caster list that lives one frame
// (filled by the entity update, emptied in the post-update phase). While it
// lives it serves the back end's shadow calls, the display-list executor's
// settings and the entities' shadow services.
//
// Ownership: the class record owns the singleton; the manager holds one
// reference to each target, to the projected-shadow camera and to each listed
// caster. Thread: main thread. Errors: a target that cannot be made leaves its
// slot empty, and the calls for that slot then do nothing.
#include <cstdint>
#include <vector>

#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvVector4.h"
#include "render/OvDisplayListStandIns.h"
#include "render/OvEntityShadowServices.h"
#include "render/gl/OvShadowTargetServices.h"

class OvDefRenderTargetTextureNode;
class OvShadowFrameHooks;
class OvSgCameraNode;
class OvSgShadowProjectorNode;
class OvSgWindowNode;

inline constexpr uint32_t OV_PROJECTED_SHADOW_SLOTS = 10;
inline constexpr uint32_t OV_SHADOW_CASCADE_SLOTS = 10;
inline constexpr uint32_t OV_PROJECTED_SHADOW_FORMAT = 0x22001u;   // ARGB8888, render target, 0x20000
inline constexpr uint32_t OV_SHADOW_CASTER_REGISTRATION = 0x20u;   // bit 5 of the registration flags
inline constexpr uint32_t OV_SHADOW_MAP_FORMAT = 0x50002009u;     // R32F, render target, depth
inline constexpr uint32_t OV_SHADOW_PROJECTOR_NODES = 10;

class OvShadowManager : public OvManagerBase, public OvShadowTargetServices, public OvEntityShadowServices
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvShadowManager* Get();

    OvShadowManager();
    ~OvShadowManager() override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvShadowManager* CreateNew() override { return new OvShadowManager; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Joins the application's post-update list and takes the window manager's
    // shadow frame hooks over; answers 1.
    int Open() override;
    // Hands the frame hooks back, then the base version.
    void Close() override;
    // The window manager's shadow hooks run this manager's frame steps.
    void InstallFrameHooks();
    // The cascade cameras and windows (one per cascade of
    // "m_uiShadowMapCasterCount"), the shared depth map and the ten projector
    // nodes. Without a map shadow mapping is switched off. 1.
    int CreateRuntimeData() override;
    // The cascades and the projector nodes go, then the targets.
    void DeleteRuntimeData() override;
    // Releases every listed caster and empties the list.
    void PostUpdate() override;
    void Update() override {}
    void Render() override {}

    // --- Cascaded shadows, once per frame before the windows render -----------------
    // Empty: the frame driver's hook before UpdateCascades.
    virtual void PreUpdate() {}
    // Zeroes this bank's submitted-cascade counter; unless shadow mapping is off
    // or the current window is auxiliary: hands (split 1, split 2, split 3,
    // strength) to both caster materials, fits every cascade whose split range is
    // sound and submits the cascade windows (FinishCascades).
    virtual void UpdateCascades();
    // Fits the recorded light camera of cascade i around its slice of the view
    // and sets its texture matrix; nothing without a recorded camera.
    virtual void FitCascade(uint32_t uiCascade, const OvMatrix44& view, const OvMatrix44& projection);
    // Gives each cascade window the caster material, points it at the current
    // window's scenes and the map, and submits the fitted ones into the current
    // window, raising this bank's counter. Stops at a never-fitted cascade.
    virtual void FinishCascades();
    // The window render lowers the counter of a bank once per shadow-map window
    // drawn or skipped.
    void OnCascadeWindowDrawn();
    void OnCascadeWindowDrawn(uint32_t uiBank);
    uint32_t GetSubmittedCascades() const;
    // DebugRender of each fitted cascade camera.
    void DebugRender() override;

    // Releases the caster list, the projected-shadow targets below
    // "m_uiMaxShadowCasters" (all ten at most) and the cascaded map.
    virtual void ReleaseTargets();

    // An entity that casts a projected shadow this frame; kept with a reference
    // while caster registration is on.
    void AddShadowCaster(OvNodeBase* pEntity) override;
    uint32_t GetShadowCasterCount() const { return uint32_t(m_Casters.size()); }

    // --- Entities (OvEntityShadowServices) ------------------------------------------
    // Shadow mapping on and the map made.
    bool HasReceiverShadowMap() const override;
    // The fitted cascades' texture matrices; identity past the cascades made.
    void GetReceiverMatrices(OvMatrix44* pMatrices, uint32_t uiCount) const override;
    uint32_t GetCasterRegistrationFlags() const override { return m_uiCasterRegistration; }
    float GetShadowClipHeight() const override { return ShadowClipPlaneHeight; }
    // The light manager's focus of the frame (none without a light manager).
    OvEntityShadowFocus GetShadowFocus() const override;
    void SetProjectorSource(const OvMatrix44& world) override { m_ProjectorSource = world; }
    // Becomes the current shadow direction, which the fit uses while
    // "UsePlsForShadowMapDirection" is set.
    void SetShadowDirection(const OvVector3& direction) override;

    // --- Projected shadows (OvShadowTargetServices) ---------------------------------
    void StartProjectedShadows(uint32_t uiTexture) override;
    void EndProjectedShadows(uint32_t uiTexture) override;
    OvNodeBase* GetProjectedShadowTexture(uint32_t uiTexture, uint32_t* puiWidth) override;
    // "m_uiEnableShadowMapping", the bank's submitted-cascade counter and the map.
    OvShadowMapState GetShadowMapState(uint32_t uiBank) const override;

    // --- Fields, in the engine's order ----------------------------------------------
    OvVector4 m_CurrentShadowDirection{5.0f, 10.0f, 5.0f, 0.0f};
    float ShadowClipPlaneHeight = 3.0f;
    uint32_t UsePlsForShadowMapDirection = 0;
    OvVector4 DefaultShadowMapDirection{5.0f, 10.0f, 5.0f, 0.0f};
    uint32_t m_auiSubmittedCascades[2] = {0, 0};
    uint32_t m_uiShadowSmoothingPasses = 4;
    uint32_t m_uiMaxShadowCasters = 3;
    uint32_t m_uiShadowResolution = 512;
    OvDefRenderTargetTextureNode* m_apProjectedShadows[OV_PROJECTED_SHADOW_SLOTS] = {};   // counted
    OvMatrix44 m_ProjectorSource;
    float m_fProjectorHeight = 10.0f;
    uint32_t m_uiCasterRegistration = 0x22u;
    OvNodeBase* m_pProjectedShadowCamera = nullptr;   // counted
    float m_fCascadeOrthoSize = 800.0f;
    uint32_t m_uiEnableShadowMapping = 1;
    uint32_t m_uiShadowMapSize = 2048;
    uint32_t m_uiShadowMapSmoothingPasses = 0;
    uint32_t m_uiShadowMapCasterCount = 3;
    OvDefRenderTargetTextureNode* m_pShadowMap = nullptr;   // counted
    OvSgCameraNode* m_apFittedCascades[OV_SHADOW_CASCADE_SLOTS] = {};
    OvMatrix44 m_aCascadeTextureMatrices[OV_SHADOW_CASCADE_SLOTS];
    OvSgWindowNode* m_apCascadeWindows[OV_SHADOW_CASCADE_SLOTS] = {};   // counted
    OvSgCameraNode* m_apCascadeCameras[OV_SHADOW_CASCADE_SLOTS] = {};   // counted
    float m_fCascadeNear = 50.0f;
    float m_fCascadeFar = 400.0f;
    float m_fLbf = 1.0004f;
    float m_fMinVar = 700.0f;
    float m_afSplitDistances[5] = {0.01f, 5.0f, 20.0f, 60.0f, 60.0f};
    float m_fShadowStrength = 0.3f;
    float m_fShadowBias = 0.0f;

    std::vector<OvSgShadowProjectorNode*> m_ProjectorNodes;   // counted

private:
    uint32_t CascadeCount() const;
    void RemoveFrameHooks();
    // Releases every cascade window and camera that was made, and the
    // projector nodes.
    void ReleaseCascades();

    OvShadowFrameHooks* m_pFrameHooks = nullptr;   // owned while installed
    uint32_t m_uiCascadesMade = 0;        // the count read when the cascades were made
    std::vector<OvNodeBase*> m_Casters;   // counted
    OvShadowManagerFields m_Published{};  // what the display-list executor reads
};
