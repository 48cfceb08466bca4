/*
 * Lets an actor interact with a level object: a definition node holds the shared settings and
 * message recipients, and an instance node below an entity tells whether an actor is near enough,
 * stands within the opening angle, or has its pointer on the object. PostReset finds the entity,
 * and Update keeps rebuilding the interaction frame from the entity's box, so the tests are as
 * fresh as the last rebuild. A missing entity or a matrix without an inverse reads as a failed
 * test. Update also runs the timed shrink that ScaleDownOff starts, which ends in a script
 * callback. Use and interact commands enter through HandleMessage and leave as event messages
 * built from instance and definition together.
 */
#include "game/OvSgInteractableNode.h"

#include <algorithm>
#include <cmath>

#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvBoundingBox.h"
#include "core/OvFrameBufferIndex.h"
#include "core/OvMessage.h"
#include "core/OvSgTransformNode.h"
#include "game/OvAdventureGame_InteractablesManager.h"
#include "game/OvSgPropNode.h"
#include "render/OvSgEntityNode.h"
#include "render/debug/OvDebugManager.h"
#include "script/OvSgLuaScriptNode.h"
#include "world/OvCameraManager.h"
#include "world/OvSgCameraNode.h"

namespace
{
const char g_acIcon[] = "Icons/OvAi.bmp";
// The order follows the OV_INTERACT values, because the names enter the drop-down in this order:
// "PICK UP" is entry 4, as is OV_INTERACT_PICK_UP. A new type needs its name at the matching
// position.
const char* const g_apcInteractTypes[] = {"NONE", "EXAMINE", "CLIMB", "PUSH",  "PICK UP",
                                          "JUMP", "TALK",    "USE",   "FACT",  "COLLECT"};
constexpr uint32_t KIND_DROP_DOWN = 0x705u;
constexpr uint32_t KIND_CHECK_BOX = 0x405u;

// Entries without storage, such as group headers and buttons, pass a null pField and get -1
// instead of 1 as the fourth argument. The returned attribute can be null as far as callers here
// are concerned, so they test it before adding enum names.
OvAttribute* Declare(OvAttribute* pRoot, const char* pcName, uint32_t uiKind, void* pField,
                     const OvAttributeAction* pAction = nullptr)
{
    return pRoot->AddAttribute(pcName, MakeAttributeType(uiKind), pField, pField ? 1 : -1, -1, 0xFFFFFFFFu, pAction);
}

void Group(OvAttribute* pRoot, const char* pcName)
{
    Declare(pRoot, pcName, ATTR_KIND_GROUP_HEADER, nullptr);
}

// The horizontal part of v, normalised when long enough.
OvVector3 Flat(const OvVector3& v)
{
    OvVector3 flat(v.x, 0.0f, v.z);
    const float fLength = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    // Scaling a nearly zero vector would only magnify rounding noise, so it is returned unscaled
    // and later dot products with it come out near 0. A normal case: (3, 7, 4) has horizontal
    // length 5 and gives (0.6, 0, 0.8).
    if (fLength > 1e-7f)
        flat = flat * (1.0f / fLength);
    return flat;
}
}  // namespace

// The record takes the address of the manager's static pointer, not its value, so it can be built
// before a manager exists.
OV_RTTI OvDefInteractableNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefInteractableNode", &OvDefNode::s_Rtti,
                                      OvMakeClassId("OIAD"), 0, 352,
                                      &OvAdventureGame_InteractablesManager::s_pInstance,
                                      &OvNewObject<OvDefInteractableNode>);
// The id "OIAS" is also what the editor buttons send and what HandleMessage compares with, so the
// three places must change together.
OV_RTTI OvSgInteractableNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgInteractableNode", &OvSgNode::s_Rtti,
                                     OvMakeClassId("OIAS"), 0, 512,
                                     &OvAdventureGame_InteractablesManager::s_pInstance,
                                     &OvNewObject<OvSgInteractableNode>);

