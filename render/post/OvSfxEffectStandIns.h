#pragma once
// STAND-IN pairs for the screen effects the later effect issues build (bloom,
// bloom filter, glow, adaptive glare, HDR, depth of field, the filters, god
// rays and projection painting): their class records with the ids loaded
// data binds by, owned by the effects manager. Bloom and the bloom filter
// already submit themselves with their skip tests; none draws yet.
// Each is replaced by its own effect class when that lands.
//
// Ownership, thread and errors as every effect pair (OvScreenEffect.h).
#include "core/OvDefTransformNode.h"
#include "core/OvSgTransformNode.h"
#include "render/post/OvScreenEffect.h"

#define OV_SFX_STAND_IN_PAIR(DefClass, SgClass)                                 \
    class SgClass : public OvSgScreenEffect                                     \
    {                                                                           \
        OV_DECLARE_NODE_CLASS(SgClass)                                          \
    public:                                                                     \
        void DeclareAttributes(OvAttribute*, OvMenu*) override {}               \
        void Render() override;                                                 \
    };                                                                          \
    class DefClass : public OvDefScreenEffect                                   \
    {                                                                           \
        OV_DECLARE_NODE_CLASS(DefClass)                                         \
    public:                                                                     \
        void DeclareAttributes(OvAttribute*, OvMenu*) override {}               \
                                                                                \
    protected:                                                                  \
        OvSgNode* NewInstance() const override { return new SgClass; }          \
    };

OV_SFX_STAND_IN_PAIR(OvDefBloom, OvSgBloom)
OV_SFX_STAND_IN_PAIR(OvDefBloomFilter, OvSgBloomFilter)
OV_SFX_STAND_IN_PAIR(OvDefGlow, OvSgGlow)
OV_SFX_STAND_IN_PAIR(OvDefAdaptiveGlare, OvSgAdaptiveGlare)
OV_SFX_STAND_IN_PAIR(OvDefHDR, OvSgHDR)
OV_SFX_STAND_IN_PAIR(OvDefDOF, OvSgDOF)
OV_SFX_STAND_IN_PAIR(OvDefFilter, OvSgFilter)
OV_SFX_STAND_IN_PAIR(OvDefFilterHSV, OvSgFilterHSV)
OV_SFX_STAND_IN_PAIR(OvDefFilterOverlay, OvSgFilterOverlay)
OV_SFX_STAND_IN_PAIR(OvDefProjectionPaintNode, OvSgProjectionPaintNode)

#undef OV_SFX_STAND_IN_PAIR

// The colour-filter entry type: a definition without an instance.
class OvDefFilterColour : public OvDefNode
{
    OV_DECLARE_NODE_CLASS(OvDefFilterColour)

public:
    void DeclareAttributes(OvAttribute*, OvMenu*) override {}
};

// God rays have a place in the scene: a transform pair.
class OvSgGodRays : public OvSgTransformNode
{
    OV_DECLARE_NODE_CLASS(OvSgGodRays)

public:
    void DeclareAttributes(OvAttribute*, OvMenu*) override {}
};

class OvDefGodRays : public OvDefTransformNode
{
    OV_DECLARE_NODE_CLASS(OvDefGodRays)

public:
    void DeclareAttributes(OvAttribute*, OvMenu*) override {}
    OvSgNode* CreateInstance(uint32_t uiId, const char* pcName, OvSgNode* pParent, int bWithChildren) override;
};
