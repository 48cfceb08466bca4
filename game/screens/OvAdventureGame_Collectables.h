#pragma once
// OvAdventureGame_Collectables: the collections screen ("COLLECTIONS" in
// "Data/Common/VelaTool/Collections/Collections") and the card table it shows:
// five sets of ten cards, one set at a time on a carousel of eight places with
// the centre card's name and description, five set tabs, a back button and two
// arrows; Escape or the pad's back button acts as the back button. It opens in
// the game, from the pause screen and from the front end;
// while it is up it holds the game clock (modal list), hides the HUD and the
// subtitles, sets the overlay's hide flags and pauses the playing sounds.
//
// Ownership: embedded in the collectables manager, which keeps the source that
// decides where a close returns to. Card records share their identifiers.
// Thread: main thread. Errors: refused requests answer 0 and change nothing;
// missing elements make the scene calls do nothing.
#include <cstdint>

#include "game/screens/OvCollectablesFile.h"
#include "ui/OvAdventureGame_VelaBase.h"

inline constexpr char OV_COLLECTIONS_LAYOUT_PATH[] = "Data/Common/VelaTool/Collections/Collections";
inline constexpr char OV_COLLECTIONS_SCENE[] = "COLLECTIONS";
inline constexpr int32_t OV_COLLECTIONS_CONTROLS = 8;
inline constexpr int32_t OV_COLLECTIONS_PLACES = 8;
inline constexpr int32_t OV_COLLECTIONS_BACK = 5;
inline constexpr int32_t OV_COLLECTIONS_PREVIOUS = 6;
inline constexpr int32_t OV_COLLECTIONS_NEXT = 7;
// Sound-bank slots.
inline constexpr int32_t OV_COLLECTIONS_SOUND_FOCUS = 6;
inline constexpr int32_t OV_COLLECTIONS_SOUND_FLASH = 7;
inline constexpr int32_t OV_COLLECTIONS_SOUND_BACK = 8;
inline constexpr int32_t OV_COLLECTIONS_SOUND_TAB = 10;
inline constexpr int32_t OV_COLLECTIONS_SOUND_ARROW = 11;

// Where a close returns to, besides the game (the pause screen and the front
// end), and the game's sounds. The defaults reach the real managers; tests
// replace single answers.
class OvCollectionsNeighbours
{
public:
    virtual ~OvCollectionsNeighbours() = default;
    // The pause manager's SetOpen(true, false).
    virtual void ReopenPauseScreen();
    // The front-end menu manager's OpenScreen.
    virtual void OpenMenuScreen(int32_t iScreen);
    // The audio manager's pause of every playing node, or resume of every paused one.
    virtual void PauseGameSounds(bool bPause);
};

// Something else owns the screen: the hidden UI, the overlay's generic or
// tutorial pop-up, the fact and card pop-up, the player's death, the act end.
bool OvIsCollectionsBlocked();

// Whether the frame of "ANIM_FLASHES" passed a flash cue between two updates:
// upward over a cue while opening, downward onto one while closing. The pause
// screen listens to the first five cues only.
bool OvCollectionsFlashCuePassed(uint32_t uiLastFrame, uint32_t uiFrame, bool bOpening, int32_t iCues = 7);

class OvAdventureGame_Collectables : public OvAdventureGame_VelaBase
{
public:
    OvAdventureGame_Collectables();
    ~OvAdventureGame_Collectables() override;

    // Base update, the tabs, the transition; once open, input, the card
    // animations, the repeat timer and the focus frame.
    void Update() override;
    void Init() override;
    virtual void HandleInput();
    // A close, then the table's flags cleared and selection and set 0.
    virtual void Reset();

    // 1 when accepted; 0 when already in that state or between states.
    int32_t SetOpen(bool bOpen, bool bImmediate);
    // 1 when no transition runs.
    int32_t UpdateTransition();
    // The first card with the identifier becomes collected and the carousel's
    // centre; false when no card has it.
    bool MarkCardCollected(const char* pcIdentifier, bool bViewed);
    // The first card with the identifier, or null.
    const OvCollectableRecord* FindCard(const char* pcIdentifier) const;
    void RefreshCards();
    void UpdateHighlight(int32_t iSelection);
    void Activate(int32_t iIndex);
    // Open, opening or closing.
    bool IsUp() const { return m_bActive != 0 || m_bBetweenStates != 0; }
    // The card shown in a place (1-8) of the carousel.
    int32_t CardAtPlace(int32_t iPlace) const;
    void SetNeighbours(OvCollectionsNeighbours* pNeighbours);

    int32_t m_iSelection = 0;
    int32_t m_iPreviousSelection = 0;
    int32_t m_iCarousel = 0;        // 0-9, the card in the centre place
    int32_t m_iCurrentSet = 0;      // 0-4
    float m_fRepeatTimer = 0.0f;    // seconds; pad moves wait while above 0
    OvCollectableCardTable m_Cards;
    int32_t m_bClosing = 0;
    int32_t m_iPhase = 0;           // 0-2 of the open or close animation
    int32_t m_iCardState = 0;       // 0 idle, 1-4 carousel, 5-6 set change
    uint32_t m_uiFlashFrame = 0;    // "ANIM_FLASHES" frame at the last update
    int32_t m_bBetweenStates = 0;   // an open or close runs
    int32_t m_bActive = 0;          // open and taking input
    int32_t m_iSource = 0;          // 0 game, 1 pause screen, 2 front end

private:
    void SetTab(int32_t iSet, bool bSelected);
    void PlayOpenElements(bool bOpen);
    bool OpenElementsDone() const;
    void FlashCue(bool bOpening);
    void SetOverlayFlags(bool bOn);
    void Release();
    void SelectWithPad();

    OvCollectionsNeighbours m_DefaultNeighbours;
    OvCollectionsNeighbours* m_pNeighbours = &m_DefaultNeighbours;
};
