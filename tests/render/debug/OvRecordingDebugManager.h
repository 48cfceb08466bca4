/*
 * Stands in for the debug-draw manager so that a test can read back which draw calls were made and
 * with what arguments. Constructing one saves the current s_pInstance and puts itself there, and
 * the destructor puts the saved pointer back, so nested recorders must be destroyed in reverse
 * order. Each override packs its arguments into one Call through Add, which appends to m_Calls, so
 * the list keeps the order of the calls. SetTransform is an entry of its own: a test finds the
 * transform in force at a draw by looking back through the list.
 */
#pragma once
// A debug-draw manager that records the calls the debug-drawing adapters of the
// higher folders make instead of drawing, installed as the manager for the
// object's lifetime. The circle reaches it as the line strip it is made of.
#include <string>
#include <vector>

#include "core/OvMatrix44.h"
#include "core/OvVector4.h"
#include "render/debug/OvDebugManager.h"

class OvRecordingDebugManager : public OvDebugManager
{
public:
    struct Call
    {
        // The overridden method's own name, which is what a test compares against.
        std::string m_Name;
        std::vector<uint32_t> m_Colours;
        std::vector<OvVector4> m_Points;
        std::vector<float> m_Values;   // sizes, radii, angles, counts, in argument order
        // Filled by SetTransform and DrawSolidArc; the other calls leave it default constructed.
        OvMatrix44 m_Matrix;
    };

    OvRecordingDebugManager()
    {
        m_uiExtFlags |= Bnf_Static;
        m_pSaved = s_pInstance;
        s_pInstance = this;
    }
    ~OvRecordingDebugManager() override { s_pInstance = m_pSaved; }

    void SetTransform(const OvMatrix44& rMatrix) override { Add("SetTransform", {}, {}, {}).m_Matrix = rMatrix; }
    void ResetTransform() override { Add("ResetTransform", {}, {}, {}); }
    void DrawLine(uint32_t uiColour, const OvVector4& a, const OvVector4& b, OvDefMaterialNode**) override
    {
        Add("DrawLine", {uiColour}, {a, b}, {});
    }
    void DrawLineTwoColour(uint32_t uiColour0, uint32_t uiColour1, const OvVector4& a, const OvVector4& b,
                           OvDefMaterialNode**) override
    {
        Add("DrawLineTwoColour", {uiColour0, uiColour1}, {a, b}, {});
    }
    // Reads three points from p without a null check, so the caller must pass at least that many.
    void DrawTriangleFaces(const OvVector4* p) override { Add("DrawTriangleFaces", {}, {p[0], p[1], p[2]}, {}); }
    void DrawQuadFaces(const OvVector4* p) override { Add("DrawQuadFaces", {}, {p[0], p[1], p[2], p[3]}, {}); }
    void DrawSphereRingsRGB(const OvVector4& rCentre, float fRadius, uint32_t uiSegments) override
    {
        Add("DrawSphereRingsRGB", {}, {rCentre}, {fRadius, float(uiSegments)});
    }
    void DrawCross(uint32_t uiColour, const OvVector4& rPoint, float fHalf) override
    {
        Add("DrawCross", {uiColour}, {rPoint}, {fHalf});
    }
    void DrawLineStrip(uint32_t uiColour, const OvVector4* pPoints, uint32_t uiCount) override
    {
        Add("DrawLineStrip", {uiColour}, std::vector<OvVector4>(pPoints, pPoints + uiCount), {});
    }
    void DrawSpokedCircleXY(uint32_t uiColour, uint32_t uiRimEnd, uint32_t uiInnerEnd, const OvVector4& rCentre,
                            float fRadius, float fInnerRatio, int bSpokesToRim, uint32_t uiSegments) override
    {
        Add("DrawSpokedCircleXY", {uiColour, uiRimEnd, uiInnerEnd}, {rCentre},
            {fRadius, fInnerRatio, float(bSpokesToRim), float(uiSegments)});
    }
    void DrawSolidArc(OvDefMaterialNode**, const OvMatrix44& rMatrix, uint32_t uiColour, float fOffset, float fRadiusA,
                      float fRadiusB, float fApexDepth, float fRimDepth, uint32_t uiSegments, uint32_t uiAxis,
                      int bScreenConstant, const uint32_t* puiColourList, uint32_t uiColourListCount,
                      float fStartAngle, float fEndAngle) override
    {
        // The base colour comes first and the list follows it, so a list of two gives three
        // colours and a null list gives one.
        std::vector<uint32_t> colours{uiColour};
        if (puiColourList)
            colours.insert(colours.end(), puiColourList, puiColourList + uiColourListCount);
        Add("DrawSolidArc", colours, {},
            {fOffset, fRadiusA, fRadiusB, fApexDepth, fRimDepth, float(uiSegments), float(uiAxis),
             float(bScreenConstant), fStartAngle, fEndAngle})
            .m_Matrix = rMatrix;
    }

    std::vector<Call> m_Calls;

private:
    // The returned reference lets a caller add the matrix after the append. It points into
    // m_Calls, so it must be used before the next Add, which may reallocate the vector.
    Call& Add(const char* pcName, std::vector<uint32_t> colours, std::vector<OvVector4> points,
              std::vector<float> values)
    {
        m_Calls.push_back(Call{pcName, std::move(colours), std::move(points), std::move(values), OvMatrix44()});
        return m_Calls.back();
    }

    OvNodeBase* m_pSaved = nullptr;
};
