/*
 * Runs the game's sound: it opens the OpenAL device, loads sound files and starts or queues audio
 * nodes. Open binds the context, lets the base class start, then installs adapter objects through
 * which scripts, timelines, navigation, actors and the window manager call in; Close takes them
 * out before it destroys the context. Playing and queueing share PrepareInstance, which reuses an
 * idle pooled instance or creates one and places it. Loading has two steps: PrepareAudioData fills
 * a separate record from the file, and LoadAudioData applies it to the definition.
 */
#include "audio/OvAudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "actor/OvNavNeighbours.h"
#include "audio/OvAudioActorServices.h"
#include "audio/OvAudioDataStreamOgg.h"
#include "audio/OvAudioDataStreamWav.h"
#include "audio/OvAudioFiles.h"
#include "audio/OvAudioListener.h"
#include "audio/OvAudioTimelineServices.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvDefDirectorNode.h"
#include "audio/OvSgAudioNode.h"
#include "audio/OvSgDirectorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttributeDeclarer.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMenu.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "script/OvScriptGameServices.h"

OvNodeBase* OvAudioManager::s_pInstance = nullptr;
OV_RTTI OvAudioManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvAudioManager", &OvAudioManagerBase::s_Rtti,
                               OvMakeClassId("OAUM"), 0, 0, &OvAudioManager::s_pInstance,
                               &OvNewObject<OvAudioManager>);

// What scripts reach of the audio manager ("PlayMusic", "StopMusic").
class OvAudioScriptServices : public OvScriptAudio
{
public:
    explicit OvAudioScriptServices(OvAudioManager& rManager) : m_rManager(rManager) {}

    // A null or non-audio definition reaches the manager as null. The answer is 1 only when an
    // instance was queued, so a mode 4 request answers 0 although it does add a queue entry.
    int32_t QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, int32_t iQueue, int32_t iMode,
                           float fFadeIn, float fFadeOut, float fDuration) override
    {
        OvSgAudioNode* pNode = m_rManager.QueueAudioNode(dynamic_cast<OvDefAudioNode*>(pDefinition), position,
                                                         uint32_t(iQueue), uint32_t(iMode), fFadeIn, fFadeOut,
                                                         fDuration);
        return pNode ? 1 : 0;
    }
    void FadeOutQueue(int32_t iQueue, int32_t iFlag, float fSeconds) override
    {
        m_rManager.FadeOutQueue(uint32_t(iQueue), uint32_t(iFlag), fSeconds);
    }
    uint32_t GetAudioFlags(OvNodeBase* pDefinition) override
    {
        auto* pDef = dynamic_cast<OvDefAudioNode*>(pDefinition);
        return pDef ? pDef->m_uiFlags : 0;
    }
    float GetAudioDuration(OvNodeBase* pDefinition) override
    {
        auto* pDef = dynamic_cast<OvDefAudioNode*>(pDefinition);
        return pDef ? pDef->Duration : 0.0f;
    }

private:
    OvAudioManager& m_rManager;
};

// What the navigation layer's character events reach of the audio manager: the
// footstep sounds play through it.
class OvAudioNavServices : public OvNavAudio
{
public:
    explicit OvAudioNavServices(OvAudioManager& rManager) : m_rManager(rManager) {}

