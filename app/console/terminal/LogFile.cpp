/*
 * Opens the log file for appending, marks each run with a timestamp and the process id, and is
 * kit::Log's sink until destroyed. Each line goes to the file, to standard error when asked, and
 * warnings and errors are posted to the main loop for onProblem.
 */
#include "console/terminal/LogFile.h"

#include "kit/base/RunLoop.h"

#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace console {

namespace {

// A log that outgrows this starts afresh, the old one kept beside it.
constexpr std::uintmax_t kMaxSize = 1 << 20;

}

LogFile::LogFile(Options options)
    : options_(std::move(options))
{
    std::error_code ec;
    // file_size answers the largest uintmax_t on error, so ec is checked as well; a log over 1 <<
    // 20 = 1048576 bytes is renamed to path.old and a new one begins.
    if (std::filesystem::file_size(options_.path, ec) > kMaxSize && !ec)
        std::filesystem::rename(options_.path, options_.path.string() + ".old", ec);
    // The log may name forums and users: the user's alone.
    const int fd = ::open(options_.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0)
        file_ = ::fdopen(fd, "a");
    if (file_) {
        const std::time_t now = std::time(nullptr);
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        std::fprintf(file_, "---- %s, process %d\n", stamp, static_cast<int>(::getpid()));
        std::fflush(file_);
    }
    if (options_.onProblem)
        problems_ = std::make_shared<std::function<void(const std::string&)>>(options_.onProblem);
    kit::Log::setSink([this](kit::LogLevel level, const std::string& line) { write(level, line); });
}

LogFile::~LogFile()
{
    // The sink, which captures this, is removed first; tasks posted before this find problems_
    // expired through their weak pointer and show nothing.
    kit::Log::setSink(nullptr);
    problems_.reset();
    if (file_)
        std::fclose(file_);
}

int LogFile::descriptor() const
{
    return file_ ? ::fileno(file_) : -1;
}

void LogFile::write(kit::LogLevel level, const std::string& line)
{
    if (file_) {
        std::fputs(line.c_str(), file_);
        std::fflush(file_);
    }
    if (options_.toStandardError)
        std::fputs(line.c_str(), stderr);
    if (problems_ && (level == kit::LogLevel::Warning || level == kit::LogLevel::Error)) {
        std::string message = line;
        // onProblem gets the line without its trailing newline.
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        kit::RunLoop::main().post([weak = std::weak_ptr(problems_), message = std::move(message)] {
            if (auto show = weak.lock())
                (*show)(message);
        });
    }
}

}
