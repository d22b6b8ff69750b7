/*
 * Times w3m rendering post bodies so benchmarks can report a rate beside their own. postsPerSecond
 * locates the program, writes all bodies into one HTML file, runs it through run `passes` times in
 * sequence, and divides the posts rendered by the elapsed seconds.
 */
#include "W3m.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace bench {

std::string W3m::program()
{
    // The result is empty when neither path is executable.
    for (const char* path : { "/usr/bin/w3m", "/usr/local/bin/w3m" })
        if (access(path, X_OK) == 0) return path;
    return {};
}

bool W3m::run(const std::string& program, const std::string& file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to /dev/null, so a pass costs w3m's rendering without any terminal output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args { program, "-dump", "-cols", "120", "-T", "text/html", "-O", "UTF-8", "-I", "UTF-8", file };
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // Blocking here keeps each timed pass whole, and a failed pass stops the loop in
    // postsPerSecond.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<double> W3m::postsPerSecond(const std::vector<std::string>& bodies, int passes)
{
    const std::string w3m = program();
    if (w3m.empty() || bodies.empty() || passes < 1) return std::nullopt;
    // The process id keeps concurrent benchmark processes from sharing one file.
    const auto folder = std::filesystem::temp_directory_path() / ("cq-bench-w3m-page-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto file = (folder / "page.html").string();
    {
        std::ofstream out(file);
        for (const auto& body : bodies) out << body << "\n<hr>\n";
    }
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < passes && ok; ++i) ok = run(w3m, file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(folder);
    if (!ok || seconds <= 0) return std::nullopt;
    // For example, 20 bodies over 20 passes in 0.5 s gives 800 posts per second.
    return passes * static_cast<double>(bodies.size()) / seconds;
}

}
