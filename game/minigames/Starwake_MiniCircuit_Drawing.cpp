// The circuit's picture: the screen's ids, the wire pieces of each path cell,
// the start and terminal pieces, the grid marker, the placed components and the
// cell animations, all drawn by giving the grid's cells textures and render states.
#include <cstdio>
#include <string>

#include "core/OvStringIdHash.h"
#include "game/minigames/Starwake_MiniCircuit.h"
#include "game/minigames/Starwake_MiniCircuitIds.h"
#include "ui/KeyFrame.h"
#include "ui/OvAdventureGame_VelaBase.h"
#include "ui/SceneManager.h"

namespace
{
// Turns the board's state into textures, scales, positions and rotations of scene elements.
// ChoosePiece and ChooseStartPiece pick a colour row, a piece and a mirroring from the geometry of
// a path or gate, TextureOf turns that choice into an id from g_CircuitIds, and ShowCell writes it
// to the cell's element. Starts must be drawn before paths, because both write to the cell where a
// path meets its partner's start and the later one stays. DrawPlacements adds to a cell's
// position, which ResetCell puts back. Cell animations sit in one list that StepCellAnims advances
// by a tick per call.
const char* const kColourWords[6] = {"blank", "blu", "gre", "pur", "red", "yel"};
// The position in this table is the piece number that TextureOf uses as an index, so the order
// must match the CircuitPiece_ constants. Swapping two words would show the wrong picture without
// any error.
const char* const kPieceWords[OV_CIRCUIT_PIECES] = {
    "start01",
    "start02_horiz",
    "start02_vert",
    "end_horiz",
    "end_vert",
    "horiz",
    "vert",
    "bl",
    "br",
    "tl",
    "tr",
    "start_exposed_horiz",
    "start_exposed_vert",
    "fuse_horiz",
    "fuse_vert",
    "fuse_connected_horiz",
    "fuse_connected_vert",
    "fuse_connected_corner_horizdownleft",
    "fuse_connected_corner_horizdownright",
    "fuse_connected_corner_horizupleft",
    "fuse_connected_corner_horizupright",
    "fuse_connected_corner_vertdown",
    "fuse_connected_corner_vertup",
};

StarwakeCircuitIds MakeCircuitIds()
{
    StarwakeCircuitIds ids{};
    ids.m_uiScene = StringIdHash("MINIGAME_CIRCUIT");
    ids.m_uiMarker = StringIdHash("MINIGAME_CIRCUIT\\GRID_MARKER");
    for (int32_t x = 0; x < OV_CIRCUIT_COLUMNS; ++x)
        for (int32_t y = 0; y < OV_CIRCUIT_ROWS; ++y)
        {
            // The longest name is 22 characters plus the terminator, so it fits.
            char acName[32];
            // Names count from 1 and put the column first, while the table counts from 0: cell (0,
            // 0) is "01_01" at entry 0, and cell (17, 11) is "18_12" at entry 17 * 12 + 11 = 215.
            std::snprintf(acName, sizeof(acName), "MINIGAME_CIRCUIT\\%02d_%02d", int(x + 1), int(y + 1));
            ids.m_auiCells[x * OV_CIRCUIT_ROWS + y] = StringIdHash(acName);
        }
    ids.m_uiEmptyCell = StringIdHash("empty_sq.tga");
    // Row 2, piece 5 lands at 2 * 23 + 5 = 51 and is "wire_gre_horiz.tga".
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t k = 0; k < OV_CIRCUIT_PIECES; ++k)
            ids.m_auiWires[c * OV_CIRCUIT_PIECES + k] =
                StringIdHash((std::string("wire_") + kColourWords[c] + "_" + kPieceWords[k] + ".tga").c_str());
    // Frames 2 to 22 all repeat the blown picture, so a full run shows two fuse pictures for one
    // frame each and then holds the blown one for 21 frames.
    for (int32_t i = 0; i < 23; ++i)
    {
        ids.m_auiFuseHoriz[i] = StringIdHash(i == 0 ? "fuse_01.tga" : i == 1 ? "fuse_02.tga" : "fuse_blown.tga");
        ids.m_auiFuseVert[i] =
            StringIdHash(i == 0 ? "fuse_01_vert.tga" : i == 1 ? "fuse_02_vert.tga" : "fuse_blown_vert.tga");
    }
    ids.m_auiSensorIdle[0] = StringIdHash("heatsensor.tga");
    ids.m_auiSensorIdle[1] = StringIdHash("heatsensor_on.tga");
    const char* const kPop[6] = {"heatsensor_on.tga",    "heatsensor_pop01.tga", "heatsensor_pop.tga",
                                 "heatsensor_pop03.tga", "heatsensor_pop.tga",   "heatsensor_pop01.tga"};
    // The six frames of kPop play first, and frames 6 to 26 hold the blown picture.
    for (int32_t i = 0; i < 27; ++i)
        ids.m_auiSensorPop[i] = StringIdHash(i < 6 ? kPop[i] : "heatsensor_blown.tga");
    return ids;
}

