// The generated demo episode's own data: the generator writes the same bytes
// every time, and the UI packages and the item table it writes hold what the
// game reads.
#include "OvDemoEpisodeRunTest.h"

namespace fs = std::filesystem;

namespace
{
// Maps the files beneath root to their full contents, keyed by path relative to root. Leaving root
// out of the key lets two trees in different directories be compared: root/a/Data/x and
// root/b/Data/x both become Data/x. The map sorts its keys, so the unspecified order of the
// directory walk has no effect on the result.
std::map<std::string, std::string> ReadTree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    {
        // The recursive walk also yields the directories themselves, which have no bytes to read.
        // An empty directory therefore leaves no trace in the map.
        if (!entry.is_regular_file())
            continue;
        // Binary mode keeps the bytes exactly as they lie on disk, with no newline translation to
        // hide a difference.
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}
}  // namespace

TEST(OvDemoEpisodeTest, GeneratingTwiceWritesTheSameFiles)
{
    // The process id keeps test processes running at the same time out of each other's trees. Both
    // runs go beneath one root, so a single remove_all clears them.
    const fs::path root = fs::temp_directory_path() / ("ovdemo-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode((root / "a").string(), &error)) << error;
    ASSERT_TRUE(OvWriteDemoEpisode((root / "b").string(), &error)) << error;
    const auto a = ReadTree(root / "a");
    const auto b = ReadTree(root / "b");
    // Two empty trees would compare equal, so these two lookups prove that the generator wrote
    // real episode files before the comparison counts for anything.
    EXPECT_TRUE(a.count("Data/Episode_1/Workspace/Episode1_Act1.rur"));
    EXPECT_TRUE(a.count("Data/Episode_1/Workspace/Episode1_Act1_Level.Epc"));
    // Equal sizes, together with the loop finding each name of a in b, mean that both runs wrote
    // the same set of names. The loop alone would miss an extra file in b.
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a)
    {
        // Has to stop the test here, because b.at throws when the name is absent.
        ASSERT_TRUE(b.count(name)) << name;
        // Compared inside EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints the file's name
        // instead of dumping two binary files into the log.
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs between the runs";
    }
    fs::remove_all(root);
}

