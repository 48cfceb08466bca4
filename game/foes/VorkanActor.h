#pragma once
// The Vorkan: the foe that glides on a base, turns its dome (head) and torso
// apart, aims a gun arm and fires laser bolts. Its foe part's focus yaw is the
// dome angle and its aim yaw the torso angle; the late update writes both into
// the rig's per-joint adjustment matrices (head and neck joints).
//   Starwake_DefVorkanActorNode ('VKDD'): the definition; looks up the colour
//     materials "OvMaterial_Uid_Vorkan_<Body|Part>_<colour>" by name and holds them.
//   Starwake_SgVorkanActorNode ('VKDS'): the actor with its foe part, the nine
//     movement sounds beside it (move, dome and torso groups of start, loop and
//     stop), the gun joint "OV_ENTITY_exterminator", "Random_Fire" and the colour
//     variant ("VorkanColour": "Red", "Orange", "Blue", "White") it applies to
//     its entities as an appended material-override set.
// The behaviours it registers are in VorkanActorBehaviours.h.
//
// Ownership: counted scene and definition nodes. The definition holds counted
// references on its eight colour materials, the instance on its nine sounds;
// the appended override sets belong to the entities (their records hold the
// materials counted). Thread: main thread. Errors: none; missing sounds,
// joints or materials leave their feature out.
#include <cstdint>
#include <vector>

#include "actor/OvDefActorNode.h"
#include "actor/OvSgActorNode.h"
#include "game/foes/FoeKindNode.h"

class OvSgAnimatorNode;

inline constexpr uint32_t VORKAN_COLOUR_COUNT = 4;
// The colour list's entries, in attribute order.
extern const char* const g_apcVorkanColours[VORKAN_COLOUR_COUNT];

class Starwake_DefVorkanActorNode : public OvDefActorNode
{
    OV_DECLARE_NODE_CLASS(Starwake_DefVorkanActorNode)

public:
    // A Vorkan is bigger than a person: the camera fades it from further out.
    Starwake_DefVorkanActorNode();
    ~Starwake_DefVorkanActorNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override {}
    int CreateRuntimeData() override { return 1; }
    // The definition's release, then the colour materials.
    void DeleteRuntimeData() override;
    // The colour materials looked up again; reset pending; 1.
    int Reset(OvMessage* pMessage) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    // Looks the eight colour materials up by name unless one was found before;
    // 1 when any is held.
    uint32_t LoadColourMaterials();
    // The material of the colour (0..3) and part (0 "Body", 1 "Part"), or null.
    OvNodeBase* GetColourMaterial(uint32_t uiColour, uint32_t uiPart) const
    {
        return uiColour < VORKAN_COLOUR_COUNT && uiPart < 2 ? m_apColourMaterials[uiColour][uiPart] : nullptr;
    }
    void ReleaseColourMaterials();

    OvNodeBase* m_apColourMaterials[VORKAN_COLOUR_COUNT][2] = {};   // counted
    uint32_t m_bColourMaterialsFound = 0;
};

class Starwake_SgVorkanActorNode : public FoeKindNode
{
    OV_DECLARE_NODE_CLASS(Starwake_SgVorkanActorNode)

public:
    Starwake_SgVorkanActorNode();
    ~Starwake_SgVorkanActorNode() override;

    // The foe-part settings, "Random_Fire", the patrol-spline pair and "VorkanColour".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // DEFAULT, GUARD, PATROL, PURSUE, ATTACK.
    void RegisterKindStates() override;
    int CreateRuntimeData() override { return Init(); }
    // The kind's states, the actor's Init; never turns on the spot. 1.
    int Init();
    // Sounds stopped, the actor's and the foe part's reset, sound states and
    // Random_Fire cleared, the colour variant applied, the rig's channel
    // matrices cleared. 1.
    int Reset(OvMessage* pMessage) override;
    // The actor's link, the foe part (bolts follow the muzzle), the sounds, the
    // colour variant on entities the link listed, and the gun joint.
    void PostReset() override;
    // Late-update entry, foe part, loop sounds and facing the aim target, the
    // actor, then the attack on a climbing player.
    void Update() override;
    // The foe part's look, then dome and torso into the head and neck joints.
    void LateUpdate() override;

    // The transform node moved faster than 0.01 m/s between the two frame buffers.
    bool IsMovingThisFrame();
    // One group's start / loop / stop sounds by the on flag and the state word.
    void UpdateLoopSound(OvSgNode* pStart, OvSgNode* pLoop, OvSgNode* pStop, bool bOn, uint32_t& ruiState);
    // The actor's entities draw the current colour's materials (the model's
    // own for "Red").
    void ApplyColourVariant();
    // A Vorkan never fades: its visibility stays as it is.
    void SetVisibility(float fOpacity) override {}

    // Sounds in declared order: move, dome, torso; start, loop, stop.
    enum : uint32_t
    {
        SOUND_MOVE = 0,
        SOUND_DOME = 3,
        SOUND_TORSO = 6,
        SOUND_COUNT = 9,
    };
    OvSgNode* m_apSounds[SOUND_COUNT] = {};   // counted
    uint32_t m_auiSoundPlaying[3] = {};       // move, dome, torso: 1 while the loop should play
    int32_t m_iGunJoint = -1;                 // "OV_ENTITY_exterminator", -1 none
    uint32_t Random_Fire = 0;
    uint32_t VorkanColour = 0;                // index into g_apcVorkanColours
    // Per entry of m_Entities, the override set this node appended to it (0 none yet).
    std::vector<uint32_t> m_EntityOverrideSets;

private:
    void FaceAimTarget();
    void AttackClimbingPlayer();
};
