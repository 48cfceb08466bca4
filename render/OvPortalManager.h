#pragma once
// OvPortalManager: the portal system ('OPOM', open priority -600). Levels are
// divided into areas that meet at portals; the manager pairs the portals of
// neighbouring areas (same place, or same name), keeps track of the area the
// active camera stands in (carrying the camera through a portal pair it crosses,
// with a short blend that removes the roll), and once per frame and window walks
// from the camera's area through every portal it can see, rendering each area
// reached in a pass of its own with the camera moved through the pair and its
// view volume narrowed to the portal's outline.
//
// Ownership: the class record owns the singleton; the manager holds one camera
// reference (made in CreateRuntimeData) and an owning array of portal records.
// Thread: main thread (the render traversal); the walk uses a file-static stack
// and is not re-entrant. Errors: nothing is reported; an unlinked portal is
// skipped, deeper views than the stack holds are not pushed.
#include <cstdint>
#include <vector>

#include "core/OvManagerBase.h"
#include "core/OvMatrix44.h"
#include "core/OvVector4.h"
#include "world/OvFrustum.h"

class OvAreaPortal;
class OvSgAreaNode;
class OvSgCameraNode;
class OvSgNode;

// The walk's limits: pending views held, and pushes per walk.
inline constexpr uint32_t OV_PORTAL_STACK_SIZE = 20;
inline constexpr uint32_t OV_PORTAL_MAX_PUSHES = 100;
// The camera's ext flag for a world matrix written from outside its update.
inline constexpr uint32_t OV_CAMERA_EXT_MATRIX_SET = 0x10000000u;
// A camera with this base flag is never tracked.
inline constexpr uint32_t OV_CAMERA_BASE_NO_AREA_TRACKING = 0x10u;
// The punch quad's batch: triangle lists of the portal-punch material.
inline constexpr uint32_t OV_PORTAL_PUNCH_KIND = 3;
inline constexpr uint32_t OV_PORTAL_PUNCH_LIST = 30;
// Seconds over which the roll left by a portal crossing is removed.
inline constexpr float OV_PORTAL_BLEND_SECONDS = 0.3f;

// One pending view of the walk.
struct OvPortalStackEntry
{
    OvSgAreaNode* m_pArea = nullptr;        // not counted
    OvFrustum m_Volume;
    OvAreaPortal* m_pArrival = nullptr;     // the partner portal it is seen through; null for the camera's area
    OvMatrix44 m_Matrix;                    // the camera matrix to render it with
};

class OvPortalManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvPortalManager* Get();

    // Name "OvPortalManager", priority -600, stamps (0, 0xffffff), no blend.
    OvPortalManager();
    // Destroys the portal records and releases the camera.
    ~OvPortalManager() override;
    // Icon and group only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // A camera from the camera manager, one reference kept; answers 1.
    int CreateRuntimeData() override;
    // Releases the camera.
    void DeleteRuntimeData() override;
    void Render() override {}
    void Update() override {}
    int Open() override { return 1; }

    // --- The walk ---------------------------------------------------------------------
    // Once per frame and window: from the active camera's area through every visible
    // linked portal (see the .cpp).
    void ClipAreaThroughPortals(uint32_t uiMask);
    // With the manager disabled: every area that takes part gets flags 0x600 and
    // every one of its portals is marked seen; blend timers 0.
    void ShowAllAreas();
    // Narrows volume W to portal T's outline into Z (T's plane already faces the eye).
    static void ClipFrustumToPortal(const OvAreaPortal& portal, const OvFrustum& volume, OvFrustum& rOut);
    // M x inverse(S frame) x T', T' being T's frame turned half about its row 1
    // (with bMirror only row 2 negated).
    static OvMatrix44 MapMatrixThroughPortal(const OvMatrix44& matrix, const OvAreaPortal& source,
                                             const OvAreaPortal& target, int bMirror = 0);
    // The point through inverse(S frame), then T'; w 0.
    static OvVector3 MapPointThroughPortal(const OvVector3& point, const OvAreaPortal& source,
                                           const OvAreaPortal& target, int bMirror = 0);
    // The punch quad over T's corners through the primitive batcher.
    static void DrawPortalPunch(const OvAreaPortal& portal);

    // --- Linking and camera tracking ------------------------------------------------------
    // Gives the area's portals their owner, then tries every portal of every area
    // instance against the area.
    static void LinkAreaPortals(OvSgAreaNode* pArea);
    // Pairs portal P (index uiIndex in its owner) with the first matching portal of
    // candidate area C (same place, or same name unless "NoName").
    static void LinkPortal(OvAreaPortal* pPortal, uint32_t uiIndex, OvSgNode* pCandidate);
    // Releases and clears the linked and owner areas of every portal of the area's
    // definition (linked mark and partner index stay).
    static void DetachArea(OvSgAreaNode* pArea);
    // Level blend, portal crossing, bounds check and area search for camera K.
    void TrackCameraArea(OvSgCameraNode* pCamera);
    // Starts removing the roll of camera matrix N over 0.3 seconds.
    void BeginLevelBlend(const OvMatrix44& matrix);

    // --- Fields, in the engine's order -------------------------------------------------
    std::vector<OvAreaPortal*> m_Portals;     // owned; nothing here adds to it
    const void* m_pWindowStamp = nullptr;     // the window the walk last ran for
    uint32_t m_uiFrameStamp = 0xffffffu;      // the clock frame it last ran in
    OvVector4 m_aBlendStart[3];               // start orientation rows
    OvVector4 m_aBlendTarget[3];              // target orientation rows
    float m_fBlendElapsed = 0.0f;             // seconds
    float m_fBlendDuration = 0.0f;            // seconds; 0 when no blend runs
    OvNodeBase* m_pCamera = nullptr;          // counted; not used by the walk

private:
    void StepLevelBlend(OvSgCameraNode* pCamera);
    bool CrossPortals(OvSgCameraNode* pCamera);
    void SearchCameraArea(OvSgCameraNode* pCamera);
};