    bool IsEnabled() override { return (m_rManager.m_uiBaseFlags & Bnf_Enabled) != 0; }
    // The name lookup hands back a reference. It passes on to the caller with an audio or director
    // definition; a definition of another kind is released here, so a null answer leaves the
    // caller nothing to release.
    OvNodeBase* FindDefinition(const char* pcName) override
    {
        OvDefNode* pFound = pcName ? m_rManager.FindDefNodeByName(pcName) : nullptr;
        if (pFound && (IsAudioDefinition(pFound) || dynamic_cast<OvDefDirectorNode*>(pFound)))
            return pFound;
        OvNodeBase::Release(pFound);
        return nullptr;
    }
    bool IsAudioNode(const OvNodeBase* pInstance) override
    {
        return dynamic_cast<const OvSgAudioNode*>(pInstance) != nullptr;
    }
    bool IsDirectorNode(const OvNodeBase* pInstance) override
    {
        return dynamic_cast<const OvSgDirectorNode*>(pInstance) != nullptr;
    }
    bool IsAudioDefinition(const OvNodeBase* pDefinition) override
    {
        return dynamic_cast<const OvDefAudioNode*>(pDefinition) != nullptr;
    }
    bool IsPlaying(const OvNodeBase* pAudioNode) override
    {
        const auto* pNode = dynamic_cast<const OvSgAudioNode*>(pAudioNode);
        return pNode && pNode->IsPlaying();
    }
    void SetVolumeMul(OvNodeBase* pAudioNode, float fVolume) override
    {
        if (auto* pNode = dynamic_cast<OvSgAudioNode*>(pAudioNode))
            OvSgAudioNode::Store(pNode->VolumeMul, fVolume);
    }
    OvNodeBase* PickNextChild(OvNodeBase* pDirector) override
    {
        auto* pNode = dynamic_cast<OvSgDirectorNode*>(pDirector);
        return pNode ? pNode->PickNextChild() : nullptr;
    }
    // A definition that is not an audio definition is cast to null, which PlayAudioNode answers
    // with null.
    OvNodeBase* PlayAudioNode(OvNodeBase* pDefinition, const OvVector3& position) override
    {
        return m_rManager.PlayAudioNode(dynamic_cast<OvDefAudioNode*>(pDefinition), position);
    }

private:
    OvAudioManager& m_rManager;
};

// The window manager's neighbour hooks with the listener camera taken over: the
// camera goes to the audio manager, every other hook to the hooks installed before.
class OvAudioFrameHooks : public OvFrameNeighbourHooks
{
public:
    OvAudioFrameHooks(OvAudioManager& rManager, OvFrameNeighbourHooks& rPrevious)
        : m_rManager(rManager), m_rPrevious(rPrevious)
    {
    }
    void ShadowPreUpdate() override { m_rPrevious.ShadowPreUpdate(); }
    void ShadowUpdateCascades() override { m_rPrevious.ShadowUpdateCascades(); }
    void ShadowWindowDrawn(uint32_t uiBank) override { m_rPrevious.ShadowWindowDrawn(uiBank); }
    // A camera that is not a scene node arrives as null. The call is not forwarded to the previous
    // hooks.
    void SetListenerCamera(OvNodeBase* pCamera) override
    {
        m_rManager.SetListenerNode(dynamic_cast<OvSgNode*>(pCamera));
    }
    void OverlayRender() override { m_rPrevious.OverlayRender(); }
    void OverlayClearFrameWord() override { m_rPrevious.OverlayClearFrameWord(); }
    void VParticleEndFrame() override { m_rPrevious.VParticleEndFrame(); }
    void ProjectorUpdateFrustum(OvNodeBase* pProjector) override { m_rPrevious.ProjectorUpdateFrustum(pProjector); }

    OvAudioManager& m_rManager;
    // Held by reference, so the previous hooks must outlive this object. RemoveNeighbours hands
    // them back to the window manager.
    OvFrameNeighbourHooks& m_rPrevious;
};

namespace
{
OvWindowManagerBase* WindowManager()
{
    if (OvApp* pApp = OvGetApp())
    {
        if (auto* pWindows = dynamic_cast<OvWindowManagerBase*>(pApp->GetCachedManager(OvCached_Window)))
            return pWindows;
    }
    return OvWindowManagerBase::Get();
}
}  // namespace

OvAudioManager* OvAudioManager::Get()
{
    return dynamic_cast<OvAudioManager*>(s_pInstance);
}

// Prefers the application's cached manager and falls back to the singleton when there is no
// application or the cached one is of another type.
OvAudioManager* OvAudioManager::GetCurrent()
{
    if (OvApp* pApp = OvGetApp())
    {
        if (auto* pAudio = dynamic_cast<OvAudioManager*>(pApp->GetCachedManager(OvCached_Audio)))
            return pAudio;
    }
    return Get();
}

