// OvDebugLineSink: where the maths code's debug drawing (DrawDebugBox) sends its lines.
// The debug-draw manager (render/debug) installs its line list (DrawLinesColour)
// here when it initialises and takes it back when it goes; without it nothing is
// drawn.
// Owner: the installer keeps the sink alive while it is installed and uninstalls it
// (SetDebugLineSink(nullptr)) before destroying it; core never owns or deletes it.
// Thread: main thread only, like all debug drawing. Errors: none.
#pragma once

#include <cstdint>

class OvVector3;

class OvDebugLineSink
{
public:
    virtual ~OvDebugLineSink() = default;

    // Draws count / 2 separate segments from consecutive point pairs in one colour word
    // (0xAARRGGBB). The points are only valid during the call. The sink takes care of
    // the primitive node it draws with and of its counted reference.
    virtual void DrawLineList(uint32_t colour, const OvVector3* points, uint32_t count) = 0;
};

// Installs the sink (nullptr uninstalls). Returns the sink installed before.
OvDebugLineSink* SetDebugLineSink(OvDebugLineSink* pSink);
OvDebugLineSink* GetDebugLineSink();
