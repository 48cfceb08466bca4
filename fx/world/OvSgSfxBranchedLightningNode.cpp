/*
 * Grows a tree of branches on the bolt of the base class. m_Branches is one flat table stored
 * level by level: BuildBranchStrands sizes it when a strike is prepared, and GenerateBranches
 * walks it in the same order, so a parent has its points and colours before its children read
 * them. Both pass the settings through OvClampBranchTable, which keeps their counts in step.
 * Update and Render let the base class handle the main bolt first, then treat the branches as
 * independent strands.
 */
#include "fx/world/OvSgSfxBranchedLightningNode.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "fx/OvFxRandom.h"
#include "fx/world/OvWorldFx.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefSfxBranchedLightningNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxBranchedLightningNode",
                                              &OvDefSfxLightningNode::s_Rtti, OvMakeClassId("OXLB"), 0,
                                              sizeof(OvDefSfxBranchedLightningNode), &OvSfxManager::s_pInstance,
                                              &OvNewObject<OvDefSfxBranchedLightningNode>);
OV_RTTI OvSgSfxBranchedLightningNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxBranchedLightningNode",
                                             &OvSgSfxLightningNode::s_Rtti, OvMakeClassId("OXLb"), 0,
                                             sizeof(OvSgSfxBranchedLightningNode), &OvSfxManager::s_pInstance,
                                             &OvNewObject<OvSgSfxBranchedLightningNode>);

// Cuts the number of levels until B + B^2 + ... fits the limit, and returns that sum. Both
// arguments are changed in place, so callers pass copies. Three per beam and two levels need 3 + 9
// = 12 entries. A zero in either gives 0 and leaves both unchanged.
uint32_t OvClampBranchTable(uint32_t& ruiPerBeam, uint32_t& ruiLevels)
{
    if (ruiPerBeam == 0 || ruiLevels == 0)
        return 0;
    // Without this case the first level would not fit and no branch would remain; instead one
    // level fills the table.
    if (ruiPerBeam > OV_LIGHTNING_MAX_BRANCHES)
    {
        ruiPerBeam = OV_LIGHTNING_MAX_BRANCHES;
        ruiLevels = 1;
    }
    uint64_t uiTotal = 0;
    uint64_t uiPower = 1;
    uint32_t uiLevels = 0;
    while (uiLevels < ruiLevels)
    {
        // Cannot overflow: the power before the multiplication and the factor are both within the
        // table limit, and the product is held in 64 bits.
        uiPower *= ruiPerBeam;
        // A level is taken whole or not at all, so each parent in the table has its full set of
        // children.
        if (uiTotal + uiPower > OV_LIGHTNING_MAX_BRANCHES)
            break;
        uiTotal += uiPower;
        ++uiLevels;
    }
    ruiLevels = uiLevels;
    return uint32_t(uiTotal);
}

// --- Definition ---------------------------------------------------------------------------

void OvDefSfxBranchedLightningNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "BranchesPerBeam", 0x200005u, &BranchesPerBeam);
    OvFxDeclare(pRoot, "BranchLevels", 0x200005u, &BranchLevels);
    OvFxDeclare(pRoot, "BranchLengthMultiplier", ATTR_TYPE_F32, &BranchLengthMultiplier);
    OvFxDeclare(pRoot, "BranchOrientToParentMultiplier", ATTR_TYPE_F32, &BranchOrientToParentMultiplier);
    OvFxDeclare(pRoot, "BranchOrientToParent", 0x405u, &BranchOrientToParent);
    OvFxDeclare(pRoot, "FadeBranches", 0x405u, &FadeBranches);
    OvFxDeclare(pRoot, "MinBranchGroundStrikeDist", ATTR_TYPE_F32, &MinBranchGroundStrikeDist);
    OvFxDeclare(pRoot, "NumBranchNodes", 0x50005u, &NumBranchNodes);
}

OvSgNode* OvDefSfxBranchedLightningNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                        int bWithChildren)
{
    auto* pBolt = new OvSgSfxBranchedLightningNode;
    Instantiate(pBolt, uiId, pcName, pParent, bWithChildren, 1);
    // A definition without a local matrix leaves the instance's own in place.
    if (OvMatrix44* pLocal = GetLocalMatrix())
        *pBolt->GetLocalMatrixForWrite() = *pLocal;
    pBolt->AddRef();
    return pBolt;
}

// --- Instance -----------------------------------------------------------------------------

OvSgSfxBranchedLightningNode::~OvSgSfxBranchedLightningNode() = default;

void OvSgSfxBranchedLightningNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
}

OvDefSfxBranchedLightningNode* OvSgSfxBranchedLightningNode::GetBranchedDefinition() const
{
    return dynamic_cast<OvDefSfxBranchedLightningNode*>(GetDefinition());
}

int OvSgSfxBranchedLightningNode::CreateRuntimeData()
{
    OvSgSfxLightningNode::CreateRuntimeData();
    // Prepares the table now, ahead of the first GenerateBolt; it does nothing when the strike is
    // already prepared.
    UpdateStrike();
    return 1;
}

