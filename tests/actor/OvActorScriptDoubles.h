#pragma once
// Doubles for the actor's script operations: the audio manager's music queue and
// what they read of audio definitions, the narrative manager, a stand-in audio
// definition class (named as the audio folder's, which these tests do not link),
// and an application whose manager list holds one manager with tagged
// definitions for the tag searches.
#include <cstdio>
#include <string>
#include <vector>

#include "core/OV_RTTI.h"
#include "core/OvDefNode.h"
#include "core/OvManagerBase.h"
#include "core/OvVector3.h"
#include "script/OvScriptGameServices.h"
#include "core/OvTestApplication.h"

class OvTestAudioDef : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvTestAudioDef)
public:
    uint32_t m_uiFlags = 0;
    float m_fDuration = 0.0f;
};

// "Queue <tag> q<queue> m<mode> <fade-in> <fade-out> <length>" and
// "FadeOut q<queue> <flag> <seconds>", in call order.
class RecordingScriptAudio : public OvScriptAudio
{
public:
    int32_t QueueAudioNode(OvNodeBase* pDefinition, const OvVector3& position, int32_t iQueue, int32_t iMode,
                           float fFadeIn, float fFadeOut, float fDuration) override
    {
        char acText[160];
        std::snprintf(acText, sizeof(acText), "Queue %s q%d m%d %g %g %g at %g,%g,%g",
                      pDefinition->GetTagOrDefault(), iQueue, iMode, double(fFadeIn), double(fFadeOut),
                      double(fDuration), double(position.x), double(position.y), double(position.z));
        m_Calls.push_back(acText);
        return 1;
    }
    void FadeOutQueue(int32_t iQueue, int32_t iFlag, float fSeconds) override
    {
        m_Calls.push_back("FadeOut q" + std::to_string(iQueue) + " " + std::to_string(iFlag) + " " +
                          std::to_string(fSeconds).substr(0, 3));
    }
    uint32_t GetAudioFlags(OvNodeBase* pDefinition) override
    {
        auto* pDef = dynamic_cast<OvTestAudioDef*>(pDefinition);
        return pDef ? pDef->m_uiFlags : 0;
    }
    float GetAudioDuration(OvNodeBase* pDefinition) override
    {
        auto* pDef = dynamic_cast<OvTestAudioDef*>(pDefinition);
        return pDef ? pDef->m_fDuration : 0.0f;
    }

    std::vector<std::string> m_Calls;
};

class RecordingNarrative : public OvScriptNarrative
{
public:
    void FinishAllLines() override { m_Calls.push_back("FinishAllLines"); }
    void SayPrep() override {}
    void SetSayCallback(OvSgLuaScriptNode*, const char*) override {}
    void SetSubtitlesPosition(float, float) override {}

    std::vector<std::string> m_Calls;
};

// Current while it lives: its manager list is one manager holding the tagged
// definitions the test adds; audio and narrative doubles installed in the
// script services registry.
class OvMusicTestApplication : public OvTestApplication
{
public:
    OvMusicTestApplication()
    {
        OvGetScriptGameServices().m_pAudio = &m_Audio;
        OvGetScriptGameServices().m_pNarrative = &m_Narrative;
    }
    ~OvMusicTestApplication() override
    {
        OvGetScriptGameServices().m_pAudio = nullptr;
        OvGetScriptGameServices().m_pNarrative = nullptr;
        for (OvDefNode* pDef : m_Defs)
        {
            m_Manager.RemoveDefNode(pDef);
            OvNodeBase::Release(pDef);
        }
    }
    OvManagerBase* GetFirstManager() const override { return const_cast<OvManagerBase*>(&m_Manager); }
    // A definition with the tag in the manager; audio definitions by default.
    template <class T = OvTestAudioDef>
    T* AddTagged(const char* pcTag)
    {
        T* pDef = new T;
        pDef->AddRef();
        pDef->SetTag(pcTag);
        m_Manager.AddDefNode(pDef);
        m_Defs.push_back(pDef);
        return pDef;
    }

    OvManagerBase m_Manager;
    std::vector<OvDefNode*> m_Defs;
    RecordingScriptAudio m_Audio;
    RecordingNarrative m_Narrative;
};
