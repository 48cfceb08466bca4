/*
 * Reduces one integer draw by modulo to evenly stepped fractions: 1250 becomes 0.25 in
 * OvFxRandFraction.
 */
#include "fx/OvFxRandom.h"

float OvFxRandFraction()
{
    return float(OvFxRand() % 1000) * 0.001f;
}

float OvFxRandSigned()
{
    return float(OvFxRand() % 200) * 0.01f - 1.0f;
}

float OvFxRandSignedFine()
{
    return float(OvFxRand() % 2000) * 0.001f - 1.0f;
}
