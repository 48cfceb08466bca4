#pragma once
// Animation controllers: named states made of several animations, played on the
// animator above the controller.
//   OvDefAnimControllerNode ('OATD'): the controller definition; its children
//     are state definitions. Creates an OvSgAnimControllerNode.
//   OvDefACStateNode ('OASD'): a state; its children are animation entries.
//   OvDefACAnimNode ('OAAD'): an entry: the stream definition it plays and its
//     playback rules (looped, blends, random window, depth layering, sine weight,
//     phase-in delay).
//   OvSgAnimControllerNode ('OATI'): the controller instance. PlayState asks for a
//     state by part of its name and a mode; the update blends states and their
//     entries in and out and writes each stream's weight and speed, while the
//     streams, linked under the controller, sample and blend into the animator.
//
// Ownership: definitions and the instance are counted nodes of the animation
// manager. The instance owns its state instances (pooled per state definition
// and reused), their entries and request records; each entry holds a counted
// reference on its stream. "m_AnimNode" holds a reference on its stream
// definition. Thread: main thread. Errors: nothing is reported; requests that
// match nothing answer null.
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "core/OvDefNode.h"
#include "core/OvSgNode.h"
#include "core/OvString.h"

class OvDefAnimStreamNode;
class OvSgAnimStreamNode;
class OvSgAnimatorNode;

// The random draws of the controller: rand() unless a test installs another.
using OvAnimControllerRandom = int (*)();
void OvSetAnimControllerRandom(OvAnimControllerRandom pfnDraw);

class OvDefAnimControllerNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefAnimControllerNode)

public:
    // "Add Anim Controller State" and "m_fTimelineRulerScale"; both icons.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;

    float m_fTimelineRulerScale = 100.0f;   // editor data
};

class OvDefACStateNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefACStateNode)

public:
    // "Add Anim", "m_uiFlagStorage", "IsDepthAnim" and "m_fBlendInTime".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;

    uint32_t m_uiFlagStorage = 0;
    float m_fBlendInTime = 0.0f;
};

// Entry flags ("m_uiFlagStorage", default 92).
inline constexpr uint32_t OV_ACANIM_RANDOM = 0x01u;
inline constexpr uint32_t OV_ACANIM_DEPTH = 0x02u;
inline constexpr uint32_t OV_ACANIM_LOOPED = 0x04u;
inline constexpr uint32_t OV_ACANIM_BLEND_IN = 0x08u;
inline constexpr uint32_t OV_ACANIM_BLEND_OUT = 0x10u;
inline constexpr uint32_t OV_ACANIM_DRIVE_FORWARD = 0x20u;
inline constexpr uint32_t OV_ACANIM_SINE_WEIGHT = 0x40u;
inline constexpr uint32_t OV_ACANIM_FLAGS_DEFAULT = 92u;

class OvDefACAnimNode : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefACAnimNode)

public:
    ~OvDefACAnimNode() override;
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Holds a reference on the stream definition (null clears it).
    void SetAnimNode(OvNodeBase* pStream);
    OvDefAnimStreamNode* GetStreamDefinition() const;
    bool Has(uint32_t uiFlag) const { return (m_uiFlagStorage & uiFlag) != 0; }

    OvNodeBase* m_AnimNode = nullptr;       // counted
    float m_fDepthStart = 0.0f;
    float m_fDepthDuration = 0.1f;
    uint32_t m_uiFlagStorage = OV_ACANIM_FLAGS_DEFAULT;
    float m_fPlaybackSpeedMul = 1.0f;
    float m_fBlendInTime = 0.1f;
    float m_fBlendOutTime = 0.01f;
    float m_fMoveDistance = 0.0f;
    float m_fPhaseInDelay = 0.0f;           // 0 to 1
    float m_fPhaseOutDelay = 0.0f;
    uint32_t m_bBlend_In_BeforePlay = 0;
    uint32_t m_bBlend_Out_AfterPlay = 0;
};

// Status of a state instance.
enum : uint32_t
{
    OV_ACSTATE_IDLE = 0,
    OV_ACSTATE_READY_TO_START = 1,
    OV_ACSTATE_BLENDING_IN = 2,
    OV_ACSTATE_BLENDING_OUT = 3,
    OV_ACSTATE_RUNNING = 4,
    OV_ACSTATE_ANIMS_ENDED = 5,
    OV_ACSTATE_WAITING_FOR_END = 6,
    OV_ACSTATE_STOP = 7,
    OV_ACSTATE_ENDED = 8,
};

// Status of an entry.
enum : uint32_t
{
    OV_ACANIM_IDLE = 0,
    OV_ACANIM_READY_TO_START = 1,
    OV_ACANIM_WAITING_FOR_SYNC = 2,
    OV_ACANIM_BLENDING_IN = 3,
    OV_ACANIM_BLENDING_OUT = 4,
    OV_ACANIM_RUNNING = 5,
    OV_ACANIM_STOPPING = 6,
    OV_ACANIM_ENDED = 7,
};

struct OvAnimControllerAnim
{
    uint32_t m_uiStatus = OV_ACANIM_IDLE;
    uint32_t m_uiPhaseStep = 0;     // 0 to 2
    float m_fBlendTime = 0.0f;
    float m_fBlendTimer = 0.0f;
    float m_fBlendFactor = 0.0f;    // 0 to 1
    uint32_t m_uiStartCount = 0;
    uint32_t m_uiFrameCount = 0;
    OvDefACStateNode* m_pStateDef = nullptr;   // not counted: the controller's definition holds it
    OvDefACAnimNode* m_pAnimDef = nullptr;     // not counted
    OvSgAnimStreamNode* m_pStream = nullptr;   // counted
};

