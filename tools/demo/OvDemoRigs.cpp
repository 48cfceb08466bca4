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
            // A whole pose: up within the first two fifths, then held, the
            // nose lifted by the angle and the joint raised by its sine over
            // 0.35 m (half a small body's length), so the tail stays on the floor.
            const float fUp = state.m_fSeconds * 0.4f;
            OvQuaternion reared;
            reared.SetFromAxisAngle(OvVector3(1.0f, 0.0f, 0.0f), -state.m_fRear * 0.017453292f);
            OvPackAnimChannel rear;
            rear.AddRotation({0.0f, fUp, state.m_fSeconds}, {OvQuaternion(), reared, reared});
            for (uint16_t uiWord = 4; uiWord < 7; ++uiWord)
                rear.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 1.0f}, {state.m_fSeconds, 1.0f}}));
            const float fLift = 0.35f * std::sin(state.m_fRear * 0.017453292f);
            for (uint16_t uiWord = 8; uiWord < 11; ++uiWord)
                rear.m_Curves.push_back(OvPackAnimCurve::FromPairs(
                    uiWord, {{0.0f, 0.0f}, {fUp, uiWord == 9 ? fLift : 0.0f}, {state.m_fSeconds, uiWord == 9 ? fLift : 0.0f}}));
            stream.m_Channels.push_back(rear);
        }
        else
        {
            OvPackAnimChannel sway;   // word 8: along the joint's x
            sway.m_Curves.push_back(OvPackAnimCurve::FromPairs(8, {{0.0f, 0.0f}, {state.m_fSeconds, 0.05f}}));
            stream.m_Channels.push_back(sway);
        }
        if (!rig.m_Joints.empty())
            stream.m_ChannelNames = {rig.m_Joints.front()};
        if (state.m_fStride > 0.0f && !rig.m_Joints.empty())
        {
            // A whole pose (no turn, scale 1) moving forward along z: the
            // locator's step reads the sampled position, which a lone
            // translation curve does not make.
            OvPackAnimChannel stride;
            stride.AddRotation({0.0f, state.m_fSeconds}, {OvQuaternion(), OvQuaternion()});
            for (uint16_t uiWord = 4; uiWord < 7; ++uiWord)
                stride.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 1.0f}, {state.m_fSeconds, 1.0f}}));
            for (uint16_t uiWord = 8; uiWord < 11; ++uiWord)
                stride.m_Curves.push_back(OvPackAnimCurve::FromPairs(
                    uiWord, {{0.0f, 0.0f}, {state.m_fSeconds, uiWord == 10 ? state.m_fStride : 0.0f}}));
            stream.m_Channels.push_back(stride);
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
            OvPackAnimChannel pose;
            pose.AddRotation({0.0f, hold.m_fEndTime}, {OvQuaternion(), OvQuaternion()});
            for (uint16_t uiWord = 4; uiWord < 7; ++uiWord)
                pose.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 1.0f}}));
            for (uint16_t uiWord = 8; uiWord < 11; ++uiWord)
                pose.m_Curves.push_back(OvPackAnimCurve::FromPairs(uiWord, {{0.0f, 0.0f}}));
            hold.m_Channels.push_back(pose);
            hold.m_ChannelNames.push_back(joint);
        }
        uint32_t uiHold = 0;
        if (!OvPackAddAnimStream(rWriter, hold, &uiHold, rError))
            return false;
        rWriter.m_Headers[uiHold].m_iParentIndex = int32_t(uiRig);
    }
    return true;
}
