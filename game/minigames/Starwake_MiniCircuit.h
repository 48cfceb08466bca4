#pragma once
// Starwake_MiniCircuit: the circuit-routing puzzle (game kind 3). A board file
// places coloured wire ends and components on a fixed 18 x 12 grid; the player
// draws each wire cell by cell to a free end of its colour. The board is solved
// when every colour on it has a linked pair; a heat sensor with too many powered
// wires beside it, or a bridge or fuse that sees the wrong colours, fails it and
// the same board starts again. Wires that are let go shrink back by themselves.
//
// The component types come from "/data.xml" and the boards from "/board1.txt"
// and "/board2.txt" in the episode's "/VelaTool/MiniGames/Circuit" folder; the
// picture is the cells of the "MINIGAME_CIRCUIT" scene, each given a texture
// and a render state (Starwake_MiniCircuitIds.h holds the ids).
//
// Ownership: owned by the mini-game manager; the game owns its types, wires,
// placements and cell animations. Thread: main thread. Errors: a missing file
// leaves the board empty (solved at once) or only the built-in type; malformed
// board lines are skipped with a message naming the file and line.
#include <cstdint>
#include <string>
#include <vector>

#include "game/minigames/OvAdventureGame_MiniGameBase.h"

struct lua_State;

inline constexpr int32_t OV_CIRCUIT_COLUMNS = 18;
inline constexpr int32_t OV_CIRCUIT_ROWS = 12;
inline constexpr int32_t OV_CIRCUIT_CELLS = OV_CIRCUIT_COLUMNS * OV_CIRCUIT_ROWS;
inline constexpr int32_t OV_CIRCUIT_COLOURS = 5;   // blu, gre, pur, red, yel; -1 a terminal
inline constexpr int32_t OV_CIRCUIT_PIECES = 23;

// Sound-bank slots.
inline constexpr int32_t OV_CIRCUIT_SOUND_GRAB = 39;
inline constexpr int32_t OV_CIRCUIT_SOUND_SUCCESS = 40;
inline constexpr int32_t OV_CIRCUIT_SOUND_DISCONNECT = 41;
inline constexpr int32_t OV_CIRCUIT_SOUND_MOVE = 42;

enum CircuitKind : int32_t
{
    CircuitKind_Blockade = 0,
    CircuitKind_Led = 1,
    CircuitKind_Sensor = 2,
    CircuitKind_Gate = 3,
    CircuitKind_Buzzer = 4,
};

enum CircuitGateVariant : int32_t
{
    CircuitGate_Bridge = 0,
    CircuitGate_Fuse = 1,
};

// Piece columns of the wire texture table.
enum CircuitPiece : int32_t
{
    CircuitPiece_None = -1,
    CircuitPiece_Start01 = 0,
    CircuitPiece_Start02Horiz,
    CircuitPiece_Start02Vert,
    CircuitPiece_EndHoriz,
    CircuitPiece_EndVert,
    CircuitPiece_Horiz,
    CircuitPiece_Vert,
    CircuitPiece_Bl,
    CircuitPiece_Br,
    CircuitPiece_Tl,
    CircuitPiece_Tr,
    CircuitPiece_StartExposedHoriz,
    CircuitPiece_StartExposedVert,
    CircuitPiece_FuseHoriz,
    CircuitPiece_FuseVert,
    CircuitPiece_FuseConnectedHoriz,
    CircuitPiece_FuseConnectedVert,
    CircuitPiece_CornerHorizDownLeft,
    CircuitPiece_CornerHorizDownRight,
    CircuitPiece_CornerHorizUpLeft,
    CircuitPiece_CornerHorizUpRight,
    CircuitPiece_CornerVertDown,
    CircuitPiece_CornerVertUp,
};

