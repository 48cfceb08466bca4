#include "tools/demo/OvDemoSkarnthrall.h"

#include <cstdio>

#include "tools/demo/OvDemoMeshes.h"
#include "tools/demo/OvDemoRigs.h"
#include "tools/demo/OvDemoSkarnKit.h"

namespace
{
// Its chains' states, in the order a request by suffix finds them ("_Walk"
// before "_WalkToIdle", "_WalkAttack" before "_WalkAttackToIdle"); the Diver
// plays the same chains. fSpeed (m/s): how fast the walking states carry it
// forward (0: on the spot).
OvDemoRig SkarnthrallRig(const char* pcName, float fSpeed)
{
    OvDemoRig rig;
    rig.m_Name = pcName;
    rig.m_Joints = {"Root", "OV_ENTITY_Neck", "OV_ENTITY_Head"};
    rig.m_States = {{"_IntoWalk", 0.4f, false, 0.4f * fSpeed},
                    {"_Walk", 1.0f, true, fSpeed},
                    {"_WalkToIdle", 0.4f, false},
                    {"_WalkToWalkAttack", 0.3f, false, 0.3f * fSpeed},
                    {"_WalkAttack", 0.5f, false, 0.5f * fSpeed},
                    {"_WalkAttackToIdle", 0.6f, false},
                    {"_Search", 1.0f, false},
                    {"_Move", 0.5f, false},
                    {"_Death", 1.5f, false}};
    return rig;
}
}  // namespace

void OvDemoAddSkarnthrallMeshes(OvLevelImageBuilder& rLevel)
{
    const int32_t iSteel = OvDemoAddFoeMaterial(rLevel, "Skarnthrall", OvRGBA(90, 120, 170, 255));
    OvLevelMesh body =
        OvDemoFoeBody(kDemoSkarnthrallName, iSteel, kDemoSkarnthrallPosition[0], kDemoSkarnthrallPosition[1]);
    const OvRGBA white(255, 255, 255, 255), arms(120, 200, 255, 255);
    // It guards with its back to the far wall, facing the way the player comes.
    body.m_fYawDegrees = 180.0f;
    OvDemoAppendBox(body, {0.0f, 0.7f, 0.0f}, {0.35f, 0.7f, 0.3f}, white);
    OvDemoAppendBox(body, {0.0f, 1.55f, 0.05f}, {0.2f, 0.15f, 0.2f}, white);   // the head
    OvDemoAppendBox(body, {-0.45f, 1.0f, 0.15f}, {0.08f, 0.35f, 0.08f}, arms);
    OvDemoAppendBox(body, {0.45f, 1.0f, 0.15f}, {0.08f, 0.35f, 0.08f}, arms);
    rLevel.m_Meshes.push_back(body);

    const int32_t iTeal = OvDemoAddFoeMaterial(rLevel, "Diver", OvRGBA(40, 110, 110, 255));
    OvLevelMesh diver = OvDemoFoeBody(kDemoDiverName, iTeal, kDemoDiverPosition[0], kDemoDiverPosition[1]);
    OvDemoAppendBox(diver, {0.0f, 0.45f, 0.0f}, {0.4f, 0.45f, 0.35f}, white);
    OvDemoAppendBox(diver, {0.0f, 1.05f, 0.1f}, {0.25f, 0.18f, 0.25f}, OvRGBA(200, 230, 230, 255));   // the dome
    rLevel.m_Meshes.push_back(diver);
}

bool OvDemoAddSkarnthrall(OvImageWriter& rWriter, const OvLevelImageBuilder& rLevel, std::string& rError)
{
    if (const int32_t iBody = OvDemoEntityChunkOf(rLevel, kDemoSkarnthrallName); iBody >= 0)
    {
        if (!OvDemoAddRig(rWriter, SkarnthrallRig("Skarnthrall", kDemoSkarnthrallStride), iBody, rError))
            return false;
        // Found by their names: the stun zaps, the rest thud.
        for (const char* pcSound : {"Stun", "Arms_Up", "Arms_Down", "Search", "Plod1", "Plod2", "Plod3", "Plod4"})
        {
            const bool bZap = std::string(pcSound) == "Stun";
            OvDemoAddFoeSound(rWriter, std::string("Demo_Skarnthrall_Audio_") + pcSound,
                              bZap ? kDemoFoeZapFile : kDemoFoeThudFile, bZap ? 0.6f : 0.3f, iBody);
        }
        rWriter.AddHeader(OvDemoFoeActor(OvMakeClassId("SKTD"), kDemoSkarnthrallActorName, iBody, 3,   // GUARD
                                         {kDemoSkarnthrallSight, kDemoSkarnthrallDanger, 180.0f,
                                          kDemoSkarnthrallHearing}));
    }
    if (const int32_t iBody = OvDemoEntityChunkOf(rLevel, kDemoDiverName); iBody >= 0)
    {
        if (!OvDemoAddRig(rWriter, SkarnthrallRig("Diver", 0.0f), iBody, rError))
            return false;
        rWriter.AddHeader(OvDemoFoeActor(OvMakeClassId("DIVD"), kDemoDiverActorName, iBody, 3,   // GUARD
                                         {kDemoDiverSight, kDemoDiverDanger, 180.0f, kDemoDiverSight}));
    }
    return true;
}

std::string OvDemoSkarnthrallArcEntries()
{
    std::string entries;
    for (int i = 0; i < 2; ++i)
    {
        const char* pcName = kDemoSkarnthrallArcNames[i];
        // From the hand, in the body's frame, to the victim's chest; a new bolt
        // every frame (a strike length of 0), so the strike shows in the frame it
        // starts at any frame rate (a longer strike first shows when it has run).
        const double fHandX = i == 0 ? -0.45 : 0.45;
        char acEntries[1024];
        std::snprintf(acEntries, sizeof(acEntries),
                      "<D-OVSX-OXLB><OvNodeName>%sDef</OvNodeName><OvDefSfxLightningNode>"
                      "<Jitter>0.04</Jitter><Drift>0.15</Drift><Thickness>0.05</Thickness><StrikeLength>0</StrikeLength>"
                      "<StartColour>0.6 0.8 1 1</StartColour><EndColour>0.9 0.95 1 1</EndColour>"
                      "</OvDefSfxLightningNode></D-OVSX-OXLB>"
                      "<I-OVSX-OXLb><OvNodeName>%s</OvNodeName><OvParent>OETM-OSEN:%s:0</OvParent>"
                      "<OvDefNodeName>%sDef</OvDefNodeName>"
                      "<OvSgSfxLightningNode><NodeSpace>1</NodeSpace><StartPoint>%g 0.7 0.2</StartPoint>"
                      "<EndPoint>0 1 0</EndPoint></OvSgSfxLightningNode></I-OVSX-OXLb>",
                      pcName, pcName, kDemoSkarnthrallName, pcName, fHandX);
        entries += acEntries;
    }
    return entries;
}
