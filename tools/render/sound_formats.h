// The audio file types tavorn-render writes, as the installed libsndfile offers them: a file
// name's extension (or a --format name) is looked up in libsndfile's own table of major formats,
// plus the names its table leaves out (ogg and opus for the Ogg codecs, mp3, aif). Integer and
// float PCM containers take the --bits sample format; the compressed ones use their codec.
#pragma once

#include <string>

enum class ESampleFormat { kInt16, kInt24, kFloat32 };

struct CSoundFormat {
    int sndfileFormat = 0;  // major | subtype, as SF_INFO.format
    std::string name;       // the type as libsndfile names it, for messages
    bool fixedPoint = true; // integer PCM or a codec: samples past full scale clip
};

class CSoundFormats {
public:
    // The format for typeName (an extension or --format name, any case). bits applies to PCM
    // containers; bitsGiven makes a sample format the container cannot hold an error.
    // Throws CRenderError (kExitUsage) naming what the installed libsndfile can write.
    static CSoundFormat choose(const std::string& typeName, ESampleFormat bits, bool bitsGiven,
                               const std::string& context);
    // The type name of a file path: its extension, or "" when it has none.
    static std::string typeOfPath(const std::string& path);
    // Every type name this libsndfile can write, comma separated.
    static std::string writableTypes();
    // Whether the format's container also takes 32-bit float samples.
    static bool takesFloat(const CSoundFormat& format);
};
