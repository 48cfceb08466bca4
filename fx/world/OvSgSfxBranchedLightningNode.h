#pragma once
// OvDefSfxBranchedLightningNode ('OXLB') and OvSgSfxBranchedLightningNode
// ('OXLb'): the lightning bolt with a tree of side branches. Each strike shapes
// the main bolt, then BranchesPerBeam branches on it, as many on each of those,
// and so on for BranchLevels levels; each level is finer, thinner and drifts
// less. A first-level branch may become a ground strike running to the end
// point. The main bolt goes to list code 31, the branches unculled to list code 3.
//
// The branch table holds B + B^2 + ... + B^L strands, level by level; branches
// k x B .. k x B + B - 1 of a level hang from branch k of the level above. The
// total is held to OV_LIGHTNING_MAX_BRANCHES: a larger B or L is clamped for
// the node, and "NumBranchNodes" receives the clamped total.
//
// Ownership, thread and errors: as the bolt's.
#include <cstdint>
#include <vector>

#include "fx/world/OvSgSfxLightningNode.h"

inline constexpr uint32_t OV_LIGHTNING_MAX_BRANCHES = 1000;

// B and L as the node uses them: the total B + ... + B^L at most the limit (B
// above the limit becomes the limit with one level). Returns the total.
uint32_t OvClampBranchTable(uint32_t& ruiPerBeam, uint32_t& ruiLevels);

class OvDefSfxBranchedLightningNode : public OvDefSfxLightningNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxBranchedLightningNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    uint32_t BranchesPerBeam = 3;
    uint32_t BranchLevels = 3;
    float BranchLengthMultiplier = 0.33f;
    float BranchOrientToParentMultiplier = 0.25f;
    uint32_t BranchOrientToParent = 0;
    uint32_t FadeBranches = 0;
    float MinBranchGroundStrikeDist = 0.0f;
    uint32_t NumBranchNodes = 0;   // computed, not saved
};

class OvSgSfxBranchedLightningNode : public OvSgSfxLightningNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxBranchedLightningNode)

public:
    ~OvSgSfxBranchedLightningNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The bolt's, then UpdateStrike.
    int CreateRuntimeData() override;
    // Empties the branch table, then the bolt's reset.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    void Render() override;
    void Update() override;
    int UpdateStrike() override;
    // GenerateBranches.
    void GenerateBolt() override;

    OvDefSfxBranchedLightningNode* GetBranchedDefinition() const;
    // Sizes and colours the branch table from the definition.
    void BuildBranchStrands();
    // The bolt's GenerateBolt, then every branch.
    void GenerateBranches();

    std::vector<OvSfxLightningStrand> m_Branches;
    uint32_t m_uiRebuilds = 0;             // rebuilds from inside a strike, for the record

private:
    bool m_bRebuilding = false;
};
