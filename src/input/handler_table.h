// The commands of a key map dispatched to handlers: rows of {command index, handler}, looked up
// by the index readCommand returns. Line input and the filer each keep one.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "input/command_codes.h"

template <typename Context>
class HandlerTable {
public:
    using Handler = void (*)(Context&);
    struct Row {
        int command;
        Handler handler;
    };

    HandlerTable(std::initializer_list<Row> rows) {
        for (const Row& r : rows) byIndex[size_t(r.command)] = r.handler;
    }

    // Runs the handler of a command index; false when the index has none (a command left out
    // of the table does nothing).
    bool run(int index, Context& context) const {
        if (index < 0 || index >= CommandMapSize || !byIndex[size_t(index)]) return false;
        byIndex[size_t(index)](context);
        return true;
    }

private:
    std::array<Handler, CommandMapSize> byIndex{};
};
