/*
 * Runs a maze puzzle in which pieces are carried through ringed walls to a tray or into sockets,
 * and a blocked piece fails the attempt. Start fills the board, items and holes from a maze table,
 * or keeps what a script put there; once the layout is loaded, UpdateStarting dresses the scene
 * and begins play. HandleInput moves the held piece, while UpdatePlaying settles loose pieces,
 * tests for success and then turns the pulses. Both work on the same item list, held index and
 * board. Fail and Succeed lead through the finishing state to the result state, which ends the
 * attempt.
 */
#include "game/minigames/Starwake_MiniAssemble.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/OvStringIdHash.h"
#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/minigames/OvMiniGameRandom.h"
#include "game/minigames/Starwake_MiniGameSupport.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "platform/OvPointerMode.h"
#include "ui/CLayoutView.h"
#include "ui/CObjectEntry.h"
#include "ui/KeyFrame.h"
#include "ui/SceneManager.h"

namespace
{
// --- Board ---------------------------------------------------------------------------------------

struct RingShape
{
    float m_fRadius;
    int32_t m_iSections;
    int32_t m_iWalls;
};
// Ring 0 is the outermost and ring 3 the innermost. Ring 0's radius also serves as the edge of the
// maze, both for pieces that leave it and for choosing which sockets count.
constexpr RingShape kRings[STARWAKE_MAZE_RINGS] = {{247.0f, 16, 16}, {180.0f, 16, 8}, {114.0f, 8, 4}, {50.0f, 4, 1}};
constexpr OvVector2 kTray{875.0f, 265.0f};
constexpr float kTrayRadius = 32.0f;
constexpr float kFailDelay = 2.0f;   // seconds before a failed attempt is set up again
constexpr int32_t kAll = -1;         // a maze table entry: every index

struct PulseStart
{
    int32_t m_iRing;
    // Degrees; MovePulses keeps the running angle at 0 or above and below 360.
    float m_fAngle;
    // Degrees per second, with the sign giving the direction: 100 completes a lap in 3.6 seconds,
    // -100 does the same the other way round.
    float m_fSpeed;
};
struct ItemStart
{
    float m_fX, m_fY, m_fRadius;
    // Index into kItemTextures, 0 to 6.
    int32_t m_iKind;
};
struct HoleStart
{
    float m_fX, m_fY, m_fRadius;
};
struct MazeTable
{
    // 0 asks for the pieces to be brought to the tray, 1 for them to be put into the sockets
    // inside the maze.
    int32_t m_iMode;
    // Lists the gaps: a section named here is open and the others are solid. The wall lists below
    // work the other way round.
    std::initializer_list<int32_t> m_aOpenSections[4];
    // Lists the walls that stay; those not named are removed. There are three lists for four rings
    // because the innermost ring's wall is not optional.
    std::initializer_list<int32_t> m_aWallsPresent[3];
    std::initializer_list<PulseStart> m_Pulses;
    std::initializer_list<ItemStart> m_Items;
    std::initializer_list<HoleStart> m_Holes;
};
// The position in this table is the maze number. Pieces that begin in the tray start in the slots
// SendHome computes: for two pieces that is 265 - 16 = 249 and 265 + 16 = 281.
const MazeTable kMazes[STARWAKE_ASSEMBLY_MAZES] = {
    {0,
     {{2, 3}, {0, 5, 6, 10, 13, 14, 15}, {1, 2, 4}, {3}},
     {{1, 6, 11, 15}, {0, 2, 3, 5, 7}, {1, 3}},
     {{3, 0.0f, 100.0f}},
     {{640.0f, 360.0f, 16.0f, 0}},
     {{640.0f, 360.0f, 24.0f}}},
    {1,
     {{2, 3}, {4, 5, 6, 7, 9, 10, 14}, {1, 3, 4, 6}, {1, 3}},
     {{5, 8, 10, 14}, {2, 3, 4, 5, 7}, {1, 3}},
     {{1, 180.0f, 100.0f}, {2, 0.0f, -100.0f}},
     {{875.0f, 249.0f, 16.0f, 1}, {875.0f, 281.0f, 16.0f, 2}},
     {{610.0f, 568.0f, 24.0f}, {470.0f, 240.0f, 24.0f}}},
    {1,
     {{2, 3}, {1, 2, 4, 8, 11, 12, 14}, {1, 3, 4, 6}, {kAll}},
     {{2, 4, 8, 12, 15}, {1, 2, 4, 5, 6, 7}, {kAll}},
     {{1, 0.0f, 100.0f}, {2, 180.0f, -100.0f}, {3, 0.0f, 100.0f}},
     {{875.0f, 249.0f, 16.0f, 3}, {888.856f, 273.0f, 16.0f, 4}, {861.144f, 273.0f, 16.0f, 5}},
     {{670.0f, 575.0f, 24.0f}, {590.0f, 155.0f, 24.0f}, {515.0f, 440.0f, 24.0f}}},
    {0,
     {{2, 3}, {1, 5, 6, 13, 14, 15}, {0, 1, 5, 6, 7}, {1}},
     {{2, 6, 14}, {0, 1, 3, 6, 7}, {0, 1, 3}},
     {{2, 90.0f, -100.0f}},
     {{640.0f, 360.0f, 16.0f, 1}},
     {{640.0f, 360.0f, 24.0f}}},
    {1,
     {{2, 3}, {kAll}, {1, 5}, {1, 3}},
     {{1, 2, 4, 5, 7, 9, 11, 13, 15}, {kAll}, {1, 3}},
     {{1, 270.0f, 100.0f}, {3, 180.0f, 100.0f}},
     {{875.0f, 249.0f, 16.0f, 1}, {875.0f, 281.0f, 16.0f, 6}},
     {{754.0f, 178.0f, 24.0f}, {850.0f, 405.0f, 24.0f}}},
};

// A single kAll entry matches whatever index is asked for, so it covers a ring of any size; an
// empty list matches nothing.
bool Lists(std::initializer_list<int32_t> list, int32_t i)
{
    for (int32_t j : list)
        if (j == kAll || j == i)
            return true;
    return false;
}

// --- Elements and textures -----------------------------------------------------------------------

uint32_t Id(const char* pcName)
{
    // Element ids are hashed from the scene name, a backslash and the element name. Labels and
    // texture files are hashed by their bare names, so they must not go through here.
    return StringIdHash((std::string(STARWAKE_ASSEMBLY_SCENE) + "\\" + pcName).c_str());
}

const uint32_t kScene = StringIdHash(STARWAKE_ASSEMBLY_SCENE);
const uint32_t kItemElements[STARWAKE_ASSEMBLY_MAX_ITEMS] = {Id("TARGETOBJ_01"), Id("TARGETOBJ_02"),
                                                             Id("TARGETOBJ_03")};
const uint32_t kItemPictures[STARWAKE_ASSEMBLY_MAX_ITEMS] = {Id("TARGET01_BASE"), Id("TARGET02_BASE"),
                                                             Id("TARGET03_BASE")};
// From the fourth entry on the elements repeat, so a fourth hole is drawn with the same element as
// the first.
const uint32_t kHoleElements[STARWAKE_ASSEMBLY_MAX_HOLES] = {Id("OBJ_HOLE_01"), Id("OBJ_HOLE_02"), Id("OBJ_HOLE_03"),
                                                             Id("OBJ_HOLE_01"), Id("OBJ_HOLE_02"), Id("OBJ_HOLE_03")};
const uint32_t kMazePicture = Id("MAZE01_XL");
const uint32_t kMazeGlow = Id("MAZE01_GLOW_XL");
const uint32_t kGlowAnimation = Id("MAZE_01_XL");
const uint32_t kGlowStart = StringIdHash("GLOW_START");
const uint32_t kGlowEnd = StringIdHash("GLOW_END");
const uint32_t kObjects[3] = {Id("VORKANHEAD"), Id("THRENIX"), Id("COIL")};
// Index into kObjects for each maze. Three objects serve five mazes, so maze 3 shows the same one
// as maze 1.
constexpr int32_t kMazeObject[STARWAKE_ASSEMBLY_MAZES] = {0, 1, 2, 1, 2};
const uint32_t kFinishLight = Id("FINISH_LIGHT");
const uint32_t kOnStart = StringIdHash("ON_START");
const uint32_t kOnEnd = StringIdHash("ON_END");
// The element names count from the centre outwards while ring numbers count inwards, so ring 0
// takes PULSE04 and ring 3 takes PULSE01.
const uint32_t kPulseArcs[STARWAKE_MAZE_RINGS] = {Id("PULSE04_XL"), Id("PULSE03_XL"), Id("PULSE02_XL"),
                                                  Id("PULSE01_XL")};
const uint32_t kPulseInners[STARWAKE_MAZE_RINGS] = {Id("PULSE_04_XL"), Id("PULSE_03_XL"), Id("PULSE_02_XL"),
                                                    Id("PULSE_01_XL")};
const uint32_t kPulseGlows[STARWAKE_MAZE_RINGS] = {Id("PULSE_04_GLOW_XL"), Id("PULSE_03_GLOW_XL"),
                                                   Id("PULSE_02_GLOW_XL"), Id("PULSE_01_GLOW_XL")};
const uint32_t kLoopStart = StringIdHash("LOOP_START");
const uint32_t kLoopEnd = StringIdHash("LOOP_END");
const uint32_t kMazeTextures[STARWAKE_ASSEMBLY_MAZES] = {
    StringIdHash("maze_xl01.tga"), StringIdHash("maze_xl02.tga"), StringIdHash("maze_xl03.tga"),
    StringIdHash("maze_xl04.tga"), StringIdHash("maze_xl05.tga")};
// The tables below copy these ids, so the single ids have to be defined before the tables that use
// them.
const uint32_t kElectric = StringIdHash("electric_current.tga");
const uint32_t kThrenixElectric = StringIdHash("threnix_electric_current.tga");
const uint32_t kPulseTextures[STARWAKE_ASSEMBLY_MAZES] = {kElectric, kThrenixElectric, kElectric, kThrenixElectric,
                                                          kElectric};
const uint32_t kCoilHole = StringIdHash("coil_object_hole.tga");
const uint32_t kHoleTextures[STARWAKE_ASSEMBLY_MAZES] = {StringIdHash("object_hole.tga"),
                                                         StringIdHash("threnix_object_hole.tga"), kCoilHole, kCoilHole,
                                                         kCoilHole};
// Indexed by an item's kind, not by its place in the item list; DressElements checks the range 0
// to 6 before reading.
const uint32_t kItemTextures[7] = {StringIdHash("head_targetobj_01.tga"),    StringIdHash("threnix_targetobj_01.tga"),
                                   StringIdHash("threnix_targetobj_02.tga"), StringIdHash("coil_targetobj_01.tga"),
                                   StringIdHash("coil_targetobj_02.tga"),    StringIdHash("coil_targetobj_03.tga"),
                                   StringIdHash("vessix_targetobj_01.tga")};

SceneManager& Scenes()
{
    return SceneManager::Get();
}

float Distance(OvVector2 a, OvVector2 b)
{
    return Starwake_MazeLength(a - b);
}

// Puts an element with its top-left corner at a layout point. A piece's
// element is a group: its picture is drawn through the group's transform,
// which an edited state does not recompute by itself.
void PlaceElement(uint32_t uiElement, OvVector2 topLeft)
{
    if (KeyFrame* pState = Scenes().EditObjectRenderState(uiElement))
    {
        // The render state holds fractions of the 1280 by 720 layout, so the point 640, 360 is
        // stored as 0.5, 0.5.
        pState->m_fX = topLeft.x / 1280.0f;
        pState->m_fY = topLeft.y / 720.0f;
        if (CObjectEntry* pObject = Scenes().FindObject(uiElement))
            pObject->UpdateTransform();
    }
}

OvMouse* FirstMouse()
{
    OvInputManager* pInput = OvInputManager::Get();
    // Null without an input manager, without a mouse, or when the first device is not an OvMouse,
    // so callers have to test the result.
    return pInput && pInput->m_uiMouseCount ? dynamic_cast<OvMouse*>(pInput->m_apMice[0]) : nullptr;
}

bool ValidMaze(int32_t iMaze)
{
    return iMaze >= 0 && iMaze < STARWAKE_ASSEMBLY_MAZES;
}
}  // namespace

