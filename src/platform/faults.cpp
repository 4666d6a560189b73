// The fault switch shared by the platform implementations: parsing a plan and counting the
// covered calls against its rules. Each implementation calls faultHit before a covered call.
#include "platform/faults.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

// A system without disk quotas has no error number for an exceeded one; a plan that names it
// still reads, with the number Linux gives it.
#ifndef EDQUOT
#define EDQUOT 122
#endif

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
    long delayMs = -1;          // at or above 0: the call waits this long and does not fail
    long seen = 0;              // matching calls counted so far
};

std::vector<FaultRule> rules;
int injected = 0;
// The counts are kept for calls from any thread (the recovery files are written by one of
// their own).
std::mutex rulesMutex;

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
        if (r.name.empty() || r.name.find_first_of("/\\") != std::string::npos) return false;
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
    if (err.rfind("DELAY", 0) == 0) return parseNumber(err.substr(5), r.delayMs);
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
    const char* last = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || (hostHasDrivePaths && (*p == '\\' || *p == ':'))) last = p + 1;
    return name == last;
}

} // namespace

bool faultCheck(FaultOp op, const char* path, const char* otherPath) {
    std::lock_guard<std::mutex> hold(rulesMutex);
    for (FaultRule& r : rules) {
        if (r.op != op) continue;
        if (!r.name.empty() && !nameMatches(r.name, path) && !nameMatches(r.name, otherPath))
            continue;
        r.seen++;
        if (r.seen == r.nth || (r.onward && r.seen > r.nth)) {
            if (r.delayMs >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
                continue;
            }
            injected++;
            errno = r.error;
            return true;
        }
    }
    return false;
}

bool setFaultPlan(const char* plan) {
    std::lock_guard<std::mutex> hold(rulesMutex);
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
    std::lock_guard<std::mutex> hold(rulesMutex);
    return injected;
}

} // namespace plat
