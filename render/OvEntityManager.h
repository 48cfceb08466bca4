#pragma once
// OvEntityManager: the manager singleton of entity definitions and instances
// ('OETM', open priority -930), and of the locator, instance-placer and PVS
// marker classes. Besides the list handling of every manager it holds three
// render switches, makes at opening the default render state that every entity's
// per-frame render flags are combined with, and offers the factories through
// which code builds entity definitions, the run-time entity of the fountain
// effect, render-stream override sets and render streams.
//
// Ownership: the class record owns the singleton. The default render state is a
// global of the entity code, made by Open and freed by Close and the destructor.
// Definitions and override sets made by the factories belong to the caller, who
// holds the returned reference; registered definitions are also listed here.
// Thread: main thread. Errors: no factory reports failure.
#include <cstdint>

#include "core/OvManagerBase.h"

class OvDefEntityNode;
class OvRenderStreamBase;
class OvRenderStreamOverride;
class OvResEntityBase;
struct OvRenderStateBlock;
class OvVector3;

// Flags of the default render state (its m_uiFlags): bit 10 is copied into bit 20
// of every entity section entry; the overlay toggles bits 0..2.
inline constexpr uint32_t OV_DEFAULT_STATE_ENTRY_BIT = 0x400u;
// The colours of the entities' debug view: the boxes (magenta) and the names.
inline constexpr uint32_t OV_ENTITY_DEBUG_BOX_COLOUR = 0xFFFF00FFu;
inline constexpr uint32_t OV_ENTITY_DEBUG_NAME_COLOUR = 0xFFFFC0FFu;

class OvEntityManager : public OvManagerBase
{
public:
    static OV_RTTI s_Rtti;
    static OvNodeBase* s_pInstance;
    static OvEntityManager* Get();

    // Name "OvEntityManager", priority -930.
    OvEntityManager();
    ~OvEntityManager() override;

    OV_RTTI* GetClassRtti() const override { return &s_Rtti; }
    OV_RTTI* GetRtti() const override { return &s_Rtti; }
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Makes the default render state, sets the engine constant vector to (2, 2, 2),
    // "m_uiEnableProjector" and "m_uiReflectorUpdateFreq" to 1. Answers 1.
    int Open() override;
    // The base close, then the default render state is freed.
    void Close() override;
    // The entities' debug view, drawn every frame while ActiveDebugRender is set
    // (the flag stays set): the world box of every entity instance that is on,
    // drawn and was in the last view it was culled against (bit 4 of the flag
    // word), and its name over the box (bit 5).
    void DebugRender() override;

    // A new definition with every constructor default; with bWithResource a new
    // OvResEntity becomes its resource; with bRegister it joins the definition list.
    // One reference for the caller.
    virtual OvDefEntityNode* CreateEntityDefinition(int bRegister, int bWithResource);
    // A new code-built entity definition named "Fountain"; with bWithResource its
    // new OvResEntity is marked built at run time.
    virtual OvDefEntityNode* CreateRuntimeEntity(int bRegister, int bWithResource);
    // A new empty override set; its reference is the caller's.
    virtual OvRenderStreamOverride* CreateRenderStreamOverride();
    // A new render stream of that kind for the resource (mode: see OvRenderStreamBase).
    virtual OvRenderStreamBase* CreateRenderStream(uint32_t uiKind, OvResEntityBase* pResource, uint32_t uiMode);

    uint32_t m_uiEnableProjector = 0;
    uint32_t m_uiEnableReflectors = 0;
    uint32_t m_uiReflectorUpdateFreq = 0;
};

// The default render state, or null while the manager is closed.
OvRenderStateBlock* OvGetDefaultRenderState();
// The engine's shader constant vector that Open resets.
OvVector3& OvGetShaderConstantVector();
