#pragma once
// Starwake_OvApp: the game's application object, the one OvApp of the starwake
// program (constructed as a global before main). It fills in the hooks OvApp
// leaves empty:
//   - the settings file "settings.xml" in "<preferences>/Starwake/", read and
//     written back at every start (LoadSettings, from the window manager's Open)
//     and written again by the options screens (SaveSettings);
//   - the switches "-SafeMode" and "-ShowBuildId" (LoadSettings) and the game
//     switches "-User", "-RecordCheckpoints", "-GameDifficulty", "-Episode",
//     "-Act" and "-NoAudio" (OnStart);
//   - the default resolution and graphics quality;
//   - the end of start-up: the bloom node and a disabled editor grid under the
//     default scene, the user profiles, then the requested act or the front end;
//   - loading an episode's act workspace on the loader thread and adopting its
//     root in a later frame's Update;
//   - values kept for the game's screens: the released-episode count, the player
//     identifier, a web page to open at exit, the quality notice.
//
// Neighbour managers are reached through the interfaces of
// runtime/OvGameNeighbours.h, found through the cached manager pointers or
// FindManager; a missing one is skipped.
//
// Ownership: the grid instance, bloom node, act root, screen node and pending
// load are counted references, released by OnEndSession / StartSettleCount /
// Update as described there and by the destructor. The profile list holds plain
// pointers to the static profiles.
// Lifetime: the program's. Thread: main thread only (the act load itself runs on
// the loader thread; Update only reads its state).
// Errors: nothing is reported. A settings file that cannot be opened or read is
// replaced by defaults; one that cannot be written is left as it was; without a
// known preferences folder nothing is read or written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/OvPtrArray.h"
#include "core/OvString.h"
#include "runtime/OvApp.h"

class OvAdventureGameInterface;
class OvDefAsyncFileHandle;
class OvFileManagerBase;
class OvGraphicsSettingsInterface;
class OvMessage;
class OvXmlDocument;
class Starwake_UserProfile;

// The game's title: the application's and the node's name.
inline constexpr const char* STARWAKE_TITLE = "Starwake";
// The settings file, below the preferences folder.
inline constexpr const char* STARWAKE_SETTINGS_SUBFOLDER = "/Starwake/";
inline constexpr const char* STARWAKE_SETTINGS_FILE = "settings.xml";
// Where a settings file that does not parse is kept before the defaults replace it.
inline constexpr const char* STARWAKE_SETTINGS_BAD_FILE = "settings.xml.bad";
inline constexpr const char* STARWAKE_SETTINGS_ROOT = "Starwake_Settings";
// The player identifier's own file, beside the settings file.
inline constexpr const char* STARWAKE_PLAYER_ID_FILE = "PlayerId.txt";
inline constexpr size_t STARWAKE_PLAYER_ID_LENGTH = 40;
// Request flags of an act workspace load (asynchronous 0x10 among them).
inline constexpr uint32_t STARWAKE_ACT_LOAD_FLAGS = 26;
// The game's web pages, one per episode.
inline constexpr int32_t STARWAKE_WEB_PAGE_COUNT = 4;
extern const char* const g_apcStarwakeWebPages[STARWAKE_WEB_PAGE_COUNT];

// The pair the front end writes to ask for a web page at exit.
struct Starwake_WebPageRequest
{
    int32_t m_iRequest = 0;   // 1: open the page at exit
    int32_t m_iIndex = 0;     // 0 to 3 into g_apcStarwakeWebPages
};

// Starts a program from an argument vector (argv[0] is the program, looked up
// in PATH; null-terminated) without a shell; 1 when it started.
using Starwake_Launcher = int (*)(const char* const* ppcArgv);
// Shows the text in an information alert and ends the process with status 1.
using Starwake_InformationAlert = void (*)(const char* pcText);

// The alert fallback while the platform shell has installed none
// (SetInformationAlert): prints the text and a newline to the error stream and
// exits with status 1.
[[noreturn]] void Starwake_ShowInformationAlertAndExitFallback(const char* pcText);
// The default launcher: posix_spawnp, not waited for.
int Starwake_SpawnLauncher(const char* const* ppcArgv);

class Starwake_OvApp : public OvApp
{
public:
    // 1280 x 720, 32 colour bits, 24 depth bits, windowed; named STARWAKE_TITLE.
    Starwake_OvApp();
    // Opens a pending web page, then releases what it holds.
    ~Starwake_OvApp() override;

