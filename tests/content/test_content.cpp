// Checks of the bundled data tree the build generates: every file a script
// names exists, course bitmaps agree with what their course.tcl declares,
// every model file is well formed, and the generators are deterministic.
// Evaluating the scripts needs the engine's script commands and is left to
// the tests that run the game.
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kData = ZELVARO_DATA_DIR;

struct Picture {
    int width = 0, height = 0, channels = 0;
    bool colour = false;
    std::vector<unsigned char> pixels;  // as stored, top row first
};

// Reads a PNG in its own channel layout (grey, grey+alpha, RGB, RGBA).
bool read_png(const std::string& path, Picture& pic) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // Ask for the file's own layout, without colour-map expansion surprises.
    image.format &= ~PNG_FORMAT_FLAG_COLORMAP;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    pic.channels = static_cast<int>(PNG_IMAGE_PIXEL_CHANNELS(image.format));
    pic.colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    pic.pixels.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pic.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

std::vector<fs::path> files_with_suffix(const fs::path& root, const std::string& suffix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(e.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Colours of the "name {r g b}" lines in the block opened by `command`.
std::map<std::string, std::vector<int>> declared_colours(const std::string& script, const std::string& command) {
    std::map<std::string, std::vector<int>> out;
    const std::size_t at = script.find(command);
    if (at == std::string::npos) {
        return out;
    }
    const std::size_t end = script.find("\n}", at);
    std::istringstream block(script.substr(at, end - at));
    std::string line;
    const std::regex entry(R"(^\s+(\w+) \{(\d+) (\d+) (\d+)\}\s*$)");
    std::smatch m;
    while (std::getline(block, line)) {
        if (std::regex_match(line, m, entry)) {
            out[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        }
    }
    return out;
}

int packed(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16; }

TEST(ContentScripts, EveryNamedFileExists) {
    // Scripts name files literally so that this check sees them all; course
    // scripts name their own files relative to their directory, other scripts
    // relative to the data directory.
    const std::regex file_name(R"([A-Za-z0-9_./$-]+\.(png|obj\.strip))");
    int checked = 0;
    for (const fs::path& script : files_with_suffix(kData, ".tcl")) {
        const bool is_course = script.filename() == "course.tcl";
        const std::string text = slurp(script);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), file_name); it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[0];
            EXPECT_EQ(name.find('$'), std::string::npos) << script << " builds a file name from a variable: " << name;
            const fs::path full = (is_course ? script.parent_path() : fs::path(kData)) / name;
            EXPECT_TRUE(fs::is_regular_file(full)) << script << " names a missing file " << name;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40) << "the scripts name far fewer files than the data tree holds";
    for (const char* root : {"quorl_init.tcl", "zelvaro_init.tcl"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(kData) / root)) << root;
    }
}

TEST(ContentCourses, BitmapsMatchTheirDeclarations) {
    const auto scripts = files_with_suffix(fs::path(kData) / "courses", "course.tcl");
    ASSERT_GE(scripts.size(), 2u);
    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.string());
        const fs::path dir = script.parent_path();
        const std::string text = slurp(script);
        const auto terrains = declared_colours(text, "ZV::course::terrains");
        const auto objects = declared_colours(text, "ZV::course::place");
        ASSERT_FALSE(terrains.empty());
        ASSERT_FALSE(objects.empty());
        Picture elev, terrain, placed;
        ASSERT_TRUE(read_png((dir / "elev.png").string(), elev));
        ASSERT_TRUE(read_png((dir / "terrain.png").string(), terrain));
        ASSERT_TRUE(read_png((dir / "objects.png").string(), placed));
        EXPECT_EQ(elev.channels, 1) << "elevation is 8-bit grey";
        EXPECT_EQ(terrain.channels, 3) << "terrain bitmaps need exactly RGB";
        EXPECT_TRUE(terrain.colour);
        EXPECT_EQ(terrain.width, elev.width);
        EXPECT_EQ(terrain.height, elev.height);
        std::set<int> terrain_set, object_set;
        for (const auto& [name, c] : terrains) {
            terrain_set.insert(c[0] | c[1] << 8 | c[2] << 16);
        }
        for (const auto& [name, c] : objects) {
            object_set.insert(c[0] | c[1] << 8 | c[2] << 16);
        }
        EXPECT_EQ(object_set.size(), objects.size()) << "two templates share a colour";
        int off_palette = 0;
        for (std::size_t i = 0; i + 2 < terrain.pixels.size(); i += 3) {
            off_palette += terrain_set.count(packed(&terrain.pixels[i])) == 0;
        }
        EXPECT_EQ(off_palette, 0) << "terrain pixels with undeclared colours";
        ASSERT_EQ(placed.channels, 3);
        int placed_count = 0, stray = 0;
        for (std::size_t i = 0; i + 2 < placed.pixels.size(); i += 3) {
            const int c = packed(&placed.pixels[i]);
            if (c != 0) {
                ++placed_count;
                stray += object_set.count(c) == 0;
            }
        }
        EXPECT_EQ(stray, 0) << "object pixels with undeclared colours";
        EXPECT_GT(placed_count, 100) << "a course without objects reads as a bare plane";
        EXPECT_TRUE(fs::is_regular_file(dir / "preview.png"));
    }
}

