#pragma once
// OvSgUmbrelDeathLightNode ('OPU1'): a light that follows the player. Each frame
// it sits Height_From_Actor above the player's position node, pulled
// To_Camera_Distance towards the default window's camera, and its intensity
// multiplier blends (ease-out sine over Light_Change_Time) towards a target set by
// the foes' alert: 0 when calm, the warning multiplier at level 1, the danger or
// (while a foe attacks) attack multiplier at level 2 or once an ally was killed by
// the Umbrel. A flicker of +-Oscillate_Percent rides on it. The multipliers are
// negative by default, so an alarmed light takes light away. It ends in the plain
// light update, which colours it from its definition and registers it.
// OvDefUmbrelDeathLightNode ('OPU0'): its definition, a light definition.
//
// Both classes belong to the adventure-game manager, which switches the light on
// and off by alert (UpdateDangerLights) and reads its current level back.
// Ownership: counted nodes. Thread: main thread. Errors: none; without a player
// or a camera the light keeps its place.
#include <cstdint>

#include "game/OvAdventureGameScreens.h"
#include "render/light/OvDefLightNode.h"
#include "render/light/OvSgLightNode.h"

class OvDefUmbrelDeathLightNode : public OvDefLightNode
{
    OV_DECLARE_NODE_CLASS(OvDefUmbrelDeathLightNode)

public:
    // The class icon only.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // The instance by class name, attached without child definitions; neither
    // placed nor coloured here (the update colours it every frame).
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgUmbrelDeathLightNode : public OvSgLightNode, public OvDeathLightLevel
{
    OV_DECLARE_NODE_CLASS(OvSgUmbrelDeathLightNode)

public:
    OvSgUmbrelDeathLightNode();
    // The eight attributes below, in order; Light_Change_Time limited to 0.01 .. 100.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Multiplier, blend timer, targets and phase to 0; then the transform's reset.
    int Reset(OvMessage* pMessage) override;
    // PlaceLight, UpdateThreatIntensity, the flicker, then the plain light update.
    void Update() override;

    // Above the player, towards the camera, written in the parent's space.
    void PlaceLight();
    // The target from the foes and the blend towards it.
    void UpdateThreatIntensity();

    // 0 while the multiplier is exactly 0 (dark), else 1: a light still fading
    // out stays switched on.
    uint32_t GetCurrentLevel() const override { return m_fIntensityMultiplier == 0.0f ? 0u : 1u; }

    // --- Fields, in the engine's order -------------------------------------------
    float m_fLightChangeTime = 0.25f;              // seconds of a blend
    float m_fWarningIntensityMultiplier = -1.0f;   // alert level 1
    float m_fDangerIntensityMultiplier = -2.0f;    // alert level 2, no foe attacking
    float m_fAttackIntensityMultiplier = -10.0f;   // alert level 2, a foe attacking
    float m_fHeightFromActor = 0.5f;               // metres
    float m_fToCameraDistance = 0.5f;              // metres
    float m_fOscillatePercent = 0.05f;             // relative flicker amplitude
    float m_fOscillateTime = 0.5f;                 // seconds per flicker cycle
    float m_fBlendTimer = 0.0f;                    // seconds since the target changed
    float m_fPreviousTarget = 0.0f;
    float m_fCurrentTarget = 0.0f;
    float m_fPhase = 0.0f;                         // radians, 0 .. 2 pi
};
