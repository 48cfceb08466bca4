/*
 * Keeps an authored sound's measured values and sample bytes in step with its file name. Loading
 * goes two ways: SetAudioFilename asks the audio manager to load the file, while
 * SetAudioFilenamePrepared takes a sound that was measured beforehand and stores it through
 * ApplyPreparedSound. Both correct Play3D afterwards, because that test reads the channel count
 * the load has just written. A channel count of 0 in m_uiFlags serves as the sign that nothing is
 * loaded, and Refresh and OnAttributesChanged load on it.
 */
#include "audio/OvDefAudioNode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "audio/OvAudioManager.h"
#include "audio/OvSgAudioNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvAttributeDeclarer.h"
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
    // The icons above are set even without a root. The attributes are declared just for an object
    // whose run-time class is exactly this one.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    const OvAttributeDeclarer decl{pRoot};
    decl.Add("AudioFilename", 0x13u, &AudioFilename);
    decl.Group("Information");
    // Channels shares m_uiFlags with the switches and is picked out by its mask: a word of 0x92
    // shows 2 channels. The Flag calls name bits by position, so 3 here is OV_AUDIO_DEF_LOADED,
    // 0x8.
    decl.Add("Channels", 0x50005u, &m_uiFlags, 0, OV_AUDIO_DEF_CHANNELS);
    decl.Add("Size", 0x50005u, &Size);
    decl.Add("Duration", 0x50007u, &Duration);
    decl.Flag("Loaded", m_uiFlags, 3, 0x50005u);
    decl.Group("Playback flags");
    decl.Flag("PlayLooped", m_uiFlags, 6);
    decl.Flag("Play3D", m_uiFlags, 4);
    decl.Flag("Attenuate3D", m_uiFlags, 5);
    decl.Group("Read Method");
    decl.Flag("Streaming", m_uiFlags, 7);
    decl.Group("Trigger Conditions");
    decl.Flag("TriggerWhenInRange", m_uiFlags, 8);
    decl.Flag("TriggerWhenInParentVolume", m_uiFlags, 9);
    decl.Flag("StopIfNotInParentVolume", m_uiFlags, 10);
    decl.Flag("StopWhenOutOfRange", m_uiFlags, 11);
    decl.Add("m_uiFlags", 0x20005u, &m_uiFlags);
    decl.Group("Initial Attributes");
    decl.Add("Pitch", 0x7u, &Pitch);
    decl.Add("Volume", 0xA07u, &Volume);
    decl.Add("Pan", 0x7u, &Pan);
    decl.Group("Grouping");
    if (OvAttribute* pCategory = decl.Add("Category", 0x705u, &Category))
    {
        for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
            pCategory->AddEnumName(OvAudioManagerBase::GetCategoryNameOf(c));
    }
    char acNumber[8];
    if (OvAttribute* pPlayList = decl.Add("PlayList", 0x40705u, &PlayList))
    {
        // Names are added in value order. "None" takes value 0, so the text "1" lands on value 1
        // and "19" on value 19.
        pPlayList->AddEnumName("None");
        for (int i = 1; i < 20; ++i)
        {
            std::snprintf(acNumber, sizeof(acNumber), "%d", i);
            pPlayList->AddEnumName(acNumber);
        }
    }
    if (OvAttribute* pPriority = decl.Add("Priority", 0x40705u, &Priority))
    {
        pPriority->AddEnumName("Flush PlayList And Play Immediately");
        for (int i = 1; i < 20; ++i)
        {
            std::snprintf(acNumber, sizeof(acNumber), "%d", i);
            pPriority->AddEnumName(acNumber);
        }
    }
    decl.Flag("FlushQueue", m_uiFlags, 13, 0x50405u);
    decl.Group("Trigger Ranges");
    decl.Add("MinRadius", 0xA07u, &MinRadius);
    decl.Add("MaxRadius", 0xA07u, &MaxRadius);
    decl.Group("Attribute Relative Range");
    decl.Add("MinPitch", 0x100007u, &MinPitch);
    decl.Add("MaxPitch", 0x100007u, &MaxPitch);
    decl.Add("MinVolume", 0x100007u, &MinVolume);
    decl.Add("MaxVolume", 0x100007u, &MaxVolume);
    decl.Add("LeftPan", 0x100007u, &LeftPan);
    decl.Add("RightPan", 0x100007u, &RightPan);
    decl.Add("RangeTolerance", 0x100007u, &RangeTolerance);
    decl.Group("Lead Fading");
    decl.Add("LeadInTime", 0xA07u, &LeadInTime);
    decl.Add("LeadOutTime", 0xA07u, &LeadOutTime);
    decl.Group("When paused");
    decl.Add("IgnorePause", 0x405u, &IgnorePause);
    decl.Group("Start Delay");
    decl.Flag("UseInitialDelay", m_uiFlags, 12);
    decl.Add("MinInitialDelay", 0xA07u, &MinInitialDelay);
    decl.Add("MaxInitialDelay", 0xA07u, &MaxInitialDelay);
    decl.Add("MinRepeatDelay", 0xA07u, &MinRepeatDelay);
    decl.Add("MaxRepeatDelay", 0xA07u, &MaxRepeatDelay);
}

