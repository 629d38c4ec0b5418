// zv_gen_course <data dir> [course dir ...]: writes the bundled courses (all
// of them when none is named). Each course is fixed by its parameter set and
// seed, so the output is the same on every run.
#include "course.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<zv_tools::CourseParams> bundled_courses() {
    zv_tools::CourseParams forest;
    forest.dir = "forest_run";
    forest.name = "Forest Run";
    forest.author = "Zelvaro team";
    forest.seed = 1201;
    forest.angle = 23.0f;
    forest.slope_variation = 0.25f;
    forest.meander = 7.0f;
    forest.bank = 7.0f;
    forest.bumps = 0.3f;
    forest.track_half = 8.0f;
    forest.jumps = 0;
    forest.ice_patches = 2;
    forest.ice_stretch = 1.0f;
    forest.rock_patches = 2;
    forest.tree_density = 0.9f;
    forest.herring_lines = 11;

    zv_tools::CourseParams ridge;
    ridge.dir = "ice_ridge";
    ridge.name = "Ice Ridge";
    ridge.author = "Zelvaro team";
    ridge.seed = 2302;
    ridge.nz = 641;
    ridge.length = 640.0f;
    ridge.play_length = 620.0f;
    ridge.angle = 30.0f;
    ridge.slope_variation = 0.55f;
    ridge.meander = 10.0f;
    ridge.bank = 9.0f;
    ridge.bumps = 0.6f;
    ridge.track_half = 6.0f;
    ridge.jumps = 4;
    ridge.ice_patches = 7;
    ridge.ice_stretch = 3.0f;
    ridge.rock_patches = 6;
    ridge.tree_density = 0.08f;
    ridge.herring_lines = 12;
    ridge.conditions = "cloudy";
    return {forest, ridge};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <data dir> [course dir ...]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    int status = 0;
    for (const auto& course : bundled_courses()) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) {
            wanted = wanted || course.dir == argv[i];
        }
        if (wanted && !zv_tools::generate_course(out, course)) {
            status = 1;
        }
    }
    return status;
}
