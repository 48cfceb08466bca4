/*
 * Synthesises tones and wraps 16-bit samples in a WAV file. OvPackTone's mono samples can go to
 * OvPackWav with one channel, and OvPackWriteWavFile saves the bytes that OvPackWav returns. The
 * Put helpers append byte by byte, so the file is little-endian on any host.
 */
#include "tools/pack/OvPackWav.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace
{
void PutU16(std::vector<uint8_t>& r, uint16_t v)
{
    r.push_back(uint8_t(v & 0xFF));
    r.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& r, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r.push_back(uint8_t((v >> (8 * i)) & 0xFF));
}
void PutId(std::vector<uint8_t>& r, const char* pcId)
{
    for (int i = 0; i < 4; ++i)
        r.push_back(uint8_t(pcId[i]));
}
}  // namespace

std::vector<uint8_t> OvPackWav(uint16_t uiChannels, uint32_t uiRate, const std::vector<int16_t>& samples)
{
    const uint16_t uiAlign = uint16_t(uiChannels * 2);
    const uint32_t uiData = uint32_t(samples.size() * 2);
    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    // Counts all that follows this field: "WAVE", two chunk headers, the 16 format bytes and the
    // data. 100 samples give 200 data bytes and a size of 236.
    PutU32(file, 4 + 8 + 16 + 8 + uiData + (uiData & 1));
    PutId(file, "WAVE");
    PutId(file, "fmt ");
    PutU32(file, 16);
    PutU16(file, 1);   // PCM
    PutU16(file, uiChannels);
    PutU32(file, uiRate);
    // Bytes per second: 44100 Hz stereo has 4-byte frames, so 176400.
    PutU32(file, uiRate * uiAlign);
    PutU16(file, uiAlign);
    PutU16(file, 16);
    PutId(file, "data");
    PutU32(file, uiData);
    for (int16_t s : samples)
        PutU16(file, uint16_t(s));
    return file;
}

bool OvPackWriteWavFile(const std::string& path, uint16_t uiChannels, uint32_t uiRate,
                        const std::vector<int16_t>& samples, std::string& rError)
{
    const std::vector<uint8_t> bytes = OvPackWav(uiChannels, uiRate, samples);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
    {
        rError = "cannot write " + path;
        return false;
    }
    return true;
}

std::vector<int16_t> OvPackTone(uint32_t uiFrames, uint32_t uiRate, const std::vector<OvPackPartial>& partials,
                                float fAttack, float fDecay)
{
    std::vector<int16_t> samples(uiFrames);
    for (uint32_t i = 0; i < uiFrames; ++i)
    {
        const double t = double(i) / double(uiRate);
        double v = 0.0;
        for (const OvPackPartial& p : partials)
            v += p.m_fAmplitude * std::sin(6.283185307179586 * p.m_fFrequency * t);
        // Decay runs from time 0, not from the end of the attack, so the two overlap. An fAttack
        // of 0 starts at full level.
        double fEnvelope = fAttack > 0.0f ? std::min(1.0, t / fAttack) : 1.0;
        if (fDecay > 0.0f)
            fEnvelope *= std::exp(-t / fDecay);
        // The sum is clamped before scaling, so loud partials clip at 32000 instead of overflowing
        // int16_t.
        samples[i] = int16_t(std::lround(std::clamp(v * fEnvelope, -1.0, 1.0) * 32000.0));
    }
    return samples;
}
