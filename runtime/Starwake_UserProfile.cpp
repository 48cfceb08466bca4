#include "runtime/Starwake_UserProfile.h"

Starwake_UserProfile* Starwake_UserProfile::GetPlayer()
{
    // Built on first use, so no other static object can reach it unbuilt.
    static Starwake_UserProfile s_Player("Player");
    return &s_Player;
}
