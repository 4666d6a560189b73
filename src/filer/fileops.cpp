// Copy, move and delete over the filer's entries, rename and make-directory. The walk reads
// each entry's own status (a symbolic link is handled as the link), lists directories whole
// (masks and HideExt only shape what the windows show), and sorts them as the window would.
// A copy goes through a temporary file beside its destination and replaces it only when whole,
// so a failure at any step leaves the source and the old destination as they were. A run
// counts its entries first, then hands a checkpoint before every entry and between the chunks
// of a big file, which shows the progress and may stop the run: on Escape or ^C, or when the
// program is to end (the terminal hung up), so that the ending is not kept waiting. FIFOs,
// devices and sockets are not copied; the result message counts them.
#include "filer/fileops.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "config/paths.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "filer/listing.h"
#include "filer/window.h"
#include "input/lineinput.h"
#include "input/menu.h"
#include "input/prompts.h"
#include "input/readcommand.h"
#include "platform/platform.h"
#include "text/lines.h"
#include "text/metrics.h"

namespace {

using Identity = std::pair<uint64_t, uint64_t>;

Identity identityOf(const plat::FsNode& n) {
    return {n.device, n.inode};
}

// The system's description of the last failure of the platform's file operations.
std::string lastErrorText() {
    return plat::fsErrorText(plat::fsLastError());
}

// The last component of a path (a trailing '/' ignored).
std::string baseName(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isOpenFile(const FileOperation& op, const plat::FsNode& node) {
    return node.isRegular && std::find(op.openFiles.begin(), op.openFiles.end(),
                                       identityOf(node)) != op.openFiles.end();
}

// The identities of a directory and of every directory above it, as the system reaches them
// ("dir/..", "dir/../..", ...), so another name through a link still counts.
std::vector<Identity> ancestry(const std::string& dir) {
    std::vector<Identity> chain;
    std::string up = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (int depth = 0; depth < 1024 && up.size() < PathLimit; depth++) {
        plat::FsNode n;
        if (!plat::fsNodeStat(up.c_str(), n, true)) break;
        if (!chain.empty() && chain.back() == identityOf(n)) break; // the root
        chain.push_back(identityOf(n));
        up += "../";
    }
    return chain;
}

// True when a file open in the editor lies somewhere inside the directory.
bool holdsOpenFile(const plat::FsNode& dir) {
    for (const EditSlot& s : editor.slots) {
        if (!s.file.name[0]) continue;
        std::string name = s.file.name;
        size_t slash = name.rfind('/');
        if (slash == std::string::npos) continue;
        std::vector<Identity> chain = ancestry(name.substr(0, slash + 1));
        if (std::find(chain.begin(), chain.end(), identityOf(dir)) != chain.end()) return true;
    }
    return false;
}

// The message line's width, which messages naming a path are fitted to.
int messageColumns() {
    return std::max(console.screenCols - 1, 1);
}

// Shows a message; with wait, false when the key that dismissed it stops the operation.
bool notice(const std::string& text, bool wait) {
    return !filerState.opPrompts.notice || filerState.opPrompts.notice(text, wait) || !wait;
}

// A notice naming a path, fitted to the message line; false when it stops the operation.
bool noticePath(MsgId id, const std::string& path) {
    return notice(pathMessage(id, path, "", messageColumns()), true);
}

// After a failed action: the message of what failed, then the error question.
// 0 abort, 1 retry, 2 continue.
int askAfterFailure(MsgId what, const std::string& path) {
    notice(pathMessage(what, path, lastErrorText(), messageColumns()), false);
    int a = filerState.opPrompts.error ? filerState.opPrompts.error() : 0;
    return a < 0 || a > 2 ? 0 : a;
}

// The read-only question under the operation's standing choice: 1 go ahead, 0 leave the entry,
// -1 stop the operation (Escape).
int processReadOnly(FileOperation& op) {
    if (op.readOnlyChoice == 2) return 1;
    if (op.readOnlyChoice == 1) return 0;
    int a = filerState.opPrompts.readOnly ? filerState.opPrompts.readOnly() : 1;
    if (a < 0 || a > 3) return -1;
    if (a == 2) op.readOnlyChoice = 2;
    if (a == 3) op.readOnlyChoice = 1;
    return a == 0 || a == 2 ? 1 : 0;
}

// The checkpoint of the run: true (and op.stopped) when it is to stop.
bool stopNow(FileOperation& op) {
    if (!op.stopped && filerState.opPrompts.checkpoint && filerState.opPrompts.checkpoint(op))
        op.stopped = true;
    return op.stopped;
}

// A FIFO, a device or a socket: something a copy would wait on or read for ever.
bool isSpecial(const plat::FsNode& n) {
    return !n.isRegular && !n.isLink && !n.isDir;
}

// Read-only as the user sees it: no write permission for anyone (a link has none of its own).
bool writable(const plat::FsNode& n) {
    return n.isLink || (n.mode & 0222) != 0;
}

// ---- Actions ---------------------------------------------------------------------------------

// Between the chunks of a big file: the bytes done go into the operation, then its checkpoint.
bool chunkDone(int64_t bytesDone, int64_t size, void* context) {
    FileOperation& op = *static_cast<FileOperation*>(context);
    op.fileBytesDone = bytesDone;
    op.fileBytes = size;
    return !stopNow(op);
}

// Copies a file or link to dest, the checkpoint heard between the chunks of a big file.
// 0 done, -1 failed, 1 stopped (nothing left of the copy).
int copyEntry(FileOperation& op, const std::string& src, const plat::FsNode& node,
              const std::string& dest) {
    if (node.isLink) return plat::fsCopyLink(src.c_str(), dest.c_str()) ? 0 : -1;
    plat::CopyWatch watch;
    watch.chunkDone = chunkDone;
    watch.context = &op;
    bool ok = plat::fsCopyFileSafely(src.c_str(), dest.c_str(), &watch);
    op.fileBytesDone = op.fileBytes = 0;
    if (ok) return 0;
    return plat::fsErrorIsCancelled(plat::fsLastError()) ? 1 : -1;
}

// Copies one file or link. 0 done, -1 failed, 1 stopped.
int copyFile(FileOperation& op, const std::string& src, const plat::FsNode& node,
             const std::string& dest) {
    int r = copyEntry(op, src, node, dest);
    if (r == 0) op.processed++;
    return r;
}

// Moves one file or link: a rename, or across file systems a whole, flushed copy (with the
// mode bits and times) and only then the removal of the source; a special file is then left
// where it is. 0 done or skipped, -1 failed, 1 stopped.
int moveFile(FileOperation& op, const std::string& src, const plat::FsNode& node,
             const std::string& dest, bool replace) {
    if (plat::fsMoveEntry(src.c_str(), dest.c_str(), replace)) {
        op.processed++;
        return 0;
    }
    if (!plat::fsErrorIsCrossDevice(plat::fsLastError())) return -1;
    if (isSpecial(node)) {
        op.specialSkipped++;
        return 0;
    }
    int r = copyEntry(op, src, node, dest);
    if (r != 0) return r;
    if (!plat::fsRemoveFile(src.c_str())) return -1;
    op.processed++;
    return 0;
}

// The action a failure of this operation's file step is reported under.
MsgId failureMessage(FileOpKind kind) {
    switch (kind) {
    case FileOpKind::Copy:
        return MsgCopyFailed;
    case FileOpKind::Move:
        return MsgMoveFailed;
    default:
        return MsgDeleteFailed;
    }
}

// ---- Steps -----------------------------------------------------------------------------------

int fileStep(FileOperation& op, const std::string& src, const plat::FsNode& node,
             const std::string& destDir, const std::string& name) {
    std::string dest = destDir.empty() ? std::string() : destDir + name;
    if (isOpenFile(op, node) && op.kind != FileOpKind::Copy)
        return noticePath(MsgOpenInEditor, src) ? 0 : 1;
    if (isSpecial(node) && op.kind == FileOpKind::Copy) {
        op.specialSkipped++;
        return 0;
    }
    for (;;) {
        bool destExists = false;
        if (!dest.empty()) {
            if (dest.size() >= PathLimit) return noticePath(MsgPathTooLong, dest) ? 0 : 1;
            plat::FsNode d;
            bool known = plat::fsNodeStat(dest.c_str(), d, false);
            destExists = known;
            if (known && identityOf(d) == identityOf(node))
                return notice(msg(MsgSameFile), true) ? 0 : 1;
            if (known && isOpenFile(op, d)) return noticePath(MsgOpenInEditor, dest) ? 0 : 1;
            if (known) {
                if (op.collisionChoice == 0) {
                    int c = filerState.opPrompts.collision ? filerState.opPrompts.collision() : -1;
                    if (c < 1 || c > 4) return 1;
                    op.collisionChoice = c;
                }
                if (op.collisionChoice == 3) return 0;
                if (op.collisionChoice == 2 && d.mtimeNs >= node.mtimeNs) return 0;
                if (op.collisionChoice == 4) {
                    op.collisionChoice = 0;
                    std::string other = baseName(dest);
                    if (!filerState.opPrompts.newName || !filerState.opPrompts.newName(other))
                        return 1;
                    if (other.empty() || other.find('/') != std::string::npos) return 0;
                    dest = destDir + other;
                    continue;
                }
                if (!writable(d)) {
                    int a = processReadOnly(op);
                    if (a <= 0) return -a;
                }
            }
        }
        int r;
        switch (op.kind) {
        case FileOpKind::Copy:
            r = copyFile(op, src, node, dest);
            break;
        case FileOpKind::Move:
            r = moveFile(op, src, node, dest, destExists);
            break;
        default:
            if (!writable(node)) {
                int a = processReadOnly(op);
                if (a <= 0) return -a;
            }
            r = plat::fsRemoveFile(src.c_str()) ? (op.processed++, 0) : -1;
            break;
        }
        if (r != -1) return r;
        int a = askAfterFailure(failureMessage(op.kind), src);
        if (a == 0) return -1;
        if (a == 2) return 0;
    }
}

// Lists every entry of a directory (nothing filtered), ordered as the filer orders them.
std::vector<std::string> listAll(const std::string& dir) {
    std::vector<std::string> names;
    plat::fsListDir(dir.c_str(), names);
    std::vector<FilerEntry> entries;
    for (const std::string& n : names) {
        if (n == "." || n == "..") continue;
        FilerEntry e;
        e.name = n;
        e.extension = extensionOffset(n);
        plat::FsNode node;
        if (plat::fsNodeStat((dir + n).c_str(), node, false)) {
            e.statusKnown = true;
            e.isDir = node.isDir;
            e.size = node.size;
            e.mtime = node.mtimeNs / 1000000000;
        }
        entries.push_back(e);
    }
    std::vector<const FilerEntry*> order;
    for (const FilerEntry& e : entries)
        order.push_back(&e);
    sortEntries(order, filerState.sortOrder);
    std::vector<std::string> out;
    for (const FilerEntry* e : order)
        out.push_back(e->name);
    return out;
}

// The directory's own action before its contents. 0 go on, 2 done (moved whole), 3 skipped
// (the user chose to continue after a failure), -1 aborted.
int directoryPre(FileOperation& op, const std::string& src, const plat::FsNode& node,
                 const std::string& dest) {
    for (;;) {
        bool ok = true;
        MsgId what = MsgMakeDirFailed;
        const std::string* shown = &dest;
        if (op.kind == FileOpKind::Copy) {
            ok = plat::fsCreateDirectory(withoutSlash(dest).c_str(), node.mode | 0700);
            if (ok) op.processed++;
        } else if (op.kind == FileOpKind::Move) {
            if (!holdsOpenFile(node)) {
                if (plat::fsMoveEntry(withoutSlash(src).c_str(), withoutSlash(dest).c_str(),
                                      false)) {
                    op.processed++;
                    return 2;
                }
                what = MsgMoveFailed;
                shown = &src;
                ok = plat::fsErrorIsCrossDevice(plat::fsLastError());
            }
            // Across file systems, or around a file open in the editor: entry by entry.
            if (ok) {
                ok = plat::fsCreateDirectory(withoutSlash(dest).c_str(), node.mode | 0700);
                what = MsgMakeDirFailed;
                shown = &dest;
                if (ok) op.processed++;
            }
        }
        if (ok) return 0;
        int a = askAfterFailure(what, *shown);
        if (a == 0) return -1;
        if (a == 2) return 3;
    }
}

// The directory's own action after its contents. 0 go on, -1 aborted.
int directoryPost(FileOperation& op, const std::string& src, const plat::FsNode& node,
                  const std::string& dest, bool made) {
    if (op.kind != FileOpKind::Delete) {
        if (made) plat::fsSetMode(withoutSlash(dest).c_str(), node.mode);
        plat::fsSetTimes(withoutSlash(dest).c_str(), node);
        // A source directory that still holds something (a skipped or refused file) stays.
        if (op.kind == FileOpKind::Move) plat::fsRemoveDirectory(withoutSlash(src).c_str());
        return 0;
    }
    for (;;) {
        if (plat::fsRemoveDirectory(withoutSlash(src).c_str())) {
            op.processed++;
            return 0;
        }
        int a = askAfterFailure(MsgDeleteFailed, src);
        if (a == 0) return -1;
        if (a == 2) return 0;
    }
}

int directoryStep(FileOperation& op, const std::string& src, const plat::FsNode& node,
                  const std::string& dest) {
    if (filerState.opPrompts.progress) filerState.opPrompts.progress(src);
    bool made = false;
    if (!dest.empty()) {
        plat::FsNode d;
        if (plat::fsNodeStat(withoutSlash(dest).c_str(), d, true)) {
            if (!d.isDir) {
                notice(msg(MsgFileNamedLikeDir), true);
                return -1;
            }
            if (identityOf(d) == identityOf(node)) return notice(msg(MsgSameFile), true) ? 0 : 1;
        } else {
            int r = directoryPre(op, src, node, dest);
            if (r == -1) return -1;
            if (r == 2 || r == 3) return 0;
            made = true;
        }
    }
    for (const std::string& name : listAll(src)) {
        int r = walkEntry(op, src, name, dest);
        if (r != 0) return r;
    }
    return directoryPost(op, src, node, dest, made);
}

// walkEntry once the checkpoint let it go ahead.
int visitEntry(FileOperation& op, const std::string& srcDir, const std::string& name,
               const std::string& destDir) {
    std::string src = srcDir + name;
    if (src.size() + 1 >= PathLimit ||
        (!destDir.empty() && destDir.size() + name.size() + 1 >= PathLimit))
        return noticePath(MsgPathTooLong, src) ? 0 : 1;
    plat::FsNode node;
    if (!plat::fsNodeStat(src.c_str(), node, false)) {
        int a = askAfterFailure(failureMessage(op.kind), src);
        return a == 0 ? -1 : a == 1 ? visitEntry(op, srcDir, name, destDir) : 0;
    }
    if (node.isDir)
        return directoryStep(op, src + "/", node, destDir.empty() ? "" : destDir + name + "/");
    return fileStep(op, src, node, destDir, name);
}

// Counts names (entries of dir, ending in '/') and everything below them into op.total; a
// directory the move renames whole counts as one. kinds, when given, tells the directories
// among names as the listing saw them, which spares a status call for every file. False when
// the checkpoint stopped the count.
bool countEntries(FileOperation& op, const std::string& dir, const std::vector<std::string>& names,
                  const std::vector<int8_t>* kinds, uint64_t destDevice) {
    for (size_t i = 0; i < names.size(); i++) {
        const std::string& n = names[i];
        if (n == "." || n == "..") continue;
        if (stopNow(op)) return false;
        op.total++;
        if (kinds && i < kinds->size() && (*kinds)[i] == 0) continue;
        std::string path = dir + n + "/";
        plat::FsNode node;
        if (path.size() >= PathLimit ||
            !plat::fsNodeStat(withoutSlash(path).c_str(), node, false) || !node.isDir ||
            (op.kind == FileOpKind::Move && node.device == destDevice))
            continue;
        std::vector<std::string> inside;
        std::vector<int8_t> insideKinds;
        plat::fsListDir(path.c_str(), inside, &insideKinds);
        if (!countEntries(op, path, inside, &insideKinds, destDevice)) return false;
    }
    return true;
}

} // namespace

// ---- Interface -------------------------------------------------------------------------------

FileOperation beginFileOperation(FileOpKind kind) {
    FileOperation op;
    op.kind = kind;
    for (const EditSlot& s : editor.slots) {
        plat::FsNode n;
        if (s.file.name[0] && plat::fsNodeStat(s.file.name, n, true) && n.isRegular)
            op.openFiles.push_back(identityOf(n));
    }
    return op;
}

std::string checkFileOperation(const FileOperation& op, const std::string& srcDir,
                               const std::vector<std::string>& names, const std::string& destDir) {
    if (op.kind == FileOpKind::Delete || destDir.empty()) return "";
    // A destination still to be made lies below its nearest existing directory.
    std::string existing = withoutSlash(destDir);
    plat::FsNode probe;
    bool exists = plat::fsNodeStat(existing.c_str(), probe, true);
    while (!exists && existing.size() > 1) {
        existing = directoryPart(existing);
        if (existing.empty()) break;
        plat::FsNode n;
        if (plat::fsNodeStat(existing.c_str(), n, true)) break;
    }
    std::vector<Identity> chain = ancestry(existing);
    plat::FsNode here;
    if (exists && !chain.empty() && plat::fsNodeStat(srcDir.c_str(), here, true) &&
        identityOf(here) == chain.front())
        return msg(MsgSameFile);
    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        plat::FsNode n;
        if (!plat::fsNodeStat((srcDir + name).c_str(), n, false) || !n.isDir) continue;
        if (std::find(chain.begin(), chain.end(), identityOf(n)) != chain.end())
            return msg(MsgIntoItself);
    }
    return "";
}

