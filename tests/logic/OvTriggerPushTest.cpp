// The push-into rule: which stances and walks push into a box, with the demo
// terminal's sizes (a 0.6 m box grown by a body 0.375 m in half width, a body
// that stops 0.5 m from a face, a step of 0.3 m), in the box's own space with
// the walker's feet on the floor.
#include "logic/OvTriggerPush.h"

#include <gtest/gtest.h>

#include "core/OvVector3.h"

TEST(TriggerPush, OnlyAWalkIntoTheBoxFromWithinAStepPushes)
{
    const OvVector3 half(0.675f, 0.3f, 0.675f);
    constexpr float kReach = 0.3f;
    constexpr float kFeet = -0.3f;
    struct Case
    {
        const char* pcName;
        OvVector3 at;
        OvVector3 walk;
        bool bPushes;
    };
    const Case aCases[] = {
        {"into the face, against it", {0.0f, kFeet, -0.8f}, {0, 0, 1}, true},
        {"into the face near its edge", {0.28f, kFeet, -0.8f}, {0, 0, 1}, true},
        {"into the face, stopped short on a slow frame", {0.0f, kFeet, -0.95f}, {0, 0, 1}, true},
        {"a shoulder into the face's end", {0.55f, kFeet, -0.9f}, {0, 0, 1}, true},
        {"into the face, a stride away", {0.0f, kFeet, -1.1f}, {0, 0, 1}, false},
        {"into the face at 45 degrees", {0.0f, kFeet, -0.8f}, {0.7071f, 0, 0.7071f}, true},
        {"at 60 degrees, glancing off", {0.0f, kFeet, -0.8f}, {0.866f, 0, 0.5f}, false},
        {"into the side face from beside it", {-0.8f, kFeet, 0.1f}, {1, 0, 0}, true},
        {"diagonally into the corner", {-0.85f, kFeet, -0.85f}, {0.7071f, 0, 0.7071f}, true},
        {"along the face, brushing it", {0.8f, kFeet, 0.0f}, {0, 0, 1}, false},
        {"past it at 0.3 m", {0.975f, kFeet, -0.6f}, {0, 0, 1}, false},
        {"past it at 0.8 m", {1.475f, kFeet, -0.6f}, {0, 0, 1}, false},
        {"past the corner at 0.3 m", {0.975f, kFeet, -0.9f}, {0, 0, 1}, false},
        {"past it drifting 10 degrees in", {0.8f, kFeet, -0.2f}, {-0.1736f, 0, 0.9848f}, false},
        {"standing against it, not walking", {0.0f, kFeet, -0.8f}, {0, 0, 0}, false},
        {"backing away", {0.0f, kFeet, -0.8f}, {0, 0, -1}, false},
        {"walking away along the floor", {0.0f, kFeet, -0.8f}, {1, 0, 0}, false},
        {"above it, walking over", {0.0f, 2.0f, -0.8f}, {0, 0, 1}, false},
        {"pressed into the face", {0.0f, kFeet, -0.6f}, {0, 0, 1}, true},
        {"pressed into the face, leaving", {0.0f, kFeet, -0.6f}, {0, 0, -1}, false},
        {"pressed into the face, walking along it", {0.0f, kFeet, -0.6f}, {1, 0, 0}, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(OvTriggerPushesInto(c.at, c.walk, half, kReach), c.bPushes) << c.pcName;
}
