#include "audio/OvDefAudioNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "audio/OvAudioManager.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvMessage.h"

OV_RTTI OvDefAudioNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefAudioNode", &OvDefTransformNode::s_Rtti,
                               OvMakeClassId("OAUD"), 0, 0, &OvAudioManager::s_pInstance,
                               &OvNewObject<OvDefAudioNode>);

namespace
{
OvAudioManager* Manager()
{
    return OvAudioManager::GetCurrent();
}
}  // namespace

OvDefAudioNode::OvDefAudioNode() = default;

OvDefAudioNode::~OvDefAudioNode()
{
    FreeData();
}

void OvDefAudioNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/OvAudioNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAudioNode.bmp";
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    auto declare = [pRoot](const char* pcName, uint32_t uiKind, void* pField, int32_t iBit = -1,
                           uint32_t uiMask = 0xFFFFFFFFu) {
        OvAttributeType type;
        InitAttributeType(type, uiKind, 0, 0x7FFFFFFFu);
        return pRoot->AddAttribute(pcName, type, pField, 1, iBit, uiMask, nullptr);
    };
    auto group = [&](const char* pcName) { declare(pcName, ATTR_KIND_GROUP_HEADER, nullptr); };
    auto flag = [&](const char* pcName, int32_t iBit, uint32_t uiKind = ATTR_KIND_FLAG_BIT) {
        declare(pcName, uiKind, &m_uiFlags, iBit, 1u << iBit);
    };
    declare("AudioFilename", 0x13u, &AudioFilename);
    group("Information");
    declare("Channels", 0x50005u, &m_uiFlags, 0, OV_AUDIO_DEF_CHANNELS);
    declare("Size", 0x50005u, &Size);
    declare("Duration", 0x50007u, &Duration);
    flag("Loaded", 3, 0x50005u);
    group("Playback flags");
    flag("PlayLooped", 6);
    flag("Play3D", 4);
    flag("Attenuate3D", 5);
    group("Read Method");
    flag("Streaming", 7);
    group("Trigger Conditions");
    flag("TriggerWhenInRange", 8);
    flag("TriggerWhenInParentVolume", 9);
    flag("StopIfNotInParentVolume", 10);
    flag("StopWhenOutOfRange", 11);
    declare("m_uiFlags", 0x20005u, &m_uiFlags);
    group("Initial Attributes");
    declare("Pitch", 0x7u, &Pitch);
    declare("Volume", 0xA07u, &Volume);
    declare("Pan", 0x7u, &Pan);
    group("Grouping");
    if (OvAttribute* pCategory = declare("Category", 0x705u, &Category))
    {
        for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
            pCategory->AddEnumName(OvAudioManagerBase::GetCategoryNameOf(c));
    }
    char acNumber[8];
    if (OvAttribute* pPlayList = declare("PlayList", 0x40705u, &PlayList))
    {
        pPlayList->AddEnumName("None");
        for (int i = 1; i < 20; ++i)
        {
            std::snprintf(acNumber, sizeof(acNumber), "%d", i);
            pPlayList->AddEnumName(acNumber);
        }
    }
    if (OvAttribute* pPriority = declare("Priority", 0x40705u, &Priority))
    {
        pPriority->AddEnumName("Flush PlayList And Play Immediately");
        for (int i = 1; i < 20; ++i)
        {
            std::snprintf(acNumber, sizeof(acNumber), "%d", i);
            pPriority->AddEnumName(acNumber);
        }
    }
    flag("FlushQueue", 13, 0x50405u);
    group("Trigger Ranges");
    declare("MinRadius", 0xA07u, &MinRadius);
    declare("MaxRadius", 0xA07u, &MaxRadius);
    group("Attribute Relative Range");
    declare("MinPitch", 0x100007u, &MinPitch);
    declare("MaxPitch", 0x100007u, &MaxPitch);
    declare("MinVolume", 0x100007u, &MinVolume);
    declare("MaxVolume", 0x100007u, &MaxVolume);
    declare("LeftPan", 0x100007u, &LeftPan);
    declare("RightPan", 0x100007u, &RightPan);
    declare("RangeTolerance", 0x100007u, &RangeTolerance);
    group("Lead Fading");
    declare("LeadInTime", 0xA07u, &LeadInTime);
    declare("LeadOutTime", 0xA07u, &LeadOutTime);
    group("When paused");
    declare("IgnorePause", 0x405u, &IgnorePause);
    group("Start Delay");
    flag("UseInitialDelay", 12);
    declare("MinInitialDelay", 0xA07u, &MinInitialDelay);
    declare("MaxInitialDelay", 0xA07u, &MaxInitialDelay);
    declare("MinRepeatDelay", 0xA07u, &MinRepeatDelay);
    declare("MaxRepeatDelay", 0xA07u, &MaxRepeatDelay);
}