float OvWrapInteractableFov(float fDegrees)
{
    // NaN fails both range comparisons below and would fall through unchanged, so it is caught
    // first.
    if (std::isnan(fDegrees))
        return 360.0f;
    if (fDegrees > 360.0f)
    {
        if (std::isinf(fDegrees))
            return 360.0f;
        // Steps of 360 stop at the first value not above 360: (0, 360].
        const float fRest = std::fmod(fDegrees, 360.0f);
        // A whole number of turns above 360 must stay a full circle and not collapse to a closed
        // one: 1080 leaves 0 and returns 360, while 725 returns 5.
        return fRest == 0.0f ? 360.0f : fRest;
    }
    if (fDegrees < 0.0f)
    {
        if (std::isinf(fDegrees))
            return 0.0f;
        // Steps of 360 stop at the first value not below 0: [0, 360).
        const float fRest = std::fmod(fDegrees, 360.0f);
        // Here a whole number of turns ends at 0 instead: -360 gives 0, and -400 leaves -40 and
        // gives 320. Returning the literal also turns the negative zero from fmod into a plain
        // one.
        return fRest == 0.0f ? 0.0f : fRest + 360.0f;
    }
    return fDegrees;
}

// --- Definition ---------------------------------------------------------------------------------

OvDefInteractableNode::OvDefInteractableNode()
{
    m_InteractMessage.SetLuaFunctionDefault(OV_EVENT_DEST_CHILDREN);
    m_UseMessage.SetLuaFunctionDefault(OV_EVENT_DEST_CHILDREN);
}

OvDefInteractableNode::~OvDefInteractableNode() = default;

void OvDefInteractableNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    // The icons belong to the shared class record, not to a node, and are set before the null test
    // so that a call without a root still supplies them.
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    if (!pRoot)
        return;
    Group(pRoot, "Interact HUD");
    if (OvAttribute* pType = Declare(pRoot, "Interact_Type", KIND_DROP_DOWN, &Interact_Type))
        for (const char* pcName : g_apcInteractTypes)
            pType->AddEnumName(pcName);
    DeclareDefEventMessage(pRoot, m_InteractMessage, "Interact", "Interact Message", false);
    DeclareDefEventMessage(pRoot, m_UseMessage, "Use", "Use Message", false);
    Group(pRoot, "Game_Highlight");
    Declare(pRoot, "HighlightColour", ATTR_TYPE_FRGBA, &HighlightColour);
    Group(pRoot, "SFX");
    Declare(pRoot, "OnlyGlowTopEntity", KIND_CHECK_BOX, &OnlyGlowTopEntity);
}

void OvDefInteractableNode::WriteAttributes(OvAttribute* pTree, int bStateOnly)
{
    // The names must be brought up to date before the base class writes the attributes, or the
    // saved tree would carry the old ones.
    m_InteractMessage.UpdateNames();
    m_UseMessage.UpdateNames();
    OvDefNode::WriteAttributes(pTree, bStateOnly);
}

void OvDefInteractableNode::ReadAttributes(OvAttribute* pTree)
{
    // The reverse order of writing: the base class has to load the names first, since the ids are
    // resolved from them.
    OvDefNode::ReadAttributes(pTree);
    m_InteractMessage.ResolveIds();
    m_UseMessage.ResolveIds();
}

void OvDefInteractableNode::FillEditorEnums()
{
    m_InteractMessage.FillEditorEnums(&s_Rtti.m_RootAttribute, "InteractMessage", "InteractMessageParam");
    m_UseMessage.FillEditorEnums(&s_Rtti.m_RootAttribute, "UseMessage", "UseMessageParam");
}

OvSgNode* OvDefInteractableNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent,
                                                int bWithChildren)
{
    auto* pInstance = dynamic_cast<OvSgInteractableNode*>(
        OvCreatePropInstance(this, OvSgInteractableNode::s_Rtti, uiId, pcName, pParent, bWithChildren));
    if (!pInstance)
        return nullptr;
    // The recipients come over after the instance has been built, so they land on top of the
    // "Interact" and "Use" texts its constructor set.
    pInstance->m_InteractMessage.CopyFromDef(m_InteractMessage);
    pInstance->m_UseMessage.CopyFromDef(m_UseMessage);
    pInstance->OnlyGlowTopEntity = OnlyGlowTopEntity;
    return pInstance;
}

// --- Instance -----------------------------------------------------------------------------------

OvSgInteractableNode::OvSgInteractableNode()
{
    m_InteractMessage.m_Text = "Interact";
    m_UseMessage.m_Text = "Use";
}

OvSgInteractableNode::~OvSgInteractableNode()
{
    // Done first, while the node is still whole, so that no candidate array keeps a pointer to it
    // once its members are being torn down.
    ForgetInCandidateLists();
    OvSetCountedLink(GlowShapeOverride, static_cast<OvNodeBase*>(nullptr));
    m_CallbackScript.Clear();
}

void OvSgInteractableNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = g_acIcon;
    s_Rtti.m_pcIcon2 = g_acIcon;
    if (!pRoot)
        return;
    Group(pRoot, "Interact Field Of View");
    Declare(pRoot, "FOV", ATTR_TYPE_F32, &FOV);
    Declare(pRoot, "FOV_angle", ATTR_TYPE_F32, &FOV_angle);
    Group(pRoot, "Interact distance");
    Declare(pRoot, "Distance", ATTR_TYPE_F32, &Distance);
    Declare(pRoot, "Height", ATTR_TYPE_F32, &Height);
    Group(pRoot, "Focus Offset");
    Declare(pRoot, "Translation", ATTR_TYPE_VECTOR3, &Translation);
    DeclareSgEventMessage(pRoot, m_InteractMessage, "Interact", "Interact Message");
    DeclareSgEventMessage(pRoot, m_UseMessage, "Use", "Use Message");
    // The buttons send this class's own commands; the class id rides in the parameter.
    auto button = [pRoot](const char* pcName, uint16_t uiCommand) {
        OvAttributeAction action;
        // The command id sits above a flag bit that is set here: use (0) packs to 1 and interact
        // (1) packs to 3. HandleMessage asks for both the flag and the id.
        action.SetPackedCodes(uint16_t((uiCommand << 1) | 1u), OV_MSG_KIND_COMMAND);
        action.m_uiWords[4] = uint32_t(OvMakeClassId("OIAS"));
        Declare(pRoot, pcName, ATTR_KIND_BUTTON, nullptr, &action);
    };
    button("Test use", OV_INTERACTABLE_CMD_USE);
    button("Test interact", OV_INTERACTABLE_CMD_INTERACT);
    Group(pRoot, "SFX");
    Declare(pRoot, "OnlyGlowTopEntity", KIND_CHECK_BOX, &OnlyGlowTopEntity);
    if (OvAttribute* pGlow = Declare(pRoot, "GlowShapeOverride", ATTR_TYPE_NODE_POINTER, &GlowShapeOverride))
        pGlow->AddEnumName("OvSgEntityNode");
    Declare(pRoot, "LookAtOffset", ATTR_TYPE_VECTOR3, &LookAtOffset);
}

void OvSgInteractableNode::ReadAttributes(OvAttribute* pTree)
{
    OvSgNode::ReadAttributes(pTree);
    // Older data saved the reach as 5.0; it means the default reach.
    if (Distance == 5.0f)
        Distance = -1.0f;
}

int OvSgInteractableNode::Reset(OvMessage* pMessage)
{
    // Zero means idle, so Update takes no further shrink step. The callback is cleared with it,
    // which keeps an interrupted shrink from firing later.
    m_fScaleDownTime = 0.0f;
    m_CallbackScript.Clear();
    return OvSgNode::Reset(pMessage);
}

void OvSgInteractableNode::PostReset()
{
    // The class search makes the static_cast valid. The result is a plain pointer without a
    // reference, which is why other methods reach it through GetEntity or HasFrame.
    m_pEntity = static_cast<OvSgEntityNode*>(OvSgNode::FindParentOfClass(this, &OvSgEntityNode::s_Rtti));
    UpdateInteractFrame();
}

void OvSgInteractableNode::OnRemovingFromTree()
{
    // The entity is kept: GetEntity follows it only while it is still above.
    ForgetInCandidateLists();
}

void OvSgInteractableNode::ForgetInCandidateLists()
{
    OvAdventureGame_InteractablesManager::ForgetInteractable(this);
}

void OvSgInteractableNode::OnAttributesChanged(int iReason)
{
    OvSgNode::OnAttributesChanged(iReason);
    FOV = OvWrapInteractableFov(FOV);
    UpdateInteractFrame();
}

const OvDefInteractableNode* OvSgInteractableNode::GetInteractableDef() const
{
    return dynamic_cast<const OvDefInteractableNode*>(GetDefinition());
}

uint32_t OvSgInteractableNode::GetInteractType() const
{
    const OvDefInteractableNode* pDef = GetInteractableDef();
    return pDef ? pDef->Interact_Type : OV_INTERACT_NONE;
}

OvSgEntityNode* OvSgInteractableNode::GetEntity() const
{
    // Compares addresses while climbing from the parent and does not dereference m_pEntity, so an
    // entity that has since been destroyed does no harm here. A null m_pEntity ends the loop at
    // once.
    for (const OvSgNode* pNode = GetParent(); pNode && m_pEntity; pNode = pNode->GetParent())
        if (pNode == m_pEntity)
            return m_pEntity;
    return nullptr;
}

