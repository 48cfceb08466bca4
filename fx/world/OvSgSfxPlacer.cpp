/*
 * Moves a named transform node onto one of this node's children, on a countdown or on request.
 * ResolveTarget turns the name into a counted pointer when runtime data is built and on reset, so
 * a name changed in between takes effect only then. Update and Trigger both end in Place, which
 * picks the child and writes the target's local matrix; of those two, only Update touches the
 * countdown.
 */
#include "fx/world/OvSgSfxPlacer.h"

#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvAttribute.h"
#include "core/OvClassId.h"
#include "core/OvMatrix44.h"
#include "core/OvRandom.h"
#include "core/OvSgTransformNode.h"
#include "fx/OvFxRandom.h"
#include "fx/world/OvSgSfxLightningNode.h"
#include "fx/world/OvWorldFx.h"
#include "render/post/OvSfxManager.h"

OV_RTTI OvDefSfxPlacer::s_Rtti(OV_CLASS_KIND_NODE, "OvDefSfxPlacer", &OvDefNode::s_Rtti, OvMakeClassId("OXPP"), 0,
                               sizeof(OvDefSfxPlacer), &OvSfxManager::s_pInstance, &OvNewObject<OvDefSfxPlacer>);
OV_RTTI OvSgSfxPlacer::s_Rtti(OV_CLASS_KIND_NODE, "OvSgSfxPlacer", &OvSgNode::s_Rtti, OvMakeClassId("OXPp"), 0,
                              sizeof(OvSgSfxPlacer), &OvSfxManager::s_pInstance, &OvNewObject<OvSgSfxPlacer>);

void OvDefSfxPlacer::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
}

OvSgNode* OvDefSfxPlacer::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren)
{
    auto* pPlacer = new OvSgSfxPlacer;
    Instantiate(pPlacer, uiId, pcName, pParent, bWithChildren, 1);
    pPlacer->AddRef();
    return pPlacer;
}

OvSgSfxPlacer::~OvSgSfxPlacer()
{
    OvSetCountedLink(m_pTarget, static_cast<OvSgTransformNode*>(nullptr));
}

void OvSgSfxPlacer::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_SFX_ICON;
    s_Rtti.m_pcIcon2 = OV_SFX_ICON;
    if (!pRoot)
        return;
    OvFxDeclare(pRoot, "NodeToPlace", ATTR_TYPE_STRING, &NodeToPlace);
    OvFxDeclare(pRoot, "InitialDelay", ATTR_TYPE_F32, &InitialDelay);
    OvFxDeclare(pRoot, "Delay", ATTR_TYPE_F32, &Delay);
    OvFxDeclare(pRoot, "DelayRandom", ATTR_TYPE_F32, &DelayRandom);
}

void OvSgSfxPlacer::ResolveTarget()
{
    if (NodeToPlace.IsEmpty())
    {
        OvSetCountedLink(m_pTarget, static_cast<OvSgTransformNode*>(nullptr));
        return;
    }
    OvApplicationInterface* pApp = OvGetApplication();
    OvNodeBase* pFound = pApp ? pApp->FindNodeByName(NodeToPlace.GetCString()) : nullptr;
    if (auto* pTransform = dynamic_cast<OvSgTransformNode*>(pFound))
        OvSetCountedLink(m_pTarget, pTransform);
    // Released only after the link holds its own reference; the other order could destroy the node
    // while it is being linked.
    OvNodeBase::Release(pFound);   // the search's reference
}

int OvSgSfxPlacer::CreateRuntimeData()
{
    ResolveTarget();
    m_fTimer = InitialDelay;
    return OvSgNode::CreateRuntimeData();
}

int OvSgSfxPlacer::Reset(OvMessage* pMessage)
{
    ResolveTarget();
    m_fTimer = InitialDelay;
    OvSgNode::Reset(pMessage);
    return 1;
}

void OvSgSfxPlacer::Update()
{
    const float dt = GetDeltaTime();
    // A negative Delay freezes the countdown as well, so InitialDelay does not run out either.
    if (Delay < 0.0f)
        return;
    m_fTimer -= dt;
    if (m_fTimer > 0.0f)
        return;
    // The countdown restarts from the full delay and drops any overshoot, so one update places at
    // most once. With Delay 2, DelayRandom 1 and a remainder of 500 it is 2.5 seconds.
    m_fTimer = Delay + 0.001f * DelayRandom * float(OvFxRand() % 1000);
    Place();
}

int OvSgSfxPlacer::Trigger(OvMessage* pMessage)
{
    Place();
    m_uiBaseFlags |= Bnf_TriggerMask;
    m_uiBaseFlags &= ~Bnf_Paused;
    return 1;
}

void OvSgSfxPlacer::Place()
{
    OvSgNode* pFirst = GetFirstChild();
    // The child test also keeps n above zero for the modulo below.
    if (!m_pTarget || !pFirst)
        return;
    uint32_t n = 0;
    for (OvSgNode* pChild = pFirst; pChild; pChild = pChild->GetNextSibling())
        ++n;
    // k lies in 0 to n - 1: with three children a draw of 7 gives 1, the second child.
    const uint32_t k = OvRandom::Engine().Next() % n;
    OvSgNode* pChosen = pFirst;
    for (uint32_t i = 0; i < k; ++i)
        pChosen = pChosen->GetNextSibling();
    const OvMatrix44* pLocal = pChosen->GetLocalMatrix();
    const OvVector3 position = pLocal ? pLocal->GetTranslation() : OvVector3();
    if (OvMatrix44* pTargetLocal = m_pTarget->GetLocalMatrixForWrite())
    {
        // No conversion is made between the two local spaces, so target and child coincide in the
        // world only if their parents' spaces agree.
        pTargetLocal->SetTranslation(position);
        pTargetLocal->m[3][3] = 1.0f;
    }
}
