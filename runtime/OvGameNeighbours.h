#pragma once
// What the game's application object (Starwake_OvApp) needs of managers that
// live in higher folders: the window manager's graphics settings, the texture
// code's size setting, the debug overlay's debug mode, the adventure-game
// manager, the inventory, objectives and menu managers, and the audio master
// volume. Each such manager derives from OvManagerBase and from the matching
// interface here. The application reaches it through its cached manager pointer
// (window, texture, overlay, audio) or FindManager with the class name below,
// and a dynamic_cast; a manager that is missing or offers no interface is
// skipped.
//
// The scene graph manager, the gadget manager and the window manager's default
// window need no interface: their searches are the manager base's
// (FindSgNodeByName, FindDefNodeByName). The camera manager's state word is
// OvCameraManagerInterface (runtime/OvNeighbourInterfaces.h).
//
// Ownership: nothing here owns anything. Thread: main thread.
// Errors: as each operation says.
#include <cstdint>

#include "core/OvString.h"

// Class names of the game managers found with FindManager.
inline constexpr const char* OV_ADVENTURE_GAME_MANAGER_NAME = "OvAdventureGameManager";
inline constexpr const char* OV_INVENTORY_MANAGER_NAME = "OvAdventureGame_InventoryManager";
inline constexpr const char* OV_OBJECTIVES_MANAGER_NAME = "OvAdventureGame_ObjectivesManager";
inline constexpr const char* OV_MENU_MANAGER_NAME = "OvAdventureGame_MenuManager";
inline constexpr const char* OV_GADGET_MANAGER_NAME = "OvGadgetManager";

// Answers of the window manager's wide-desktop query.
inline constexpr int OV_DESKTOP_WIDE = 1;     // nearer 16:9 (or as near as to 4:3)
inline constexpr int OV_DESKTOP_NARROW = 2;   // nearer 4:3

// Window manager: graphics quality, level of detail, the desktop and OpenGL.
class OvGraphicsSettingsInterface
{
public:
    virtual ~OvGraphicsSettingsInterface() = default;
    // Quality levels 0 to 3: the one in force and the one pending.
    virtual int32_t GetCurrentGraphicsQuality() const = 0;
    virtual int32_t GetPendingGraphicsQuality() const = 0;
    // Sets and applies the level at once (current and pending).
    virtual void ApplyGraphicsQuality(int32_t iLevel) = 0;
    // Stores the level as pending (clamped by the manager to what OpenGL allows).
    virtual void SetPendingGraphicsQuality(int32_t iLevel) = 0;
    // The level-of-detail setting, -1 by default.
    virtual int32_t GetLevelOfDetailSetting() const = 0;
    virtual void SetLevelOfDetailSetting(int32_t iSetting) = 0;
    // OV_DESKTOP_WIDE when the desktop mode at start-up has a width-to-height
    // ratio at least as near 16:9 as 4:3, else OV_DESKTOP_NARROW.
    virtual int QueryWideDesktop() const = 0;
    // The integer part of the OpenGL version of a probe context.
    virtual int32_t GetOpenGLMajorVersion() const = 0;
    // The desktop's size in pixels, the largest window the display offers;
    // false when no display is known.
    virtual bool GetDesktopSize(int32_t& riWidth, int32_t& riHeight) const
    {
        (void)riWidth;
        (void)riHeight;
        return false;
    }
};

// Texture manager: the global texture-size setting of the texture code.
class OvTextureSizeSettingInterface
{
public:
    virtual ~OvTextureSizeSettingInterface() = default;
    virtual int32_t GetTextureSizeSetting() const = 0;
    virtual void SetTextureSizeSetting(int32_t iSetting) = 0;
};

// Debug overlay (the overlay manager): switches debug mode on or off.
class OvDebugModeInterface
{
public:
    virtual ~OvDebugModeInterface() = default;
    virtual void SetDebugMode(int bOn) = 0;
};

// "Data/Episode_%d", or "Data/Prototype" for an episode of 0 or less: the
// episode data folder, with or without the adventure-game manager.
inline OvString OvDefaultEpisodeDataFolder(int32_t iEpisode)
{
    OvString folder;
    if (iEpisode <= 0)
        folder = "Data/Prototype";
    else
        folder.Format("Data/Episode_%d", iEpisode);
    return folder;
}

// Adventure-game manager. Its restoring mark is the manager base's SetRestoring.
class OvAdventureGameInterface
{
public:
    virtual ~OvAdventureGameInterface() = default;
    // "Data/Episode_%d", or "Data/Prototype" for an episode of 0 or less.
    virtual OvString GetEpisodeDataFolder(int32_t iEpisode) = 0;
    virtual void SetCurrentEpisode(int32_t iEpisode) = 0;
    virtual void SetCurrentAct(int32_t iAct) = 0;
    // 1 while an act is being loaded.
    virtual void SetLoading(int32_t bLoading) = 0;
    // The released-episode count (-1 when unknown), copied every frame.
    virtual void SetReleasedEpisodeCount(int32_t iCount) = 0;
    // Switches checkpoint recording on with its counter at 0.
    virtual void StartCheckpointRecording() = 0;
    // The save-game write; its result.
    virtual int WriteSaveGame() = 0;
};

// Inventory manager: reads the item table of the current episode and act.
class OvItemTableInterface
{
public:
    virtual ~OvItemTableInterface() = default;
    virtual void LoadItemTable() = 0;
};

// Objectives manager: reads the objectives of the current episode and act.
class OvObjectivesInterface
{
public:
    virtual ~OvObjectivesInterface() = default;
    virtual void LoadObjectives(int32_t iFirst, int32_t iSecond, int32_t iThird) = 0;
};

// Front-end menu manager: opens the front-end screen with that index, opens
// the load screen for a data-folder episode (-1: the current one), and answers
// whether a front-end screen is current.
class OvMenuScreenInterface
{
public:
    virtual ~OvMenuScreenInterface() = default;
    virtual void SwitchToScreen(int32_t iIndex) = 0;
    virtual void OpenLoadScreenFor(int32_t iEpisode) {}
    virtual bool IsScreenCurrent() const { return false; }
};

// Audio manager: the master volume multiplied into every sound's volume.
class OvMasterVolumeInterface
{
public:
    virtual ~OvMasterVolumeInterface() = default;
    virtual void SetMasterVolume(float fVolume) = 0;
};
