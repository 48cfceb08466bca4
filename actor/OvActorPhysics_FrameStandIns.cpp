// Stand-ins for the actor physics steps of the frame (the body, the probes, the
// feet, the ledge limit, the displacement). Each records its call on the actor
// and moves nothing; the actor physics replaces this file.
#include <string>

#include "actor/OvActorPhysics.h"
#include "actor/OvSgActorNode.h"

namespace
{
void Record(OvSgActorNode* pOwner, const std::string& call)
{
    if (pOwner)
        pOwner->m_StandInCalls.push_back(call);
}
}  // namespace

void OvActorPhysics::EnsureBody()
{
    Record(m_pOwner, "EnsureBody()");
}

void OvActorPhysics::SetStealthCollisionSize(uint32_t bStealth)
{
    Record(m_pOwner, "SetStealthCollisionSize(" + std::to_string(bStealth) + ")");
}

void OvActorPhysics::CastProbeRays()
{
    Record(m_pOwner, "CastProbeRays()");
}

void OvActorPhysics::UpdateProbeResults()
{
    Record(m_pOwner, "UpdateProbeResults()");
}

void OvActorPhysics::CastFootRays()
{
    Record(m_pOwner, "CastFootRays()");
}

void OvActorPhysics::SendFootstepEvents()
{
    Record(m_pOwner, "SendFootstepEvents()");
}

uint32_t OvActorPhysics::LimitSpeedAtLedge()
{
    Record(m_pOwner, "LimitSpeedAtLedge()");
    return 0;
}

void OvSgActorNode::ComputeDisplacement()
{
    Record(this, "ComputeDisplacement()");
}

void OvSgActorNode::ApplyDisplacement()
{
    Record(this, "ApplyDisplacement()");
}
