// Writes stereo float audio in any format libsndfile writes (see sound_formats.h), into a
// temporary file that becomes the target only when finish() succeeds.
#pragma once

#include <memory>
#include <string>

#include "tools/render/file_bytes.h"
#include "tools/render/sound_formats.h"

class CSoundFileWriter {
public:
    // Throws CRenderError (kExitWriteFailed) when the file cannot be created, with libsndfile's
    // reason (Opus, for one, takes only some sample rates).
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