OvSgNode* OvSgInteractableNode::GetGlowShapeOverride() const
{
    // The link is stored as a general node pointer; a target that is not a scene node comes back
    // as null, just like an unset link.
    return dynamic_cast<OvSgNode*>(GlowShapeOverride);
}

void OvSgInteractableNode::UpdateInteractFrame()
{
    OvSgEntityNode* pEntity = GetEntity();
    if (!pEntity)
        return;
    // Degrees to radians. At 0 the facing row is +Z (0, 0, 1); at 90 it is (1, 0, 0), the entity's
    // local +X.
    const float fAngle = FOV_angle * 0.017453292f;
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    OvBoundingBox box;
    pEntity->GetBoundingBox(box);
    // The box is in world space, so its centre has to go through the inverse world matrix before
    // it can serve as an entity-local origin.
    const OvVector3 centre = (box.vMin + box.vMax) * 0.5f;
    OvMatrix44 inverse;
    // On failure the rest of the frame is still written, but HasFrame then answers false and keeps
    // the tests from using it.
    m_bFrameValid = OvSgTransformNode::AffineInverse(pEntity->WorldMatrix(), inverse) != 0;
    // Translation is added after the inverse, so the offset turns and scales with the entity.
    OvVector3 origin = TransformPoint(centre, inverse) + Translation;
    origin.w = 1.0f;
    m_InteractFrame = OvMatrix44(OvVector3(c, 0.0f, -s), OvVector3(0.0f, 1.0f, 0.0f), OvVector3(s, 0.0f, c), origin);
    m_InteractFrame.m[3][3] = 1.0f;
}

bool OvSgInteractableNode::GetWorldFocusPoint(OvVector3* pPoint, uint32_t uiBuffer) const
{
    if (!HasFrame())
        return false;
    // The out pointer is optional; passing null just asks whether a focus point exists.
    if (pPoint)
        *pPoint = TransformPoint(m_InteractFrame.GetTranslation(), m_pEntity->GetWorldMatrix(uiBuffer));
    return true;
}

bool OvSgInteractableNode::IsWithinFieldOfView(OvSgTransformNode* pActor) const
{
    if (!pActor || !HasFrame())
        return false;
    const OvMatrix44& rWorld = m_pEntity->WorldMatrix();
    // Both directions are flattened, so height differences and a tilted entity do not widen or
    // narrow the angle; height is judged in IsWithinDistance.
    const OvVector3 facing = Flat(RotateVector(m_InteractFrame.GetRow(2), rWorld));
    OvVector3 focus;
    GetWorldFocusPoint(&focus, FrameBufferIndex.load());
    // An actor straight above or below the focus point gives a vector near zero, so the dot is
    // about 0 and the angle about 90 degrees. It passes when FOV is clearly above 180 and fails
    // when clearly below.
    const OvVector3 toActor = Flat(pActor->WorldMatrix().GetTranslation() - focus);
    // Rounding can push the dot of two unit vectors just past 1, where acos returns NaN and the
    // comparison below would reject an actor standing right in front.
    const float fDot = std::clamp(facing.x * toActor.x + facing.z * toActor.z, -1.0f, 1.0f);
    const float fAngle = std::acos(fDot) * 57.29578f;
    // FOV is the full opening, hence the half. With FOV 120 an actor 45 degrees off the axis
    // passes and one 90 degrees off fails.
    return fAngle <= 0.5f * FOV;
}

bool OvSgInteractableNode::IsWithinDistance(OvSgTransformNode* pActor) const
{
    if (!pActor || !HasFrame())
        return false;
    OvVector3 focus;
    GetWorldFocusPoint(&focus, FrameBufferIndex.load());
    // Squares are compared to avoid a root and a sign test. With the default height and reach, an
    // offset of (1.5, 1, 2) passes: 1 is within 4, and 2.25 + 4 = 6.25 equals 2.5 squared.
    const OvVector3 delta = pActor->WorldMatrix().GetTranslation() - focus;
    if (delta.y * delta.y > Height * Height)
        return false;
    const float fReach = Distance > 0.0f ? Distance : OV_INTERACTABLE_DEFAULT_REACH;
    return delta.x * delta.x + delta.z * delta.z <= fReach * fReach;
}