Starwake_MiniAssemble::~Starwake_MiniAssemble() = default;

// --- Board -------------------------------------------------------------------------------------------

void Starwake_MiniAssemble::MakeBoard()
{
    m_pBoard = std::make_unique<Starwake_MazeBoard>();
    // Sizes the section and wall lists from the ring shapes. ApplyMaze loops up to the stored
    // counts, so counts and list sizes must stay equal.
    for (int32_t i = 0; i < STARWAKE_MAZE_RINGS; ++i)
    {
        Starwake_MazeRing& ring = m_pBoard->m_aRings[i];
        ring.m_fRadius = kRings[i].m_fRadius;
        ring.m_iSectionCount = kRings[i].m_iSections;
        ring.m_iWallCount = kRings[i].m_iWalls;
        ring.m_Sections.assign(size_t(ring.m_iSectionCount), Starwake_MazeElement{});
        ring.m_Walls.assign(size_t(ring.m_iWallCount), Starwake_MazeElement{});
        Starwake_MazePulse& pulse = m_pBoard->m_aPulses[i];
        pulse = Starwake_MazePulse{};
        pulse.m_uiArc = kPulseArcs[i];
        pulse.m_uiInner = kPulseInners[i];
        pulse.m_uiGlow = kPulseGlows[i];
    }
}