void OvDefAudioNode::CorrectPlay3D()
{
    if (IsPlay3D() && GetChannels() != 1)
        m_uiFlags &= ~OV_AUDIO_DEF_PLAY3D;
}

int OvDefAudioNode::SetAudioFilename(const char* pcName)
{
    if (pcName && pcName != AudioFilename.GetCString())
        AudioFilename = OvString(pcName);
    OvAudioManager* pManager = Manager();
    const int32_t iLoaded = pManager ? pManager->LoadAudioData(this) : 0;
    if (iLoaded == 1)
        CorrectPlay3D();
    return iLoaded;
}

int OvDefAudioNode::SetAudioFilenamePrepared(const char* pcName, const OvAudioPreparedSound& rSound)
{
    if (pcName && pcName != AudioFilename.GetCString())
        AudioFilename = OvString(pcName);
    if (!rSound.m_bLoaded)
        return 0;
    ApplyPreparedSound(rSound);
    CorrectPlay3D();
    return 1;
}

void OvDefAudioNode::ApplyPreparedSound(const OvAudioPreparedSound& rSound)
{
    Pitch = rSound.m_fRate;
    m_uiFlags = (m_uiFlags & ~OV_AUDIO_DEF_CHANNELS) | (rSound.m_uiChannels & OV_AUDIO_DEF_CHANNELS);
    Size = rSound.m_uiSize;
    Duration = rSound.m_fDuration;
    if (!IsStreaming() && rSound.m_Data.size() >= Size)
    {
        if (uint8_t* pData = AllocateData(Size))
            std::memcpy(pData, rSound.m_Data.data(), std::min<size_t>(Size, m_uiDataSize));
    }
}

void OvDefAudioNode::ReadAttributes(OvAttribute* pTree)
{
    OvDefTransformNode::ReadAttributes(pTree);
    if (OvAudioManager* pManager = Manager())
        pManager->LoadAudioData(this);
}

void OvDefAudioNode::OnAttributesChanged(int iReason)
{
    if (GetChannels() == 0 && !AudioFilename.IsEmpty())
        SetAudioFilename(AudioFilename.GetCString());
}

int OvDefAudioNode::OnLoaded()
{
    OvDefTransformNode::OnLoaded();
    SetAudioFilename(AudioFilename.GetCString());
    return 1;
}

void OvDefAudioNode::Refresh()
{
    CorrectPlay3D();
    if (!AudioFilename.IsEmpty() && GetChannels() == 0)
    {
        OvAudioManager* pManager = Manager();
        if (pManager && pManager->LoadAudioData(this) == 1)
            CorrectPlay3D();
    }
}

void OvDefAudioNode::HandleMessage(OvMessage* pMessage)
{
    if (pMessage && pMessage->m_uiKind == OV_MSG_KIND_COMMAND && !pMessage->m_pHandler &&
        pMessage->GetId() == OV_CMD_AUDIO_RELOAD)
        SetAudioFilename(nullptr);
}

OvSgNode* OvDefAudioNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    if (OvAudioManager* pManager = Manager())
        pManager->AssertMainThread();
    auto* pInstance = new OvSgAudioNode;
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    pInstance->InitFromDefinition(*this);
    return pInstance;
}

uint8_t* OvDefAudioNode::AllocateData(uint32_t uiSize)
{
    if (!m_pData || uiSize > m_uiDataSize)
    {
        auto* pNew = static_cast<uint8_t*>(std::realloc(m_pData, uiSize ? uiSize : 1));
        if (!pNew)
            return nullptr;
        m_pData = pNew;
        m_uiDataSize = uiSize;
    }
    return m_pData;
}

void OvDefAudioNode::FreeData()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_uiDataSize = 0;
}
