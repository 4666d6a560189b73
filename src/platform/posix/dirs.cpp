// POSIX side of the filer's needs: the status of a directory entry without following a
// symbolic link, the roots offered as drives, and shell quoting.
#include "platform/platform.h"

#include <sys/stat.h>

namespace plat {

bool fsLinkStat(const char* path, FileStat& st) {
    st = FileStat{};
    struct stat sb;
    if (::lstat(path, &sb) != 0) return false;
    st.exists = true;
    st.isDir = S_ISDIR(sb.st_mode);
    st.isRegular = S_ISREG(sb.st_mode);
    st.size = int64_t(sb.st_size);
    st.mtime = int64_t(sb.st_mtime);
    st.ctime = int64_t(sb.st_ctime);
    st.mode = uint32_t(sb.st_mode & 07777);
    return true;
}

std::vector<std::string> fsDriveRoots() {
    std::vector<std::string> roots{"/"};
    std::string home = userProfileDirectory();
    if (!home.empty() && home != "/") roots.push_back(home);
    return roots;
}

char pathListSeparator() {
    return ':';
}

std::string shellQuote(const std::string& text) {
    // Inside single quotes nothing is special except the closing quote itself, which is
    // written as quote, escaped quote, quote.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

} // namespace plat