    // --- Node-base and application operations replaced here --------------------------
    void DeleteRuntimeData() override {}
    // The game's per-frame work: the released count into the adventure-game
    // manager, and the adoption of a finished act load.
    void Update() override;
    // Handles only messages whose flag bit is set, as the node base does.
    void HandleMessage(OvMessage* pMessage) override;
    void LoadSettings() override;
    void SaveSettings() override;
    int OnStart() override;
    // Takes the grid instance out of its scene with its children and drops it,
    // drops the act root; 1.
    int OnEndSession() override;
    void LoadEpisodeAct(int32_t iEpisode, int32_t iAct) override;
    // A new counted reference to the screen node, or null.
    OvNodeBase* GetScreenNode() override;
    // Holds the node (a counted reference) and drops the one held before.
    void SetScreenNode(OvNodeBase* pNode) override;
    // The address of the web-page request pair; the base declares the slot as a
    // character pointer, so callers that know the game use GetWebPageRequestPair.
    const char* GetWebPageRequest() override { return reinterpret_cast<const char*>(&m_WebPage); }
    // As OvApp (countdown flag 1, countdown 0), then drops the act root and the
    // screen node.
    void StartSettleCount() override;
    // The player identifier: 40 characters and a NUL, made once at random and
    // kept in STARWAKE_PLAYER_ID_FILE in the settings folder.
    const char* GetPlayerId() override;
    // Quality 1 with OpenGL 2 or later, else 0; pending when deferred, else at once.
    void SetDefaultQuality(int bDeferred) override;
    // 1280 x 720 on a wide desktop, else 800 x 600.
    void SetDefaultResolution() override;
    // The released-episodes query; the count or -1.
    void FetchReleasedEpisodeCount() override;
    int GetQualityNoticeFlag() override { return m_bQualityNotice; }
    void ClearQualityNoticeFlag() override { m_bQualityNotice = 0; }
    // The adventure-game manager's save-game write; 0 without one.
    int SaveGame() override;

    // --- Further operations ------------------------------------------------------------
    // The preferences folder followed by "/Starwake/"; empty when the preferences
    // folder is unknown (no file manager, or no home folder).
    OvString GetSettingsFolder();
    // The settings folder followed by "settings.xml"; empty with it.
    OvString GetSettingsPath();
    // When the web-page request is 1 and its index names a page, launches
    // "xdg-open" with the page's address as its one argument (no shell). The
    // request is cleared, so the page opens once.
    void OpenPendingUrl();
    Starwake_WebPageRequest* GetWebPageRequestPair() { return &m_WebPage; }
    // "<episode folder>/Workspace/Episode<e>_Act<a>.rur", the act's workspace.
    OvString GetActWorkspacePath(int32_t iEpisode, int32_t iAct);
    // The act to start for a requested one (0 or less meaning the first): the
    // act itself when its workspace is there, else act 1 when that is there,
    // else 0 for the front end; a fallback prints the workspace looked for.
    int32_t ChooseInstalledAct(int32_t iEpisode, int32_t iAct);
    // Walks the argument list for the game switches; episode -1 when none.
    void ReadGameSwitches(int32_t& riEpisode, int32_t& riAct);
    // A decimal value as "%d" reads it: blanks skipped, reading stops at the
    // first character that is not part of the number, 0 for no number (or null);
    // values beyond 32 bits are held to the nearest end.
    static int32_t ParseDecimal(const char* pcText);

    // The launcher and the information alert (null restores the defaults); each
    // answers the one installed before.
    static Starwake_Launcher SetLauncher(Starwake_Launcher pfnLauncher);
    static Starwake_InformationAlert SetInformationAlert(Starwake_InformationAlert pfnAlert);
    static Starwake_Launcher GetLauncher();
    static Starwake_InformationAlert GetInformationAlert();

    // --- Fields, in the engine's order ------------------------------------------------
    OvPtrArray m_UserProfiles;                     // Starwake_UserProfile*, not owned, grow step 1
    Starwake_UserProfile* m_pSelectedProfile = nullptr;
    OvNodeBase* m_pGridInstance = nullptr;         // counted
    OvNodeBase* m_pBloomNode = nullptr;            // counted
    OvNodeBase* m_pActRoot = nullptr;              // counted
    OvNodeBase* m_pScreenNode = nullptr;           // counted
    OvDefAsyncFileHandle* m_pPendingLoad = nullptr;  // counted
    int32_t m_bLoadPending = 0;
    // Builds each act inside the request instead of over the frames that follow:
    // the loader thread's speed then cannot decide in which frame the act's nodes
    // start to run (counted runs that must repeat exactly set it).
    bool m_bWaitForActLoads = false;
    int32_t m_iEpisode = 0;
    int32_t m_iAct = 0;
    Starwake_WebPageRequest m_WebPage;
    int32_t m_iReleasedEpisodes = -1;              // -1 until known
    int32_t m_bLevelOfDetailPresent = 0;
    int32_t m_bTextureSizePresent = 0;
    int32_t m_bSafeMode = 0;
    char m_acPlayerId[STARWAKE_PLAYER_ID_LENGTH + 1] = {};
    int32_t m_bQualityNotice = 0;

private:
    // The neighbours (null when absent).
    OvFileManagerBase* GetFiles() const;
    OvGraphicsSettingsInterface* GetGraphics() const;
    OvAdventureGameInterface* GetAdventureGame();
    // Defaults for a settings file that could not be opened or read, then a save.
    void UseDefaultSettings();
    // Reads the keys of a settings document into the settings.
    void ReadSettingsKeys(const OvXmlDocument& rDocument);
    // Copies the unreadable settings file byte for byte to STARWAKE_SETTINGS_BAD_FILE
    // beside it (replacing an older copy) and says so; false when the copy failed.
    bool KeepBadSettingsFile(const OvString& rPath);
    // Every byte of the settings file; false when it cannot be read whole.
    bool ReadSettingsBytes(const OvString& rPath, std::vector<uint8_t>& rBytes);
    // Reads the identifier's file; false when it holds no valid identifier.
    bool ReadPlayerId(const OvString& path);
    void DropActRoot();
};
