// Measures the magnitude response of every filter type and mode at a few cutoffs and resonances,
// from the real units at 44100 Hz, and writes one tab-separated file per type into a folder:
// a header line of curve names, then one line per frequency (Hz, then the gain of each curve in
// dB). Usage: filter_plot <output folder>
#include "tools/filter_plot/filter_measure.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;
constexpr int kResponseLength = 65536;
constexpr int kFrequencyPoints = 320;
constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 21000.0;
const float kCutoffs[] = {250.0f, 1000.0f, 4000.0f};
const float kResonances[] = {0.0f, 0.5f, 0.9f};

struct Panel {
    const char* title;
    int mode;
    float param;
};

struct TypeSheet {
    const char* fileName;
    int type;
    std::vector<Panel> panels;
};

// Point i of the logarithmic frequency grid, in Hz.
double gridFrequency(int i) {
    return kLowestHz * std::pow(kHighestHz / kLowestHz, i / (kFrequencyPoints - 1.0));
}

std::vector<Panel> modePanels() {
    return {{"Low", 0, 0.0f}, {"Band", 1, 0.0f}, {"High", 2, 0.0f}, {"Notch", 3, 0.0f}};
}

bool writeSheet(const std::string& folder, const TypeSheet& sheet) {
    CFilterSet filters(kRate);
    std::vector<std::string> names;
    std::vector<std::vector<double>> curves;
    for (const Panel& panel : sheet.panels) {
        for (float cutoff : kCutoffs) {
            for (float resonance : kResonances) {
                const std::vector<double> h = impulseResponse(
                    filters, {sheet.type, panel.mode, cutoff, resonance, panel.param},
                    kResponseLength);
                std::vector<double> curve;
                for (int i = 0; i < kFrequencyPoints; ++i) {
                    const double gain = magnitudeAt(h, gridFrequency(i), kRate);
                    curve.push_back(20.0 * std::log10(std::max(gain, 1e-9)));
                }
                char name[96];
                std::snprintf(name, sizeof name, "%s|%g|%g", panel.title, cutoff, resonance);
                names.emplace_back(name);
                curves.push_back(std::move(curve));
            }
        }
    }
    std::ofstream out(folder + "/" + sheet.fileName + ".tsv");
    out << "hz";
    for (const std::string& name : names) {
        out << '\t' << name;
    }
    out << '\n';
    for (int i = 0; i < kFrequencyPoints; ++i) {
        out << gridFrequency(i);
        for (const std::vector<double>& curve : curves) {
            out << '\t' << curve[static_cast<size_t>(i)];
        }
        out << '\n';
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: filter_plot <output folder>\n");
        return 2;
    }
    const std::vector<TypeSheet> sheets = {
        {"dirty", kFilterDirty, modePanels()},
        {"moog", kFilterMoog, {{"Low", 0, 0.0f}}},
        {"moog2", kFilterMoog2, modePanels()},
        {"ch12db", kFilterCh12db, modePanels()},
        {"x0x", kFilterX0x, {{"Param -1", 0, -1.0f}, {"Param 0", 0, 0.0f}, {"Param +1", 0, 1.0f}}},
        {"8580", kFilter8580, modePanels()},
        {"bw24db", kFilterBw24db, {{"Low", 0, 0.0f}}},
    };
    for (const TypeSheet& sheet : sheets) {
        if (!writeSheet(argv[1], sheet)) {
            std::fprintf(stderr, "filter_plot: cannot write %s/%s.tsv\n", argv[1], sheet.fileName);
            return 1;
        }
    }
    return 0;
}
