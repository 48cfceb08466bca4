#pragma once
// The two container ramp kinds. OvDefRampMultiPointVector4 keys four-component
// vectors by position; its curve (and its Evaluate, without any mapping) is
// piecewise linear in the vectors' fourth component; the vector particle styles
// read both arrays directly. OvDefRampGroup4 owns four multipoint linear ramps
// (named "<group>_MPLin_<i>"), written as the groups "Ramp_0" to "Ramp_3"; its own
// curve is 0.
//
// Ownership: reference counted; listed by the ramp manager. The group holds a
// counted reference on each sub-ramp it owns. Thread: main thread.
// Errors: none; positions outside [0, 1] are refused.
#include <cstdint>
#include <vector>

#include "core/OvVector4.h"
#include "logic/OvDefRamp.h"

class OvDefRampMultiPointLinear;

class OvDefRampMultiPointVector4 : public OvDefRamp
{
    OV_DECLARE_NODE_CLASS(OvDefRampMultiPointVector4)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Class attributes, then the keys ("OvRampPoints" of "Point" groups with "Pos"
    // and "Val").
    void WriteAttributes(OvAttribute* pTree, int bStateOnly) override;
    void ReadAttributes(OvAttribute* pTree) override;
    float Curve(float t) override;
    float Evaluate(float x, int bSkipInputMapping, int bSkipOutputMapping) override { return Curve(x); }

    // The new count, or 0 for a position outside [0, 1]; keys stay sorted by position.
    uint32_t AddKey(float fPosition, const OvVector4& value);
    uint32_t GetKeyCount() const { return uint32_t(m_Positions.size()); }

    std::vector<float> m_Positions;
    std::vector<OvVector4> m_Values;
};

class OvDefRampGroup4 : public OvDefRamp
{
    OV_DECLARE_NODE_CLASS(OvDefRampGroup4)

public:
    ~OvDefRampGroup4() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The node's header data, then four new owned sub-ramps (an owned one already
    // in a place is dropped first). Returns 1.
    int CreateRuntimeData() override;
    void WriteAttributes(OvAttribute* pTree, int bStateOnly) override;
    void ReadAttributes(OvAttribute* pTree) override;

    OvDefRampMultiPointLinear* GetSubRamp(int i) const { return (i >= 0 && i < 4) ? m_apSubRamps[i] : nullptr; }

    uint8_t m_abOwned[4] = {0, 0, 0, 0};
    OvDefRampMultiPointLinear* m_apSubRamps[4] = {nullptr, nullptr, nullptr, nullptr};   // counted when owned
};
