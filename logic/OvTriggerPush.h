#pragma once
// The push-into rule of trigger volumes (OV_TRIGGER_PUSH_INTO): a walker opens
// such a volume by walking into its box, not by walking past it. It asks the
// walker which way it means to walk (its controller's input, so a walker held
// still against the box by the box itself still means to walk into it), and
// where it stands from the box.
//
// Ownership: OvTriggerWalker is an interface the walking node implements; the
// volume reaches it through the node it watches for the one call and keeps
// nothing. Thread: main thread. Errors: none; a walker that means to stand
// pushes nothing.
class OvVector3;

class OvTriggerWalker
{
public:
    virtual ~OvTriggerWalker() = default;
    // The way the node means to walk this frame, in world space; false while
    // it means to stand.
    virtual bool GetIntendedWalk(OvVector3& rDirection) const = 0;
};

// The walk must point within about 50 degrees of straight into the face it
// meets: the cosine of the angle between the walk and the face's inward normal.
// A walk along a face, or past a corner, never meets the box at all.
inline constexpr float OV_TRIGGER_PUSH_MIN_COS = 0.64f;

// True when a walker standing at `at` and meaning to walk along `walk` pushes
// into a box, all in the box's own space with y up and the box centred on the
// origin. `half` gives the box's half sizes grown by the walker's half width:
// the box its middle meets when its body touches the real one, so a walk whose
// line misses it is a walk past, however close. The walker must stand within
// fReach (a step) of that box along the floor (x, z), level with it (y within
// its height widened by fReach), and the line along its walk on the floor must
// enter it through a side whose inward normal is within the angle above; a
// walker already inside it must walk into the side it is nearest.
bool OvTriggerPushesInto(const OvVector3& at, const OvVector3& walk, const OvVector3& half, float fReach);
