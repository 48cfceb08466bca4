#include "runtime/Starwake_UserProfile_Quill.h"

Starwake_UserProfile_Quill* Starwake_UserProfile_Quill::Get()
{
    // Built on first use, so no other static object can reach it unbuilt.
    static Starwake_UserProfile_Quill s_Profile("Quill");
    return &s_Profile;
}
