#pragma once
// OvSgTemplateTransformNode: the instance a transform template definition makes
// in normal mode. It behaves as a plain transform node; its OvTemplateBase part
// stays at its construction values.
//
// Ownership: reference counted like every instance; listed by OvTemplateManager.
// Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvSgTransformNode.h"
#include "core/OvTemplateBase.h"

// Stored size of the class, the object size of its class record.
inline constexpr uint32_t OV_SG_TEMPLATE_TRANSFORM_NODE_STORED_SIZE = 672;

class OvSgTemplateTransformNode : public OvSgTransformNode, public OvTemplateBase
{
    OV_DECLARE_NODE_CLASS(OvSgTemplateTransformNode)

public:
    OvSgTemplateTransformNode();
    ~OvSgTemplateTransformNode() override;

    // Declares no attribute of its own; the class takes the template icon.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
};