Starwake_MazeBoard& Starwake_MiniAssemble::Board()
{
    // Makes the board on demand so that it can be edited before the first Start. Init comes first
    // because it builds a board itself when there is none; the second test covers a game that is
    // initialised but has no board.
    if (!m_bInitialised)
        Init();
    if (!m_pBoard)
        MakeBoard();
    return *m_pBoard;
}

// Returns to a closed maze without pieces or holes, the state from which a table is carved.
// Emptying the lists also restarts the choice of elements, since AddItem and AddHole pick theirs
// by the current list size.
void Starwake_MiniAssemble::ResetConditions()
{
    Starwake_MazeBoard& board = Board();
    m_Items.clear();
    m_Holes.clear();
    for (int32_t i = 0; i < STARWAKE_MAZE_RINGS; ++i)
    {
        for (Starwake_MazeElement& section : board.m_aRings[i].m_Sections)
            section.m_bSolid = 1;
        for (Starwake_MazeElement& wall : board.m_aRings[i].m_Walls)
            wall.m_bSolid = 1;
        board.m_aPulses[i].m_fAngle = 0.0f;
        board.m_aPulses[i].m_fSpeed = 0.0f;
    }
}

bool Starwake_MiniAssemble::AddItem(float fX, float fY, float fRadius, int32_t iKind)
{
    // Only three item elements exist to draw them.
    if (m_Items.size() >= size_t(STARWAKE_ASSEMBLY_MAX_ITEMS))
        return false;
    Starwake_MazeObject item;
    // The piece waits at the centre of the maze; Start moves visible pieces to m_Start, which is
    // where the given coordinates go.
    item.m_Position = STARWAKE_MAZE_CENTRE;
    item.m_Start = OvVector2(fX, fY);
    item.m_fRadius = fRadius;
    // The list size before the push is the new item's index, so the first item gets TARGETOBJ_01.
    // The size test above keeps this inside the table.
    item.m_uiElement = kItemElements[m_Items.size()];
    item.m_uiPicture = kItemPictures[m_Items.size()];
    item.m_iKind = iKind;
    m_Items.push_back(item);
    return true;
}

