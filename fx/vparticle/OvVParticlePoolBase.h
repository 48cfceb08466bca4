#pragma once
// OvVParticlePoolBase: the particles of one style definition within one type
// container: the definition that drives them and the style instances (users)
// that spawn into the pool. The storage and its operations belong to the
// derived pools (OvVParticlePoolStandard); the base answers "nothing".
//
// Ownership: owned by its container, which releases and deletes it in Detach.
// The definition is a counted reference: the pool reads it every frame, and a
// system may outlive the act whose image made its styles' definitions. The
// users are plain pointers: a user leaves the list in LeavePool, and the
// container tells every user to forget it before the pool goes.
// Thread: main thread only. Errors: none.
#include <cstdint>

#include "core/OvPtrArray.h"

class OvDefVParticleStyleBase;
class OvSgVParticleForceBase;
class OvSgVParticleStyleBase;
class OvVParticleBufferedEntityBatch;

// One row of a stream: four floats.
struct OvVParticleRow
{
    float x;
    float y;
    float z;
    float w;
};
static_assert(sizeof(OvVParticleRow) == 16);

class OvVParticlePoolBase
{
public:
    OvVParticlePoolBase();
    // Lets the definition go and frees the user list's storage; what a derived
    // pool holds is freed by Release first.
    virtual ~OvVParticlePoolBase();
    OvVParticlePoolBase(const OvVParticlePoolBase&) = delete;
    OvVParticlePoolBase& operator=(const OvVParticlePoolBase&) = delete;

    virtual void Init() {}
    virtual void Update(float fTimeStep) {}
    // Answers the number of batches written.
    virtual uint32_t BuildGeometry(OvVParticleBufferedEntityBatch* pBatch, uint32_t uiFirstBatch,
                                   int32_t iDisplayList)
    {
        return 0;
    }
    virtual void ApplyForce(OvSgVParticleForceBase* pForce, float fTimeStep) {}
    // Lets the definition go and empties the user list, freeing its storage.
    virtual void Release();
    // Holds the definition (counted), letting the one held before go.
    void SetDefinition(OvDefVParticleStyleBase* pDefinition);
    OvDefVParticleStyleBase* GetDefinition() const { return m_pDefinition; }
    virtual void Clear() {}
    virtual uint32_t GetCount() const { return 0; }
    // Answers the last new index and stores the first in *puiFirst when given.
    virtual uint32_t Allocate(uint32_t uiCount, uint32_t* puiFirst) { return 0; }
    virtual void Remove(uint32_t uiIndex) {}

    bool HasUser(const OvSgVParticleStyleBase* pStyle) const;
    // Removes the user by moving the last one into its place; false when absent.
    bool RemoveUser(const OvSgVParticleStyleBase* pStyle);
    OvSgVParticleStyleBase* GetUser(uint32_t i) const { return static_cast<OvSgVParticleStyleBase*>(m_Users.Get(i)); }

    OvPtrArray m_Users;   // OvSgVParticleStyleBase*, not counted

private:
    OvDefVParticleStyleBase* m_pDefinition = nullptr;   // counted
};
