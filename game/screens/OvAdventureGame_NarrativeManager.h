#pragma once
// OvAdventureGame_NarrativeManager ('ONAM'): every subtitle line of the game.
// Lines queue in a ring of 100; the head line is shown by the subtitle screen
// (embedded) for as long as its reveal and hold last, then the next follows.
// Scripts hold a line, skip all lines and ask for a function to be called when
// the ring runs empty; speech-id commands from the audio nodes ("OvSidCommand::")
// look their subtitle up in "Data/Common/Scripts/OrvaneGameSidToActorScript.xml";
// cut-scenes fill the list of speech ids the actors skip.
//
// Ownership: the class record owns the singleton (g_pNarrativeManagerSlot). The
// say-callback node is held by a counted reference until it fires or is
// dropped; hide requesters are plain pointers compared by identity. Thread:
// main thread. Errors: a full ring refuses the line with one message (-1); a
// missing speech-id file leaves the table empty; ids above 65535 are skipped
// with one message naming the file.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OvManagerBase.h"
#include "core/OvString.h"
#include "game/OvAdventureGameNarrative.h"
#include "game/screens/OvAdventureGame_NarrativeDisplay.h"
#include "script/OvScriptGameServices.h"

class OvSgActorNode;

inline constexpr int32_t OV_SUBTITLE_RING = 100;
inline constexpr uint32_t OV_SUBTITLE_WRAP = 55;
inline constexpr int32_t OV_SPEECH_ID_LIMIT = 65535;
inline constexpr const char* OV_NARRATIVE_MANAGER_NAME = "OvAdventureGame_NarrativeManager";
inline constexpr const char* OV_SPEECH_ID_FILE = "Data/Common/Scripts/OrvaneGameSidToActorScript.xml";

struct OvSubtitleLine
{
    OvString m_Text;              // with its final period and line breaks
    OvString m_ShownText;         // empty until the line's first advance
    float m_fRevealRate = 0.0f;   // characters per second; 0 = all at once
    float m_fHold = 0.0f;         // seconds left once revealed; over below 0
    uint8_t m_aucColour[4] = {};  // R, G, B, A
    float m_fRevealed = 0.0f;     // characters
    bool m_bHeld = false;         // stays until released
    bool m_bReleased = false;
};

class OvAdventureGame_NarrativeManager : public OvManagerBase,
                                         public OvAdventureGameNarrative,
                                         public OvScriptNarrative
{
    OV_DECLARE_NODE_CLASS(OvAdventureGame_NarrativeManager)

public:
    static OvAdventureGame_NarrativeManager* Get();

    OvAdventureGame_NarrativeManager();
    ~OvAdventureGame_NarrativeManager() override;

    void DeclareAttributes(OvAttribute* pRoot, OvMenu* pMenu) override;
    // Reads the speech-id table. 1.
    int CreateRuntimeData() override;
    void DeleteRuntimeData() override {}
    // Finishes every line, initialises the screen, position (0, 0). 1.
    int Reset(OvMessage* pMessage) override;
    void DebugRender() override {}
    // Loads the screen (blocking), advances the head line, runs the screen.
    void Update() override;
    // Speech-id commands and the ignore list.
    void HandleMessage(OvMessage* pMessage) override;
    // Joins the update list and installs itself for the scripts. 1.
    int Open() override;
    void Close() override {}

    // The text is changed in place (period, line breaks). The ring index, or -1
    // when 99 lines are already waiting.
    int32_t Say(OvString& rText, float fRevealTime, float fHold, OvSgActorNode* pSpeaker, bool bDialogue);
    static void WrapText(std::string& rText, uint32_t uiWidth = OV_SUBTITLE_WRAP);
    // True when the head line is over.
    bool AdvanceLine(OvSubtitleLine& rLine, float fFrameTime);
    void HoldCurrentLine();
    void SetHideRequest(const void* pScreen, bool bRelease) override;
    // Reads the table from the file; false when it does not open.
    bool ReadSpeechIds(const char* pcPath);

    int32_t GetWaitingLines() const { return (m_iWrite - m_iRead + OV_SUBTITLE_RING) % OV_SUBTITLE_RING; }
    bool IsInRing(int32_t iLine) const;

    // --- OvAdventureGameNarrative ---------------------------------------------------
    int32_t SayLine(const char* pcText, float fRevealTime, float fHold, OvSgActorNode* pSpeaker,
                    bool bDialogue) override;
    void FinishLine(int32_t iLine) override;
    void FinishAllLines() override;
    bool IsLineFinished(int32_t iLine) const override;
    int32_t GetShownLine() const override { return GetWaitingLines() > 0 ? m_iRead : -1; }
    bool IsSpeechIdIgnored(int32_t iSpeechId) const override;
    int32_t GetSubtitleType() const override { return m_iSubtitleMode; }
    void SetSubtitleType(int32_t iType) override { m_iSubtitleMode = iType; }
    void ShowSubtitleBox(bool bShow) override { m_Display.ShowSubtitleBox(bShow); }
    void ShutdownDisplay() override { m_Display.Shutdown(); }
    void ResetNarrative() override { Reset(nullptr); }

    // --- OvScriptNarrative ---------------------------------------------------------------
    void SayPrep() override { HoldCurrentLine(); }
    void SetSayCallback(OvSgLuaScriptNode* pScript, const char* pcFunction) override;
    void SetSubtitlesPosition(float fX, float fY) override { m_Display.SetSubtitlesPosition(fX, fY); }
    bool IsLineActive(int32_t iLine) const override;

    std::vector<std::string> m_SpeechIds;
    std::vector<int32_t> m_IgnoreList;
    int32_t m_iRead = 0;
    int32_t m_iWrite = 0;
    OvSubtitleLine m_aRing[OV_SUBTITLE_RING];
    int32_t m_iSubtitleMode = 1;
    OvAdventureGame_NarrativeDisplay m_Display;
    std::vector<const void*> m_HideRequests;
    OvScriptNodeRef m_SayCallback;
    std::string m_SayCallbackName;

private:
    void HandleSpeechCommand(const std::string& rRest);
    void FireSayCallback();

    bool m_bJoinedUpdateList = false;
    bool m_bPackageRefused = false;
};