CircuitPieceChoice Piece(int32_t iRow, int32_t iPiece, float fScaleX = 1.0f, float fScaleY = 1.0f)
{
    return CircuitPieceChoice{iRow, iPiece, fScaleX, fScaleY};
}

// Colour -1 becomes row 0, the blank row, and colour 0 becomes row 1, "blu". A colour outside the
// known range also falls back to blank, so the result can be used as a row index without a further
// check.
int32_t RowOf(int32_t iColour)
{
    return iColour >= -1 && iColour < OV_CIRCUIT_COLOURS ? iColour + 1 : 0;
}

// Corner pieces of a gate terminal reached round a corner, by prev.x larger than
// the gate's x, prev.y larger than the gate's y and the terminal in the gate's column.
struct GateCorner
{
    int32_t m_iPiece;
    bool m_bMirrored;
};
// For a gate at (5, 5) with its terminal at (5, 4) and the path coming from (6, 4), the indices
// are 1, 0, 1, which selects CornerHorizUpRight unmirrored. Larger y is further down the screen.
const GateCorner kGateCorners[2][2][2] = {
    {{{CircuitPiece_CornerVertUp, true}, {CircuitPiece_CornerHorizUpLeft, false}},
     {{CircuitPiece_CornerVertDown, false}, {CircuitPiece_CornerHorizDownLeft, false}}},
    {{{CircuitPiece_CornerVertUp, false}, {CircuitPiece_CornerHorizUpRight, false}},
     {{CircuitPiece_CornerVertDown, true}, {CircuitPiece_CornerHorizDownRight, false}}},
};
}  // namespace

// The extern declaration in the ids header gives this const object external linkage. It is filled
// by a call during static initialisation, so static initialisers in other source files can't count
// on its values.
const StarwakeCircuitIds g_CircuitIds = MakeCircuitIds();

// A fuse is drawn in its own colour; another gate variant uses the blank row.
int32_t Starwake_MiniCircuit::GateRow(const CircuitComponent& rGate) const
{
    return rGate.m_iVariant == CircuitGate_Fuse ? RowOf(rGate.m_iFuseColour) : 0;
}

namespace
{
// The cell's element id; 0 off the grid.
uint32_t CellId(int32_t iX, int32_t iY)
{
    if (iX < 0 || iX >= OV_CIRCUIT_COLUMNS || iY < 0 || iY >= OV_CIRCUIT_ROWS)
        return 0;
    return g_CircuitIds.m_auiCells[iX * OV_CIRCUIT_ROWS + iY];
}
}  // namespace

// Changes the picture and leaves scale and position alone, which lets an animation step keep the
// size its component was drawn with. A texture of 0 means no change, so the cell keeps what it
// shows.
void Starwake_MiniCircuit::SetCellTexture(int32_t iX, int32_t iY, uint32_t uiTexture)
{
    if (const uint32_t uiCell = CellId(iX, iY); uiCell && uiTexture)
        SceneManager::Get().SetObjectTexture(uiCell, uiTexture);
}

