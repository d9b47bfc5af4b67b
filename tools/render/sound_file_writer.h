// Writes stereo float audio as WAV or FLAC (16 or 24-bit integer, or 32-bit float for WAV)
// through libsndfile, into a temporary file that becomes the target only when finish() succeeds.
#pragma once

#include <memory>
#include <string>

#include "tools/render/file_bytes.h"

enum class ESoundContainer { kWav, kFlac };
enum class ESampleFormat { kInt16, kInt24, kFloat32 };

struct CSoundFormat {
    ESoundContainer container = ESoundContainer::kWav;
    ESampleFormat sample = ESampleFormat::kInt24;
};

class CSoundFileWriter {
public:
    // Throws CRenderError: kExitUsage for a format the container cannot hold, kExitWriteFailed
    // when the file cannot be created.
    CSoundFileWriter(const std::string& path, const CSoundFormat& format, int sampleRate);
    ~CSoundFileWriter();
    CSoundFileWriter(const CSoundFileWriter&) = delete;
    CSoundFileWriter& operator=(const CSoundFileWriter&) = delete;

    // Appends frames of interleaved stereo samples.
    void write(const float* interleaved, long frames);
    // Completes the file and moves it into place.
    void finish();

private:
    std::string path;
    std::unique_ptr<CPendingFile> pending;
    struct sf_private_tag* file = nullptr; // libsndfile's SNDFILE
};