bool Starwake_MiniAssemble::AddHole(float fX, float fY, float fRadius)
{
    if (m_Holes.size() >= size_t(STARWAKE_ASSEMBLY_MAX_HOLES))
        return false;
    Starwake_MazeObject hole;
    hole.m_Position = OvVector2(fX, fY);
    // The radius is the catch distance: a loose piece whose centre is nearer than this slides into
    // the hole.
    hole.m_fRadius = fRadius;
    // A hole is a single picture, so the same element is both moved and textured.
    hole.m_uiElement = hole.m_uiPicture = kHoleElements[m_Holes.size()];
    m_Holes.push_back(hole);
    return true;
}

// The number indexes the table unchecked, so callers must pass 0 to 4; Start asks ValidMaze first.
void Starwake_MiniAssemble::ApplyMaze(int32_t iMaze)
{
    const MazeTable& maze = kMazes[iMaze];
    // Must come before the board is dereferenced, because it goes through Board(), which creates a
    // missing one.
    ResetConditions();
    Starwake_MazeBoard& board = *m_pBoard;
    m_iMode = maze.m_iMode;
    for (int32_t r = 0; r < STARWAKE_MAZE_RINGS; ++r)
    {
        Starwake_MazeRing& ring = board.m_aRings[r];
        // Maze 0 lists 2 and 3 as open for ring 0, so those two sections become passable and the
        // other fourteen solid.
        for (int32_t i = 0; i < ring.m_iSectionCount; ++i)
            ring.m_Sections[size_t(i)].m_bSolid = Lists(maze.m_aOpenSections[r], i) ? 0 : 1;
        // Ring 3's single wall always stays.
        if (r < 3)
            for (int32_t i = 0; i < ring.m_iWallCount; ++i)
                ring.m_Walls[size_t(i)].m_bSolid = Lists(maze.m_aWallsPresent[r], i) ? 1 : 0;
    }
    for (const PulseStart& start : maze.m_Pulses)
    {
        Starwake_MazePulse& pulse = board.m_aPulses[start.m_iRing];
        pulse.m_bOn = 1;
        pulse.m_fAngle = start.m_fAngle;
        pulse.m_fSpeed = start.m_fSpeed;
    }
    // The pieces go in table order, and that order later decides each one's element and its slot
    // in the tray.
    for (const ItemStart& item : maze.m_Items)
        AddItem(item.m_fX, item.m_fY, item.m_fRadius, item.m_iKind);
    for (const HoleStart& hole : maze.m_Holes)
        AddHole(hole.m_fX, hole.m_fY, hole.m_fRadius);
    m_Tray = kTray;
    m_fTrayRadius = kTrayRadius;
}

// --- Life ----------------------------------------------------------------------------------------------

void Starwake_MiniAssemble::Init()
{
    OvAdventureGame_MiniGameBase::Init();
    m_sLayoutPath = STARWAKE_ASSEMBLY_LAYOUT;
    // The bare layout sub-path set above remains in use when there is no game manager to name a
    // data folder.
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        m_sLayoutPath =
            std::string(pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString()) + STARWAKE_ASSEMBLY_LAYOUT;
    m_uiSceneId = kScene;
    AllocControls(0);
    // A board a script set up before the first start stays.
    if (!m_pBoard)
        MakeBoard();
}

void Starwake_MiniAssemble::Shutdown()
{
    OvAdventureGame_MiniGameBase::Shutdown();
    // HandleInput and UpdatePlaying both test the board pointer and do nothing once it is gone.
    m_pBoard.reset();
    m_Items.clear();
    m_Holes.clear();
}

void Starwake_MiniAssemble::Start()
{
    OvAdventureGame_MiniGameBase::Start();
    // Makes sure a board exists even when no table is applied below, since DressElements and the
    // item checks dereference it.
    Board();
    m_fDelay = 0.0f;
    m_iLastHeldItem = -1;
    // A hold from an earlier attempt would name an item of another board.
    m_iHeldItem = -1;
    m_iSelection = 0;
    OnSelect(0);
    m_iPreviousSelection = 0;
    // Mode 0 is the default for maze numbers outside the table; ApplyMaze replaces it with the
    // table's own mode, so this has to come first.
    m_iMode = 0;
    // Any other number keeps the board, items and holes that a script has set up.
    if (ValidMaze(m_iCurrentMaze))
        ApplyMaze(m_iCurrentMaze);
    for (Starwake_MazeObject& item : m_Items)
        if (item.m_bVisible)
        {
            // Runs for scripted and built-in pieces alike. Clearing the return flag stops a piece
            // from sliding on towards a home left from an earlier attempt.
            item.m_Position = item.m_Start;
            item.m_bReturning = 0;
        }
    // Paired with EndModalInput in Stop.
    BeginModalInput();
    PlaySound(Starwake_AssemblySound_Start, 1);
}

