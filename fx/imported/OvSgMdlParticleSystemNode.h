#pragma once
// OvSgMdlParticleSystemNode ('OVSI'): the instance that groups one imported
// particle system's emitters, particle shapes and fields. Members register
// with the nearest system above them when their runtime data is created and
// leave when it is deleted; the system links them once, at the end of its
// definition's CreateInstance (each emitter feeds the shapes it names, each
// field joins the field lists of the shapes it names), and fans Trigger and
// StopTrigger out to them. It updates and draws nothing of its own.
//
// Ownership: the three member lists hold plain pointers and no references;
// each member keeps a plain pointer back (null when not registered). Members
// leave the lists before they go (a leaving emitter or field is unlinked from
// the shapes, a leaving shape forgets its links), and the system cuts every
// back pointer and link when its runtime data is deleted or it is destroyed,
// so no side dangles.
// Thread: main thread only. Errors: nothing is reported; a member with no
// system above it stays unregistered.
#include <cstdint>
#include <vector>

#include "core/OvPtrArray.h"
#include "core/OvSgTransformNode.h"

class OvSgMdlEmitterNode;
class OvSgMdlParticleFieldNode;
class OvSgMdlParticleNode;
struct OvMdlParticleNames;

class OvSgMdlParticleSystemNode : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgMdlParticleSystemNode)

public:
    OvSgMdlParticleSystemNode();
    ~OvSgMdlParticleSystemNode() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Trigger on every emitter, shape and field (in that order), then Enabled,
    // ActiveRender and ActiveUpdate on and Paused off. 1.
    int Trigger(OvMessage* pMessage) override;
    // StopTrigger on them in the same order, then the three flags off. 1.
    int StopTrigger(OvMessage* pMessage) override;
    // ReleaseMembers, then the scene node's.
    void DeleteRuntimeData() override;

    // Cuts every member's back pointer and empties the three lists.
    void ReleaseMembers();
    // Links the registered members when a registration came since the last
    // linking: emitters first, then fields, in list order.
    void LinkPendingMembers();

    // The nearest system above pMember (its parent or an ancestor), or null.
    static OvSgMdlParticleSystemNode* FindSystemOf(const OvSgNode* pMember);
    // Registration of a member of each kind: appended once (links pending),
    // back pointer set. Removal: the last entry takes its place; back pointer null.
    void AddEmitter(OvSgMdlEmitterNode* pEmitter);
    void AddParticle(OvSgMdlParticleNode* pShape);
    void AddField(OvSgMdlParticleFieldNode* pField);
    void RemoveEmitter(OvSgMdlEmitterNode* pEmitter);
    void RemoveParticle(OvSgMdlParticleNode* pShape);
    void RemoveField(OvSgMdlParticleFieldNode* pField);

    // The registered shapes whose definitions the names designate: for each
    // resolved definition in name order, its shapes in list order.
    std::vector<OvSgMdlParticleNode*> FindNamedShapes(const OvMdlParticleNames& names) const;

    uint32_t GetEmitterCount() const { return m_Emitters.GetCount(); }
    uint32_t GetParticleCount() const { return m_Particles.GetCount(); }
    uint32_t GetFieldCount() const { return m_Fields.GetCount(); }
    OvSgMdlEmitterNode* GetEmitter(uint32_t i) const { return static_cast<OvSgMdlEmitterNode*>(m_Emitters.Get(i)); }
    OvSgMdlParticleNode* GetParticle(uint32_t i) const { return static_cast<OvSgMdlParticleNode*>(m_Particles.Get(i)); }
    OvSgMdlParticleFieldNode* GetField(uint32_t i) const { return static_cast<OvSgMdlParticleFieldNode*>(m_Fields.Get(i)); }
    bool AreLinksPending() const { return m_uiLinksPending != 0; }

private:
    bool Register(OvPtrArray& rList, void* pMember);
    void Unregister(OvPtrArray& rList, void* pMember);

    OvPtrArray m_Emitters;      // OvSgMdlEmitterNode*, not owning
    OvPtrArray m_Particles;     // OvSgMdlParticleNode*, not owning
    OvPtrArray m_Fields;        // OvSgMdlParticleFieldNode*, not owning
    uint32_t m_uiLinksPending = 0;
};

// The particle-shape definitions the names designate, in name order, each once;
// a name that finds no definition gives a null entry (which links nothing).
// Names past the count, and a count past the names, add nothing.
void ResolveParticleNodeNames(const OvMdlParticleNames& names, std::vector<OvDefNode*>& rOut);
