#pragma once
// OvPackRoute: writes a route for the image writer: a spline definition
// ("OSND") and one way-point definition ("OSNE") per point below it, each way
// point placed at its point by its "vTran" row. The spline does not inherit
// its parent's transform, so its points stay where they are written even under
// a moving node (a patrolling actor's body, where patrols look for their
// route). Loaded with instances, the spline's instance holds the way points as
// children in the order given, so actors that follow routes (patrols) walk
// them in that order. Whether the route closes ("ClosedSpline") is the
// instance's own setting, which a project entry sets.
//
// Ownership: plain values. Thread: any. Errors: none; an empty point list
// writes a spline without way points.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack/OvImageWriter.h"

struct OvPackRouteInput
{
    std::string m_Name;                          // the spline's; way points add "_<n>"
    std::vector<std::array<float, 3>> m_Points;  // world positions (the spline stands at the origin)
};

// A four-float attribute (a transform's "vRowX".."vTran" rows), w included.
OvPackAttribute OvPackVector4Attribute(const std::string& name, float fX, float fY, float fZ, float fW);
// Appends the spline under the parent chunk (-1: none) and its way points
// under it; answers the spline's header index.
uint32_t OvPackAddRoute(OvImageWriter& rWriter, const OvPackRouteInput& route, int32_t iParent);
