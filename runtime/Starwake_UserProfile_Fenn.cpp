#include "runtime/Starwake_UserProfile_Fenn.h"

Starwake_UserProfile_Fenn* Starwake_UserProfile_Fenn::Get()
{
    // Built on first use, so no other static object can reach it unbuilt.
    static Starwake_UserProfile_Fenn s_Profile("Fenn");
    return &s_Profile;
}