// The UI packages the build writes link with their scenes, hold their elements
// and their texts: the HUD's nine elements and verbs, the overlay's pop-up,
// fade, letterbox, cursor and the button labels.
TEST(OvDemoEpisodeTest, TheUiPackagesHoldTheirScenesElementsAndTexts)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-hud-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    RegisterDefaultChunkHandlers();
    // One row per package: what to open, which scene it must bring, and what must be found in that
    // scene once it is active. A package that gains an element or text the game depends on needs
    // it added to its row here, since the loop below checks just what is listed.
    const struct
    {
        // Relative to the generated root and without a file extension; the loop joins it to root
        // before opening.
        const char* m_pcPath;
        // Hashed to activate the scene, and again as the scene in which the strings are looked up.
        const char* m_pcScene;
        // Full element paths, scene name first. The doubled backslash is C++ escaping, so the path
        // that gets hashed is HUD\INTERACT with a single one.
        std::vector<const char*> m_Elements;
        // String id, then the text expected for it. Many demo texts equal their id, but EP01_TITLE
        // must give "The Vorkan Deep". An empty list skips the text check.
        std::vector<std::pair<const char*, const char*>> m_Strings;
    } aPackages[] = {
        {"Data/Common/VelaTool/HUD/HUD",
         "HUD",
         {"HUD\\INTERACT", "HUD\\INT_ANIM_BLU", "HUD\\INT_ICON_BLUE", "HUD\\STRING_BLU", "HUD\\INT_ANIM__GREEN",
          "HUD\\INT_ICON_GREEN", "HUD\\STRING_GREEN", "HUD\\STEALTH_ICON_ANIMIN", "HUD\\STEALTH_ICON_KEYS"},
         {{"EXAMINE", "EXAMINE"}, {"CLIMB", "CLIMB"}, {"PUSH", "PUSH"}, {"JUMP", "JUMP"}, {"TALK", "TALK"},
          {"USE", "USE"}, {"FACT", "FACT"}, {"COLLECT", "COLLECT"}}},
        {"Data/Common/VelaTool/Popup/Popup",
         "POPUP",
         {"POPUP\\POPUP_GENERIC", "POPUP\\BTN01_GENERIC", "POPUP\\BTN02_GENERIC", "POPUP\\POPUP_TUTS",
          "POPUP\\FADE", "POPUP\\LETTERBOX", "POPUP\\TEMPTITLE", "POPUP\\CURSOR", "POPUP\\VESSIX_BTN03_POS"},
         {{"OK", "OK"}, {"CANCEL", "CANCEL"}, {"YES", "YES"}, {"NO", "NO"}, {"NEXT", "NEXT"}, {"BACK", "BACK"}}},
        {"Data/Common/VelaTool/SplashScreen/SplashScreen", "SPLASH", {"SPLASH\\SPLASH_ANIM"}, {}},
        {"Data/Common/VelaTool/Logo/Logo", "LOGO", {"LOGO\\LOGO_ANIM"}, {}},
        {"Data/Common/VelaTool/Loading/Loading",
         "LOADING",
         {"LOADING\\HEADER01", "LOADING\\HEADER02", "LOADING\\BGIMG", "LOADING\\FADEPOLY", "LOADING\\SAVE_ANIM",
          "LOADING\\SAVE_ICON"},
         {{"EP01_TITLE", "The Vorkan Deep"}, {"EPISODE_ONE", "EPISODE ONE"}, {"EPISODE_FOUR", "EPISODE FOUR"}}},
        {"Data/Common/VelaTool/MainMenu/MainMenu",
         "MAIN_MENU",
         {"MAIN_MENU\\SCREENTITLE", "MAIN_MENU\\ANIM_OPT07", "MAIN_MENU\\OPT07", "MAIN_MENU\\MENUOPT02",
          "MAIN_MENU\\OPTTITLE02", "MAIN_MENU\\BUBBLE_OPT02", "MAIN_MENU\\HILITE_POS"},
         {{"EPISODE_2", "EPISODE 2"}, {"PLAY", "PLAY"}, {"COMING_SOON", "COMING SOON"}}},
        {"Data/Common/VelaTool/EpisodeMenu/EpisodeMenu",
         "EPISODE_PROGRESS",
         {"EPISODE_PROGRESS\\SCREENTITLE", "EPISODE_PROGRESS\\SCREENHEADER", "EPISODE_PROGRESS\\MENUOPT05",
          "EPISODE_PROGRESS\\ANIM_OPT05", "EPISODE_PROGRESS\\HILITE"},
         {{"EP02_TITLE", "Winterfall"}, {"EM_ACT1", "ACT 1"}}},
        {"Data/Common/VelaTool/Options/Options",
         "OPTIONS",
         {"OPTIONS\\SCREENTITLE", "OPTIONS\\OPT05", "OPTIONS\\ANIM_OPT05", "OPTIONS\\HILITE_POS"},
         {{"OM_AUDIO", "AUDIO"}}},
        {"Data/Common/VelaTool/Audio/Audio",
         "AUDIO",
         {"AUDIO\\SCREENTITLE", "AUDIO\\SETTINGSBAR_OPT03_LIGHTSON", "AUDIO\\SBAR_ARROWR_OPT03_ANIMS",
          "AUDIO\\DD_STRING_OPT04", "AUDIO\\DDHILITE04_POS"},
         {{"ON", "ON"}, {"OFF", "OFF"}}},
        {"Data/Common/VelaTool/Controls/Controls",
         "CONTROLS",
         {"CONTROLS\\SCREENTITLE", "CONTROLS\\ANIM_OPT08", "CONTROLS\\DD_STRING02L_OPT03",
          "CONTROLS\\DD_STRING_OPT04", "CONTROLS\\SETTINGSBAR_OPT03_LIGHTSON", "CONTROLS\\DDHILITE04_POS"},
         {{"MAC_LOOK", "LOOK: MOVE THE MOUSE"}}},
        {"Data/Common/VelaTool/Display/Display",
         "DISPLAY",
         {"DISPLAY\\SCREENTITLE", "DISPLAY\\DROPDOWN_OPT01", "DISPLAY\\DD_STRING04L_OPT01",
          "DISPLAY\\DD_ARROWUP_OPT01_ANIMS", "DISPLAY\\DD_STRING_OPT04", "DISPLAY\\SETTINGSBAR_OPT03_LIGHTSON",
          "DISPLAY\\DDHILITE04_POS", "DISPLAY\\OPT08"},
         {{"VERY_HIGH", "VERY HIGH"}, {"DO_DEFAULTS", "DEFAULTS"}}},
        {kDemoInventoryPackage,
         "INVENTORY",
         {"INVENTORY\\INVENTORY", "INVENTORY\\FADER", "INVENTORY\\WHEEL_ANIMS", "INVENTORY\\SLOT01",
          "INVENTORY\\SLOT04", "INVENTORY\\ITEM_SLOT01", "INVENTORY\\ITEM_SLOT04", "INVENTORY\\ITEMNAME",
          "INVENTORY\\ITEMDESC"},
         {{"NOITEMSELECTED", "No item selected"}, {"NULL", " "}, {"KEYCARD_NAME", "KEYCARD_NAME"}}},
        {kDemoNarrativePackage, "SUBS_TXT", {"SUBS_TXT\\TEXTSTRING", "SUBS_TXT\\STRING"}, {{"NULL", " "}}},
        {kDemoCollectionsPackage,
         "COLLECTIONS",
         {"COLLECTIONS\\BACKGROUND", "COLLECTIONS\\ANIM_FLASHES", "COLLECTIONS\\OPT05", "COLLECTIONS\\CARD04",
          "COLLECTIONS\\CARD_SWAP", "COLLECTIONS\\STRING_CARDNAME"},
         {{"ROVANS", "Rovans"}, {"DEMO_CARD_03_TITLE", "Rovan Scout"}}},
        {kDemoFactsPackage, "COLLECTS", {"COLLECTS\\COLLECT_POPUP", "COLLECTS\\CARD_IMG"}, {{"EMPTY", "EMPTY"}}},
        {kDemoPausePackage,
         "PAUSED",
         {"PAUSED\\BACKGROUND", "PAUSED\\ANIM_FLASHES", "PAUSED\\ANIM_OPT04", "PAUSED\\OBJECTIVES_OVERALL",
          "PAUSED\\OBJECTIVE05", "PAUSED\\TICK_OBJ05", "PAUSED\\HILITE_POS", "PAUSED\\PAUSEOUT_LOGO"},
         {{kDemoObjectiveTitle, kDemoObjectiveTexts[0]}, {"ARE_YOU_SURE_QUIT",
          "Unsaved progress since the last checkpoint is lost. Are you sure?"}}},
        {kDemoAssemblyPackage,
         "MINIGAME_VORKAN_AS",
         {"MINIGAME_VORKAN_AS\\MAZE01_XL", "MINIGAME_VORKAN_AS\\TARGETOBJ_01", "MINIGAME_VORKAN_AS\\TARGET03_BASE",
          "MINIGAME_VORKAN_AS\\OBJ_HOLE_03", "MINIGAME_VORKAN_AS\\PULSE01_XL", "MINIGAME_VORKAN_AS\\PULSE_04_GLOW_XL",
          "MINIGAME_VORKAN_AS\\FINISH_LIGHT", "MINIGAME_VORKAN_AS\\COIL", "MINIGAME_VORKAN_AS\\MAZE0_LINES"},
         {}},
        {kDemoBeaconPackage,
         "MINIGAME_OSC",
         {"MINIGAME_OSC\\OSC", "MINIGAME_OSC\\LEFT_KNOB", "MINIGAME_OSC\\SLIDER", "MINIGAME_OSC\\RIGHT_KNOB",
          "MINIGAME_OSC\\HILIGHT", "MINIGAME_OSC\\TIMER_STRING", "MINIGAME_OSC\\SIGNAL_STRENGTH", "MINIGAME_OSC\\STATIC"},
         {}},
        {kDemoHackPackage,
         "MINIGAME_VORKAN_HACK",
         {"MINIGAME_VORKAN_HACK\\PRESSGLOW_BTN07", "MINIGAME_VORKAN_HACK\\BTNGLYPH01", "MINIGAME_VORKAN_HACK\\GLYPH07",
          "MINIGAME_VORKAN_HACK\\BTNHILITE_POS", "MINIGAME_VORKAN_HACK\\TARGETGLYPH", "MINIGAME_VORKAN_HACK\\COMPLETEPIPS",
          "MINIGAME_VORKAN_HACK\\LIGHT"},
         {}},
        {kDemoDialoguePackage,
         "DIALOGUE",
         {"DIALOGUE\\BTN01_BTN", "DIALOGUE\\BTN04_BTN", "DIALOGUE\\BTN01_ANIM", "DIALOGUE\\BTN04_ANIM",
          "DIALOGUE\\TXTSTRING_BTN01", "DIALOGUE\\TXTSTRING_BTN04"},
         {{"NULL", " "}}},
    };
    // The speech-id table's element names start with digits; the engine's reader takes them.
    {
        std::ifstream in(root / kDemoSpeechIdTable);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named text instead of a string.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        OvMemoryFile file(text);
        OvXmlDocument document;
        ASSERT_EQ(document.Load(&file), 1);
        // Standard XML forbids a name that begins with a digit, so a stock parser would reject
        // this table. The lookup by "1" pins down that this reader accepts it.
        const OvAttribute* pEntry = OvAttribute::FindByName(&document.GetRoot(), "1");
        ASSERT_NE(pEntry, nullptr);
        EXPECT_STREQ(pEntry->m_Text.GetCString(), kDemoSpeechEntry);
    }
    // The scene manager is shared by the whole process, so each pass of the loop has to undo what
    // it activated before the next package is opened.
    SceneManager& rScenes = SceneManager::Get();
    for (const auto& package : aPackages)
    {
        UiPackage* pPackage = OpenUiPackage((root / package.m_pcPath).string(), nullptr);
        CheckUiPackage(pPackage);
        {
            // The inner braces drop the lock right after linking, so the scene calls below run
            // without it and the guard taken at the end of the pass does not meet one still held.
            OvSpinLockGuard guard(ChunkHandlerLock);
            ASSERT_TRUE(LinkUiPackage(pPackage)) << package.m_pcPath;
        }
        const uint32_t uiScene = StringIdHash(package.m_pcScene);
        ASSERT_TRUE(rScenes.ActivateScene(uiScene, false, 0)) << package.m_pcScene;
        // EXPECT rather than ASSERT, so one run reports each missing element of the package by
        // path.
        for (const char* pcPath : package.m_Elements)
            EXPECT_NE(rScenes.FindObject(StringIdHash(pcPath)), nullptr) << pcPath;
        for (const auto& text : package.m_Strings)
            EXPECT_STREQ(rScenes.GetSceneString(uiScene, StringIdHash(text.first)), text.second);
        // The scene goes before the package it came from is freed.
        rScenes.DeactivateScene(uiScene);
        OvSpinLockGuard guard(ChunkHandlerLock);
        FreeUiPackage(pPackage);
    }
    fs::remove_all(root);
}

