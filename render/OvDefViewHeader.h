#pragma once
// OvDefViewHeader: what the reflector and render-target chunk headers share, the
// entity header's fields read from the 336-byte view chunk (OvDefViewHeaderRecord)
// plus its four projection values and the word at byte 256. The classes made from
// it keep the entity header's definition building and add their own fields.
// Ownership: belongs to its image. Thread: main thread (the record is read on the
// loader thread). Errors: a chunk shorter than 336 bytes, or one that runs past
// its block, is refused by the loader's record check, naming the file and offset.
#include <cstdint>

#include "render/OvDefEntityNode.h"
#include "render/OvDefViewHeaderRecord.h"

class OvImageBlockView;
class OvImageCheck;

class OvDefViewHeader : public OvDefEntityHeader
{
public:
    // The fields of a stored view chunk (the base's words are read by the loader).
    void ReadStoredViewSettings(const OvDefViewHeaderRecord& record);

    float m_afProjection[4] = {90.0f, 90.0f, 0.01f, 1000.0f};   // first, second angle, near, far
    uint32_t m_uiViewWord = 0;
};

// The record check and read of a view chunk, naming pcWhat in its messages.
bool OvReadViewHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                            OvImageCheck& rCheck, const char* pcWhat);

// The per-frame render request of the entities that render a view, by update
// mode: 0 withdraws it; 1 makes it and switches to mode 5 (one render per
// reset); 2 makes it; 3 makes it and adds 1/rate to the timer when the timer
// has run out (rate 0: once, then never), then counts fFrameDelta off the
// timer; other modes leave it.
void OvAdvanceViewRequest(uint32_t& rMode, uint32_t& rPending, float& rTimer, uint32_t uiRate, float fFrameDelta);

// --- What reflectors and render-target entities share at run time ---------------

class OvResEntity;
class OvSgCameraNode;
class OvWindowDisplayLists;

// Window "m_uiFlags" bits their windows set or clear besides the render-kind
// bits of OvSgCubeEnvNode.h.
inline constexpr uint32_t OV_VIEW_WINDOW_CLEAR_COLOUR = 0x1u;        // "ClearColourRGBA"
inline constexpr uint32_t OV_VIEW_WINDOW_CLEAR_DEPTH = 0x2u;         // "ClearDepth"
inline constexpr uint32_t OV_VIEW_WINDOW_BIT4 = 0x10u;
inline constexpr uint32_t OV_VIEW_WINDOW_DEBUG_CAMERA = 0x2000u;     // "AllowOvRosDebugCamera"
inline constexpr uint32_t OV_VIEW_WINDOW_PLAYER_VIEW = 0x40000u;     // "PlayerView"

// The drawable mesh of an entity definition's first resource, or null.
OvResEntity* OvViewEntityMesh(OvDefEntityNode* pDef);
// The stage-0 texture of the first packet material of the resource (no
// reference handed over), or null.
OvNodeBase* OvViewEntityTexture(OvResEntityBase* pResource);
// Every vertex colour of the mesh opaque white, the vertices uploaded again.
void OvWhitenViewMesh(OvResEntity& rMesh);
// A camera from the camera manager (or a free one without a manager), one
// reference for the caller.
OvSgCameraNode* OvCreateViewCamera();
// The window being rendered (the frame services' current window), or null.
OvWindowDisplayLists* OvCurrentViewWindow();
// True when no view may be rendered from the current window: there is none,
// or it is itself an off-screen view ("AuxiliaryView", OV_WINDOW_BASE_OFFSCREEN),
// so views never nest.
bool OvInsideAuxiliaryView();
// Replaces a counted field.
template <class T>
void OvReleaseViewField(T*& rpField)
{
    T* pOld = rpField;
    rpField = nullptr;
    OvNodeBase::Release(pOld);
}
// Releases a counted window (its node's reference) and clears the field.
void OvReleaseViewWindow(OvWindowDisplayLists*& rpWindow);
