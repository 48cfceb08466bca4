/*
 * Plays a wire-drawing puzzle on a grid of cells. The input handlers move m_iCursorX/Y, counted in
 * cells of the whole grid, and HandleAccept puts the grabbed wire in m_iSelected; DragStep then
 * grows or shortens that wire's path and links it to another end. A link is stored on both wires
 * as an index into m_Wires. While playing, CheckComponents reads the links to find a failure, and
 * Retract shrinks loose paths and counts the linked wires of each colour. Fail or Succeed sets the
 * result, and the state then passes through Finishing to Result.
 */
#include "game/minigames/Starwake_MiniCircuit.h"

#include <algorithm>
#include <cmath>

#include "game/OvAdventureGameManager.h"
#include "game/hud/OvAdventureGame_OverlayManager.h"
#include "game/minigames/Starwake_MiniCircuitIds.h"
#include "game/minigames/Starwake_MiniGameSupport.h"
#include "platform/OvInputManager.h"
#include "platform/OvMouse.h"
#include "ui/CLayoutView.h"

namespace
{
constexpr float kGridOriginX = 346.0f;   // layout pixels of the grid's top-left corner
constexpr float kGridOriginY = 168.0f;
constexpr float kBlinkHalfPeriod = 0.25f;  // seconds
constexpr float kEndDelay = 0.5f;          // seconds after a success
constexpr float kPadRepeatDelay = 0.5f;    // seconds, the screens' shared repeat delay
// Indexed by a buzzer's m_iSound. ConnectWire and DisconnectWire both test for 0 to 2 before using
// it, so a change of size here needs a change there.
constexpr int32_t kBuzzerSounds[3] = {24, 23, 25};   // "BEACON_SIGNAL_UP", "_DW", "_FOUND"

// Null when there is no input manager, no mouse is counted, or the first device is not an OvMouse;
// callers must test the result.
OvMouse* FirstPointer()
{
    OvInputManager* pInput = OvInputManager::Get();
    return pInput && pInput->m_uiMouseCount ? dynamic_cast<OvMouse*>(pInput->m_apMice[0]) : nullptr;
}

bool SameCell(const CircuitCell& rCell, int32_t iX, int32_t iY)
{
    return rCell.m_iX == iX && rCell.m_iY == iY;
}
}  // namespace

Starwake_MiniCircuit::~Starwake_MiniCircuit() = default;

// --- Life cycle ----------------------------------------------------------------------------------

void Starwake_MiniCircuit::Init()
{
    std::string episode = "Data/Prototype";
    if (OvAdventureGameManager* pGame = OvAdventureGameManager::Get())
        episode = pGame->GetEpisodeDataFolder(pGame->GetEpisode()).GetCString();
    // The base Init runs last, after the folder, layout path and scene id are set.
    m_Folder = episode + "/VelaTool/MiniGames/Circuit";
    m_sLayoutPath = m_Folder + "/Circuit";
    m_uiSceneId = g_CircuitIds.m_uiScene;
    OvAdventureGame_MiniGameBase::Init();
}

void Starwake_MiniCircuit::Shutdown()
{
    OvAdventureGame_MiniGameBase::Shutdown();
    // Clearing the flag along with the list makes the next Start read the types again; clearing
    // only one would leave the two out of step.
    m_Types.clear();
    m_bTypesLoaded = 0;
}

void Starwake_MiniCircuit::Start()
{
    // Rebuilds the whole attempt, so a restart keeps nothing of the last one but the component
    // types. The types are loaded before the board because placements are built from them, and the
    // lists are emptied first because LoadBoard appends.
    OvAdventureGame_MiniGameBase::Start();
    m_fEndDelay = 0.0f;
    m_iSelected = -1;
    m_bDragging = 0;
    if (!m_bTypesLoaded)
        LoadComponentTypes();
    m_Wires.clear();
    m_Placements.clear();
    // A full period passes before the first loose cell can shrink.
    m_fRetractTimer = m_fRetractPeriod;
    m_Animations.clear();
    for (int32_t x = 0; x < OV_CIRCUIT_COLUMNS; ++x)
        for (int32_t y = 0; y < OV_CIRCUIT_ROWS; ++y)
            ResetCell(x, y);
    // A missing board leaves an empty one, never the last board's size.
    m_iWidth = m_iHeight = m_iOffsetX = m_iOffsetY = 0;
    LoadBoard(m_iBoard);
    std::fill(std::begin(m_abColoursPresent), std::end(m_abColoursPresent), 0);
    // Gate terminals have colour -1 and are left out, which also keeps the index within the array.
    // With wires of colours 0, 0, 3, 3 and -1, only entries 0 and 3 are set, and only those two
    // must be linked to win.
    for (const CircuitWire& rWire : m_Wires)
        if (rWire.m_iColour >= 0 && rWire.m_iColour < OV_CIRCUIT_COLOURS)
            m_abColoursPresent[rWire.m_iColour] = 1;
    BeginModalInput();
}

