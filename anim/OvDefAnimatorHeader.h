#pragma once
// The rig chunks of animators:
//   OvDefAnimatorHeader ('OVAD', 208 bytes): the rig of an animator definition.
//     Its CreateDefNode is the rig reader: it builds an OvDefAnimatorNode with the
//     chunk's transform flags, placement, control channel, bind poses, links and
//     names, appended to the animation manager's definitions; the attribute
//     chunks are bound and registered; no loaded notification is sent.
//   OvSgAnimatorHeader ('OVAI'): the instance chunk header; declares nothing and
//     creates nothing.
//
// Every array of the chunk is checked against the image when it is read: bind
// matrices, links and names that do not lie inside it, a name without its
// terminator, or a channel whose parent is neither -1 nor an earlier channel
// refuse the image, naming the file and the channel.
//
// Ownership: the header owns its copies; the image keeps its headers. Thread:
// main thread for CreateDefNode; the record function checks on the loader thread.
// Errors: see above.
#include <cstdint>
#include <string>
#include <vector>

#include "anim/OvAnimRecords.h"
#include "core/OvChunkHeaderBase.h"
#include "core/OvMatrix44.h"

// A rig as the reader and code that builds one hand it to the definition.
struct OvAnimatorRig
{
    std::vector<OvMatrix44> m_BindMatrices;     // one per channel
    std::vector<OvAnimatorLink> m_Links;        // channels, then extras
    std::vector<std::string> m_Names;           // channels, then extras
    std::vector<uint8_t> m_HasName;             // 0 where a name is missing
    uint32_t m_uiChannelCount = 0;
    uint16_t m_uiExtraCount = 0;
    uint16_t m_uiGroupCount = 0;
};

class OvDefAnimatorHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    OvDefAnimatorHeader();
    ~OvDefAnimatorHeader() override;
    OvDefAnimatorHeader* CreateNew() override { return new OvDefAnimatorHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override;

    void ReadStoredSettings(const OvDefAnimatorHeaderRecord& record, OvAnimatorRig rig);

    int32_t m_iControlChannel = -1;
    uint32_t m_uiTransformFlags = 2;
    OvMatrix44 m_LocalToWorld;
    OvAnimatorRig m_Rig;
};

class OvSgAnimatorHeader : public OvChunkHeaderBase
{
public:
    static OV_RTTI s_Rtti;

    OvSgAnimatorHeader();
    OvSgAnimatorHeader* CreateNew() override { return new OvSgAnimatorHeader; }
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvDefNode* CreateDefNode() override { return nullptr; }
};
