#pragma once
// OvDefInstanceHeader ('OIDH') and OvDefInstanceNode ('OIDN'): an instance
// definition places a copy of another definition. Its name names the target: every
// "OV_INSTANCE_" is removed, and the text before the last "_" that is left is the
// target's name ("OV_INSTANCE_Crate_07" places Crate as "Crate_07"). Instantiating
// it makes an instance of the target instead of one of its own, at its own
// placement; it has no instance of its own.
//
// Ownership: the definition is a counted node listed by the entity manager; the
// instances it makes belong to the target definition and its manager.
// Thread: main thread. Errors: nothing is reported; a name without a target or a
// missing target makes nothing (base flag 0x10000 records whether the last
// instantiation found its target).
#include <cstdint>
#include <string>

#include "render/OvDefLocatorNode.h"

// Base flag of an instance definition: its last instantiation found the target.
inline constexpr uint32_t OV_INSTANCE_TARGET_FOUND = 0x10000u;
// Ext flag of every node made through an instance definition.
inline constexpr uint32_t OV_EXT_MADE_BY_INSTANCE = 0x80000u;

class OvDefInstanceHeader : public OvDefPlacedHeaderBase
{
public:
    static OV_RTTI s_Rtti;
    OvDefInstanceHeader();
    OvDefInstanceHeader* CreateNew() override { return new OvDefInstanceHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // An OvDefInstanceNode with the chunk's transform flags, channel and matrix.
    OvDefNode* CreateDefNode() override;
};

class OvDefInstanceNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefInstanceNode)

public:
    // Sets the icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The target's instance, renamed and placed (see the header comment), with one
    // reference for the caller; null when there is no target or it makes nothing.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // The name with every "OV_INSTANCE_" removed.
    static std::string StripInstancePrefix(const char* pcName);
    // The target's name: the stripped name up to its last "_"; false when there is
    // no "_" after its first character.
    static bool TargetName(const std::string& stripped, std::string& rTarget);
};