void Starwake_MiniCircuit::Stop()
{
    OvAdventureGame_MiniGameBase::Stop();
    EndModalInput();
}

void Starwake_MiniCircuit::Update()
{
    OvAdventureGame_MiniGameBase::Update();
    // Wires are drawn after the base update and the cell animations, and all of them on each
    // update.
    StepCellAnims();
    for (size_t i = 0; i < m_Wires.size(); ++i)
        DrawWire(int32_t(i));
}

void Starwake_MiniCircuit::UpdateStarting()
{
    // Holds the state until m_bLoaded is set, then draws the components once, switches the LEDs to
    // unlit and goes on to Playing.
    if (!m_bLoaded)
        return;
    DrawPlacements();
    for (CircuitPlacement& rPlacement : m_Placements)
        if (rPlacement.m_Component.m_iKind == CircuitKind_Led)
        {
            CircuitComponent& rLed = rPlacement.m_Component;
            rLed.m_bLit = rLed.m_bBlinking = rLed.m_iBlinkPhase = 0;
            rLed.m_fBlinkTimer = 0.0f;
        }
    m_iState = OvMiniGameState_Playing;
}

void Starwake_MiniCircuit::UpdatePlaying()
{
    DrawStartsAndMarker();
    bool bFailed = false;
    // Failure is tested before success, so a last link that closes every pair but breaks a
    // component rule still fails the board.
    CheckComponents(bFailed);
    if (bFailed)
    {
        Fail();
        return;
    }
    // Solved when every colour on the board has a linked pair.
    int32_t aiLinked[OV_CIRCUIT_COLOURS] = {};
    // Two linked wires of a colour make a pair. Joined directly, both ends count; joined through a
    // gate, the two plain wires count and the colourless terminals do not. A single wire linked to
    // a gate gives 1, so the board stays unsolved. With no colours present the loop finds nothing
    // to wait for and the board succeeds.
    Retract(aiLinked);
    for (int32_t c = 0; c < OV_CIRCUIT_COLOURS; ++c)
        if (m_abColoursPresent[c] && aiLinked[c] < 2)
            return;
    Succeed();
}

void Starwake_MiniCircuit::UpdateFinishing()
{
    // A running one-shot animation holds the state, and the delay starts counting only after it.
    // Start zeroes the delay and Succeed sets it, so a success waits half a second more while a
    // failure goes straight on.
    if (m_bOneShotRunning)
        return;
    if (m_fEndDelay <= 0.0f)
        m_iState = OvMiniGameState_Result;
    else
        m_fEndDelay -= minigame::FrameTime();
}

void Starwake_MiniCircuit::UpdateResult()
{
    EndAttempt(true);
    m_bDragging = 0;
    SetCursorMode(0, false);
}

void Starwake_MiniCircuit::Fail()
{
    m_iResult = OvMiniGameResult_Fail;
    m_iState = OvMiniGameState_Finishing;
    SetCursorMode(0, false);
    // Runs over every wire, linked or not, because DisconnectWire also turns off the LEDs and
    // buzzers of the wire's colour.
    for (size_t i = 0; i < m_Wires.size(); ++i)
        DisconnectWire(int32_t(i));
}

void Starwake_MiniCircuit::Succeed()
{
    m_iResult = OvMiniGameResult_Success;
    m_iState = OvMiniGameState_Finishing;
    m_fEndDelay = kEndDelay;
    SetCursorMode(0, false);
}

