/*
 * Turns a stored anim-stream chunk into a stream definition in two stages. While an image is read,
 * the registered record function checks the chunk and its channel map, then copies both into the
 * header, whose map no longer depends on the image's bytes. CreateDefNode later copies those
 * values into a new OvDefAnimStreamNode, which gets a map of its own.
 */
#include "anim/OvDefAnimHeader.h"

#include <algorithm>
#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvDefAnimStreamNode.h"
#include "core/OV_RTTI.h"
#include "runtime/OvDefImage.h"

OV_RTTI OvDefAnimHeader::s_Rtti(OV_CLASS_KIND_HEADER, "OvDefAnimHeader", &OvChunkHeaderBase::s_Rtti,
                                OvMakeClassId("OADH"), 0, OV_DEF_ANIM_HEADER_STORED_SIZE,
                                &OvAnimationManager::s_pInstance, &OvNewObject<OvDefAnimHeader>);

namespace
{
bool ReadAnimHeaderRecord(OvDummyBaseClass* pObject, const OvImageBlockView& block, uint32_t uiOffset,
                          OvImageCheck& rCheck)
{
    OvDefAnimHeaderRecord record{};
    if (!block.ReadRecord(uiOffset, record))
        return rCheck.Fail("anim-stream chunk at %u runs past its block", uiOffset);
    uint32_t uiMap = 0;
    bool bNull = false;
    // The byte size is computed in 64 bits: in 32-bit arithmetic a count of 0x80000001 would wrap
    // to 2 bytes and pass the range check. A null map is accepted only with a count of 0.
    if (!block.ResolveRange(uiOffset + offsetof(OvDefAnimHeaderRecord, m_pChannelMap),
                            uint64_t(record.m_uiCount) * sizeof(uint16_t), &uiMap, &bNull) ||
        (bNull && record.m_uiCount != 0))
        return rCheck.Fail("anim-stream chunk at %u: its channel map of %u entries does not lie inside the image",
                           uiOffset, record.m_uiCount);
    // An object of another class still has its chunk checked, but nothing is stored and the read
    // succeeds.
    if (auto* pHeader = dynamic_cast<OvDefAnimHeader*>(pObject))
    {
        std::vector<uint16_t> map(record.m_uiCount, OV_CHANNEL_MAP_NONE);
        // With no entries the map address may be null, so the block is not asked for it.
        if (!map.empty())
            std::memcpy(map.data(), block.At(uiMap), map.size() * sizeof(uint16_t));
        pHeader->ReadStoredSettings(record, std::move(map));
    }
    return true;
}

const bool g_bAnimHeaderRegistered =
    (OvRegisterImageRecordFunction(&OvDefAnimHeader::s_Rtti, &ReadAnimHeaderRecord), true);
}  // namespace

OvDefAnimHeader::OvDefAnimHeader()
{
    m_cClassId = s_Rtti.GetClassId();
    m_uiVersion = 0;
    m_uiObjectSize = OV_DEF_ANIM_HEADER_STORED_SIZE;
    m_cDefClassId = OvDefAnimStreamNode::s_Rtti.GetClassId();
}

OvDefAnimHeader::~OvDefAnimHeader() = default;

void OvDefAnimHeader::ReadStoredSettings(const OvDefAnimHeaderRecord& record, std::vector<uint16_t> channelMap)
{
    m_fStartTime = record.m_fStartTime;
    m_fEndTime = record.m_fEndTime;
    m_fDuration = record.m_fDuration;
    m_fLoopTime = record.m_fLoopTime;
    m_uiCount = record.m_uiCount;
    m_uiFlags = record.m_uiFlags;
    m_ChannelMap = std::move(channelMap);
}

OvDefNode* OvDefAnimHeader::CreateDefNode()
{
    auto* pDef = new OvDefAnimStreamNode;
    pDef->CreateRuntimeData();
    CopyFlagsKeepingLifeState(pDef);
    pDef->SetName(m_pcName);
    pDef->SetTag(m_pcTag);
    if (OvAnimationManager* pManager = OvAnimationManager::Get())
        pManager->AddDefNode(pDef);
    pDef->m_fStartTime = m_fStartTime;
    pDef->m_fEndTime = m_fEndTime;
    pDef->m_fDuration = m_fDuration;
    pDef->m_fLoopTime = m_fLoopTime;
    pDef->m_uiAnimStreamTotal = m_uiCount;
    pDef->m_uiFlags = m_uiFlags;
    // A header made in code may carry a shorter map: the rest drives no channel.
    std::vector<uint16_t> map(m_uiCount, OV_CHANNEL_MAP_NONE);
    // The smaller size bounds the copy: 3 stored entries with a count of 5 leave the last two at
    // OV_CHANNEL_MAP_NONE, and a longer map is cut to the count.
    std::copy_n(m_ChannelMap.begin(), std::min<size_t>(m_ChannelMap.size(), map.size()), map.begin());
    pDef->SetChannelMap(map.data(), m_uiCount);
    // Name, tag, links both ways and the attribute chunks (bound and registered).
    NameListAndBind(pDef, nullptr);
    return pDef;
}
