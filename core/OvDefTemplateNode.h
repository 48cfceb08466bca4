#pragma once
// OvDefTemplateNode: a definition that stands for another definition. In normal
// mode it makes instances of its own (OvSgTemplateNode). In duplicate mode it
// looks its source definition up by manager and name, lets the source make the
// instance and overwrites the instance's base flags, name and tag as m_bFlags
// asks (see OvTemplateBase); its own child definitions are instantiated under
// the new instance. A plain template whose manager id names no manager looks its
// source up by name over all managers.
//
// Ownership: reference counted like every definition; listed by OvTemplateManager.
// The source is a counted reference held by the OvTemplateBase part.
// Thread: main thread. Errors: nothing is reported; no source gives no instance.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvTemplateBase.h"

// Stored size of the class, the object size of its class record.
inline constexpr uint32_t OV_DEF_TEMPLATE_NODE_STORED_SIZE = 240;

class OvDefTemplateNode : public OvDefNode, public OvTemplateBase
{
    OV_DECLARE_NODE_CLASS(OvDefTemplateNode)

public:
    OvDefTemplateNode();
    ~OvDefTemplateNode() override;

    // "m_uiTemplateManagerTypeId", "m_TemplateNodeName", the flag bits and
    // "m_bFlags"; the template icon, class flags 1 and 0, the two menu entries.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A manager node sets m_uiTemplateManagerTypeId to its class id.
    void AttachNode(OvNodeBase* pNode) override;
    // Duplicate mode: the source's instance with the overwrites (base flags, name,
    // tag); normal mode: an OvSgTemplateNode instantiated from this definition.
    // A counted reference, or null.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t m_bFlags = 0;  // OV_TEMPLATE_DUPLICATE_MODE, ..._BASE_FLAGS_, ..._NAME_, OV_TEMPLATE_TAG_OVERWRITE
};