bool OvSgInteractableNode::IsUnderPointer() const
{
    if (!HasFrame())
        return false;
    OvCameraManager* pCameras = OvCameraManager::Get();
    // Needs an active camera, a manager and a known pointer position; lacking one of them counts
    // as not pointed at.
    auto* pCamera = dynamic_cast<OvSgCameraNode*>(pCameras ? pCameras->GetActiveTransformCamera() : nullptr);
    auto* pScreens = OvAdventureGame_InteractablesManager::Get();
    float fX = 0.0f;
    float fY = 0.0f;
    if (!pCamera || !pScreens || !pScreens->Screens().GetPointerPosition(&fX, &fY))
        return false;
    const OvMatrix44& rView = pCamera->WorldMatrix();
    const OvVector3 eye = rView.GetTranslation();
    const OvVector3 forward = rView.GetRow(2);
    OvBoundingBox box;
    m_pEntity->GetBoundingBox(box);
    OvVector3 corners[8];
    GetBoxCorners(box, corners);
    // Corners behind the camera project meaninglessly and are left out.
    float fMinX = INFINITY, fMinY = INFINITY, fMaxX = -INFINITY, fMaxY = -INFINITY;
    // Stays false when the whole box is behind the camera, in which case no rectangle exists to
    // test.
    bool bAny = false;
    for (const OvVector3& corner : corners)
    {
        // The sign of the distance along the camera's forward row separates front from back; a
        // corner exactly in the camera plane is dropped too.
        if ((corner - eye).Dot(forward) <= 0.0f)
            continue;
        const OvVector3 screen = pCamera->WorldToScreen(corner);
        fMinX = std::min(fMinX, screen.x);
        fMinY = std::min(fMinY, screen.y);
        fMaxX = std::max(fMaxX, screen.x);
        fMaxY = std::max(fMaxY, screen.y);
        bAny = true;
    }
    return bAny && fMinX < fX && fX < fMaxX && fMinY < fY && fY < fMaxY;
}

void OvSgInteractableNode::Update()
{
    OvSgEntityNode* pEntity = GetEntity();
    // The entity may have moved or changed its box since the last step, so the frame is refreshed
    // even when no shrink is running.
    if (pEntity)
        UpdateInteractFrame();
    if (m_fScaleDownTime == 0.0f || !pEntity)
        return;
    OvMatrix44& rLocal = *pEntity->GetLocalMatrixForWrite();
    m_fScaleDownTime -= OvPropFrameDelta();
    // Past the end, the full-size matrix goes back in the same step that clears the entity's
    // active-render flag, so the entity is not left at zero scale for when it is shown again. The
    // time is zeroed before the callback, so IsShrinking is already false inside the script.
    if (m_fScaleDownTime < 0.0f)
    {
        m_fScaleDownTime = 0.0f;
        rLocal = m_ScaleDownSavedMatrix;
        pEntity->m_uiBaseFlags &= ~Bnf_ActiveRender;
        FireCallback();
        return;
    }
    const float t = m_fScaleDownTime;
    // Eases the scale from 1 to 0 as t runs from 0.5 down to 0. At t = 0.5 the sine is 0 and r is
    // 1; at t = 0.25 it is about -0.707 and r is about 0.293.
    const float r = 1.0f + std::sin((1.0f - 2.0f * t) * -1.5707964f);
    // Starts again from the saved matrix in each step; scaling the current one would compound the
    // factors.
    rLocal = m_ScaleDownSavedMatrix;
    for (int iRow = 0; iRow < 3; ++iRow)
        for (int iColumn = 0; iColumn < 3; ++iColumn)
            rLocal.m[iRow][iColumn] *= r;
    const OvVector3 saved = m_ScaleDownSavedMatrix.GetTranslation();
    // The position uses the same curve as the size: at r = 0.293 the entity has covered about 71
    // percent of the way to the target.
    rLocal.SetTranslation(saved + (m_vScaleDownTarget - saved) * (1.0f - r));
}

void OvSgInteractableNode::ScaleDownOff(OvSgTransformNode* pTarget)
{
    // Without an entity there is nothing to shrink.
    OvSgEntityNode* pEntity = GetEntity();
    if (!pEntity || !pTarget)
        return;
    // The target is converted once, at the start, so the entity heads for where the target stood
    // then and does not follow it afterwards.
    OvMatrix44 target = pTarget->WorldMatrix();
    pEntity->WorldToLocalMatrix(target);
    m_vScaleDownTarget = target.GetTranslation();
    m_vScaleDownTarget.w = 0.0f;
    m_fScaleDownTime = OV_INTERACTABLE_SHRINK_SECONDS;
    if (const OvMatrix44* pLocal = pEntity->GetLocalMatrix())
        m_ScaleDownSavedMatrix = *pLocal;
}

