/*
 * Finds key-frame tracks in a package's payload and works out an object's state at a given frame.
 * FindKeyFrameTrack fills a track description, and EvaluateKeyFrameTrack uses it to pick the keys
 * around the frame and blend them into the caller's state, where masked channels keep their
 * values. Keys come in several sizes that share the same head, so the stride given to the lookup
 * decides how they are stepped through and which extra fields are blended.
 */
#include "ui/KeyFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ui/UiPackage.h"

bool g_abUiDrawDirty[2] = {false, false};

namespace
{
constexpr float kEasePi = 3.141592f;

uint8_t LerpByte(uint8_t a, uint8_t b, float t)
{
    // The scaled difference is signed and cut toward zero: at 0.25, going from 10 to 20 gives 12
    // and from 20 to 10 gives 18.
    return uint8_t(int32_t(a) + int32_t(float(int32_t(b) - int32_t(a)) * t));
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Takes a key whole, honouring the mask on the channels it covers.
void TakeKey(const KeyFrame& key, uint8_t ucMask, KeyFrame& rState)
{
    // Copying everything and then restoring the masked channels means that label, frame, depth and
    // visibility, which have no mask bit here, come from the key.
    const KeyFrame old = rState;
    rState = key;
    if (ucMask & UI_CHANNEL_POSITION)
    {
        rState.m_fX = old.m_fX;
        rState.m_fY = old.m_fY;
    }
    if (ucMask & UI_CHANNEL_ROTATION)
        rState.m_fRotation = old.m_fRotation;
    if (ucMask & UI_CHANNEL_SCALE)
    {
        rState.m_fScaleX = old.m_fScaleX;
        rState.m_fScaleY = old.m_fScaleY;
    }
    if (ucMask & UI_CHANNEL_RED)
        rState.m_ucRed = old.m_ucRed;
    if (ucMask & UI_CHANNEL_GREEN)
        rState.m_ucGreen = old.m_ucGreen;
    if (ucMask & UI_CHANNEL_BLUE)
        rState.m_ucBlue = old.m_ucBlue;
    if (ucMask & UI_CHANNEL_ALPHA)
        rState.m_ucAlpha = old.m_ucAlpha;
}

// Index of the later key b of the segment holding the frame (a = b - 1), or of
// the key itself when no interpolation applies (bInterpolate false).
uint32_t FindSegment(const CKeyFrameTrack& track, uint32_t uiFrame, bool& rbInterpolate)
{
    rbInterpolate = false;
    const uint32_t uiCount = track.m_uiCount;
    // Frames outside the track hold its first or last key. Past these two tests the frame lies
    // after key 0, so b is at least 1 and b - 1 exists. The search needs keys in ascending frame
    // order.
    if (uiFrame <= track.Key(0).m_uiFrame)
        return 0;
    if (uiFrame > track.Key(uiCount - 1).m_uiFrame)
        return uiCount - 1;
    uint32_t b = 1;
    // Tracks of 12 or more keys are halved and shorter ones scanned, with the same result: for
    // keys at 0, 10 and 20, frame 15 gives b = 2.
    if (uiCount - 1 > 10)
    {
        // Halving over the segments: the first key whose frame is at least f.
        uint32_t uiLow = 1, uiHigh = uiCount - 1;
        while (uiLow < uiHigh)
        {
            const uint32_t uiMiddle = uiLow + (uiHigh - uiLow) / 2;
            if (track.Key(uiMiddle).m_uiFrame < uiFrame)
                uiLow = uiMiddle + 1;
            else
                uiHigh = uiMiddle;
        }
        b = uiLow;
    }
    else
    {
        while (b < uiCount - 1 && track.Key(b).m_uiFrame < uiFrame)
            ++b;
    }
    // With an exact hit taken out here, an interpolated frame lies strictly between two keys of
    // different frames.
    if (track.Key(b).m_uiFrame == uiFrame)
        return b;
    rbInterpolate = true;
    return b;
}
}  // namespace

KeyFrame CKeyFrameTrack::Key(uint32_t i) const
{
    // Only the common head is copied, whatever the stride. A key that cannot be reached reads as
    // all zeros.
    KeyFrame key{};
    if (const uint8_t* p = KeyAt(i))
        std::memcpy(&key, p, sizeof(key));
    return key;
}

bool CheckKeyFramePayload(const UiPayload& payload, std::string& rError, uint32_t& ruiOffset)
{
    ruiOffset = 0;
    if (!payload.Has(0, 4))
    {
        rError = "the key-frame payload has no count";
        return false;
    }
    const uint32_t uiTracks = payload.Word(0);
    if (!payload.Has(4, uint64_t(uiTracks) * UI_TRACK_SIZE))
    {
        rError = std::to_string(uiTracks) + " tracks do not fit in the payload";
        return false;
    }
    for (uint32_t j = 0; j < uiTracks; ++j)
    {
        ruiOffset = 4 + j * UI_TRACK_SIZE;
        const uint32_t uiKeys = payload.Word(ruiOffset + 4);
        // The key count is the low 16 bits of the word; the lookup below applies the same mask.
        const uint32_t uiCount = payload.Word(ruiOffset + 8) & 0xFFFFu;
        if (!payload.Has(uiKeys, uint64_t(uiCount) * sizeof(KeyFrame)))
        {
            rError = "the " + std::to_string(uiCount) + " keys of track " + std::to_string(j) +
                     " lie outside the payload";
            return false;
        }
    }
    return true;
}

bool FindKeyFrameTrack(const UiPackage* pPackage, uint32_t uiTrackId, uint32_t uiStride, CKeyFrameTrack& rTrack)
{
    // Resetting first means a failed lookup leaves an empty track, not the caller's previous one.
    rTrack = CKeyFrameTrack();
    if (!pPackage)
        return false;
    const UiPayload& payload = pPackage->m_KeyFrames.m_Payload;
    const uint32_t uiTracks = pPackage->m_KeyFrames.m_uiCount;
    if (payload.IsEmpty() || !payload.Has(4, uint64_t(uiTracks) * UI_TRACK_SIZE))
        return false;
    // Halving relies on the tracks being stored in ascending order of unsigned id.
    int64_t iLow = 0, iHigh = int64_t(uiTracks) - 1;
    while (iLow <= iHigh)
    {
        const int64_t iMiddle = iLow + (iHigh - iLow) / 2;
        const uint32_t uiAt = 4 + uint32_t(iMiddle) * UI_TRACK_SIZE;
        const uint32_t uiId = payload.Word(uiAt);
        if (uiId < uiTrackId)
            iLow = iMiddle + 1;
        else if (uiId > uiTrackId)
            iHigh = iMiddle - 1;
        else
        {
            const uint32_t uiCount = payload.Word(uiAt + 8) & 0xFFFFu;
            const uint32_t uiKeys = payload.Word(uiAt + 4);
            // CheckKeyFramePayload measured the keys at the basic size, so the larger extended
            // keys are measured again with the real stride. A track without keys counts as not
            // found.
            if (uiCount == 0 || !payload.Has(uiKeys, uint64_t(uiCount) * uiStride))
                return false;
            rTrack.m_uiId = uiId;
            rTrack.m_Payload = payload;
            rTrack.m_uiFirstKey = uiKeys;
            rTrack.m_uiCount = uiCount;
            rTrack.m_uiStride = uiStride;
            rTrack.m_fWidth = payload.Float(uiAt + 12);
            rTrack.m_fHeight = payload.Float(uiAt + 16);
            return true;
        }
    }
    return false;
}

uint8_t* FindKeyFrameLabel(const CKeyFrameTrack& track, uint32_t uiLabel)
{
    // Keys are tried in order, so the earliest one with the label wins.
    for (uint32_t i = 0; i < track.m_uiCount; ++i)
    {
        uint8_t* p = track.KeyAt(i);
        if (p && UiLoad<uint32_t>(p) == uiLabel)
            return p;
    }
    return nullptr;
}

void EvaluateKeyFrameTrack(const CKeyFrameTrack& track, uint32_t uiFrame, int32_t iEaseMode, uint8_t ucMask,
                           KeyFrame& rState, uint8_t* pExtended)
{
    if (!track.IsValid() || track.m_uiCount == 0)
        return;
    const bool bExtended = track.m_uiStride > sizeof(KeyFrame);
    const bool bParticle = track.m_uiStride == sizeof(ParticleKeyFrame);
    bool bInterpolate = false;
    const uint32_t uiB = track.m_uiCount == 1 ? 0 : FindSegment(track, uiFrame, bInterpolate);
    if (!bInterpolate)
    {
        const KeyFrame key = track.Key(uiB);
        // One key of an extended layout, or a particle key, takes its head whole.
        if (bExtended && (track.m_uiCount == 1 || bParticle))
            rState = key;
        else
            TakeKey(key, ucMask, rState);
        if (pExtended)
        {
            // The stored key brings the extended fields, then the state overwrites its head. In
            // the other order the masked channels would be lost.
            std::memcpy(pExtended, track.KeyAt(uiB), track.m_uiStride);
            std::memcpy(pExtended, &rState, sizeof(KeyFrame));
        }
        return;
    }
    const KeyFrame a = track.Key(uiB - 1);
    const KeyFrame b = track.Key(uiB);
    // FindSegment interpolates only strictly between two keys, so the divisor is not zero. Keys at
    // 10 and 30 with frame 15 give 0.25.
    float t = float(uiFrame - a.m_uiFrame) / float(b.m_uiFrame - a.m_uiFrame);
    // The cosine curve starts and ends slowly and keeps 0, 0.5 and 1 in place; 0.25 becomes about
    // 0.146.
    if (iEaseMode == 1)
        t = (std::cos(t * kEasePi) + 1.0f) * -0.5f + 1.0f;
    const float fSpan = float(b.m_uiFrame - a.m_uiFrame) * t;
    rState.m_uiLabel = a.m_uiLabel;
    // The state's frame follows the eased time: between keys at 10 and 30, frame 15 is stored as
    // 15 without easing but as 12 with it.
    rState.m_uiFrame = a.m_uiFrame + uint32_t(std::max(fSpan, 0.0f));
    if (!(ucMask & UI_CHANNEL_RED))
        rState.m_ucRed = LerpByte(a.m_ucRed, b.m_ucRed, t);
    if (!(ucMask & UI_CHANNEL_GREEN))
        rState.m_ucGreen = LerpByte(a.m_ucGreen, b.m_ucGreen, t);
    if (!(ucMask & UI_CHANNEL_BLUE))
        rState.m_ucBlue = LerpByte(a.m_ucBlue, b.m_ucBlue, t);
    if (!(ucMask & UI_CHANNEL_ALPHA))
        rState.m_ucAlpha = LerpByte(a.m_ucAlpha, b.m_ucAlpha, t);
    if (!(ucMask & UI_CHANNEL_POSITION))
    {
        rState.m_fX = Lerp(a.m_fX, b.m_fX, t);
        rState.m_fY = Lerp(a.m_fY, b.m_fY, t);
    }
    if (!(ucMask & UI_CHANNEL_SCALE))
    {
        rState.m_fScaleX = Lerp(a.m_fScaleX, b.m_fScaleX, t);
        rState.m_fScaleY = Lerp(a.m_fScaleY, b.m_fScaleY, t);
    }
    if (!(ucMask & UI_CHANNEL_ROTATION))
        rState.m_fRotation = Lerp(a.m_fRotation, b.m_fRotation, t);
    rState.m_fDepth = Lerp(a.m_fDepth, b.m_fDepth, t);
    // Depth is blended whatever the mask, and both flags are raised whenever the segment's two
    // depths differ.
    if (a.m_fDepth != b.m_fDepth)
        g_abUiDrawDirty[0] = g_abUiDrawDirty[1] = true;
    // Visibility is not blended: inside the segment the earlier key's value holds.
    rState.m_usVisible = uiFrame == b.m_uiFrame ? b.m_usVisible : a.m_usVisible;
    if (!pExtended)
        return;
    // Only the head is written here. Bytes after it stay as the caller left them unless a layout
    // below fills them.
    std::memcpy(pExtended, &rState, sizeof(KeyFrame));
    if (track.m_uiStride == sizeof(GouraudKeyFrame))
    {
        GouraudKeyFrame ka, kb;
        std::memcpy(&ka, track.KeyAt(uiB - 1), sizeof(ka));
        std::memcpy(&kb, track.KeyAt(uiB), sizeof(kb));
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 4; ++i)
                pExtended[40 + 4 * c + i] = LerpByte(ka.m_aucCorners[c][i], kb.m_aucCorners[c][i], t);
    }
    else if (bParticle)
    {
        ParticleKeyFrame pa, pb, out;
        std::memcpy(&pa, track.KeyAt(uiB - 1), sizeof(pa));
        std::memcpy(&pb, track.KeyAt(uiB), sizeof(pb));
        // Starting from the caller's buffer keeps the head just written when the whole key is
        // copied back.
        std::memcpy(&out, pExtended, sizeof(out));
        out.m_uiHeld = pa.m_uiHeld;
        // The signed 64-bit difference keeps a falling value from wrapping, and the clamp then
        // holds it: from 50 to 20 it stays at 50 throughout the segment.
        out.m_uiFrameLike =
            pa.m_uiFrameLike + uint32_t(std::max(float(int64_t(pb.m_uiFrameLike) - int64_t(pa.m_uiFrameLike)) * t, 0.0f));
        for (int i = 0; i < 2; ++i)
            out.m_aiIntegers[i] = pa.m_aiIntegers[i] + int32_t(float(pb.m_aiIntegers[i] - pa.m_aiIntegers[i]) * t);
        for (int i = 0; i < 11; ++i)
            out.m_afFloats[i] = Lerp(pa.m_afFloats[i], pb.m_afFloats[i], t);
        std::memcpy(pExtended, &out, sizeof(out));
    }
}
