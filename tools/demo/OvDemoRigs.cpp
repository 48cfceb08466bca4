#include "tools/demo/OvDemoRigs.h"

#include <algorithm>
#include <cmath>

#include "core/OvAttribute.h"
#include "tools/pack/OvPackAnim.h"

namespace
{
// The animation entry's flag bits (its "m_uiFlagStorage").
constexpr uint32_t kEntryLooped = 0x04u;
constexpr uint32_t kEntryBlendInOut = 0x08u | 0x10u;

OvPackHeader Child(const char (&acClass)[5], const std::string& name, int32_t iParent)
{
    OvPackHeader header;
    header.m_cDefClassId = OvMakeClassId(acClass);
    header.m_Name = name;
    header.m_iParentIndex = iParent;
    return header;
}

// A whole pose over the keys' times: the turns, scale 1, and the joint's offsets
// (x, y, z). The locator's step and a held pose read the sampled position,
// which a lone translation curve does not make.
OvPackAnimChannel WholePose(const std::vector<float>& times, const std::vector<OvQuaternion>& turns,
                            const std::vector<OvVector3>& offsets)
{
    OvPackAnimChannel pose;
    pose.AddRotation(times, turns);
    // Words 4-6 scale the joint, words 8-10 offset it.
    std::vector<std::pair<float, float>> keys(times.size());
    for (uint16_t uiWord = 4; uiWord < 7; ++uiWord)
    {
        for (size_t i = 0; i < times.size(); ++i)
            keys[i] = {times[i], 1.0f};
        pose.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, keys));
    }
    for (uint16_t uiAxis = 0; uiAxis < 3; ++uiAxis)
    {
        for (size_t i = 0; i < times.size(); ++i)
            keys[i] = {times[i], uiAxis == 0 ? offsets[i].x : uiAxis == 1 ? offsets[i].y : offsets[i].z};
        pose.m_Curves.push_back(OvPackAnimCurve::FromPairs(uint16_t(8 + uiAxis), keys));
    }
    return pose;
}
}  // namespace

