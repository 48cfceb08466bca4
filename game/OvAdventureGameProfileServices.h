#pragma once
// What the profile and save-game operations of the adventure-game manager ask of
// the game's screen managers (overlay, narrative, collectables, inventory and
// objectives) and of the audio manager's user volumes and music. The screens
// register their implementation into the manager (SetProfileServices).
//
// The save icon and the two tutorial flags are the overlay manager's (through
// OvAdventureGameOverlay; plain values without one). The subtitle type is the
// narrative manager's (a plain value without one). The cards are the
// collectables manager's (none without one). The objectives are the actor's own
// list (none while no screen factory made one). The user volumes and the music
// are the audio manager's (plain values without one).
//
// Ownership: borrowed; must outlive its registration. Thread: main thread.
// Errors: none.
#include <cstdint>
#include <string>
#include <vector>

class OvAttribute;
class OvDefAudioNode;
class OvSgActorNode;
class OvSgNode;

class OvAdventureGameProfileServices
{
public:
    virtual ~OvAdventureGameProfileServices() = default;

    // Overlay manager.
    virtual void ShowSaveIcon(int32_t bShow);
    virtual uint32_t GetTutorialsOn();
    virtual void SetTutorialsOn(uint32_t bOn);
    virtual uint32_t GetTutorialsOnManualControl();
    virtual void SetTutorialsOnManualControl(uint32_t bOn);
    // Narrative manager.
    virtual int32_t GetSubtitleType();
    virtual void SetSubtitleType(int32_t iType);
    // Audio manager: the user volume of a group (1 music, 2 effects, 3 voice), 0 to 1.
    virtual float GetUserVolume(uint32_t uiGroup);
    virtual void SetUserVolume(uint32_t uiGroup, float fVolume);
    // The definition of the audio manager's current music node, or null (no reference).
    virtual OvDefAudioNode* GetCurrentMusicDefinition();

    // Collectables manager.
    virtual void LoadCollectables();
    virtual void MarkCollected(const char* pcCard, bool bNew);
    // The card names of the card list, in its order.
    virtual void ListCardNames(std::vector<std::string>& rOut);
    virtual void SetHadCollectedCards(uint32_t bHad);
    // A collectable item node's card name.
    virtual std::string GetItemName(OvSgNode* pItem);

    // An actor's inventory and objective list, kept in a save group.
    // The inventories are the inventory manager's (none without one).
    virtual bool HasInventory(OvSgActorNode* pActor);
    virtual void SaveInventory(OvSgActorNode* pActor, OvAttribute* pGroup);
    virtual void LoadInventory(OvSgActorNode* pActor, OvAttribute* pGroup);
    virtual bool HasObjectives(OvSgActorNode* pActor);
    virtual void SaveObjectives(OvSgActorNode* pActor, OvAttribute* pGroup);
    virtual void LoadObjectives(OvSgActorNode* pActor, OvAttribute* pGroup);

protected:
    uint32_t m_bTutorialsOn = 1;
    uint32_t m_bTutorialsOnManualControl = 0;
    int32_t m_iSubtitleType = 1;
    float m_afUserVolume[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
