#pragma once
// OvConstraint, OvDistConstraint and OvTransConstraint: ties of one transform node
// (the constrained node) to another (the target). Each application rewrites the
// constrained node's local matrix: copy the target's position (flag 1), aim at it
// (2), keep the rest distance taken at attach time (4, distance kind), or follow a
// point fixed in the target's space on a leash (8, transform kind). Cameras own
// them through the creation slot of world/OvCameraConstraint.h, which this file
// fills before main.
//
// Ownership: plain objects deleted by their holder. Counted references to the
// target and the constrained node, except a constrained node that is the holder.
// Thread: main thread. Errors: nothing is reported; Attach with a missing node (or,
// for the transform kind, a target whose matrix cannot be inverted) answers 0.
#include <cstdint>

#include "core/OvVector3.h"
#include "world/OvCameraConstraint.h"

class OvConstraint : public OvCameraConstraint
{
public:
    explicit OvConstraint(uint32_t uiFlags = 0) : m_uiFlags(uiFlags) {}
    // Releases the constrained node, then the target.
    ~OvConstraint() override;
    OvConstraint(const OvConstraint&) = delete;
    OvConstraint& operator=(const OvConstraint&) = delete;

    int Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained) override;
    void Enable() { m_uiState |= 1u; }
    // State bit 0 set and the target replaced (counted).
    void SetTarget(OvNodeBase* pNode);
    void Disable() override { m_uiState = 0; }
    // The base steps: copy position, then aim.
    void Apply() override;
    // State, flags, target and constrained node.
    void Copy(const OvConstraint& other);

    void SetConstrained(OvNodeBase* pNode) override;
    OvNodeBase* GetConstrained() const override { return m_pConstrained; }
    void ForgetConstrained() override { m_pConstrained = nullptr; }
    OvNodeBase* GetTarget() const { return m_pTarget; }

    uint32_t m_uiFlags = 0;   // 1 copy position, 2 aim, 4 rest distance, 8 offset point

protected:
    // Both references in place.
    bool HasNodes() const { return m_pTarget && m_pConstrained; }

    OvNodeBase* m_pTarget = nullptr;        // counted
    OvNodeBase* m_pConstrained = nullptr;   // counted unless it is the holder
};

class OvDistConstraint : public OvConstraint
{
public:
    using OvConstraint::OvConstraint;
    // On success the rest distance becomes the nodes' distance.
    int Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained) override;
    // The distance step, then the base steps.
    void Apply() override;
    void Copy(const OvDistConstraint& other);

    float m_fRestDistance = 0.0f;   // world units

protected:
    void ApplyDistance();
};

class OvTransConstraint : public OvDistConstraint
{
public:
    using OvDistConstraint::OvDistConstraint;
    // On success the offset becomes the constrained node's position in the target's
    // space (refused for a target matrix that cannot be inverted), the rest distance
    // its length and the blend 0.
    int Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained) override;
    // The offset step, then the distance step, then the base steps.
    void Apply() override;
    // Rest distance and offset too; blend and leash length stay.
    void Copy(const OvTransConstraint& other);
    void SetFollow(float fBlend, float fLeashLength) override
    {
        m_fBlend = fBlend;
        m_fLeashLength = fLeashLength;
    }

    OvVector3 m_Offset;             // in the target's local space
    float m_fBlend = 0.0f;          // fraction of the way moved per application
    float m_fLeashLength = 0.0f;    // largest distance from the goal point
};
