#pragma once
// OvLightManager ('OLIM', node name "OvLightManager", group "Gfx", open priority
// -899): owner of runtime lighting. It keeps the built-in default point light,
// the current sun light, the light focus of the frame, the list of light-sample
// volumes, the two light stacks the render traversal fills and the scratch of the
// per-entity light choice (SelectEntityLights, OvLightSelection.cpp).
//
// The two light stacks and the fog and scattering stacks are the records the
// folders below this one declare (world/OvWorldRecords.h, the scope starts in
// render/OvEntityStandIns.h): the render traversal of render/ pushes onto them and
// this manager reads them through OvLightStack. Installing this library installs
// the light choice and the light-sample volume sampler into the entity renderer.
//
// Ownership: the class record owns the singleton; it holds counted references to
// the default light and its definition. SunLight and FocusNode are plain pointers:
// a sun light clears SunLight as it is destroyed. Thread: main thread, except
// PlsVolumeList, which is changed and read under m_PlsVolumeLock.
// Errors: none reported.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "core/OvPtrArray.h"
#include "core/OvSpinLock.h"
#include "core/OvVector4.h"
#include "render/light/OvLightRecords.h"

class OvDefLightNode;
class OvDefPlsVolumeNode;
class OvSgEntityNode;
class OvSgLightNode;

inline constexpr uint32_t OV_LIGHT_STACK_SIZE = 128;
inline constexpr uint32_t OV_LIGHT_MAX_CANDIDATES = 50;

// A light stack: slots, the end (count of used slots) and the scope start index.
struct OvLightStack
{
    OvNodeBase** m_ppSlots;
    uint32_t* m_puiEnd;
    uint32_t* m_puiStart;

    uint32_t Start() const { return *m_puiStart; }
    uint32_t End() const { return *m_puiEnd; }
    OvSgLightNode* At(uint32_t i) const;
    // False when the stack is full (the push is dropped).
    bool Push(OvNodeBase* pLight);
};

class OvLightManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvLightManager* Get();

    OvLightManager();
    ~OvLightManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvLightManager* CreateNew() override { return new OvLightManager; }
    // The four switches, the icon and the group "Gfx".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Drops the default light and its definition.
    void DeleteRuntimeData() override;
    // Makes the default point light "OvDefaultPointLight"; switched on only in
    // viewer mode. 1.
    int CreateRuntimeData() override;
    int Open() override { return 1; }

    // A new light definition with the class defaults, in front of the list.
    virtual OvDefLightNode* CreateLightDef();
    virtual void SetShLightScale(float fScale) { ShLightScale = fScale; }
    virtual float GetShLightScale() { return ShLightScale; }

    // The light focus of a clock frame: the node and the centre of its world
    // bounds. The render context's focus comes here as it is recorded (the actor
    // under control, else the camera manager's active camera): loading this
    // library installs the render context's focus sink, which calls this on the
    // manager singleton.
    void SetFocus(OvNodeBase* pNode, uint32_t uiFrame, const OvVector4& point);
    // The sun light of the frame (null: none).
    void SetSunLight(OvSgLightNode* pLight);
    // A light instance goes away: it is no longer the sun light.
    void ForgetLight(const OvSgLightNode* pLight);

    // --- Light-sample volumes (PlsVolumeList, under m_PlsVolumeLock) ------------------
    // Appends a volume (not counted).
    void AddPlsVolume(OvDefPlsVolumeNode* pVolume);
    // Takes a volume out: the last entry moves into its place. Nothing when absent.
    void RemovePlsVolume(const OvDefPlsVolumeNode* pVolume);
    uint32_t GetPlsVolumeCount() const { return PlsVolumeList.GetCount(); }
    OvDefPlsVolumeNode* GetPlsVolume(uint32_t i) const;
    // Sets (bEnable bit 0) or clears base flag Enabled of every volume definition
    // the node (a loaded definition file) holds; nothing for null.
    void SetPlsVolumesEnabled(OvNodeBase* pNode, int32_t bEnable);
    // Tries the enabled volumes in list order at the point; 1 with the first answer
    // in rOut, 0 (rOut untouched) when none answers.
    int SamplePlsVolumes(const OvVector3& point, LightSampleBlock& rOut);
    // The entity renderer's sampler: the current manager's SamplePlsVolumes, 0
    // without a manager. Installed when this library loads.
    static int SampleCurrentPlsVolumes(const OvVector3& point, LightSampleBlock& rOut);

    static OvLightStack GetRuntimeLightStack();
    static OvLightStack GetMoodLightStack();

    // --- Fields, in the engine's order ----------------------------------------------
    OvSgLightNode* SunLight = nullptr;            // plain; cleared by the light's destructor
    OvNodeBase* FocusNode = nullptr;              // plain
    uint32_t FocusFrame = 0;
    OvVector4 FocusPoint;
    OvPtrArray PlsVolumeList;                     // OvDefPlsVolumeNode*, under m_PlsVolumeLock
    OvSpinLock m_PlsVolumeLock;
    OvDefLightNode* DefaultLightDef = nullptr;    // counted
    OvSgLightNode* DefaultLight = nullptr;        // counted
    uint32_t DefaultLightOff = 1;
    int32_t m_bViewerOrTool = 0;                  // the application's viewer mode, taken at start-up
    uint32_t m_auiWords[2] = {1, 0};
    float m_fFarWord = 10000000.0f;
    OvVector4 AmbientAccumulator;
    LightSampleBlock ShAccumulator;
    LightCandidate* SelectedLights[OV_LIGHT_MAX_CANDIDATES] = {};
    uint32_t CandidateCount = 0;
    uint32_t m_uiWord = 0;
    uint32_t m_uiMaxDynamicVertexLightsPerEntity = 8;
    uint32_t m_uiMaxDynamicPixelLightsPerEntity = 8;
    uint32_t m_uiNonLitToFullAmbient = 0;         // 1: unlit surfaces take full ambient
    uint32_t m_uiLightDebug = 0;                  // debug view bits 0 and 1
    uint32_t m_uiAllowRayCasting = 1;
    uint32_t m_uiEnableSphericalHarmonics = 1;
    float ShLightScale = 1.0f;
    LightCandidate Candidates[OV_LIGHT_MAX_CANDIDATES];

private:
    void ReleaseDefaultLight();
};

// The per-entity light choice: ambient, SH and up to two dynamic lights written
// as shader constants into the entity's lists of frame buffer uiBank.
void SelectEntityLights(OvLightManager& rManager, OvSgEntityNode* pEntity, uint32_t uiBank);
// Adds one directional contribution to the block and marks it valid.
LightSampleBlock& AddLightToSh(LightSampleBlock& rBlock, const OvVector3& dir, const OvVector4& colour);
// Sorts a null-terminated candidate list by score, ascending and stable (bottom-up
// merge of runs of 1, 2, 4, ...); answers the new head.
LightCandidate* SortLightCandidates(LightCandidate* pHead);