int walkEntry(FileOperation& op, const std::string& srcDir, const std::string& name,
              const std::string& destDir) {
    if (name == "." || name == "..") return 0;
    if (stopNow(op)) return 1;
    int r = visitEntry(op, srcDir, name, destDir);
    op.visited++;
    return r;
}

bool countFileOperation(FileOperation& op, const std::string& srcDir,
                        const std::vector<std::string>& names, const std::string& destDir) {
    plat::FsNode dest;
    uint64_t destDevice = plat::fsNodeStat(destDir.c_str(), dest, true) ? dest.device : ~0ull;
    op.counting = true;
    op.total = 0;
    bool whole = countEntries(op, srcDir, names, nullptr, destDevice);
    op.counting = false;
    return whole;
}

// ---- Messages --------------------------------------------------------------------------------

std::string shortenMiddle(const std::string& text, int cols) {
    WidthRules rules = currentWidthRules();
    if (textWidth(text.c_str(), rules).n <= cols) return text;
    const std::string dots = "...";
    if (cols <= int(dots.size())) return dots.substr(0, size_t(std::max(cols, 0)));
    // Each cluster's start and width, in order.
    std::vector<std::pair<size_t, int>> clusters;
    for (size_t at = 0; at < text.size();) {
        int w = clusterWidth(text.c_str() + at, Columns(-1), rules).n;
        size_t n = size_t(std::max(clusterLength(text.c_str() + at, rules).n, 1));
        clusters.push_back({at, w});
        at += n;
    }
    int room = cols - int(dots.size());
    int headRoom = room / 3, used = 0;
    size_t head = 0; // clusters taken from the start
    while (head < clusters.size() && used + clusters[head].second <= headRoom)
        used += clusters[head++].second;
    int tailRoom = room - used;
    size_t tail = clusters.size(); // first cluster of the end taken
    while (tail > head && clusters[tail - 1].second <= tailRoom)
        tailRoom -= clusters[--tail].second;
    size_t headBytes = head < clusters.size() ? clusters[head].first : text.size();
    size_t tailBytes = tail < clusters.size() ? clusters[tail].first : text.size();
    return text.substr(0, headBytes) + dots + text.substr(tailBytes);
}

