#pragma once
// FrameBufferIndex and OtherFrameBufferIndex: the two global indices of the
// per-frame data that rendering reads. The frame's update writes the copy under
// FrameBufferIndex while the render jobs read the copy under
// OtherFrameBufferIndex; the end-of-frame step flips them once per frame. They
// start as 0 and 1 and are always 0 and 1 in some order.
//
// Ownership: process-wide. Thread: flipped on the main thread between frames;
// read from any thread (atomic words, so a reader never sees a torn value).
// Errors: none.
#include <atomic>
#include <cstdint>

extern std::atomic<uint32_t> FrameBufferIndex;
extern std::atomic<uint32_t> OtherFrameBufferIndex;

// Swaps the two indices (the end-of-frame flip).
void OvFlipFrameBufferIndex();
// Puts the indices back to 0 and 1 (start-up and tests).
void OvResetFrameBufferIndex();
