/*
 * Places a physics body from a matrix and keeps its derived state in step. SetBodyTransform sets
 * position, then rotation, then the world inverse inertia, and finally calls the derived class's
 * UpdateCollisionTransform, which needs the new placement. A shape change goes through the derived
 * SetMass with the stored mass.
 */
#include "core/OvSgBodyNode.h"

#include <cmath>

#include "core/OvMatrix44.h"

namespace
{
// The inverse of the matrix's 3x3 block by its adjugate. A block that cannot be
// inverted gives the identity: a zero or not-a-number determinant, and one so
// small that its reciprocal overflows, which would carry infinities into the
// body's position.
OvMatrix33 InvertBlock(const OvMatrix44& matrix)
{
    const float(*m)[4] = matrix.m;
    // These three cofactors serve twice: for the determinant and as the first column of the
    // inverse.
    const float c00 = m[1][1] * m[2][2] - m[2][1] * m[1][2];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float fDet = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    OvMatrix33 inverse;
    if (fDet == 0.0f || std::isnan(fDet))
        return inverse;
    const float fInvDet = 1.0f / fDet;
    // A determinant of 1e-39 passes the zero test, yet its reciprocal 1e39 exceeds the float
    // maximum of about 3.4e38.
    if (!std::isfinite(fInvDet))
        return inverse;
    inverse.SetRow(0, OvVector3(c00, m[2][1] * m[0][2] - m[0][1] * m[2][2], m[0][1] * m[1][2] - m[1][1] * m[0][2]) *
                          fInvDet);
    inverse.SetRow(1, OvVector3(c01, m[2][2] * m[0][0] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[1][2] * m[0][0]) *
                          fInvDet);
    inverse.SetRow(2, OvVector3(c02, m[2][0] * m[0][1] - m[2][1] * m[0][0], m[1][1] * m[0][0] - m[1][0] * m[0][1]) *
                          fInvDet);
    return inverse;
}
}  // namespace

void OvSgBodyNode::OnShapeChanged()
{
    SetMass(m_fMass);
}

OvSgBodyNode* OvSgBodyNode::SetOwnerNode(OvNodeBase* pNode)
{
    m_pOwnerNode = pNode;
    return this;
}

void OvSgBodyNode::SetBodyTransform(const OvMatrix44& matrix)
{
    const OvMatrix33 inverse = InvertBlock(matrix);
    const OvVector3* pOffset = GetShapeCentreOffset();
    const OvVector3 offset = pOffset ? OvVector3(pOffset->x, pOffset->y, pOffset->z) : OvVector3();
    m_vPosition = RotateVector(offset, inverse) + matrix.GetRow(3);

    // Copies the block as given, even when InvertBlock fell back to the identity; that fallback
    // affects only the centre offset.
    for (int iRow = 0; iRow < 3; ++iRow)
    {
        for (int iCol = 0; iCol < 4; ++iCol)
            m_Rotation.m[iRow][iCol] = matrix.m[iRow][iCol];
    }

    if (!IsStatic())
    {
        // TransposeRotation works in place, so it gets a copy; m_Rotation is still needed
        // untransposed as the last factor.
        OvMatrix33 transposed = m_Rotation;
        OvMatrix44::TransposeRotation(transposed);
        OvMatrix33 product;
        OvMatrix44::MultiplyRotation(product, transposed, m_InvInertiaBody);
        OvMatrix44::MultiplyRotation(m_InvInertiaWorld, product, m_Rotation);
    }
    UpdateCollisionTransform();
}