OvAudioManager::OvAudioManager()
{
    m_iPriority = OV_AUDIO_MANAGER_PRIORITY;
    SetName("OvAudioManager");
    // The first manager built takes the singleton slot, and likewise the application's cache slot
    // below. A later one leaves both as they are, and the destructor clears only slots that still
    // point at itself.
    if (!s_pInstance)
        s_pInstance = this;
    if (OvApp* pApp = OvGetApp(); pApp && !pApp->m_apCachedManagers[OvCached_Audio])
        pApp->m_apCachedManagers[OvCached_Audio] = this;
}

OvAudioManager::~OvAudioManager()
{
    // The thread must not tick into a half-destroyed manager.
    m_Thread.Stop();
    // Needed here as well as in Close, because Close is skipped when there is no context. A second
    // call finds null pointers and does nothing.
    RemoveNeighbours();
    if (m_pContext)
        Close();
    if (OvApp* pApp = OvGetApp(); pApp && pApp->m_apCachedManagers[OvCached_Audio] == this)
        pApp->m_apCachedManagers[OvCached_Audio] = nullptr;
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

// Either argument may be null, and its part is then skipped; the class's icon and category are set
// in both cases. The attributes are bound to the addresses of this manager's own fields, so they
// are valid only while the manager lives.
void OvAudioManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    if (pRoot)
    {
        const OvAttributeDeclarer decl{pRoot};
        decl.Group("Test Volumes ( Not Saved )");
        decl.Add("MasterVolume", ATTR_NOT_SAVED | ATTR_TYPE_F32, &MasterVolume);
        decl.Add("m_bDSoundLocDeferOn", ATTR_NOT_SAVED | ATTR_TYPE_U32, &m_bDSoundLocDeferOn);
        decl.Add("m_bDSoundLocForceSoftwareOn", ATTR_NOT_SAVED | ATTR_TYPE_U32, &m_bDSoundLocForceSoftwareOn);
        for (uint32_t c = 0; c < OV_AUDIO_CATEGORY_COUNT; ++c)
            decl.Add(GetCategoryName(c), ATTR_NOT_SAVED | ATTR_TYPE_F32, &m_afCurrentVolume[c]);
    }
    if (pMenu)
    {
        OvMenuEntry* pAudioMenu = AddMenuEntry(pMenu->GetRoot(), "Audio Menu", 0, 0, 0, 0, 0);
        AddMenuEntry(pAudioMenu, "Add Director Node", 1, 1, 1, OvMakeClassId("ODID"), 0);
        AddMenuEntry(pAudioMenu, "Add Audio Node", 1, 1, 1, OvMakeClassId("OAUD"), 0);
    }
    s_Rtti.m_pcIcon = "Icons/OvAudioNode.bmp";
    s_Rtti.m_pcIcon2 = "Icons/OvAudioNode.bmp";
    s_Rtti.m_iClassFlagA = 1;
    s_Rtti.m_pcCategory = "Audio";
}

// --- Lifecycle ----------------------------------------------------------------------------------

int OvAudioManager::Open()
{
    // The device and context come first. Without them the game still runs, silent:
    // the manager stays disabled (its nodes never play), starts no audio thread and
    // installs no services.
    ALCdevice* pDevice = alcOpenDevice(nullptr);
    // A device can open and still give no context. Both failures take the silent path below, which
    // closes the device if there is one.
    ALCcontext* pContext = pDevice ? alcCreateContext(pDevice, nullptr) : nullptr;
    if (!pContext)
    {
        if (pDevice)
            alcCloseDevice(pDevice);
        std::fprintf(stderr, "OvAudioManager: no audio device could be opened; sound is off\n");
        m_uiBaseFlags &= ~Bnf_Enabled;
        // The silent case returns the same value as a full start, so a caller must look at
        // Bnf_Enabled to tell them apart.
        return 1;
    }
    m_pDevice = pDevice;
    m_pContext = pContext;
    // The context must be current before the base class opens, since OpenAL calls act on the
    // current context.
    alcMakeContextCurrent(pContext);
    OvAudioManagerBase::Open();   // its CreateListener now finds the device
    // Reading the error also clears it, so one left over from startup is not blamed on a later
    // call.
    alGetError();
    // Installed last, so outside callers find the adapters only once the device, context and base
    // class are ready.
    InstallNeighbours();
    return 1;
}

