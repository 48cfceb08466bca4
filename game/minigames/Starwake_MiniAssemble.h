#pragma once
// Starwake_MiniAssemble: the assembly maze, a circular maze of four rings seen
// from above. The player drags disc-shaped pieces with the mouse or the pad: in
// escape mazes (mode 0) one piece leaves the maze into the tray at the upper
// right, in assembly mazes (mode 1) each piece goes from the tray into its own
// socket. Touching a solid section or a wall while dragging, or lying in a gap
// when a ring's pulse passes, fails the attempt and the maze is set up again.
// Five built-in mazes (0-4); other maze numbers keep the board a script made.
//
// Ownership: owned by the mini-game manager; it owns its board (rings and
// pulses, made by Init and freed by Shutdown) and its item and hole lists.
// Thread: main thread. Errors: a fourth item or a seventh hole is refused
// (false), as only three item elements and six hole entries exist.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/OvVector2.h"
#include "game/minigames/OvAdventureGame_MiniGameBase.h"
#include "game/minigames/Starwake_MiniAssembleGeometry.h"

struct lua_State;

inline constexpr char STARWAKE_ASSEMBLY_LAYOUT[] = "/VelaTool/MiniGames/Assembly/Assembly";
inline constexpr char STARWAKE_ASSEMBLY_SCENE[] = "MINIGAME_VORKAN_AS";
inline constexpr int32_t STARWAKE_ASSEMBLY_MAX_ITEMS = 3;
inline constexpr int32_t STARWAKE_ASSEMBLY_MAX_HOLES = 6;
inline constexpr int32_t STARWAKE_ASSEMBLY_MAZES = 5;
inline constexpr OvVector2 STARWAKE_ASSEMBLY_TRAY_ZONE{853.0f, 280.0f};
inline constexpr float STARWAKE_ASSEMBLY_TRAY_ZONE_RADIUS = 90.0f;
// A piece this close to its home or a socket's centre is on it.
inline constexpr float STARWAKE_ASSEMBLY_AT_REST = 1.19209e-7f;

// Sound-bank slots of the game.
enum Starwake_AssemblySound : int32_t
{
    Starwake_AssemblySound_Drop = 44,
    Starwake_AssemblySound_Socket = 45,
    Starwake_AssemblySound_Start = 46,
    Starwake_AssemblySound_Pick = 47,
    Starwake_AssemblySound_Ambience = 48,   // 48-55
    Starwake_AssemblySound_Fail = 56,
};

// A piece (item) or a socket (hole).
struct Starwake_MazeObject
{
    OvVector2 m_Position;
    OvVector2 m_Start;          // items: where each attempt puts it
    OvVector2 m_Home;           // where it slides while returning
    float m_fRadius = 0.0f;
    int32_t m_bVisible = 1;
    int32_t m_bReturning = 0;
    uint32_t m_uiElement = 0;
    uint32_t m_uiPicture = 0;
    int32_t m_iKind = 0;        // items: picture 0-6
};

class Starwake_MiniAssemble : public OvAdventureGame_MiniGameBase
{
public:
    Starwake_MiniAssemble() = default;
    ~Starwake_MiniAssemble() override;

    // Base update, then the maze glow replayed whenever it has finished.
    void Update() override;
    // Layout, scene, an empty control array, the board (unless a script made one).
    void Init() override;
    // Board freed, item and hole lists emptied.
    void Shutdown() override;
    void UpdateStarting() override;
    void UpdatePlaying() override;
    void UpdateFinishing() override;
    void UpdateResult() override;
    void Fail() override;
    void Succeed() override;
    // Sets up the chosen maze (or keeps a script's board), modal input, sound 46.
    void Start() override;
    void Stop() override;
    void HandleInput() override;

    // --- What scripts set before the start -------------------------------------------------
    // Every section solid, every wall present, every pulse at rest at angle 0
    // (on flags kept), items and holes gone. Makes the board first if needed.
    void ResetConditions();
    // An item at (640, 360) that each attempt starts at (x, y); false past the third.
    bool AddItem(float fX, float fY, float fRadius, int32_t iKind);
    // False past the sixth hole.
    bool AddHole(float fX, float fY, float fRadius);
    // The board, made (Init) when the game has none yet, so a script may set it
    // up before the first start.
    Starwake_MazeBoard& Board();

    // --- Script methods (their bodies live with the bindings) -----------------------------
    int32_t ScriptGetMode() const { return m_iMode; }
    void ScriptSetMode(uint32_t uiMode) { m_iMode = int32_t(uiMode); }
    int32_t ScriptGetSectionActive(lua_State* pState, uint32_t uiRing, uint32_t uiSection);
    void ScriptSetSectionActive(lua_State* pState, uint32_t uiRing, uint32_t uiSection, uint32_t uiValue);
    int32_t ScriptGetWallActive(lua_State* pState, uint32_t uiRing, uint32_t uiWall);
    void ScriptSetWallActive(lua_State* pState, uint32_t uiRing, uint32_t uiWall, uint32_t uiValue);
    void ScriptAddItem(lua_State* pState, float fX, float fY, float fRadius, uint32_t uiKind);
    void ScriptAddHole(lua_State* pState, float fX, float fY, float fRadius);
    void ScriptResetConditions() { ResetConditions(); }
    int32_t ScriptGetCurrentMaze() const { return m_iCurrentMaze; }
    void ScriptSetCurrentMaze(uint32_t uiMaze) { m_iCurrentMaze = int32_t(uiMaze); }

    std::unique_ptr<Starwake_MazeBoard> m_pBoard;
    std::vector<Starwake_MazeObject> m_Items;
    std::vector<Starwake_MazeObject> m_Holes;
    int32_t m_iHeldItem = -1;
    int32_t m_iLastHeldItem = -1;
    OvVector2 m_Pointer{640.0f, 360.0f};
    OvVector2 m_GrabOffset;
    OvVector2 m_PadVelocity;
    // Every built-in maze sets the tray; a script's own board has it too.
    OvVector2 m_Tray{875.0f, 265.0f};
    int32_t m_iMode = 0;
    int32_t m_iCurrentMaze = 0;
    float m_fTrayRadius = 32.0f;
    float m_fDelay = 0.0f;   // seconds

private:
    void MakeBoard();
    void ApplyMaze(int32_t iMaze);
    void DressElements();
    void ReadPointer();
    void MoveHeldItem();
    void Pick();
    bool IsPlaced(const Starwake_MazeObject& item) const;
    void Drop();
    void SendHome(int32_t iItem);
    bool UpdateItems();
    void UpdateSockets();
    void CheckSuccess();
    void MovePulses();
};

// Stores the game's eleven script methods into the method table on the top of
// the stack, getter before setter.
void RegisterMiniAssembleMethods(lua_State* pState);
