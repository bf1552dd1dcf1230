// Running the built lumora-catalogue as a user would, in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/build_paths.h"

namespace lumora::test {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Single quotes make /bin/sh take spaces, dollars and backslashes in the argument literally.
inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// A file that cannot be opened reads as empty, just like an empty file; bytes are read in binary,
// 64 KB at a time.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::string bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, got);
        std::fclose(in);
    }
    return bytes;
}

class ToolTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name give every test, and every concurrent run, a folder
        // of its own; anything left from an earlier run is removed first.
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("lumora-tools-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // `arguments` are already shell-quoted.
    ToolRun Tool(const std::string& arguments) { return Run(LUMORA_CATALOGUE_TOOL, arguments); }

    // Standard output comes back through the pipe, while standard error goes to a file in the
    // test's folder that is read only after pclose has waited for the program; the status stays -1
    // if popen fails or the program did not exit normally.
    ToolRun Run(const std::filesystem::path& program, const std::string& arguments) {
        ToolRun run;
        const auto errors = dir_ / "stderr.txt";
        const std::string command = Quoted(program) + " " + arguments + " 2>" + Quoted(errors);
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
        const int wait = ::pclose(pipe);
        run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        run.err = ReadFile(errors);
        std::filesystem::remove(errors);
        return run;
    }

    std::filesystem::path dir_;
};

}  // namespace lumora::test