void Starwake_MiniAssemble::Stop()
{
    OvAdventureGame_MiniGameBase::Stop();
    EndModalInput();
}

void Starwake_MiniAssemble::Update()
{
    OvAdventureGame_MiniGameBase::Update();
    // Starting the glow again whenever it has finished makes it loop for as long as the layout is
    // loaded.
    if (m_bLoaded && Scenes().IsObjectAnimationDone(kGlowAnimation))
        Scenes().PlayObjectLabels(kGlowAnimation, kGlowStart, kGlowEnd, 0, true);
}

void Starwake_MiniAssemble::UpdateStarting()
{
    if (!m_bLoaded)
        return;
    // The elements are dressed before the state changes, so play begins with the right pieces and
    // textures shown.
    DressElements();
    m_iState = OvMiniGameState_Playing;
}

// Maze numbers outside 0-4 have no textures or object of their own: the
// layout's stay.
void Starwake_MiniAssemble::DressElements()
{
    SceneManager& rScenes = Scenes();
    const bool bBuiltIn = ValidMaze(m_iCurrentMaze);
    if (bBuiltIn)
    {
        for (int32_t i = 0; i < 3; ++i)
            if (i == kMazeObject[m_iCurrentMaze])
                rScenes.ShowObject(kObjects[i], true);
            else
                rScenes.HideObject(kObjects[i], true);
        rScenes.SetObjectTexture(kMazePicture, kMazeTextures[m_iCurrentMaze]);
        rScenes.SetObjectTexture(kMazeGlow, kMazeTextures[m_iCurrentMaze]);
    }
    // Hides the whole set before showing the pieces in use, so a maze with one piece does not keep
    // the other two from an earlier maze.
    for (uint32_t uiElement : kItemElements)
        rScenes.HideObject(uiElement, true);
    for (const Starwake_MazeObject& item : m_Items)
    {
        if (!item.m_bVisible)
            continue;
        rScenes.ShowObject(item.m_uiElement, true);
        if (item.m_iKind >= 0 && item.m_iKind < 7)
            rScenes.SetObjectTexture(item.m_uiPicture, kItemTextures[item.m_iKind]);
    }
    // The first three entries cover all the distinct hole elements, as the later ones repeat them.
    for (int32_t i = 0; i < 3; ++i)
        rScenes.HideObject(kHoleElements[i], true);
    for (const Starwake_MazeObject& hole : m_Holes)
    {
        if (!hole.m_bVisible)
            continue;
        rScenes.ShowObject(hole.m_uiElement, true);
        if (bBuiltIn)
            rScenes.SetObjectTexture(hole.m_uiElement, kHoleTextures[m_iCurrentMaze]);
        // Half of a 48 unit picture turns the centre into the top-left corner: a hole at 640, 360
        // is placed at 616, 336.
        PlaceElement(hole.m_uiElement, OvVector2(hole.m_Position.x - 24.0f, hole.m_Position.y - 24.0f));
    }
    for (const Starwake_MazePulse& pulse : m_pBoard->m_aPulses)
    {
        // Only hides the arcs of pulses that are off; the others are shown by MovePulses when play
        // runs.
        if (!pulse.m_bOn)
        {
            rScenes.HideObject(pulse.m_uiArc, true);
            continue;
        }
        if (bBuiltIn)
        {
            rScenes.SetObjectTexture(pulse.m_uiInner, kPulseTextures[m_iCurrentMaze]);
            rScenes.SetObjectTexture(pulse.m_uiGlow, kPulseTextures[m_iCurrentMaze]);
        }
    }
}

void Starwake_MiniAssemble::Fail()
{
    m_iResult = OvMiniGameResult_Fail;
    PlaySound(Starwake_AssemblySound_Fail, 0);
    m_iState = OvMiniGameState_Finishing;
    // The delay is counted down in UpdateResult, not while finishing, so it starts once the
    // finishing state is over.
    m_fDelay = kFailDelay;
}

void Starwake_MiniAssemble::Succeed()
{
    m_iResult = OvMiniGameResult_Success;
    Scenes().PlayObjectLabels(kFinishLight, kOnStart, kOnEnd, 0, true);
    m_iState = OvMiniGameState_Finishing;
    // With no delay, the first UpdateResult call ends the attempt.
    m_fDelay = 0.0f;
}

void Starwake_MiniAssemble::UpdateFinishing()
{
    // The light is played by Succeed; waiting for it here lets its animation finish before the
    // result is handled.
    if (Scenes().IsObjectAnimationDone(kFinishLight))
        m_iState = OvMiniGameState_Result;
}

