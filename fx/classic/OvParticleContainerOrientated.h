#pragma once
// OvParticleContainerOrientated: the pool of Orientated records a particle
// system owns. A record is a Basic one with an orientation, an angular velocity
// and, when its type names a spawn definition, a counted instance of that
// definition. Living records spin (a normalised step from the identity towards
// the angular velocity, scaled by the frame and the record's rotation speed)
// and drive their instance's world matrix and colour; dying ones keep their
// orientation and drive the colour only; dead ones let their instance go.
// Geometry: a record with an instance asks it to render, else one quad in the
// record's own X-Y plane. The debug view draws each orientation as a cross and
// a line.
//
// Ownership: owned by its system (see OvParticlePool); each record holds one
// reference on its instance, which has no parent and is reached only here.
// Thread: main thread. Errors: none reported; a refused reservation draws
// nothing for that particle.
#include "core/OvQuaternion.h"
#include "fx/OvParticleContainerBasic.h"

class OvSgNode;
class OvSgParticleSystemNode;

struct OvSgOrientatedParticle : OvSgBasicParticle
{
    OvSgOrientatedParticle() = default;
    OvSgOrientatedParticle(const OvSgOrientatedParticle& o) : OvSgBasicParticle() { *this = o; }
    // Every field; the copy takes its own reference on the instance.
    OvSgOrientatedParticle& operator=(const OvSgOrientatedParticle& o);
    ~OvSgOrientatedParticle() { SetInstance(nullptr); }

    // The record's instance becomes pInstance, whose reference the record
    // takes over; the one it held is released.
    void AdoptInstance(OvSgNode* pInstance);
    void SetInstance(OvSgNode* pInstance);

    OvQuaternion m_Orientation;
    OvQuaternion m_AngularVelocity;   // the turn per unit of rotation-scaled time
    OvSgNode* m_pInstance = nullptr;  // counted; null when none
};

class OvParticleContainerOrientated : public OvParticlePool<OvSgOrientatedParticle>
{
public:
    using OvParticlePool::OvParticlePool;

    void UpdateAll(OvSgParticleSystemNode* pSystem) override;
    void BuildGeometry() override;
    // Per record: a yellow cross in the record's frame and a red line along the
    // orientation's vector part.
    void DebugDraw() override;
    OvParticleContainerBase* Create(int32_t iSizeHint, uint32_t uiGrowStep) override
    {
        return new OvParticleContainerOrientated(uiGrowStep);
    }
    // The instances of the records that leave go with them.
    void FreeParticle(uint32_t uiIndex) override;
    void RemoveOwner(const OvSgNode* pOwner) override;

    // The living update, the spin, then the instance driven with colour.
    static void UpdateLiving(OvSgOrientatedParticle& rRecord, OvSgParticleSystemNode* pSystem);
    // The record's instance placed at the record (scale, orientation, position)
    // and, with bColour and a render-node spawn definition, tinted by its colour.
    static void DriveInstance(OvSgOrientatedParticle& rRecord, bool bColour);
    // The spin of one step of t: q = q x normalised(I + (a - I) t), a taken
    // the short way; nothing for an all-zero a.
    static void Spin(OvSgOrientatedParticle& rRecord, float t);
};

// The Hamilton product a x b.
OvQuaternion OvQuaternionProduct(const OvQuaternion& a, const OvQuaternion& b);
