#pragma once
// OvSgVParticleSystemNode ('OVPs'): a V-particle system instance, the owner and
// clock of a small tree of emitters (with their styles) and forces. Emitters
// and forces register themselves in its two lists; it keeps one row of type
// containers per container class of the registry, a row holding one container
// per material. Its Update only queues it for the window manager's late pass,
// where it applies every force to every container, updates the containers and
// publishes a bounding box (the particles' extents while a cull switch is on,
// always the 0.2-wide cube around the system); its Render culls that box
// against the active camera's planes and has the containers build their
// geometry. It forwards trigger, stop-trigger and reset to its emitters, can be
// moved to a point with them, and can pre-run its simulation.
//
// Ownership: a counted instance listed by the V-particle manager. It owns its
// containers (deleted with its runtime data, when its subtree is taken apart or
// at destruction: their batch entities are its children and hold it as their
// saved parent); the emitter and
// force lists hold plain pointers, each emitter or force leaving when it goes.
// Thread: main thread. Errors: nothing is reported; a row the node does not
// have gives no container.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"
#include "core/OvVector3.h"

class OvDefMaterialNode;
class OvDefTransformNode;
class OvDefVParticleSystemNode;
class OvMatrix44;
class OvSgVParticleEmitterNode;
class OvSgVParticleForceBase;
class OvVParticleTypeContainerBase;

class OvSgVParticleSystemNode;

// The system that owns a node placed below pParent: pParent itself when it is a
// system, else its nearest system ancestor; null when none.
OvSgVParticleSystemNode* OvFindVParticleSystem(OvSgNode* pParent);
// The second half of a transform definition's CreateInstance: Instantiate
// (listed by the manager), InitInstance and one reference for the caller.
OvSgNode* OvInstantiateVParticleTransform(OvDefTransformNode* pDef, OvSgTransformNode* pInstance, uint32_t uiId,
                                          const char* pcName, OvSgNode* pParent, int bWithChildren);
// The box [vLo, vHi] carried by the matrix's rotation and scale (and its
// translation when bTranslate): the axis-aligned box around the result.
void OvTransformVParticleBox(const OvVector3& vLo, const OvVector3& vHi, const OvMatrix44& m, bool bTranslate,
                             OvVector3& rOutLo, OvVector3& rOutHi);

inline constexpr const char* OV_VPARTICLE_SYSTEM_LABEL = "\xEF";
class OvSgVParticleSystemNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleSystemNode)

