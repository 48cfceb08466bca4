#pragma once
// OvDefRampMultiPoint: the base of the keyed ramp kinds. It owns a list of keys
// (x, y), x in [0, 1], kept in ascending x by the editing operations, and their
// attribute form: a group "OvRampPoints" with one "Point" (two floats) per key,
// written beside the class attributes. It has no class record of its own.
// OvDefRampMultiPointLinear interpolates linearly, OvDefRampMultiPointBezier1D is
// the Bernstein polynomial of the key values (at most ten keys, evenly spaced),
// OvDefRampMultiPointBezier2D follows a sampled two-dimensional Bézier curve of the
// keys (at most ten).
//
// Ownership: reference counted; listed by the ramp manager; owns its keys and
// samples. Thread: main thread. Errors: none; keys outside [0, 1] are refused.
#include <cstdint>
#include <vector>

#include "logic/OvDefRamp.h"

struct OvRampKey
{
    float x = 0.0f;
    float y = 0.0f;
};

class OvDefRampMultiPoint : public OvDefRamp
{
public:
    // Class attributes, then the keys.
    void WriteAttributes(OvAttribute* pTree, int bStateOnly) override;
    void ReadAttributes(OvAttribute* pTree) override;

    // The new count, or 0 for an x outside [0, 1]. A key at an existing x moves
    // halfway to its right neighbour.
    virtual uint32_t AddPoint(float x, float y);
    // The last key takes the removed key's place; nothing for an invalid index.
    virtual void RemovePoint(uint32_t uiIndex);
    // Moves a key's x within [0, 1], never past a neighbour or onto another key.
    virtual void SetPointX(uint32_t uiIndex, float x);
    virtual void SetPointY(uint32_t uiIndex, float y);
    virtual void MovePoint(uint32_t uiIndex, float x, float y, int bClampY);
    virtual void MovePointBy(uint32_t uiIndex, float dx, float dy, int bClampY);
    // Sorts by x; true when a key moved.
    virtual bool SortPoints();
    // The "OvRampPoints" group under the tree, and reading it back.
    virtual void WritePoints(OvAttribute* pTree);
    virtual void ReadPoints(OvAttribute* pTree);

    uint32_t GetPointCount() const { return uint32_t(m_Keys.size()); }
    const OvRampKey& GetPoint(uint32_t i) const { return m_Keys[i]; }

protected:
    std::vector<OvRampKey> m_Keys;
};

class OvDefRampMultiPointLinear : public OvDefRampMultiPoint
{
    OV_DECLARE_NODE_CLASS(OvDefRampMultiPointLinear)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    float Curve(float t) override;
};

class OvDefRampMultiPointBezier1D : public OvDefRampMultiPoint
{
    OV_DECLARE_NODE_CLASS(OvDefRampMultiPointBezier1D)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    float Curve(float t) override;
    // At most ten keys; the keys are re-spaced evenly after every change of count.
    uint32_t AddPoint(float x, float y) override;
    void RemovePoint(uint32_t uiIndex) override;
    // x stays evenly spaced: nothing.
    void SetPointX(uint32_t uiIndex, float x) override {}
    // Moves y only.
    void MovePointBy(uint32_t uiIndex, float dx, float dy, int bClampY) override;

private:
    void Respace();
};

class OvDefRampMultiPointBezier2D : public OvDefRampMultiPoint
{
    OV_DECLARE_NODE_CLASS(OvDefRampMultiPointBezier2D)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    float Curve(float t) override;
    // At most ten keys; the basis and the samples follow every change.
    uint32_t AddPoint(float x, float y) override;
    void RemovePoint(uint32_t uiIndex) override;
    void SetPointX(uint32_t uiIndex, float x) override;
    void SetPointY(uint32_t uiIndex, float y) override;
    void MovePoint(uint32_t uiIndex, float x, float y, int bClampY) override;
    void MovePointBy(uint32_t uiIndex, float dx, float dy, int bClampY) override;
    bool SortPoints() override;

    const std::vector<OvRampKey>& GetSamples() const { return m_Samples; }
    float m_fStep = 0.1f;   // sampling step; not an attribute

private:
    // The Bernstein weights of each sample parameter, and the samples from them.
    void RebuildBasis();
    void RecomputeSamples();

    std::vector<OvRampKey> m_Samples;
    std::vector<std::vector<float>> m_Basis;   // one row of key weights per sample
};

// n! for the small key counts of the Bézier kinds.
uint32_t OvRampFactorial(uint32_t n);
