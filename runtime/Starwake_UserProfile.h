#pragma once
// Starwake_UserProfile: a user profile that the "-User" switch can select by
// name. It is only a name and an Apply hook, which the game runs when the switch
// selects the profile; the base's Apply does nothing. The two character
// profiles (Starwake_UserProfile_Quill, Starwake_UserProfile_Fenn) derive from
// it.
//
// Three static profiles exist for the whole program: "Player" (this class),
// "Quill" and "Fenn"; GetPlayer and the subclasses' Get hand them out.
// Ownership: the static profiles belong to no one and are never deleted; the
// application's profile list holds plain pointers to them.
// Thread: main thread. Errors: none.
#include "core/OvString.h"

class Starwake_UserProfile
{
public:
    explicit Starwake_UserProfile(const char* pcName) : m_Name(pcName) {}
    Starwake_UserProfile(const Starwake_UserProfile&) = delete;
    Starwake_UserProfile& operator=(const Starwake_UserProfile&) = delete;

    // Called when "-User" selects the profile; nothing here.
    virtual void Apply() {}
    virtual ~Starwake_UserProfile() = default;

    const OvString& GetName() const { return m_Name; }

    // The static profile "Player".
    static Starwake_UserProfile* GetPlayer();

    OvString m_Name;
};
