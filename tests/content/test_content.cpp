// Checks of the bundled data tree the build generates: course bitmaps agree
// with what their course.tcl declares, every model file is well formed and
// faces outwards, and the generators are deterministic. The scripts
// themselves are evaluated in test_scripts.cpp.
#include "scene/model_reader.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tcl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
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
bool read_png(const std::string& path, Picture& pic)
{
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

std::vector<fs::path> files_with_suffix(const fs::path& root, const std::string& suffix)
{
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

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Colours of the "name {r g b}" lines in the block opened by `command`.
std::map<std::string, std::vector<int>> declared_colours(const std::string& script, const std::string& command)
{
    std::map<std::string, std::vector<int>> out;
    const std::size_t at = script.find(command);
    if (at == std::string::npos) {
        return out;
    }
    const std::size_t end = script.find("\n}", at);
    std::istringstream block(script.substr(at, end - at));
    std::string line;
    char name[64];
    int r = 0, g = 0, b = 0;
    while (std::getline(block, line)) {
        if (std::sscanf(line.c_str(), " %63[A-Za-z0-9_] {%d %d %d}", name, &r, &g, &b) == 4) {
            out[name] = {r, g, b};
        }
    }
    return out;
}

int packed(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16; }

TEST(ContentCourses, BitmapsMatchTheirDeclarations)
{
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
std::vector<std::string> check_model(const fs::path& path)
{
    std::vector<std::string> problems;
    std::ifstream in(path);
    std::string line;
    long nv = -1, nn = -1, nt = -1, ns = -1, nf = -1;
    long v = 0, vn = 0, vt = 0, strips = 0, faces = 0;
    bool have_cn = false, have_md = false, open = false;
    long remaining = 0;
    struct Corner {
        long v, t, n;
    };
    std::vector<Corner> strip;
    std::vector<std::array<double, 3>> pos, nrm;
    std::set<std::pair<long, std::pair<long, long>>> combos;
    long inward = 0;
    // Faces as the game derives them (odd triangles reversed, a == a + 2
    // skipped); a face whose winding disagrees with its declared normals
    // would be culled from the outside and breaks shadow volumes.
    auto finish_strip = [&] {
        for (std::size_t a = 0; a + 2 < strip.size(); ++a) {
            if (strip[a].v == strip[a + 2].v) {
                continue;
            }
            ++faces;
            Corner c[3] = {strip[a], strip[a + 1], strip[a + 2]};
            if (a % 2) {
                std::swap(c[1], c[2]);
            }
            if (c[0].v >= static_cast<long>(pos.size()) || c[1].v >= static_cast<long>(pos.size()) ||
                c[2].v >= static_cast<long>(pos.size())) {
                continue;
            }
            const auto& p0 = pos[c[0].v];
            const auto& p1 = pos[c[1].v];
            const auto& p2 = pos[c[2].v];
            const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const double fn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                  e1[0] * e2[1] - e1[1] * e2[0]};
            double agree = 0.0;
            for (const Corner& k : c) {
                if (k.n < static_cast<long>(nrm.size())) {
                    agree += fn[0] * nrm[k.n][0] + fn[1] * nrm[k.n][1] + fn[2] * nrm[k.n][2];
                }
            }
            inward += agree < 0.0;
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
        else if (key == "v" || key == "vn") {
            std::array<double, 3> xyz{};
            s >> xyz[0] >> xyz[1] >> xyz[2];
            (key == "v" ? pos : nrm).push_back(xyz);
            ++(key == "v" ? v : vn);
        } else if (key == "vt") ++vt;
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
                strip.push_back({vi, ti, ni});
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
    if (inward > 0) problems.push_back(std::to_string(inward) + " faces wound against their normals");
    return problems;
}

TEST(ContentModels, EveryModelFileIsWellFormed)
{
    const auto models = files_with_suffix(kData, ".obj.strip");
    ASSERT_GE(models.size(), 8u);
    for (const fs::path& model : models) {
        const auto problems = check_model(model);
        EXPECT_TRUE(problems.empty()) << model << ": " << problems.front();
    }
}

// Racers cast stencil shadows from every body part: each part must load in
// the game's reader and be closed (every edge shared by two faces).
TEST(ContentModels, CharacterPartsLoadAndAreClosed)
{
    const auto parts = files_with_suffix(fs::path(kData) / "models" / "characters", ".obj.strip");
    ASSERT_GE(parts.size(), 28u);
    for (const fs::path& part : parts) {
        model_mesh mesh;
        model_parse_result r = read_model_file(part.string(), mesh);
        ASSERT_TRUE(r.ok) << part << ": " << r.error;
        int open = 0;
        for (const model_face& f : mesh.faces)
            for (int n : f.neighbours) open += n < 0;
        EXPECT_EQ(open, 0) << part << " has edges with one face";
        EXPECT_GT(mesh.faces.size(), 20u) << part;
    }
}

// A model seen from afar must save triangles without changing its outline,
// or objects would grow or shrink as the racer passes the switching distance.
TEST(ContentModels, FarModelsAreLighterWithTheSameOutline)
{
    const fs::path models = fs::path(kData) / "models";
    for (const char* name : {"fir", "boulder"}) {
        SCOPED_TRACE(name);
        model_mesh near_model, far_model;
        ASSERT_TRUE(read_model_file((models / (std::string(name) + ".obj.strip")).string(), near_model).ok);
        ASSERT_TRUE(read_model_file((models / (std::string(name) + "_far.obj.strip")).string(), far_model).ok);
        EXPECT_LT(far_model.faces.size() * 3, near_model.faces.size() * 2);
        ASSERT_TRUE(near_model.box.defined && far_model.box.defined);
        // Fewer sides or subdivisions inscribed in the same shape: no larger, at most a little smaller.
        const float near_size[3] = {near_model.box.max.x - near_model.box.min.x,
                                    near_model.box.max.y - near_model.box.min.y,
                                    near_model.box.max.z - near_model.box.min.z};
        const float far_size[3] = {far_model.box.max.x - far_model.box.min.x, far_model.box.max.y - far_model.box.min.y,
                                   far_model.box.max.z - far_model.box.min.z};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(far_size[axis], near_size[axis] * 1.01f) << "axis " << axis;
            EXPECT_GE(far_size[axis], near_size[axis] * 0.85f) << "axis " << axis;
        }
        EXPECT_NEAR(far_model.box.min.y, near_model.box.min.y, 0.05f) << "both stand on the ground";
    }
}

// Mean absolute difference between column x and column x + 1 (wrapping),
// over all rows and channels.
double column_step(const Picture& p, int x)
{
    const int x2 = (x + 1) % p.width;
    double sum = 0.0;
    for (int y = 0; y < p.height; ++y) {
        for (int c = 0; c < p.channels; ++c) {
            const std::size_t row = static_cast<std::size_t>(y) * p.width;
            sum += std::abs(p.pixels[(row + x) * p.channels + c] - p.pixels[(row + x2) * p.channels + c]);
        }
    }
    return sum / (p.height * p.channels);
}

// The same across rows, through a transposed copy.
Picture transposed(const Picture& p)
{
    Picture t = p;
    t.width = p.height;
    t.height = p.width;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < p.channels; ++c) {
                t.pixels[(static_cast<std::size_t>(x) * t.width + y) * p.channels + c] =
                    p.pixels[(static_cast<std::size_t>(y) * p.width + x) * p.channels + c];
            }
        }
    }
    return t;
}

