#pragma once
// What the entity renderer and update reach of the shadow manager (render/light),
// which installs itself here while it lives: the receivers' cascade matrices,
// the frame's projected-shadow caster list and registration switch, the caster
// clip height, the light focus of the frame (the light manager's, which the
// shadow manager hands on), and the two values entities hand back: the focus
// entity's world matrix (the projector source) and its sample's light direction.
// Without an installed object there are no shadows: nothing is cut, registered
// or received.
//
// Ownership: the installed object outlives its installation. Thread: main thread.
#include <cstdint>

class OvMatrix44;
class OvNodeBase;
class OvVector3;

inline constexpr uint32_t OV_ENTITY_SHADOW_RECEIVER_MATRICES = 3;
inline constexpr uint32_t OV_ENTITY_SHADOW_CASTER_REGISTRATION = 0x20u;   // bit 5 of the registration flags

// The light focus of a clock frame.
struct OvEntityShadowFocus
{
    const OvNodeBase* m_pNode = nullptr;   // no reference; null: no focus
    uint32_t m_uiFrame = 0;                // the clock frame it was set in
    float m_fHeight = 0.0f;                // height (y) of its point
};

class OvEntityShadowServices
{
public:
    virtual ~OvEntityShadowServices() = default;
    // True when receivers can sample a cascaded shadow map this frame.
    virtual bool HasReceiverShadowMap() const = 0;
    // The live cascade texture matrices (world to map), uiCount of them.
    virtual void GetReceiverMatrices(OvMatrix44* pMatrices, uint32_t uiCount) const = 0;
    // An entity that casts a projected shadow this frame; the services keep a
    // reference while caster registration is on.
    virtual void AddShadowCaster(OvNodeBase* pEntity) = 0;
    // The caster registration flags (OV_ENTITY_SHADOW_CASTER_REGISTRATION).
    virtual uint32_t GetCasterRegistrationFlags() const = 0;
    // Casters further than this above the focus stay out of shadow maps; 0 or
    // less: none are.
    virtual float GetShadowClipHeight() const = 0;
    virtual OvEntityShadowFocus GetShadowFocus() const = 0;
    // The world matrix of an entity whose definition marks it as the shadow focus.
    virtual void SetProjectorSource(const OvMatrix44& world) = 0;
    // The focus entity's normalised light-sample direction (w 0).
    virtual void SetShadowDirection(const OvVector3& direction) = 0;
};

void OvSetEntityShadowServices(OvEntityShadowServices* pServices);
OvEntityShadowServices* OvGetEntityShadowServices();
// True when a caster whose box centre lies at that height is cut from shadow
// maps in clock frame uiFrame: services installed, a clip height above 0, a focus
// set in that frame, and the centre more than the clip height above the focus.
bool OvShadowClipCutsCaster(float fCentreHeight, uint32_t uiFrame);