void Starwake_MiniCircuit::ShowCell(int32_t iX, int32_t iY, uint32_t uiTexture, float fScaleX, float fScaleY)
{
    const uint32_t uiCell = CellId(iX, iY);
    if (!uiCell)
        return;
    SetCellTexture(iX, iY, uiTexture);
    // The scale is written even when the texture is 0. Mirrored pieces use a scale of -1, so each
    // draw must set both axes or the previous piece's mirroring would carry over.
    if (KeyFrame* pState = SceneManager::Get().EditObjectRenderState(uiCell))
    {
        pState->m_fScaleX = fScaleX;
        pState->m_fScaleY = fScaleY;
    }
}

void Starwake_MiniCircuit::ResetCell(int32_t iX, int32_t iY)
{
    // A cell where a wire starts is left untouched, so clearing a path doesn't wipe its start
    // piece or a gate's terminal.
    for (const CircuitWire& rWire : m_Wires)
        if (rWire.m_iX == iX && rWire.m_iY == iY)
            return;
    ShowCell(iX, iY, g_CircuitIds.m_uiEmptyCell);
    // The cells hang in column groups: a cell's own place is its row's.
    if (KeyFrame* pState = SceneManager::Get().EditObjectRenderState(CellId(iX, iY)))
    {
        // This undoes the shift DrawPlacements adds for larger components. With a pitch of 40, row
        // 3 goes back to 120 / 720, about 0.167.
        pState->m_fX = 0.0f;
        pState->m_fY = float(iY) * float(m_iPitch) / 720.0f;
    }
}

