/*
 * Measures how deep two overlapping convex shapes penetrate, by growing a polytope inside their
 * Minkowski difference (points of A minus points of B) until its face nearest the origin cannot be
 * pushed out further. ComputeDepth has the GJK object expand its simplex, turns that into the
 * first polytope, then repeatedly replaces the faces a new support point can see with a fan of
 * faces around that point. Face normals point inwards, to the origin's side. Vertices and faces
 * live in the arena under one mark, so the results are copied into members before it is popped.
 */
#include "physics/OvCollisionEPA.h"

#include <new>

#include "core/OvMatrix44.h"
#include "physics/OvCollShapeConvex.h"
#include "physics/OvCollisionArena.h"
#include "physics/OvCollisionGJK.h"

namespace
{
// Ready-made connectivity: the corner numbers of each face, then each shared edge once as face,
// edge, face, edge. Edge e runs from corner e to corner (e + 1) % 3, and the two neighbours run it
// in opposite directions. In the tetrahedron, face 0 has 2 to 1 as its edge 0 and face 2 has 1 to
// 2 as its edge 1, hence {0, 0, 2, 1}.
struct StartTable
{
    uint32_t uiFaces;
    uint32_t auiCorners[6][3];
    uint32_t uiLinks;
    uint32_t auiLinks[9][4];
};

// Order 3: a tetrahedron; order 4: the double pyramid of ExpandSimplex.
constexpr StartTable s_aStart[2] = {
    {4, {{2, 1, 0}, {3, 0, 1}, {3, 1, 2}, {3, 2, 0}}, 6,
     {{0, 0, 2, 1}, {0, 1, 1, 1}, {0, 2, 3, 1}, {1, 0, 3, 2}, {2, 0, 1, 2}, {3, 0, 2, 2}}},
    {6, {{2, 0, 4}, {4, 1, 2}, {1, 4, 0}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}, 9,
     {{0, 0, 4, 0}, {0, 1, 2, 1}, {0, 2, 1, 2}, {1, 1, 5, 2}, {1, 0, 2, 0}, {2, 2, 3, 2}, {3, 1, 5, 0},
      {3, 0, 4, 2}, {5, 1, 4, 1}}},
};
}  // namespace

OvCollisionEPA::OvCollisionEPA(OvCollisionGJK* pGJK, OvCollisionArena* pArena) : m_pGJK(pGJK), m_pArena(pArena)
{
}

// An invalid face is still returned, only kept out of the list, because its neighbours need it to
// keep the surface closed. Null means that no memory was to be had.
OvPolytopeFace* OvCollisionEPA::MakeFace(OvSupportVertex* a, OvSupportVertex* b, OvSupportVertex* c)
{
    void* pMemory = m_pArena ? m_pArena->Allocate(sizeof(OvPolytopeFace)) : nullptr;
    if (!pMemory)
    {
        m_bArenaExhausted = true;
        return nullptr;
    }
    OvPolytopeFace* f = new (pMemory) OvPolytopeFace{};
    // The length of m is twice the face's area. Each product with m below turns negative when the
    // origin's projection onto the plane falls outside that edge; 0.01 is the slack allowed.
    const OvVector3 m = (b->w - a->w).Cross(c->w - a->w);
    const float fLen = OvGJKSafeLength(m);
    // A face without area (collinear corners, as box supports on a face diagonal give)
    // has no normal: as a live face its distance 0 would end the expansion at once with
    // no depth, so it stays out of the list like any other invalid face.
    const bool bValid = fLen > 0.0f && a->w.Cross(b->w).Dot(m) >= -0.01f && b->w.Cross(c->w).Dot(m) >= -0.01f &&
                        c->w.Cross(a->w).Dot(m) >= -0.01f;
    f->corners[0] = a;
    f->corners[1] = b;
    f->corners[2] = c;
    f->mark = 0;
    f->normal = fLen > 0.0f ? m * (1.0f / fLen) : m * (1.0f / 3.4028235e38f);
    // A face in the plane z = -2 with normal (0, 0, 1) gets distance 2. An origin on the outer
    // side gives 0.
    const float fDistance = -f->normal.Dot(a->w);
    f->distance = fDistance > 0.0f ? fDistance : 0.0f;
    if (bValid)
    {
        f->prev = nullptr;
        f->next = m_pHead;
        if (m_pHead)
            m_pHead->prev = f;
        m_pHead = f;
        ++m_uiCount;
    }
    return f;
}

void OvCollisionEPA::LinkFaces(OvPolytopeFace* f0, uint32_t e0, OvPolytopeFace* f1, uint32_t e1)
{
    f0->neighbours[e0] = f1;
    f1->neighbourEdges[e1] = e0;
    f1->neighbours[e1] = f0;
    f0->neighbourEdges[e0] = e1;
}