// Act 1's item table holds the one item, in the form the inventory manager
// reads; the player's actor carries the tag that gives it the wheel.
TEST(OvDemoEpisodeTest, TheItemTableHoldsOneItem)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-items-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    std::ifstream in(root / kDemoItemTable);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The table is already in memory, so the tree can go now, and a failed check further down
    // leaves nothing behind in the temp directory.
    fs::remove_all(root);
    OvMemoryFile file(text);
    OvXmlDocument document;
    ASSERT_EQ(document.Load(&file), 1);
    OvAttribute& rRoot = document.GetRoot();
    EXPECT_STREQ(rRoot.m_Text.GetCString(), "CollectablesEditor");
    ASSERT_NE(OvAttribute::FindByName(&rRoot, "Type"), nullptr);
    EXPECT_STREQ(OvAttribute::FindByName(&rRoot, "Type")->m_Text.GetCString(), "Inventory");
    OvAttribute* pList = OvAttribute::FindByName(&rRoot, "Collectables");
    ASSERT_NE(pList, nullptr);
    // Exactly one child is required, which also makes GetChild(0) below valid.
    ASSERT_EQ(pList->GetChildCount(), 1);
    EXPECT_STREQ(OvAttribute::FindByName(pList->GetChild(0), "ID")->m_Text.GetCString(), kDemoItemId);
}