// HandlePointer asks for a mode on every idle call and passes true to skip the repeats; the
// end-of-game calls pass false to set it regardless.
void Starwake_MiniCircuit::SetCursorMode(int32_t iMode, bool bOnlyWhenChanged)
{
    OvAdventureGame_OverlayManager* pOverlay = OvAdventureGame_OverlayManager::Get();
    if (!pOverlay || (bOnlyWhenChanged && pOverlay->m_Overlays.m_iCursorMode == iMode))
        return;
    pOverlay->SetCursorMode(iMode);
}

// --- Input ---------------------------------------------------------------------------------------

void Starwake_MiniCircuit::HandleInput()
{
    // The cursor moves before the accept button is read, so a grab applies to the cell the cursor
    // has just reached.
    if (g_bPointerMode)
        HandlePointer();
    else
        HandlePad();
    HandleAccept();
}

// Without a mouse it converts the point (0, 0) and returns false.
bool Starwake_MiniCircuit::ReadPointer(float& rfX, float& rfY) const
{
    const OvMouse* pMouse = FirstPointer();
    float fX = 0.0f, fY = 0.0f;
    if (pMouse)
        pMouse->GetPosition(&fX, &fY);
    ScreenToLayoutPoint(GetUiLayoutView(), fX, fY, rfX, rfY);
    return pMouse != nullptr;
}

void Starwake_MiniCircuit::RequestPointer(float fLayoutX, float fLayoutY)
{
    OvMouse* pMouse = FirstPointer();
    if (!pMouse)
        return;
    float fX = 0.0f, fY = 0.0f;
    LayoutToScreenPoint(GetUiLayoutView(), fLayoutX, fLayoutY, fX, fY);
    pMouse->SetPosition(fX, fY);
}

// Turns a cell into layout pixels on a 1280 x 720 base and then into the 1000-unit space. With a
// pitch of 40, cell (0, 0) has its centre at pixel (366, 188), which gives about (285.9, 261.1).
void Starwake_MiniCircuit::CellCentre(int32_t iX, int32_t iY, float& rfX, float& rfY) const
{
    rfX = ((float(iX) + 0.5f) * float(m_iPitch) + kGridOriginX) / 1280.0f * 1000.0f;
    rfY = ((float(iY) + 0.5f) * float(m_iPitch) + kGridOriginY) / 720.0f * 1000.0f;
}