std::string shortenPath(const std::string& path, int cols) {
    WidthRules rules = currentWidthRules();
    if (textWidth(path.c_str(), rules).n <= cols) return path;
    size_t slash = path.rfind('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash == std::string::npos || slash == 0) return shortenMiddle(path, cols);
    std::string last = path.substr(slash);
    int room = cols - 3 - textWidth(last.c_str(), rules).n;
    if (room < 0) return shortenMiddle(path, cols);
    std::vector<char> head(slash + 1);
    fitText(head.data(), path.substr(0, slash).c_str(), Bytes(int(slash)), Columns(room), false,
            rules);
    return head.data() + std::string("...") + last;
}

std::string pathMessage(MsgId id, const std::string& path, const std::string& reason, int cols) {
    std::string whole = formatMsg(id, path.c_str(), reason.c_str());
    WidthRules rules = currentWidthRules();
    if (textWidth(whole.c_str(), rules).n <= cols) return whole;
    int rest = textWidth(formatMsg(id, "", reason.c_str()).c_str(), rules).n;
    std::string shortPath = shortenPath(path, std::max(cols - rest, 3));
    return formatMsg(id, shortPath.c_str(), reason.c_str());
}

std::string progressText(const FileOperation& op) {
    if (op.counting) return formatMsg(MsgCountingFiles, op.total) + msg(MsgEscapeStops);
    MsgId id = op.kind == FileOpKind::Copy   ? MsgCopyingFiles
               : op.kind == FileOpKind::Move ? MsgMovingFiles
                                             : MsgDeletingFiles;
    int total = std::max(op.total, op.visited);
    std::string text = formatMsg(id, op.visited, total);
    if (op.fileBytes > 0)
        text += formatMsg(MsgFilePercent, int(op.fileBytesDone * 100 / op.fileBytes));
    return text + msg(MsgEscapeStops);
}

std::string resultText(const FileOperation& op) {
    MsgId id;
    switch (op.kind) {
    case FileOpKind::Copy:
        id = op.stopped ? MsgCopyStopped : MsgFilesCopied;
        break;
    case FileOpKind::Move:
        id = op.stopped ? MsgMoveStopped : MsgFilesMoved;
        break;
    default:
        id = op.stopped ? MsgDeleteStopped : MsgFilesDeleted;
        break;
    }
    std::string text = formatMsg(id, op.processed);
    if (op.specialSkipped > 0) text += formatMsg(MsgSpecialSkipped, op.specialSkipped);
    return text;
}

std::string renameEntryIn(const FileOperation& op, const std::string& dir, const std::string& name,
                          const std::string& newText, std::string& newName) {
    std::string from = dir + name;
    std::string to = !newText.empty() && newText[0] == '/' ? newText : dir + newText;
    to = withoutSlash(to);
    int cols = messageColumns();
    if (to.size() >= PathLimit) return pathMessage(MsgPathTooLong, to, "", cols);
    plat::FsNode node;
    if (!plat::fsNodeStat(from.c_str(), node, false))
        return pathMessage(MsgRenameFailed, from, lastErrorText(), cols);
    if (isOpenFile(op, node) || (node.isDir && holdsOpenFile(node)))
        return pathMessage(MsgOpenInEditor, from, "", cols);
    if (!plat::fsMoveEntry(from.c_str(), to.c_str(), false)) {
        if (plat::fsErrorIsExists(plat::fsLastError())) return msg(MsgFileExists);
        return pathMessage(MsgRenameFailed, from, lastErrorText(), cols);
    }
    newName = baseName(to);
    return "";
}

// ---- The filer's questions -------------------------------------------------------------------

namespace {

// Repaints everything after a menu or an input box went away: the file's text (if any) and
// the panes, so that questions asked next stand on a clean screen.
void repaintAll() {
    clearScreen();
    if (validSlot(editor.curSlot)) redrawSlots();
    drawAllPanes();
}

int menuInMiddle(std::initializer_list<MsgId> items) {
    std::vector<std::string> texts;
    for (MsgId id : items)
        texts.push_back(msg(id));
    int choice = ShowMenu(nullptr, console.screenCols / 2, console.screenRows / 2, texts);
    repaintAll();
    return choice;
}

int askCollision() {
    int c = menuInMiddle({MsgOpOverwriteAll, MsgOpNewer, MsgOpSameNameSkip, MsgOpRenameCopy});
    return c < 0 ? -1 : c + 1;
}

int askReadOnly() {
    showMessage(msg(MsgReadOnly));
    int a = menuInMiddle({MsgOpProcess, MsgOpSkip, MsgOpAllAfter, MsgOpNoneAfter});
    clearMessage();
    return a;
}

int askError() {
    return menuInMiddle({MsgOpAbort, MsgOpRetry, MsgOpContinue});
}

bool askNewName(std::string& name) {
    int r = lineInput(msg(MsgNewName), name, filerState.inputWidth, 2048, InputPlain,
                      filerState.inputRow);
    repaintAll();
    return r > 0;
}

// A key that stops a running operation.
bool isStopKey(int code) {
    return code == 0x1B || code == 0x03; // Escape, ^C
}

bool showNotice(const std::string& text, bool wait) {
    showMessage(text);
    if (!wait) return true;
    ringBell();
    return !isStopKey(readWholeKey().code);
}

void showProgress(const std::string& path) {
    showMessage(path);
}

using ProgressClock = std::chrono::steady_clock;

// Reads the keys typed meanwhile without waiting: true when one of them is Escape or ^C. Other
// keys were meant for a screen the operation is changing and are dropped, but a window-size
// change is kept for the filer to take after the run. Nothing is read once the program is to
// end: that read would end it with the operation half done.
bool stopKeyTyped() {
    bool stop = false, resized = false;
    plat::holdCloseSignals(); // the pending close cannot come between the test and the read
    while (!stop && !plat::closePending() && inputPending()) {
        if (plat::closePending()) break; // the terminal was found gone just now
        int code = readKeyCode();
        if (code == KeyResize) resized = true;
        if (code == KeyPaste) {
            std::string dropped;
            takePastedText(dropped);
        }
        stop = isStopKey(code);
    }
    plat::releaseCloseSignals();
    if (resized) unreadKeyCode(KeyResize); // the slot of the last code read is free
    return stop;
}

bool checkpoint(const FileOperation& op) {
    if (plat::closePending()) return true;
    ProgressClock::time_point now = ProgressClock::now();
    if (now - filerState.progressLast < std::chrono::milliseconds(filerState.progressIntervalMs))
        return false;
    filerState.progressLast = now;
    showMessage(progressText(op));
    flushScreen();
    return stopKeyTyped() || plat::closePending();
}

FilerWindow& currentWindow() {
    return filerState.windows[filerState.current];
}

int cursorRow(const FilerWindow& w) {
    return w.list.cursor;
}

// The destination of a copy or move: the other window's directory when two differ, else asked.
// Empty when the command is to end.
std::string askDestination(bool move) {
    FilerWindow& w = currentWindow();
    std::string here = w.path;
    normalisePath(nullptr, here);
    if (filerState.windowCount == 2) {
        std::string there = filerState.windows[1 - filerState.current].path;
        normalisePath(nullptr, there);
        if (there != here) return there;
    }
    std::string text;
    int r = lineInput(msg(move ? MsgMoveTo : MsgCopyTo), text, filerState.inputWidth, 2048,
                      InputPlain, cursorRow(w) + 3);
    repaintAll();
    if (r <= 0) return "";
    std::string dest = text;
    if (dest.empty() || dest[0] != '/') dest = here + dest;
    normalisePath(here.c_str(), dest);
    if (dest == here) return "";
    return dest;
}

// Makes the destination with every missing parent; a failure is shown.
bool makeAllDirectories(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); i++) {
        if (i < dir.size() && dir[i] != '/') continue;
        std::string part = withoutSlash(dir.substr(0, i));
        plat::FsNode n;
        if (plat::fsNodeStat(part.c_str(), n, true) && n.isDir) continue;
        if (!plat::fsCreateDirectory(part.c_str(), 0777)) {
            showNotice(pathMessage(MsgMakeDirFailed, part, lastErrorText(), messageColumns()),
                       true);
            return false;
        }
    }
    return true;
}

