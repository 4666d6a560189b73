// Prints, for every file named on the command line, the encoding the editor's detector gives it
// ("<name><TAB><encoding name>", the names the status line uses); with --rules first, the answer
// of the pair and sequence counts alone. The corpus benchmark (bench/detect_corpus.sh) compares
// these answers with those of other guessers.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "files/detect_score.h"
#include "files/encoding.h"

int main(int argc, char** argv) {
    bool rulesOnly = argc > 1 && std::string(argv[1]) == "--rules";
    for (int i = rulesOnly ? 2 : 1; i < argc; i++) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            fprintf(stderr, "detect_files: cannot read %s\n", argv[i]);
            return 1;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
        int e = rulesOnly ? detectEncoding(p, bytes.size()) : detectFileEncoding(p, bytes.size());
        printf("%s\t%s\n", argv[i], encodingName(e));
    }
    return 0;
}
