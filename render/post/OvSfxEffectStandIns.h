#pragma once
// STAND-IN pairs for the screen effects the later effect issues build (gamma
// correction, heat haze, motion blur, screen flash, the television effect and
// projection painting): their class records with the ids loaded data binds by,
// owned by the effects manager. Motion blur already submits itself with its skip
// tests; none draws yet.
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

OV_SFX_STAND_IN_PAIR(OvDefGammaCorrection, OvSgGammaCorrection)
OV_SFX_STAND_IN_PAIR(OvDefSfxHeatHaze, OvSgSfxHeatHaze)
OV_SFX_STAND_IN_PAIR(OvDefMotionBlur, OvSgMotionBlur)
OV_SFX_STAND_IN_PAIR(OvDefSfxScreenFlash, OvSgSfxScreenFlash)
OV_SFX_STAND_IN_PAIR(OvDefSfxTV, OvSgSfxTV)
OV_SFX_STAND_IN_PAIR(OvDefProjectionPaintNode, OvSgProjectionPaintNode)

#undef OV_SFX_STAND_IN_PAIR
