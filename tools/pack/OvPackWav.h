#pragma once
// OvPackWav: writes small PCM sound files (RIFF "WAVE", 16-bit little-endian) for
// the demo data, and makes the tones they hold.
// Ownership: plain values. Thread: any. Errors: OvPackWriteWavFile answers false
// with a message.
#include <cstdint>
#include <string>
#include <vector>

// The file's bytes: a "fmt " chunk (PCM) and a "data" chunk with the samples,
// interleaved by channel.
std::vector<uint8_t> OvPackWav(uint16_t uiChannels, uint32_t uiRate, const std::vector<int16_t>& samples);
bool OvPackWriteWavFile(const std::string& path, uint16_t uiChannels, uint32_t uiRate,
                        const std::vector<int16_t>& samples, std::string& rError);

// A mono tone of uiFrames frames: the sum of the partials (frequency in Hz,
// amplitude 0 to 1), scaled by an envelope that rises over fAttack seconds and,
// when fDecay is above 0, falls away exponentially with that time constant
// (seconds). Whole cycles of every partial make a tone that loops without a click.
struct OvPackPartial
{
    float m_fFrequency;
    float m_fAmplitude;
};
std::vector<int16_t> OvPackTone(uint32_t uiFrames, uint32_t uiRate, const std::vector<OvPackPartial>& partials,
                                float fAttack, float fDecay);