void OvSgInteractableNode::SetCallback(OvSgLuaScriptNode* pScript, const char* pcFunction)
{
    m_CallbackScript.Set(pScript);
    m_CallbackFunction = OvString(pcFunction ? pcFunction : "");
}

void OvSgInteractableNode::FireCallback()
{
    OvFirePropCallback(m_CallbackScript, m_CallbackFunction);
}

// The two member pointers let both messages share one path. They must name the same message on
// both sides, since the instance part and the definition part are sent as a pair. Without a
// definition nothing is sent.
void OvSgInteractableNode::SendMessagePart(OvSgEventMessage OvSgInteractableNode::*pInstancePart,
                                           OvDefEventMessage OvDefInteractableNode::*pDefPart)
{
    const OvDefInteractableNode* pDef = GetInteractableDef();
    if (!pDef)
        return;
    // A receiving script may drop the last other reference to this node.
    AddRef();
    SendEventMessage(this->*pInstancePart, pDef->*pDefPart, this, nullptr);
    OvNodeBase::Release(this);
}

void OvSgInteractableNode::SendInteractMessage()
{
    SendMessagePart(&OvSgInteractableNode::m_InteractMessage, &OvDefInteractableNode::m_InteractMessage);
}

void OvSgInteractableNode::SendUseMessage()
{
    SendMessagePart(&OvSgInteractableNode::m_UseMessage, &OvDefInteractableNode::m_UseMessage);
}

void OvSgInteractableNode::HandleMessage(OvMessage* pMessage)
{
    // Matches what the "Test use" and "Test interact" buttons build: a flagged command with this
    // class's id, and no handler set. Other command ids, even with the right class id, go on to
    // the scene node.
    if (pMessage && !pMessage->m_pHandler && pMessage->m_uiKind == OV_MSG_KIND_COMMAND && pMessage->GetFlag() &&
        pMessage->m_uiParam == uint32_t(OvMakeClassId("OIAS")))
    {
        const uint16_t uiCommand = pMessage->GetId();
        if (uiCommand == OV_INTERACTABLE_CMD_USE || uiCommand == OV_INTERACTABLE_CMD_INTERACT)
        {
            // A command that arrives while the clock is frozen is swallowed: it is neither sent
            // later nor passed to the base class.
            if (OvPropClockFrozen())
                return;
            if (uiCommand == OV_INTERACTABLE_CMD_USE)
                SendUseMessage();
            else
                SendInteractMessage();
            return;
        }
    }
    OvSgNode::HandleMessage(pMessage);
}

void OvSgInteractableNode::DebugRender()
{
    OvDebugManager* pDebug = OvDebugManager::Get();
    if (!pDebug || !HasFrame())
        return;
    const float fRadius = Distance >= 0.0f ? Distance : OV_INTERACTABLE_DEFAULT_REACH;
    // Local frame first, then the entity's world matrix, in the row-vector order in which
    // translation sits in row 3.
    const OvMatrix44 frame = m_InteractFrame * m_pEntity->WorldMatrix();
    // Roughly one segment per 10 degrees, plus one so that a closed angle still has a segment: FOV
    // 360 gives 37 and FOV 0 gives 1.
    const uint32_t uiSegments = std::min(360u, uint32_t(std::fabs(FOV) * 0.1f + 1.0f));
    // The arc spans half of FOV to either side of the facing axis, the same limits
    // IsWithinFieldOfView applies.
    pDebug->DrawSolidArc(nullptr, frame, 0xFF0000FFu, 0.0f, fRadius, fRadius, 0.03f, 0.03f, uiSegments, 2, 0,
                         nullptr, 0, -0.5f * FOV, 0.5f * FOV);
    const OvVector3 origin = frame.GetTranslation();
    pDebug->DrawLine(0xFFFFFFFFu, OvVector4(origin.x, origin.y - Height, origin.z, 1.0f),
                     OvVector4(origin.x, origin.y + Height, origin.z, 1.0f), nullptr);
    pDebug->DrawCircle(0x80FFFFFFu, OvVector4(origin.x, origin.y, origin.z, 1.0f), fRadius, 32, 0, 2);
    OvBoundingBox box;
    m_pEntity->GetBoundingBox(box);
    DrawDebugBox(box, 0xFFFF0000u, 1.0f);
}
