#pragma once
// OvProjectorManager ('OPJM', group "Gfx"): owner of the projectors. It keeps the
// max distance at which a projector counts for a frame and reads the projector
// stack the render traversal fills (the record world/OvWorldRecords.h
// declares: m_apProjectors, m_uiProjectorCount). AddProjectorPasses adds one
// pass per stacked projector to a section entry just queued; installing this
// library installs the passes into the section submission and the projectors'
// frustum update into the window manager's frame.
//
// Ownership: the class record owns the singleton; the stack holds plain pointers
// valid for the traversal. Thread: main thread. Errors: none reported; what does
// not fit in frame memory is left out.
#include <cstdint>

#include "core/OvManagerBase.h"

struct OvDisplayListEntry;
class OvSgProjectorNode;

inline constexpr uint32_t OV_PROJECTOR_QUEUE = 4;             // "RenderList_Projector"
inline constexpr uint32_t OV_PROJECTOR_REG_MATRIX = 72;       // 72..75: world x texture matrix
inline constexpr uint32_t OV_PROJECTOR_REG_AXIS = 43;         // the projector's z axis
inline constexpr uint32_t OV_PROJECTOR_EFFECT_CODE = 6;       // the projector shader
inline constexpr uint32_t OV_WINDOW_AUXILIARY_VIEW = 0x20000u;  // base flag of off-screen views

class OvProjectorManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvProjectorManager* Get();

    OvProjectorManager();
    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    OvProjectorManager* CreateNew() override { return new OvProjectorManager; }
    // The icon and the group "Gfx".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int Open() override { return 1; }
    void Update() override {}
    void Render() override {}

    void SetMaxDistance(float fDistance) { m_fMaxDistance = fDistance; }
    float GetMaxDistance() const { return m_fMaxDistance; }

    // The stacked projectors, bottom first.
    static uint32_t GetStackCount();
    static OvSgProjectorNode* GetStacked(uint32_t i);

    // One copy of the entry in the projector queue per stacked projector that
    // reaches its section; called by the section submission.
    void AddProjectorPasses(OvDisplayListEntry* pEntry);

    // --- Fields, in the engine's order ----------------------------------------------
    float m_fMaxDistance = 1000000.0f;
};