// A component type from "/data.xml", or a placed component built from one. The
// fields past the kind matter only for the kinds named beside them.
struct CircuitComponent
{
    int32_t m_iWidth = 1;              // cells along x, unturned
    int32_t m_iHeight = 1;             // cells along y, unturned
    int32_t m_iKind = CircuitKind_Blockade;
    uint32_t m_uiImage = 0;            // texture id on the anchor cell
    std::string m_Name;
    int32_t m_iColour = -1;            // LED, buzzer
    uint32_t m_uiOnImage = 0;          // LED, while lit
    int32_t m_iBlinkPhase = 0;         // LED: which image the blink shows next
    float m_fBlinkTimer = 0.0f;        // LED: seconds into the half-period
    int32_t m_bBlinking = 0;           // LED
    int32_t m_bLit = 0;                // LED
    int32_t m_iHeatLimit = -1;         // sensor: powered wires tolerated; negative never trips
    std::string m_IdleText;            // sensor: "Heat Idle" animates
    std::string m_FailText;            // sensor: "Heat Fail" pops
    int32_t m_aiTerminalA[2] = {0, 0}; // gate: offsets from the anchor
    int32_t m_aiTerminalB[2] = {0, 0};
    int32_t m_iWireA = -1;             // gate: wire indices of the terminals
    int32_t m_iWireB = -1;
    int32_t m_iVariant = CircuitGate_Bridge;
    std::string m_Anim;                // gate: "Fuse_Horiz" or "Fuse_Vert"
    int32_t m_iFuseColour = -1;        // fuse: the only colour it passes; -1 any
    int32_t m_iSound = -1;             // buzzer: 0, 1 or 2
};

struct CircuitPlacement
{
    int32_t m_iRotation = 0;           // quarter turns
    int32_t m_iX = 0;                  // anchor cell
    int32_t m_iY = 0;
    CircuitComponent m_Component;
};

struct CircuitCell
{
    int32_t m_iX = 0;
    int32_t m_iY = 0;
    bool operator==(const CircuitCell&) const = default;
};

// One wire end: a plain wire, or a gate terminal (colour -1, component set).
struct CircuitWire
{
    int32_t m_iX = 0;                  // start cell
    int32_t m_iY = 0;
    std::vector<CircuitCell> m_Path;   // index 0 is the start cell once drawn
    int32_t m_iLink = -1;              // partner's wire index, -1 none
    int32_t m_iComponent = -1;         // owning placement of a terminal, -1 plain
    int32_t m_iColour = -1;
};

struct CircuitCellAnim
{
    int32_t m_iX = 0;
    int32_t m_iY = 0;
    const uint32_t* m_puiFrames = nullptr;
    int32_t m_iFrame = 0;
    int32_t m_iTicksPerFrame = 1;
    int32_t m_iFrameCount = 0;
    int32_t m_iTick = 0;
    int32_t m_bLoop = 0;
};

// What CanEnterCell found in a cell.
struct CircuitCellReport
{
    int32_t m_iWire = -1;
    int32_t m_iPathIndex = -1;
    int32_t m_iWhere = 0;              // 0 a start cell, 1 inside a path, 2 a path's last cell
};

// The picture a path cell takes: a piece of a colour row (none: the texture stays)
// and the mirroring scale.
struct CircuitPieceChoice
{
    int32_t m_iRow = 0;
    int32_t m_iPiece = CircuitPiece_None;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
};

class Starwake_MiniCircuit : public OvAdventureGame_MiniGameBase
{
public:
    Starwake_MiniCircuit() = default;
    ~Starwake_MiniCircuit() override;

    // --- Life cycle ------------------------------------------------------------------------
    void Update() override;
    void Init() override;
    void Shutdown() override;
    void Start() override;
    void Stop() override;
    void UpdateStarting() override;
    void UpdatePlaying() override;
    void UpdateFinishing() override;
    void UpdateResult() override;
    void Fail() override;
    void Succeed() override;
    void HandleInput() override;

    // --- Files -------------------------------------------------------------------------------
    // The component types of "/data.xml" after the built-in empty type; true when read.
    bool LoadComponentTypes();
    // Appends board 0 or 1's wires and placements and sets its size; false for a
    // missing file or an unexpected section keyword (what was read stays).
    bool LoadBoard(int32_t iBoard);
    // The episode's circuit folder, set by Init.
    std::string m_Folder;

    // --- Rules -------------------------------------------------------------------------------
    bool CanEnterCell(int32_t iX, int32_t iY, CircuitCellReport* pReport = nullptr) const;
    void ConnectWire(int32_t iWire);
    void DisconnectWire(int32_t iWire);
    void StopDragging();
    bool IsInsideBoard(int32_t iX, int32_t iY) const;

