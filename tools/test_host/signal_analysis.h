// Measurements a test host makes on rendered audio: level, fundamental frequency, and reading
// the WAV files that real hosts export.
#pragma once

#include <string>
#include <vector>

double rootMeanSquare(const float* samples, size_t count);

// True when no sample is NaN or infinite.
bool allFinite(const std::vector<float>& samples);

// The fundamental frequency of a periodic signal by normalised autocorrelation between minHz and
// maxHz (the shortest period whose correlation is close to the best, so octaves are not
// mistaken); 0 when nothing periodic is found.
double estimateFundamental(const float* samples, size_t count, double sampleRate,
                           double minHz = 30.0, double maxHz = 4000.0);

// Difference of two frequencies in cents.
double centsBetween(double frequency, double reference);

// A WAV file mixed down to one channel (PCM 16, 24 or 32 bit, or 32-bit float).
struct CWavAudio {
    double sampleRate = 0;
    int channels = 0;
    std::vector<float> mono;
};

bool readWav(const std::string& path, CWavAudio& audio, std::string& error);
