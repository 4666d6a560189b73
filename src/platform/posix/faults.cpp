// The fault switch: parsing a plan, counting calls against its rules, and the stdio streams
// (fopencookie) that route a stream's reads and writes through the checks while a plan is set.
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

bool faultPlanActive = false;

namespace {

// One rule of the plan.
struct FaultRule {
    FaultOp op = FaultOp::Read; // the kind of call it counts
    std::string name;           // last path component the call must concern; empty for any
    long nth = 1;               // the call (1-based) that fails
    bool onward = false;        // every call after the nth fails too
    int error = EIO;            // errno of the failure
    long seen = 0;              // matching calls counted so far
};

std::vector<FaultRule> rules;
int injected = 0;

const char* const opNames[] = {"open",   "read",   "write",    "fsync",
                               "rename", "unlink", "truncate", "close"};
static_assert(std::size(opNames) == size_t(FaultOp::Count));

struct ErrorName {
    const char* name;
    int value;
};
const ErrorName errorNames[] = {
    {"EIO", EIO},
    {"ENOSPC", ENOSPC},
    {"EDQUOT", EDQUOT},
    {"EFBIG", EFBIG},
    {"EACCES", EACCES},
    {"EPERM", EPERM},
    {"EROFS", EROFS},
    {"ENOENT", ENOENT},
    {"EEXIST", EEXIST},
    {"EISDIR", EISDIR},
    {"EXDEV", EXDEV},
    {"EBUSY", EBUSY},
    {"ENAMETOOLONG", ENAMETOOLONG},
};

bool parseNumber(const std::string& s, long& out) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtol(s.c_str(), nullptr, 10);
    return true;
}

// Parses one "op[@name]:n[+]:ERR".
bool parseRule(const std::string& text, FaultRule& r) {
    size_t c1 = text.find(':');
    size_t c2 = c1 == std::string::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string::npos || text.find(':', c2 + 1) != std::string::npos) return false;
    std::string op = text.substr(0, c1), count = text.substr(c1 + 1, c2 - c1 - 1);
    std::string err = text.substr(c2 + 1);
    if (size_t at = op.find('@'); at != std::string::npos) {
        r.name = op.substr(at + 1);
        op.resize(at);
        if (r.name.empty() || r.name.find('/') != std::string::npos) return false;
    }
    size_t k = 0;
    while (k < std::size(opNames) && op != opNames[k])
        k++;
    if (k == std::size(opNames)) return false;
    r.op = FaultOp(k);
    if (!count.empty() && count.back() == '+') {
        r.onward = true;
        count.pop_back();
    }
    if (!parseNumber(count, r.nth) || r.nth < 1) return false;
    for (const ErrorName& e : errorNames)
        if (err == e.name) {
            r.error = e.value;
            return true;
        }
    long n = 0;
    if (!parseNumber(err, n) || n < 1) return false;
    r.error = int(n);
    return true;
}

bool nameMatches(const std::string& name, const char* path) {
    if (!path) return false;
    const char* slash = std::strrchr(path, '/');
    return name == (slash ? slash + 1 : path);
}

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

bool faultCheck(FaultOp op, const char* path, const char* otherPath) {
    for (FaultRule& r : rules) {
        if (r.op != op) continue;
        if (!r.name.empty() && !nameMatches(r.name, path) && !nameMatches(r.name, otherPath))
            continue;
        r.seen++;
        if (r.seen == r.nth || (r.onward && r.seen > r.nth)) {
            injected++;
            errno = r.error;
            return true;
        }
    }
    return false;
}

bool setFaultPlan(const char* plan) {
    rules.clear();
    faultPlanActive = false;
    injected = 0;
    if (!plan || !*plan) return true;
    std::string text = plan;
    std::vector<FaultRule> parsed;
    for (size_t start = 0; start <= text.size();) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        FaultRule r;
        if (!parseRule(text.substr(start, comma - start), r)) return false;
        parsed.push_back(r);
        start = comma + 1;
    }
    rules = std::move(parsed);
    faultPlanActive = true;
    return true;
}

bool loadFaultPlanFromEnvironment() {
    const char* plan = std::getenv("ZIB_FAULTS");
    return !plan || setFaultPlan(plan);
}

int faultsInjected() {
    return injected;
}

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
