// POSIX side of the filer's needs: the roots offered as drives, the list separator of
// ZIB_PATH, and shell quoting.
#include "platform/platform.h"

namespace plat {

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
