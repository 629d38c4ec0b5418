#include "config/data_dir.h"

#include "core/file_util.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef ZELVARO_DATA_DIR
#define ZELVARO_DATA_DIR ""
#endif
#ifndef ZELVARO_INSTALLED_DATA_DIR
#define ZELVARO_INSTALLED_DATA_DIR ""
#endif
#ifndef ZELVARO_INSTALLED_DATA_REL
#define ZELVARO_INSTALLED_DATA_REL ""
#endif

bool is_data_dir(const std::string& dir)
{
    // The first script the game runs: without it nothing can start; a broken data set beyond it is reported by the scripts.
    return !dir.empty() && file_exists((dir + "/quorl_init.tcl").c_str());
}

data_dir_choice choose_data_dir(const data_dir_inputs& in, const std::function<bool(const std::string&)>& holds_data)
{
    data_dir_choice choice;
    // An explicit override is taken even when it holds nothing: the caller then says so, naming it.
    if (!in.env_override.empty()) {
        choice.dir = in.env_override;
        choice.overridden = true;
        return choice;
    }
    if (!in.configured.empty() && holds_data(in.configured)) {
        choice.dir = in.configured;
        return choice;
    }
    choice.configured_ignored = !in.configured.empty();
    std::string candidates[] = {
        in.exe_dir.empty() ? "" : in.exe_dir + "/data",
        in.exe_dir.empty() || in.installed_rel.empty()
            ? ""
            : std::filesystem::path(in.exe_dir + "/" + in.installed_rel).lexically_normal().string(),
        in.build_data,
        in.installed_abs,
    };
    for (const std::string& dir : candidates)
        if (!dir.empty() && holds_data(dir)) {
            choice.dir = dir;
            return choice;
        }
    return choice;
}

data_dir_inputs data_dir_inputs_of_process(const std::string& configured)
{
    data_dir_inputs in;
    if (const char* env = std::getenv("ZELVARO_DATA")) in.env_override = env;
    in.configured = configured;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) in.exe_dir = exe.parent_path().string();
    in.installed_rel = ZELVARO_INSTALLED_DATA_REL;
    in.build_data = ZELVARO_DATA_DIR;
    in.installed_abs = ZELVARO_INSTALLED_DATA_DIR;
    return in;
}

std::string default_data_dir()
{
    data_dir_inputs in = data_dir_inputs_of_process("");
    in.env_override.clear();  // the default written to the options never freezes an override
    data_dir_choice choice = choose_data_dir(in, is_data_dir);
    return choice.dir.empty() ? "." : choice.dir;
}