void OvAudioManager::Close()
{
    // The outside callers are cut off first, so none can reach the manager through an adapter
    // during the teardown.
    RemoveNeighbours();
    if (m_pContext || m_pDevice)
    {
        // OpenAL wants a context released before it is destroyed, and a device cannot be closed
        // while it still has contexts. Hence the order: unbind, destroy the context, close the
        // device.
        alcMakeContextCurrent(nullptr);
        if (m_pContext)
            alcDestroyContext(static_cast<ALCcontext*>(m_pContext));
        if (m_pDevice)
            alcCloseDevice(static_cast<ALCdevice*>(m_pDevice));
        m_pContext = nullptr;
        m_pDevice = nullptr;
        alGetError();
    }
    OvAudioManagerBase::Close();
}

void OvAudioManager::MakeContextCurrent()
{
    if (m_pContext)
        alcMakeContextCurrent(static_cast<ALCcontext*>(m_pContext));
}

// Can be called again: adapters that exist are reused and only their registration is repeated.
void OvAudioManager::InstallNeighbours()
{
    if (!m_pScriptServices)
        m_pScriptServices = new OvAudioScriptServices(*this);
    OvGetScriptGameServices().m_pAudio = m_pScriptServices;
    if (!m_pTimelineServices)
        m_pTimelineServices = new OvAudioTimelineServices(*this);
    OvGetTimelineServices().m_pAudio = m_pTimelineServices;
    if (!m_pNavServices)
        m_pNavServices = new OvAudioNavServices(*this);
    OvSetNavAudio(m_pNavServices);
    if (!m_pActorServices)
        m_pActorServices = new OvAudioActorServices(*this);
    OvSetActorAudio(m_pActorServices);
    OvWindowManagerBase* pWindows = WindowManager();
    // The hooks are wrapped once only. Wrapping again would fetch this very object as the previous
    // hooks, and each forwarded call would then recurse without end.
    if (pWindows && !m_pFrameHooks)
    {
        m_pFrameHooks = new OvAudioFrameHooks(*this, pWindows->GetNeighbours());
        pWindows->SetNeighbours(m_pFrameHooks);
    }
}

// Undoes InstallNeighbours. Each registration is cleared only if it still points at this manager's
// adapter, so one installed by someone else in the meantime stays. Unregistering comes before each
// delete so that the registry is not left with a freed pointer.
void OvAudioManager::RemoveNeighbours()
{
    if (m_pScriptServices && OvGetScriptGameServices().m_pAudio == m_pScriptServices)
        OvGetScriptGameServices().m_pAudio = nullptr;
    delete m_pScriptServices;
    m_pScriptServices = nullptr;
    if (m_pTimelineServices && OvGetTimelineServices().m_pAudio == m_pTimelineServices)
        OvGetTimelineServices().m_pAudio = nullptr;
    delete m_pTimelineServices;
    m_pTimelineServices = nullptr;
    if (m_pNavServices && OvGetNavAudio() == m_pNavServices)
        OvSetNavAudio(nullptr);
    delete m_pNavServices;
    m_pNavServices = nullptr;
    if (m_pActorServices && OvGetActorAudio() == m_pActorServices)
        OvSetActorAudio(nullptr);
    delete m_pActorServices;
    m_pActorServices = nullptr;
    if (m_pFrameHooks)
    {
        OvWindowManagerBase* pWindows = WindowManager();
        if (pWindows && &pWindows->GetNeighbours() == m_pFrameHooks)
            pWindows->SetNeighbours(&m_pFrameHooks->m_rPrevious);
        delete m_pFrameHooks;
        m_pFrameHooks = nullptr;
    }
}

