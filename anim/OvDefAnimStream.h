#pragma once
// Sampling of animation streams: the two curve samplers, the key cache of one
// stream channel and OvDefAnimStream, the keyframe data of one stream channel
// (its curves), whose Sample writes one channel state.
//
// A curve is evaluated from the key position cached by the previous sample, so
// sampling forward in small steps costs one or two comparisons per curve. The
// samplers never index outside a curve's keys, whatever the cache holds and
// whatever the time (a time that is not a number samples as 0); a curve that is
// not usable (OvAnimCurve::IsUsable) is never evaluated and writes nothing.
// While the animation manager's cut-scene flag is set, curves of 8-byte keys are
// sampled at times snapped to 1/30-second frames.
//
// Ownership: an OvDefAnimStream's curves and keys belong to the resource that
// holds the record (OvResAnimStreamNode); key caches point into the playing
// stream's key-index store. Thread: main thread (the cut-scene flag is read
// from the manager singleton). Errors: none; bad curves are skipped.
#include <cstdint>
#include <type_traits>

#include "anim/OvAnimRecords.h"

class OvNodeBase;
struct OvAnimChannelState;

// The 32-bit float nearest 1/30 s: one cut-scene frame.
inline constexpr float OV_CUTSCENE_FRAME = 0.033333335f;
// Squared length below which a quaternion counts as zero (2^-46).
inline constexpr float OV_QUATERNION_ZERO_LENGTH_SQ = 1.4210855e-14f;

// The key positions of one stream channel's curves: P[i] the key at or before
// the last sample, N[i] the key after it.
struct OvAnimKeyCache
{
    uint16_t* m_puiPrev = nullptr;
    uint16_t* m_puiNext = nullptr;
    uint16_t m_uiCurveCount = 0;
};

// Sample one curve of 8- or 16-byte keys at fTime into its word of the state and
// set the word's bit in the flags word; rPrev and rNext are the curve's cache
// slots. Answers the interpolation fraction (0 at and beyond the end keys, for
// step curves and for keys that do not interpolate).
float SampleAnimCurveKeys8(const OvAnimCurve& curve, OvAnimChannelState& rState, uint16_t& rPrev, uint16_t& rNext,
                           float fTime);
float SampleAnimCurveKeys16(const OvAnimCurve& curve, OvAnimChannelState& rState, uint16_t& rPrev, uint16_t& rNext,
                            float fTime);

// One stream channel's keyframe data: the stored record's layout with the
// curves' address (dispatch word kept but never read or written).
struct OvDefAnimStream
{
    uint32_t m_uiDispatchWord = 0;
    uint32_t m_uiReserved4 = 0;
    uint16_t m_uiCurveCount = 0;
    uint8_t m_auiReserved10[6] = {};
    const OvAnimCurve* m_pCurves = nullptr;

    // Samples every curve into the state (see the .cpp for the rotation rule).
    // pLink is the animator channel's link (null: an ordinary channel); the node
    // and the channel name are passed but not used.
    void Sample(OvNodeBase* pStreamNode, const char* pcChannelName, const OvAnimatorLink* pLink,
                OvAnimChannelState& rState, OvAnimKeyCache& rCache, float fTime) const;
};
static_assert(std::is_standard_layout_v<OvDefAnimStream>);
static_assert(sizeof(OvDefAnimStream) == 24);
static_assert(offsetof(OvDefAnimStream, m_uiCurveCount) == 8);
static_assert(offsetof(OvDefAnimStream, m_pCurves) == 16);