struct OvAnimControllerState
{
    OvAnimControllerState() = default;
    ~OvAnimControllerState();
    OvAnimControllerState(const OvAnimControllerState&) = delete;
    OvAnimControllerState& operator=(const OvAnimControllerState&) = delete;

    OvAnimControllerState* m_pNext = nullptr;   // active list: towards the older states
    OvAnimControllerState* m_pPrevious = nullptr;
    OvDefACStateNode* m_pDef = nullptr;         // not counted
    uint32_t m_uiStatus = OV_ACSTATE_IDLE;
    uint32_t m_bRequested = 0;
    uint32_t m_bActive = 0;
    uint32_t m_bEnding = 0;
    float m_fWeight = 0.0f;
    float m_fWeightFactor = 1.0f;
    float m_fBlendInTime = 0.0f;
    float m_fBlendInElapsed = 0.0f;
    float m_fSpeedMultiplier = 1.0f;
    float m_fBlendInRate = 1.0f;
    float m_fBlendOutRate = 1.0f;
    float m_fDepth = 0.0f;                      // written by callers
    // Two timing values the actor states write (-1: none); the controller does
    // not read them.
    float m_afTimingOverride[2] = {-1.0f, -1.0f};
    uint32_t m_uiMode = 0;
    std::vector<OvAnimControllerAnim> m_Entries;
    std::vector<std::pair<float, float>> m_DepthSpeed;   // (depth, motion speed), not read here
};

struct OvAnimControllerRequest
{
    int32_t m_iPool = -1;
    float m_fSpeedMultiplier = 1.0f;
    float m_fBlendInRate = 1.0f;
    float m_fBlendOutRate = 1.0f;
    uint32_t m_uiMode = 0;
    OvAnimControllerState* m_pState = nullptr;
};

class OvSgAnimControllerNode : public OvSgNode
{
    OV_DECLARE_NODE_CLASS(OvSgAnimControllerNode)

public:
    OvSgAnimControllerNode();
    ~OvSgAnimControllerNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int Reset(OvMessage* pMessage) override;
    void PostResetUpdate() override;
    void OnRemovingFromTree() override { m_pAnimator = nullptr; }
    void Update() override;
    // The screen text of the states, entries, playing streams and pending requests.
    void DebugRender() override;

    // The first state definition, in child order, whose name contains pcText
    // without regard to case, queued with the mode (0: stop the newest state when
    // it runs; 1: drop pending requests now and stop every state when it runs;
    // 2: wait for the newest state's animations to end; 3: layer) and the three
    // values. Answers the instance that will play, or null.
    OvAnimControllerState* PlayState(const char* pcText, uint32_t uiMode, float fSpeedMultiplier, float fBlendInRate,
                                     float fBlendOutRate);
    // Drops the pending requests; with bStop a starting or running next state stops.
    void StopAllStates(int bStop);
    // The state's entries run out instead of looping.
    void EndState(OvAnimControllerState* pState);

    const OvString& GetLastRequestedName() const { return m_LastRequestedName; }
    OvAnimControllerState* GetNextState() const { return m_pNextState; }
    OvAnimControllerState* GetFirstActiveState() const { return m_pActiveHead; }
    uint32_t GetActiveCount() const;
    uint32_t GetPendingCount() const { return uint32_t(m_Pending.size()); }
    // The i-th queued request, oldest first; null past the end.
    const OvAnimControllerRequest* GetPending(uint32_t i) const { return i < m_Pending.size() ? m_Pending[i] : nullptr; }
    uint32_t GetPoolCount() const { return uint32_t(m_Pools.size()); }
    uint32_t GetPoolSize(uint32_t uiPool) const
    {
        return uiPool < m_Pools.size() ? uint32_t(m_Pools[uiPool].m_States.size()) : 0u;
    }
    OvSgAnimatorNode* GetCachedAnimator() const { return m_pAnimator; }

    // The normalised time of a stream: (time - start) / length, 0 without a length.
    static float NormalisedTime(const OvSgAnimStreamNode* pStream);

private:
    struct Pool
    {
        OvDefACStateNode* m_pDef = nullptr;
        std::vector<std::unique_ptr<OvAnimControllerState>> m_States;
    };

    OvAnimControllerState* CreateState(OvDefACStateNode* pDef);
    void UpdateState(OvAnimControllerState* pState);
    void UpdateAnimEntry(OvAnimControllerState* pState, uint32_t uiEntry, float fPreviousTime);
    void StepEntries(OvAnimControllerState* pState);
    void PushActive(OvAnimControllerState* pState);
    void UnlinkActive(OvAnimControllerState* pState);
    void DropPending();
    void ChooseRandomEntries(OvAnimControllerState* pState);
    void DebugStateBlock(const OvAnimControllerState& state, const char* pcHeading, float& rfY) const;

    OvString m_LastRequestedName;
    std::vector<Pool> m_Pools;
    OvAnimControllerState* m_pNextState = nullptr;
    OvAnimControllerState* m_pActiveHead = nullptr;   // newest first
    OvAnimControllerState* m_pActiveTail = nullptr;
    std::deque<OvAnimControllerRequest*> m_Pending;
    std::vector<OvAnimControllerRequest*> m_FreeRequests;
    std::vector<std::unique_ptr<OvAnimControllerRequest>> m_Requests;   // every record made
    OvSgAnimatorNode* m_pAnimator = nullptr;   // not counted
};