void OvCollisionEPA::UnlinkFace(OvPolytopeFace* f)
{
    // A face kept out of the list, or already taken out, has null links and is not the head, so
    // unlinking it does nothing.
    if (!f->prev && !f->next)
    {
        // A lone head is still in the list.
        if (m_pHead != f)
            return;
    }
    --m_uiCount;
    if (m_pHead == f)
    {
        m_pHead = f->next;
        if (m_pHead)
            m_pHead->prev = nullptr;
    }
    else
    {
        f->prev->next = f->next;
        if (f->next)
            f->next->prev = f->prev;
    }
    f->prev = nullptr;
    f->next = nullptr;
}

OvPolytopeFace* OvCollisionEPA::FindClosestFace() const
{
    OvPolytopeFace* pBest = m_pHead;
    for (OvPolytopeFace* f = m_pHead ? m_pHead->next : nullptr; f; f = f->next)
    {
        // Strictly less, so on a tie the face nearer the head, which is the newer one, wins.
        if (f->distance < pBest->distance)
            pBest = f;
    }
    return pBest;
}

// Walks from face to face over shared edges, entering f by its edge i, and returns the number of
// new faces made. Taking edge i + 1 before i + 2 follows the boundary round in order, so each new
// face joins the one made just before it.
uint32_t OvCollisionEPA::CarveHorizon(uint32_t uiPass, OvSupportVertex* w, OvPolytopeFace* f, uint32_t i,
                                      OvPolytopeFace*& rpFirst, OvPolytopeFace*& rpLast)
{
    if (f->mark == uiPass)
        return 0;
    const uint32_t i1 = (i + 1) % 3;
    // Here w lies on the inner side of f, so f stays and its edge i is part of the boundary. The
    // new face takes that edge's corners in reverse, which keeps the winding consistent.
    if (f->normal.Dot(w->w) + f->distance > 0.0f)
    {
        OvPolytopeFace* g = MakeFace(f->corners[i1], f->corners[i], w);
        if (!g)
            return 0;
        LinkFaces(g, 0, f, i);
        if (rpLast)
            LinkFaces(rpLast, 1, g, 2);
        else
            rpFirst = g;
        rpLast = g;
        return 1;
    }
    const uint32_t i2 = (i + 2) % 3;
    UnlinkFace(f);
    // Marked before the recursion, so the walk cannot carve f a second time.
    f->mark = uiPass;
    const uint32_t k = CarveHorizon(uiPass, w, f->neighbours[i1], f->neighbourEdges[i1], rpFirst, rpLast);
    return k + CarveHorizon(uiPass, w, f->neighbours[i2], f->neighbourEdges[i2], rpFirst, rpLast);
}

bool OvCollisionEPA::BuildStartPolytope()
{
    const OvCollisionGJK& gjk = *m_pGJK;
    // Expects order 3 (four vertices) or 4 (five vertices).
    const StartTable& table = s_aStart[gjk.m_iOrder == 3 ? 0 : 1];
    OvSupportVertex* apVertex[5] = {};
    for (int32_t i = 0; i <= gjk.m_iOrder; ++i)
    {
        void* pMemory = m_pArena->Allocate(sizeof(OvSupportVertex));
        if (!pMemory)
        {
            m_bArenaExhausted = true;
            return false;
        }
        apVertex[i] = new (pMemory) OvSupportVertex(gjk.m_aSimplex[i]);
    }
    OvPolytopeFace* apFace[6] = {};
    for (uint32_t i = 0; i < table.uiFaces; ++i)
    {
        const uint32_t* c = table.auiCorners[i];
        apFace[i] = MakeFace(apVertex[c[0]], apVertex[c[1]], apVertex[c[2]]);
        if (!apFace[i])
            return false;
    }
    for (uint32_t i = 0; i < table.uiLinks; ++i)
    {
        const uint32_t* l = table.auiLinks[i];
        LinkFaces(apFace[l[0]], l[1], apFace[l[2]], l[3]);
    }
    return true;
}

