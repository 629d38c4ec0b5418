// A generated course for the course tests: PNGs written with the game's own
// image writer into a private data directory, loaded through a real
// "course.tcl" by the game's course loader.
#pragma once

#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_object3d_palette.h"
#include "course/s_terrain.h"
#include "config/game_config.h"
#include "objsys/s_script.h"
#include "scene/image.h"
#include "scene/s_sgnode.h"
#include "support/tcl_harness.h"
#include "support/test_env.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace course_test {

using pixel_fn = std::function<std::array<int, 3>(int column, int row)>;  // picture coordinates, top row 0

// Writes a PNG whose picture pixel (column, row) is pixel(column, row); bpp 3 or 4 (alpha 255).
inline void write_png(const std::string& path, int w, int h, const pixel_fn& pixel, int bpp = 3)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto img = image_create(unsigned(w), unsigned(h), unsigned(bpp));
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = img->row(h - 1 - r);
        for (int k = 0; k < w; ++k) {
            auto c = pixel(k, r);
            for (int b = 0; b < 3; ++b) row[k * bpp + b] = std::uint8_t(c[size_t(b)]);
            if (bpp == 4) row[k * bpp + 3] = 255;
        }
    }
    WritePNG(path.c_str(), *img);
}

inline pixel_fn grey(std::function<int(int, int)> g)
{
    return [g](int k, int r) {
        int v = g(k, r);
        return std::array<int, 3>{v, v, v};
    };
}

// Makes sure the fixed objects the course needs exist (start-up builds them in the game).
inline s_course* fixed_course()
{
    zv_test::objsys_interp();
    s_container* root = s_script_get_root();
    if (!s_container_lookup_child(root, "terrains")) s_script_objnew(root, "terrains", s_container_get_class());
    if (!s_container_lookup_child(root, "scene")) s_script_objnew(root, "scene", s_sgnode_get_class());
    for (const char* name : {"reset_points", "start_points", "ai_targets"})
        if (!s_container_lookup_child(root, name)) s_script_objnew(root, name, s_sgnode_get_class());
    if (!s_container_lookup_child(root, "objects")) s_script_objnew(root, "objects", s_container_get_class());
    if (!s_container_lookup_child(root, "palette")) s_script_objnew(root, "palette", s_object3d_palette_get_class());
    if (!s_container_lookup_child(root, "terrain_palette"))
        s_script_objnew(root, "terrain_palette", s_terrain_palette_get_class());
    if (!s_container_lookup_child(root, "course")) s_script_objnew(root, "course", s_course_get_class());
    return s_course_get_fixed();
}

// The terrain definitions every fixture course starts with: snow white, ice blue, rock grey.
inline const char* k_terrains =
    "objset [objnew s_terrain :terrains snow] -colour {255 255 255} -friction 0.3\n"
    "objset [objnew s_terrain :terrains ice] -colour {0 0 255} -friction 0.1\n"
    "objset [objnew s_terrain :terrains rock] -colour {128 128 128} -friction 0.8\n";

// A data directory with courses written into it.
class course_data {
public:
    course_data() { setparam_data_dir(dir_.path().c_str()); }
    // Writes courses/<name>/course.tcl with script.
    void script(const std::string& name, const std::string& text) const
    {
        dir_.write_file("courses/" + name + "/course.tcl", text);
    }
    std::string file(const std::string& name, const std::string& leaf) const
    {
        return dir_.path() + "/courses/" + name + "/" + leaf;
    }
    const std::string& path() const { return dir_.path(); }

private:
    zv_test::TempDir dir_;
};

// The elevation formula for grey value g on grid row j.
inline float elevation(int g, int j, int base, float scale, float angle_deg, float length, int nz)
{
    return float(g - base) / 255.0f * scale -
           std::tan(angle_deg * float(ZV_DEG_TO_RAD)) * length * float(j) / float(nz);
}

}  // namespace course_test
