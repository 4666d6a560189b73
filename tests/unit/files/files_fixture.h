// Scripted console plus real files: each test gets a temporary directory of its own that is
// also the configuration directory (so the lock and history files land there), and leaves
// with every slot given back, its lock entries removed and the directory deleted.
#pragma once

#include <filesystem>
#include <random>
#include <string>

#include "../input/input_fixture.h"
#include "commands/file_open.h"
#include "commands/file_save.h"
#include "config/options.h"
#include "files/lockfile.h"
#include "files/slots.h"
#include "platform/platform.h"

class FilesInput : public ScriptedInput {
  protected:
    std::filesystem::path dir; // the test's own directory, removed afterwards
    std::string savedConfig;   // the configuration directory before the test

    // `tag` names the directory ("zib-<tag>-<random>"), so that a leftover one tells whose it is.
    explicit FilesInput(const char* tag) : tag(tag) {}

    void SetUp() override {
        ScriptedInput::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("zib-" + std::string(tag) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        savedConfig = options.ConfigDir;
        options.ConfigDir = dir.string();
        takeLockTrouble();  // nothing left over from an earlier test
    }
    void TearDown() override {
        plat::setFaultPlan(nullptr);
        for (int i = 0; i < SlotCount; i++)
            if (editor.slots[i].file.name[0]) releaseSlot(i);
        removeOwnLockEntries();
        options.ConfigDir = savedConfig;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ScriptedInput::TearDown();
    }

  private:
    const char* tag;
};
