#pragma once
// OvSgBodyRecFrame: one recorded moment of a body (OvSgBodyNode): the position
// of its centre, its orientation as a quaternion and its two velocities. It is
// what OvSgBodyNode::RecordFrame writes and OvSgBodyNode::PlaybackFrame blends.
// 56 bytes: the frame-size word of OvRecordedFrame and thirteen floats.
//
// Ownership: lives in a frame array made by OvSgBodyNode::CreateRecordFrames
// and freed by OvSgBodyNode::DestroyRecordFrames. Thread: main thread.
// Errors: none.
#include "core/OvQuaternion.h"
#include "physics/OvRecordedFrame.h"

class OvSgBodyRecFrame : public OvRecordedFrame
{
public:
    static constexpr uint32_t SIZE = 56;

    OvSgBodyRecFrame() : OvRecordedFrame(SIZE) {}

    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};        // centre, metres
    OvQuaternion m_Orientation;                         // identity
    float m_afLinearVelocity[3] = {0.0f, 0.0f, 0.0f};  // metres per second
    float m_afAngularVelocity[3] = {0.0f, 0.0f, 0.0f}; // radians per second
};

static_assert(sizeof(OvSgBodyRecFrame) == OvSgBodyRecFrame::SIZE);
static_assert(alignof(OvSgBodyRecFrame) == 4);
