#pragma once
// OvDefSetAttr and OvSgSetAttr: set-attribute nodes. Triggering the instance
// writes AttributeValue into the named u32 or f32 attribute of its target (the
// node named TargetUid, or its parent); with ResetAttr every reset writes
// AttributeResetValue. The target is looked up again at every reset, so a
// trigger before the first reset writes nothing.
//
// Ownership: reference counted; listed by the ramp manager. The instance holds a
// counted reference on its resolved target, released at the next reset and at
// destruction, so a trigger never writes into a destroyed node.
// Thread: main thread. Errors: nothing is reported; a missing target or attribute,
// or one of another type, leaves everything unchanged.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"

class OvAttribute;

class OvDefSetAttr : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefSetAttr)

public:
    OvDefSetAttr();
    ~OvDefSetAttr() override;

    // "TargetUid", "AttributeName", "AttributeValue", "ResetAttr",
    // "AttributeResetValue"; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new OvSgSetAttr with the definition's settings and one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    OvString TargetUid;
    OvString AttributeName;
    float AttributeValue = 0.0f;
    uint32_t ResetAttr = 0;
    float AttributeResetValue = 0.0f;
};

class OvSgSetAttr : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgSetAttr)

public:
    OvSgSetAttr();
    // Releases the target.
    ~OvSgSetAttr() override;

    // The same five attributes as the definition; the icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Resolves the target again and writes the reset value (see the .cpp). Returns 1.
    int Reset(OvMessage* pMessage) override;
    void PostResetUpdate() override {}
    // The flags of OvNodeBase::Trigger, then Apply. Returns 1.
    int Trigger(OvMessage* pMessage) override;

    // Writes AttributeValue into the resolved attribute.
    virtual void Apply();
    // With ResetAttr, writes AttributeResetValue.
    virtual void ApplyReset();
    // Finds the target and the attribute unless a target is held.
    void ResolveTarget();
    OvNodeBase* GetTarget() const { return m_pTarget; }

    OvString TargetUid;
    OvString AttributeName;
    float AttributeValue = 0.0f;
    uint32_t ResetAttr = 0;
    float AttributeResetValue = 0.0f;
    OvAttribute* m_pAttribute = nullptr;   // of the target's class, not owned
    OvNodeBase* m_pTarget = nullptr;       // counted
};