// The names to work on: the marked entries in the order they were marked, or the entry under
// the cursor.
std::vector<int> chosenEntries(const FilerWindow& w) {
    std::vector<int> order;
    if (w.markedCount == 0) {
        int i = cursorIndex(w);
        if (i >= 0) order.push_back(i);
        return order;
    }
    for (size_t i = 0; i < w.marks.size(); i++)
        if (w.marks[i]) order.push_back(int(i));
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return w.marks[size_t(a)] < w.marks[size_t(b)]; });
    return order;
}

// The driver: each chosen entry walked in turn, unmarked when done; a stop or an abort ends it.
void runOnWindow(FileOperation& op, const std::string& destDir) {
    FilerWindow& w = currentWindow();
    std::vector<int> chosen = chosenEntries(w);
    std::vector<std::string> names;
    for (int i : chosen)
        names.push_back(w.sorted[size_t(i)]->name);
    std::string refusal = checkFileOperation(op, w.path, names, destDir);
    if (!refusal.empty()) {
        showNotice(refusal, true);
        return;
    }
    if (!destDir.empty() && !makeAllDirectories(destDir)) return;
    filerState.progressLast = ProgressClock::now();
    if (!countFileOperation(op, w.path, names, destDir)) return;
    int noted = cursorIndex(w);
    bool marked = w.markedCount > 0;
    for (size_t k = 0; k < chosen.size(); k++) {
        int i = chosen[k];
        if (marked) placeListCursor(w.list, i);
        filerState.inputRow = cursorRow(w) + 2;
        int r = walkEntry(op, w.path, names[k], destDir);
        // An entry the run was stopped in or before keeps its mark, ready to be run again.
        if (marked && !op.stopped) toggleMark(w, i);
        if (r != 0) break;
    }
    if (marked) placeListCursor(w.list, noted);
}

