#pragma once
// The overlay's three statistics windows.
// - OvRosSgStatsWindowNode ('ORSS'): screen resolution, frame time, frame rate,
//   polygon count and, where the memory manager offers them, the allocator's
//   figures, as labelled rows with glyph meters and gradient bars. It consumes
//   (reads and zeroes) the frame statistics counters of the update-side parity
//   every Update and averages the frame time over 61 frames (the Total row);
//   its Fps row gives the statistics text's own figure, the frames a second
//   of the last two seconds, so the two never disagree. Counters left
//   unread for frames (debug mode off, the window not updated) hold all those
//   frames: the first Update after such a gap drops them and starts afresh.
// - OvRosSgStatsHistWindowNode ('ORSH'): all-time and recent (at most 1000
//   samples) histograms of the clock's frame rate, one bin per whole frame per
//   second, drawn as bars growing up and to the left of their bin.
// - OvRosSgRawStatsWindowNode ('ORSR'): full screen, without background or
//   frame: three values on a scale of 1 to 10 intervals and two lanes of 16
//   markers that a producer sets and that show for one drawn frame.
//
// Ownership: reference counted nodes; the overlay manager makes and holds one
// of each. Thread: main thread only. Errors: none; a quotient whose denominator
// is 0 shows 0, and without a memory manager or its statistics only rows 0 to 9
// are drawn.
#include <cstdint>

#include "tools/overlay/OvRosSgWindowNode.h"

class OvClockManagerBase;
class OvMemoryManagerBase;

// The glyph row the statistics start on: row 0 is the window's title bar.
inline constexpr int32_t OV_ROS_STATS_FIRST_ROW = 1;
// The statistics window's smallest size in pixels (glyphs keep 16 pixels
// whatever the screen): its width as it opens on a 1280 x 720 screen, and every
// row down to the last memory row with the frame's bottom edge. A smaller screen
// gives its own size.
inline constexpr float OV_ROS_STATS_MIN_PIXELS[2] = {704.0f, 256.0f};

class OvRosSgStatsWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgStatsWindowNode)
public:
    OvRosSgStatsWindowNode();
    ~OvRosSgStatsWindowNode() override = default;
    void Update() override;
    void DrawContents() override;

    // The memory manager whose statistics the memory rows show (the process's
    // own when it was made; tests give a fake).
    virtual OvMemoryManagerBase* GetMemoryManager();

    // Seconds since the last average; a double, so that 61 equal frames average
    // back to exactly their own time.
    double m_dFrameTimeSum = 0.0;
    float m_fAverageFrameTime = 1.0f;   // seconds
    uint32_t m_uiSampleCount = 0;       // frames summed since the last average
    bool m_bAveraged = false;            // the first 61 frames are in
    float m_fFrameTime = 0.0f;          // seconds, the last consumed frame
    float m_fPolygonCount = 0.0f;       // the last consumed frame
    uint32_t m_uiLastFrame = 0;         // the clock's frame count at the last Update (or the making)
    char m_acFpsText[32] = {};          // the Fps row's value as last drawn (a run's report prints it)

private:
    void KeepReadableSize();
    void DrawMemoryRows(float fScroll, float gw, float gh, int32_t iFit, uint32_t uiText, uint32_t uiAlpha);
};

inline constexpr uint32_t OV_ROS_HISTOGRAM_BINS = 200;
inline constexpr uint32_t OV_ROS_RECENT_SAMPLES = 1000;

class OvRosSgStatsHistWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgStatsHistWindowNode)
public:
    ~OvRosSgStatsHistWindowNode() override = default;
    void Update() override;
    void DrawContents() override;

    // The clock whose frame rate and frame count are sampled (tests give a fake).
    virtual OvClockManagerBase* GetClock();

    float m_afAllTime[OV_ROS_HISTOGRAM_BINS] = {};
    float m_afRecent[OV_ROS_HISTOGRAM_BINS] = {};
    uint32_t m_uiRecentCount = 0;
};

inline constexpr uint32_t OV_ROS_RAW_MARKERS = 16;

// One lane of raw statistics markers; a producer sets start and end, then the flag.
struct OvRosRawMarkerLane
{
    uint8_t m_aiFlags[OV_ROS_RAW_MARKERS] = {};
    float m_afStart[OV_ROS_RAW_MARKERS] = {};
    float m_afEnd[OV_ROS_RAW_MARKERS] = {};
};

class OvRosSgRawStatsWindowNode : public OvRosSgWindowNode
{
    OV_DECLARE_NODE_CLASS(OvRosSgRawStatsWindowNode)
public:
    ~OvRosSgRawStatsWindowNode() override = default;
    // Feeds the three bars from the edit window's frame statistics: the last
    // frame, the two-second mean and the slowest frame of the window, in ms.
    void Update() override;
    void DrawContents() override;

    // The scale: the smallest N of 1 to 9 at which no value exceeds N x 100, else 10.
    uint32_t GetScale() const;

    float m_afValues[3] = {};
    OvRosRawMarkerLane m_aLanes[2];

    static const uint32_t s_auiMarkerColours[OV_ROS_RAW_MARKERS];
};