void Starwake_MiniCircuit::HandlePointer()
{
    float fLX = 0.0f, fLY = 0.0f;
    ReadPointer(fLX, fLY);
    // The reverse of CellCentre: layout units to pixels from the grid's corner, then to a cell.
    // Pointer x 500 is pixel 640, or 294 from the corner; with a pitch of 40 that is 7.35, so
    // column 7.
    const float fPX = fLX * 1280.0f / 1000.0f - kGridOriginX;
    const float fPY = fLY * 720.0f / 1000.0f - kGridOriginY;
    if (m_iPitch != 0)
    {
        m_iCursorX = int32_t(fPX / float(m_iPitch));
        m_iCursorY = int32_t(fPY / float(m_iPitch));
    }
    else
        m_iCursorX = m_iCursorY = -1;

    // Past this test a wire is being drawn and its path has a head; back() below depends on that.
    // Otherwise only the cursor picture is chosen, and the pointer is remembered so that a later
    // drag measures its motion from here.
    if (!m_bDragging || m_iSelected < 0 || m_Wires[size_t(m_iSelected)].m_Path.empty())
    {
        bool bHand = false;
        for (const CircuitWire& rWire : m_Wires)
            if (rWire.m_iX == m_iCursorX && rWire.m_iY == m_iCursorY && (rWire.m_iLink < 0 || rWire.m_Path.empty()))
            {
                bHand = true;
                break;
            }
        SetCursorMode(bHand ? 1 : 0, true);
        m_afLastPointer[0] = fLX;
        m_afLastPointer[1] = fLY;
        return;
    }

    const CircuitCell head = m_Wires[size_t(m_iSelected)].m_Path.back();
    float fCX = 0.0f, fCY = 0.0f;
    CellCentre(head.m_iX, head.m_iY, fCX, fCY);
    const float fDX = fLX - m_afLastPointer[0], fDY = fLY - m_afLastPointer[1];
    bool bStepped = false;
    if (std::sqrt(fDX * fDX + fDY * fDY) >= 1.0f)
    {
        // One cell along the dominant direction of the motion; none when diagonal.
        bool bCandidate = true;
        CircuitCell next = head;
        if (std::fabs(fDX) > std::fabs(fDY))
            next.m_iX += fDX > 0.0f ? 1 : -1;
        else if (std::fabs(fDY) > std::fabs(fDX))
            next.m_iY += fDY > 0.0f ? 1 : -1;
        else
            bCandidate = false;
        // The pointer may lead the wire by one cell at most. A diagonal or forbidden move sends it
        // back to the head's centre, and a legal one counts only once the pointer is inside the
        // neighbouring cell.
        if (!bCandidate || !CanEnterCell(next.m_iX, next.m_iY))
            RequestPointer(fCX, fCY);
        else if (next.m_iX == m_iCursorX && next.m_iY == m_iCursorY)
        {
            float fNX = 0.0f, fNY = 0.0f;
            CellCentre(next.m_iX, next.m_iY, fNX, fNY);
            RequestPointer(fNX, fNY);
            // Read back after the pointer was moved to the cell's centre, so that this jump is not
            // taken for the player's motion next time. It comes before DragStep, and bStepped then
            // skips the read at the end.
            ReadPointer(m_afLastPointer[0], m_afLastPointer[1]);
            DragStep();
            bStepped = true;
        }
        else
        {
            const float fToHeadX = fLX - fCX, fToHeadY = fLY - fCY;
            if (std::sqrt(fToHeadX * fToHeadX + fToHeadY * fToHeadY) > float(m_iPitch))
                RequestPointer(fCX, fCY);
        }
    }
    if (!bStepped)
        ReadPointer(m_afLastPointer[0], m_afLastPointer[1]);
}

void Starwake_MiniCircuit::HandlePad()
{
    // A move is accepted only after the countdown has run out, and each one restarts it, which
    // sets the repeat rate of a held direction. One direction is taken per call, with down tested
    // first and left last.
    if (m_fCountdown > 0.0f)
        return;
    int32_t iX = m_iCursorX, iY = m_iCursorY;
    if (IsPadDown())
        ++iY;
    else if (IsPadUp())
        --iY;
    else if (IsPadRight())
        ++iX;
    else if (IsPadLeft())
        --iX;
    else
        return;
    m_fCountdown = kPadRepeatDelay;
    if (!m_bDragging)
    {
        // Without a wire in hand the cursor roams the board, components included. With offset 2
        // and width 5 it stays in columns 2 to 6. On a board of width 0 the outer max wins and the
        // cursor rests at the offset.
        m_iCursorX = std::max(m_iOffsetX, std::min(iX, m_iOffsetX + m_iWidth - 1));
        m_iCursorY = std::max(m_iOffsetY, std::min(iY, m_iOffsetY + m_iHeight - 1));
        return;
    }
    // With a wire in hand the cursor moves only where the wire may go, so it stays on the path's
    // head.
    if ((iX != m_iCursorX || iY != m_iCursorY) && CanEnterCell(iX, iY))
    {
        m_iCursorX = iX;
        m_iCursorY = iY;
        DragStep();
    }
}