void OvDefAudioNode::CorrectPlay3D()
{
    // A count of 0 also differs from 1, so a definition with nothing loaded loses the bit too.
    // Loading never sets it again.
    if (IsPlay3D() && GetChannels() != 1)
        m_uiFlags &= ~OV_AUDIO_DEF_PLAY3D;
}

int OvDefAudioNode::SetAudioFilename(const char* pcName)
{
    // This compares addresses, not text. Passing the name's own buffer, as OnLoaded does, skips
    // the assignment, so the string is not rebuilt from the memory it is replacing.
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
    // The name is taken even when the prepared sound did not load; the 0 returned then means that
    // the measured values and the samples were left as they were.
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
    // Both sides are masked so that the switches survive: 0x91 with a 2-channel sound becomes
    // 0x92.
    m_uiFlags = (m_uiFlags & ~OV_AUDIO_DEF_CHANNELS) | (rSound.m_uiChannels & OV_AUDIO_DEF_CHANNELS);
    Size = rSound.m_uiSize;
    Duration = rSound.m_fDuration;
    // A streamed sound keeps no samples here. Data shorter than the announced Size is not copied
    // either, and an earlier buffer then stays in place.
    if (!IsStreaming() && rSound.m_Data.size() >= Size)
    {
        // An empty data chunk, or an Ogg file without a decodable page, leaves
        // nothing to copy (and no buffer to copy from): the sound plays as silence.
        uint8_t* pData = AllocateData(Size);
        if (pData && Size > 0)
            std::memcpy(pData, rSound.m_Data.data(), std::min<size_t>(Size, m_uiDataSize));
    }
}

void OvDefAudioNode::ReadAttributes(OvAttribute* pTree)
{
    // The base call reads the values first, so the load below works with the name that was just
    // read.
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
    // Runs again after a successful load, since the count it tests has changed by then.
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
    // A null name leaves AudioFilename alone and loads the same file again.
    if (pMessage && pMessage->m_uiKind == OV_MSG_KIND_COMMAND && !pMessage->m_pHandler &&
        pMessage->GetId() == OV_CMD_AUDIO_RELOAD)
        SetAudioFilename(nullptr);
}

OvSgNode* OvDefAudioNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    if (OvAudioManager* pManager = Manager())
        pManager->AssertMainThread();
    auto* pInstance = new OvSgAudioNode;
    // The caller's reference is taken before the set-up calls, so a reference taken and dropped
    // during them cannot destroy the instance. InitFromDefinition comes last because it may open
    // the sound handle, which finds the definition through the instance.
    pInstance->AddRef();
    Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    InitInstance(pInstance, m_iAnimatorControlChannelIndex);
    pInstance->InitFromDefinition(*this);
    return pInstance;
}

uint8_t* OvDefAudioNode::AllocateData(uint32_t uiSize)
{
    // The buffer grows but does not shrink: with 1000 bytes held, a request for 400 returns it
    // unchanged and one for 1500 enlarges it. Growing may move the block, so pointers from earlier
    // calls are then stale.
    if (!m_pData || uiSize > m_uiDataSize)
    {
        // One byte is requested for size 0, because realloc with 0 may free the block and return
        // null. If realloc fails, the old block is still valid and m_pData keeps it.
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
    // Clearing pointer and size makes a second call harmless and lets AllocateData start afresh.
    m_pData = nullptr;
    m_uiDataSize = 0;
}
