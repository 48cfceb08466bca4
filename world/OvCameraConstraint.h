#pragma once
// OvCameraConstraint: what a camera calls of the constraints it owns (the
// constraint classes themselves, OvConstraint, OvDistConstraint and
// OvTransConstraint, live in logic/, which comes after world/). A camera creates
// them through the creation slot below, which logic/ fills when its class
// records register, before main; without a filled slot a camera gets no
// constraint.
//
// Ownership: the holder (the camera) deletes its constraints. A constraint holds
// counted references to its target and its constrained node, except when the
// constrained node is its holder: the holder deletes the constraint, and a count
// would keep both alive for ever.
// Thread: main thread. Errors: none; Attach with a missing node answers 0.
#include <cstdint>

class OvNodeBase;

// The kinds the slot creates.
enum : int32_t
{
    OV_CONSTRAINT_PLAIN = 0,
    OV_CONSTRAINT_DISTANCE = 1,
    OV_CONSTRAINT_TRANSFORM = 2,
};

class OvCameraConstraint
{
public:
    virtual ~OvCameraConstraint() = default;
    // Binds the target and the constrained node; 1 on success, 0 (state 0, earlier
    // references kept) when either is missing.
    virtual int Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained) = 0;
    // State 0; the flags stay.
    virtual void Disable() = 0;
    // One application (the caller looks at the state word).
    virtual void Apply() = 0;
    // Replaces the constrained node (counted unless it is the holder).
    virtual void SetConstrained(OvNodeBase* pNode) = 0;
    virtual OvNodeBase* GetConstrained() const = 0;
    // Forgets the constrained node without releasing it (its holder is going away).
    virtual void ForgetConstrained() = 0;
    // The follow blend and leash length of a transform constraint; others ignore it.
    virtual void SetFollow(float fBlend, float fLeashLength) {}

    uint32_t m_uiState = 0;            // bit 0: attached or enabled
    OvNodeBase* m_pHolder = nullptr;   // plain: the holder deletes the constraint
};

// Makes a constraint of the kind with the flag word; null while no slot is filled.
using OvCameraConstraintFactory = OvCameraConstraint* (*)(int32_t iKind, uint32_t uiFlags);
// Fills the slot (null empties it); returns the previous factory.
OvCameraConstraintFactory OvSetCameraConstraintFactory(OvCameraConstraintFactory pfnFactory);
OvCameraConstraint* OvCreateCameraConstraint(int32_t iKind, uint32_t uiFlags);
