/*
 * Implements the definition that stream instances are made from. Its times and flags are exposed
 * as attributes, and CreateInstance translates the definition's two play bits into the instance's
 * own flag word. The channel map is a private heap array replaced as a whole, while the rig
 * channel names are not kept in a field but parsed from the attribute chunk on each request.
 */
#include "anim/OvDefAnimStreamNode.h"

#include <cstring>

#include "anim/OvAnimationManager.h"
#include "anim/OvResAnimStreamNode.h"
#include "anim/OvSgAnimStreamNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvDefNodeRecord.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeChunk.h"
#include "core/OvMenu.h"
#include "core/OvCString.h"
#include "script/OvLuaEngineBindings.h"
#include "script/OvLuaNodeMethods.h"
#include "script/OvScriptPropServices.h"

OV_RTTI OvDefAnimStreamNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAnimStreamNode", &OvDefNode::s_Rtti,
                                    OvMakeClassId("OADN"), 0, OV_DEF_NODE_STORED_SIZE,
                                    &OvAnimationManager::s_pInstance, &OvNewObject<OvDefAnimStreamNode>);

namespace
{
constexpr const char* kStreamIcon = "Icons/OvAnimStreamNode.bmp";
}

OvDefAnimStreamNode::OvDefAnimStreamNode() = default;

OvDefAnimStreamNode::~OvDefAnimStreamNode()
{
    delete[] m_puiChannelMap;
}

void OvDefAnimStreamNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    // The icons are stored in the class's shared RTTI, so this sets them for the whole class, not
    // for one node.
    s_Rtti.m_pcIcon = kStreamIcon;
    s_Rtti.m_pcIcon2 = kStreamIcon;
    if (pMenu)
        AddMenuEntry(pMenu->GetRoot(), "Add TimeLine", 1, 1, 1, OvMakeClassId("OTLD"), 0);
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("StartTime", 0x50007u, &m_fStartTime);
    decl.Add("EndTime", 0x50007u, &m_fEndTime);
    decl.Add("Duration", 0x50007u, &m_fDuration);
    decl.Add("LoopTime", 0x50007u, &m_fLoopTime);
    decl.Add("AnimStreamTotal", 0x50005u, &m_uiAnimStreamTotal);
    decl.Add("m_uiFlags", 0x20005u, &m_uiFlags);
    // Both switches are views of the one m_uiFlags word; the last argument is the bit index,
    // matching the masks 0x1 and 0x2 in IsPlayLooped and IsAutoPlay.
    decl.Add("PlayLooped", 0x10405u, &m_uiFlags, 0);
    decl.Add("AutoPlay", 0x10405u, &m_uiFlags, 1);
}

void OvDefAnimStreamNode::SetChannelMap(const uint16_t* puiMap, uint32_t uiCount)
{
    // The old array is freed before puiMap is read, so the source must not be this node's own map.
    delete[] m_puiChannelMap;
    // A count of 0 still allocates one zeroed entry, so the pointer is not null after this call;
    // m_uiChannelMapCount stays 0 and is what bounds the map.
    m_puiChannelMap = new uint16_t[uiCount ? uiCount : 1u]();
    m_uiChannelMapCount = uiCount;
    if (puiMap && uiCount)
        std::memcpy(m_puiChannelMap, puiMap, size_t(uiCount) * sizeof(uint16_t));
}

OvResAnimStreamNode* OvDefAnimStreamNode::GetResource() const
{
    return dynamic_cast<OvResAnimStreamNode*>(GetAssociatedNode());
}

OvAttributeChunk* OvDefAnimStreamNode::FindRigChannelNames() const
{
    for (OvAttributeChunk* pChunk = m_pAttributeChunks; pChunk; pChunk = pChunk->GetNext())
    {
        const char* pcName = pChunk->GetName();
        if (pcName && StringCompareNoCase(pcName, "RigChannelNames") == 0)
            return pChunk;
    }
    return nullptr;
}

bool OvDefAnimStreamNode::ReadRigChannelNames(std::vector<std::string>& rNames) const
{
    rNames.clear();
    const OvAttributeChunk* pChunk = FindRigChannelNames();
    if (!pChunk)
        return false;
    const char* pcData = static_cast<const char*>(pChunk->GetData());
    const uint32_t uiSize = pChunk->m_uiDataSize;
    // A chunk without names still answers true with an empty list, which lets a caller tell it
    // from a missing chunk.
    if (!pcData || uiSize <= 4)
        return true;
    // Names follow the leading 4 bytes back to back, each ended by a zero byte. With a size of 13
    // holding "Hip" and "Knee", the walk reads at 4, steps to 8, then reaches 13 and stops.
    uint32_t uiAt = 4;
    while (uiAt < uiSize)
    {
        const void* pEnd = std::memchr(pcData + uiAt, 0, uiSize - uiAt);
        // A name that runs to the end of the value is not taken.
        if (!pEnd)
            break;
        const uint32_t uiLength = uint32_t(static_cast<const char*>(pEnd) - (pcData + uiAt));
        if (uiLength == 0)
            break;
        rNames.emplace_back(pcData + uiAt, uiLength);
        uiAt += uiLength + 1;
    }
    return true;
}

OvSgNode* OvDefAnimStreamNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pStream = new OvSgAnimStreamNode(this);
    Instantiate(pStream, uiId, pcName, pParent, bWithChildren, 1);
    pStream->LocalTime = m_fStartTime;
    // Instantiate has run by now, so only these three bits are rebuilt and the others it left,
    // such as OV_STREAM_AUTO_FROM_DEF, are kept. Definition flags of 0x2 give auto-play and
    // playing without loop.
    uint32_t uiFlags = pStream->m_uiFlags & ~(OV_STREAM_AUTO_PLAY_OWN | OV_STREAM_LOOP | OV_STREAM_PLAYING);
    if (IsAutoPlay())
        uiFlags |= OV_STREAM_AUTO_PLAY_OWN;
    if (IsPlayLooped())
        uiFlags |= OV_STREAM_LOOP;
    const bool bPlaying = (uiFlags & OV_STREAM_AUTO_FROM_DEF) ? IsAutoPlay() : (uiFlags & OV_STREAM_AUTO_PLAY_OWN) != 0;
    pStream->m_uiFlags = bPlaying ? (uiFlags | OV_STREAM_PLAYING) : uiFlags;
    pStream->AddRef();
    return pStream;
}

namespace
{
// "GetDuration": the stream's length in seconds.
float StreamGetDuration(OvDefAnimStreamNode* pStream)
{
    return pStream->m_fDuration;
}

void RegisterAnimStreamMethods(lua_State* pState)
{
    OvLuaRegisterMemberForm<OV_SCRIPT_ANIM_STREAM_DEF_CLASS>(pState, "GetDuration", &StreamGetDuration);
}
const OvLuaClassMethods g_AnimStreamMethods(OV_SCRIPT_ANIM_STREAM_DEF_CLASS, &RegisterAnimStreamMethods);
}  // namespace
