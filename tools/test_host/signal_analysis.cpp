/*
 * Measures float buffers (level, finiteness, pitch) and decodes WAV files into the mono floats
 * those measurements take. The measuring functions keep no state and read straight from the
 * caller's pointer, so count samples must really be there. readWav walks the file's chunks and
 * uses readLe and decodeSample to turn bytes into floats. A pitch that cannot be found comes back
 * as 0 Hz, which centsBetween turns into a huge distance, so a tolerance check on it fails.
 */
#include "tools/test_host/signal_analysis.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

double rootMeanSquare(const float* samples, size_t count) {
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += (double)samples[i] * samples[i];
    return std::sqrt(sum / (double)count);
}

bool allFinite(const std::vector<float>& samples) {
    for (float sample : samples)
        if (!std::isfinite(sample))
            return false;
    return true;
}

// Compares the signal with itself shifted by each candidate period. With 100 to 2000 Hz at 44100
// Hz the lags run from 22 to 441, and fewer than 884 samples give 0.
double estimateFundamental(const float* samples, size_t count, double sampleRate, double minHz,
                           double maxHz) {
    size_t minLag = (size_t)std::floor(sampleRate / maxHz);
    size_t maxLag = (size_t)std::ceil(sampleRate / minHz);
    // Keeps lag 0, where any signal matches itself perfectly, out of the neighbours read below.
    if (minLag < 2)
        minLag = 2;
    if (count < 2 * maxLag + 2)
        return 0.0;
    // The largest index read, window - 1 + maxLag + 1, is then count - 1. The length test above
    // also keeps this unsigned subtraction from wrapping.
    size_t window = count - maxLag - 1;
    std::vector<double> correlation(maxLag + 2, 0.0);
    double best = 0.0;
    // One extra lag at each end gives every candidate two neighbours.
    for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double cross = 0.0, energyA = 0.0, energyB = 0.0;
        for (size_t i = 0; i < window; ++i) {
            cross += (double)samples[i] * samples[i + lag];
            energyA += (double)samples[i] * samples[i];
            energyB += (double)samples[i + lag] * samples[i + lag];
        }
        // Dividing by both energies makes the score independent of loudness, so a decaying note
        // still scores near 1; silence scores 0.
        correlation[lag] = energyA > 0 && energyB > 0 ? cross / std::sqrt(energyA * energyB) : 0;
        if (lag >= minLag && lag <= maxLag && correlation[lag] > best)
            best = correlation[lag];
    }
    if (best < 0.5)
        return 0.0;
    // The first local maximum close to the best one is the period; later ones are multiples.
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        double here = correlation[lag];
        if (here < 0.95 * best || here < correlation[lag - 1] || here < correlation[lag + 1])
            continue;
        // A parabola through the three points places the peak between whole lags: 0.90, 1.00, 0.96
        // around lag 100 shift it by 0.21, giving about 440.06 Hz at 44100 Hz.
        double before = correlation[lag - 1], after = correlation[lag + 1];
        double curvature = before - 2.0 * here + after;
        double shift = curvature != 0.0 ? 0.5 * (before - after) / curvature : 0.0;
        return sampleRate / ((double)lag + shift);
    }
    return 0.0;
}

double centsBetween(double frequency, double reference) {
    if (frequency <= 0 || reference <= 0)
        return 1e9;
    return 1200.0 * std::log2(frequency / reference);
}

namespace {

uint32_t readLe(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

float decodeSample(const unsigned char* bytes, int format, int bits) {
    if (format == 3 && bits == 32) {
        float value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
    // Moves the sample's sign bit to bit 31, so all widths share one divisor: 16-bit 0xC000
    // becomes -0.5.
    int32_t value = (int32_t)(readLe(bytes, bits / 8) << (32 - bits));
    return (float)((double)value / 2147483648.0);
}

} // namespace

bool readWav(const std::string& path, CWavAudio& audio, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
        std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
        error = path + " is not a WAV file";
        return false;
    }
    int format = 0, bits = 0, channels = 0;
    double rate = 0;
    size_t offset = 12;
    while (offset + 8 <= data.size()) {
        const unsigned char* chunk = data.data() + offset;
        size_t size = readLe(chunk + 4, 4);
        size_t body = offset + 8;
        // A chunk that claims more bytes than the file holds is cut to what is there.
        size_t available = std::min(size, data.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = (int)readLe(chunk + 8, 2);
            channels = (int)readLe(chunk + 10, 2);
            rate = readLe(chunk + 12, 4);
            bits = (int)readLe(chunk + 22, 2);
            if (format == 0xFFFE && available >= 26)
                format = (int)readLe(chunk + 32, 2); // the sub-format's first two bytes
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format chunk must precede the data; otherwise format is still 0 and the file is
            // refused. Passing also means bits is at least 16, so frameBytes is not zero.
            bool supported = (format == 1 && (bits == 16 || bits == 24 || bits == 32)) ||
                             (format == 3 && bits == 32);
            if (!supported || channels < 1) {
                error =
                    "unsupported WAV format " + std::to_string(format) + "/" + std::to_string(bits);
                return false;
            }
            size_t frameBytes = (size_t)channels * (size_t)(bits / 8);
            size_t frames = available / frameBytes;
            audio.sampleRate = rate;
            audio.channels = channels;
            audio.mono.assign(frames, 0.0f);
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c)
                    sum += decodeSample(data.data() + body + f * frameBytes +
                                            (size_t)c * (size_t)(bits / 8),
                                        format, bits);
                audio.mono[f] = sum / (float)channels;
            }
            return true;
        }
        // Chunks are padded to even length: a size of 5 skips 6 bytes.
        offset = body + size + (size & 1);
    }
    error = path + " has no audio data";
    return false;
}
