/*
 * Rebuilds, for each actor that qualifies at an update, two parallel lists of the interactable
 * objects it may focus and their entities. UpdateActor filters this manager's instance list by
 * flags, field of view and distance, then by pointer or camera side depending on the mode.
 * StopHighlight and ForgetInteractable take entries out again; both lists must change together
 * because the index pairs them. Scripts reach the manager between Open and Close, and screen
 * effects go through a replaceable OvInteractablesScreens. DebugRender repeats part of the filter
 * to show which test an object fails.
 */
#include "game/OvAdventureGame_InteractablesManager.h"

#include <cmath>

#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvApplicationInterface.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGameManager.h"
#include "game/OvAdventureGameOverlay.h"
#include "game/OvSgInteractableNode.h"
#include "game/OvSgPropNode.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvDebugManager.h"
#include "world/OvCameraManager.h"

OvNodeBase* OvAdventureGame_InteractablesManager::s_pInstance = nullptr;

OV_RTTI OvAdventureGame_InteractablesManager::s_Rtti(OV_CLASS_KIND_MANAGER, "OvAdventureGame_InteractablesManager",
                                                     &OvManagerBase::s_Rtti, OvMakeClassId("OITM"), 0, 208,
                                                     &OvAdventureGame_InteractablesManager::s_pInstance,
                                                     &OvNewObject<OvAdventureGame_InteractablesManager>);

namespace
{
// The default screens: the constructor and SetScreens(nullptr) fall back to it, so that m_pScreens
// can be called without a check.
OvInteractablesScreens g_Screens;

constexpr uint32_t ACTOR_ACTIVE = Bnf_Enabled | Bnf_ActiveUpdate | Bnf_ActiveRender;
constexpr uint32_t OBJECT_ACTIVE = Bnf_Enabled | Bnf_ActiveUpdate;

bool HasFlags(const OvNodeBase* pNode, uint32_t uiFlags)
{
    return (pNode->m_uiBaseFlags & uiFlags) == uiFlags;
}

// Calls fn on every actor of the adventure-game manager's instance list, each
// held for the call.
template <typename F>
void ForEachGameActor(F&& fn)
{
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    for (OvSgNode* pNode = pGame ? pGame->GetFirstSgNode() : nullptr; pNode;)
    {
        // Read before fn runs: fn or the release may take the node off the list or destroy it, and
        // its link would be gone.
        OvSgNode* pNext = pNode->m_pNextInstance;
        if (OV_RTTI::IsKindOfByName(pNode->GetRtti(), "OvSgActorNode"))
            if (auto* pActor = dynamic_cast<OvSgActorNode*>(pNode))
            {
                pActor->AddRef();
                fn(pActor);
                OvNodeBase::Release(pActor);
            }
        pNode = pNext;
    }
}

// Returns v unscaled when it is too short to divide by its length; the negated comparison also
// sends a NaN length that way. With EyeToFocus's limits, a vector shorter than 0.0001 comes back
// as it is, while one of length 5 is multiplied by 0.2.
OvVector3 NormalisedIf(const OvVector3& v, float fMinSquared, float fMinLength)
{
    const float fSquared = v.LengthSquared();
    if (!(fSquared >= fMinSquared) || fSquared == 0.0f)
        return v;
    const float fLength = std::sqrt(fSquared);
    return fLength > fMinLength && fLength > 1.1920929e-7f ? v * (1.0f / fLength) : v;
}

// The eye point: the actor's transform position of the completed frame, 2 m up.
OvVector3 EyePoint(OvSgTransformNode* pTransform)
{
    OvVector3 eye = pTransform->GetWorldMatrix(FrameBufferIndex.load() ^ 1u).GetTranslation();
    eye.y += 2.0f;
    return eye;
}

// Eye point minus the active camera's position, normalised.
OvVector3 CameraDirection(const OvVector3& eye)
{
    OvCameraManager* pCameras = OvCameraManager::Get();
    OvSgTransformNode* pCamera = pCameras ? pCameras->GetActiveTransformCamera() : nullptr;
    const OvVector3 camera = pCamera ? pCamera->WorldMatrix().GetTranslation() : OvVector3();
    OvVector3 direction = eye - camera;
    const float fSquared = direction.LengthSquared();
    // With the camera at the eye point the zero difference is returned as it is, and UpdateActor's
    // camera test then fails for every object, since it needs a product above 0.
    if (fSquared != 0.0f && std::sqrt(fSquared) > 1.1920929e-7f)
        direction = direction * (1.0f / std::sqrt(fSquared));
    return direction;
}

OvVector3 EyeToFocus(const OvVector3& eye, const OvVector3& focus)
{
    return NormalisedIf(focus - eye, 1.4210855e-14f, 1e-4f);
}

// Looks at the parents only, not at pNode itself; a node without a parent passes.
bool AncestorsActive(const OvSgNode* pNode)
{
    for (const OvSgNode* p = pNode ? pNode->GetParent() : nullptr; p; p = p->GetParent())
        if (!HasFlags(p, OBJECT_ACTIVE))
            return false;
    return true;
}
}  // namespace