// Tests the cases in a fixed order: first cell, last cell joined to a partner wire, loose end,
// straight run, corner. The later cases read pPrev without a check, which holds because index 0
// has already returned. Pieces exist in one orientation per axis, and the opposite one is made
// with a scale of -1.
CircuitPieceChoice Starwake_MiniCircuit::ChoosePiece(int32_t iWire, size_t uiIndex) const
{
    const CircuitWire& rWire = m_Wires[size_t(iWire)];
    const std::vector<CircuitCell>& path = rWire.m_Path;
    const size_t n = path.size();
    const int32_t iRow = RowOf(rWire.m_iColour);
    const CircuitCell c = path[uiIndex];
    const CircuitCell* pPrev = uiIndex > 0 ? &path[uiIndex - 1] : nullptr;
    const CircuitCell* pNext = uiIndex + 1 < n ? &path[uiIndex + 1] : nullptr;

    if (uiIndex == 0)
    {
        if (n < 2)
            return Piece(iRow, CircuitPiece_None);
        // A start at (4, 4) followed by (4, 5) runs down the screen, so the vertical piece is
        // flipped with a Y scale of -1.
        if (pNext->m_iX == c.m_iX)
            return Piece(iRow, CircuitPiece_Start02Vert, 1.0f, pNext->m_iY > c.m_iY ? -1.0f : 1.0f);
        if (pNext->m_iY == c.m_iY)
            return Piece(iRow, CircuitPiece_Start02Horiz, pNext->m_iX < c.m_iX ? -1.0f : 1.0f);
        return Piece(iRow, CircuitPiece_None);
    }

    // A linked wire gets a joining piece only if its path really ends on the partner's start cell;
    // otherwise it falls through to the ordinary end piece.
    if (rWire.m_iLink >= 0 && uiIndex == n - 1)
    {
        const CircuitWire& rPartner = m_Wires[size_t(rWire.m_iLink)];
        if (rPartner.m_iX == c.m_iX && rPartner.m_iY == c.m_iY)
        {
            // A partner without a component is a plain wire start, drawn in this wire's colour. A
            // gate terminal takes the gate's row instead.
            if (rPartner.m_iComponent < 0)
            {
                if (pPrev->m_iX == c.m_iX)
                    return Piece(iRow, CircuitPiece_StartExposedVert, 1.0f, c.m_iY <= pPrev->m_iY ? -1.0f : 1.0f);
                if (pPrev->m_iY == c.m_iY)
                    return Piece(iRow, CircuitPiece_StartExposedHoriz, c.m_iX > pPrev->m_iX ? -1.0f : 1.0f);
                return Piece(iRow, CircuitPiece_None);
            }
            const CircuitPlacement& rGate = m_Placements[size_t(rPartner.m_iComponent)];
            const int32_t iGateRow = GateRow(rGate.m_Component);
            // The previous cell is compared with the gate, not with the terminal. If both lie in
            // one column or row, the wire runs straight into the gate; if not, it turns at the
            // terminal and needs a corner.
            if (pPrev->m_iX == rGate.m_iX)
                return Piece(iGateRow, CircuitPiece_FuseConnectedVert, 1.0f, pPrev->m_iY > rGate.m_iY ? -1.0f : 1.0f);
            if (pPrev->m_iY == rGate.m_iY)
                return Piece(iGateRow, CircuitPiece_FuseConnectedHoriz, c.m_iX <= pPrev->m_iX ? -1.0f : 1.0f);
            // The three comparisons convert to 0 or 1 and index the table directly.
            const GateCorner& rCorner =
                kGateCorners[pPrev->m_iX > rGate.m_iX][pPrev->m_iY > rGate.m_iY][c.m_iX == rGate.m_iX];
            return Piece(iGateRow, rCorner.m_iPiece, rCorner.m_bMirrored ? -1.0f : 1.0f);
        }
    }

    if (!pNext)
    {
        // A path that ends at (6, 2) coming from (5, 2) takes the horizontal end unmirrored;
        // coming from (7, 2) it is mirrored.
        if (pPrev->m_iX == c.m_iX)
            return Piece(iRow, CircuitPiece_EndVert, 1.0f, c.m_iY > pPrev->m_iY ? -1.0f : 1.0f);
        if (pPrev->m_iY == c.m_iY)
            return Piece(iRow, CircuitPiece_EndHoriz, c.m_iX <= pPrev->m_iX ? -1.0f : 1.0f);
        return Piece(iRow, CircuitPiece_None);
    }
    if (pPrev->m_iX == c.m_iX && pNext->m_iX == c.m_iX)
        return Piece(iRow, CircuitPiece_Vert);
    if (pPrev->m_iY == c.m_iY && pNext->m_iY == c.m_iY)
        return Piece(iRow, CircuitPiece_Horiz);
    // A corner: which sides its two openings face.
    bool bLeft = false, bRight = false, bUp = false, bDown = false;
    // The direction of travel doesn't matter here, as both neighbours set flags in the same way. A
    // neighbour that isn't exactly one step away sets no flag, and the cell then gets no piece.
    for (const CircuitCell* pOther : {pPrev, pNext})
    {
        const int32_t dx = pOther->m_iX - c.m_iX, dy = pOther->m_iY - c.m_iY;
        if (dy == 0 && dx == -1)
            bLeft = true;
        else if (dy == 0 && dx == 1)
            bRight = true;
        else if (dx == 0 && dy == -1)
            bUp = true;
        else if (dx == 0 && dy == 1)
            bDown = true;
    }
    // For cell (5, 5) between (4, 5) and (5, 6) the openings are left and down, which is the top
    // right corner of a loop.
    if (bLeft && bDown)
        return Piece(iRow, CircuitPiece_Tr);
    if (bRight && bDown)
        return Piece(iRow, CircuitPiece_Tl);
    if (bLeft && bUp)
        return Piece(iRow, CircuitPiece_Br);
    if (bRight && bUp)
        return Piece(iRow, CircuitPiece_Bl);
    return Piece(iRow, CircuitPiece_None);
}

