#pragma once
// OvDefAnimHeader ('OADH', 136 bytes): the anim-stream chunk of definition
// images. Its CreateDefNode builds an OvDefAnimStreamNode directly (not through
// the class list): the header's flags, name and tag, the front of the animation
// manager's definitions, the four times, AnimStreamTotal, the flags and a private
// copy of the channel map; the attribute chunks are bound and the definition is
// registered. Unlike the generic reader it sends no loaded notification. The
// chunk's data block (an OvResAnimStreamNode) becomes the definition's
// associated node when the image loads.
//
// Ownership: the header owns its name, tag and channel-map copy; the image keeps
// its headers. Thread: main thread (CreateDefNode lists nodes); the record
// function checks the channel map on the loader thread.
// Errors: a channel map that does not lie inside the image refuses it.
#include <cstdint>
#include <vector>

#include "anim/OvAnimRecords.h"
#include "core/OvChunkHeaderBase.h"

class OvDefAnimHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    // The base defaults with the class words of 'OADH' and the definition class 'OADN'.
    OvDefAnimHeader();
    ~OvDefAnimHeader() override;
    OvDefAnimHeader* CreateNew() override { return new OvDefAnimHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;

    // The fields of a stored record and the channel map read from the image.
    void ReadStoredSettings(const OvDefAnimHeaderRecord& record, std::vector<uint16_t> channelMap);

    float m_fStartTime = 0.0f;
    float m_fEndTime = 0.0f;
    float m_fDuration = 0.0f;
    float m_fLoopTime = 0.0f;
    std::vector<uint16_t> m_ChannelMap;   // count entries
    uint32_t m_uiCount = 0;
    uint32_t m_uiFlags = 0;
};
