#pragma once
// OvRosTweeker: the overlay's attribute tweaker, a toolkit window titled
// "OvRos Tweeker" that shows one line per attribute of its own tree (root
// "OvTweekerRoot"), edits u32 and f32 values with the mouse wheel, and offers
// a menu that saves the tree's values to and reloads them from six profiles,
// XML files named "Profile0" to "Profile5" (root "OrvaneTweekerAttributes").
//
// Attributes of other objects join the tree under GetRootAttribute with
// OvAttribute::AddAttribute and the field's address (a plain kind word: the
// engine marks ATTR_ABSOLUTE attributes not saved, and the tweaker honours
// that); lines exist for the tree as it stood when AddAttributeLines ran.
//
// Ownership: owned by OvSgTweekerNode. The tweaker owns its tree (the root held
// by value) and its lines; the fields the attributes are bound to are not its
// own and must outlive it. Thread: main thread only; saves and reloads run
// synchronously. Errors: SaveProfile and ReloadProfile answer false and change
// nothing when the file cannot be written, opened or parsed.
#include <cstdint>

#include "core/OvAttribute.h"
#include "core/OvStringArray.h"
#include "tools/overlay/OvRosWindow.h"

inline constexpr int32_t OV_ROS_PROFILE_COUNT = 6;
inline constexpr const char* OV_ROS_PROFILE_ROOT = "OrvaneTweekerAttributes";
inline constexpr const char* OV_ROS_TWEEKER_ROOT = "OvTweekerRoot";
inline constexpr const char* OV_ROS_TWEEKER_TITLE = "OvRos Tweeker";
// The y of the first menu line.
inline constexpr float OV_ROS_MENU_TOP = -30.0f;

class OvRosTweeker : public OvRosWindow
{
public:
    OvRosTweeker();
    ~OvRosTweeker() override;

    // From a widget as the window's; from a line (iFromWidget 0) commands 1-6
    // save profile 0-5 and 7-12 reload profile 0-5, each deselecting the line first.
    int OnCommand(OvRosWindowBase* pSender, int32_t iFromWidget, int32_t iCommand) override;

    virtual OvAttribute* GetRootAttribute() { return &m_Root; }
    // A copy of the name for the profile at iIndex; an index outside 0 to 5 is ignored.
    virtual void SetProfileName(const char* pcName, int32_t iIndex);
    // Fills the tree with the profile menu and makes the tweaker's lines from
    // y -30 down. Only the first call does anything.
    virtual void BuildMenu();
    // Reads the profile and applies the values it holds; false (nothing changed)
    // when it cannot be opened or parsed.
    virtual bool ReloadProfile(int32_t iIndex);

    // Writes the tree's saved attributes into the profile's file, replacing it
    // whole; false (the old file kept) when it cannot be written.
    bool SaveProfile(int32_t iIndex);
    // Lines for the attribute and its subtree in pre-order, 15 units apart from
    // fY down, skipping not-saved subtrees; returns the next free y.
    float AddAttributeLines(OvAttribute* pAttribute, float fY);
    // The profile's file name; "" for an index outside 0 to 5.
    const char* GetProfileName(int32_t iIndex) const;

    // Appends bound copies of pSource's saved children under pCopy, recursively.
    static void SaveAttributeChildren(OvAttribute* pCopy, const OvAttribute* pSource);
    // Sets each attribute under pTarget from the first element of its name found
    // depth-first under pLoaded, parsed into its bound field and held to its range.
    static void ApplyProfileAttributes(OvAttribute* pTarget, OvAttribute* pLoaded);

    OvAttribute m_Root;
    OvStringArray m_ProfileNames;

private:
    bool m_bMenuBuilt = false;
};
