// The names of the three command maps, expanded from their .def files, and the lookup of a
// name as the rc file and the key maps write it.
#include "input/command_codes.h"

#include <cstddef>

#include "unicode/ascii.h"

// Slots past a map's last command stay null, which ends the map.
static const char* const commandNames[CommandMapCount][CommandMapSize] = {
    {
#define CMD(code, name) #name,
#include "input/commands.def"
#undef CMD
    },
    {
#define SYSCMD(code, name) #name,
#include "input/sys_commands.def"
#undef SYSCMD
    },
    {
#define EFFCMD(code, name) #name,
#include "input/eff_commands.def"
#undef EFFCMD
    },
};

int commandCount(int map) {
    if (map < 0 || map >= CommandMapCount) return 0;
    int n = 0;
    while (n < CommandMapSize && commandNames[map][n] && commandNames[map][n][0])
        n++;
    return n;
}

const char* commandName(int map, int code) {
    return code >= 0 && code < commandCount(map) ? commandNames[map][code] : nullptr;
}

int findCommand(int map, const char* name) {
    if (map < 0 || map >= CommandMapCount || !name) return -1;
    bool bare = !(asciiLower(name[0]) == 'o' && asciiLower(name[1]) == 'p' && name[2] == '_');
    int n = commandCount(map);
    for (int i = 0; i < n; i++) {
        const char* table = commandNames[map][i];
        if (sameIgnoringCase(bare ? table + 3 : table, name)) return i;
    }
    return -1;
}
