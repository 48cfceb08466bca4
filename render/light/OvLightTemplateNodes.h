#pragma once
// Light templates: one light instance also lights another part of the scene.
// OvDefLightTemplateHeader ('OLLH'): the generic template chunk (the class id
// whose manager is searched and the source light definition's name) making an
// OvDefLightTemplateNode ('OLLD'). Its instance OvSgLightTemplateNode ('OLLS')
// looks up, once, the light instance named "<source name>:0" (the source's first
// instance) and every frame adds it to the light list of the render node that
// encloses the template; the light keeps its own registration too.
//
// Data and attributes are the generic template machinery's; only the chunk's
// creation step, instance creation and the per-frame step are the light's.
// Ownership: counted nodes listed by the light manager; the instance holds the
// target light with a reference (the OvTemplateBase source slot) for its life, the
// definition holds its source definition likewise. Thread: main thread.
// Errors: none reported; without a manager, source or target the template stays
// inactive and the instance retries the target every frame.
#include <cstdint>

#include "core/OvDefTemplateHeader.h"
#include "core/OvDefTemplateNode.h"
#include "core/OvSgTemplateNode.h"

class OvDefLightTemplateHeader : public OvDefTemplateHeader
{
public:
    static OV_RTTI s_Rtti;
    OvDefLightTemplateHeader();
    OvDefLightTemplateHeader* CreateNew() override { return new OvDefLightTemplateHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // The definition: base flags its own without 0x181 or'ed with the chunk's (ext
    // flags not taken), name, tag, manager id and source name from the chunk,
    // appended to the light manager's definitions, attribute chunks bound, OnLoaded.
    OvDefNode* CreateDefNode() override;
};

class OvDefLightTemplateNode : public OvDefTemplateNode
{
    OV_DECLARE_NODE_CLASS(OvDefLightTemplateNode)

public:
    // An OvSgLightTemplateNode; with a manager for the type id, the source found by
    // name is held and the instance targets "<name>:0". A counted reference.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgLightTemplateNode : public OvSgTemplateNode
{
    OV_DECLARE_NODE_CLASS(OvSgLightTemplateNode)

public:
    // Finds the target light once (retried while missing) and registers it with
    // the nearest enclosing render node.
    void Update() override;

    // The target light instance, or null while not found.
    OvNodeBase* GetTarget() const { return m_pTemplateSource; }
};
