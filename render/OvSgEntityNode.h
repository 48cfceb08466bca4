#pragma once
// OvSgEntityNode: an entity instance, a placed drawable mesh in a scene. It keeps
// per-instance boxes (the entity, each level of detail and each section, local
// and world), the material-override sets of its resource chain, its light sample
// and two per-frame constant sets (one per frame buffer). Every frame its Render
// decides whether it is drawn in the current window (window mask, frustum, PVS,
// distance classes), builds its per-frame shader constants once per clock frame,
// a packet with the world-view-projection matrix for this view, and hands its
// visible sections to the section submission. Its Update hands the shadow focus
// on, joins the projected-shadow casters, applies attribute players and marks
// static entities; its traversal skips it in cube-map windows when asked.
// Areas, cube maps, code-built entities, reflectors and render targets derive
// from it.
//
// Ownership: a counted node listed by the entity manager. Material-override
// entries and "SHLightingProxy" are counted references, released by
// DeleteRuntimeData and the destructor. Packets and constant blocks live in the
// window manager's per-frame memory until the frame's lists have been drawn.
// Thread: main thread. Errors: nothing is reported; a failed per-frame
// allocation drops only the step that needed it.
#include <cstdint>
#include <vector>

#include "core/OvBoundingBox.h"
#include "core/OvString.h"
#include "core/OvTransformNeighbours.h"
#include "render/OvDisplayList.h"
#include "render/OvSgRenderNode.h"

class OvDefEntityNode;
class OvResEntityBase;
class OvSgCameraNode;
class OvSgEntityNode;
struct OvEntitySection;

// Instance render flags (m_uiRenderFlags) an entity derives and writes.
inline constexpr uint32_t OV_ENT_FRUSTUM_MASK = 0x3u;           // bits 0..1: 0 out, 2 in, 3 partly
inline constexpr uint32_t OV_ENT_FROM_DEF_BIT21 = 0x4u;         // bit 2
inline constexpr uint32_t OV_ENT_REFLECTION = 0x80u;            // bit 7, from definition bit 3
inline constexpr uint32_t OV_ENT_RENDER_TARGET = 0x100u;        // bit 8, from definition bit 4
inline constexpr uint32_t OV_ENT_NOT_EXCLUDED = 0x200u;         // bit 9, definition bit 22 clear
inline constexpr uint32_t OV_ENT_FROM_DEF_BIT13 = 0x400u;       // bit 10
inline constexpr uint32_t OV_ENT_SHADOW_MAP_CAST = 0x4000u;     // bit 14 "AllowRenderToShadowMap"
inline constexpr uint32_t OV_ENT_DISABLE_PLS = 0x2000000u;      // bit 25 "DisablePLSLighting"
// Window "m_uiFlags" bits tested against the instance flags.
inline constexpr uint32_t OV_WINDOW_MASK_BITS = 0x4380u;        // reflection, target, cube map, shadow map
inline constexpr uint32_t OV_WINDOW_SHARE_BITS = 0x4780u;
inline constexpr uint32_t OV_WINDOW_CUBE_ENV = 0x200u;          // bit 9 "CubeEnvRender"
// Base flags of an instance.
inline constexpr uint32_t Bnf_PreLit = 0x04000000u;             // bit 26
inline constexpr uint32_t Bnf_NoLightSample = 0x08000000u;      // bit 27
// Ext flags of an instance.
inline constexpr uint32_t Bnf_NoLightSampleExt = 0x00002000u;   // bit 13

// Constant-set flags.
inline constexpr uint32_t OV_CONSTANTS_FOG = 0x2000000u;        // bit 25
inline constexpr uint32_t OV_CONSTANTS_SCATTERING = 0x4000000u; // bit 26
inline constexpr uint32_t OV_CONSTANTS_SHADOW_RECEIVER = 0x8000000u;  // bit 27

// The shader-constant registers an entity writes.
inline constexpr uint32_t OV_REG_WORLD_VIEW_PROJECTION = 1;     // 1..4, packet list
inline constexpr uint32_t OV_REG_FOG_COLOUR = 2;                // list A
inline constexpr uint32_t OV_REG_UNLIT = 3;                     // list A
inline constexpr uint32_t OV_REG_WORLD = 5;                     // 5..8, list B
inline constexpr uint32_t OV_REG_SHADOW = 30;                   // 30..41, list B
inline constexpr uint32_t OV_REG_FOG = 42;                      // list B
inline constexpr uint32_t OV_REG_SCATTERING = 84;               // 84..88, list B

