#pragma once
// OvSgTemplateNode: the instance a plain template definition makes in normal
// mode. It behaves as a plain scene-graph node; its OvTemplateBase part stays at
// its construction values.
//
// Ownership: reference counted like every instance; listed by OvTemplateManager.
// Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvSgNode.h"
#include "core/OvTemplateBase.h"

// Stored size of the class, the object size of its class record.
inline constexpr uint32_t OV_SG_TEMPLATE_NODE_STORED_SIZE = 256;

class OvSgTemplateNode : public OvSgNode, public OvTemplateBase
{
    OV_DECLARE_NODE_CLASS(OvSgTemplateNode)

public:
    OvSgTemplateNode();
    ~OvSgTemplateNode() override;

    // Declares nothing of its own.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
};
