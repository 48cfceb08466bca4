#pragma once
// OvAnimationManager ('OANM', open priority -973, category "Animation"): the
// manager singleton of every animation class (streams, animators, controllers,
// blend trees and state machines). Besides the node lists it holds the three
// global switches of the animation system: a speed factor on every stream's time
// step, a paused flag that stops every stream's time, and the cut-scene flag under
// which curves of 8-byte keys are sampled on 1/30-second frames (written directly
// by the cut-scene code, read by the sampler). It does no per-frame work.
//
// Ownership: the class record owns the singleton (s_pInstance). Thread: main
// thread; the three fields are plain words. Errors: none; nothing fails.
#include <cstdint>

#include "core/OvManagerBase.h"

class OvAnimationManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    // The singleton, or null before the application made it.
    static OvAnimationManager* Get();

    // Name "OvAnimationManager", priority -973.
    OvAnimationManager();
    ~OvAnimationManager() override;
    // Sets the class category "Animation"; declares nothing.
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    // Both icons "Icons/OvAnimatorNode.bmp" and the class-record value 30. Returns 1.
    int Open() override;
    void Close() override {}

    int IsPaused() const { return m_bPaused; }
    float GetSpeed() const { return m_fSpeed; }
    void SetSpeed(float fSpeed) { m_fSpeed = fSpeed; }
    // Stores 1 for any non-zero flag and answers what it stored.
    int SetPaused(int bPaused);
    // Sets the paused flag and rewinds every stream instance of the instance list
    // (time 0, not playing, key caches zeroed); other nodes are passed over. The
    // flag stays set until SetPaused(0).
    void PauseAndRewindStreams();

    float m_fSpeed = 1.0f;     // factor on every stream's time step
    int32_t m_bPaused = 0;     // 1: no stream advances its time
    int32_t m_bCutScene = 0;   // non-zero: 8-byte curves snap to 1/30 s
};
