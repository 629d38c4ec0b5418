#include "support/test_env.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace zv_test {

TempDir::TempDir()
{
    std::string templ = (fs::temp_directory_path() / "zelvaro-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::write_file(const std::string& relative, const std::string& text) const
{
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {
pid_t g_xvfb = 0;

void stop_xvfb()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
        g_xvfb = 0;
    }
}
}

namespace {
// Starts Xvfb on a free display number and points DISPLAY at it. The server
// picks the number itself and reports it once it accepts connections: test
// processes starting side by side could otherwise choose the same free-looking
// number, and the loser's games would open on the winner's server.
bool start_xvfb_once()
{
    stop_xvfb();
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // Without -noreset the server resets when its last client leaves and
        // refuses the next connection for a moment.
        std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        return false;
    }
    g_xvfb = pid;
    static bool registered = false;
    if (!registered) std::atexit(stop_xvfb);
    registered = true;
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        ssize_t n = read(ready[0], buf, sizeof buf);
        if (n <= 0) break;  // the server ended without a display
        number.append(buf, size_t(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        stop_xvfb();
        return false;
    }
    number.erase(number.find('\n'));
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

// A server that lost a race for its display number to one starting beside it
// gives up at once: a fresh start then takes another number.
bool start_xvfb()
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (start_xvfb_once()) return true;
    return false;
}
}

bool ensure_display()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const char* d = std::getenv("DISPLAY");
    if (d && *d) return true;
    return start_xvfb();
}

bool use_private_display()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return start_xvfb();
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                          const std::vector<std::string>& extra_env, double timeout_seconds)
{
    // The game runs full screen by default, and a full-screen SDL window
    // waits for the pointer grab as long as another one holds it: every test
    // process that starts programs gives them an X server of its own, so
    // tests running side by side never wait on each other.
    static const bool private_display = use_private_display();
    (void)private_display;
    ProcessResult result;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        for (const auto& e : extra_env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    int fds[2] = {out_pipe[0], err_pipe[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeout_seconds * 1000));
    bool killed = false;
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        poll(p, 2, 100);
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || p[i].revents == 0) continue;
            char buf[4096];
            ssize_t n = read(fds[i], buf, sizeof buf);
            if (n > 0) sinks[i]->append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR) {
                close(fds[i]);
                fds[i] = -1;
            }
        }
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
    return result;
}

ProcessResult run_game(const GameRun& run)
{
    if (!run.data_dir.empty()) {
        fs::path dir = fs::path(run.home) / ".zelvaro-v1";
        fs::create_directories(dir);
        std::ofstream(dir / "options") << "namespace eval ZelvaroConfig {\nset data_dir {" << run.data_dir << "}\n}\n";
    }
    std::vector<std::string> argv{ZELVARO_GAME_EXE};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<std::string> env{"ZELVARO_HOME=" + run.home, "SDL_AUDIODRIVER=dummy", "LIBGL_ALWAYS_SOFTWARE=1"};
    env.insert(env.end(), run.env.begin(), run.env.end());
    return run_process(argv, run.cwd.empty() ? run.home : run.cwd, env, run.timeout_seconds);
}

}  // namespace zv_test
