#include "tools/demo/OvDemoSkarn.h"

#include "core/OvDefTransformNode.h"
#include "tools/demo/OvDemoMeshes.h"
#include "tools/demo/OvDemoRigs.h"
#include "tools/demo/OvDemoSkarnKit.h"
#include "tools/pack/OvPackRoute.h"

namespace
{
// The Skarn turns its gun with joint 18, so its rig reaches that far.
OvDemoRig SkarnRig()
{
    OvDemoRig rig;
    rig.m_Name = "Skarn";
    rig.m_Joints = {"Root"};
    for (int i = 1; i <= 18; ++i)
        rig.m_Joints.push_back("Joint" + std::to_string(i));
    // The walk carries it forward at a slow 0.8 m/s.
    rig.m_States = {{"_Walk", 1.0f, true, 0.8f},
                    {"_IdleToShoot", 0.5f, false},
                    {"_ShootRecoil", 0.4f, false},
                    {"_ShootToIdle", 0.5f, false},
                    {"_Move", 0.5f, false}};
    return rig;
}

OvDemoRig SkarnmiteRig()
{
    OvDemoRig rig;
    rig.m_Name = "Skarnmite";
    rig.m_Joints = {"Root", "Body"};
    // Rearing up lifts its front well clear of the floor, where a player sees it.
    // Its move loops: a controller state whose streams run out alone keeps them
    // writing their last pose, which would hold the front down over the next
    // rearing; a looping state is stopped, and its stream taken off, when the
    // rearing replaces it.
    // The rearing outlasts the few frames the move takes to fade out, since the
    // move's stream may come later under the controller and write over it.
    rig.m_States = {{"_ReadyToAttack", 2.0f, false, 0.0f, 35.0f}, {"_Move", 1.0f, true}};
    rig.m_bSwaysWholePose = true;   // its shell rides on the first joint
    return rig;
}
}  // namespace

void OvDemoAddSkarnMeshes(OvLevelImageBuilder& rLevel)
{
    const OvRGBA white(255, 255, 255, 255), dark(60, 60, 60, 255);
    const int32_t iRust = OvDemoAddFoeMaterial(rLevel, "Skarn", OvRGBA(170, 90, 50, 255));
    OvLevelMesh skarn = OvDemoFoeBody(kDemoSkarnName, iRust, kDemoSkarnRoute[0][0], kDemoSkarnRoute[0][1]);
    OvDemoAppendBox(skarn, {0.0f, 0.55f, 0.0f}, {0.5f, 0.4f, 0.45f}, white);
    OvDemoAppendBox(skarn, {-0.3f, 0.08f, 0.0f}, {0.15f, 0.08f, 0.25f}, dark);   // the feet
    OvDemoAppendBox(skarn, {0.3f, 0.08f, 0.0f}, {0.15f, 0.08f, 0.25f}, dark);
    OvDemoAppendBox(skarn, {0.0f, 0.8f, 0.55f}, {0.07f, 0.07f, 0.2f}, dark);     // the gun
    rLevel.m_Meshes.push_back(skarn);

    const int32_t iGreen = OvDemoAddFoeMaterial(rLevel, "Skarnmite", OvRGBA(70, 150, 60, 255));
    OvLevelMesh mite =
        OvDemoFoeBody(kDemoSkarnmiteName, iGreen, kDemoSkarnmitePosition[0], kDemoSkarnmitePosition[1]);
    OvDemoAppendBox(mite, {0.0f, 0.03f, 0.0f}, {0.26f, 0.03f, 0.3f}, dark);      // the belly on the floor
    mite.m_fYawDegrees = 180.0f;   // its jaws towards the front of the room
    rLevel.m_Meshes.push_back(mite);
    // Its shell and jaws ride on the rig's first joint, which rears them up.
    OvLevelMesh front;
    front.m_Name = kDemoSkarnmiteFrontName;
    front.m_iMaterial = iGreen;
    front.m_uiTransformFlags = OV_DTF_INHERIT_TRANSFORM;
    front.m_iAnimatorChannel = 0;
    OvDemoAppendBox(front, {0.0f, 0.15f, 0.0f}, {0.3f, 0.12f, 0.35f}, white);
    OvDemoAppendBox(front, {0.0f, 0.2f, 0.4f}, {0.15f, 0.08f, 0.08f}, dark);     // the jaws
    rLevel.m_Meshes.push_back(front);
}

bool OvDemoAddSkarns(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError)
{
    if (const int32_t iBody = OvDemoEntityChunkOf(rLevel, kDemoSkarnName); iBody >= 0)
    {
        if (!OvDemoAddRig(rWriter, SkarnRig(), iBody, rError))
            return false;
        OvDemoAddFoeSound(rWriter, "Demo_Skarn_Audio_Arms_Up", kDemoFoeThudFile, 0.3f, iBody);
        OvDemoAddFoeSound(rWriter, "Demo_Skarn_Audio_Arms_Down", kDemoFoeThudFile, 0.3f, iBody);
        OvDemoAddFoeSound(rWriter, "Demo_Skarn_Audio_Stomps", kDemoFoeThudFile, 0.4f, iBody);
        OvPackRouteInput route;
        route.m_Name = kDemoSkarnRouteName;
        for (const auto& point : kDemoSkarnRoute)
            route.m_Points.push_back({point[0], kDemoFloorHeight, point[1]});
        OvPackAddRoute(rWriter, route, iBody);
        rWriter.AddHeader(OvDemoFoeActor(OvMakeClassId("SKND"), kDemoSkarnActorName, iBody, 2,   // PATROL
                                         {kDemoSkarnSight, kDemoSkarnSight * 0.5f, 90.0f, kDemoSkarnHearing}));
    }
    if (const int32_t iBody = OvDemoEntityChunkOf(rLevel, kDemoSkarnmiteName); iBody >= 0)
    {
        uint32_t uiRig = 0;
        if (!OvDemoAddRig(rWriter, SkarnmiteRig(), iBody, rError, &uiRig))
            return false;
        if (const int32_t iFront = OvDemoEntityChunkOf(rLevel, kDemoSkarnmiteFrontName); iFront >= 0)
            rWriter.m_Headers[size_t(iFront)].m_iParentIndex = int32_t(uiRig);
        OvDemoAddFoeSound(rWriter, "Demo_Skarnmite_Audio_Move", kDemoFoeThudFile, 0.2f, iBody);
        for (const char* pcChatter : {"Demo_Skarnmite_Audio_Random1", "Demo_Skarnmite_Audio_Random2",
                                      "Demo_Skarnmite_Audio_Random3"})
            OvDemoAddFoeSound(rWriter, pcChatter, kDemoFoeZapFile, 0.15f, iBody);
        rWriter.AddHeader(OvDemoFoeActor(OvMakeClassId("SKMD"), kDemoSkarnmiteActorName, iBody, 3,   // GUARD
                                         {kDemoSkarnmiteSight, kDemoSkarnmiteSight * 0.5f, 120.0f, kDemoSkarnHearing}));
    }
    return true;
}