    // --- Drawing -----------------------------------------------------------------------------
    void ResetCell(int32_t iX, int32_t iY);
    void DrawWire(int32_t iWire);
    // The piece of path cell i of a wire.
    CircuitPieceChoice ChoosePiece(int32_t iWire, size_t uiIndex) const;
    // The start or terminal piece of a wire's start cell.
    CircuitPieceChoice ChooseStartPiece(int32_t iWire) const;
    void AddCellAnim(int32_t iX, int32_t iY, const uint32_t* puiFrames, int32_t iTicksPerFrame, int32_t iFrameCount,
                     bool bLoop);
    void StepCellAnims();
    void DrawPlacements();
    void DrawStartsAndMarker();
    // The colour row of a gate's terminals: its fuse colour + 1, else 0.
    int32_t GateRow(const CircuitComponent& rGate) const;
    // A cell's texture (0 keeps it).
    void SetCellTexture(int32_t iX, int32_t iY, uint32_t uiTexture);
    // A cell's picture: a texture (0 keeps it) and a scale.
    void ShowCell(int32_t iX, int32_t iY, uint32_t uiTexture, float fScaleX = 1.0f, float fScaleY = 1.0f);

    // --- Script properties ---------------------------------------------------------------------
    uint32_t GetBoard() const { return uint32_t(m_iBoard); }
    void SetBoard(uint32_t uiBoard) { m_iBoard = int32_t(uiBoard); }
    uint32_t GetBackground() const { return uint32_t(m_iBackground); }
    void SetBackground(uint32_t uiBackground) { m_iBackground = int32_t(uiBackground); }
    uint32_t GetText() const { return uint32_t(m_iText); }
    void SetText(uint32_t uiText) { m_iText = int32_t(uiText); }

    std::vector<CircuitComponent> m_Types;
    std::vector<CircuitWire> m_Wires;
    std::vector<CircuitCellAnim> m_Animations;
    std::vector<CircuitPlacement> m_Placements;
    int32_t m_bDragging = 0;
    int32_t m_bTypesLoaded = 0;
    int32_t m_iWidth = 0, m_iHeight = 0, m_iPitch = 0, m_iOffsetX = 0, m_iOffsetY = 0;   // cells, layout pixels
    int32_t m_iBoard = 0, m_iBackground = 0, m_iText = 0;
    int32_t m_iCursorX = 0, m_iCursorY = 0;
    int32_t m_iSelected = -1;
    float m_fRetractPeriod = 0.1f;     // seconds
    float m_fRetractTimer = 0.0f;      // seconds
    float m_fEndDelay = 0.0f;          // seconds
    float m_afLastPointer[2] = {0.0f, 0.0f};   // 1000-unit layout space
    int32_t m_abColoursPresent[OV_CIRCUIT_COLOURS] = {};
    int32_t m_bOneShotRunning = 0;

private:
    void DragStep();
    void HandlePointer();
    void HandlePad();
    void HandleAccept();
    void CheckComponents(bool& rbFailed);
    // Unlinked wires that are not being drawn lose a cell each period; counts the
    // linked wires of each colour into piLinked (OV_CIRCUIT_COLOURS entries).
    void Retract(int32_t* piLinked);
    void SetCursorMode(int32_t iMode, bool bOnlyWhenChanged);
    // The layout point of a cell's centre (1000-unit space).
    void CellCentre(int32_t iX, int32_t iY, float& rfX, float& rfY) const;
    void RequestPointer(float fLayoutX, float fLayoutY);
    bool ReadPointer(float& rfX, float& rfY) const;
    // Whether a wire counts as powered: linked, and through a gate only while
    // the gate's other terminal is linked too.
    bool IsPartnerPowered(const CircuitWire& rWire) const;
    bool AddComponentLine(const std::vector<std::string>& fields, const char* pcFile, int32_t iLine);
};

// Stores the circuit's six script methods (board, background, text; getter
// before setter) into the method table on the top of the stack.
void RegisterMiniCircuitMethods(lua_State* pState);
