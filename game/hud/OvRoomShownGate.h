#pragma once
// OvRoomShownGate: holds an in-game screen back at an act's start (a new act,
// a resumed one, a restart after a death) until the room itself has been seen.
// An act starts under covers (the load screen, the intro's cut to black) that
// the screens over the game learn of only in their own updates; shown at once,
// the HUD's icon and prompt and the objective notice came up over a black or
// covered picture before the room did. The gate opens at the second update in
// a row that finds nothing covering the room: the frame between them drew it.
//
// Ownership: a value member of the manager whose screen it holds back (the HUD
// manager, the overlay manager). Thread: main thread. Errors: none.

class OvRoomShownGate
{
public:
    // Closed until the room has been seen again (an act starts).
    void Close()
    {
        m_bOpen = false;
        m_bUncoveredBefore = false;
    }
    // Once an update, with whether anything covers the room now. Once open it
    // stays open until closed.
    void Step(bool bCovered)
    {
        if (!m_bOpen && !bCovered && m_bUncoveredBefore)
            m_bOpen = true;
        m_bUncoveredBefore = !bCovered;
    }
    bool IsOpen() const { return m_bOpen; }

private:
    bool m_bOpen = true;   // the front end's own screens hide the HUD before any act
    bool m_bUncoveredBefore = false;
};