CircuitPieceChoice Starwake_MiniCircuit::ChooseStartPiece(int32_t iWire) const
{
    const CircuitWire& rWire = m_Wires[size_t(iWire)];
    if (rWire.m_iComponent < 0)
        return Piece(RowOf(rWire.m_iColour), CircuitPiece_Start01);
    const CircuitPlacement& rGate = m_Placements[size_t(rWire.m_iComponent)];
    const int32_t iRow = GateRow(rGate.m_Component);
    // A terminal in the gate's column gets the vertical piece, flipped when it lies below the
    // gate. One in the gate's row gets the horizontal piece, mirrored when it lies to the right. A
    // terminal diagonal to the gate has no piece.
    if (rWire.m_iX == rGate.m_iX)
        return Piece(iRow, CircuitPiece_FuseVert, 1.0f, rWire.m_iY > rGate.m_iY ? -1.0f : 1.0f);
    if (rWire.m_iY == rGate.m_iY)
        return Piece(iRow, CircuitPiece_FuseHoriz, rWire.m_iX > rGate.m_iX ? -1.0f : 1.0f);
    return Piece(iRow, CircuitPiece_None);
}

namespace
{
uint32_t TextureOf(const CircuitPieceChoice& rChoice)
{
    // A choice without a piece gives 0, which SetCellTexture ignores.
    if (rChoice.m_iPiece < 0 || rChoice.m_iRow < 0 || rChoice.m_iRow >= 6)
        return 0;
    return g_CircuitIds.m_auiWires[rChoice.m_iRow * OV_CIRCUIT_PIECES + rChoice.m_iPiece];
}
}  // namespace

// Draws the path's cells alone. A path of one cell yields no piece, so the texture already in that
// cell stays.
void Starwake_MiniCircuit::DrawWire(int32_t iWire)
{
    const CircuitWire& rWire = m_Wires[size_t(iWire)];
    for (size_t i = 0; i < rWire.m_Path.size(); ++i)
    {
        const CircuitPieceChoice choice = ChoosePiece(iWire, i);
        ShowCell(rWire.m_Path[i].m_iX, rWire.m_Path[i].m_iY, TextureOf(choice), choice.m_fScaleX, choice.m_fScaleY);
    }
}

// Overwrites the start cell of each wire, including one where another path ends, so paths have to
// be drawn after this call.
void Starwake_MiniCircuit::DrawStartsAndMarker()
{
    for (size_t i = 0; i < m_Wires.size(); ++i)
    {
        const CircuitPieceChoice choice = ChooseStartPiece(int32_t(i));
        ShowCell(m_Wires[i].m_iX, m_Wires[i].m_iY, TextureOf(choice), choice.m_fScaleX, choice.m_fScaleY);
    }
    SceneManager& rScenes = SceneManager::Get();
    if (g_bPointerMode)
    {
        rScenes.HideObject(g_CircuitIds.m_uiMarker, true);
        return;
    }
    rScenes.ShowObject(g_CircuitIds.m_uiMarker, true);
    if (KeyFrame* pState = rScenes.EditObjectRenderState(g_CircuitIds.m_uiMarker))
    {
        // Positions are fractions of a 1280 by 720 screen. With a pitch of 40 and the cursor in
        // column 2, x is (80 + 333) / 1280, about 0.323.
        pState->m_fX = (float(m_iCursorX) * float(m_iPitch) + 333.0f) / 1280.0f;
        pState->m_fY = (float(m_iCursorY) * float(m_iPitch) + 155.0f) / 720.0f;
    }
}