public:
    // Frees what the runtime data held, should they still be there.
    ~OvSgVParticleSystemNode() override;

    // Icons, then "CullRender" and "CullUpdate" (check boxes).
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Every emitter's styles leave their containers and every emitter and force
    // forgets the node; both lists are emptied; every container is released and
    // deleted and its row emptied (the rows themselves stay); then the transform node's.
    void DeleteRuntimeData() override;
    // Taken out with its subtree (its act let go of it): the containers and their
    // batch entities go first, so the node and the batch entities below it do not
    // keep each other alive. A move (not recursive) keeps them.
    int RemoveFromTree(int bRecursive, int bNotify) override;
    // The transform node's reset, every container's reset and, with a particle
    // reservation, its share reserved in every container; then every emitter's
    // reset. Answers 1.
    int Reset(OvMessage* pMessage) override;
    // While Enabled: every container's debug drawing, a cyan label at the
    // system's position and the working box in white.
    void DebugRender() override;
    // Culls the published box and has every container build its geometry;
    // nothing in a shadow-map or auxiliary window or while particles are off.
    void Render() override;
    // Queues the node for the late pass (once per call), unless particles are
    // off or the clock holds.
    void Update() override;
    // The late pass: UpdateBounds.
    void LateUpdate() override { UpdateBounds(); }
    // Sets Enabled, ActiveRender and ActiveUpdate, clears Paused, triggers every
    // emitter. Answers 1.
    int Trigger(OvMessage* pMessage) override;
    // Stops every emitter; the node's own flags stay. Answers 1.
    int StopTrigger(OvMessage* pMessage) override;
    // The caller's first (local) box grown to take in the cube -1..1, the second
    // (world) box that one carried by the world matrix. Answers 1.
    int GetBoundingBox(OvBoundingBox& box) override;

    // --- Operations added ------------------------------------------------------------------
    // The node unrotated and unscaled at the point, its world matrix updated and
    // committed, and every emitter's world matrix after it.
    virtual void SetPosition(const OvVector3& position);
    // Pre-runs the effect while Enabled: duration / step iterations (at most
    // 10,000; none for a step of 0 or below or a quotient that is not a finite
    // positive number), each running every enabled emitter's update and
    // hand-over and queueing the node for one more late pass, which runs with
    // the frame's delta time.
    virtual void Prewarm(float fDuration, float fStep);

    // The simulation step: with the clock running and the node Enabled and
    // ActiveUpdate, every force applied to every container and the containers
    // updated, then the box finished and published.
    void UpdateBounds();

    // Appends the emitter or force unless it is listed already; answers its
    // index (the one it had, else the new one), -1 when the list cannot grow.
    int32_t AddEmitter(OvSgVParticleEmitterNode* pEmitter);
    int32_t AddForce(OvSgVParticleForceBase* pForce);
    // The last entry moves into the removed one's place; nothing when absent.
    void RemoveEmitter(OvSgVParticleEmitterNode* pEmitter);
    void RemoveForce(OvSgVParticleForceBase* pForce);

    // The first container of the row whose material is the same node, or has
    // the same name regardless of letter case ("NoName" for a missing name; an
    // empty name never matches). Null when none, or past the rows.
    OvVParticleTypeContainerBase* FindTypeContainer(uint32_t uiRow, const OvDefMaterialNode* pMaterial) const;
    // The container FindTypeContainer finds, else a new one made by the row's
    // registry prototype, attached and appended to the row; null past the rows.
    OvVParticleTypeContainerBase* GetTypeContainer(uint32_t uiRow, OvDefMaterialNode* pMaterial);

    // Grows the working box to take in [vLo, vHi] (the containers' particle extents).
    void GrowBox(const OvVector3& vLo, const OvVector3& vHi);

    // The rows, one per registry entry, set once when the instance is made.
    void SetRowCount(uint32_t uiRows);
    uint32_t GetRowCount() const { return m_uiRowCount; }
    const OvPtrArray* GetRow(uint32_t uiRow) const { return uiRow < m_uiRowCount ? &m_pRows[uiRow] : nullptr; }
    OvSgVParticleEmitterNode* GetEmitter(uint32_t i) const
    {
        return static_cast<OvSgVParticleEmitterNode*>(m_Emitters.Get(i));
    }
    OvSgVParticleForceBase* GetForce(uint32_t i) const { return static_cast<OvSgVParticleForceBase*>(m_Forces.Get(i)); }
    const OvDefVParticleSystemNode* GetSystemDefinition() const;
    // Whether the late pass gathers the particles' extents.
    bool GathersBounds() const { return CullRender != 0 || CullUpdate != 0; }

    // --- Fields, in order -------------------------------------------------------------
    OvPtrArray* m_pRows = nullptr;   // m_uiRowCount rows of OvVParticleTypeContainerBase*, owned
    uint32_t m_uiRowCount = 0;
    OvPtrArray m_Emitters{0, 0, 1, 0, 0, nullptr};   // OvSgVParticleEmitterNode*, not counted
    OvPtrArray m_Forces{0, 0, 1, 0, 0, nullptr};     // OvSgVParticleForceBase*, not counted
    uint32_t m_uiReservationShare = 0;               // per container, from the last Reset
    OvVector3 m_BoxMin{1000000.0f, 1000000.0f, 1000000.0f};   // working box, world units
    OvVector3 m_BoxMax{-1000000.0f, -1000000.0f, -1000000.0f};
    OvVector3 m_PublishedMin{1000000.0f, 1000000.0f, 1000000.0f};   // what culling reads
    OvVector3 m_PublishedMax{-1000000.0f, -1000000.0f, -1000000.0f};
    uint32_t CullUpdate = 0;
    uint32_t CullRender = 1;

private:
    void ReleaseRuntimeData(bool bFreeRows);
    // Whether the published box lies wholly outside one of the active camera's
    // planes (never with box culling off or a camera without planes).
    bool OutsideView() const;
};
