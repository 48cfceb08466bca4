#pragma once
// The accessor through which render/ reaches material definitions (declared
// here, registered by the material classes above this folder), the hook of the
// PVS gathering, the records the light manager fills (its light stacks' scope
// starts and sun light), the hooks of its light choice, of the light-sample
// volumes and of the projector passes, the debug overlay's selections, and
// stand-ins for what entities read of subsystems that are not built yet: a
// material node and the window's unlit value. Each is a plain global record or
// a small interface that the real subsystem fills or replaces; tests set the
// values.
//
// Ownership: nothing here owns a node unless a field says so; pointers are plain
// and valid for the frame. Thread: main thread. Errors: none.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/OvMatrix44.h"
#include "core/OvNodeBase.h"
#include "core/OvSpinLock.h"
#include "core/OvVector3.h"

class OvDefNode;
class OvResEntityBase;
class OvSgEntityNode;
struct OvEntitySection;

// What render/ reads and writes of a material definition. The material classes
// live in render/gl, above this folder, so render/ reaches them only through this
// accessor: render/gl registers one that knows its material node; until it does,
// the default accessor serves nodes that mix in OvEntityMaterial (the render
// tests' materials). Materials are plain counted nodes everywhere else (packets
// and override entries hold an OvNodeBase* reference).
inline constexpr uint32_t OV_MATERIAL_RUNTIME_OVERRIDE_BITS = 0x60u;  // key modifier bits 5 and 6
inline constexpr uint32_t OV_MATERIAL_EXT_PARAMETERS_CHANGED = 0x80000000u;  // ext bit 31
class OvEntityMaterialAccess
{
public:
    virtual ~OvEntityMaterialAccess() = default;
    // Whether the node is a material definition.
    virtual bool IsMaterial(const OvNodeBase* pNode) const = 0;
    // The material's key modifier word, or null when the node is not a material.
    virtual uint32_t* GetKeyModifierWord(OvNodeBase* pMaterial) const = 0;
    // Non-zero when the material sorts specially (it has a particle type): the
    // section walk then marks the section (scratch bit 17).
    virtual uint32_t GetSortBits(const OvNodeBase* pMaterial) const = 0;
};
// Installs the accessor of the material classes (null: back to the default).
// Not owned; it must outlive its installation.
void OvSetEntityMaterialAccess(const OvEntityMaterialAccess* pAccess);
const OvEntityMaterialAccess& OvGetEntityMaterialAccess();
// Sets key modifier bits 5 and 6 and ext flag bit 31 (parameters changed) of a
// material; nothing for null.
void OvMarkMaterialFeatureBits(OvNodeBase* pMaterial);

// The interface the default accessor reads: a node that is a material mixes it in.
class OvEntityMaterial
{
public:
    virtual ~OvEntityMaterial() = default;
    virtual uint32_t& GetRuntimeFlagsWord() = 0;
    // The four special sort bits (non-zero: the section carries scratch bit 17).
    virtual uint32_t GetSortBits() const { return 0; }
};

// The scope start indices of the light manager's two light stacks: where the
// current light scope starts in the runtime (local) and the mood (global) stack.
// A render node with "ResetLightStack" moves them to the current tops for its
// subtree; the light manager reads them.
struct OvLightListBases
{
    uint32_t m_uiLocalBase = 0;
    uint32_t m_uiGlobalBase = 0;
};
OvLightListBases& OvGetLightListBases();

// Light-sample block of an entity: byte 0 bit 0 set when a sample was found.
inline constexpr uint32_t OV_LIGHT_SAMPLE_FOUND = 0x1u;

// The light-sample volumes, which the light manager (render/light, above this
// folder) keeps: the sampler tries its enabled volumes at a point in list order,
// holding the manager's volume lock, and answers 1 with the first sample copied
// into the block (valid bit set, its direction in the last vector), or 0 with the
// block untouched. The light manager installs its sampler when its library loads;
// without one nothing samples. Tests may install their own volumes here.
struct OvShLightingBlock;
using OvLightSampleVolumeSampler = std::function<int(const OvVector3& point, OvShLightingBlock& rBlock)>;
void OvSetLightSampleVolumeSampler(OvLightSampleVolumeSampler sampler);
const OvLightSampleVolumeSampler& OvGetLightSampleVolumeSampler();

// STAND-IN for the light manager's scattering
// light (its SunLight, which the light manager in render/light fills); the render
// tests set them directly. What entities read and hand back of the shadow
// manager goes through OvEntityShadowServices.
struct OvEntityLightingStandIn
{
    OvNodeBase* m_pScatteringLight = nullptr;   // a transform node; no reference
    // The fallback light choice (no light manager): the number of lights it
    // chooses for any entity.
    uint32_t m_uiLightsToChoose = 0;
    int m_iSelectCalls = 0;

    // Back to the values above.
    void Reset();
};
OvEntityLightingStandIn& OvGetEntityLightingStandIn();

// The light choice of a runtime-lit entity, called once per frame by the entity
// renderer for the frame buffer uiBank. The light manager (render/light, above
// this folder) installs its choice when its library loads; null puts back the
// fallback below.
using OvEntityLightSelector = void (*)(OvSgEntityNode* pEntity, uint32_t uiBank);
void OvSetEntityLightSelector(OvEntityLightSelector pfnSelect);
void SelectEntityLights(OvSgEntityNode* pEntity, uint32_t uiBank);
// The fallback light choice without a light manager (the render tests): writes
// the lighting record's count into bits 20..24 of the entity's lighting word.
void SelectEntityLightsFallback(OvSgEntityNode* pEntity, uint32_t uiBank);

