// The sandbox directory: creation under the temporary directory, file helpers relative to it,
// and removal of the whole tree at the end.
#include "sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace e2e {

Sandbox::Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zib-e2e-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    // The canonical form, so paths the editor prints match path() even when TMPDIR is a link.
    rootDir = fs::canonical(pattern).string();
}

Sandbox::~Sandbox() {
    std::error_code ec;
    // A test may leave read-only directories behind; give write permission back first.
    for (auto it = fs::recursive_directory_iterator(rootDir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(rootDir, ec);
}

std::string Sandbox::path(std::string_view name) const {
    if (name.empty()) return rootDir;
    return rootDir + "/" + std::string(name);
}

void Sandbox::write(std::string_view name, std::string_view bytes) const {
    fs::path p = path(name);
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) ADD_FAILURE() << "sandbox: cannot write " << p;
}

std::string Sandbox::read(std::string_view name) const {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "sandbox: cannot read " << path(name);
        return "";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Sandbox::exists(std::string_view name) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path(name), ec));
}

void Sandbox::makeDir(std::string_view name) const {
    std::error_code ec;
    fs::create_directories(path(name), ec);
    if (ec) ADD_FAILURE() << "sandbox: cannot make directory " << path(name) << ": " << ec.message();
}

} // namespace e2e
