#pragma once
// OvDefThirdPersonInputControlNode ('OICD'): the binding table of the
// third-person input control. Five blocks of 23 bindings: entries 0-5 move,
// 6-11 look, 12-19 actions 0-7, 20-22 unused. The constructor fills the default
// table, taking the mouse's axis signs from the player's invert options as they
// are at that moment. Nothing is declared as an attribute, so data cannot change it.
//
// Ownership: a definition node, reference counted like every node. Thread: main
// thread. Errors: none.
#include <cstdint>

#include "core/OvDefNode.h"

struct ThirdPersonBinding
{
    uint32_t device;   // 0 none, 1 first mouse, 2 first keyboard, 3 game pad ComboTest
    int32_t element;   // -1 not in use; usage code, engine bit mask or analog channel
    uint32_t analog;   // 1: read channel `element`; 0: whether `element` is held
    float scaleX;
    float scaleY;
};
static_assert(sizeof(ThirdPersonBinding) == 20, "a binding is five 32-bit words");

class OvDefThirdPersonInputControlNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefThirdPersonInputControlNode)

public:
    enum : uint32_t
    {
        kBlocks = 5,
        kEntries = 23,
        kMoveFirst = 0,
        kLookFirst = 6,
        kActionFirst = 12,
        kActionCount = 8,
    };

    OvDefThirdPersonInputControlNode();
    ~OvDefThirdPersonInputControlNode() override;
    // Icons only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // A new OvSgThirdPersonInputControlNode with one reference for the caller.
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    ThirdPersonBinding bindings[kBlocks][kEntries];
};
