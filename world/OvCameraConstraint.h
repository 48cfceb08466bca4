#pragma once
// STAND-IN for the logic subsystem's node-to-node constraints (OvConstraint,
// OvTransConstraint, OvDistConstraint) until they land: the record fields and
// the attach, clear and apply operations that cameras call. Apply does nothing
// but count, so tests can see when a camera applies its constraints.
//
// Ownership: a constraint holds counted references to its target and its
// constrained node, except when the constrained node is its owner (plain:
// the owner deletes the constraint, so a count would never fall to 0).
// Thread: main thread. Errors: none; a null target binds nothing.
#include <cstdint>

class OvNodeBase;

class OvConstraint
{
public:
    explicit OvConstraint(uint32_t uiFlags) : m_uiFlags(uiFlags) {}
    virtual ~OvConstraint();
    OvConstraint(const OvConstraint&) = delete;
    OvConstraint& operator=(const OvConstraint&) = delete;

    // Binds the target and the constrained node (counted).
    virtual void Attach(OvNodeBase* pTarget, OvNodeBase* pConstrained);
    // Switches the constraint off: clears its flags.
    virtual void Clear() { m_uiFlags = 0; }
    // Moves the constrained node; the stand-in counts calls.
    virtual void Apply() { ++m_iApplyCount; }
    // Replaces the constrained node (counted; the previous one is released).
    void SetConstrained(OvNodeBase* pNode);

    uint32_t m_uiFlags = 0;          // 1 copy position, 2 aim, 4 distance, 8 transform
    uint32_t m_uiActive = 1;
    OvNodeBase* m_pTarget = nullptr;       // counted
    OvNodeBase* m_pConstrained = nullptr;  // counted unless it is the owner
    OvNodeBase* m_pOwner = nullptr;        // plain; the owner deletes the constraint
    int m_iApplyCount = 0;
};

class OvTransConstraint : public OvConstraint
{
public:
    using OvConstraint::OvConstraint;
    float m_fFollowRate = 0.0f;
    float m_fMaxLag = 0.0f;
};

class OvDistConstraint : public OvConstraint
{
public:
    using OvConstraint::OvConstraint;
};