TEST(ContentTextures, TerrainTexturesTileWithoutSeams)
{
    // The step across the wrap-around edge must look like any other step
    // between neighbouring columns (and rows).
    for (const char* name : {"snow", "packed_snow", "ice", "rock", "snow_trans0", "rock_trans1", "track_mark"}) {
        SCOPED_TRACE(name);
        Picture pic;
        ASSERT_TRUE(read_png((fs::path(kData) / "textures/terrain" / (std::string(name) + ".png")).string(), pic));
        EXPECT_EQ(pic.width & (pic.width - 1), 0) << "texture sizes are powers of two";
        EXPECT_EQ(pic.height & (pic.height - 1), 0);
        for (const Picture& p : {pic, transposed(pic)}) {
            double inner = 0.0;
            for (int x = 0; x + 1 < p.width; ++x) {
                inner += column_step(p, x);
            }
            inner /= p.width - 1;
            EXPECT_LE(column_step(p, p.width - 1), 2.0 * inner + 1.0);
        }
    }
}

// Seen from high on a slope, the mountains around a course reach far below
// the horizon, and the fog band drawn at the terrain's far edge must run into
// them. So in each sky set the mountainsides still show a little below the
// horizon, and further down the faces turn into the fog colour the course
// library uses with that sky.
TEST(ContentSky, MountainsidesReachDownIntoTheFogColour)
{
    Tcl_FindExecutable(nullptr);
    Tcl_Interp* interp = Tcl_CreateInterp();
    const std::string lib = (fs::path(kData) / "tcl/courselib.tcl").string();
    ASSERT_EQ(Tcl_EvalFile(interp, lib.c_str()), TCL_OK) << Tcl_GetStringResult(interp);
    for (const char* condition : {"sunny", "cloudy", "night"}) {
        SCOPED_TRACE(condition);
        auto look = [&](const std::string& key) {
            const std::string script = std::string("dict get $::ZV::course::Looks ") + condition + " " + key;
            EXPECT_EQ(Tcl_Eval(interp, script.c_str()), TCL_OK);
            return std::string(Tcl_GetStringResult(interp));
        };
        const std::string sky = look("sky");
        double fog[3] = {0, 0, 0};
        std::istringstream(look("fog")) >> fog[0] >> fog[1] >> fog[2];
        Picture front;
        ASSERT_TRUE(read_png((fs::path(kData) / "textures/sky" / sky / "front.png").string(), front));
        ASSERT_EQ(front.channels, 3);
        // Mean distance (sum over r, g, b) from the fog colour along the face row at an elevation.
        auto off_fog = [&](double elevation) {
            const double t = 0.5 + std::tan(elevation) / 2;  // front face: t = 0 at the bottom edge
            const int row = std::clamp(int((1 - t) * front.height), 0, front.height - 1);
            double sum = 0;
            for (int x = 0; x < front.width; ++x) {
                const unsigned char* p = &front.pixels[(std::size_t(row) * front.width + x) * 3];
                for (int c = 0; c < 3; ++c) {
                    sum += std::fabs(p[c] - fog[c] * 255);
                }
            }
            return sum / front.width;
        };
        EXPECT_GT(off_fog(-0.08), 30) << "mountainsides show below the horizon";
        EXPECT_LT(off_fog(-0.6), 15) << "far below, the sky is the fog colour";
    }
    Tcl_DeleteInterp(interp);
}

// Every regular file below root, relative name -> bytes.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            out[fs::relative(e.path(), root).string()] = slurp(e.path());
        }
    }
    return out;
}

TEST(ContentGenerators, SameProgramGivesSameBytes)
{
    // The build already ran each generator into the data tree; a second run
    // into a fresh directory must write exactly the same files.
    for (const char* generator : {ZV_GEN_TEXTURES, ZV_GEN_MODELS, ZV_GEN_COURSE, ZV_GEN_SOUNDS, ZV_GEN_CHARACTERS}) {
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