void OvInteractablesScreens::EnterPointerMode()
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->EnterPointerMode();
}

void OvInteractablesScreens::LeavePointerMode()
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->LeavePointerMode();
}

void OvInteractablesScreens::ShowVehicleButtons(bool bShow)
{
    if (OvAdventureGameOverlay* pOverlay = OvGetAdventureGameOverlay())
        pOverlay->ShowVehicleButtons(bShow, false);
}

bool OvInteractablesScreens::GetPointerPosition(float* pfX, float* pfY)
{
    OvInputManager* pInput = OvInputManager::Get();
    const auto* pMouse = pInput && pInput->m_uiMouseCount ? dynamic_cast<const OvMouse*>(pInput->m_apMice[0]) : nullptr;
    if (!pMouse)
        return false;
    pMouse->GetPosition(pfX, pfY);
    return true;
}

OvAdventureGame_InteractablesManager* OvAdventureGame_InteractablesManager::Get()
{
    return dynamic_cast<OvAdventureGame_InteractablesManager*>(s_pInstance);
}

OvAdventureGame_InteractablesManager::OvAdventureGame_InteractablesManager()
    : m_MessageHandler(this), m_pScreens(&g_Screens)
{
    SetName("OvAdventureGame_InteractablesManager");
}

OvAdventureGame_InteractablesManager::~OvAdventureGame_InteractablesManager()
{
    InstallServices(false);
}

void OvAdventureGame_InteractablesManager::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = "Icons/Halcyx.bmp";
    s_Rtti.m_pcIcon2 = "Icons/Halcyx.bmp";
    s_Rtti.m_pcCategory = "AdventureGame";
}

void OvAdventureGame_InteractablesManager::SetScreens(OvInteractablesScreens* pScreens)
{
    m_pScreens = pScreens ? pScreens : &g_Screens;
}

int OvAdventureGame_InteractablesManager::CreateRuntimeData()
{
    // Once: a second run of the runtime data must not update the lists twice a frame.
    if (!m_bJoinedUpdateList)
        if (OvApplicationInterface* pApp = OvGetApplication())
        {
            pApp->JoinUpdateList(this);
            m_bJoinedUpdateList = true;
        }
    m_b2dMode = 0;
    m_bHighlight = 0;
    bool bListed = false;
    for (uint32_t i = 0; i < m_MessageHandlers.GetCount(); ++i)
        bListed = bListed || m_MessageHandlers.Get(i) == &m_MessageHandler;
    if (!bListed)
        m_MessageHandlers.Append(static_cast<void*>(&m_MessageHandler));
    return 1;
}

int OvAdventureGame_InteractablesManager::Open()
{
    InstallServices(true);
    return 1;
}

void OvAdventureGame_InteractablesManager::Close()
{
    InstallServices(false);
}

// Asking for the state already reached does nothing, so the destructor may follow Close. The
// script slot is cleared only if it still holds this manager, which leaves another one that
// registered later in place.
void OvAdventureGame_InteractablesManager::InstallServices(bool bInstall)
{
    if (bInstall == m_bServicesInstalled)
        return;
    m_bServicesInstalled = bInstall;
    OvScriptGameServices& rScripts = OvGetScriptGameServices();
    if (bInstall)
        rScripts.m_pInteractables = this;
    else if (rScripts.m_pInteractables == this)
        rScripts.m_pInteractables = nullptr;
}

// Calls the screens even when no mode is on, so LeavePointerMode must accept a call without a
// matching EnterPointerMode.
int OvAdventureGame_InteractablesManager::Reset(OvMessage* pMessage)
{
    m_pScreens->LeavePointerMode();
    m_b2dMode = 0;
    m_bHighlight = 0;
    m_pScreens->ShowVehicleButtons(false);
    return OvManagerBase::Reset(pMessage);
}

