#pragma once
// OvAdventureGame_ObjectivesManager ('OAOM'): the manager singleton of the
// player's goals. It keeps the current act's defined objectives (read from the
// act's objectives file, "<episode folder>/VelaTool/Objectives/Episode%i_Act%i.EMO")
// and the global objectives that scripts add, set and query; adding one asks the
// overlay for its notice. The global list goes into every checkpoint.
//
// Ownership: the class record owns the singleton (g_pObjectivesManagerSlot);
// while open it is the scripts' objectives service. Thread: main thread.
// Errors: unknown IDs do nothing; an objectives file that cannot be read leaves
// the defined list empty (false, no message).
#include <cstdint>

#include "core/OvManagerBase.h"
#include "game/screens/OvObjectives.h"
#include "runtime/OvGameNeighbours.h"
#include "script/OvScriptGameServices.h"

class OvXmlDocument;

extern OvNodeBase* g_pObjectivesManagerSlot;

class OvAdventureGame_ObjectivesManager : public OvManagerBase,
                                          public OvScriptObjectives,
                                          public OvObjectivesInterface
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_ObjectivesManager)

public:
    // The singleton, or null.
    static OvAdventureGame_ObjectivesManager* Get();

    OvAdventureGame_ObjectivesManager();
    ~OvAdventureGame_ObjectivesManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Both lists emptied, the current act's objectives read again. 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    void Update() override {}
    // Becomes the scripts' objectives service; does not join the update list. 1.
    int Open() override;
    void Close() override {}
    void SaveState(OvXmlDocument* pDocument) override;
    void LoadState(OvXmlDocument* pDocument) override;

    // Adds the "AdventureGame_ObjectivesManager" group holding "GlobalObjectives".
    void SaveManagerState(OvAttribute* pGroup) const;
    // Each "GlobalObjectives" of the manager's group replaces the global list.
    void LoadManagerState(OvAttribute* pGroup);

    // Reads an act's objectives (-1: the current episode or act) into the target
    // (null: the defined objectives). True when the objectives element was found.
    bool LoadObjectives(int32_t iEpisode, int32_t iAct, ObjectiveList* pTarget);
    // The file an act's objectives are read from.
    static OvString ObjectivesPath(int32_t iEpisode, int32_t iAct);

    // --- OvObjectivesInterface: the application's call after an act load ----------------
    void LoadObjectives(int32_t iEpisode, int32_t iAct, int32_t iUnused) override
    {
        LoadObjectives(iEpisode, iAct, static_cast<ObjectiveList*>(nullptr));
    }

    // --- OvScriptObjectives ---------------------------------------------------------------
    void AddGlobalObjective(const OvString& id) override;
    void SetGlobalObjectiveState(const OvString& id, int32_t iState) override;
    void SetUseGlobalObjectives(int32_t bOn) override { m_bUseGlobalObjectives = bOn ? 1 : 0; }
    int32_t GetNumberOfQueryableObjectives() override;
    OvString QueryObjective(uint32_t uiIndex) override;

    ObjectiveList m_GlobalObjectives;
    ObjectiveList m_DefinedObjectives;
    int32_t m_bUseGlobalObjectives = 1;

private:
    void CollectQueryable(std::vector<Objective*>& rOut);
};