// One frame buffer's constants of an instance besides its list B (world,
// shadow, fog and scattering registers), which the instance keeps as a pair of
// lists (m_aListB) so that its display-list entries can name the pair.
struct OvEntityConstantSet
{
    OvShaderConstantList m_ListA{nullptr, nullptr};
    uint32_t m_uiFlags = 0;           // OV_CONSTANTS_*
    uint32_t m_uiRenderFlags = 0;     // the instance's render-state flags | the default state's
    OvSgEntityNode* m_pOwner = nullptr;
};

// The per-view packet (the instance render block of the entries of one view):
// the constant-set pair, the block's fragment-program list (left empty by the
// entity) and its vertex-program list (world x view-projection).
struct OvEntityRenderPacket
{
    OvEntityConstantSet* m_pConstantSets;
    OvShaderConstantList m_FragmentConstants;
    OvShaderConstantList m_Constants;
};

// One entry of a material-override set (one per distinct material of the chain).
struct OvMaterialOverrideEntry
{
    uint32_t m_uiWord0 = 1;
    OvNodeBase* m_pMaterial = nullptr;    // counted
    const void* m_pDefaultState = nullptr;
    uint32_t m_uiWord3 = 28;
    uint32_t m_uiWord4 = 0;
    uint32_t m_uiWord5 = 256;
    uint32_t m_auiWords[8] = {};
};
using OvMaterialOverrideSet = std::vector<OvMaterialOverrideEntry>;

class OvSgEntityNode : public OvSgRenderNode, public OvEntitySections
{
    OV_DECLARE_NODE_CLASS(OvSgEntityNode)

public:
    OvSgEntityNode();
    ~OvSgEntityNode() override;

    // --- Operations replaced -----------------------------------------------------------
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases the proxy, every override set (and its materials) and the boxes,
    // then the scene node's release.
    void DeleteRuntimeData() override;
    void Render() override;
    void Update() override;
    // The transform node's handling; then a "SHLightingProxy" that the attribute
    // system stored and that is not a transform instance is refused (cleared with
    // a message).
    void OnAttributesChanged(int iReason) override;
    // The render node's traversal, unless the entity is excluded from the window.
    void VisitRender(uint32_t uiMask) override;
    // Box record 0's world box; without boxes 0.5 around the world position. 1.
    int GetBoundingBox(OvBoundingBox& box) override;
    // Every world box from its local box and the world matrix of this frame buffer.
    void UpdateSectionBounds() override;
    OvEntitySections* GetEntitySections() override { return this; }
    // Bits 5 and 6 of the key modifier word and ext bit 31 of every override's material.
    void FlagOverrideMaterials() override;
    // 1 when the point lies in the entity's world box (GetBoundingBox), boundaries
    // included; 0 outside or when no box results.
    int ContainsPoint(const OvVector3& point) override;

    // --- Entity operations ---------------------------------------------------------------
    // 1 when the first resource is animated, or when the parent is an entity or has
    // an entity descendant whose first resource is.
    virtual int HasAnimatedMesh();
    // Box record 0 (the empty box without boxes).
    virtual OvBoundingBox GetBox() const;
    // The box array: the entity box, one per level, one per section of each level.
    virtual void FillBoxes(const OvBoundingBox& entityBox);
    // The debug text shown by the overlay.
    virtual OvString GetDebugText();
    // The first box record (its second pair is the world box). An entity without
    // one first gets a record of four zero vectors, so the answer is never null.
    OvBoundingBox* GetBounds();
    // The override materials' parameters changed: FlagOverrideMaterials.
    void InvalidateOverrideMaterials() { FlagOverrideMaterials(); }
    // Sets "SHLightingProxy" (counted). A node that is not a transform instance is
    // refused with a message; null clears it. 1 when taken.
    int SetSHLightingProxy(OvNodeBase* pNode);
    // Applies the attribute players of the animator channel the instance follows
    // (its second channel index), when it has an animator with player lists.
    void ApplyAttributePlayers();
    // Rebuilds the material-override set; answers its entry count.
    uint32_t BuildMaterialOverrides();
    // Per-frame fog and scattering constants of a constant set.
    // Per-frame fog and scattering constants of the constant set of bank uiBank.
    void GatherFogConstants(uint32_t uiBank);
    void GatherVolumeEffects(uint32_t uiBank);

