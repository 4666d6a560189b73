// The sandbox of an end-to-end test: a fresh temporary directory that is both the working
// directory and HOME of the program under test, so nothing reads or writes the developer's own
// configuration. "$HOME/.zib" is left for the editor to create. The directory and everything in
// it are removed when the sandbox goes out of scope, whether the test passed or not.
#pragma once

#include <string>
#include <string_view>

namespace e2e {

class Sandbox {
public:
    Sandbox();                        // creates $TMPDIR/zib-e2e-XXXXXX (or under /tmp)
    ~Sandbox();                       // removes the directory tree
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& root() const { return rootDir; }  // absolute path, no trailing "/"
    const std::string& home() const { return rootDir; }  // HOME given to the child
    // Absolute path of a name relative to the sandbox ("a.txt", "sub/b.txt", "" for the root).
    std::string path(std::string_view name) const;
    // Writes the bytes exactly (no line-end conversion), creating parent directories.
    void write(std::string_view name, std::string_view bytes) const;
    // The file's bytes; a missing or unreadable file is a test failure and reads as "".
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    void makeDir(std::string_view name) const;  // with parents

private:
    std::string rootDir;              // the temporary directory
};

} // namespace e2e
