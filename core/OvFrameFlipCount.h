#pragma once
// OvFrameFlipCount: how many end-of-frame flips of the frame-buffer indices
// there have been, a serial number of the frame. It tells whether two moments
// fall in one frame or in neighbouring ones, which the frame-buffer index
// alone cannot (it repeats every second frame).
//
// Ownership: process-wide, raised by OvFlipFrameBufferIndex and never reset.
// Thread: raised on the main thread between frames; read from any thread.
// Errors: none (it wraps after 2^32 frames, where a comparison of neighbours
// still holds).
#include <cstdint>

uint32_t OvFrameFlipCount();
