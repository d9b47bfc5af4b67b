// The fixture of the tests that run the tavorn-render program on the built plug-in: a private
// temporary folder, a runner that captures the program's output and exit code, and readers
// for the files it writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sndfile.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct CRun {
    int exitCode;
    std::string output; // stdout and stderr
};

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavorn-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs tavorn-render on the built plug-in; quiet leaves out the summary line.
    CRun run(const std::string& arguments, bool quiet = true) const {
        std::string command = std::string(TAVORN_RENDER_EXE) + " --plugin " + TAVORN_PLUGIN +
                              (quiet ? " -q " : " ") + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }

    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

    static Bytes read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // The interleaved samples of a sound file, as floats.
    static std::vector<float> samples(const std::string& file) {
        SF_INFO info{};
        SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
        if (!sound)
            return {};
        std::vector<float> data((size_t)(info.frames * info.channels));
        sf_readf_float(sound, data.data(), info.frames);
        sf_close(sound);
        return data;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        DIR* listing = opendir(dir.c_str());
        while (dirent* entry = readdir(listing))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(listing);
        return names;
    }

    std::string dir;
};
