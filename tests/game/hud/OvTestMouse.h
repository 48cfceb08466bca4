#pragma once
// The real mouse for screen tests without a platform window: its update skips
// the platform's cursor call. Tests feed it the platform's pointer events.
#include "platform/OvMouse.h"

class OvTestMouse : public OvMouse
{
public:
    void Update() override { ApplyPointerState(); }
};