    // Turns one visible section of pEntity into render entries of the window being
    // built: camera and morph blocks, the queue, the bloom, accumulate and glow
    // copies, the screen-refraction copy, the depth pre-pass copy of translucent
    // geometry, the sort key, projector passes and the shadow hook. Everything
    // comes from frame memory of the update bank; what does not fit is left out.
    // Main thread only (the morph scratch list is shared).
    static void SubmitSection(OvEntitySection* pSection, OvResEntityBase* pResource, OvSgEntityNode* pEntity);

    OvDefEntityNode* GetEntityDefinition() const;
    OvResEntityBase* GetFirstResource() const;
    // True when the first resource of this entity, or of any entity below it,
    // carries resource flag bit 1 (skinned geometry that follows an animator).
    bool IsGeometryFlagged() const;
    uint32_t GetFrustumResult() const { return m_uiRenderFlags & OV_ENT_FRUSTUM_MASK; }

    // --- OvEntitySections ------------------------------------------------------------------
    uint32_t GetSectionBoxCount() const override { return uint32_t(m_Boxes.size()); }
    OvBoundingBox* GetSectionBox(uint32_t i) override { return i < m_Boxes.size() ? &m_Boxes[i] : nullptr; }
    void AddSectionBox(const OvBoundingBox& box) override { m_Boxes.push_back(box); }
    OvEntityRenderWords* GetRenderWords() override { return nullptr; }

    // --- Fields ---------------------------------------------------------------------------
    uint32_t m_uiConstantFrameStamp = 0xFFFFFFFFu;   // clock frame of the last constant build
    OvEntityConstantSet m_aConstantSets[2];
    OvShaderConstantList m_aListB[2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    OvEntityRenderPacket* m_pCurrentPacket = nullptr; // frame memory
    std::vector<OvBoundingBox> m_Boxes;               // local pair, world pair
    std::vector<uint8_t> m_OverrideFlagBytes;
    std::vector<OvMaterialOverrideSet> m_OverrideSets;
    OvNodeBase* SHLightingProxy = nullptr;            // counted
    OvVector4 m_AmbientMultiplier{1.0f, 1.0f, 1.0f, 1.0f};  // scales the ambient lights' sum
    OvVector4 m_AmbientColour;                        // the ambient constant written by the light choice

private:
    void ReleaseOverrideSets();
    void DrawDebugBoxes();
    void SubmitWhollyInside(OvResEntityBase* pResource, bool bDistanceTests);
    void SubmitPartlyInside(OvResEntityBase* pResource);
    void LookUpLightSample();
    void BuildFrameConstants(uint32_t uiBank, uint32_t uiFrame);
};

// The bounds test shared by the lookups: min <= p <= max on each axis of the
// record's second (world) pair.
bool OvBoundsHoldPoint(const OvBoundingBox& box, const OvVector3& point);

// The frustum test of a box's world pair: 0 outside, 2 wholly inside, 3 partly
// inside. Culling off or no planes gives 2.
int OvClassifyEntityBox(const OvBoundingBox& box, const OvPlaneSet* pPlanes, bool bCullingOff);

// The section submission (OvSgEntityNode::SubmitSection), under the name the
// render walk and the PVS gathering call.
void SubmitEntitySection(OvEntitySection* pSection, OvResEntityBase* pResource, OvSgEntityNode* pEntity);

// Shared by the entity's render and its section submit (main thread).
// The clock frame per-frame work is keyed on: the clock manager's frame count,
// else the application's.
uint32_t OvEntityClockFrame();
// The camera of the view being built: the current window's Active_Camera, else
// the camera manager's active camera; null without either.
OvSgCameraNode* OvEntityCurrentCamera();
// Copies uiCount registers (4 floats each) into frame memory of the update bank
// and appends them to the list; the tail record grows instead when it ends just
// before them in registers and in memory. Answers the copied data, or null when
// the data or a link record cannot be had (the registers are then left out).
const float* OvPushFrameRegisters(OvShaderConstantList& rList, uint32_t uiFirst, uint32_t uiCount,
                                  const float* pfValues);
