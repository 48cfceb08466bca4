#pragma once
// A scratch-target pool for tests that draw no frame: the pool's own creation,
// without the opaque-black clear that goes through the window layer.
#include "render/gl/OvPostProcessManagerBase.h"

class OvTestScreenPool : public OvPostProcessManagerBase
{
protected:
    void ClearNewTarget(OvDefRenderTargetTextureNode*) override {}
};