void Starwake_MiniAssemble::UpdateResult()
{
    if (m_fDelay > 0.0f)
    {
        m_fDelay -= minigame::FrameTime();
        return;
    }
    // The maze number returns to 0 only if this leaves the game idle; in any other state the
    // number is kept.
    EndAttempt(true);
    if (m_iState == OvMiniGameState_Idle)
        m_iCurrentMaze = 0;
}

// --- Input ---------------------------------------------------------------------------------------------

void Starwake_MiniAssemble::ReadPointer()
{
    if (g_bPointerMode)
    {
        float fX = 0.0f, fY = 0.0f;
        if (const OvMouse* pMouse = FirstMouse())
            pMouse->GetPosition(&fX, &fY);
        float fLayoutX = 0.0f, fLayoutY = 0.0f;
        ScreenToLayoutPoint(GetUiLayoutView(), fX, fY, fLayoutX, fLayoutY);
        // The view answers in thousandths of the layout, so 500, 500 becomes 640, 360, the units
        // that piece positions use.
        m_Pointer = OvVector2(fLayoutX * 1280.0f / 1000.0f, fLayoutY * 720.0f / 1000.0f);
        return;
    }
    // Cleared first so that the pointer stays put when there is no pad.
    m_PadVelocity = OvVector2::Zero;
    OvInputManager* pInput = OvInputManager::Get();
    // The stick steers the pointer rather than setting it: full deflection adds 5 layout units per
    // call. The vertical axis is negated because layout y grows downwards.
    if (OvInputDevice* pPad = pInput ? pInput->GetGamepad(0) : nullptr)
        m_PadVelocity = OvVector2(5.0f * pPad->GetAnalog(0), -5.0f * pPad->GetAnalog(1));
    m_Pointer = m_Pointer + m_PadVelocity;
}

// Only lets go. The piece stays where it is, and m_iLastHeldItem is kept so that a pad player's
// next pick can return to it.
void Starwake_MiniAssemble::Drop()
{
    m_iHeldItem = -1;
    m_bGrab = 0;
}

void Starwake_MiniAssemble::MoveHeldItem()
{
    Starwake_MazeObject& held = m_Items[size_t(m_iHeldItem)];
    // Taking off the grab offset keeps the piece from jumping its centre onto the pointer. A piece
    // at 640, 360 gripped at 645, 362 has the offset 5, 2, so moving the pointer to 665, 362 aims
    // the piece at 660, 360.
    const OvVector2 target = g_bPointerMode ? m_Pointer - m_GrabOffset : m_Pointer;
    // Tests the whole way from the old position to the target, so a fast move cannot skip over a
    // thin wall.
    const Starwake_MazeHit blocked = Starwake_MoveBlocked(*m_pBoard, held.m_Position, held.m_fRadius, target);
    if (blocked.m_bHit)
    {
        // The piece is left at the point of contact, which shows the player where the attempt
        // failed.
        held.m_Position = blocked.m_Point;
        Fail();
        Drop();
        return;
    }
    // Touching another piece is not a failure; the held one is pushed clear instead. The first
    // piece touched settles the move and the rest are not tested.
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        if (int32_t(i) == m_iHeldItem)
            continue;
        const Starwake_MazeObject& other = m_Items[i];
        if (!Starwake_SweepTouches(held.m_Position, target, other.m_Position, held.m_fRadius, other.m_fRadius))
            continue;
        // Twice the held radius is the centre distance at which two equal pieces just touch: 32
        // units for a radius of 16.
        held.m_Position = Starwake_PushOut(held.m_Position, target, other.m_Position, 2.0f * held.m_fRadius);
        const OvVector2 grip = held.m_Position + m_GrabOffset;
        if (g_bPointerMode)
        {
            // The pointer is asked to follow the piece; the system pointer stays
            // where it is, so the next update aims at it again.
            float fX = 0.0f, fY = 0.0f;
            LayoutToScreenPoint(GetUiLayoutView(), grip.x * 1000.0f / 1280.0f, grip.y * 1000.0f / 720.0f, fX, fY);
            if (OvMouse* pMouse = FirstMouse())
                pMouse->SetPosition(fX, fY);
        }
        else
            m_Pointer = grip;
        return;
    }
    // Reached only when neither the board nor another piece was in the way.
    held.m_Position = target;
}

bool Starwake_MiniAssemble::IsPlaced(const Starwake_MazeObject& item) const
{
    if (m_iMode == 1)
    {
        // Being nearer than the radius of any one hole is enough here, while CheckSuccess asks for
        // a piece at rest on the centre.
        for (const Starwake_MazeObject& hole : m_Holes)
            if (Distance(item.m_Position, hole.m_Position) < hole.m_fRadius)
                return true;
        return false;
    }
    return Distance(item.m_Position, m_Tray) < m_fTrayRadius;
}

