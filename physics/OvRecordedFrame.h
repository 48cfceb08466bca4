#pragma once
// OvRecordedFrame: the base of one recorded frame of a recordable (OvRecordable).
// Frames sit back to back in one heap block after a 32-bit count, so the first
// frame lies 4 bytes into the block: a frame therefore carries no virtual table
// (an 8-byte table pointer would be misaligned there and would not fit the frame
// sizes the recordables use). In its place the first word holds the concrete
// frame's size in bytes, which GetSize answers.
//
// Ownership: frames belong to the array that holds them, made and destroyed by
// the recordable that created it. Thread: main thread. Errors: none.
#include <cstdint>

class OvRecordedFrame
{
public:
    explicit OvRecordedFrame(uint32_t uiSize) : m_uiFrameSize(uiSize) {}

    // The size in bytes of one frame of the concrete class.
    uint32_t GetSize() const { return m_uiFrameSize; }

    uint32_t m_uiFrameSize;
};

static_assert(sizeof(OvRecordedFrame) == 4 && alignof(OvRecordedFrame) == 4);
