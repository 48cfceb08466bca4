#pragma once
// OvResAnimStreamNode ('OARN'): the keyframe data of an animation stream, the
// associated node of its OvDefAnimStreamNode: one OvDefAnimStream record per
// stream channel, each with its curves and their keys.
//
// Made from a data block of a definition image: every record, curve and key
// array is checked against the block (one that does not lie inside refuses the
// image) and copied into memory the resource owns, so nothing points into the
// image afterwards. A curve whose channel word is 7 or 20 and above, or whose key
// count is 0, is kept but never evaluated; OnLoaded reports each such curve with
// the file and the stream's name. OnLoaded also requires as many records as the
// definition's AnimStreamTotal: a resource that does not match is reported and
// emptied, and its stream then plays nothing.
//
// Ownership: reference counted; the definition holds it. The records, curves and
// keys are owned values whose addresses stay fixed until SetChannels replaces
// them. Thread: main thread (the record reading runs on the loader thread for
// checking only). Errors: reported once by OnLoaded.
#include <cstdint>
#include <string>
#include <vector>

#include "anim/OvDefAnimStream.h"
#include "core/OvResNode.h"

// One curve as code builds it: the stored words and the keys as 32-bit words
// (two per 8-byte key, four per 16-byte key).
struct OvAnimCurveData
{
    uint16_t m_uiChannelWord = 0;
    uint16_t m_uiKeyCount = 0;
    uint32_t m_uiFlags = 0;
    std::vector<uint32_t> m_KeyWords;
};

// One stream channel's curves.
struct OvAnimChannelData
{
    std::vector<OvAnimCurveData> m_Curves;
};

class OvResAnimStreamNode : public OvResNode
{
    OV_DECLARE_NODE_CLASS(OvResAnimStreamNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    // Reports the curves that are never evaluated and checks the record count
    // against the definition (see the header comment). Returns 1.
    int OnLoaded() override;

    // Replaces the records with copies of the channels.
    void SetChannels(const std::vector<OvAnimChannelData>& channels);
    // Notes of curves that are never evaluated, and the file they came from.
    void SetLoadNotes(std::vector<std::string> notes, std::string file);

    uint32_t GetRecordCount() const { return uint32_t(m_Records.size()); }
    // Null past the count.
    const OvDefAnimStream* GetRecord(uint32_t i) const { return i < m_Records.size() ? &m_Records[i] : nullptr; }

private:
    std::vector<OvDefAnimStream> m_Records;
    std::vector<std::vector<OvAnimCurve>> m_Curves;        // per record
    std::vector<std::vector<std::vector<uint32_t>>> m_Keys;  // per record and curve
    std::vector<std::string> m_LoadNotes;
    std::string m_SourceFile;
};