// Chooses the piece to carry. A pointer has to be over a visible piece; a pad has nothing to aim
// with, so it gets a piece chosen for it.
void Starwake_MiniAssemble::Pick()
{
    int32_t iPicked = -1;
    if (g_bPointerMode)
    {
        // The loop stops at the first match, so the lowest index wins where pieces overlap.
        for (size_t i = 0; i < m_Items.size() && iPicked < 0; ++i)
            if (m_Items[i].m_bVisible && Distance(m_Pointer, m_Items[i].m_Position) < m_Items[i].m_fRadius)
                iPicked = int32_t(i);
        if (iPicked < 0)
            return;
        m_GrabOffset = m_Pointer - m_Items[size_t(iPicked)].m_Position;
    }
    else
    {
        // The last held piece is preferred while it is visible and not yet placed, so releasing
        // and pressing again carries on with the same one. The index is checked against the list
        // because the list may have become shorter.
        const bool bLastFree = m_iLastHeldItem >= 0 && size_t(m_iLastHeldItem) < m_Items.size() &&
                               m_Items[size_t(m_iLastHeldItem)].m_bVisible &&
                               !IsPlaced(m_Items[size_t(m_iLastHeldItem)]);
        if (bLastFree)
            iPicked = m_iLastHeldItem;
        else
            for (size_t i = 0; i < m_Items.size(); ++i)
                if (m_iMode == 0 || !IsPlaced(m_Items[i]))
                    iPicked = int32_t(i);
        if (iPicked < 0)
            return;
        // Puts the pointer on the piece, so the next stick movement starts from there.
        m_Pointer = m_Items[size_t(iPicked)].m_Position;
    }
    m_iHeldItem = m_iLastHeldItem = iPicked;
    m_bGrab = 1;
    PlaySound(Starwake_AssemblySound_Pick, 0);
}

void Starwake_MiniAssemble::HandleInput()
{
    if (!m_ppControls || !m_pBoard)
        return;
    ReadPointer();
    // The held index is checked against the list before use, as MoveHeldItem reads the item
    // without a test of its own.
    if (m_iHeldItem >= 0 && size_t(m_iHeldItem) < m_Items.size())
    {
        // A piece is carried for as long as accept stays down, and the first call that finds it up
        // lets go.
        if (!IsAcceptPressed(true))
        {
            PlaySound(Starwake_AssemblySound_Drop, 0);
            Drop();
            return;
        }
        MoveHeldItem();
        return;
    }
    // Also drops an index that the list no longer covers.
    m_iHeldItem = -1;
    if (IsAcceptPressed(true))
        Pick();
}

// --- Play ----------------------------------------------------------------------------------------------

void Starwake_MiniAssemble::SendHome(int32_t iItem)
{
    Starwake_MazeObject& item = m_Items[size_t(iItem)];
    const size_t n = m_Items.size();
    // A lone piece goes to the middle of the tray; several share a circle around it.
    if (n == 1)
        item.m_Home = m_Tray;
    else
    {
        // The slots are spread evenly clockwise from straight up, and the inset d keeps a whole
        // piece inside the tray. With three pieces d = 32 - 16 = 16, and piece 1 at 120 degrees
        // gets 875 + 13.856 and 265 + 8, or 888.856, 273.
        const float a = float(iItem) * 360.0f / float(n) * 3.14159265358979f / 180.0f;
        const float d = m_fTrayRadius - item.m_fRadius;
        item.m_Home = OvVector2(m_Tray.x + std::sin(a) * d, m_Tray.y - std::cos(a) * d);
    }
    // A piece already at its slot is not set moving again. UpdateItems calls this on every pass
    // for loose pieces in the tray.
    if (Distance(item.m_Position, item.m_Home) > STARWAKE_ASSEMBLY_AT_REST)
        item.m_bReturning = 1;
}

// Draws, checks and places every item; false once the attempt failed.
bool Starwake_MiniAssemble::UpdateItems()
{
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        Starwake_MazeObject& item = m_Items[i];
        // Drawn before this pass moves it, so a sliding step shows on the next update. Subtracting
        // 16 turns the centre of the piece into its top-left corner.
        if (item.m_bVisible)
            PlaceElement(item.m_uiElement, OvVector2(item.m_Position.x - 16.0f, item.m_Position.y - 16.0f));
        // Start and target are the same point, so a piece that is not being carried is tested
        // against the board as well.
        const Starwake_MazeHit resting = Starwake_MoveBlocked(*m_pBoard, item.m_Position, item.m_fRadius, item.m_Position);
        if (resting.m_bHit)
        {
            item.m_Position = resting.m_Point;
            Fail();
            // Lets go of whichever piece is held, even if the one that was hit is another.
            Drop();
            return false;
        }
        const bool bHeld = int32_t(i) == m_iHeldItem;
        const float fFromCentre = Distance(item.m_Position, STARWAKE_MAZE_CENTRE);
        // Outside the maze and also outside the zone around the tray: the piece is taken from the
        // player and sent back to its slot.
        if (fFromCentre > kRings[0].m_fRadius &&
            Distance(item.m_Position, STARWAKE_ASSEMBLY_TRAY_ZONE) > STARWAKE_ASSEMBLY_TRAY_ZONE_RADIUS)
        {
            if (bHeld)
                Drop();
            SendHome(int32_t(i));
        }
        else if (Distance(item.m_Position, m_Tray) < m_fTrayRadius && !bHeld)
            SendHome(int32_t(i));
        if (item.m_bReturning)
        {
            const OvVector2 to = item.m_Home - item.m_Position;
            const float fDistance = Starwake_MazeLength(to);
            // Snapping within one unit prevents overshooting the home point and also avoids
            // dividing by a zero distance below.
            if (fDistance <= 1.0f || fDistance <= STARWAKE_ASSEMBLY_AT_REST)
            {
                item.m_Position = item.m_Home;
                item.m_bReturning = 0;
            }
            else
                item.m_Position = item.m_Position + to * (1.0f / fDistance);
        }
    }
    return true;
}