bool OvDemoAddRig(OvImageWriter& rWriter, const OvDemoRig& rig, int32_t iParent, std::string& rError,
                  uint32_t* puiRig)
{
    OvPackRigInput input;
    input.m_Name = rig.m_Name + "_Rig";
    for (const std::string& joint : rig.m_Joints)
    {
        OvPackRigChannel channel;
        channel.m_Name = joint;
        channel.m_iParent = input.m_Channels.empty() ? -1 : 0;
        input.m_Channels.push_back(channel);
    }
    const bool bStrides =
        std::any_of(rig.m_States.begin(), rig.m_States.end(), [](const OvDemoRigState& s) { return s.m_fStride > 0.0f; });
    if (bStrides)
    {
        OvPackRigChannel distance;
        distance.m_Name = "Distance";
        distance.m_iParent = input.m_Channels.empty() ? -1 : 0;
        input.m_Channels.push_back(distance);
    }
    uint32_t uiRig = 0;
    if (!OvPackAddRig(rWriter, input, &uiRig, rError))
        return false;
    rWriter.m_Headers[uiRig].m_iParentIndex = iParent;
    if (puiRig)
        *puiRig = uiRig;
    // The controller steps its entries through the animator above it.
    const int32_t iController = int32_t(rWriter.AddHeader(Child("OATD", rig.m_Name + "_Controller", int32_t(uiRig))));
    for (const OvDemoRigState& state : rig.m_States)
    {
        const std::string name = rig.m_Name + state.m_Suffix;
        const int32_t iState = int32_t(rWriter.AddHeader(Child("OASD", name, iController)));
        OvPackHeader entry = Child("OAAD", name + "_Anim", iState);
        uint32_t uiFlags = kEntryBlendInOut;
        if (state.m_bLooped)
            uiFlags |= kEntryLooped;
        entry.m_Attributes = {OvPackAttribute::Text("m_AnimNode", name + "_Stream", ATTR_TYPE_NODE_POINTER),
                              OvPackAttribute::Int("m_uiFlagStorage", int32_t(uiFlags))};
        rWriter.AddHeader(entry);
    }

    // One channel each: a slight sway of the first joint over the state's length.
    for (const OvDemoRigState& state : rig.m_States)
    {
        OvPackAnimStreamInput stream;
        stream.m_Name = rig.m_Name + state.m_Suffix + "_Stream";
        stream.m_fEndTime = state.m_fSeconds;
        stream.m_fDuration = state.m_fSeconds;
        // AutoPlay: the controller's copy runs from its start whenever its state starts.
        stream.m_uiFlags = state.m_bLooped ? 3u : 2u;
        if (state.m_fRear != 0.0f)
        {
            // Up within a third of a second, then held to the end, the nose
            // lifted by the angle and the joint raised by its sine over 0.35 m
            // (half a small body's length), so the tail stays on the floor.
            const float fUp = std::min(state.m_fSeconds * 0.4f, 0.32f);
            OvQuaternion reared;
            reared.SetFromAxisAngle(OvVector3(1.0f, 0.0f, 0.0f), -state.m_fRear * 0.017453292f);
            const OvVector3 lifted(0.0f, 0.35f * std::sin(state.m_fRear * 0.017453292f), 0.0f);
            stream.m_Channels.push_back(WholePose({0.0f, fUp, state.m_fSeconds}, {OvQuaternion(), reared, reared},
                                                  {OvVector3(), lifted, lifted}));
        }
        else
        {
            const OvVector3 swayed(0.05f, 0.0f, 0.0f);
            if (!rig.m_bSwaysWholePose)
            {
                OvPackAnimChannel sway;   // word 8: along the joint's x
                sway.m_Curves.push_back(OvPackAnimCurve::FromPairs(8, {{0.0f, 0.0f}, {state.m_fSeconds, swayed.x}}));
                stream.m_Channels.push_back(sway);
            }
            else   // out and back, so that a loop does not jump
                stream.m_Channels.push_back(WholePose({0.0f, state.m_fSeconds * 0.5f, state.m_fSeconds},
                                                      {OvQuaternion(), OvQuaternion(), OvQuaternion()},
                                                      {OvVector3(), swayed, OvVector3()}));
        }
        if (!rig.m_Joints.empty())
            stream.m_ChannelNames = {rig.m_Joints.front()};
        if (state.m_fStride > 0.0f && !rig.m_Joints.empty())
        {
            // No turn, moving forward along z.
            stream.m_Channels.push_back(WholePose({0.0f, state.m_fSeconds}, {OvQuaternion(), OvQuaternion()},
                                                  {OvVector3(), OvVector3(0.0f, 0.0f, state.m_fStride)}));
            stream.m_ChannelNames.push_back("OV_LOCATOR_Distance");
        }
        uint32_t uiStream = 0;
        if (!OvPackAddAnimStream(rWriter, stream, &uiStream, rError))
            return false;
        // Not under the rig: a stream there would play on its own besides the controller's copy.
    }

    if (rig.m_bHoldsPose && !rig.m_Joints.empty())
    {
        // Under the rig, so it plays by itself: each joint unturned, unscaled, at the origin.
        OvPackAnimStreamInput hold;
        hold.m_Name = rig.m_Name + "_Hold";
        hold.m_uiFlags = 3u;   // PlayLooped, AutoPlay
        for (const std::string& joint : rig.m_Joints)
        {
            hold.m_Channels.push_back(
                WholePose({0.0f, hold.m_fEndTime}, {OvQuaternion(), OvQuaternion()}, {OvVector3(), OvVector3()}));
            hold.m_ChannelNames.push_back(joint);
        }
        uint32_t uiHold = 0;
        if (!OvPackAddAnimStream(rWriter, hold, &uiHold, rError))
            return false;
        rWriter.m_Headers[uiHold].m_iParentIndex = int32_t(uiRig);
    }
    return true;
}
