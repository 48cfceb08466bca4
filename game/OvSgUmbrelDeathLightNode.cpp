/*
 * Drives a light that hangs between the player's actor and the active camera and brightens with
 * the threat from foes. Each Update first places the light, then sets the intensity by blending
 * towards a target chosen from the game manager's alert state, then lays a sine flicker over it,
 * and last runs the base light's update. The blend must come before the flicker, because it
 * assigns the intensity afresh and so keeps the flicker from building up over frames.
 */
#include "game/OvSgUmbrelDeathLightNode.h"

#include <cmath>
#include <cstring>

#include "actor/OvActorIds.h"
#include "actor/OvSgActorNode.h"
#include "core/OV_RTTI.h"
#include "core/OvAttribute.h"
#include "core/OvString.h"
#include "game/OvAdventureGameManager.h"
#include "platform/OvPlayerInputOptions.h"
#include "render/gl/OvSgWindowNodeBase.h"
#include "render/gl/OvWindowManagerBase.h"
#include "runtime/OvApp.h"
#include "runtime/OvClockManager.h"
#include "world/OvSgCameraNode.h"

OV_RTTI OvDefUmbrelDeathLightNode::s_Rtti(OV_CLASS_KIND_NODE, "OvDefUmbrelDeathLightNode", &OvDefLightNode::s_Rtti,
                                          OvMakeClassId("OPU0"), 0, sizeof(OvDefUmbrelDeathLightNode),
                                          &g_pAdventureGameManagerSlot, &OvNewObject<OvDefUmbrelDeathLightNode>);
OV_RTTI OvSgUmbrelDeathLightNode::s_Rtti(OV_CLASS_KIND_NODE, "OvSgUmbrelDeathLightNode", &OvSgLightNode::s_Rtti,
                                         OvMakeClassId("OPU1"), 0, sizeof(OvSgUmbrelDeathLightNode),
                                         &g_pAdventureGameManagerSlot, &OvNewObject<OvSgUmbrelDeathLightNode>);

namespace
{
constexpr float kTwoPi = 6.2831855f;
// Shortest period or blend the light divides by: saved data and the flicker's
// attribute have no lower bound of their own.
constexpr float kShortestTime = 0.01f;

// Attribute limits are handed over as raw 32-bit words. Copying the bytes keeps the float's bit
// pattern, so 1.0f gives 0x3F800000, where a cast would give 1.
uint32_t FloatBits(float f)
{
    uint32_t ui;
    std::memcpy(&ui, &f, sizeof(ui));
    return ui;
}

// Without a clock the step is 0, so the blend and the flicker stand still.
float FrameStep()
{
    const OvClockManager* pClock = OvClockManager::Get();
    return pClock ? pClock->m_fFrameTime : 0.0f;
}
}  // namespace

// --- OvDefUmbrelDeathLightNode -------------------------------------------------------------

void OvDefUmbrelDeathLightNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_LIGHT_ICON;
    s_Rtti.m_pcIcon2 = OV_LIGHT_ICON;
}

OvSgNode* OvDefUmbrelDeathLightNode::CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int)
{
    OvSgUmbrelDeathLightNode* pLight = nullptr;
    if (OvApp* pApp = OvGetApp())
    {
        OvNodeBase* pNode = pApp->CreateNodeByClassName(OvString("OvSgUmbrelDeathLightNode"), 0);
        pLight = dynamic_cast<OvSgUmbrelDeathLightNode*>(pNode);
        // A node of another class is given back here, and the fallback below then builds the right
        // one.
        if (!pLight)
            OvNodeBase::Release(pNode);
    }
    if (!pLight)
    {
        pLight = new OvSgUmbrelDeathLightNode;
        // Only the directly built node is counted here; one created through the app is taken to
        // carry its reference already.
        pLight->AddRef();
    }
    // Passes 0 for the children, whatever the caller asked for.
    Instantiate(pLight, uiId, pcName, pParent, 0, 1);
    return pLight;
}

// --- OvSgUmbrelDeathLightNode --------------------------------------------------------------

OvSgUmbrelDeathLightNode::OvSgUmbrelDeathLightNode()
{
    m_fIntensityMultiplier = 0.0f;
}

void OvSgUmbrelDeathLightNode::DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu)
{
    s_Rtti.m_pcIcon = OV_LIGHT_ICON;
    s_Rtti.m_pcIcon2 = OV_LIGHT_ICON;
    // The attributes are added only when the object's class is exactly this one; the icons above
    // are set in either case.
    if (!pRoot || GetRtti() != &s_Rtti)
        return;
    OvAttributeType changeTime = MakeAttributeType(7u);
    changeTime.m_fStep = 0.0f;
    changeTime.m_fCoarseStep = 0.0f;
    changeTime.m_Min = FloatBits(0.01f);
    changeTime.m_Max = FloatBits(100.0f);
    const OvAttributeType type = MakeAttributeType(7u);
    pRoot->AddAttribute("Light_Change_Time", changeTime, &m_fLightChangeTime);
    pRoot->AddAttribute("Warning_Intensity_Multiplier", type, &m_fWarningIntensityMultiplier);
    pRoot->AddAttribute("Danger_Intensity_Multiplier", type, &m_fDangerIntensityMultiplier);
    pRoot->AddAttribute("Attack_Intensity_Multiplier", type, &m_fAttackIntensityMultiplier);
    pRoot->AddAttribute("Height_From_Actor", type, &m_fHeightFromActor);
    pRoot->AddAttribute("To_Camera_Distance", type, &m_fToCameraDistance);
    pRoot->AddAttribute("Oscillate_Percent", type, &m_fOscillatePercent);
    pRoot->AddAttribute("Oscillate_Time", type, &m_fOscillateTime);
}

