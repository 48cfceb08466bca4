#pragma once
// Bloom filter ('OXBF' / 'OXBf'): adds the parts of the frame brighter than a
// threshold into the effects manager's bloom texture (program 4, additive, red,
// green and blue only) and arms the window's bloom when it submits. Its eight
// values are edited one by one but saved as the two vectors "shaderValues" and
// "shaderIncomingRGBMultipliers"; they reach the program through the
// submission bank, so a change shows one frame later.
//
// Ownership: the node holds one reference to its filter material; targets are
// the pool's. Thread: main thread (Draw in the render job). Errors: a missing
// material, bloom texture or frame copy draws nothing.
#include "render/post/OvScreenEffect.h"

class OvSgBloomFilter : public OvSgScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvSgBloomFilter)

public:
    // Named "OvSgBloomFilter".
    OvSgBloomFilter();
    ~OvSgBloomFilter() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The filter material; 0 when the node's part fails.
    int CreateRuntimeData() override;
    // Releases the material, then the node's part.
    void DeleteRuntimeData() override;
    // Queue 28, arming the window's bloom, while the adaptive bloom switch is on.
    void Render() override;
    // The thresholded frame added into the bloom texture.
    void Draw(void* pDisplayListEntry) override;

    OvDefMaterialNode* m_pFilterMaterial = nullptr;   // counted
    // m_Ps_User0.
    float ThresholdMin = 0.5f;
    float ThresholdMax = 1.0f;
    float BloomMul = 0.5f;
    float DesaturateResult = 0.99f;
    // m_Ps_User1.
    float MulInR = 0.3f;
    float MulInG = 0.59f;
    float MulInB = 0.11f;
    float MulInAll = 1.0f;
};

class OvDefBloomFilter : public OvDefScreenEffect
{
    OV_DECLARE_NODE_CLASS(OvDefBloomFilter)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

protected:
    OvSgNode* NewInstance() const override { return new OvSgBloomFilter; }
};

// The attributes the bloom filter and the adaptive glare share: the three
// groups of single values (not saved) and the two vectors that save them.
// pValues points at the four floats ThresholdMin .. DesaturateResult, pInputs
// at MulInR .. MulInAll.
void OvSfxDeclareThresholdAttributes(OvAttribute* pRoot, float* pValues, float* pInputs);
