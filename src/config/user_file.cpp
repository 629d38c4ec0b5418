/*
 * Reads and replaces whole files with POSIX calls, keeps copies of damaged files aside and creates
 * the per-user directory. replace_file writes through write_all into a temporary beside the
 * target, syncs and closes it, renames it over the target and then syncs the directory. Each
 * failing step is recorded by fail and can be reported by warn_write_failure. read_file_bytes
 * bounds its read by a limit, keep_damaged_copy takes the first free numbered copy name, and
 * make_config_dir builds missing directories one path component at a time.
 */
#include "config/user_file.h"

#include "config/game_config.h"

#include "core/error_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes everything, going on after short writes and interrupted calls.
bool write_all(int fd, std::string_view bytes)
{
    // A short write removes only what was written; EINTR repeats the call.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Gives the directory that sync_dir opens: "a/b.sav" gives "a", "/x" gives "/" and a bare name
// gives ".".
std::string dir_of(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself must reach the disk too, or a power cut could bring back the old name.
void sync_dir(const std::string& path)
{
    // replace_file calls this only after a successful rename, and failures to open or sync the
    // directory are not reported.
    int fd = ::open(dir_of(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Records errno as it is at the call, so callers restore the failing step's error into errno
// first; always returns false.
bool fail(file_write_failure* failure, const char* step, const std::string& path)
{
    if (failure) {
        failure->step = step;
        failure->error = errno;
        failure->path = path;
    }
    return false;
}

}  // namespace

bool replace_file(const std::string& path, std::string_view bytes, file_write_failure* failure)
{
    std::string tmp = path + ".tmp";
    // O_TRUNC drops whatever an earlier interrupted run left in the temporary; mode 0666 is
    // reduced by the process umask.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(failure, "open", tmp);
    const char* step = nullptr;
    if (!write_all(fd, bytes)) step = "write";
    else if (::fsync(fd) != 0) step = "sync";
    // Saved before close, which may overwrite errno; a close error counts only when write and sync
    // succeeded, so the first failure is the one reported.
    int saved = errno;
    if (::close(fd) != 0 && !step) {
        saved = errno;
        step = "close";
    }
    // The rename runs only when every earlier step succeeded; otherwise the target keeps its old
    // content.
    if (!step && std::rename(tmp.c_str(), path.c_str()) != 0) {
        saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(failure, "rename", path);
    }
    // The temporary is removed and errno restored from saved, because unlink may change it.
    if (step) {
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(failure, step, tmp);
    }
    sync_dir(path);
    return true;
}

file_read_status read_file_bytes(const std::string& path, std::size_t limit, std::string& bytes, int* error)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        // Assigning *error leaves errno unchanged, so this still tests the open error; only ENOENT
        // means missing.
        return errno == ENOENT ? file_read_status::missing : file_read_status::failed;
    }
    char buffer[65536];
    // Stops once more than limit bytes are held. With limit 100 it asks for at most 101 bytes in
    // all, so a larger file comes back with 101 bytes and the caller can tell it exceeded the
    // limit.
    while (bytes.size() <= limit) {
        size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
        ssize_t n = ::read(fd, buffer, want);
        // EINTR repeats the read; any other error returns failed, with bytes holding what was read
        // so far.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = errno;
            ::close(fd);
            return file_read_status::failed;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return file_read_status::ok;
}

std::string keep_damaged_copy(const std::string& path)
{
    // Tries path.bad, then path.bad2 up to path.bad9; a name that exists is skipped, never
    // overwritten.
    for (int i = 1; i <= 9; ++i) {
        std::string copy = path + ".bad" + (i == 1 ? std::string() : std::to_string(i));
        // A second name for the old content costs nothing and survives the rename that replaces path.
        if (::link(path.c_str(), copy.c_str()) == 0) return copy;
        if (errno == EEXIST) continue;
        std::error_code ec;
        // Used when a hard link fails for a reason other than an existing name; copy_options::none
        // makes an existing copy fail with file_exists instead of being overwritten.
        if (std::filesystem::copy_file(path, copy, std::filesystem::copy_options::none, ec)) return copy;
        if (ec == std::errc::file_exists) continue;
        print_warning(1, "couldn't keep a copy of %s in %s: %s", path.c_str(), copy.c_str(), ec.message().c_str());
        return "";
    }
    print_warning(1, "couldn't keep a copy of %s: %s.bad to %s.bad9 are all taken", path.c_str(), path.c_str(),
                  path.c_str());
    return "";
}

bool make_config_dir(std::string& dir)
{
    if (!get_config_dir_name(dir)) return false;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // Each missing component is made in turn, so the warning names the reason of the first that fails.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        // EEXIST is accepted for components that already exist; a component that is a plain file
        // also gives EEXIST, and the stat after the loop reports it as ENOTDIR.
        if (mkdir(part.c_str(), 0775) != 0 && errno != EEXIST) {
            print_warning(1, "Couldn't create `%s': %s", part.c_str(), std::strerror(errno));
            return false;
        }
        if (slash == std::string::npos) break;
    }
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    print_warning(1, "Couldn't create `%s': %s", dir.c_str(), std::strerror(ENOTDIR));
    return false;
}

void warn_write_failure(const file_write_failure& failure)
{
    const char* why = std::strerror(failure.error);
    const char* path = failure.path.c_str();
    // The "write" and "sync" steps share the last message.
    if (std::strcmp(failure.step, "open") == 0) print_warning(1, "Couldn't open `%s' for writing: %s", path, why);
    else if (std::strcmp(failure.step, "close") == 0) print_warning(1, "Couldn't close `%s': %s", path, why);
    else if (std::strcmp(failure.step, "rename") == 0) print_warning(1, "Couldn't replace `%s': %s", path, why);
    else print_warning(1, "Couldn't write `%s': %s", path, why);
}