void Starwake_MiniCircuit::HandleAccept()
{
    // A drag lasts as long as IsAcceptPressed(true) keeps returning true; the first false drops
    // the wire, which Retract then shrinks unless it is linked.
    if (!IsAcceptPressed(true))
    {
        if (m_bDragging)
            StopDragging();
        return;
    }
    if (m_bDragging)
        return;
    int32_t iTaken = -1;
    for (size_t i = 0; i < m_Wires.size(); ++i)
    {
        const CircuitWire& rWire = m_Wires[i];
        // An unlinked wire that still has path cells cannot be taken: it must first shrink to
        // nothing.
        if (rWire.m_iX == m_iCursorX && rWire.m_iY == m_iCursorY && (rWire.m_Path.empty() || rWire.m_iLink >= 0))
        {
            iTaken = int32_t(i);
            break;
        }
    }
    if (iTaken < 0)
        return;
    m_iSelected = iTaken;
    m_bDragging = 1;
    PlaySound(OV_CIRCUIT_SOUND_GRAB, 0);
    CircuitWire& rTaken = m_Wires[size_t(iTaken)];
    if (rTaken.m_iLink >= 0)
    {
        // The end of a finished wire takes the wire drawn to it, at its head.
        m_iSelected = rTaken.m_iLink;
        const CircuitWire& rDrawn = m_Wires[size_t(m_iSelected)];
        // Grabbing the start of the drawn wire itself leads to its partner, whose path is empty,
        // so the drag ends at once. Only the far end of a link can be pulled off.
        if (rDrawn.m_iComponent >= 0 || rDrawn.m_Path.empty())
            StopDragging();
    }
    else if (rTaken.m_iComponent < 0)
        rTaken.m_Path.push_back(CircuitCell{rTaken.m_iX, rTaken.m_iY});
    else
        StopDragging();
}

void Starwake_MiniCircuit::StopDragging()
{
    m_bDragging = 0;
    m_iSelected = -1;
}

// Applies one step of the selected wire. The caller must already have moved m_iCursorX/Y to the
// new cell and checked it with CanEnterCell.
void Starwake_MiniCircuit::DragStep()
{
    if (m_iSelected < 0)
        return;
    CircuitWire& rWire = m_Wires[size_t(m_iSelected)];
    PlaySound(OV_CIRCUIT_SOUND_MOVE, 1);
    const size_t n = rWire.m_Path.size();
    // Moving onto the cell before the head takes the head back. If the wire was linked, the cell
    // removed is the partner's start, so the link must go too; the drag continues with the shorter
    // path.
    if (n > 1 && SameCell(rWire.m_Path[n - 2], m_iCursorX, m_iCursorY))
    {
        const CircuitCell last = rWire.m_Path.back();
        rWire.m_Path.pop_back();
        ResetCell(last.m_iX, last.m_iY);
        if (rWire.m_iLink >= 0)
        {
            PlaySound(OV_CIRCUIT_SOUND_DISCONNECT, 0);
            DisconnectWire(m_iSelected);
        }
        return;
    }
    // A linked wire can only be shortened; any other step ends the drag and leaves path and link
    // as they were.
    if (rWire.m_iLink >= 0)
    {
        StopDragging();
        return;
    }
    // What the cell held before the head took it.
    CircuitCellReport report;
    // Must run before the push below. Afterwards a selected wire with a lower index than its
    // partner would be found first in the new cell, and no link would form.
    CanEnterCell(m_iCursorX, m_iCursorY, &report);
    rWire.m_Path.push_back(CircuitCell{m_iCursorX, m_iCursorY});
    if (report.m_iWire >= 0 && report.m_iWire != m_iSelected && report.m_iWhere == 0)
    {
        const int32_t iSelected = m_iSelected;
        CircuitWire& rPartner = m_Wires[size_t(report.m_iWire)];
        rWire.m_iLink = report.m_iWire;
        rPartner.m_iLink = iSelected;
        // The link is made in every case, but success is signalled only when a full connection
        // exists. A plain partner completes it at once. For a gate with terminals 4 and 5, wire 0
        // reaching 4 finds 5 unlinked and stays silent; wire 1 of the same colour then reaching 5
        // finds wire 0 through 4 and completes it.
        bool bConnected = rPartner.m_iComponent < 0;
        if (!bConnected)
        {
            const CircuitComponent& rGate = m_Placements[size_t(rPartner.m_iComponent)].m_Component;
            const int32_t iOther = rGate.m_iWireA == report.m_iWire ? rGate.m_iWireB : rGate.m_iWireA;
            const int32_t iOtherLink = iOther >= 0 ? m_Wires[size_t(iOther)].m_iLink : -1;
            bConnected = iOtherLink >= 0 && m_Wires[size_t(iOtherLink)].m_iColour == rWire.m_iColour;
        }
        if (bConnected)
        {
            ConnectWire(iSelected);
            PlaySound(OV_CIRCUIT_SOUND_SUCCESS, 0);
        }
        StopDragging();
    }
}