// The debug overlay's selections the entity renderer reads every frame: the
// entity debug view (-2 off, -1 the entity box, n the section boxes up to index
// n), the debug filter (-1 all sections, else only the sections of that 4-bit
// level) and the frame debug request (0 none). The overlay manager points the
// slots at its own fields while it is open; without it the view is the record
// below's m_iEntityBoxMode and the filter and request are -1 and 0.
struct OvEntityOverlaySelections
{
    int32_t* m_piEntityDebugView = nullptr;
    int32_t* m_piDebugFilter = nullptr;
    int32_t* m_piFrameDebugRequest = nullptr;
};
// Copies the three pointers (a null one keeps the render folder's own); null
// puts back all three.
void OvSetEntityOverlaySelections(const OvEntityOverlaySelections* pSelections);
int32_t OvGetEntityDebugView();
int32_t OvGetEntityDebugFilter();
int32_t OvGetFrameDebugRequest();

// The entity settings without an overlay (and the tests' recordings).
struct OvEntityOverlayStandIn
{
    int32_t m_iEntityBoxMode = -2;       // -2 off, -1 entity box, n: section boxes up to index n
    int32_t m_iCullClassFilter = -1;     // -1 all classes
    int32_t m_iSectionFilter = -1;       // -1 all sections
    uint32_t m_uiEntityBoxColour = 0xFFFFFFFFu;
    // Stand-in value: the window's unlit value (fourth float of register 3);
    // nothing defines who sets it, so it stays 1, the fully lit value.
    float m_fUnlitValue = 1.0f;
    std::vector<uint32_t> m_DrawnBoxColours;  // colours of the boxes drawn (for tests)
};
OvEntityOverlayStandIn& OvGetEntityOverlayStandIn();

// The PVS gathering of an entity's sections (render/OvPvsGather.cpp): 1 when the
// sections were submitted through the entity definition's PVS volumes, 0 when no
// volume has the active camera in a cell (the caller then runs its ordinary loop).
// A test of the entity render may install a gatherer that answers in its place.
using OvPvsGatherer = std::function<int(OvResEntityBase* pFirstResource, OvSgEntityNode* pEntity)>;
void OvSetPvsGatherer(OvPvsGatherer gatherer);
const OvPvsGatherer& OvGetPvsGatherer();
int GatherPvsVisibleSections(OvResEntityBase* pFirstResource, OvSgEntityNode* pEntity);


// The debug text of the render scene and the layers above it: screen text at
// (x, y) of the 1000 x 1000 screen, and world text at a point with a mode (the
// text block's alignment) and a scale. Each call goes to the installed drawer
// (the debug overlay installs itself when it opens); without one nothing is
// drawn. While m_bRecording is set (tests) each call is also appended to
// m_Entries. Colours are 0xAARRGGBB words. Lines go through the debug-line sink
// (core/OvDebugLineSink.h).
class OvDebugTextDrawer
{
public:
    virtual ~OvDebugTextDrawer() = default;
    virtual void DrawScreenText(uint32_t uiColour, float fX, float fY, const char* pcText) = 0;
    virtual void DrawWorldText(uint32_t uiColour, const OvVector3& point, int32_t iMode, const char* pcText,
                               float fScale) = 0;
};
// Not owned by the slot; null removes the drawer.
void OvSetDebugTextDrawer(OvDebugTextDrawer* pDrawer);
OvDebugTextDrawer* OvGetDebugTextDrawer();
struct OvDebugTextEntry
{
    uint32_t m_uiColour = 0;
    bool m_bWorld = false;
    float m_fX = 0.0f;                   // screen text
    float m_fY = 0.0f;
    OvVector3 m_Point;                   // world text
    int32_t m_iMode = 0;
    float m_fScale = 1.0f;
    std::string m_Text;
};
struct OvDebugTextStandIn
{
    bool m_bRecording = false;
    std::vector<OvDebugTextEntry> m_Entries;
};
OvDebugTextStandIn& OvGetDebugTextStandIn();
void OvDrawDebugScreenText(uint32_t uiColour, float fX, float fY, const char* pcText);
void OvDrawDebugWorldText(uint32_t uiColour, const OvVector3& point, int32_t iMode, const char* pcText, float fScale);

// The projector passes of a section entry just queued (its definition accepts
// projections). The projector manager (render/light, above this folder)
// installs its passes when its library loads; without it nothing is added.
struct OvDisplayListEntry;
using OvProjectorPassBuilder = void (*)(OvDisplayListEntry* pEntry);
void OvSetProjectorPassBuilder(OvProjectorPassBuilder pfnBuild);
void AddProjectorPasses(OvDisplayListEntry* pEntry);

// The section submission's observer, for tests: called for every section that
// SubmitEntitySection was asked to submit, before its tests.
using OvSectionSubmitObserver =
    std::function<void(OvEntitySection* pSection, OvResEntityBase* pResource, OvSgEntityNode* pEntity)>;
void OvSetSectionSubmitObserver(OvSectionSubmitObserver observer);
