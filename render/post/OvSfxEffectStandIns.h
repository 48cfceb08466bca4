#pragma once
// STAND-IN pair for projection painting, which a later effect issue builds:
// its class records with the ids loaded data binds by, owned by the effects
// manager; it draws nothing yet.
// Each is replaced by its own effect class when that lands.
//
// Ownership, thread and errors as every effect pair (OvScreenEffect.h).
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

OV_SFX_STAND_IN_PAIR(OvDefProjectionPaintNode, OvSgProjectionPaintNode)

#undef OV_SFX_STAND_IN_PAIR
