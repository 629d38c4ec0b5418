// The source folders form layers (src/LAYERS, bottom first): a folder's code
// may include its own folder's headers and those of folders below it, never
// one above. Reads every #include under src/ and lists each that reaches up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the non-blank, non-'#' lines in file order. A layer's index in the list is its rank,
// with the bottom layer at 0. A file that cannot be opened gives an empty list.
std::vector<std::string> read_layers(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> layers;
    for (std::string line; std::getline(in, line);) {
        // On an all-blank line, find_first_not_of gives npos, so the whole line is erased. On the
        // now-empty line, npos + 1 wraps to 0 and the next erase is harmless.
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty() && line[0] != '#') layers.push_back(line);
    }
    return layers;
}

}  // namespace

TEST(Layers, EveryFolderIsListedOnce)
{
    fs::path src = fs::path(ZELVARO_SOURCE_DIR) / "src";
    std::vector<std::string> layers = read_layers(src / "LAYERS");
    ASSERT_FALSE(layers.empty());
    std::map<std::string, int> seen;
    // seen[l]++ yields the count before the increment, so only a repeated name fails.
    for (const auto& l : layers) EXPECT_EQ(seen[l]++, 0) << l << " is listed twice";
    // Every top-level folder must be listed. A listed name with no folder is not checked.
    for (const auto& entry : fs::directory_iterator(src)) {
        if (!entry.is_directory()) continue;
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(seen.count(name)) << "src/" << name << " is not in src/LAYERS";
    }
}

TEST(Layers, NoIncludeReachesUp)
{
    fs::path src = fs::path(ZELVARO_SOURCE_DIR) / "src";
    std::vector<std::string> layers = read_layers(src / "LAYERS");
    std::map<std::string, int> rank;
    for (size_t i = 0; i < layers.size(); ++i) rank[layers[i]] = static_cast<int>(i);

    // The pattern captures the first path segment of a quoted include, so
    // "collision/s_collision_accum.h" gives "collision". Angle-bracket includes and includes
    // without a slash are not matched.
    const std::regex include_re(R"(^\s*#\s*include\s*"([^"/]+)/[^"]+")");
    std::ostringstream faults;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        // The owning folder is the first component of the file's path relative to src.
        std::string folder = fs::relative(entry.path(), src).begin()->string();
        ASSERT_TRUE(rank.count(folder)) << folder;
        std::ifstream in(entry.path());
        int line_no = 0;
        for (std::string line; std::getline(in, line);) {
            ++line_no;
            std::smatch m;
            if (!std::regex_search(line, m, include_re)) continue;
            std::string target = m[1];
            auto it = rank.find(target);
            // A target missing from the layers is a fault. Otherwise only a target ranked above
            // the including folder is one; the same or a lower rank passes.
            if (it == rank.end())
                faults << fs::relative(entry.path(), src).string() << ":" << line_no << " includes an unknown folder "
                       << target << "\n";
            else if (it->second > rank[folder])
                faults << fs::relative(entry.path(), src).string() << ":" << line_no << " (" << folder
                       << ") reaches up to " << target << "\n";
        }
    }
    // A floor on the file count, so scanning the wrong or an empty tree cannot pass with no
    // faults.
    EXPECT_GT(files, 50);
    // Faults are collected into one string, so a failure lists every offending include at once.
    EXPECT_EQ(faults.str(), "");
}