void reload(FilerWindow& w) {
    if (const FilerEntry* e = cursorEntry(w)) rememberCursor(w.path, e->name);
    loadWindow(w);
}

void runCommand(FileOpKind kind, int width) {
    filerState.inputWidth = width;
    repaintAll();
    FileOperation op = beginFileOperation(kind);
    std::string dest;
    if (kind != FileOpKind::Delete) {
        dest = askDestination(kind == FileOpKind::Move);
        if (dest.empty()) return;
    } else if (!askYesNo(msg(MsgDeleteFilesSure))) {
        clearMessage();
        return;
    }
    runOnWindow(op, dest);
    // The program is to end: straight back to the key read that ends it.
    if (plat::closePending()) return;
    FilerWindow& here = currentWindow();
    FilerWindow& other = filerState.windows[1 - filerState.current];
    if (kind != FileOpKind::Delete && filerState.windowCount == 2) reload(other);
    if (kind != FileOpKind::Copy) reload(here);
    repaintAll();
    showMessage(resultText(op));
}

} // namespace

const FileOpPrompts filerFileOpPrompts = {askCollision, askReadOnly,  askError,  askNewName,
                                          showNotice,   showProgress, checkpoint};

void filerCopy(int width) {
    runCommand(FileOpKind::Copy, width);
}

