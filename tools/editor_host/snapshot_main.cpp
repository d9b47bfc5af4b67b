// Draws the editor on the offscreen back end and writes the picture, or compares it with a
// screenshot of a real window outside the value labels (whose text each platform renders its
// own way).
//
//   tavorn-editor-snapshot --instrument OUT.ppm           the instrument's default program
//   tavorn-editor-snapshot VALUES OUT.ppm [--compare WINDOW.ppm]
//
// VALUES is the editor host's values.txt: each control shows its line's lastAutomated value,
// the value the real editor was last given. The picture is at the scale TAVORN_UI_SCALE names
// (1x without it), as the real editor's would be.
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

struct Picture {
    int width = 0;
    int height = 0;
    CUiScale scale;
    std::vector<uint32_t> pixels;
};

Picture pictureOf(AEffEditor* editor) {
    Picture picture;
    if (!editor->open(reinterpret_cast<void*>(1)))
        return picture;
    editor->idle();
    CFrame* frame = static_cast<CVstEditor*>(editor)->getTavornEditor().getFrame();
    const CPixelBuffer& buffer = frame->getBackBuffer();
    picture = {
        buffer.width(), buffer.height(), frame->getScale(),
        std::vector<uint32_t>(buffer.data(), buffer.data() + buffer.width() * buffer.height())};
    editor->close();
    return picture;
}

bool inLabel(int x, int y, CUiScale scale) {
    for (const ControlPlace& place : kControlPlaces)
        if (!place.isSwitch && scale.rect(labelRectOf(place.rect)).contains({x, y}))
            return true;
    return false;
}

// Pixels that differ outside the labels; prints the first few.
long compare(const Picture& offscreen, const std::vector<uint32_t>& window) {
    long differing = 0;
    for (int y = 0; y < offscreen.height; ++y) {
        for (int x = 0; x < offscreen.width; ++x) {
            size_t i = (size_t)y * offscreen.width + x;
            if (inLabel(x, y, offscreen.scale) || offscreen.pixels[i] == window[i])
                continue;
            if (++differing <= 10)
                std::printf("differs at %d,%d: offscreen %06x, window %06x\n", x, y,
                            offscreen.pixels[i], window[i]);
        }
    }
    return differing;
}

bool write(const std::string& path, const Picture& picture) {
    return !picture.pixels.empty() && writePpm(path, picture.width, picture.height, picture.pixels);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--instrument") == 0) {
        CTavornVst synth(nullptr, createVstEditor);
        return write(argv[2], pictureOf(synth.getEditor())) ? 0 : 1;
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
    Picture picture = pictureOf(holder->getEditor());
    if (!write(argv[2], picture))
        return 1;
    if (argc == 3)
        return 0;
    int w = 0, h = 0;
    std::vector<uint32_t> window;
    if (!readPpm(argv[4], w, h, window) || w != picture.width || h != picture.height) {
        std::fprintf(stderr, "%s is not a %d x %d picture\n", argv[4], picture.width,
                     picture.height);
        return 1;
    }
    long differing = compare(picture, window);
    std::printf("%ld pixels outside the labels differ\n", differing);
    return differing == 0 ? 0 : 1;
}
