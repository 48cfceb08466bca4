#pragma once
// OvSgSceneNode: the root of a tree of scene-graph nodes that is updated and
// drawn. It carries the fog and atmospheric-scattering settings of everything
// drawn inside it, gathers the lights and projectors of its tree during its
// update, makes them active while its tree is drawn, and calls the scene update
// of its clients every frame.
//
// Ownership: reference counted like every instance; the scene graph manager
// lists it. Each client is held by a counted reference until the scene's run-time
// data are deleted; the frame light and projector lists hold plain pointers valid
// for the frame that filled them (emptied whenever the update runs or is skipped).
// Thread: main thread only. Errors: nothing is reported; full arrays drop entries.
#include <cstddef>
#include <cstdint>

#include "core/OvSgNode.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"
#include "core/OvfRGBA.h"
#include "world/OvNodeRefArray.h"

class OvAttribute;
struct OvLightStacks;
struct OvScatterRecord;

// The fog block: its member order is read by the drawing code through the light
// manager's fog stack.
struct OvFogBlock
{
    float FogNear = -1.0f;
    float FogFar = -1.0f;       // the fog is used only while this is greater than 0
    float FogMin = 0.0f;
    float FogMax = 0.0f;
    OvfRGBA FogColour;
};
static_assert(sizeof(OvFogBlock) == 32);
static_assert(offsetof(OvFogBlock, FogColour) == 16);

// The scattering block, read through the light manager's scattering stack.
struct OvScatterBlock
{
    float RaylieghHeight = -1.0f;   // the scattering is used only while this is greater than 0
    float MieHeight = -1.0f;
    float SunIntensity = -1.0f;
    float DepthMultiplier = 1.0f;
    OvVector3 RaylieghScatter;      // fourth float 0
    OvVector3 MieScatter;           // fourth float 0
    OvVector4 MieScatterParams;
};
static_assert(sizeof(OvScatterBlock) == 64);
static_assert(offsetof(OvScatterBlock, RaylieghScatter) == 16);
static_assert(offsetof(OvScatterBlock, MieScatterParams) == 48);

// The scattering settings of a stored chunk (the fourth floats of the stored
// scatter vectors are not read).
OvScatterBlock ReadStoredScatter(const OvScatterRecord& record);

// The smallest current strength at which a light is made active.
inline constexpr float OV_MIN_ACTIVE_LIGHT_STRENGTH = 0.0009765625f;
// Light definition flags that send a light to the global array.
inline constexpr uint32_t OV_LIGHT_GLOBAL_BITS = 0xC0000000u;

// Makes pNode an active light of the frame when it is an enabled light with a
// definition and at least the smallest active strength: global lights go to the
// global array, the others to the local one; a full array drops it.
void ActivateSceneLight(OvNodeBase* pNode, OvLightStacks& rLights);
// Makes the enabled projectors of the array active, in order, until the active
// array is full; answers the active count before them, for the pop to restore.
uint32_t ActivateSceneProjectors(const OvPtrArray& projectors, OvLightStacks& rLights);
// Extension flags every scene carries.
inline constexpr uint32_t OV_SCENE_EXT_FLAGS = 0x100u | Bnf_CustomRenderVisit;
// The scene update mask of the frame driver: Enabled and ActiveUpdate.
inline constexpr uint32_t OV_SCENE_UPDATE_MASK = Bnf_Enabled | Bnf_ActiveUpdate;

// Declares the scene settings, in their order, into a class root (shared with
// the scene definition).
void DeclareSceneSettings(OvAttribute* pRoot, OvFogBlock& fog, OvScatterBlock& scatter);

class OvSgSceneNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgSceneNode)

public:
    OvSgSceneNode();
    ~OvSgSceneNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases every client, then the node base's version.
    void DeleteRuntimeData() override;
    // Leaves every window's scene list first, then the node base's removal.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    void Render() override {}
    // The scene update of every client, in list order.
    void Update() override;
    void VisitRender(uint32_t uiMask) override;
    void UpdateTree(uint32_t uiMask) override;
    void PushRenderLights() override { PushRenderState(); }
    void PopRenderLights() override { PopRenderState(); }
    void PushRenderProjectors() override { PushProjectors(); }
    void PopRenderProjectors() override { PopProjectors(); }

    void PushRenderState();
    void PopRenderState();
    void PushProjectors();
    void PopProjectors();

    // Registers a client (counted); its scene update runs every frame.
    void AddClient(OvNodeBase* pNode) { m_Clients.Append(pNode); }
    const OvNodeRefArray& GetClients() const { return m_Clients; }
    // Drops a client and its reference; 1 when it was listed.
    int RemoveClient(OvNodeBase* pNode) { return m_Clients.Remove(pNode); }

    // --- Fields, in the engine's order --------------------------------------------
    OvNodeRefArray m_Clients;
    OvFogBlock m_Fog;
    OvScatterBlock m_Scatter;
    uint32_t m_uiSavedLocalLightTop = 0;
    uint32_t m_uiSavedGlobalLightCount = 0;
    uint32_t m_uiSavedProjectorTop = 0;
};
