// Path names and shared utilities: full, normalised UTF-8 paths with "/" separators, directory
// listing, making and removing directories, opening files by UTF-8 name, and copying text
// without cutting a character.
//
// The path operations are pure string functions that know two flavours of path:
//   Win32  absolute when it begins with "//" (a network path, //server/share/...) or has ":"
//          as its second byte (a drive, C:/...); ".." may remove the drive component itself.
//   POSIX  absolute when it begins with "/"; no drives; ".." at the root stays at the root.
// Each takes the flavour as its last argument, defaulting to the host's (hostPathFlavour).
// Only currentDirectory, isDirectory, namesForFiler and the base-less forms of
// normalisePath/fullPath touch the system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class PathFlavour { Posix, Win32 };

constexpr PathFlavour hostPathFlavour =
    plat::hostHasDrivePaths ? PathFlavour::Win32 : PathFlavour::Posix;

// Longest path in bytes, not counting the terminating zero.
constexpr size_t PathLimit = 2048;

// The process's current directory ("/" separators, upper-case drive on Win32).
std::string currentDirectory();

// Makes path absolute and normalised in place, ending in "/". A relative path is joined to
// base (or to the current directory when base is null) unless the join would exceed
// PathLimit. Empty components and "." are dropped (so one directory has one name); ".."
// removes itself and the component before it, and is dropped when none is left. A Win32
// drive letter is made upper case. An empty path is left alone. Examples (Win32):
// "C:/work/src/../doc" gives "C:/work/doc/"; "//server/share/a/../b" gives
// "//server/share/b/"; "C:/.." gives "/". POSIX: "/a/./b/../c" gives "/a/c/"; "/.." gives "/".
void normalisePath(const char* base, std::string& path, PathFlavour flavour = hostPathFlavour);
// The same on a zero-terminated buffer of `capacity` bytes; false (path unchanged) when the
// result and its terminator would not fit.
bool normalisePath(const char* base, char* path, size_t capacity,
                   PathFlavour flavour = hostPathFlavour);

// Makes a typed name absolute against a directory, keeping it as typed otherwise: a drive
// letter is upper-cased and "\" becomes "/"; names with a drive or beginning with "//" stay;
// "./x" becomes dir/x; a name beginning with "/" is absolute, or takes the directory's drive
// when it has one; any other name becomes dir/name. ".." and "." stay where they were typed.
//
// Two rules on purpose: the line input (and the command line, the tag jump and the filer's
// path prompt) show and open the name the user typed, made absolute, so absoluteName keeps
// its components; the filer's windows and the file list need one name per directory, so
// normalisePath and fullPath resolve "." and "..".
std::string absoluteName(const std::string& name, const std::string& dir);

// Makes a file name full in place: its directory part normalised, the file part after the
// last "/" kept as it is. A name without "/" gets the current directory in front. base, when
// given, stands in for the current directory (a relative directory part is joined to it).
void fullPath(std::string& name, const char* base = nullptr, PathFlavour flavour = hostPathFlavour);
bool fullPath(char* name, size_t capacity, const char* base = nullptr,
              PathFlavour flavour = hostPathFlavour);

// True when a name holds a wildcard ('*' or '?').
bool hasWildcard(const std::string& name);
// True when path names an existing directory.
bool isDirectory(const std::string& path);
// True when what was typed into a file-name prompt is for the filer to resolve rather than a
// file: nothing, a name ending in "/", a wildcard, or an existing directory.
bool namesForFiler(const std::string& input);

// The directory part of a file name: up to, not including, its last "/"; "/" for a file in
// the root, and a bare drive keeps its "/" ("C:/"). Empty when the name has no "/".
std::string directoryPart(const std::string& name);

// The names of a directory's entries in the order the system gives them: never ".", and ".."
// except at a Win32 network root (//server or //server/share). A directory that cannot be
// listed gives the single entry "..", so a listing always offers a way back up.
std::vector<std::string> readDirectory(const char* dir, PathFlavour flavour = hostPathFlavour);

// Creates every missing directory along path. 1 on success; 0 when a directory cannot be made
// or a prefix exists as something other than a directory. Drive prefixes ("C:", Win32 only)
// and network prefixes (//server, //server/share) are taken as given.
int makeDirectories(const char* path, PathFlavour flavour = hostPathFlavour);

// Opens a file by UTF-8 name with a fopen mode of up to 3 characters; null on failure.
FILE* openFileUtf8(const char* name, const char* mode);
// Removes an empty directory: 0 on success, -1 on failure.
int removeDirectory(const char* name);

// Copies whole UTF-8 characters of src into dst while they fit into n bytes, terminates dst
// and returns the bytes copied. dst must hold n + 1 bytes.
size_t copyCharacters(char* dst, const char* src, size_t n);