float OvCollisionEPA::ComputeDepth(float fAccuracy)
{
    void* pMark = m_pArena->PushMark();
    m_fDepth = NO_DEPTH;
    m_vNormal = OvVector3();
    m_pHead = nullptr;
    m_uiCount = 0;
    m_uiIterations = 0;
    m_bFailed = false;
    if (!pMark)
    {
        m_bArenaExhausted = true;
        m_bFailed = true;
        return m_fDepth;
    }

    // When ExpandSimplex answers false the list stays empty, and the count test below returns
    // NO_DEPTH without setting m_bFailed.
    if (m_pGJK->ExpandSimplex() && !BuildStartPolytope())
    {
        m_bFailed = true;
        m_pArena->PopMark(pMark);
        return m_fDepth;
    }
    if (m_uiCount == 0)
    {
        m_pArena->PopMark(pMark);
        return m_fDepth;
    }
    if (m_uiIterations > MAX_EXPANSIONS - 1 || !m_pHead)
    {
        m_bFailed = true;
        m_pArena->PopMark(pMark);
        return m_fDepth;
    }

    uint32_t uiPass = 1;
    OvPolytopeFace* pBest = nullptr;
    for (;;)
    {
        OvPolytopeFace* f = FindClosestFace();
        if (!f)
            break;
        void* pMemory = m_pArena->Allocate(sizeof(OvSupportVertex));
        if (!pMemory)
        {
            m_bArenaExhausted = true;
            break;
        }
        OvSupportVertex* w = new (pMemory) OvSupportVertex{};
        // Searches outwards, against the inward normal. A negative t tells how far the point lies
        // beyond the face: for the plane z = -2 and a point at z = -3, t is -3 + 2 = -1.
        m_pGJK->Support(-f->normal, *w);
        const float t = f->normal.Dot(w->w) + f->distance;
        // Recorded before the exits below, so this face can be the answer even once unlinked; its
        // memory lasts until the mark is popped.
        pBest = f;
        if (t >= -fAccuracy)
            break;

        OvPolytopeFace* pFirst = nullptr;
        OvPolytopeFace* pLast = nullptr;
        UnlinkFace(f);
        ++uiPass;
        f->mark = uiPass;
        uint32_t k = 0;
        for (uint32_t i = 0; i < 3; ++i)
            k += CarveHorizon(uiPass, w, f->neighbours[i], f->neighbourEdges[i], pFirst, pLast);
        // Fewer than three new faces cannot close the hole.
        if (m_bArenaExhausted || k <= 2)
            break;
        // Joins the last face of the fan to the first, which closes the ring.
        LinkFaces(pLast, 1, pFirst, 2);
        ++m_uiIterations;
        // Reaching the limit is not a failure: the last closest face is used.
        if (m_uiIterations > MAX_EXPANSIONS - 1 || !m_pHead)
            break;
    }

    if (m_bArenaExhausted)
    {
        // A partial polytope gives no trustworthy depth: the query fails without a contact.
        m_bFailed = true;
        m_pArena->PopMark(pMark);
        return m_fDepth;
    }
    if (!pBest)
    {
        m_bFailed = true;
    }
    else
    {
        const OvSupportVertex& q0 = *pBest->corners[0];
        const OvSupportVertex& q1 = *pBest->corners[1];
        const OvSupportVertex& q2 = *pBest->corners[2];
        // The point of the face plane nearest the origin. Each corner is weighted by the area of
        // the triangle opposite it, so a1, spanned by q1 and q2, belongs to q0. With o exactly on
        // q0, a0 and a2 are 0 and the weights are 1, 0, 0.
        const OvVector3 o = pBest->normal * -pBest->distance;
        const float a0 = OvGJKSafeLength((q0.w - o).Cross(q1.w - o));
        const float a1 = OvGJKSafeLength((q1.w - o).Cross(q2.w - o));
        const float a2 = OvGJKSafeLength((q2.w - o).Cross(q0.w - o));
        const float s = a0 + a1 + a2;
        // A total area of 0 leaves the weights at 0 instead of dividing by zero.
        const float fScale = s > 0.0f ? 1.0f / s : 1.0f;
        const float afWeight[3] = {a1 * fScale, a2 * fScale, a0 * fScale};
        m_vNormal = pBest->normal;
        m_fDepth = pBest->distance > 0.0f ? pBest->distance : 0.0f;

        const OvSupportVertex* apCorner[3] = {&q0, &q1, &q2};
        m_avNearest[0] = OvVector3();
        m_avNearest[1] = OvVector3();
        for (uint32_t j = 0; j < 3; ++j)
        {
            OvVector3 a;
            // The corner's direction r is turned into the shape's own frame and the point found is
            // carried back to the world. B is searched along -r because the difference is A minus
            // B.
            m_pGJK->m_pShapeA->LocalSupport(RotateVectorInverse(apCorner[j]->r, m_pGJK->m_MatrixA), a);
            m_avFeatures[0][j] = TransformPoint(a, m_pGJK->m_MatrixA);
            OvVector3 b;
            m_pGJK->m_pShapeB->LocalSupport(RotateVectorInverse(-apCorner[j]->r, m_pGJK->m_MatrixB), b);
            m_avFeatures[1][j] = TransformPoint(b, m_pGJK->m_MatrixB);
            m_avNearest[0] += m_avFeatures[0][j] * afWeight[j];
            m_avNearest[1] += m_avFeatures[1][j] * afWeight[j];
        }
    }
    m_pArena->PopMark(pMark);
    return m_fDepth;
}
