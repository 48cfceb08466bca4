/*
 * Runs one penetration query from start to end: GJK decides whether the shapes overlap, and only
 * then does EPA measure the depth, normal and witness points. The first overload obtains the
 * shared arena and hands over to the second, which does the work. The second has a single exit, so
 * the arena mark taken by the GJK constructor is popped and the query closed whatever the outcome.
 */
#include "physics/OvCollisionGJKPenetration.h"

#include "physics/OvCollisionArena.h"
#include "physics/OvCollisionEPA.h"
#include "physics/OvCollisionGJK.h"

bool ComputePenetrationDepth(const OvCollShapeConvex* pShapeA, const OvMatrix44& matrixA,
                             const OvCollShapeConvex* pShapeB, const OvMatrix44& matrixB,
                             OvCollisionPenetrationResult& rResult)
{
    OvCollisionArena& arena = OvCollisionArena::Get();
    if (!arena.EnsureBlock())
    {
        rResult = OvCollisionPenetrationResult{};
        // No block means no search at all, so both iteration counts stay 0 with this status.
        rResult.m_iStatus = OV_PENETRATION_EPA_FAILED;
        return false;
    }
    return ComputePenetrationDepth(&arena, pShapeA, matrixA, pShapeB, matrixB, rResult);
}

bool ComputePenetrationDepth(OvCollisionArena* pArena, const OvCollShapeConvex* pShapeA,
                             const OvMatrix44& matrixA, const OvCollShapeConvex* pShapeB,
                             const OvMatrix44& matrixB, OvCollisionPenetrationResult& rResult)
{
    rResult = OvCollisionPenetrationResult{};
    pArena->BeginQuery();

    OvCollisionGJK gjk(pArena, pShapeA, matrixA, pShapeB, matrixB);
    bool bAnswer = false;
    if (gjk.m_bArenaExhausted)
    {
        rResult.m_iStatus = OV_PENETRATION_EPA_FAILED;
    }
    else
    {
        const bool bOk = gjk.FindOrigin(OvVector3(1.0f, 0.0f, 0.0f));
        rResult.m_uiGJKIterations = gjk.m_uiIterations + 1;
        // Must be tested before the plain false answer, because FindOrigin also returns false when
        // the arena runs out and that would read as shapes being apart.
        if (gjk.m_bArenaExhausted)
        {
            // Out of scratch memory: no trustworthy answer, so no contact.
            rResult.m_iStatus = OV_PENETRATION_EPA_FAILED;
        }
        else if (bOk)
        {
            OvCollisionEPA epa(&gjk, pArena);
            const float fDepth = epa.ComputeDepth(0.001f);
            rResult.m_uiEPAIterations = epa.m_uiIterations + 1;
            // NO_DEPTH is negative and fails this test as well. A depth of 0 without a failure
            // flag leaves the status at OV_PENETRATION_NONE.
            if (fDepth > 0.0f && !epa.m_bArenaExhausted)
            {
                rResult.m_iStatus = OV_PENETRATION_FOUND;
                rResult.m_vNormal = epa.m_vNormal;
                rResult.m_fDepth = fDepth;
                rResult.m_vWitnessA = epa.m_avNearest[0];
                rResult.m_vWitnessB = epa.m_avNearest[1];
                bAnswer = true;
            }
            else if (epa.m_bFailed)
            {
                rResult.m_iStatus = OV_PENETRATION_EPA_FAILED;
            }
        }
        else if (gjk.m_bFailed)
        {
            rResult.m_iStatus = OV_PENETRATION_GJK_FAILED;
        }
    }
    // The result already holds copies, so nothing in it points into the arena memory released
    // here.
    pArena->PopMark(gjk.m_pMark);
    pArena->EndQuery();
    return bAnswer;
}
