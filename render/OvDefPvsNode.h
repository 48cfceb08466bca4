#pragma once
// OvDefPvsHeader ('OPVH') and OvDefPvsNode ('OPVN'): a PVS marker, a placed
// transform definition that carries one word from its chunk (kept in the
// transform definition's last word, read by whatever interprets the markers) and
// never makes an instance.
//
// Ownership: the definition is a counted node listed by the entity manager.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "render/OvDefLocatorNode.h"

class OvDefPvsHeader : public OvDefPlacedHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefPvsHeader();
    OvDefPvsHeader* CreateNew() override { return new OvDefPvsHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // An OvDefPvsNode with the chunk's matrix and marker word.
    OvDefNode* CreateDefNode() override;
};

class OvDefPvsNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefPvsNode)

public:
    // Sets the icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A marker adds nothing to the scene: null.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override
    {
        return nullptr;
    }
    uint32_t GetMarkerWord() const { return Active; }
};