// --- Rules ---------------------------------------------------------------------------------------

bool Starwake_MiniCircuit::IsInsideBoard(int32_t iX, int32_t iY) const
{
    return iX >= m_iOffsetX && iX < m_iOffsetX + m_iWidth && iY >= m_iOffsetY && iY < m_iOffsetY + m_iHeight;
}

// Decides whether the selected wire may step into a cell. Board edges and component footprints
// refuse it first, with an empty report; then the first wire found in the cell decides. The report
// is filled even when the answer is false.
bool Starwake_MiniCircuit::CanEnterCell(int32_t iX, int32_t iY, CircuitCellReport* pReport) const
{
    CircuitCellReport report;
    if (pReport)
        *pReport = report;
    if (!IsInsideBoard(iX, iY))
        return false;
    for (const CircuitPlacement& rPlacement : m_Placements)
    {
        const CircuitComponent& rRecord = rPlacement.m_Component;
        if (iX >= rPlacement.m_iX && iX < rPlacement.m_iX + rRecord.m_iWidth && iY >= rPlacement.m_iY &&
            iY < rPlacement.m_iY + rRecord.m_iHeight)
            return false;
    }
    for (size_t i = 0; i < m_Wires.size() && report.m_iWire < 0; ++i)
    {
        const CircuitWire& rWire = m_Wires[i];
        // The start cell is tested before the path, so a drawn wire's own first cell is reported
        // as a start cell with index 0, not as part of its path.
        if (rWire.m_iX == iX && rWire.m_iY == iY)
            report = CircuitCellReport{int32_t(i), 0, 0};
        else
            for (size_t j = 0; j < rWire.m_Path.size(); ++j)
                if (SameCell(rWire.m_Path[j], iX, iY))
                {
                    report = CircuitCellReport{int32_t(i), int32_t(j), j + 1 == rWire.m_Path.size() ? 2 : 1};
                    break;
                }
    }
    if (pReport)
        *pReport = report;
    if (report.m_iWire < 0)
        return true;
    const CircuitWire& rFound = m_Wires[size_t(report.m_iWire)];
    const CircuitWire* pSelected = m_iSelected >= 0 ? &m_Wires[size_t(m_iSelected)] : nullptr;
    // Index of the cell before the head, the only one of its own cells a wire may enter. A path of
    // 4 cells gives 2, a path of 2 gives 0, the start cell; a path of 1 gives -1, which matches
    // nothing.
    const int32_t iOwnBack = pSelected ? int32_t(pSelected->m_Path.size()) - 2 : -2;
    if (report.m_iWire == m_iSelected)
        // The own start cell is the path's first cell: stepping back onto it is allowed too.
        return report.m_iPathIndex == iOwnBack;
    // Another wire's start can be entered only if it is unlinked and undrawn, and has the selected
    // wire's colour or is a colourless gate terminal.
    if (report.m_iWhere == 0)
        return rFound.m_iLink < 0 && rFound.m_Path.empty() && pSelected &&
               (rFound.m_iColour == pSelected->m_iColour || rFound.m_iColour == -1);
    return rFound.m_iLink == m_iSelected && m_iSelected >= 0 && report.m_iPathIndex == 1;
}

// Linked to a plain wire is enough; linked to a gate terminal, the gate's other terminal must have
// a link as well. Colours are not compared here; CheckComponents does that.
bool Starwake_MiniCircuit::IsPartnerPowered(const CircuitWire& rWire) const
{
    if (rWire.m_iLink < 0)
        return false;
    const CircuitWire& rPartner = m_Wires[size_t(rWire.m_iLink)];
    if (rPartner.m_iComponent < 0)
        return true;
    const CircuitComponent& rGate = m_Placements[size_t(rPartner.m_iComponent)].m_Component;
    const int32_t iOther = &m_Wires[size_t(rGate.m_iWireA)] == &rPartner ? rGate.m_iWireB : rGate.m_iWireA;
    return iOther >= 0 && m_Wires[size_t(iOther)].m_iLink >= 0;
}

