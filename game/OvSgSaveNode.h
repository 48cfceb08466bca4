#pragma once
// OvDefSaveNode ('OSVD') and OvSgSaveNode ('OSVS'): markers placed in a level
// that say what a checkpoint takes besides the saved kinds of node: always the
// save node's parent; with "Children" also the save node's own children; with
// "Siblings" also the other children of its parent. Only save nodes whose
// "Seralise" flag is set count. The adventure-game manager owns both classes.
//
// Ownership: nodes as any other (counted, listed by their manager).
// Thread: main thread. Errors: none.
#include <cstdint>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"

// m_uiSaveFlags bits.
inline constexpr uint32_t OV_SAVE_CHILDREN = 0x1u;
inline constexpr uint32_t OV_SAVE_SIBLINGS = 0x2u;

class OvDefSaveNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefSaveNode)

public:
    OvDefSaveNode() = default;
    ~OvDefSaveNode() override = default;
    // The class icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgSaveNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgSaveNode)

public:
    OvSgSaveNode() = default;
    ~OvSgSaveNode() override = default;
    // "Flags" (the whole word), "Children" (bit 0), "Siblings" (bit 1).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    uint32_t m_uiSaveFlags = 0;
};