void Starwake_MiniCircuit::DrawPlacements()
{
    for (const CircuitPlacement& rPlacement : m_Placements)
    {
        const CircuitComponent& rRecord = rPlacement.m_Component;
        // A component larger than one cell is shown by stretching the element of its first cell
        // over the whole area.
        ShowCell(rPlacement.m_iX, rPlacement.m_iY, rRecord.m_uiImage, float(rRecord.m_iWidth),
                 float(rRecord.m_iHeight));
        if (KeyFrame* pState = SceneManager::Get().EditObjectRenderState(CellId(rPlacement.m_iX, rPlacement.m_iY)))
        {
            const float w = float(rRecord.m_iWidth), h = float(rRecord.m_iHeight), p = float(m_iPitch);
            const bool bOdd = (rPlacement.m_iRotation & 1) != 0;
            pState->m_fRotation = float(rPlacement.m_iRotation) * 1.5707964f;
            // Moves the stretched element by half of its extra cells, with width and height
            // swapped on odd quarter turns. A 3 by 1 component at pitch 40 moves 40 pixels right
            // unrotated, and 40 pixels down after one turn. The shift is added, so drawing twice
            // without ResetCell in between would move it twice.
            pState->m_fX += p * 0.5f * ((bOdd ? h : w) - 1.0f) / 1280.0f;
            pState->m_fY += p * 0.5f * ((bOdd ? w : h) - 1.0f) / 720.0f;
        }
        // The two idle frames last 20 ticks each, so the loop repeats every 40 calls of
        // StepCellAnims.
        if (rRecord.m_iKind == CircuitKind_Sensor && rRecord.m_IdleText == "Heat Idle")
            AddCellAnim(rPlacement.m_iX, rPlacement.m_iY, g_CircuitIds.m_auiSensorIdle, 20, 2, true);
    }
}

void Starwake_MiniCircuit::AddCellAnim(int32_t iX, int32_t iY, const uint32_t* puiFrames, int32_t iTicksPerFrame,
                                       int32_t iFrameCount, bool bLoop)
{
    // A gate without a picture blows without an animation.
    if (!puiFrames || iFrameCount <= 0)
        return;
    CircuitCellAnim anim;
    anim.m_iX = iX;
    anim.m_iY = iY;
    // The frames are kept by pointer, so the array must outlive the animation; those in
    // g_CircuitIds last as long as the program.
    anim.m_puiFrames = puiFrames;
    anim.m_iTicksPerFrame = iTicksPerFrame;
    anim.m_iFrameCount = iFrameCount;
    anim.m_bLoop = bLoop ? 1 : 0;
    bool bFound = false;
    // A cell holds one animation at most. A new one replaces the old entry with its counters, so
    // two animations never compete for the same texture.
    for (CircuitCellAnim& rAnim : m_Animations)
        if (rAnim.m_iX == iX && rAnim.m_iY == iY)
        {
            rAnim = anim;
            bFound = true;
        }
    if (!bFound)
        m_Animations.push_back(anim);
    // Raised at once, so a one-shot counts as running before its first step. StepCellAnims works
    // the flag out again from the list.
    m_bOneShotRunning = 1;
}

// Advances each animation by one tick, writes its current frame and drops one-shots that have
// ended. The flag is rebuilt from the one-shots still in the list, so loops don't hold it up.
void Starwake_MiniCircuit::StepCellAnims()
{
    m_bOneShotRunning = 0;
    for (size_t i = 0; i < m_Animations.size();)
    {
        CircuitCellAnim& rAnim = m_Animations[i];
        bool bFinished = false;
        if (++rAnim.m_iTick >= rAnim.m_iTicksPerFrame)
        {
            rAnim.m_iTick = 0;
            if (++rAnim.m_iFrame >= rAnim.m_iFrameCount)
            {
                if (rAnim.m_bLoop)
                    rAnim.m_iFrame = 0;
                else
                {
                    // Stepping back to the last frame keeps the array read below in range and
                    // leaves the final picture on the cell after the entry is gone.
                    rAnim.m_iFrame = rAnim.m_iFrameCount - 1;
                    bFinished = true;
                }
            }
        }
        SetCellTexture(rAnim.m_iX, rAnim.m_iY, rAnim.m_puiFrames[rAnim.m_iFrame]);
        if (bFinished)
        {
            // The last entry takes its place and steps next, in this same pass.
            m_Animations[i] = m_Animations.back();
            // After this rAnim no longer refers to the finished animation, so the loop must
            // continue without touching it or advancing i.
            m_Animations.pop_back();
            continue;
        }
        if (!rAnim.m_bLoop)
            m_bOneShotRunning = 1;
        ++i;
    }
}
