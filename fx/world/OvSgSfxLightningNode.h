#pragma once
// OvDefSfxLightningNode ('OXLS') and OvSgSfxLightningNode ('OXLs'): the
// lightning bolt, a jagged flickering band of light between a start and an end
// point. Each strike shapes the bolt anew (OvSfxLightningStrand::Generate); its
// brightness follows cosine flashes and an optional fade over the strike, then
// it waits a randomised delay. The ends can sit on transform nodes or entity
// bones, a bolt whose ends are too far apart does not strike, and each strike
// can trigger another node. Update times the strike; Render generates a
// requested strike, re-jitters, builds the camera-facing strip, culls it and
// submits it to list code 31.
//
// Ownership: nodes of the sfx manager. The definition holds a counted reference
// to the material it draws with; the instance holds counted references to
// StartNode, EndNode and NodeToTrigger, released by DeleteRuntimeData and the
// destructor. Thread: main thread. Errors: none are reported; missing nodes,
// materials and cameras leave the bolt where it was or undrawn.
#include <cstdint>

#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "core/OvString.h"
#include "fx/world/OvSfxLightningStrand.h"

class OvDefMaterialNode;

inline constexpr const char* OV_SFX_ICON = "Icons/OvSfx.bmp";

class OvDefSfxLightningNode : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefSfxLightningNode)

public:
    ~OvDefSfxLightningNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
    // A linked material becomes the one the bolt draws with; its name (or
    // "NoName") goes into StrMaterialUid.
    void AttachNode(OvNodeBase* pNode) override;
    // The material: the cached one, else the one StrMaterialUid names (case
    // ignored), else "Ov_SfxDefaultMaterial_Lightning", else the material
    // manager's default; cached on the first call that finds one.
    OvDefMaterialNode* GetMaterial();

    uint32_t Iterations = 3;
    uint32_t StrikeRepeat = 1;
    float StrikeLength = 1.0f;       // seconds
    float StrikeDelay = 0.0f;        // seconds
    float StrikedelayRandom = 0.0f;  // seconds, scaled by [0, 0.999]
    float StrikeFlashes = 0.0f;
    uint32_t StrikeFade = 0;
    uint32_t MirrorColours = 1;
    float StartColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float EndColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float Thickness = 1.0f;          // half width, world units
    float Jitter = 0.0f;
    float Drift = 0.0f;
    float DriftPerMetre = 0.0f;
    float DriftPerMetrePow = 1.0f;
    float DriftMax = 1.0f;
    OvVector3 StartPointRandMin;
    OvVector3 StartPointRandMax;
    OvVector3 EndPointRandMin;
    OvVector3 EndPointRandMax;
    float StrikeDist = -1.0f;        // 0 or less: no limit
    float StrikeDistRand = 0.0f;
    int32_t StartEntityBone = -1;
    int32_t EndEntityBone = -1;
    float TriggerRepeatDelay = 0.0f; // seconds; below 0: once
    OvString StrMaterialUid;         // the material to draw with; empty: the default lightning material
    OvDefMaterialNode* m_pMaterial = nullptr;   // counted
};

class OvSgSfxLightningNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgSfxLightningNode)

public:
    ~OvSgSfxLightningNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Releases the three node references, then the transform node's part.
    void DeleteRuntimeData() override;
    // Keeps its matrix-dirty flags through the world-matrix pass; empty boxes.
    int CreateRuntimeData() override;
    // The transform node's reset, then timer, active, intensity, strand,
    // prepared, boxes and trigger timer back to their start.
    int Reset(OvMessage* pMessage) override;
    // The first box in opaque cyan.
    void DebugRender() override;
    void Render() override;
    void Update() override;
    void PostTransformUpdate() override {}
    // Enables the node and requests a strike at once.
    int Trigger(OvMessage* pMessage) override;

    // Sizes and colours the strand once; 1 when it did, 0 when already prepared.
    virtual int UpdateStrike();
    // Shapes a new bolt for a strike.
    virtual void GenerateBolt();

    OvDefSfxLightningNode* GetLightningDefinition() const;
    // The bolt's world ends for this strike, before the random offsets.
    OvVector3 EndPosition(OvNodeBase* pNode, int32_t& riBone, const OvVector3& point);

    uint32_t NodeSpace = 1;
    OvVector3 StartPoint;
    OvVector3 EndPoint;
    OvNodeBase* StartNode = nullptr;      // counted
    OvNodeBase* EndNode = nullptr;        // counted
    OvNodeBase* NodeToTrigger = nullptr;  // counted
    uint32_t DoWorld = 1;
    uint32_t DoBloom = 1;

    uint32_t m_bStrikeRequest = 0;
    uint32_t m_bActive = 0;
    uint32_t m_bPrepared = 0;
    float m_fIntensity = 0.0f;
    OvSfxLightningStrand m_Strand;
    float m_fStrikeTimer = 0.0f;     // seconds since the strike began
    float m_fDelay = 0.0f;           // seconds after this strike
    OvSfxLightningBox m_Box1;        // drawn by the debug view
    OvSfxLightningBox m_Box2;        // culled
    float m_fTriggerTimer = 0.0f;    // seconds; -1: never again

protected:
    // The strand's iterations as used: Iterations clamped to the strand's limit.
    uint32_t UsedIterations() const;
    // StrikeDelay plus up to 0.999 x StrikedelayRandom.
    float DrawDelay() const;
    // BuildStrip with the camera, and the submission of one strand.
    bool SubmitStrand(OvSfxLightningStrand& rStrand, bool bCull, uint32_t uiListCode);
};
