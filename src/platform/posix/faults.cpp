// The POSIX side of the fault switch: stdio streams (fopencookie) that route a stream's reads,
// writes and close through the checks while a plan is set.
#include "platform/posix/faults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

namespace plat {

namespace {

// ---- Streams -----------------------------------------------------------------------------------

// The cookie of a stream from faultStream.
struct FaultFile {
    int fd = -1;                    // the open descriptor
    std::string path;               // the name the checks see
    FILE* stream = nullptr;         // the stream it belongs to
    std::unique_ptr<char[]> buffer; // the stream's buffer (StreamBufferBytes)
};

// A large stream buffer makes one read call per megabyte, whether the caller asks for a block
// or a line at a time, so that "the n-th read" of a plan is a position in the file.
constexpr size_t StreamBufferBytes = size_t(1) << 20;

// Streams open at the moment, so that fsTruncate can reach their descriptor.
std::vector<FaultFile*> openStreams;

ssize_t streamRead(void* cookie, char* buf, size_t n) {
    auto* f = static_cast<FaultFile*>(cookie);
    if (faultHit(FaultOp::Read, f->path.c_str())) return -1;
    ssize_t r;
    do
        r = ::read(f->fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

ssize_t streamWrite(void* cookie, const char* buf, size_t n) {
    auto* f = static_cast<FaultFile*>(cookie);
    if (faultHit(FaultOp::Write, f->path.c_str())) return -1;
    ssize_t r;
    do
        r = ::write(f->fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r < 0 ? -1 : r;
}

int streamSeek(void* cookie, off64_t* offset, int whence) {
    auto* f = static_cast<FaultFile*>(cookie);
    off64_t at = ::lseek64(f->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int streamClose(void* cookie) {
    auto* f = static_cast<FaultFile*>(cookie);
    bool fail = faultHit(FaultOp::Close, f->path.c_str());
    int saved = errno;
    int r = ::close(f->fd);
    for (size_t i = 0; i < openStreams.size(); i++)
        if (openStreams[i] == f) openStreams.erase(openStreams.begin() + long(i));
    delete f;
    if (fail) {
        errno = saved;
        return -1;
    }
    return r;
}

} // namespace

FILE* faultStream(int fd, const char* path, const char* mode) {
    auto* f = new FaultFile;
    f->fd = fd;
    f->path = path;
    cookie_io_functions_t io = {streamRead, streamWrite, streamSeek, streamClose};
    FILE* stream = fopencookie(f, mode, io);
    if (!stream) {
        ::close(fd);
        delete f;
        return nullptr;
    }
    f->stream = stream;
    f->buffer.reset(new char[StreamBufferBytes]);
    setvbuf(stream, f->buffer.get(), _IOFBF, StreamBufferBytes);
    openStreams.push_back(f);
    return stream;
}

bool faultStreamFile(FILE* f, int& fd, const char** path) {
    for (FaultFile* ff : openStreams)
        if (ff->stream == f) {
            fd = ff->fd;
            if (path) *path = ff->path.c_str();
            return true;
        }
    return false;
}

} // namespace plat
