#pragma once
// OvVParticleManager ('OPVM', priority -920): the manager of every class of the
// vector particles (systems, emitters, forces, styles). Beyond the two node
// lists every manager keeps, it holds what the whole V-particle system shares:
// 128 random floats and 128 random words behind one draw cursor, refilled from
// the engine generator at most once a frame; the spawn multiplier
// "GlobalSpawnMul" that the graphics quality sets; the list of every type
// container bound to a system; and the two default particle materials.
//
// Ownership: the class record owns the singleton (s_pInstance, the manager slot
// of every V-particle record). The container list holds plain pointers: a
// container enters it in Attach and leaves it in Detach, the manager never
// deletes one. The two materials are counted and released by the destructor.
// Thread: main thread only; the cursor is a plain word.
// Errors: nothing is reported; a missing dot texture leaves the materials'
// stage 0 empty.
#include <cstdint>

#include "core/OvManagerBase.h"

class OvDefMaterialNode;
class OvWindowManagerBase;
class OvVParticleFrameHooks;
class OvVParticleTypeContainerBase;

inline constexpr int32_t OV_VPARTICLE_MANAGER_PRIORITY = -920;
inline constexpr uint32_t OV_VPARTICLE_RANDOM_COUNT = 128;
inline constexpr uint32_t OV_VPARTICLE_RANDOM_MASK = OV_VPARTICLE_RANDOM_COUNT - 1;
inline constexpr const char* OV_VPARTICLE_SYSTEM_ICON = "Icons/OvVParticleSystem.bmp";
inline constexpr const char* OV_VPARTICLE_DOT_TEXTURE = "Ov_SfxDefaultTexture_Dot";
inline constexpr const char* OV_VPARTICLE_DEFAULT_2D_NAME = "OvVParticleManager_Default2D";
inline constexpr const char* OV_VPARTICLE_DEFAULT_3D_NAME = "m_pDefaultParticleMaterial3D";
// "BlendFunc" of both defaults: "Add (SrcModPlusDst)".
inline constexpr uint32_t OV_VPARTICLE_DEFAULT_BLEND = 3;
// "ParticleType" values of the material.
inline constexpr uint32_t OV_PARTICLE_TYPE_OFF = 0;
inline constexpr uint32_t OV_PARTICLE_TYPE_FACE_CAM = 1;

// The window manager that runs the frames: the application's, else the class's.
OvWindowManagerBase* OvVParticleWindowManager();

// The opening of a V-particle class's DeclareAttributes: for the class's own
// record (pActual, the node's record, is the class's) both icon fields get the
// icon. True when the class's attributes are then to be declared (its own
// record, and a root to declare into).
bool OvDeclareVParticleClass(OV_RTTI& rClass, const OV_RTTI* pActual, const OvAttribute* pRoot, const char* pcIcon);

// The float a random word gives: its top 23 bits as the mantissa of a number in
// [1, 2), minus 1.
float OvVParticleWordToFloat(uint32_t uiWord);

class OvVParticleManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    // The manager slot of every V-particle class record.
    static OvNodeBase* s_pInstance;
    static OvVParticleManager* Get();

    OvVParticleManager();
    // Withdraws "GlobalSpawnMul" from the graphics settings, releases the 3D and
    // then the 2D material and frees the container list's storage.
    ~OvVParticleManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvVParticleManager* CreateNew() override { return new OvVParticleManager; }

    // Icons, editor word 1, category "Sfx" and "GlobalSpawnMul" (0 to 1, not saved).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Refills both random tables once more than 128 draws were made since the
    // last refill (the cursor starts at 129, so the first update fills them).
    // Takes over the window manager's end of frame when it was not there at Open.
    void Update() override;
    // Joins the application's update list, registers "GlobalSpawnMul" with the
    // graphics settings, which write the level in force into it, and chains its
    // frame hooks in front of the window manager's. Always 1.
    int Open() override;
    // Gives the window manager its previous hooks back, then the base's.
    void Close() override;
    // The end of the frame: every listed container enables its batch entities.
    void EndFrame() override;
    // Chains the frame hooks in front of the window manager's (once), or takes
    // them out again when they are still in front.
    void InstallFrameHooks();
    void RemoveFrameHooks();
    // The end of start-up: builds the two default materials.
    void PostOpen() override { CreateDefaults(); }
    void CreateDefaults();

    // A draw reads entry cursor modulo 128 and advances the one shared cursor.
    float DrawFloat() { return m_afRandomFloat[m_uiRandomIndex++ & OV_VPARTICLE_RANDOM_MASK]; }
    uint32_t DrawWord() { return m_auiRandomWord[m_uiRandomIndex++ & OV_VPARTICLE_RANDOM_MASK]; }

    // Containers bound to a system enter and leave the list (Attach, Detach).
    void AddTypeContainer(OvVParticleTypeContainerBase* pContainer);
    // The first occurrence leaves (the last entry moves into its place).
    void RemoveTypeContainer(OvVParticleTypeContainerBase* pContainer);

    // --- Fields, in order -------------------------------------------------------------
    float GlobalSpawnMul = 1.0f;   // factor on every V-particle emitter's spawn rate
    float m_afRandomFloat[OV_VPARTICLE_RANDOM_COUNT] = {};   // in [0, 1)
    uint32_t m_auiRandomWord[OV_VPARTICLE_RANDOM_COUNT] = {};
    // Draws since the last refill; never wrapped by the consumers.
    uint32_t m_uiRandomIndex = OV_VPARTICLE_RANDOM_COUNT + 1;
    OvPtrArray m_TypeContainers;   // OvVParticleTypeContainerBase*, not counted
    OvDefMaterialNode* m_pDefaultParticleMaterial2D = nullptr;   // counted
    OvDefMaterialNode* m_pDefaultParticleMaterial3D = nullptr;   // counted
    OvVParticleFrameHooks* m_pFrameHooks = nullptr;   // owned

private:
    OvDefMaterialNode* MakeDefaultMaterial(OvNodeBase* pDotTexture, uint32_t uiParticleType, const char* pcName);
};
