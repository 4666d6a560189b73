// Marks and jumps: four numbered line marks and the jump-back mark (the table jumpMarks of
// text/cursor.h, shared by all slots), the jump to a mark, the jump to a line number, and the
// tag jump that opens the file named at the start of the current line (a line of compiler or
// grep output) at the line number that follows the name.
#pragma once

#include <string>

// What a tag line names: the file and the line.
struct TagTarget {
    std::string name; // text before the first of * ? " ' ( ) : (at most LineLimit bytes)
    int line = 0;     // the first run of digits after the name; 0 when there is none
};

// Reads a tag line such as "src/main.c:123: error" or "main.c(45): warning".
TagTarget parseTagLine(const char* text);
