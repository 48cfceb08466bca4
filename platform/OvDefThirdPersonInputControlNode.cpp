/*
 * Fills and publishes the default controls of the third-person input. The constructor marks the
 * whole table as unused, then copies a compact list of defaults over it, so a slot missing from
 * the list stays unbound. CreateInstance makes the scene node for this definition, and the class
 * registers itself through the static s_Rtti.
 */
#include "platform/OvDefThirdPersonInputControlNode.h"

#include "core/OV_RTTI.h"
#include "platform/OvPlayerInputOptions.h"
#include "platform/OvSgThirdPersonInputControlNode.h"

// The adventure-game manager owns both classes.
OV_RTTI OvDefThirdPersonInputControlNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefThirdPersonInputControlNode",
                                                 &OvDefNode::s_Rtti, OvMakeClassId("OICD"), 0,
                                                 2512 /* stored size */, &g_pAdventureGameManagerSlot,
                                                 &OvNewObject<OvDefThirdPersonInputControlNode>);

OvDefThirdPersonInputControlNode::OvDefThirdPersonInputControlNode()
{
    // Element -1 marks a slot as not in use. It has to be written everywhere first because the
    // default list covers only part of each block.
    for (auto& block : bindings)
        for (ThirdPersonBinding& b : block)
            b = {0, -1, 0, 0.0f, 0.0f};
    const OvPlayerInputOptions options = OvGetPlayerInputOptions();
    // The signs are baked into the table here, so a later change of the options does not reach an
    // existing node. They apply to the mouse look rows of block 4 and also to the pad look rows of
    // block 3.
    const float sx = options.m_bInvertMouseX ? -1.0f : 1.0f;
    const float sy = options.m_bInvertMouseY ? -1.0f : 1.0f;
    const struct
    {
        uint32_t block, entry, device;
        int32_t element;
        uint32_t analog;
        float scaleX, scaleY;
    } defaults[] = {
        {0, 0, 2, 80, 0, 1, 0},    {0, 1, 2, 79, 0, -1, 0},   {0, 3, 2, 82, 0, 0, 1},    {0, 4, 2, 81, 0, 0, -1},
        {0, 14, 2, 44, 0, 1, 0},   {0, 15, 2, 40, 0, 1, 0},   {0, 16, 2, 41, 0, 1, 0},   {0, 17, 2, 13, 0, 1, 0},
        {1, 0, 2, 4, 0, 1, 0},     {1, 1, 2, 7, 0, -1, 0},    {1, 3, 2, 26, 0, 0, 1},    {1, 4, 2, 22, 0, 0, -1},
        {1, 12, 2, 20, 0, 1, 0},   {1, 13, 2, 8, 0, 1, 0},    {1, 14, 2, 12, 0, 1, 0},   {1, 15, 2, 40, 0, 1, 0},
        {2, 3, 2, 224, 0, 0, 1},   {3, 2, 3, 0, 1, -1, 0},    {3, 5, 3, 1, 1, 0, 1},     {3, 8, 3, 3, 1, sx, 0},
        {3, 11, 3, 4, 1, 0, sy},   {3, 12, 3, 32, 0, 1, 0},   {3, 13, 3, 16, 0, 1, 0},   {3, 14, 3, 128, 0, 1, 0},
        {3, 15, 3, 64, 0, 1, 0},   {3, 16, 3, 1024, 0, 1, 0}, {3, 17, 3, 256, 0, 1, 0},  {4, 3, 1, 16, 0, 0, 1},
        {4, 8, 1, 3, 1, sx, 0},    {4, 11, 1, 4, 1, 0, sy},   {4, 12, 1, 32, 0, 1, 0},   {4, 14, 1, 64, 0, 1, 0},
        {4, 15, 1, 128, 0, 1, 0},
    };
    // For example {0, 1, 2, 79, 0, -1, 0} makes block 0, entry 1 read key 79 of the keyboard as
    // held or not, with scale -1 on X and 0 on Y.
    for (const auto& d : defaults)
        bindings[d.block][d.entry] = {d.device, d.element, d.analog, d.scaleX, d.scaleY};
}

OvDefThirdPersonInputControlNode::~OvDefThirdPersonInputControlNode() = default;

void OvDefThirdPersonInputControlNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAdventureGame.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAdventureGame.bmp";
}

OvSgNode* OvDefThirdPersonInputControlNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                           int bWithChildren)
{
    auto* pInstance = new OvSgThirdPersonInputControlNode;
    // This reference is the one handed to the caller; it is already held when Instantiate receives
    // the node.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    return pInstance;
}