void filerMove(int width) {
    runCommand(FileOpKind::Move, width);
}

void filerDelete() {
    runCommand(FileOpKind::Delete, 40);
}

bool filerRename(int width) {
    FilerWindow& w = currentWindow();
    const FilerEntry* e = cursorEntry(w);
    if (!e || e->name == "..") return false;
    std::string text = e->name;
    int r = lineInput(msg(MsgNewName), text, width, 2048, InputPlain, cursorRow(w) + 3);
    repaintAll();
    if (r <= 0) return false;
    std::string oldName = e->name;
    if (!text.empty() && text != oldName) {
        FileOperation op = beginFileOperation(FileOpKind::Move);
        std::string newName;
        std::string problem = renameEntryIn(op, w.path, oldName, text, newName);
        if (problem.empty()) {
            rememberCursor(w.path, newName);
            loadWindow(w);
            return true;
        }
        showNotice(problem, true);
    }
    reload(w);
    return true;
}

bool filerMakeDirectory(int width) {
    FilerWindow& w = currentWindow();
    std::string text;
    int r = lineInput(msg(MsgMakeDir), text, width, 2048, InputPlain, cursorRow(w) + 3);
    repaintAll();
    if (r <= 0 || text.empty()) return false;
    std::string path = withoutSlash(text[0] == '/' ? text : w.path + text);
    if (path.size() >= PathLimit) return false;
    if (!plat::fsCreateDirectory(path.c_str(), 0777)) {
        showNotice(pathMessage(MsgMakeDirFailed, path, lastErrorText(), messageColumns()), true);
        return false;
    }
    rememberCursor(w.path, baseName(path));
    loadWindow(w);
    return true;
}
