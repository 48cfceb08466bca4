// Stand-ins for the actor physics steps of the frame (the body, the probes, the
// feet, the ledge limit, the displacement). Each records its call in the
// physics object's stand-in log and moves nothing; the actor physics replaces
// this file.
#include <string>

#include "actor/OvActorPhysics.h"
#include "actor/OvSgActorNode.h"

void OvActorPhysics::EnsureBody()
{
    RecordStandInCall("EnsureBody()");
}

void OvActorPhysics::SetStealthCollisionSize(uint32_t bStealth)
{
    RecordStandInCall("SetStealthCollisionSize(" + std::to_string(bStealth) + ")");
}

void OvActorPhysics::CastProbeRays()
{
    RecordStandInCall("CastProbeRays()");
}

void OvActorPhysics::UpdateProbeResults()
{
    RecordStandInCall("UpdateProbeResults()");
}

void OvActorPhysics::CastFootRays()
{
    RecordStandInCall("CastFootRays()");
}

void OvActorPhysics::SendFootstepEvents()
{
    RecordStandInCall("SendFootstepEvents()");
}

uint32_t OvActorPhysics::LimitSpeedAtLedge()
{
    RecordStandInCall("LimitSpeedAtLedge()");
    return 0;
}

void OvSgActorNode::ComputeDisplacement()
{
    m_Physics.RecordStandInCall("ComputeDisplacement()");
}

void OvSgActorNode::ApplyDisplacement()
{
    m_Physics.RecordStandInCall("ApplyDisplacement()");
}