OvAudioListenerBase* OvAudioManager::CreateListener()
{
    // Open stores m_pDevice before it calls the base class, so this test passes there. In the
    // silent case no listener is made.
    if (!m_pDevice)
        return nullptr;
    auto* pListener = new OvAudioListener;
    m_Listeners.push_back(pListener);
    return pListener;
}

// --- Loading ------------------------------------------------------------------------------------

bool OvAudioManager::PrepareAudioData(const char* pcName, bool bStreaming, OvAudioPreparedSound& rSound)
{
    // The result is built in rSound alone, without touching a definition or OpenAL. Every false
    // return leaves rSound in this reset state.
    rSound = OvAudioPreparedSound();
    OvString chosen;
    const OvAudioFileKind eKind = OvChooseAudioFile(pcName, chosen);
    if (eKind == OvAudioFileKind::None)
        return false;
    std::unique_ptr<OvDataStreamBase> pStream;
    if (eKind == OvAudioFileKind::Ogg)
        pStream.reset(new OvAudioDataStreamOgg);
    else
        pStream.reset(new OvAudioDataStreamWav);
    if (!pStream->Open(chosen.GetCString()))
        return false;
    const OvAudioFormat format = pStream->GetFormat();
    rSound.m_fRate = float(format.m_uiSamplesPerSec);
    rSound.m_uiChannels = format.m_uiChannels & OV_AUDIO_DEF_CHANNELS;
    rSound.m_uiSize = pStream->GetSize();
    // 352800 bytes at 176400 bytes per second give 2.0 seconds. A byte rate of 0 gives -1 instead
    // of a division by zero.
    rSound.m_fDuration = format.m_uiAvgBytesPerSec ? float(rSound.m_uiSize) / float(format.m_uiAvgBytesPerSec) : -1.0f;
    // A streaming sound gets only its rate, channels, size and duration here; m_Data stays empty.
    if (!bStreaming)
    {
        pStream->Rewind();
        rSound.m_Data.resize(rSound.m_uiSize);
        const int32_t iRead = rSound.m_uiSize ? pStream->Read(rSound.m_Data.data(), rSound.m_uiSize) : 0;
        // A decoder may deliver less than GetSize promised. With 1000 bytes expected and 900 read,
        // the last 100 are set to zero, so the buffer keeps the size the duration was worked out
        // from.
        if (iRead >= 0 && uint32_t(iRead) < rSound.m_uiSize)
            std::fill(rSound.m_Data.begin() + iRead, rSound.m_Data.end(), uint8_t(0));
    }
    rSound.m_bLoaded = true;
    return true;
}

int32_t OvAudioManager::LoadAudioData(OvDefAudioNode* pDefinition)
{
    if (!pDefinition)
        return 0;
    OvAudioPreparedSound sound;
    if (!PrepareAudioData(pDefinition->AudioFilename.GetCString(), pDefinition->IsStreaming(), sound))
        return 0;
    // Applied only after the whole preparation succeeded, so a missing or refused file leaves the
    // definition as it was.
    pDefinition->ApplyPreparedSound(sound);
    return 1;
}

// --- Playback -----------------------------------------------------------------------------------

