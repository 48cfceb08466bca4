/*
 * Carries out the actor code's audio requests for the manager. Nodes come in as OvNodeBase
 * pointers and are narrowed with dynamic_cast, so the methods that change or trigger a node do
 * nothing when it is null or of another class.
 */
#include "audio/OvAudioActorServices.h"

#include "audio/OvAudioManagerBase.h"
#include "audio/OvDefAudioNode.h"
#include "audio/OvSgAudioNode.h"
#include "script/OvLuaNodeMethods.h"

OvNodeBase* OvAudioActorServices::CreateAudioDefinition()
{
    return m_rManager.CreateAudioDefinition();
}

void OvAudioActorServices::SetDefinitionValue(OvNodeBase* pDefinition, const char* pcName, float fValue)
{
    // The same by-name setter scripts use: number fields and single flag bits.
    if (dynamic_cast<OvDefAudioNode*>(pDefinition) && pcName)
        LuaSetAttr(pDefinition, pcName, fValue);
}

void OvAudioActorServices::SetAudioFilename(OvNodeBase* pDefinition, const char* pcName)
{
    // A null name is passed on as an empty string, so the definition never receives a null
    // pointer.
    if (auto* pDef = dynamic_cast<OvDefAudioNode*>(pDefinition))
        pDef->SetAudioFilename(pcName ? pcName : "");
}

OvNodeBase* OvAudioActorServices::CreateInstance(OvNodeBase* pDefinition)
{
    auto* pDef = dynamic_cast<OvDefAudioNode*>(pDefinition);
    // Passes the same arguments the sound bank uses for its instances.
    return pDef ? pDef->CreateInstance(0, nullptr, nullptr, 1) : nullptr;
}

void OvAudioActorServices::Trigger(OvNodeBase* pInstance)
{
    if (auto* pNode = dynamic_cast<OvSgAudioNode*>(pInstance))
        pNode->Trigger(nullptr);
}

void OvAudioActorServices::Stop(OvNodeBase* pInstance)
{
    if (auto* pNode = dynamic_cast<OvSgAudioNode*>(pInstance))
        pNode->Stop();
}

bool OvAudioActorServices::IsActive(const OvNodeBase* pInstance)
{
    return m_rManager.IsInActiveList(dynamic_cast<const OvSgAudioNode*>(pInstance));
}