int OvSgSfxBranchedLightningNode::Reset(OvMessage* pMessage)
{
    // Swapping with an empty vector frees the memory, which clear would keep.
    std::vector<OvSfxLightningStrand>().swap(m_Branches);
    OvSgSfxLightningNode::Reset(pMessage);
    return 1;
}

int OvSgSfxBranchedLightningNode::UpdateStrike()
{
    // Returns 0 when there was nothing to do and 1 after building. The flag is read before the
    // base call and not again, so the branches are built whenever the base part has just run.
    if (m_bPrepared)
        return 0;
    OvSgSfxLightningNode::UpdateStrike();
    BuildBranchStrands();
    return 1;
}

void OvSgSfxBranchedLightningNode::BuildBranchStrands()
{
    OvDefSfxBranchedLightningNode* pDef = GetBranchedDefinition();
    if (!pDef || pDef->BranchLevels == 0)
        return;
    // Copies, so the clamp does not alter the authored settings.
    uint32_t B = pDef->BranchesPerBeam;
    uint32_t L = pDef->BranchLevels;
    const uint32_t uiTotal = OvClampBranchTable(B, L);
    // Written back to the shared definition as the clamped total, and before the next test, so a
    // total of 0 is recorded too.
    pDef->NumBranchNodes = uiTotal;
    const uint32_t uiIterations = UsedIterations();
    if (uiTotal == 0 || uiIterations == 0)
        return;
    m_Branches.resize(uiTotal);
    uint32_t j = 0;
    for (uint32_t p = 0; p < L; ++p)
    {
        const uint32_t uiCount = OvFxPower(B, p + 1);
        // One third per level: a Thickness of 0.9 gives branches of 0.3 and their children 0.1.
        // Jitter shrinks alike.
        const float fScale = 1.0f / std::pow(3.0f, float(p + 1));
        for (uint32_t k = 0; k < uiCount && j < uiTotal; ++k, ++j)
        {
            OvSfxLightningStrand& rBranch = m_Branches[j];
            // Each level gets one iteration fewer than its parent: 6 for the bolt gives 5, then 4,
            // and at least 1. The signed 64-bit subtraction keeps deep levels from wrapping to a
            // huge count.
            rBranch.Resize(std::max<int64_t>(int64_t(uiIterations) - int64_t(p) - 1, 1));
            // Starting values; GenerateBranches replaces them with colours sampled from the
            // parent.
            rBranch.SetColours(pDef->StartColour, pDef->EndColour, false);
            rBranch.m_fJitter = pDef->Jitter * fScale;
            rBranch.m_fHalfWidth = pDef->Thickness * fScale;
        }
    }
}

void OvSgSfxBranchedLightningNode::GenerateBolt()
{
    GenerateBranches();
}

