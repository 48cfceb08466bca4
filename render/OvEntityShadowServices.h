#pragma once
// What the entity renderer and update reach of the shadow manager (render/light),
// which installs itself here while it lives: the receivers' cascade matrices and
// the frame's projected-shadow caster list. Without an installed object the
// entity code falls back on OvEntityLightingStandIn's fields.
//
// Ownership: the installed object outlives its installation. Thread: main thread.
#include <cstdint>

class OvMatrix44;
class OvNodeBase;

inline constexpr uint32_t OV_ENTITY_SHADOW_RECEIVER_MATRICES = 3;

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
};

void OvSetEntityShadowServices(OvEntityShadowServices* pServices);
OvEntityShadowServices* OvGetEntityShadowServices();
