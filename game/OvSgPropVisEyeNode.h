#pragma once
// OvDefPropVisEyeNode ('OP0D') and OvSgPropVisEyeNode ('OP0S'): the vis-eye, a
// floating sensor eye. It sweeps its gaze from side to side about its home
// orientation, draws a translucent fan of light rays that stop at the first
// obstacle, and watches for friendly actors in its sensor ring, inside its
// field of view and in line of sight. On spotting one it rises to level 2,
// turns to look at it, stops it (behaviour "wait"), triggers its
// "Attack_Trigger_Node" and locks until "CutsceneReset" or a reset. Three
// levels set the sweep, the field of view, the beam colour and pattern.
//
// The beam lengths are measured with one ray per 1-degree direction cell
// (relative to the home orientation) and then read from the node's cache.
//
// Ownership: a counted prop node; the attack trigger node, the pupil streams
// and the spotted actor are counted references; the sight ray is a member.
// Thread: main thread. Errors: nothing is reported; a vis-eye without an entity
// stays in its start state and draws nothing.
#include <cstdint>

#include "game/OvSgPropNode.h"
#include "physics/OvCollisionRay.h"
#include "render/OvPrimBatcher.h"

class OvSgActorNode;
class OvSgBodyNode;

enum : uint32_t
{
    VISEYE_START = 0,
    VISEYE_SCAN_TO_MIN = 1,
    VISEYE_SCAN_TO_MAX = 2,
    VISEYE_FACE_TARGET = 3,
    VISEYE_LOCKED = 4,
};

// Beam patterns.
enum : uint32_t
{
    VISEYE_SFX_FLAP = 0,
    VISEYE_SFX_SPIN = 1,
    VISEYE_SFX_VERTICAL = 2,
};

inline constexpr uint32_t OV_VISEYE_BEAM_RAYS = 10;
inline constexpr uint32_t OV_VISEYE_FAN_VERTICES = 13;
inline constexpr uint32_t OV_VISEYE_FAN_INDICES = 33;
inline constexpr uint32_t OV_VISEYE_CACHE_YAW = 131;
inline constexpr uint32_t OV_VISEYE_CACHE_PITCH = 61;

struct VisEyeLevel
{
    float MoveRange;    // degrees, full yaw range of the sweep
    float MoveTime;     // seconds of one back-and-forth cycle
    float Fov;          // degrees
    float Colour[4];    // r, g, b, a at the eye
    uint32_t sfx_type;  // VISEYE_SFX_...
};

// Where the beam fan goes: the prim manager by default (a per-draw material with
// the given first state word, triangles in the one-UV-set format); tests
// install a recorder.
class OvVisEyeBeamSink
{
public:
    virtual ~OvVisEyeBeamSink() = default;
    virtual void SubmitFan(uint32_t uiStateWord, const OvPrimVertex* pVertices, const uint16_t* puiIndices);
};
// Installs the sink (null restores the default); returns the previous one.
OvVisEyeBeamSink* OvSetVisEyeBeamSink(OvVisEyeBeamSink* pSink);
// The first state word of the beam's material: the debug quad material's word
// with the blending bits replaced.
uint32_t OvVisEyeBeamStateWord();

class OvDefPropVisEyeNode : public OvDefPropNode
{
    OV_DECLARE_NODE_CLASS(OvDefPropVisEyeNode)

public:
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};

class OvSgPropVisEyeNode : public OvSgPropNode, public OvScriptPropVisEyeOps
{
    OV_DECLARE_NODE_CLASS(OvSgPropVisEyeNode)

public:
    OvSgPropVisEyeNode();
    ~OvSgPropVisEyeNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Start state, level 0, pupil time and scan phase 0, no target; then the prop's reset.
    int Reset(OvMessage* pMessage) override;
    // Manipulators applied to the entity, the prop's post-reset, the home
    // matrix, the hover bob and sway, the pupil streams.
    void PostReset() override;
    // The sensor sectors and ring while scanning.
    void DebugRender() override;
    // The beam (never in a shadow pass).
    void Render() override;
    void Update() override;
    // The node's notification, then the level clamped to 2 and the phase to 0.
    void OnAttributesChanged(int iReason) override;

    // --- Script methods -------------------------------------------------------------------
    void SetLevel(uint32_t uiLevel) override;
    void CutsceneReset() override;

    // --- Sensing ------------------------------------------------------------------------------
    bool IsActorInSensorRing(const OvVector3& actor) const;
    bool IsActorInFov(const OvVector3& actor) const;
    bool HasLineOfSight(OvSgActorNode* pActor, const OvVector3& actor);
    void SearchForActor();
    void FaceTarget();
    void StartSweep(bool bToMin);
    void TickPupil(float fDelta);
    // Casts a ray (the sight test's shape mask 3, the beam's 1) from the start
    // along the delta; on a hit fills the point and the body of the object hit
    // (null for an object without one).
    virtual bool CastRay(const OvVector3& start, const OvVector3& delta, uint32_t uiShapeMask,
                         OvVector3& rHitPoint, OvSgBodyNode*& rpBody);

    // --- Beam ---------------------------------------------------------------------------------
    void RenderFlapBeam(float fDelta);
    // Measures (or reads from the cache) the ten rays and draws the fan.
    void CastBeamFan(const float* pfPitch, const float* pfYaw);
    void DrawBeamFan(const OvVector3& origin, const OvVector3* pEnds);

    const VisEyeLevel& GetLevel() const { return m_aLevels[Current_Level <= 2 ? Current_Level : 2]; }
    OvSgActorNode* GetTargetActor() const;

    // --- Fields, in the engine's order ---------------------------------------------------
    uint32_t m_uiState = VISEYE_START;
    OvMatrix44 m_HomeMatrix;
    uint32_t Current_Level = 0;
    float Sensor_Inner_Distance = 5.0f;
    float Sensor_Outer_Distance = 30.0f;
    float Sensor_Height = 8.0f;
    OvNodeBase* Attack_Trigger_Node = nullptr;   // counted
    VisEyeLevel m_aLevels[3] = {{10.0f, 15.0f, 90.0f, {1.0f, 0.5f, 0.0f, 1.0f}, VISEYE_SFX_FLAP},
                                {20.0f, 10.0f, 60.0f, {1.0f, 0.25f, 0.0f, 1.0f}, VISEYE_SFX_SPIN},
                                {30.0f, 5.0f, 30.0f, {1.0f, 0.0f, 0.0f, 1.0f}, VISEYE_SFX_VERTICAL}};
    OvScriptNodeRef m_PupilContractAnim;
    OvScriptNodeRef m_PupilExpandAnim;
    OvScriptNodeRef m_PupilNeutralAnim;
    float m_fPupilTime = 0.0f;       // seconds until the next pupil pick
    OvScriptNodeRef m_TargetActor;   // the actor spotted last
    float m_fScanPhase = 0.0f;       // FLAP: radians in [-pi/2, pi/2]; SPIN: (-1, 1]
    uint32_t m_uiScanDirection = 1;  // FLAP: 0 falling, 1 rising
    uint16_t m_BeamLengthCache[OV_VISEYE_CACHE_YAW][OV_VISEYE_CACHE_PITCH] = {};   // units of 0.0005
    OvCollisionRay m_SightRay;
};