void OvSgSfxBranchedLightningNode::GenerateBranches()
{
    // The qualified call is needed: a plain GenerateBolt would come back here without end. It runs
    // first because the branches start from the bolt's points.
    OvSgSfxLightningNode::GenerateBolt();
    OvDefSfxBranchedLightningNode* pDef = GetBranchedDefinition();
    if (!pDef || m_Branches.empty() || pDef->BranchLevels == 0)
        return;
    uint32_t B = pDef->BranchesPerBeam;
    uint32_t L = pDef->BranchLevels;
    OvClampBranchTable(B, L);
    // The bolt's own ends, where a ground strike runs to.
    const OvVector3 boltStart = m_Strand.m_Points.empty() ? OvVector3() : m_Strand.m_Points.front();
    const OvVector3 boltEnd = m_Strand.m_Points.empty() ? OvVector3() : m_Strand.m_Points.back();
    uint32_t j = 0;
    uint32_t uiParentLevelStart = 0;
    for (uint32_t p = 0; p < L; ++p)
    {
        const uint32_t uiCount = OvFxPower(B, p + 1);
        const float fScale = 1.0f / std::pow(3.0f, float(p + 1));
        for (uint32_t k = 0; k < uiCount; ++k, ++j)
        {
            if (j >= m_Branches.size())
            {
                // The settings grew since the table was built: build it again and
                // strike once more, never from inside that strike.
                if (!m_bRebuilding)
                {
                    m_bRebuilding = true;
                    ++m_uiRebuilds;
                    Reset(nullptr);
                    UpdateStrike();
                    GenerateBolt();
                    m_bRebuilding = false;
                }
                // The nested strike has already walked the new table, and Reset has discarded the
                // old one, so this pass must not go on with its own index.
                return;
            }
            OvSfxLightningStrand& rBranch = m_Branches[j];
            // Each run of B children shares a parent. With B = 3, child k = 4 of the second level
            // hangs on branch 1, and child k = 4 of the third level on branch 3 + 1 = 4.
            const OvSfxLightningStrand& rParent = p == 0 ? m_Strand : m_Branches[uiParentLevelStart + k / B];
            // Spreads siblings evenly and shifts each at random. With B = 2 the first lands
            // between 0.2 and 0.299 and the second between 0.7 and 0.799. For a large B the value
            // can leave 0 to 1 (B = 20 starts at -0.025), hence the clamp below.
            const float t = 0.5f / float(B) - 0.05f + float(k % B) / float(B) + float(OvFxRand() % 100) * 0.001f;

            const float tc = std::clamp(t, 0.0f, 1.0f);
            const std::vector<OvVector3>& rPoints = rParent.m_Points;
            const size_t n = rPoints.size();
            OvVector3 origin;
            if (n != 0)
            {
                // With 9 points and tc = 0.25 the position is 2.25, a mix of three quarters of
                // point 2 and one quarter of point 3. The scale is n, not n - 1, so from tc = 8/9
                // on the last point is used, which also keeps i + 1 inside the array.
                const size_t i = size_t(std::floor(tc * float(n)));
                if (i >= n - 1)
                    origin = rPoints[n - 1];
                else
                {
                    const float f = tc * float(n) - float(i);
                    origin = rPoints[i] * (1.0f - f) + rPoints[i + 1] * f;
                }
            }
            // The straight line between the parent's ends, so its jagged path does not affect the
            // branch's direction or length.
            OvVector3 D = n != 0 ? rPoints[n - 1] - rPoints[0] : OvVector3();
            float fLength = D.Length();
            if (n == 0 || D.LengthSquared() == 0.0f)
            {
                // A parent without extent counts as length 1, so the length multiplier still has
                // something to scale.
                D = OvVector3();
                fLength = 1.0f;
            }
            else if (!(fLength > 1.1920929e-7f))
                fLength = 0.0f;
            D = OvFxNormalise(D);

            // Drawn into variables one after another because C++ does not fix the order in which
            // function arguments are evaluated.
            const float v1 = OvFxRandSigned(), v2 = OvFxRandSigned(), v3 = OvFxRandSigned();
            const OvVector3 V = OvFxNormalise(OvVector3(v3, v2, v1));
            const float fBranchLength = fLength * pDef->BranchLengthMultiplier;

            // Only first-level branches far enough along the bolt qualify, and then one in three.
            // The random number is drawn last, so the sequence advances only when the other
            // conditions hold.
            const bool bGround = pDef->BranchOrientToParent && p == 0 && t >= pDef->MinBranchGroundStrikeDist &&
                                 OvFxRand() % 3 == 0;
            if (bGround)
            {
                const OvVector3 G = OvFxNormalise(boltEnd - boltStart);
                // The cross product is square to the bolt and at most 1 long, so the strike lands
                // beside the bolt's end, no further away than fBranchLength.
                rBranch.Generate(origin, boltEnd + G.Cross(V) * fBranchLength, pDef->Drift * fScale);
            }
            else
            {
                const OvVector3 C = D.Cross(V);
                const float O = pDef->BranchOrientToParentMultiplier;
                // C points sideways from the parent and D x O leans it forward: with C of length
                // 1, an O of 1 gives 45 degrees, and a larger O follows the parent more closely.
                // An O of 0 mixes in the random vector instead.
                const OvVector3 direction = OvFxNormalise(O != 0.0f ? C + D * O : C - V);
                rBranch.Generate(origin, origin + direction * fBranchLength, pDef->Drift * fScale);
            }

            float afTip[4];
            const float* pfTip = pDef->MirrorColours ? pDef->StartColour : pDef->EndColour;
            std::copy(pfTip, pfTip + 4, afTip);
            // Only alpha goes to 0, so the tip keeps its hue while it fades; a ground strike stays
            // visible to its end.
            if (pDef->FadeBranches && !bGround)
                afTip[3] = 0.0f;
            // Sampling the parent where the branch leaves it avoids a colour step at the joint.
            // The factor is 1/255, turning bytes into the 0 to 1 range SetColours is given.
            const OvRGBA base = rParent.SampleColour(t);
            const float afBase[4] = {base.r * 0.003921569f, base.g * 0.003921569f, base.b * 0.003921569f,
                                     base.a * 0.003921569f};
            rBranch.SetColours(afBase, afTip, false);
        }
        // Moves to the start of the level just filled, the parents of the next. With B = 3 the
        // starts are 0, 3 and 12; after the first level it stays 0 because that level opens the
        // table.
        if (p > 0)
            uiParentLevelStart += OvFxPower(B, p);
    }
}

void OvSgSfxBranchedLightningNode::Update()
{
    // A frozen clock stops the base update as well, so bolt and branches hold still together.
    if (OvFxClockFrozen())
        return;
    OvSgSfxLightningNode::Update();
    // Begun after the base update, so a table replaced during it is not being iterated.
    for (OvSfxLightningStrand& rBranch : m_Branches)
        rBranch.Rejitter();
}

void OvSgSfxBranchedLightningNode::Render()
{
    OvSgSfxLightningNode::Render();
    if (OvFxDrawingShadowMap() || !m_bActive || !m_bPrepared)
        return;
    for (OvSfxLightningStrand& rBranch : m_Branches)
    {
        // The negated comparison also stops on an intensity that is not a number.
        if (!(m_fIntensity > 0.0f))
            break;
        SubmitStrand(rBranch, false, OV_FX_LIST_DEFAULT_ALPHA);
    }
}