int OvSgUmbrelDeathLightNode::Reset(OvMessage* pMessage)
{
    // With both targets and the intensity at 0 the light starts dark, and the first non-zero
    // target starts a full blend from 0.
    m_fIntensityMultiplier = 0.0f;
    m_fBlendTimer = 0.0f;
    m_fPreviousTarget = 0.0f;
    m_fCurrentTarget = 0.0f;
    m_fPhase = 0.0f;
    return OvSgTransformNode::Reset(pMessage);
}

void OvSgUmbrelDeathLightNode::Update()
{
    PlaceLight();
    UpdateThreatIntensity();
    // One full turn takes m_fOscillateTime: with a period of 2 and a frame step of 0.02 the phase
    // grows by about 0.063 radians.
    m_fPhase += (kTwoPi / std::fmax(m_fOscillateTime, kShortestTime)) * FrameStep();
    if (m_fPhase > kTwoPi)
        m_fPhase -= kTwoPi;
    // Scales the intensity by 1 + sin(phase) * m_fOscillatePercent. The percent is a fraction: at
    // 0.1 an intensity of 2 swings between 1.8 and 2.2, and a dark light stays dark.
    m_fIntensityMultiplier += std::sin(m_fPhase) * m_fIntensityMultiplier * m_fOscillatePercent;
    OvSgLightNode::Update();
}

void OvSgUmbrelDeathLightNode::PlaceLight()
{
    OvWindowManagerBase* pWindows = OvWindowManagerBase::Get();
    OvSgWindowNodeBase* pWindow = pWindows ? pWindows->GetDefaultWindow() : nullptr;
    OvSgCameraNode* pCamera = pWindow ? pWindow->GetActiveCamera() : nullptr;
    OvAdventureGameManager* pGame = OvAdventureGameManager::Get();
    OvSgActorNode* pActor = pGame ? pGame->GetPlayerActorNode() : nullptr;
    OvSgTransformNode* pPosition = pActor ? pActor->GetTransformNode() : nullptr;
    // Without a camera or an actor transform the light keeps its last placement.
    if (!pCamera || !pPosition)
        return;
    OvMatrix44& rLocal = *GetLocalMatrixForWrite();
    rLocal = OvMatrix44::Identity;
    const OvVector3 p = pPosition->GetWorldPosition();
    const OvVector3 c = pCamera->GetWorldPosition();
    const OvVector3 base(p.x, p.y + m_fHeightFromActor, p.z);
    OvVector3 v(c.x - base.x, c.y - base.y, c.z - base.z);
    const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // When the camera sits on the raised point there is no direction to normalise; skipping the
    // division avoids dividing by zero and leaves the light practically at that point.
    if (fLength > 1.1920929e-7f)
        v = OvVector3(v.x / fLength, v.y / fLength, v.z / fLength);
    // Moves from the raised point towards the camera: from (0, 2, 0) with the camera at (0, 2, 10)
    // and a distance of 3, the light lands at (0, 2, 3).
    rLocal.SetTranslation(OvVector3(base.x + m_fToCameraDistance * v.x, base.y + m_fToCameraDistance * v.y,
                                    base.z + m_fToCameraDistance * v.z));
    // Until this call rLocal holds a world-space placement, since both positions above are world
    // positions.
    WorldToLocalMatrix(rLocal);
}

void OvSgUmbrelDeathLightNode::UpdateThreatIntensity()
{
    float fTarget = 0.0f;
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
    {
        const bool bAllyKilled = pGame->IsAnyAllyKilledByUmbrel();
        // A killed ally counts as level 2 whatever the foes' own alert level is. Level 0, a level
        // above 2 or a missing manager leaves the target at 0, which fades the light out.
        const uint32_t uiLevel = bAllyKilled ? 2u : pGame->GetHighestFoeAlertLevel();
        if (uiLevel == 1)
            fTarget = m_fWarningIntensityMultiplier;
        else if (uiLevel == 2)
            fTarget = pGame->IsAnyFoeInBehaviour(OV_ACTOR_BEHAVIOUR_ATTACK) ? m_fAttackIntensityMultiplier
                                                                            : m_fDangerIntensityMultiplier;
    }
    // The exact float comparison works because targets are copied, not computed; editing the
    // multiplier in use also counts as a change and restarts the blend.
    if (fTarget != m_fCurrentTarget)
    {
        m_fBlendTimer = 0.0f;
        m_fPreviousTarget = m_fCurrentTarget;
        m_fCurrentTarget = fTarget;
    }
    m_fBlendTimer += FrameStep();
    const float fChangeTime = std::fmax(m_fLightChangeTime, kShortestTime);
    // The blend follows a quarter sine, fast at first and slow at the end: going from 0 to 4, half
    // the change time gives 4 * 0.707, about 2.83. At the full time the sine reaches 1, so
    // switching to the plain target makes no jump.
    if (m_fBlendTimer > fChangeTime)
        m_fIntensityMultiplier = m_fCurrentTarget;
    else
        m_fIntensityMultiplier = m_fPreviousTarget + (m_fCurrentTarget - m_fPreviousTarget) *
                                                         std::sin(m_fBlendTimer / fChangeTime * 1.5707964f);
}
