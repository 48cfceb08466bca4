#pragma once
// OvAreaPortal and OvAreaPortalSystem: the run-time record of one portal of an
// area definition (one array of them per definition, built by the area chunk
// reader), and what the area code asks of the portal system: link an area's
// portals, drop the links an area holds, walk the portals once per frame and
// window. The system's own operations are the portal manager's
// (OvPortalManager); tests install a recording system that may pass on to them.
//
// Ownership: a portal holds counted references to its linked area and its owner
// area. Destroying a portal (its definition went away) releases both and clears
// the partner portal's link back to the owner. The installed system is not
// owned by the slot. Thread: main thread. Errors: nothing is reported.
#include <cstdint>

#include "core/OvMatrix44.h"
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
    // Releases the linked area (clearing the partner's link back, which it
    // releases) and the owner area; the name releases itself.
    ~OvAreaPortal();
    OvAreaPortal(const OvAreaPortal&) = delete;
    OvAreaPortal& operator=(const OvAreaPortal&) = delete;

    // Vertex count, centre, radius, plane and frame from the four corners.
    void BuildFromCorners();
    // Counted setters; null releases.
    void SetLinkedArea(OvSgNode* pArea);
    void SetOwnerArea(OvSgNode* pArea);
    // The partner record in the linked area's definition, or null.
    OvAreaPortal* GetPartner() const;

    // --- Fields, in the engine's order --------------------------------------------
    OvMatrix44 m_Frame;                // rows: edge 0->1, edge 2->1, normal; row 3 the centre
    OvString m_Name;                   // the area's "Portal %d" text; empty without one
    OvVector4 m_Plane;                 // n.p + d > 0 in front
    uint32_t m_uiVertexCount = 4;
    OvVector3 m_aCorners[4];           // w 0, in the chunk's order
    OvVector3 m_Centre;
    float m_fRadius = 0.0f;
    OvSgNode* m_pLinkedArea = nullptr; // counted: the area on the other side
    OvSgNode* m_pOwnerArea = nullptr;  // counted: the area that holds this portal
    int32_t m_iPartnerIndex = 0;       // the partner's index in the linked area's array
    uint32_t m_uiSeen = 0;             // 1 once the walk passed this portal
    uint32_t m_uiLinked = 0;           // 1 once a partner was found
    int32_t m_iReserved = -1;          // set by the area reader, not read
    uint32_t m_uiReserved = 0;
};

class OvAreaPortalSystem
{
public:
    virtual ~OvAreaPortalSystem() = default;
    // The portal manager's Enabled flag. False without a manager.
    virtual int IsEnabled() const;
    // OvPortalManager::LinkAreaPortals.
    virtual void LinkAreaPortals(OvSgAreaNode* pArea);
    // OvPortalManager::DetachArea.
    virtual void DetachArea(OvSgAreaNode* pArea);
    // The portal manager's walk (once per frame and window); nothing without a
    // manager. The calling area and camera do not change what the walk does.
    virtual void ClipAreaThroughPortals(OvSgAreaNode* pArea, OvNodeBase* pCamera, uint32_t uiMask);
};

// The installed portal system, or the built-in one (the portal manager's
// operations) when none is installed.
OvAreaPortalSystem* OvGetAreaPortalSystem();
void OvSetAreaPortalSystem(OvAreaPortalSystem* pSystem);
