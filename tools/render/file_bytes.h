// Whole-file reads with a size limit, and writes that leave either the complete new file or
// nothing: the data goes to a temporary file in the target's directory, renamed on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the file; throws CRenderError (kExitUnreadable) when it is missing, unreadable or larger
// than maxBytes.
std::vector<uint8_t> readFileBytes(const std::string& path, size_t maxBytes);

// A temporary file beside target that becomes target on commit(); removed otherwise.
class CPendingFile {
public:
    // Throws CRenderError (kExitWriteFailed) when the temporary file cannot be created.
    explicit CPendingFile(const std::string& target);
    ~CPendingFile();
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    const std::string& temporaryPath() const { return tempPath; }
    // Hands the open descriptor over to a writer that closes it; commit() then skips close.
    int releaseDescriptor();
    int descriptor() const { return fd; }
    // Closes the temporary file and renames it to the target; throws on failure.
    void commit();
    // Removes the temporary file now (also done by the destructor unless committed).
    void discard();

private:
    std::string targetPath;
    std::string tempPath;
    int fd = -1;
    bool done = false;
};

// Writes bytes to path through a CPendingFile.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