// Structural check of one ".obj.strip" file; returns the problems found.
std::vector<std::string> check_model(const fs::path& path) {
    std::vector<std::string> problems;
    std::ifstream in(path);
    std::string line;
    long nv = -1, nn = -1, nt = -1, ns = -1, nf = -1;
    long v = 0, vn = 0, vt = 0, strips = 0, faces = 0;
    bool have_cn = false, have_md = false, open = false;
    long remaining = 0;
    std::vector<long> strip;
    std::set<std::pair<long, std::pair<long, long>>> combos;
    auto finish_strip = [&] {
        for (std::size_t a = 0; a + 2 < strip.size(); ++a) {
            faces += strip[a] != strip[a + 2];
        }
        strip.clear();
    };
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.size() > 77) {
            problems.push_back(where + "longer than the game's line buffer");
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "nv") s >> nv;
        else if (key == "nn") s >> nn;
        else if (key == "nt") s >> nt;
        else if (key == "nf") s >> nf;
        else if (key == "cn") have_cn = true;
        else if (key == "md" || key == "mr") have_md = true;
        else if (key == "v") ++v;
        else if (key == "vn") ++vn;
        else if (key == "vt") ++vt;
        else if (key == "ns") {
            s >> ns;
            if (nv < 0) problems.push_back(where + "ns before nv");
        } else if (key == "s" || key == "c") {
            if (key == "s") {
                if (open) problems.push_back(where + "strip started while another is open");
                s >> remaining;
                open = true;
                ++strips;
            } else if (!open) {
                problems.push_back(where + "continuation without a strip");
            }
            std::string tok;
            while (s >> tok) {
                long vi = -1, ti = -1, ni = -1;
                if (std::sscanf(tok.c_str(), "%ld/%ld/%ld", &vi, &ti, &ni) != 3) {
                    problems.push_back(where + "strip token not v/t/n: " + tok);
                    continue;
                }
                if (vi < 0 || vi >= nv || ti < 0 || ti >= nt || ni < 0 || ni >= nn) {
                    problems.push_back(where + "index out of range: " + tok);
                }
                combos.insert({vi, {ti, ni}});
                strip.push_back(vi);
                --remaining;
            }
            if (remaining < 0) problems.push_back(where + "more strip vertices than declared");
        } else if (key == "e") {
            if (!open) problems.push_back(where + "end without a strip");
            if (remaining != 0) problems.push_back(where + "strip shorter than declared");
            open = false;
            finish_strip();
        }
    }
    if (open) problems.push_back("last strip never ended");
    if (v != nv || vn != nn || vt != nt || strips != ns) problems.push_back("counts differ from the declarations");
    if (nf < faces) problems.push_back("more faces than nf declares");
    if (!have_cn || !have_md || nf < 0) problems.push_back("nf, cn and md/mr are required");
    if (combos.size() > 65536) problems.push_back("more than 65536 vertex combinations");
    return problems;
}

TEST(ContentModels, EveryModelFileIsWellFormed) {
    const auto models = files_with_suffix(kData, ".obj.strip");
    ASSERT_GE(models.size(), 8u);
    for (const fs::path& model : models) {
        const auto problems = check_model(model);
        EXPECT_TRUE(problems.empty()) << model << ": " << problems.front();
    }
}

// Every regular file below root, relative name -> bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            out[fs::relative(e.path(), root).string()] = slurp(e.path());
        }
    }
    return out;
}

TEST(ContentGenerators, SameProgramGivesSameBytes) {
    // The build already ran each generator into the data tree; a second run
    // into a fresh directory must write exactly the same files.
    for (const char* generator : {ZV_GEN_TEXTURES, ZV_GEN_MODELS, ZV_GEN_COURSE}) {
        SCOPED_TRACE(generator);
        zv_test::TempDir fresh;
        const auto run = zv_test::run_process({generator, fresh.path()}, fresh.path(), {}, 120);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto written = tree(fresh.path());
        ASSERT_FALSE(written.empty());
        for (const auto& [name, bytes] : written) {
            EXPECT_TRUE(slurp(fs::path(kData) / name) == bytes) << "a second run wrote different bytes: " << name;
        }
    }
}

}  // namespace
