#pragma once
// Starwake_UserProfile_Fenn: the user profile of the character Fenn, selected with
// "-User Fenn". Its Apply does nothing yet; it is where the character's own
// settings go when "-User" picks it.
//
// One static profile named "Fenn" exists (Get). Ownership, thread and errors as
// Starwake_UserProfile.
#include "runtime/Starwake_UserProfile.h"

class Starwake_UserProfile_Fenn : public Starwake_UserProfile
{
public:
    using Starwake_UserProfile::Starwake_UserProfile;

    void Apply() override {}

    // The static profile "Fenn".
    static Starwake_UserProfile_Fenn* Get();
};
