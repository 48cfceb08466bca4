#pragma once
// OvDefTemplateTransformNode: the template definition with a placement. As the
// plain template (OvDefTemplateNode) it makes instances of its own in normal mode
// (OvSgTemplateTransformNode, set up from its matrix and channel) or, in
// duplicate mode, lets its source make the instance and overwrites the instance's
// base flags, local matrix (its own m_LocalToWorld), name and tag as m_bFlags
// asks. Unlike the plain template it never looks its source up by name over all
// managers: a manager id that names no manager gives no instance.
//
// Ownership: reference counted like every definition; listed by OvTemplateManager.
// The source is a counted reference held by the OvTemplateBase part.
// Thread: main thread. Errors: nothing is reported; no source gives no instance.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvTemplateBase.h"

// Stored size of the class, the object size of its class record.
inline constexpr uint32_t OV_DEF_TEMPLATE_TRANSFORM_NODE_STORED_SIZE = 320;

class OvDefTemplateTransformNode : public OvDefTransformNode, public OvTemplateBase
{
    OV_DECLARE_NODE_CLASS(OvDefTemplateTransformNode)

public:
    OvDefTemplateTransformNode();
    ~OvDefTemplateTransformNode() override;

    // The template attributes with "m_bDuplicateModeTransformOverWrite"; the
    // template icon, first class flag 1, the two menu entries.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A manager node sets m_uiTemplateManagerTypeId to its class id.
    void AttachNode(OvNodeBase* pNode) override;
    // Duplicate mode: the source's instance with the overwrites (base flags,
    // transform, name, tag); normal mode: an OvSgTemplateTransformNode
    // instantiated and set up from this definition. A counted reference, or null.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // OV_TEMPLATE_DUPLICATE_MODE, ..._BASE_FLAGS_, ..._NAME_, OV_TEMPLATE_TRANSFORM_OVERWRITE,
    // OV_TEMPLATE_TRANSFORM_TAG_OVERWRITE
    uint32_t m_bFlags = 0;
};