void Starwake_MiniAssemble::UpdateSockets()
{
    for (const Starwake_MazeObject& hole : m_Holes)
        for (size_t i = 0; i < m_Items.size(); ++i)
        {
            Starwake_MazeObject& item = m_Items[i];
            const float fDistance = Distance(item.m_Position, hole.m_Position);
            // A piece let go over a socket slides onto its centre, once.
            if (int32_t(i) == m_iHeldItem || item.m_bReturning || fDistance <= STARWAKE_ASSEMBLY_AT_REST ||
                fDistance >= hole.m_fRadius)
                continue;
            item.m_Home = hole.m_Position;
            item.m_bReturning = 1;
            PlaySound(Starwake_AssemblySound_Socket, 0);
        }
}

void Starwake_MiniAssemble::CheckSuccess()
{
    if (m_iMode == 1)
    {
        for (const Starwake_MazeObject& hole : m_Holes)
        {
            // Sockets beyond the outer ring do not count towards success.
            if (Distance(hole.m_Position, STARWAKE_MAZE_CENTRE) >= kRings[0].m_fRadius)
                continue;
            int32_t iResting = 0;
            // Each comparison adds 0 or 1. A piece counts only if it is released, has stopped
            // sliding and lies on the centre, so one merely dropped into the catch area does not
            // win yet.
            for (size_t i = 0; i < m_Items.size(); ++i)
                iResting += int32_t(i) != m_iHeldItem && !m_Items[i].m_bReturning &&
                            Distance(m_Items[i].m_Position, hole.m_Position) <= STARWAKE_ASSEMBLY_AT_REST;
            // Exactly one piece is required, so an empty socket and a shared one both keep the
            // game going.
            if (iResting != 1)
                return;
        }
        Succeed();
        return;
    }
    // A piece carried across the tray does not win until it is let go.
    if (m_iHeldItem >= 0)
        return;
    // Being within the tray radius is enough here, so a piece may still be sliding to its slot
    // when the attempt succeeds.
    for (const Starwake_MazeObject& item : m_Items)
        if (Distance(item.m_Position, m_Tray) > m_fTrayRadius)
            return;
    Succeed();
}

void Starwake_MiniAssemble::MovePulses()
{
    const float fDelta = minigame::FrameTime();
    for (Starwake_MazePulse& pulse : m_pBoard->m_aPulses)
    {
        if (!pulse.m_bOn)
            continue;
        // Wraps the angle while keeping its sign: 355 plus a step of 10 becomes 5, while 5 minus
        // 10 stays at -5 and is lifted to 355 below.
        pulse.m_fAngle = std::fmod(pulse.m_fAngle + fDelta * pulse.m_fSpeed, 360.0f);
        if (pulse.m_fAngle < 0.0f)
            pulse.m_fAngle += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360, which has to count as 0.
        if (pulse.m_fAngle >= 360.0f)
            pulse.m_fAngle = 0.0f;
        Scenes().ShowObject(pulse.m_uiArc, true);
        // The angle sets the position between the loop labels: 90 degrees shows the arc a quarter
        // of the way through.
        Scenes().SeekObjectBetweenLabels(pulse.m_uiArc, kLoopStart, kLoopEnd, pulse.m_fAngle / 360.0f);
    }
}

void Starwake_MiniAssemble::UpdatePlaying()
{
    if (!m_pBoard)
        return;
    // On average one update in a hundred plays one of eight ambience sounds. The second number is
    // drawn only after a hit, which matters to a scripted random source.
    if (OvMiniGameRand() % 100 == 0)
        PlaySound(Starwake_AssemblySound_Ambience + OvMiniGameRand() % 8, 0);

    if (OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get())
    {
        int32_t iCursor = 0;
        // The hand appears only for a free pointer over a piece; while carrying, or with a pad,
        // the mode stays 0.
        if (g_bPointerMode && m_iHeldItem < 0)
            for (const Starwake_MazeObject& item : m_Items)
                if (Distance(m_Pointer, item.m_Position) < item.m_fRadius)
                    iCursor = 1;
        pOverlay->SetCursorMode(iCursor);
    }

    // A failed attempt neither places nor succeeds in the same update.
    if (!UpdateItems())
        return;
    // Runs before the success test so that a piece just released over a socket is already marked
    // as sliding and is not counted too early.
    if (!m_Holes.empty())
        UpdateSockets();
    CheckSuccess();
    // The pulses turn last, so the item checks above used the angles from the previous update.
    MovePulses();
}