void OvAdventureGame_InteractablesManager::Start2dMode()
{
    m_pScreens->EnterPointerMode();
    m_pScreens->ShowVehicleButtons(true);
    m_b2dMode = 1;
}

void OvAdventureGame_InteractablesManager::Stop2dMode()
{
    m_pScreens->LeavePointerMode();
    m_pScreens->ShowVehicleButtons(false);
    m_b2dMode = 0;
}

void OvAdventureGame_InteractablesManager::StopHighlight()
{
    m_bHighlight = 0;
    ForEachGameActor([this](OvSgActorNode* pActor) {
        if (!m_b2dMode && !HasFlags(pActor, ACTOR_ACTIVE))
            return;
        OvPtrArray& rObjects = pActor->m_FocusCandidates;
        OvPtrArray& rEntities = pActor->m_FocusCandidateRenderables;
        // Each pair is made the actor's focus in turn, the object and then its entity, so that
        // ClearFocusObject runs once for every candidate before the lists are emptied.
        for (uint32_t i = 0; i < rEntities.GetCount(); ++i)
        {
            pActor->SetFocusObject(static_cast<OvNodeBase*>(rObjects.Get(i)));
            OvActorAIManager::SetNode(pActor->m_pFocusRenderable, static_cast<OvNodeBase*>(rEntities.Get(i)));
            pActor->ClearFocusObject();
        }
        rObjects.m_uiCount = 0;
        rEntities.m_uiCount = 0;
    });
}

void OvAdventureGame_InteractablesManager::ForgetInteractable(OvSgInteractableNode* pObject)
{
    if (!pObject)
        return;
    ForEachGameActor([pObject](OvSgActorNode* pActor) {
        OvPtrArray& rObjects = pActor->m_FocusCandidates;
        OvPtrArray& rEntities = pActor->m_FocusCandidateRenderables;
        // Runs from the end so that a removal does not disturb the entries still to be visited.
        // Removing the same index from both lists keeps the pairs: with A, B, A, forgetting A
        // takes out index 2, then 0, and leaves B.
        for (uint32_t i = rObjects.GetCount(); i-- > 0;)
        {
            if (rObjects.Get(i) != static_cast<OvNodeBase*>(pObject))
                continue;
            rObjects.RemoveAt(i);
            rEntities.RemoveAt(i);
        }
    });
}

void OvAdventureGame_InteractablesManager::Update()
{
    ForEachGameActor([this](OvSgActorNode* pActor) { UpdateActor(pActor); });
}

