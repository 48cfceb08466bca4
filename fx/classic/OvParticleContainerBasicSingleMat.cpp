/*
 * Ages living records with the single-material flip function in place of the default one; dying
 * records take the Basic update unchanged.
 */
#include "fx/classic/OvParticleContainerBasicSingleMat.h"

#include "fx/OvSgParticleSystemNode.h"

void OvParticleContainerBasicSingleMat::UpdateAll(OvSgParticleSystemNode* pSystem)
{
    UpdateRecords(
        pSystem, [pSystem](OvSgBasicParticle& r) { UpdateParticleLife(&r, pSystem, &OvApplySingleMatParticleFlip); },
        [pSystem](OvSgBasicParticle& r) { UpdateDyingParticle(&r, pSystem); });
}
