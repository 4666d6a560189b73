// Recovery files (see recovery.h for the format): the writing of one slot's files, the writing
// of all of them on the way out after the terminal went away, finding and removing them;
// a running editor's are left alone.
#include "files/recovery.h"

#include <cstdio>
#include <ctime>

#include "config/options.h"
#include "files/autosave.h"
#include "files/encoding.h"
#include "files/lockfile.h"
#include "files/writer.h"
#include "platform/platform.h"
#include "platform/safewrite.h"
#include "text/lines.h"

static const char InfoMagic[] = "zib recovery 1";

std::string recoveryKey(const std::string& path) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string formatRecoveryInfo(const RecoveryInfo& info) {
    std::string s = InfoMagic;
    s += "\npath=" + info.path;
    s += "\ntime=" + std::to_string(info.time);
    s += "\nencoding=" + std::to_string(info.encoding) + " " + encodingName(info.encoding) + "\n";
    if (!info.owner.empty()) s += "owner=" + info.owner + "\n";
    return s;
}

// Takes the next line of text from pos (without its "\n"); false when no whole line is left.
static bool nextLine(const std::string& text, size_t& pos, std::string& line) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) return false;
    line = text.substr(pos, nl - pos);
    pos = nl + 1;
    return true;
}

// Reads the value of "key=" from line; false when the line has another key.
static bool field(const std::string& line, const char* key, std::string& value) {
    std::string k = std::string(key) + "=";
    if (line.compare(0, k.size(), k) != 0) return false;
    value = line.substr(k.size());
    return true;
}

// A decimal number that fills the whole text (a leading '-' allowed).
static bool wholeNumber(const std::string& s, int64_t& v) {
    if (s.empty() || s.size() > 19) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    v = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    return true;
}

bool parseRecoveryInfo(const std::string& text, RecoveryInfo& info) {
    size_t pos = 0;
    std::string line, value;
    if (!nextLine(text, pos, line) || line != InfoMagic) return false;
    if (!nextLine(text, pos, line) || !field(line, "path", value) || value.empty()) return false;
    info.path = value;
    int64_t n = 0;
    if (!nextLine(text, pos, line) || !field(line, "time", value) || !wholeNumber(value, n))
        return false;
    info.time = n;
    if (!nextLine(text, pos, line) || !field(line, "encoding", value)) return false;
    size_t space = value.find(' ');
    if (!wholeNumber(value.substr(0, space), n) || n < 0 || n >= EncodingCount) return false;
    info.encoding = static_cast<int>(n);
    info.owner.clear();
    if (pos < text.size() &&
        (!nextLine(text, pos, line) || !field(line, "owner", info.owner) || info.owner.empty()))
        return false;
    return pos == text.size();
}

std::string recoveryTextPath(const std::string& dir, const std::string& path) {
    return dir + "/" + recoveryKey(path) + ".txt";
}

std::string recoveryInfoPath(const std::string& dir, const std::string& path) {
    return dir + "/" + recoveryKey(path) + ".info";
}

std::string recoveryDirectory() {
    return options.ConfigDir + "/recovery";
}

// Replaces the file at path with the pieces through the safe writer; false on any failure.
static bool writeWhole(const std::string& path, const std::vector<std::string>& pieces) {
    plat::SafeWriter w;
    if (!plat::safeWriteBegin(w, path.c_str(), "")) return false;
    for (const std::string& piece : pieces)
        if (!plat::safeWriteData(w, piece.data(), piece.size())) {
            plat::safeWriteAbort(w);
            return false;
        }
    return plat::safeWriteCommit(w);
}

void makeRecoveryDirectory() {
    plat::fsMakeDir(options.ConfigDir.c_str());
    plat::fsMakeDir(recoveryDirectory().c_str());
}

bool writeSlotRecovery(const std::string& dir, const RecoveryInfo& info,
                       const std::vector<std::string>& pieces) {
    // The bytes first: the info file appears only beside a whole text.
    std::string infoPath = recoveryInfoPath(dir, info.path);
    plat::fsRemove(infoPath.c_str());
    return writeWhole(recoveryTextPath(dir, info.path), pieces) &&
           writeWhole(infoPath, {formatRecoveryInfo(info)});
}

int writeRecoveryFiles() {
    if (validSlot(editor.curSlot)) storeCurrentLine();
    std::string dir = recoveryDirectory();
    bool dirReady = false;
    int written = 0;
    for (int i = 0; i < SlotCount; i++) {
        const EditSlot& s = editor.slots[i];
        if (!s.file.name[0] || !s.file.modified || recoveryUpToDate(i)) continue;
        if (recoveryHeldByOther(s.file.name)) continue;  // a running editor's: left to it
        if (!dirReady) {
            makeRecoveryDirectory();
            dirReady = true;
        }
        std::vector<std::string> bytes(1);
        slotFileBytes(s, bytes[0]);
        RecoveryInfo info;
        info.path = s.file.name;
        info.time = static_cast<int64_t>(std::time(nullptr));
        info.encoding = s.file.encoding;
        info.owner = editorId();
        if (writeSlotRecovery(dir, info, bytes)) written++;
    }
    return written;
}

// Reads a small file whole; false when it cannot be read.
static bool readSmallFile(const std::string& path, std::string& text) {
    FILE* f = plat::fsOpen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    text.clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && text.size() < 65536)
        text.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool findRecovery(const std::string& path, RecoveryInfo& info, std::string& textPath) {
    std::string dir = recoveryDirectory();
    std::string text;
    if (!readSmallFile(recoveryInfoPath(dir, path), text)) return false;
    if (!parseRecoveryInfo(text, info) || info.path != path) return false;
    textPath = recoveryTextPath(dir, path);
    plat::FileStat st;
    return plat::fsStat(textPath.c_str(), st) && st.exists && st.isRegular;
}

bool writtenByOtherRunningEditor(const RecoveryInfo& info) {
    return !info.owner.empty() && info.owner != editorId() && editorAlive(info.owner);
}

bool recoveryHeldByOther(const std::string& path) {
    std::string text;
    RecoveryInfo info;
    return readSmallFile(recoveryInfoPath(recoveryDirectory(), path), text) &&
           parseRecoveryInfo(text, info) && writtenByOtherRunningEditor(info);
}

void removeRecovery(const std::string& path) {
    std::string dir = recoveryDirectory();
    plat::fsRemove(recoveryInfoPath(dir, path).c_str());
    plat::fsRemove(recoveryTextPath(dir, path).c_str());
}
