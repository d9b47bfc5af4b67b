// tavorn-score: compiles a text score (see score.h) into a Standard MIDI File.
#include <cstdio>
#include <string>

#include "tools/render/file_bytes.h"
#include "tools/render/render_error.h"
#include "tools/render/score.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tavorn-score SCORE.txt OUTPUT.mid\n", stderr);
        return kExitUsage;
    }
    try {
        // The limit, 4u << 20, is 4 MiB.
        std::vector<uint8_t> text = readFileBytes(argv[1], 4u << 20);
        // The whole score compiles before the output is touched, so an error in it leaves an
        // existing file alone. argv[1] also names the score in error messages.
        CMidiFileWriter song = CScore::compile(std::string(text.begin(), text.end()), argv[1]);
        writeFileAtomically(argv[2], song.bytes());
        return kExitOk;
    } catch (const CRenderError& error) {
        std::fprintf(stderr, "tavorn-score: %s\n", error.what());
        return error.exitCode();
    }
}
