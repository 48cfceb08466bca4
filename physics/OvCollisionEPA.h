#pragma once
// OvCollisionEPA: the depth step of the penetration query. It grows the simplex that
// GJK ended with into a polytope of A - B (faces in the collision arena) and expands
// it towards the face nearest the origin; that face gives the depth, the normal and,
// through the support features behind its corners, one witness point on each shape.
//
// Ownership: lives on the caller's stack for one query, on top of an OvCollisionGJK
// that must outlive it. Every face and vertex lives in the arena and is released by
// the mark ComputeDepth pushes and pops.
// Thread: under the collision world's lock only (the arena is shared).
// Errors: none reported. m_bFailed when the polytope could not be expanded or the
// arena was exhausted (m_bArenaExhausted too); the depth then stays -3.4028235e38.
#include <cstdint>

#include "core/OvVector3.h"

class OvCollisionArena;
class OvCollisionGJK;
struct OvSupportVertex;

struct OvPolytopeFace
{
    OvSupportVertex* corners[3];       // winding order
    OvPolytopeFace* neighbours[3];     // neighbour i shares the edge corner i -> corner (i + 1) mod 3
    uint32_t neighbourEdges[3];        // index of that shared edge inside the neighbour
    OvVector3 normal;                  // unit, towards the origin side: distance = -normal . corner 0
    float distance;                    // of the plane from the origin, >= 0
    uint32_t mark;                     // horizon pass that last visited the face, 0 never
    OvPolytopeFace* prev;              // live list; both null when out of it
    OvPolytopeFace* next;
};

class OvCollisionEPA
{
public:
    static constexpr float NO_DEPTH = -3.4028235e38f;
    static constexpr uint32_t MAX_EXPANSIONS = 256;

    OvCollisionEPA(OvCollisionGJK* pGJK, OvCollisionArena* pArena);

    // A face over three corners; valid faces (the origin projects inside, to -0.01)
    // join the front of the live list. Null only when the arena is full.
    OvPolytopeFace* MakeFace(OvSupportVertex* a, OvSupportVertex* b, OvSupportVertex* c);
    static void LinkFaces(OvPolytopeFace* f0, uint32_t e0, OvPolytopeFace* f1, uint32_t e1);
    // Takes a face out of the live list when it is in it.
    void UnlinkFace(OvPolytopeFace* f);
    // The live face nearest the origin; the first of equal distances wins.
    OvPolytopeFace* FindClosestFace() const;
    // Removes the faces seen from w behind edge i of f and closes the hole with new
    // faces to w, chained through rpFirst/rpLast; answers the count made.
    uint32_t CarveHorizon(uint32_t uiPass, OvSupportVertex* w, OvPolytopeFace* f, uint32_t i,
                          OvPolytopeFace*& rpFirst, OvPolytopeFace*& rpLast);
    // Seeds and expands the polytope; answers the depth (NO_DEPTH when none was found).
    float ComputeDepth(float fAccuracy);

    // Copies simplex[0..order] into the arena and builds the start faces. False when
    // the arena is full.
    bool BuildStartPolytope();

    OvCollisionGJK* m_pGJK;
    OvCollisionArena* m_pArena;
    OvPolytopeFace* m_pHead = nullptr;
    uint32_t m_uiCount = 0;
    uint32_t m_uiIterations = 0;
    OvVector3 m_avFeatures[2][3];     // shape A, then shape B: points behind the chosen face's corners
    OvVector3 m_avNearest[2];         // witness on A, witness on B
    OvVector3 m_vNormal;
    float m_fDepth = NO_DEPTH;
    bool m_bFailed = false;
    bool m_bArenaExhausted = false;
};
