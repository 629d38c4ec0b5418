// Shared test helpers: private directories, the display, and runs of the real
// game executable.
//
// Tests never touch the real home directory: every run of the game gets its own
// ZELVARO_HOME, and data comes from fixtures or a temporary data directory.
#pragma once

#include <string>
#include <vector>

namespace zv_test {

// A fresh directory under the system's temporary directory, removed with its
// contents when the owner goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes text to a file below the directory (creating parent folders) and returns its path.
    std::string write_file(const std::string& relative, const std::string& text) const;

private:
    std::string path_;
};

// Makes sure an X display is available (starting Xvfb once per process when
// DISPLAY is unset) and sets SDL_AUDIODRIVER=dummy. Returns false when no
// display can be had.
bool ensure_display();

// Starts an X display of this process's own and points DISPLAY at it, for
// tests that must not see other processes' windows (searching by title).
bool use_private_display();

struct ProcessResult {
    int status = -1;  // exit status, or 128+signal when killed by a signal
    std::string err;  // everything written to standard error
    std::string out;  // everything written to standard output
};

struct GameRun {
    std::string home;  // becomes ZELVARO_HOME
    std::string data_dir;  // written to the options file when not empty
    std::vector<std::string> args;  // command-line arguments after the program name
    std::string cwd;  // working directory; the home when empty
    double timeout_seconds = 60;  // the game is killed after this long
    std::vector<std::string> env;  // further NAME=value settings
};

// Runs the built game executable with a private per-user directory.
ProcessResult run_game(const GameRun& run);

// Runs any program with arguments, capturing its output and status; programs
// run on an X server private to the calling test process.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& extra_env, double timeout_seconds);

// Reads a whole file; empty when it does not exist.
std::string read_file(const std::string& path);

}  // namespace zv_test
