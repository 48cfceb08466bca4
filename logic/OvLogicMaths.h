#pragma once
// Small matrix helpers the logic classes share: the inverse of a matrix's 3x3
// block (through its adjugate and determinant) for row vectors, and products with
// it. Plain functions; any thread. Errors: a singular block answers false.
#include "core/OvMatrix44.h"
#include "core/OvVector3.h"

// inv = the inverse of m's 3x3 block, so that (v x block) x inv = v; false (inv
// untouched) when the determinant is 0 or not finite.
bool OvInvertBlock(const OvMatrix44& m, float (&inv)[3][3]);
// v x the 3x3 matrix.
OvVector3 OvTimesBlock(const OvVector3& v, const float (&m)[3][3]);
// The inverse of an affine matrix (block and translation); the identity when the
// block is singular.
OvMatrix44 OvInverseAffine(const OvMatrix44& m);

// v scaled to unit length when longer than 1.1920929e-7; else v itself, or the
// zero vector.
OvVector3 OvNormalisedOrSame(const OvVector3& v);
OvVector3 OvNormalisedOrZero(const OvVector3& v);
