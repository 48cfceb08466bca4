/*
 * Turns debug drawing into text, so that a test compares strings instead of geometry. The
 * constructor puts the object in place of both sinks; the calls then arrive through the two
 * overridden interfaces and go into one list, which keeps the order between shapes and lines.
 * World texts take another path: they collect in a shared object that the recorder switches on and
 * clears, and Texts reads them there. Recorders whose lifetimes overlap have to be destroyed in
 * reverse order, or an old sink is put back too early.
 */
#pragma once
// OvLogicDrawRecorder: records what the logic classes draw for debugging: the
// shape sink's calls, the line sink's lines and the world texts, each as one
// line of text in call order ("line <colour> <from> -> <to>", "sphere ...").
// Installing it (construction) installs the three recorders; destruction puts
// the previous sinks back. Thread: the test's thread. Errors: none.
#include <cstdio>
#include <string>
#include <vector>

#include "core/OvDebugLineSink.h"
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"
#include "logic/OvDebugShapeSink.h"
#include "render/OvEntityStandIns.h"

class OvLogicDrawRecorder : public OvDebugShapeSink, public OvDebugLineSink
{
public:
    // The setters return the sinks they replace, which the destructor needs. Texts left from
    // earlier are cleared, so the entries belong to this recorder's lifetime.
    OvLogicDrawRecorder()
        : m_pOldShapes(SetDebugShapeSink(this)), m_pOldLines(SetDebugLineSink(this))
    {
        OvGetDebugTextStandIn().m_bRecording = true;
        OvGetDebugTextStandIn().m_Entries.clear();
    }
    ~OvLogicDrawRecorder() override
    {
        SetDebugShapeSink(m_pOldShapes);
        SetDebugLineSink(m_pOldLines);
        OvGetDebugTextStandIn().m_bRecording = false;
        // Empties the list that Texts refers to, so texts have to be read or copied before the
        // recorder goes.
        OvGetDebugTextStandIn().m_Entries.clear();
    }
    // A copy would hold the same old sinks and install them a second time when destroyed.
    OvLogicDrawRecorder(const OvLogicDrawRecorder&) = delete;
    OvLogicDrawRecorder& operator=(const OvLogicDrawRecorder&) = delete;

    static std::string Point(const OvVector3& p)
    {
        char ac[96];
        // %g drops trailing zeros and keeps six significant digits: (1, 0.5, 0) becomes
        // "(1,0.5,0)".
        std::snprintf(ac, sizeof(ac), "(%g,%g,%g)", p.x, p.y, p.z);
        return ac;
    }
    static std::string Colour(uint32_t uiColour)
    {
        char ac[16];
        // Eight lower-case digits with leading zeros: 0xFF00 becomes "0000ff00".
        std::snprintf(ac, sizeof(ac), "%08x", uiColour);
        return ac;
    }

    void DrawLineList(uint32_t uiColour, const OvVector3* pPoints, uint32_t uiCount) override
    {
        // Takes the points in pairs. With 5 points the last one is ignored; writing i + 1 <
        // uiCount instead of subtracting from the unsigned count keeps 0 from wrapping.
        for (uint32_t i = 0; i + 1 < uiCount; i += 2)
            m_Calls.push_back("line " + Colour(uiColour) + " " + Point(pPoints[i]) + " -> " + Point(pPoints[i + 1]));
    }
    void DrawLineTwoColour(uint32_t uiFrom, uint32_t uiTo, const OvVector3& from, const OvVector3& to) override
    {
        m_Calls.push_back("line2 " + Colour(uiFrom) + " " + Colour(uiTo) + " " + Point(from) + " -> " + Point(to));
    }
    void DrawCircle(const OvVector3& centre, uint32_t uiColour, float fRadius, int32_t iSegments, int bDiameters,
                    int32_t iAxis) override
    {
        // std::to_string gives floats six decimals, unlike Point: a radius of 0.5 reads
        // "r0.500000".
        m_Calls.push_back("circle " + Point(centre) + " " + Colour(uiColour) + " r" + std::to_string(fRadius) + " s" +
                          std::to_string(iSegments) + " d" + std::to_string(bDiameters) + " a" +
                          std::to_string(iAxis));
    }
    void DrawTriangle(const OvVector3& a, const OvVector3& b, const OvVector3& c) override
    {
        m_Calls.push_back("triangle " + Point(a) + " " + Point(b) + " " + Point(c));
    }
    void DrawQuad(const OvVector3& a, const OvVector3& b, const OvVector3& c, const OvVector3& d) override
    {
        m_Calls.push_back("quad " + Point(a) + " " + Point(b) + " " + Point(c) + " " + Point(d));
    }
    void DrawWireSphere(const OvVector3& centre, float fRadius, int32_t iSegments) override
    {
        m_Calls.push_back("sphere " + Point(centre) + " r" + std::to_string(fRadius) + " s" + std::to_string(iSegments));
    }
    void DrawAxes(const OvMatrix44& matrix, float fSize) override
    {
        m_Calls.push_back("axes " + Point(matrix.GetTranslation()) + " size" + std::to_string(fSize));
    }
    void PushTransform(const OvMatrix44& matrix) override { m_Calls.push_back("push " + Point(matrix.GetTranslation())); }
    void PopTransform() override { m_Calls.push_back("pop"); }

    // The calls whose text starts with the word.
    std::vector<std::string> Of(const std::string& word) const
    {
        std::vector<std::string> calls;
        // The space after the word is compared too, so "line" does not also find "line2".
        for (const std::string& call : m_Calls)
            if (call.compare(0, word.size() + 1, word + " ") == 0)
                calls.push_back(call);
        return calls;
    }
    const std::vector<OvDebugTextEntry>& Texts() const { return OvGetDebugTextStandIn().m_Entries; }

    std::vector<std::string> m_Calls;

private:
    OvDebugShapeSink* m_pOldShapes;
    OvDebugLineSink* m_pOldLines;
};
