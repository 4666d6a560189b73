// The tag line that the tag jump reads: the file named at the start of a line of compiler or
// grep output and the line number that follows the name. (The marks themselves are the table
// jumpMarks of EditorState in text/lines.h, shared by all slots.)
#pragma once

#include <string>

// What a tag line names: the file and the line.
struct TagTarget {
    std::string name; // text before the first of * ? " ' ( ) : (at most LineLimit bytes)
    int line = 0;     // the first run of digits after the name; 0 when there is none
};

// Reads a tag line such as "src/main.c:123: error" or "main.c(45): warning".
TagTarget parseTagLine(const char* text);
// A decimal number clamped into the range of line numbers (0..INT_MAX).
int clampLineNumber(long long n);
