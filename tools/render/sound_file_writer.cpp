/*
 * Passes float frames to libsndfile, which writes into a CPendingFile. finish() closes the sound
 * file and then commits the pending one; a writer destroyed earlier closes without committing.
 */
#include "tools/render/sound_file_writer.h"

#include <sndfile.h>

#include "tools/render/render_error.h"

CSoundFileWriter::CSoundFileWriter(const std::string& target, const CSoundFormat& format,
                                   int sampleRate)
    : path(target) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = format.sndfileFormat;
    pending = std::make_unique<CPendingFile>(target);
    // SF_TRUE makes sf_close close the descriptor too, so pending gives it up once the open
    // succeeds.
    file = sf_open_fd(pending->descriptor(), SFM_WRITE, &info, SF_TRUE);
    if (!file)
        throw CRenderError(kExitWriteFailed,
                           target + ": cannot write " + format.name + ": " + sf_strerror(nullptr));
    pending->releaseDescriptor(); // libsndfile closes it
    // Integer formats clip at full scale instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

CSoundFileWriter::~CSoundFileWriter() {
    if (file)
        sf_close(file);
}

void CSoundFileWriter::write(const float* interleaved, long frames) {
    if (sf_writef_float(file, interleaved, frames) != frames)
        throw CRenderError(kExitWriteFailed, path + ": cannot write: " + sf_strerror(file));
}

void CSoundFileWriter::finish() {
    int result = sf_close(file);
    // Cleared before the throw below, or the destructor would close the handle a second time.
    file = nullptr;
    if (result != 0)
        throw CRenderError(kExitWriteFailed, path + ": cannot write: " + sf_error_number(result));
    pending->commit();
}
