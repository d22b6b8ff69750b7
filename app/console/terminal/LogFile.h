#pragma once

#include "kit/base/Log.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace console {

// Where the program's log goes while it runs: a file under the user's state
// folder, and standard error too in line mode. In full screen, where a line
// on standard error would tear the screen, warnings and errors are handed
// (on the main loop) to a callback that shows them in the status line.
class LogFile {
public:
    struct Options {
        std::filesystem::path path;
        bool toStandardError = false;
        // Warnings and errors, without their prefix and newline.
        std::function<void(const std::string& message)> onProblem;
    };

    explicit LogFile(Options options);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Whether the file could be opened.
    bool isOpen() const { return file_ != nullptr; }
    // The file's descriptor, for what others write there; -1 when not open.
    int descriptor() const;
    const std::filesystem::path& path() const { return options_.path; }

private:
    void write(kit::LogLevel level, const std::string& line);

    Options options_;
    std::FILE* file_ = nullptr;
    // The callback as the posted tasks see it: gone once this log closes.
    std::shared_ptr<std::function<void(const std::string&)>> problems_;
};

}