// Works by colour, not by position: every LED and buzzer of the wire's colour responds wherever it
// stands.
void Starwake_MiniCircuit::ConnectWire(int32_t iWire)
{
    const int32_t iColour = m_Wires[size_t(iWire)].m_iColour;
    for (CircuitPlacement& rPlacement : m_Placements)
    {
        CircuitComponent& rRecord = rPlacement.m_Component;
        if (rRecord.m_iColour != iColour)
            continue;
        if (rRecord.m_iKind == CircuitKind_Led)
        {
            rRecord.m_bLit = 1;
            // Phase 1 matches the lit picture, so the next blink change shows the unlit one.
            rRecord.m_iBlinkPhase = 1;
            SetCellTexture(rPlacement.m_iX, rPlacement.m_iY, rRecord.m_uiOnImage);
        }
        else if (rRecord.m_iKind == CircuitKind_Buzzer && rRecord.m_iSound >= 0 && rRecord.m_iSound < 3)
            PlaySound(kBuzzerSounds[rRecord.m_iSound], 0);
    }
}

void Starwake_MiniCircuit::DisconnectWire(int32_t iWire)
{
    CircuitWire& rWire = m_Wires[size_t(iWire)];
    if (rWire.m_iLink >= 0)
    {
        CircuitWire& rPartner = m_Wires[size_t(rWire.m_iLink)];
        // Only the partner's path is emptied. This wire keeps its own, so a drag can go on with it
        // and Retract can shrink it once released.
        rPartner.m_Path.clear();
        rPartner.m_iLink = -1;
        rWire.m_iLink = -1;
    }
    // Runs for an unlinked wire too, so Fail can use it to reset every component of a colour.
    for (CircuitPlacement& rPlacement : m_Placements)
    {
        CircuitComponent& rRecord = rPlacement.m_Component;
        if (rRecord.m_iColour != rWire.m_iColour)
            continue;
        if (rRecord.m_iKind == CircuitKind_Led)
        {
            rRecord.m_bLit = 0;
            rRecord.m_iBlinkPhase = 0;
            SetCellTexture(rPlacement.m_iX, rPlacement.m_iY, rRecord.m_uiImage);
        }
        else if (rRecord.m_iKind == CircuitKind_Buzzer && rRecord.m_iSound >= 0 && rRecord.m_iSound < 3)
            StopSoundByIndex(kBuzzerSounds[rRecord.m_iSound], false);
    }
}

