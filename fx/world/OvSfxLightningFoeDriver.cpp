// The lightning bolt as the touch-killing foes drive their arcs: registered with
// the foe code when this library loads, so their links find the arcs beside them.
#include "fx/world/OvSgSfxLightningNode.h"
#include "game/foes/FoeEffects.h"
#include "game/foes/FoeNodeSearch.h"

namespace
{
class LightningFoeDriver final : public FoeLightningDriver
{
public:
    bool IsLightning(const OvSgNode* pNode) const override
    {
        return dynamic_cast<const OvSgSfxLightningNode*>(pNode) != nullptr;
    }
    void SetStartNode(OvSgNode* pArc, OvSgNode* pNode) override
    {
        if (auto* p = dynamic_cast<OvSgSfxLightningNode*>(pArc))
            FoeHold<OvNodeBase>(p->StartNode, pNode);
    }
    void SetEndNode(OvSgNode* pArc, OvSgNode* pNode) override
    {
        if (auto* p = dynamic_cast<OvSgSfxLightningNode*>(pArc))
            FoeHold<OvNodeBase>(p->EndNode, pNode);
    }
    void SetEndEntityBone(OvSgNode* pArc, int32_t iJoint) override
    {
        auto* p = dynamic_cast<OvSgSfxLightningNode*>(pArc);
        if (OvDefSfxLightningNode* pDef = p ? p->GetLightningDefinition() : nullptr)
            pDef->EndEntityBone = iJoint;
    }
};

LightningFoeDriver g_Driver;

struct Registration
{
    Registration() { FoeSetLightningDriver(&g_Driver); }
    ~Registration()
    {
        if (FoeGetLightningDriver() == &g_Driver)
            FoeSetLightningDriver(nullptr);
    }
} g_Registration;
}  // namespace
