// Course generator: a believable downhill run from a seed and a few
// parameters. It shapes a deviation from the course's inclined plane (slope
// profile, a meandering valley with banks, bumps and jump kickers), paints
// terrain (snow, a groomed racing line, ice and rock patches), scatters
// objects, and writes the bitmaps, a preview and the declarative course.tcl
// that the course library in tcl/courselib.tcl turns into game objects.
#pragma once

#include <cstdint>
#include <string>

namespace zv_tools {

struct CourseParams {
    std::string dir;          // directory name under courses/
    std::string name;         // shown in menus
    std::string author;
    std::uint32_t seed = 1;
    int nx = 65, nz = 513;    // grid (bitmap) size
    float width = 64.0f, length = 500.0f;
    float play_width = 56.0f, play_length = 480.0f;
    float angle = 20.0f;      // course plane slope, degrees
    float slope_variation = 0.3f;  // 0 = even slope, 0.6 = strong steps
    float meander = 6.0f;     // racing line sway, metres
    float bank = 6.0f;        // height of the valley sides, metres
    float bumps = 0.4f;       // small-scale roughness, metres
    float track_half = 7.0f;  // half width of the groomed line, metres
    int jumps = 0;
    int ice_patches = 1;
    float ice_stretch = 1.0f; // >1 draws ice as long streaks down the slope
    int rock_patches = 2;
    float tree_density = 0.5f;
    int herring_lines = 10;
    std::string conditions = "sunny";  // default look when the race gives none
};

// Writes courses/<dir>/ below the data directory; false on error.
bool generate_course(const std::string& data_dir, const CourseParams& p);

}  // namespace zv_tools
