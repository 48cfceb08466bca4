#pragma once
// A shadow manager as the material code sees it, with a state the test sets;
// installed while it lives.
#include "render/gl/OvShadowTargetServices.h"

class OvShadowStateFake final : public OvShadowTargetServices
{
public:
    explicit OvShadowStateFake(OvShadowMapState state = OvShadowMapState())
        : m_State(state), m_pSaved(OvGetShadowTargetServices())
    {
        OvSetShadowTargetServices(this);
    }
    ~OvShadowStateFake() override { OvSetShadowTargetServices(m_pSaved); }
    OvShadowStateFake(const OvShadowStateFake&) = delete;
    OvShadowStateFake& operator=(const OvShadowStateFake&) = delete;
    void StartProjectedShadows(uint32_t) override {}
    void EndProjectedShadows(uint32_t) override {}
    OvNodeBase* GetProjectedShadowTexture(uint32_t, uint32_t*) override { return nullptr; }
    OvShadowMapState GetShadowMapState(uint32_t) const override { return m_State; }

    OvShadowMapState m_State;

private:
    OvShadowTargetServices* m_pSaved;
};
