#pragma once
// OvAdventureGame_InteractablesManager ('OITM'): the manager of the
// interactable definitions and instances. Once a frame it rebuilds, for every
// eligible actor of the adventure-game manager's instance list, the actor's two
// parallel candidate arrays (m_FocusCandidates: the interactables an actor can
// use now; m_FocusCandidateRenderables: the entity of each, at the same index),
// in the order of this manager's instance list. The actor picks its focus among
// them. It also holds the game-wide highlight and 2-D modes the scripts switch
// ("StartHighlight", "StopHighlight", "Start2dMode", "Stop2dMode"), installed as
// the script services' OvScriptInteractables while it is open.
//
// Neighbours: the overlay manager's pointer mode and vehicle buttons and the
// pointer position come through OvInteractablesScreens (SetScreens).
//
// Ownership: the class record owns the singleton; it holds its message channel
// by value. The actors' arrays hold plain pointers: an interactable leaving the
// tree or destroyed takes itself out (ForgetInteractable).
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvManagerBase.h"
#include "game/OvInteractablesMessageHandler.h"
#include "script/OvScriptGameServices.h"

class OvSgActorNode;
class OvSgInteractableNode;
class OvVector3;

// The overlay manager (pointer mode, vehicle buttons, through
// OvAdventureGameOverlay; nothing without one) and the mouse as the
// interactables reach them; the pointer comes from the input manager's first
// mouse (the window manager's virtual screen, the space of WorldToScreen).
class OvInteractablesScreens
{
public:
    virtual ~OvInteractablesScreens() = default;
    virtual void EnterPointerMode();
    virtual void LeavePointerMode();
    // Animated, in and out.
    virtual void ShowVehicleButtons(bool bShow);
    // False when there is no pointer.
    virtual bool GetPointerPosition(float* pfX, float* pfY);
};

// The first failing test of an actor-interactable pair, as the debug lines colour it.
enum OvInteractTest : int32_t
{
    OvInteractTest_EntityDisabled = 0,     // black
    OvInteractTest_ObjectInactive,         // blue
    OvInteractTest_FieldOfView,            // green
    OvInteractTest_Distance,               // red
    OvInteractTest_Camera,                 // yellow
    OvInteractTest_Passed,                 // white
};

class OvAdventureGame_InteractablesManager : public OvManagerBase, public OvScriptInteractables
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_InteractablesManager)

public:
    static OvNodeBase* s_pInstance;
    // The singleton, or null.
    static OvAdventureGame_InteractablesManager* Get();

    OvAdventureGame_InteractablesManager();
    ~OvAdventureGame_InteractablesManager() override;

    // Icon "Icons/Halcyx.bmp" and category "AdventureGame".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Joins the update list, both modes off, lists the channel. 1.
    int CreateRuntimeData() override;
    // Empty: the lists are left alone.
    void DeleteRuntimeData() override {}
    // Pointer mode left, both modes off, vehicle buttons hidden, then every
    // listed definition and instance is reset.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override;
    void Update() override;
    // Installs the script services. 1.
    int Open() override;
    void Close() override;

    // --- Modes (OvScriptInteractables) ---------------------------------------------------
    void StartHighlight() override { m_bHighlight = 1; }
    void StopHighlight() override;
    void Start2dMode() override;
    void Stop2dMode() override;
    bool Is2dMode() const { return m_b2dMode != 0; }
    bool IsHighlighting() const { return m_bHighlight != 0; }

    // Takes the interactable (and its entity at the same index) out of every
    // actor's candidate arrays.
    static void ForgetInteractable(OvSgInteractableNode* pObject);
    // The first test the pair fails, for the debug lines; null-safe.
    OvInteractTest ClassifyForDebug(OvSgActorNode* pActor, OvSgInteractableNode* pObject, OvVector3* pEye,
                                    OvVector3* pFocus);

    // Replaces the neighbours (null: the stand-in defaults); not owned.
    void SetScreens(OvInteractablesScreens* pScreens);
    OvInteractablesScreens& Screens() { return *m_pScreens; }

    uint32_t m_b2dMode = 0;
    uint32_t m_bHighlight = 0;
    OvInteractablesMessageHandler m_MessageHandler;

private:
    void UpdateActor(OvSgActorNode* pActor);
    void InstallServices(bool bInstall);

    OvInteractablesScreens* m_pScreens;
    bool m_bServicesInstalled = false;
    bool m_bJoinedUpdateList = false;
};
