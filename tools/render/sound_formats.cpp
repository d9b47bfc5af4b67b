/*
 * Finds the libsndfile format for a file type and answers what the library at hand can write.
 * Compressed codecs come from a fixed table, PCM and float containers from the library's own list;
 * both are checked with sf_format_check through valid(). choose() and writableTypes() read the
 * same two sources, so the types named in an error are ones choose() knows.
 */
#include "tools/render/sound_formats.h"

#include <algorithm>
#include <cctype>
#include <sndfile.h>
#include <vector>

#include "tools/render/render_error.h"

namespace {

// Names libsndfile's major table does not give (it lists Ogg as "oga" and MPEG as "m1a"), with
// the codec each stands for.
struct CCodecName {
    const char* name;
    int format;
    const char* description;
};
const CCodecName kCodecNames[] = {
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"},
    {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "Ogg Opus"},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "MP3"},
    {"m1a", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "MP3"},
};

std::string lowered(std::string text) {
    // tolower is undefined for negative values other than EOF, which bytes above 127 can be as
    // plain char.
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// Probes at 44100 Hz stereo, so a format accepted here can still be refused when opened at another
// rate.
bool valid(int format) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = format;
    return sf_format_check(&info) != 0;
}

int subtypeOf(ESampleFormat bits) {
    switch (bits) {
    case ESampleFormat::kInt16:
        return SF_FORMAT_PCM_16;
    case ESampleFormat::kInt24:
        return SF_FORMAT_PCM_24;
    case ESampleFormat::kFloat32:
        return SF_FORMAT_FLOAT;
    }
    return SF_FORMAT_PCM_24;
}

struct CMajorFormat {
    int format;
    std::string name;
    std::string extension;
};

// libsndfile's major formats that hold 16-bit PCM, each extension once (the first wins: WAV
// before NIST's and WAVEX's .wav).
std::vector<CMajorFormat> pcmContainers() {
    std::vector<CMajorFormat> formats;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The index goes in through info.format and the call replaces it with the format's code.
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.extension)
            continue;
        std::string extension = lowered(info.extension);
        bool seen = false;
        for (const CMajorFormat& known : formats)
            seen = seen || known.extension == extension;
        // An extension counts as seen once its format is accepted, so one that cannot hold 16-bit
        // PCM does not block a later one with the same extension.
        if (!seen && valid(info.format | SF_FORMAT_PCM_16))
            formats.push_back({info.format, info.name, extension});
    }
    return formats;
}

const char* bitsText(int subtype) {
    return subtype == SF_FORMAT_PCM_16 ? "16" : subtype == SF_FORMAT_PCM_24 ? "24" : "32f";
}

} // namespace

std::string CSoundFormats::typeOfPath(const std::string& path) {
    // out.d/song has its last dot before the last slash and so no type; Song.WAV gives wav.
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return lowered(path.substr(dot + 1));
}

std::string CSoundFormats::writableTypes() {
    std::vector<std::string> names;
    for (const CMajorFormat& format : pcmContainers()) {
        names.push_back(format.extension);
        if (format.extension == "aiff")
            names.push_back("aif");
    }
    for (const CCodecName& codec : kCodecNames)
        if (valid(codec.format))
            names.push_back(codec.name);
    // The common types first, in this order, then the others as libsndfile lists them.
    const std::vector<std::string> common = {"wav", "flac", "aiff", "aif", "ogg", "opus", "mp3"};
    // Names outside the list all rank 7 and, with a stable sort, keep their order.
    auto rank = [&](const std::string& name) {
        return std::find(common.begin(), common.end(), name) - common.begin();
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

CSoundFormat CSoundFormats::choose(const std::string& typeName, ESampleFormat bits, bool bitsGiven,
                                   const std::string& context) {
    std::string type = lowered(typeName);
    // Codecs come first and ignore bits; one this library lacks falls through to the containers.
    for (const CCodecName& codec : kCodecNames)
        if (type == codec.name && valid(codec.format))
            return {codec.format, codec.description, true};
    if (type == "aif")
        type = "aiff";
    for (const CMajorFormat& container : pcmContainers()) {
        if (container.extension != type)
            continue;
        int subtype = subtypeOf(bits);
        if (!valid(container.format | subtype)) {
            std::string taken;
            for (int candidate : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT})
                if (valid(container.format | candidate))
                    taken += std::string(taken.empty() ? "" : " or ") + bitsText(candidate);
            // An explicit --bits that does not fit is an error, while a default gives way to 16
            // bits, which pcmContainers() has already checked.
            if (bitsGiven || taken.empty())
                throw CRenderError(kExitUsage,
                                   context + ": " + container.name + " files take --bits " + taken);
            subtype = SF_FORMAT_PCM_16;
        }
        // The last field is true for integer PCM and false for float.
        return {container.format | subtype, container.name, subtype != SF_FORMAT_FLOAT};
    }
    throw CRenderError(kExitUsage,
                       context + ": " +
                           (type.empty() ? "no file type (no extension)"
                                         : "cannot write files of type '" + type + "'") +
                           "; this libsndfile writes " + writableTypes());
}

bool CSoundFormats::takesFloat(const CSoundFormat& format) {
    // The mask drops the encoding and keeps the container, so the answer is about what the
    // container could hold: 24-bit WAV gives true.
    return valid((format.sndfileFormat & SF_FORMAT_TYPEMASK) | SF_FORMAT_FLOAT);
}