void OvAdventureGame_InteractablesManager::UpdateActor(OvSgActorNode* pActor)
{
    const bool bAnyMode = m_b2dMode || m_bHighlight;
    // Pointer mode and highlight admit every actor; otherwise it must be enabled, updating,
    // rendering and in behaviour 0. An actor refused here keeps the lists of its last update,
    // because they are emptied only below.
    if (!bAnyMode && (!HasFlags(pActor, ACTOR_ACTIVE) || pActor->Current_Behaviour != 0))
        return;
    OvPtrArray& rObjects = pActor->m_FocusCandidates;
    OvPtrArray& rEntities = pActor->m_FocusCandidateRenderables;
    rObjects.m_uiCount = 0;
    rEntities.m_uiCount = 0;
    // Comes after the emptying, so that a frozen clock leaves no candidate to focus.
    if (OvPropClockFrozen())
        return;
    OvSgTransformNode* pTransform = pActor->GetTransformNode();
    if (!pTransform)
        return;
    const OvVector3 eye = EyePoint(pTransform);
    const OvVector3 cameraDirection = CameraDirection(eye);
    const OvMatrix44& rActorWorld = pTransform->WorldMatrix();
    for (OvSgNode* pNode = GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
    {
        auto* pObject = dynamic_cast<OvSgInteractableNode*>(pNode);
        OvSgEntityNode* pEntity = pObject ? pObject->GetEntity() : nullptr;
        if (!pEntity)
            continue;
        OvVector3 focus;
        if (!pObject->GetWorldFocusPoint(&focus, FrameBufferIndex.load()))
            continue;
        // The actor's own parent is left out, so an actor attached to an entity is not offered
        // that entity's interactable.
        if (!HasFlags(pEntity, Bnf_Enabled) || !HasFlags(pObject, OBJECT_ACTIVE) || pEntity == pActor->GetParent() ||
            !pObject->IsWithinFieldOfView(pTransform) || !pObject->IsWithinDistance(pTransform))
            continue;
        if (bAnyMode)
        {
            // Highlight takes precedence: with both modes on, objects away from the pointer are
            // listed too. Neither mode applies the climb and jump rule, the camera side or the
            // ancestor check below.
            if (!m_bHighlight && !pObject->IsUnderPointer())
                continue;
        }
        else
        {
            const uint32_t uiType = pObject->GetInteractType();
            // Climb and jump objects must lie on the positive side of row 2 of the actor's matrix.
            // With the actor at the origin and that row (0, 0, 1), a focus at (1, 0, 2) gives 2
            // and stays, one at (1, 0, -2) gives -2 and is skipped.
            if ((uiType == OV_INTERACT_CLIMB || uiType == OV_INTERACT_JUMP) &&
                !(rActorWorld.GetRow(2).Dot(focus - rActorWorld.GetTranslation()) > 0.0f))
                continue;
            // The focus must lie less than 90 degrees off the line from the camera through the
            // eye. With the camera at (0, 2, -5) and the eye at (0, 2, 0) the direction is (0, 0,
            // 1): a focus at (3, 2, 4) gives 0.8 and passes, one at (3, 2, -4) gives -0.8 and
            // fails.
            if (!(cameraDirection.Dot(EyeToFocus(eye, focus)) > 0.0f) || !AncestorsActive(pEntity))
                continue;
        }
        // Cast to OvNodeBase first, because StopHighlight and ForgetInteractable read the entries
        // back as that type, and a pointer to another base may have a different address.
        rObjects.Append(static_cast<OvNodeBase*>(pObject));
        rEntities.Append(static_cast<OvNodeBase*>(pEntity));
    }
}

// Names the first test that fails, but leaves out UpdateActor's modes, parent check, climb and
// jump rule and ancestor check, so an object that passes may still be no candidate. The eye and
// focus points are written before any test, which lets DebugRender draw a line for a failing
// object too. A null object or one without an entity counts as a disabled entity.
OvInteractTest OvAdventureGame_InteractablesManager::ClassifyForDebug(OvSgActorNode* pActor,
                                                                     OvSgInteractableNode* pObject, OvVector3* pEye,
                                                                     OvVector3* pFocus)
{
    OvSgTransformNode* pTransform = pActor ? pActor->GetTransformNode() : nullptr;
    OvSgEntityNode* pEntity = pObject ? pObject->GetEntity() : nullptr;
    OvVector3 eye = pTransform ? EyePoint(pTransform) : OvVector3();
    OvVector3 focus;
    const bool bFocus = pObject && pObject->GetWorldFocusPoint(&focus, FrameBufferIndex.load());
    if (pEye)
        *pEye = eye;
    if (pFocus)
        *pFocus = focus;
    if (!pEntity || !HasFlags(pEntity, Bnf_Enabled))
        return OvInteractTest_EntityDisabled;
    if (!HasFlags(pObject, OBJECT_ACTIVE))
        return OvInteractTest_ObjectInactive;
    if (!bFocus || !pObject->IsWithinFieldOfView(pTransform))
        return OvInteractTest_FieldOfView;
    if (!pObject->IsWithinDistance(pTransform))
        return OvInteractTest_Distance;
    if (!(CameraDirection(eye).Dot(EyeToFocus(eye, focus)) > 0.0f))
        return OvInteractTest_Camera;
    return OvInteractTest_Passed;
}

void OvAdventureGame_InteractablesManager::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug)
        return;
    // (alpha, red, green, blue) bytes of each test's colour.
    static const uint32_t s_auiColours[] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u,
                                            0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu};
    ForEachGameActor([&](OvSgActorNode* pActor) {
        if (!HasFlags(pActor, ACTOR_ACTIVE) || pActor->Current_Behaviour != 0 || !pActor->GetTransformNode())
            return;
        for (OvSgNode* pNode = GetFirstSgNode(); pNode; pNode = pNode->m_pNextInstance)
        {
            auto* pObject = dynamic_cast<OvSgInteractableNode*>(pNode);
            if (!pObject || !pObject->GetEntity())
                continue;
            OvVector3 eye;
            OvVector3 focus;
            const OvInteractTest eTest = ClassifyForDebug(pActor, pObject, &eye, &focus);
            // The test's value picks the colour, so the table must follow the order of
            // OvInteractTest and cover each value.
            pDebug->DrawLine(s_auiColours[eTest], OvVector4(eye.x, eye.y, eye.z, 1.0f),
                             OvVector4(focus.x, focus.y, focus.z, 1.0f), nullptr);
        }
    });
}
