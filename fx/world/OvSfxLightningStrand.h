#pragma once
// OvSfxLightningStrand: the geometry of one lightning bolt or branch. Its shape
// is made by subdividing the line between two ends into thirds and bending the
// inner thirds sideways (Generate), moved a little every frame (Rejitter) and
// drawn as a camera-facing strip of vertex pairs (BuildStrip) in a colour per
// point.
//
// A strand sized for k iterations holds 3^k + 1 points. Sizing refuses depths
// above OV_LIGHTNING_MAX_ITERATIONS, whose strip would not fit one prim block;
// such a strand stays unbuilt, and nothing generates, jitters or draws it.
//
// Ownership: a plain value owned by its lightning node; the arrays are sized by
// Resize and kept until Clear. Thread: main thread. Errors: none are reported.
#include <cstdint>
#include <vector>

#include "core/OvRGBA.h"
#include "core/OvVector3.h"

// 3^6 + 1 = 730 points: a strip of 1460 vertices; 7 would need 4376.
inline constexpr uint32_t OV_LIGHTNING_MAX_ITERATIONS = 6;

// A minimum and maximum corner; empty is +1000000 and -1000000.
struct OvSfxLightningBox
{
    OvVector3 m_Min{1000000.0f, 1000000.0f, 1000000.0f};
    OvVector3 m_Max{-1000000.0f, -1000000.0f, -1000000.0f};
};

class OvSfxLightningStrand
{
public:
    // Sizes the arrays for 3^k + 1 points, zeroed, colours opaque white, and marks
    // the strand built; nothing while built. A depth above the limit leaves it unbuilt.
    void Resize(uint32_t uiIterations);
    // Frees the arrays; unbuilt, iterations, jitter and half width 0.
    void Clear();
    // Colours running start to end (or start, end, start with bMirror) over the
    // points, u = i / n; the first point's four bytes are then halved.
    void SetColours(const float* pfStart, const float* pfEnd, bool bMirror);
    // The colour at t in 0..1 between the point colours; transparent black outside.
    OvRGBA SampleColour(float t) const;
    // The bolt from start to end, subdivided with the drift, then jittered.
    void Generate(const OvVector3& start, const OvVector3& end, float fDrift);
    // New jittered points from the shape.
    void Rejitter();
    // The edge vertices facing the camera position (the translation row of the
    // camera matrix); with boxes, both receive the box of the edge vertices.
    void BuildStrip(const OvVector3& eye, OvSfxLightningBox* pBox1, OvSfxLightningBox* pBox2);

    bool IsBuilt() const { return m_bBuilt; }
    uint32_t GetPointCount() const { return uint32_t(m_Points.size()); }

    std::vector<OvVector3> m_Points;     // the shape
    std::vector<OvVector3> m_Jittered;   // the shape drawn this frame
    std::vector<OvVector3> m_Edges;      // two per point: left, right
    std::vector<OvRGBA> m_Colours;       // one per point
    bool m_bBuilt = false;
    uint32_t m_uiIterations = 0;
    float m_fJitter = 0.0f;      // world units, per axis
    float m_fHalfWidth = 0.0f;   // world units
};
