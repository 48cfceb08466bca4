#pragma once
// OvAreaPortal and OvAreaPortalSystem: the portal record of an area definition
// and what areas ask of the portal system (link an area's portals, drop every
// reference to an area, render the areas seen through an area's portals).
//
// STAND-IN until the portal manager's portal walk lands: OvAreaPortal carries
// the fields the areas fill and read, BuildFromCorners computes centre, radius
// and plane; the built-in OvAreaPortalSystem links portals by target name among
// the area manager's instances, detaches areas from every portal, and renders an
// area and the areas its portals are linked to (no visibility test), each in a
// new pass of the current window. Tests install their own system to record calls.
//
// Ownership: a portal holds counted references to its target and owning areas;
// DetachArea releases them. The installed system is not owned by the slot.
// Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvString.h"
#include "core/OvVector3.h"
#include "core/OvVector4.h"

class OvNodeBase;
class OvSgAreaNode;
class OvSgNode;

class OvAreaPortal
{
public:
    OvAreaPortal() = default;
    // Releases both area references (the name releases itself).
    ~OvAreaPortal();
    OvAreaPortal(const OvAreaPortal&) = delete;
    OvAreaPortal& operator=(const OvAreaPortal&) = delete;

    // Centre (mean of the corners), radius (largest corner distance from it) and
    // plane (normal from corners 0, 1, 2; zero for a degenerate polygon).
    void BuildFromCorners();
    void SetTargetArea(OvSgNode* pArea);
    void SetOwnerArea(OvSgNode* pArea);

    OvString m_TargetName;             // empty until the chunk names the target area
    OvVector3 m_aCorners[4];           // w 0
    OvVector3 m_Centre;
    float m_fRadius = 0.0f;
    OvVector4 m_Plane;                 // a, b, c, d with a*x + b*y + c*z + d = 0
    OvSgNode* m_pTargetArea = nullptr; // counted
    OvSgNode* m_pOwnerArea = nullptr;  // counted
    int32_t m_iTargetPortal = -1;      // the matching portal of the target area
    uint32_t m_bLinked = 0;
};

class OvAreaPortalSystem
{
public:
    virtual ~OvAreaPortalSystem() = default;
    // The portal manager's Enabled flag: portal culling on. False without a manager.
    virtual int IsEnabled() const;
    // Resolves each portal's target name among the area manager's instances.
    virtual void LinkAreaPortals(OvSgAreaNode* pArea);
    // Releases every portal reference to the area.
    virtual void DetachArea(OvSgAreaNode* pArea);
    // For each area seen through pArea's portals (here: pArea itself and its linked
    // targets): a new pass on the current window, base 0x200, RenderThroughPortal,
    // base 0x400. Nothing while disabled.
    virtual void ClipAreaThroughPortals(OvSgAreaNode* pArea, OvNodeBase* pCamera, uint32_t uiMask);
};

// The installed portal system, or the built-in stand-in when none is installed.
OvAreaPortalSystem* OvGetAreaPortalSystem();
void OvSetAreaPortalSystem(OvAreaPortalSystem* pSystem);
