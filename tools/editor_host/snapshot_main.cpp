// Draws the editor on the offscreen back end and writes the picture, or compares it with a
// screenshot of a real window outside the value labels (whose text each platform renders its
// own way).
//
//   tavorn-editor-snapshot --instrument OUT.ppm           the instrument's default program
//   tavorn-editor-snapshot VALUES OUT.ppm [--compare WINDOW.ppm]
//
// VALUES is the editor host's values.txt: each control shows its line's lastAutomated value,
// the value the real editor was last given.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/control_layout.h"
#include "gui/frame.h"
#include "tools/editor_host/ppm_file.h"
#include "vst/tavorn_vst.h"
#include "vst/vst_editor.h"

namespace {

// Holds 64 values and nothing else, so that controls show exactly the values given.
class CValueHolder : public AudioEffectX {
public:
    CValueHolder() : AudioEffectX(nullptr, 1, kNumEditorParameters) {
        setEditor(createVstEditor(this));
    }
    void processReplacing(float**, float**, VstInt32) override {}
    float getParameter(VstInt32 index) override {
        return index >= 0 && index < kNumEditorParameters ? values[index] : 0.0f;
    }
    float values[kNumEditorParameters] = {};
};

bool readValues(const char* path, float* values) {
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    int index, automations, count = 0;
    float value, last;
    while (std::fscanf(file, "%d %f %d %f", &index, &value, &automations, &last) == 4) {
        if (index >= 0 && index < kNumEditorParameters) {
            values[index] = last;
            ++count;
        }
    }
    std::fclose(file);
    return count == kNumEditorParameters;
}

std::vector<uint32_t> pictureOf(AEffEditor* editor) {
    if (!editor->open(reinterpret_cast<void*>(1)))
        return {};
    editor->idle();
    const CPixelBuffer& buffer =
        static_cast<CVstEditor*>(editor)->getTavornEditor().getFrame()->getBackBuffer();
    std::vector<uint32_t> pixels(buffer.data(), buffer.data() + buffer.width() * buffer.height());
    editor->close();
    return pixels;
}

bool inLabel(int x, int y) {
    for (const ControlPlace& place : kControlPlaces)
        if (!place.isSwitch && labelRectOf(place.rect).contains({x, y}))
            return true;
    return false;
}

// Pixels that differ outside the labels; prints the first few.
long compare(const std::vector<uint32_t>& offscreen, const std::vector<uint32_t>& window, int width,
             int height) {
    long differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t i = (size_t)y * width + x;
            if (inLabel(x, y) || offscreen[i] == window[i])
                continue;
            if (++differing <= 10)
                std::printf("differs at %d,%d: offscreen %06x, window %06x\n", x, y, offscreen[i],
                            window[i]);
        }
    }
    return differing;
}

} // namespace

int main(int argc, char** argv) {
    const int width = 868, height = 444;
    if (argc == 3 && std::strcmp(argv[1], "--instrument") == 0) {
        CTavornVst synth(nullptr, createVstEditor);
        std::vector<uint32_t> pixels = pictureOf(synth.getEditor());
        return !pixels.empty() && writePpm(argv[2], width, height, pixels) ? 0 : 1;
    }
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--compare") == 0)) {
        std::fprintf(stderr,
                     "usage: %s --instrument OUT.ppm | VALUES OUT.ppm [--compare "
                     "WINDOW.ppm]\n",
                     argv[0]);
        return 2;
    }
    auto holder = std::make_unique<CValueHolder>();
    if (!readValues(argv[1], holder->values)) {
        std::fprintf(stderr, "cannot read 64 values from %s\n", argv[1]);
        return 1;
    }
    std::vector<uint32_t> pixels = pictureOf(holder->getEditor());
    if (pixels.empty() || !writePpm(argv[2], width, height, pixels))
        return 1;
    if (argc == 3)
        return 0;
    int w = 0, h = 0;
    std::vector<uint32_t> window;
    if (!readPpm(argv[4], w, h, window) || w != width || h != height) {
        std::fprintf(stderr, "%s is not a %d x %d picture\n", argv[4], width, height);
        return 1;
    }
    long differing = compare(pixels, window, width, height);
    std::printf("%ld pixels outside the labels differ\n", differing);
    return differing == 0 ? 0 : 1;
}