// Checks every placement even after one has failed, so all failing components can start their
// animation. rbFailed is only ever set to true; the caller must clear it.
void Starwake_MiniCircuit::CheckComponents(bool& rbFailed)
{
    // -2 stands for no wire in hand. It differs from -1, the default colour of an LED, so a
    // colourless LED does not blink while nothing is drawn.
    const int32_t iDrawnColour = m_bDragging && m_iSelected >= 0 ? m_Wires[size_t(m_iSelected)].m_iColour : -2;
    for (CircuitPlacement& rPlacement : m_Placements)
    {
        CircuitComponent& rRecord = rPlacement.m_Component;
        switch (rRecord.m_iKind)
        {
        case CircuitKind_Sensor:
        {
            if (rRecord.m_iHeatLimit < 0)
                break;
            int32_t iHeat = 0;
            for (const CircuitWire& rWire : m_Wires)
            {
                if (rWire.m_iComponent >= 0 || !IsPartnerPowered(rWire))
                    continue;
                // Covers the footprint and a ring of one cell around it, corners included: a
                // sensor of width 1 at column 5 looks at columns 4 to 6. The break counts a wire
                // once however many of its cells lie there. With a limit of 1, a second powered
                // wire makes 2 and fails the board.
                for (const CircuitCell& rCell : rWire.m_Path)
                    if (rCell.m_iX >= rPlacement.m_iX - 1 && rCell.m_iX <= rPlacement.m_iX + rRecord.m_iWidth &&
                        rCell.m_iY >= rPlacement.m_iY - 1 && rCell.m_iY <= rPlacement.m_iY + rRecord.m_iHeight)
                    {
                        ++iHeat;
                        break;
                    }
            }
            if (iHeat > rRecord.m_iHeatLimit)
            {
                rbFailed = true;
                if (rRecord.m_FailText == "Heat Fail")
                    AddCellAnim(rPlacement.m_iX, rPlacement.m_iY, g_CircuitIds.m_auiSensorPop, 1, 27, false);
            }
            break;
        }
        case CircuitKind_Gate:
        {
            if (rRecord.m_iWireA < 0 || rRecord.m_iWireB < 0)
                break;
            const int32_t iLinkA = m_Wires[size_t(rRecord.m_iWireA)].m_iLink;
            const int32_t iLinkB = m_Wires[size_t(rRecord.m_iWireB)].m_iLink;
            // A gate is judged only when both terminals are linked, so a wire of the wrong colour
            // does no harm until the second one arrives.
            if (iLinkA < 0 || iLinkB < 0)
                break;
            const int32_t iColourA = m_Wires[size_t(iLinkA)].m_iColour, iColourB = m_Wires[size_t(iLinkB)].m_iColour;
            // Comparing side A is enough, because unequal sides fail anyway. Colours 0 and 0 pass
            // a fuse of colour 0 or -1 but fail one of colour 2; colours 0 and 1 fail any gate.
            const bool bWrongFuse = rRecord.m_iVariant == CircuitGate_Fuse && rRecord.m_iFuseColour != -1 &&
                                    rRecord.m_iFuseColour != iColourA;
            if (iColourA == iColourB && !bWrongFuse)
                break;
            rbFailed = true;
            if (rRecord.m_Anim == "Fuse_Horiz")
                AddCellAnim(rPlacement.m_iX, rPlacement.m_iY, g_CircuitIds.m_auiFuseHoriz, 2, 23, false);
            else if (rRecord.m_Anim == "Fuse_Vert")
                AddCellAnim(rPlacement.m_iX, rPlacement.m_iY, g_CircuitIds.m_auiFuseVert, 2, 23, false);
            break;
        }
        case CircuitKind_Led:
            // LEDs blink while a wire of their colour is in hand and otherwise show their lit or
            // unlit picture. The first matching call only arms the timer; the picture then changes
            // each time a quarter of a second has built up.
            if (iDrawnColour != rRecord.m_iColour)
            {
                rRecord.m_bBlinking = 0;
                rRecord.m_fBlinkTimer = 0.0f;
                SetCellTexture(rPlacement.m_iX, rPlacement.m_iY, rRecord.m_bLit ? rRecord.m_uiOnImage : rRecord.m_uiImage);
            }
            else if (!rRecord.m_bBlinking)
            {
                rRecord.m_bBlinking = 1;
                rRecord.m_fBlinkTimer = 0.0f;
            }
            else if (rRecord.m_fBlinkTimer < kBlinkHalfPeriod)
                rRecord.m_fBlinkTimer += minigame::FrameTime();
            else
            {
                rRecord.m_fBlinkTimer = 0.0f;
                rRecord.m_iBlinkPhase = rRecord.m_iBlinkPhase ? 0 : 1;
                SetCellTexture(rPlacement.m_iX, rPlacement.m_iY,
                               rRecord.m_iBlinkPhase ? rRecord.m_uiOnImage : rRecord.m_uiImage);
            }
            break;
        default:
            break;
        }
    }
}

void Starwake_MiniCircuit::Retract(int32_t* piLinked)
{
    m_fRetractTimer -= minigame::FrameTime();
    for (size_t i = 0; i < m_Wires.size(); ++i)
    {
        CircuitWire& rWire = m_Wires[i];
        if (rWire.m_iLink >= 0)
        {
            if (rWire.m_iColour >= 0 && rWire.m_iColour < OV_CIRCUIT_COLOURS)
                ++piLinked[rWire.m_iColour];
        }
        else if (int32_t(i) != m_iSelected && !rWire.m_Path.empty() && m_fRetractTimer <= 0.0f)
        {
            const CircuitCell last = rWire.m_Path.back();
            rWire.m_Path.pop_back();
            ResetCell(last.m_iX, last.m_iY);
            PlaySound(OV_CIRCUIT_SOUND_MOVE, 1);
        }
    }
    if (m_fRetractTimer <= 0.0f)
        m_fRetractTimer = m_fRetractPeriod;
}