OvSgAudioNode* OvAudioManager::PrepareInstance(OvDefAudioNode* pDefinition, const OvVector3& position)
{
    // A definition gets its id on first use. It must have one before an instance is made, because
    // the instance copies it below and the reuse search passes over instances that still carry the
    // default id.
    if (pDefinition->m_uiId == OV_DEFAULT_CLASS_ID)
        pDefinition->SetId(m_uiIdCounter++);

    OvSgAudioNode* pInstance = nullptr;
    for (uint32_t i = 0; i < pDefinition->GetInstanceCount(); ++i)
    {
        auto* pCandidate = dynamic_cast<OvSgAudioNode*>(pDefinition->GetInstance(i));
        // An instance can be reused when it has an id, is not about to be deleted, hangs under no
        // parent and is not in the active list. The first match wins, so repeated plays of a short
        // sound need not grow the pool.
        if (pCandidate && pCandidate->m_uiId != OV_DEFAULT_CLASS_ID && !pCandidate->IsDeletePending() &&
            !pCandidate->GetParent() && !IsInActiveList(pCandidate))
        {
            pInstance = pCandidate;
            break;
        }
    }
    if (!pInstance)
    {
        pInstance = dynamic_cast<OvSgAudioNode*>(pDefinition->CreateInstance(0, nullptr, nullptr, 1));
        if (!pInstance)
            return nullptr;
        pInstance->SetId(pDefinition->m_uiId);
        AppendToPool(pInstance);   // the pool keeps the creation's reference
    }

    // Read once, so that both world matrix writes below go to the same buffer even if the index
    // changes in between.
    const uint32_t uiBuffer = FrameBufferIndex.load();
    pInstance->m_LocalToWorld.m[3][3] = 1.0f;
    pInstance->GetWorldMatrix(uiBuffer).m[3][3] = 1.0f;
    // A pooled instance has no parent, so its local and world positions are the same and both are
    // written. The rotation part is left alone.
    pInstance->m_LocalToWorld.SetTranslation(position);
    pInstance->GetWorldMatrix(uiBuffer).SetTranslation(position);
    // Marks the world matrix as changed before it is committed, so the flag is already up when
    // CommitWorldMatrix runs.
    pInstance->m_uiExtFlags |= Bnf_WorldChanged;
    pInstance->CommitWorldMatrix();
    return pInstance;
}

// Returns the instance even though it may be a reused one. For a new instance the pool holds the
// creation's reference and none is added for the caller.
OvSgAudioNode* OvAudioManager::PlayAudioNode(OvDefAudioNode* pDefinition, const OvVector3& position)
{
    if (!pDefinition)
        return nullptr;
    OvSgAudioNode* pInstance = PrepareInstance(pDefinition, position);
    if (pInstance)
        pInstance->Trigger(nullptr);
    return pInstance;
}

// An unknown name and the name of a definition that is not audio both give null, and nothing is
// played.
OvSgAudioNode* OvAudioManager::PlayAudioNodeByName(const char* pcName, const OvVector3& position)
{
    OvDefNode* pFound = FindDefNodeByName(pcName);
    auto* pDef = dynamic_cast<OvDefAudioNode*>(pFound);
    OvNodeBase::Release(pFound);
    return pDef ? PlayAudioNode(pDef, position) : nullptr;
}

OvSgAudioNode* OvAudioManager::QueueAudioNode(OvDefAudioNode* pDefinition, const OvVector3& position,
                                              uint32_t uiQueue, uint32_t uiMode, float fFadeIn, float fFadeOut,
                                              float fDuration)
{
    // Mode 4 queues an entry without a node, so it needs no definition and is handled before the
    // null test. Its null result therefore does not mean failure.
    if (uiMode == 4)
    {
        m_MusicQueue.Add(nullptr, 4, fFadeIn, fFadeOut, fDuration);
        return nullptr;
    }
    if (!pDefinition)
        return nullptr;
    // The instance is placed but not triggered here, unlike in PlayAudioNode; it is handed to the
    // music queue together with its mode and fade times.
    OvSgAudioNode* pInstance = PrepareInstance(pDefinition, position);
    if (pInstance)
        m_MusicQueue.Add(pInstance, uiMode, fFadeIn, fFadeOut, fDuration);
    return pInstance;
}

void OvAudioManager::FadeOutQueue(uint32_t uiQueue, uint32_t uiFlag, float fFadeTime)
{
    // Acts on the same queue that QueueAudioNode fills; the flag and fade time are passed on
    // unchanged.
    m_MusicQueue.StopAll(uiFlag, fFadeTime);
}
