/*
 * Reads whole files up to a size limit and writes files so that the target appears complete or not
 * at all. CPendingFile collects the output in a temporary file beside the target; commit renames
 * it into place, and the destructor removes it if that did not happen. Failures are thrown as
 * CRenderError with the path in front.
 */
#include "tools/render/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/render/render_error.h"

namespace {

std::string systemError() {
    return std::strerror(errno);
}

// "out/a.wav" gives "out", "/a.wav" gives "/", and a bare "a.wav" gives ".".
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<uint8_t> readFileBytes(const std::string& path, size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        throw CRenderError(kExitUnreadable, path + ": cannot open: " + systemError());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw CRenderError(kExitUnreadable, path + ": not a regular file");
    }
    if ((uint64_t)info.st_size > maxBytes) {
        ::close(fd);
        throw CRenderError(kExitUnreadable, path + ": larger than the limit of " +
                                                std::to_string(maxBytes) + " bytes");
    }
    std::vector<uint8_t> bytes((size_t)info.st_size);
    size_t got = 0;
    // read may return less than asked, so the loop goes on until the size seen by fstat is
    // reached. Bytes appended to the file meanwhile are not read.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The reason is taken before the close, which could change errno.
            std::string reason = n < 0 ? systemError() : "file shrank while reading";
            ::close(fd);
            throw CRenderError(kExitUnreadable, path + ": cannot read: " + reason);
        }
        got += (size_t)n;
    }
    ::close(fd);
    return bytes;
}

CPendingFile::CPendingFile(const std::string& target) : targetPath(target) {
    // The temporary file shares the target's directory because rename cannot cross file systems.
    std::string pattern = directoryOf(target) + "/." + baseNameOf(target) + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    fd = ::mkstemp(name.data());
    if (fd < 0)
        throw CRenderError(kExitWriteFailed, target + ": cannot create: " + systemError());
    tempPath = name.data();
    // mkstemp makes the file private; give it the permissions a new file normally gets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

CPendingFile::~CPendingFile() {
    discard();
}

// Passes ownership to the caller, who must close the descriptor before commit; the -1 keeps commit
// and discard from closing it again.
int CPendingFile::releaseDescriptor() {
    int released = fd;
    fd = -1;
    return released;
}

void CPendingFile::commit() {
    if (fd >= 0) {
        int result = ::close(fd);
        // Cleared before the check, so that discard does not close it a second time after a
        // failure.
        fd = -1;
        if (result != 0)
            throw CRenderError(kExitWriteFailed, targetPath + ": cannot write: " + systemError());
    }
    if (::rename(tempPath.c_str(), targetPath.c_str()) != 0)
        throw CRenderError(kExitWriteFailed, targetPath + ": cannot write: " + systemError());
    // Set only after the rename; if commit throws earlier, the destructor still removes the
    // temporary file.
    done = true;
}

void CPendingFile::discard() {
    if (done)
        return;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    ::unlink(tempPath.c_str());
    done = true;
}

// If a write fails, the exception destroys file, which deletes the partial output and leaves an
// existing target untouched.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    CPendingFile file(path);
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(file.descriptor(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw CRenderError(kExitWriteFailed, path + ": cannot write: " + systemError());
        written += (size_t)n;
    }
    file.commit();
}
