#pragma once
// OvAdventureGame_CollectablesManager ('OACM'): the manager singleton of the
// collectable cards. It owns the card table of the whole game (five sets of
// ten, read from "Data/Common/Collectables/Collectables.ECO" and retried every
// update until read) inside the collections screen it embeds; it records each
// collected card in the current profile and saves it, plays the shared
// "COLLECT_EFFECT" at the card, hides the card's entity and asks the overlay
// for the card pop-up; it opens and closes the collections screen for the
// game, the pause screen and the front end. It also owns the "ADVENTURE_GAME"
// message channel's work: the channel hands it the collected item.
//
// Ownership: the class record owns the singleton (g_pCollectablesManagerSlot).
// The effect node is held by a reference only while it is used. Thread: main
// thread. Errors: an unreadable card file leaves a blank table and is read
// again next update; refused open requests are dropped silently; an item that
// is not a collectable item node is reported and ignored.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvManagerBase.h"
#include "game/OvAdventureGameCollectables.h"
#include "game/screens/OvAdventureGame_Collectables.h"
#include "game/screens/OvSgCollectableItemNode.h"

inline constexpr char OV_COLLECTABLES_MANAGER_NAME[] = "OvAdventureGame_CollectablesManager";
inline constexpr char OV_CARD_FILE_PATH[] = "Data/Common/Collectables/Collectables.ECO";
inline constexpr char OV_COLLECT_EFFECT_NAME[] = "COLLECT_EFFECT";

class OvAdventureGame_CollectablesManager : public OvManagerBase, public OvAdventureGameCollectables
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_CollectablesManager)

public:
    // The singleton, or null.
    static OvAdventureGame_CollectablesManager* Get();

    OvAdventureGame_CollectablesManager();
    ~OvAdventureGame_CollectablesManager() override;

    // Icon, group and "ForceShow".
    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Sets ActiveDebugRender; 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Closes the screen at once, reads the table again (nothing collected),
    // selection and set 0; the carousel stays. 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // Reads the table and loads the screen until both succeed, steps the
    // screen, and keeps the cursor an arrow while it is up.
    void Update() override;
    // Joins the application's update list. 1.
    int Open() override;
    void Close() override {}

    // The script method "Add".
    void Add(OvSgCollectableItemNode* pItem) { CollectItem(pItem); }

    // --- OvAdventureGameCollectables --------------------------------------------------
    void CollectItem(OvSgNode* pItem) override;
    bool LoadCollectables() override;
    void MarkCollected(const char* pcIdentifier, bool bViewed) override;
    void ListCardNames(std::vector<std::string>& rOut) const override;
    void SetHadCollectedCards(uint32_t bHad) override { m_bHadCards = bHad; }
    const char* GetItemName(const OvSgNode* pItem) const override;
    bool IsCollectionsShown() const override { return m_Screen.IsUp(); }
    void OpenCollections(bool bOpen, int32_t iSource) override;
    void ResetCollectables() override { Reset(nullptr); }

    const OvCollectableCardTable& GetCards() const { return m_Screen.m_Cards; }
    bool IsLoaded() const { return m_Screen.m_Cards.m_bLoaded; }
    int32_t GetSource() const { return m_Screen.m_iSource; }

    uint32_t ForceShow = 0;
    uint32_t m_bHadCards = 0;   // the profile held cards before the last record
    OvAdventureGame_Collectables m_Screen;

private:
    bool m_bJoinedUpdateList = false;
};
