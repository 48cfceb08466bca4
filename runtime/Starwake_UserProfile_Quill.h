#pragma once
// Starwake_UserProfile_Quill: the user profile of the character Quill, selected with
// "-User Quill". Its Apply does nothing yet; it is where the character's own
// settings go when "-User" picks it.
//
// One static profile named "Quill" exists (Get). Ownership, thread and errors as
// Starwake_UserProfile.
#include "runtime/Starwake_UserProfile.h"

class Starwake_UserProfile_Quill : public Starwake_UserProfile
{
public:
    using Starwake_UserProfile::Starwake_UserProfile;

    void Apply() override {}

    // The static profile "Quill".
    static Starwake_UserProfile_Quill* Get();
};
