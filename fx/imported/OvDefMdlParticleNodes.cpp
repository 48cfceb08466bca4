/*
 * Declares the attributes of the four imported particle definitions and creates their scene
 * instances. Each CreateInstance goes through MakeInstance, which instantiates and initialises the
 * new node, and then adds a reference for the caller. The system also links the members gathered
 * while its children were instantiated, and the field copies its force values into the instance.
 * ReadParticleChunks copies chunk data into the definition, the emitter taking the rate channel
 * and the names, the field the names alone.
 */
#include "fx/imported/OvDefMdlParticleNodes.h"

#include <bit>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "fx/imported/OvSgMdlEmitterNode.h"
#include "fx/imported/OvSgMdlParticleFieldNode.h"
#include "fx/imported/OvSgMdlParticleNode.h"
#include "fx/imported/OvSgMdlParticleSystemNode.h"
#include "render/OvDisplayList.h"

namespace
{
constexpr float kRateMax = 100000.0f;
// "LoopBlindDataAnims": a u32 shown as a flag.
constexpr uint32_t kFlagKind = 0x405u;
// "RenderList": an s32 shown as a choice list.
constexpr uint32_t kChoiceKind = 0x706u;

// Instantiate with the manager's list, then the transform set-up; one reference.
template <class T>
T* MakeInstance(OvDefTransformNode* pDef, T* pInstance, uint32_t uiId, const char* pcName, OvSgNode* pParent,
                int bWithChildren)
{
    pDef->Instantiate(pInstance, uiId, pcName, pParent, bWithChildren, 1);
    pDef->InitInstance(pInstance, pDef->m_iAnimatorControlChannelIndex);
    // Returned as T* so that a caller can still reach its own type's members, as the system and
    // the field do, before handing the node out as OvSgNode*.
    return pInstance;
}
}  // namespace

void OvSetMdlParticleIcon(OV_RTTI& rClass, const OV_RTTI* pActual, const char* pcIcon)
{
    // A derived node that runs an inherited DeclareAttributes has a different record, so it leaves
    // this class's icons as they are.
    if (pActual != &rClass)
        return;
    rClass.m_pcIcon = pcIcon;
    rClass.m_pcIcon2 = pcIcon;
}

// --- System --------------------------------------------------------------------------------------

void OvDefMdlParticleSystemNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_SYSTEM_ICON);
}

OvSgNode* OvDefMdlParticleSystemNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                     int bWithChildren)
{
    // Members made with the system register during Instantiate; they are
    // linked once, here. Later members are not.
    auto* pSystem = MakeInstance(this, new OvSgMdlParticleSystemNode, uiId, pcName, pParent, bWithChildren);
    pSystem->LinkPendingMembers();
    pSystem->AddRef();
    return pSystem;
}

// --- Emitter -------------------------------------------------------------------------------------

void OvDefMdlEmitterNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_EMITTER_ICON);
    // A null root has nowhere to add attributes, and a derived class does not get them from here.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    // A plain type code takes the code's own bounds: the range is set afterwards.
    OvAttributeType rate = MakeAttributeType(ATTR_TYPE_F32);
    // The limits are raw 32-bit words, so float bounds go in as bit patterns. A plain conversion
    // of 100000.0f would store the integer 100000, which reads back as a float of about 1.4e-40.
    rate.m_Min = std::bit_cast<uint32_t>(0.0f);
    rate.m_Max = std::bit_cast<uint32_t>(kRateMax);
    rate.m_fStep = 1.0f;
    rate.m_fCoarseStep = 10.0f;
    // The node model's extra flag word; nothing here reads it.
    rate.m_uiReserved = 1;
    pRoot->AddAttribute("rate", rate, &m_fRate);
    pRoot->AddAttribute("LoopBlindDataAnims", MakeAttributeType(kFlagKind), &m_uiFlags, 1, 0, 1u);
}

OvSgNode* OvDefMdlEmitterNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                              int bWithChildren)
{
    auto* pEmitter = MakeInstance(this, new OvSgMdlEmitterNode, uiId, pcName, pParent, bWithChildren);
    pEmitter->AddRef();
    return pEmitter;
}

// Reads m_pAttributeChunks as it stands, so the chunks must be attached before this call.
void OvDefMdlEmitterNode::ReadParticleChunks()
{
    m_RateChannel = OvMdlCopyRateChannel(m_pAttributeChunks);
    m_ParticleNames = OvMdlCopyParticleNames(m_pAttributeChunks);
}

// --- Particle shape -------------------------------------------------------------------------------

OvDefMdlParticleNode::~OvDefMdlParticleNode()
{
    // Covers a definition destroyed without DeleteRuntimeData; after that call the link is already
    // null.
    OvSetCountedLink(m_pMaterial, static_cast<OvDefNode*>(nullptr));
}

void OvDefMdlParticleNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_PARTICLE_ICON);
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    // The display-list queue the particles go to, chosen by its name.
    OvAttributeType list = MakeAttributeType(kChoiceKind);
    list.m_Min = 0;
    // The maximum is the last valid queue number, so it is one less than the count.
    list.m_Max = OV_DISPLAY_LIST_COUNT - 1;
    if (OvAttribute* pList = pRoot->AddAttribute("RenderList", list, &m_iRenderList))
    {
        // Names are added in queue order, so a name's position in the list equals the queue number
        // kept in m_iRenderList.
        for (uint32_t uiQueue = 0; uiQueue < OV_DISPLAY_LIST_COUNT; ++uiQueue)
            pList->AddEnumName(OvGetDisplayListName(uiQueue));
    }
}

void OvDefMdlParticleNode::DeleteRuntimeData()
{
    OvSetCountedLink(m_pMaterial, static_cast<OvDefNode*>(nullptr));
    OvDefTransformNode::DeleteRuntimeData();
}

OvSgNode* OvDefMdlParticleNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                               int bWithChildren)
{
    auto* pShape = MakeInstance(this, new OvSgMdlParticleNode, uiId, pcName, pParent, bWithChildren);
    pShape->AddRef();
    return pShape;
}

void OvDefMdlParticleNode::SetMaterial(OvDefNode* pMaterial)
{
    OvSetCountedLink(m_pMaterial, pMaterial);
}

// --- Field ---------------------------------------------------------------------------------------

void OvDefMdlParticleFieldNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    OvSetMdlParticleIcon(s_Rtti, GetRtti(), OV_MDL_FIELD_ICON);
}

OvSgNode* OvDefMdlParticleFieldNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                    int bWithChildren)
{
    auto* pField = MakeInstance(this, new OvSgMdlParticleFieldNode, uiId, pcName, pParent, bWithChildren);
    // These values are set after Instantiate and InitInstance have run, so neither call can rely
    // on them. They are copies: a later change to the definition does not reach an instance
    // already made. The particle names and the boxes are not copied here and stay in the
    // definition.
    pField->m_uiKind = m_uiKind;
    pField->m_fMagnitude = m_fMagnitude;
    pField->m_fAttenuation = m_fAttenuation;
    pField->m_fMaxDistance = m_fMaxDistance;
    pField->m_uiFieldFlags = m_uiFieldFlags;
    for (int i = 0; i < 3; ++i)
        pField->m_afDirection[i] = m_afDirection[i];
    pField->AddRef();
    return pField;
}

void OvDefMdlParticleFieldNode::ReadParticleChunks()
{
    m_ParticleNames = OvMdlCopyParticleNames(m_pAttributeChunks);
}
