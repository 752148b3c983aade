/*
 * Measures a clip's loudness, turns its float samples into 16-bit integers and saves them as a WAV
 * file. WriteWav takes its data from ToInt16 and sends numbers through PutU32 and PutU16, so they
 * go out low byte first, as WAV requires, whatever the byte order of the machine.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace platform {

float AudioClip::Peak() const {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

float AudioClip::Rms() const {
    if (samples.empty()) return 0.0f;
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

std::vector<int16_t> AudioClip::ToInt16() const {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const float s = std::clamp(samples[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both signs symmetric: 1 gives 32767, -1 gives -32767, and 0.5
        // gives 16383.5, which rounds to 16384.
        out[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
    }
    return out;
}

namespace {

void PutU32(std::ofstream& f, uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    f.write(b, 4);
}

void PutU16(std::ofstream& f, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
    f.write(b, 2);
}

}  // namespace

bool WriteWav(const AudioClip& clip, const std::string& path) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const std::vector<int16_t> pcm = clip.ToInt16();
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    const uint16_t channels = static_cast<uint16_t>(clip.channels);
    const uint32_t rate = static_cast<uint32_t>(clip.sampleRate);
    f.write("RIFF", 4);
    // This size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk and
    // 8 for the data header make 36.
    PutU32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    PutU32(f, 16);
    PutU16(f, 1);  // integer PCM
    PutU16(f, channels);
    PutU32(f, rate);
    PutU32(f, rate * channels * 2);
    PutU16(f, static_cast<uint16_t>(channels * 2));
    PutU16(f, 16);
    f.write("data", 4);
    PutU32(f, dataBytes);
    for (int16_t s : pcm) PutU16(f, static_cast<uint16_t>(s));
    return static_cast<bool>(f);
}

}  // namespace platform
