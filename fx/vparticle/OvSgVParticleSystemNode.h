#pragma once
// OvSgVParticleSystemNode ('OVPs'): a V-particle system instance, the root of a
// small tree of emitters (with their styles) and forces. Emitters and forces
// register themselves in its two lists; it keeps one row of type containers per
// container class of the registry, a row holding one container per material.
// STAND-IN until the system node is built: besides the lists and the container
// look-up it sets up and tears down its rows and runs the plainest frame: it
// queues itself for the late update, where every force is applied to every
// container and the containers are updated, and has the containers build their
// geometry when it renders. No culling, bounds, reserve or debug drawing.
//
// Ownership: a counted instance listed by the V-particle manager. It owns its
// containers (deleted with its runtime data or at destruction); the emitter and
// force lists hold plain pointers, each emitter or force leaving when it goes.
// Thread: main thread. Errors: a row the node does not have gives no container.
#include <cstdint>

#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"

class OvDefMaterialNode;
class OvDefTransformNode;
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

class OvSgVParticleSystemNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgVParticleSystemNode)

public:
    ~OvSgVParticleSystemNode() override;

    // STAND-IN: every style of every emitter detaches from its emitter, every
    // emitter and force forgets the node, both lists are emptied, every
    // container is detached and deleted and the rows are freed; then the scene node's.
    void DeleteRuntimeData() override;
    // STAND-IN: queued for the late update while Enabled and ActiveUpdate and the
    // clock runs.
    void Update() override;
    // STAND-IN: every force of the list in order on every container, then its
    // update, with the clock's frame time.
    void LateUpdate() override;
    // STAND-IN: every container builds its geometry, except in a shadow-map or
    // off-screen window.
    void Render() override;

    // Appends the emitter or force unless it is listed already; answers its
    // index (the one it had, else the new one), -1 when the list cannot grow.
    int32_t AddEmitter(OvSgVParticleEmitterNode* pEmitter);
    int32_t AddForce(OvSgVParticleForceBase* pForce);
    // STAND-IN: the last entry moves into the removed one's place; nothing when absent.
    void RemoveEmitter(OvSgVParticleEmitterNode* pEmitter);
    void RemoveForce(OvSgVParticleForceBase* pForce);

    // The first container of the row whose material is the same node, or has
    // the same name regardless of letter case ("NoName" for a missing name; an
    // empty name never matches). Null when none, or past the rows.
    OvVParticleTypeContainerBase* FindTypeContainer(uint32_t uiRow, const OvDefMaterialNode* pMaterial) const;
    // STAND-IN: the container FindTypeContainer finds, else a new one made by
    // the row's registry prototype, attached and appended to the row; null past the rows.
    OvVParticleTypeContainerBase* GetTypeContainer(uint32_t uiRow, OvDefMaterialNode* pMaterial);

    // STAND-IN: the rows, one per registry entry, set when the instance is made.
    void SetRowCount(uint32_t uiRows);
    uint32_t GetRowCount() const { return m_uiRowCount; }
    const OvPtrArray* GetRow(uint32_t uiRow) const { return uiRow < m_uiRowCount ? &m_pRows[uiRow] : nullptr; }
    OvSgVParticleEmitterNode* GetEmitter(uint32_t i) const
    {
        return static_cast<OvSgVParticleEmitterNode*>(m_Emitters.Get(i));
    }
    OvSgVParticleForceBase* GetForce(uint32_t i) const { return static_cast<OvSgVParticleForceBase*>(m_Forces.Get(i)); }

    // --- Fields ------------------------------------------------------------------------
    OvPtrArray* m_pRows = nullptr;   // m_uiRowCount rows of OvVParticleTypeContainerBase*, owned
    uint32_t m_uiRowCount = 0;
    OvPtrArray m_Emitters{0, 0, 1, 0, 0, nullptr};   // OvSgVParticleEmitterNode*, not counted
    OvPtrArray m_Forces{0, 0, 1, 0, 0, nullptr};     // OvSgVParticleForceBase*, not counted

private:
    void ReleaseRuntimeData();
};