// Every turn of the wheel starts the speech, and its subtitle stays as long as the
// speech's file lasts: a speech as long as the turn kept the line on screen for
// good, said again the moment it ended. It ends early enough in the turn for the
// bar to be seen going out.
TEST(OvDemoEpisodeTest, TheWheelsSpeechEndsWellBeforeTheNextTurnSaysItAgain)
{
    const fs::path root = fs::temp_directory_path() / ("ovdemo-speech-" + std::to_string(getpid()));
    std::string error;
    ASSERT_TRUE(OvWriteDemoEpisode(root.string(), &error)) << error;
    std::ifstream in(root / kDemoSpeechFile, std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(root);
    // The length as the audio node measures it: the data chunk's bytes over the
    // format chunk's bytes per second.
    const auto word = [&](size_t at) {
        // Builds a little-endian value byte by byte, whatever the host's byte order: 10 B1 02 00
        // gives 0x0002B110, or 176400. Bytes past the end of the file count as zero.
        uint32_t v = 0;
        for (size_t i = 0; i < 4 && at + i < wav.size(); ++i)
            v |= uint32_t(uint8_t(wav[at + i])) << (8 * i);
        return v;
    };
    uint32_t uiBytesPerSecond = 0, uiDataBytes = 0;
    // Chunks start at 12, after the RIFF tag, the size and the WAVE tag. Each step adds the 8-byte
    // header, the size and a pad byte when the size is odd: a 16-byte chunk at 12 leads to 36, and
    // a 5-byte chunk takes 14 bytes.
    for (size_t at = 12; at + 8 <= wav.size(); at += 8 + word(at + 4) + (word(at + 4) & 1))
    {
        // The byte rate lies 16 bytes from the chunk's start: 8 of header, then 2 for the format
        // tag, 2 for the channels and 4 for the sample rate.
        if (wav.compare(at, 4, "fmt ") == 0)
            uiBytesPerSecond = word(at + 16);
        else if (wav.compare(at, 4, "data") == 0)
            uiDataBytes = word(at + 4);
    }
    // Guards the division below. The rate stays zero if the walk meets no format chunk.
    ASSERT_GT(uiBytesPerSecond, 0u) << "no format chunk";
    // For example, 176400 data bytes at 88200 bytes per second last 2 seconds. Without a data
    // chunk the result is 0, which fails the lower bound below.
    const float fSeconds = float(uiDataBytes) / float(uiBytesPerSecond);
    EXPECT_NEAR(fSeconds, kDemoSpeechSeconds, 0.05f);
    EXPECT_GT(fSeconds, 1.0f) << "too short to read";
    // Demands more than a second of silence per turn: a 3-second speech needs a turn longer than 4
    // seconds. Changing either constant has to keep that gap.
    EXPECT_LT(fSeconds + 1.0f, kDemoWheelSeconds) << "the subtitle would hardly leave between turns";
}
