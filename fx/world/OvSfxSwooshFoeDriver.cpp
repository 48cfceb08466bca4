// The swoosh trail as the foes' look sweep drives it: registered with the foe
// code when this library loads, so every foe part finds its swoosh children.
#include "fx/world/OvSgSfxSwoosh.h"
#include "game/foes/FoeEffects.h"

namespace
{
OvfRGBA ToColour(const OvVector4& c)
{
    return OvfRGBA(c.x, c.y, c.z, c.w);
}

class SwooshFoeDriver final : public FoeSwooshDriver
{
public:
    bool IsSwoosh(const OvSgNode* pNode) const override { return dynamic_cast<const OvSgSfxSwoosh*>(pNode) != nullptr; }
    void SetLength(OvSgNode* pSwoosh, float fLength) override
    {
        if (auto* p = dynamic_cast<OvSgSfxSwoosh*>(pSwoosh))
            p->SetLength(fLength);
    }
    void SetStartColour(OvSgNode* pSwoosh, const OvVector4& colour) override
    {
        if (auto* p = dynamic_cast<OvSgSfxSwoosh*>(pSwoosh))
            p->SetStartColour(ToColour(colour));
    }
    void SetEndColour(OvSgNode* pSwoosh, const OvVector4& colour) override
    {
        if (auto* p = dynamic_cast<OvSgSfxSwoosh*>(pSwoosh))
            p->SetEndColour(ToColour(colour));
    }
    void SetPulseStartColour(OvSgNode* pSwoosh, const OvVector4& colour) override
    {
        if (auto* p = dynamic_cast<OvSgSfxSwoosh*>(pSwoosh))
            p->SetPulseStartColour(ToColour(colour));
    }
};

SwooshFoeDriver g_Driver;

struct Registration
{
    Registration() { FoeSetSwooshDriver(&g_Driver); }
    ~Registration()
    {
        if (FoeGetSwooshDriver() == &g_Driver)
            FoeSetSwooshDriver(nullptr);
    }
} g_Registration;
}  // namespace
