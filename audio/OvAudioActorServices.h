#pragma once
// OvAudioActorServices: the audio manager's side of the actor's speech services
// (OvActorAudio): definitions made and listed by the manager, attributes set
// through the definition class's own attribute tree, instances of OvDefAudioNode
// and the manager's active list. The manager installs it while open.
//
// Ownership: owned by the manager. Thread: main thread. Errors: a node of
// another kind is ignored (null or false).
#include "actor/OvActorAudio.h"

class OvAudioManagerBase;

class OvAudioActorServices : public OvActorAudio
{
public:
    explicit OvAudioActorServices(OvAudioManagerBase& rManager) : m_rManager(rManager) {}

    OvNodeBase* CreateAudioDefinition() override;
    void SetDefinitionValue(OvNodeBase* pDefinition, const char* pcName, float fValue) override;
    void SetAudioFilename(OvNodeBase* pDefinition, const char* pcName) override;
    OvNodeBase* CreateInstance(OvNodeBase* pDefinition) override;
    void Trigger(OvNodeBase* pInstance) override;
    void Stop(OvNodeBase* pInstance) override;
    bool IsActive(const OvNodeBase* pInstance) override;

private:
    OvAudioManagerBase& m_rManager;
};
