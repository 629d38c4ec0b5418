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

    // A quiet moonlit valley: wide, gentle and easy to read by dim light.
    zv_tools::CourseParams hollow;
    hollow.dir = "moonlit_hollow";
    hollow.name = "Moonlit Hollow";
    hollow.author = "Zelvaro team";
    hollow.seed = 3403;
    hollow.angle = 18.0f;
    hollow.slope_variation = 0.2f;
    hollow.meander = 5.0f;
    hollow.sway_period = 300.0f;
    hollow.bank = 5.0f;
    hollow.bumps = 0.25f;
    hollow.track_half = 9.0f;
    hollow.ice_patches = 1;
    hollow.rock_patches = 3;
    hollow.tree_density = 0.45f;
    hollow.flag_spacing = 24.0f;
    hollow.flag_gates = true;
    hollow.herring_lines = 10;
    hollow.conditions = "night";

    // A narrow chute of ice between steep banks.
    zv_tools::CourseParams chute;
    chute.dir = "glacier_chute";
    chute.name = "Glacier Chute";
    chute.author = "Zelvaro team";
    chute.seed = 4504;
    chute.width = 40.0f;
    chute.play_width = 34.0f;
    chute.nx = 41;
    chute.nz = 561;
    chute.length = 560.0f;
    chute.play_length = 540.0f;
    chute.angle = 24.0f;
    chute.slope_variation = 0.35f;
    chute.meander = 4.0f;
    chute.sway_period = 160.0f;
    chute.bank = 12.0f;
    chute.bumps = 0.2f;
    chute.track_half = 4.0f;
    chute.ice_patches = 9;
    chute.ice_stretch = 4.0f;
    chute.ice_on_line = true;
    chute.rock_patches = 4;
    chute.tree_density = 0.25f;
    chute.flag_spacing = 40.0f;
    chute.herring_lines = 9;
    chute.herring_per_line = 6;
    chute.conditions = "cloudy";

    // A wide bumpy bowl strewn with herring.
    zv_tools::CourseParams bowl;
    bowl.dir = "herring_bowl";
    bowl.name = "Herring Bowl";
    bowl.author = "Zelvaro team";
    bowl.seed = 5605;
    bowl.nx = 97;
    bowl.nz = 449;
    bowl.width = 96.0f;
    bowl.play_width = 88.0f;
    bowl.length = 448.0f;
    bowl.play_length = 430.0f;
    bowl.angle = 17.0f;
    bowl.slope_variation = 0.15f;
    bowl.meander = 14.0f;
    bowl.sway_period = 200.0f;
    bowl.bank = 14.0f;
    bowl.bumps = 1.3f;
    bowl.track_half = 14.0f;
    bowl.ice_patches = 2;
    bowl.rock_patches = 4;
    bowl.tree_density = 0.3f;
    bowl.flag_spacing = 45.0f;
    bowl.herring_lines = 24;
    bowl.herring_per_line = 8;

    // A long technical run: fenced all the way, rock gates and icy pitches.
    zv_tools::CourseParams traverse;
    traverse.dir = "stonegate_run";
    traverse.name = "Stonegate Run";
    traverse.author = "Zelvaro team";
    traverse.seed = 6706;
    traverse.nz = 897;
    traverse.length = 896.0f;
    traverse.play_length = 870.0f;
    traverse.angle = 22.0f;
    traverse.slope_variation = 0.45f;
    traverse.meander = 9.0f;
    traverse.sway_period = 150.0f;
    traverse.bank = 6.0f;
    traverse.bumps = 0.45f;
    traverse.track_half = 6.5f;
    traverse.jumps = 2;
    traverse.ice_patches = 5;
    traverse.ice_stretch = 1.5f;
    traverse.rock_patches = 8;
    traverse.rock_gates = 9;
    traverse.tree_density = 0.35f;
    traverse.flag_spacing = 36.0f;
    traverse.fenced = true;
    traverse.herring_lines = 16;
    traverse.conditions = "cloudy";

    // A short steep sprint over big kickers.
    zv_tools::CourseParams sprint;
    sprint.dir = "plunge_sprint";
    sprint.name = "Plunge Sprint";
    sprint.author = "Zelvaro team";
    sprint.seed = 7807;
    sprint.nz = 321;
    sprint.length = 320.0f;
    sprint.play_length = 300.0f;
    sprint.angle = 33.0f;
    sprint.slope_variation = 0.2f;
    sprint.meander = 3.0f;
    sprint.bank = 5.0f;
    sprint.bumps = 0.3f;
    sprint.track_half = 9.0f;
    sprint.jumps = 5;
    sprint.jump_height = 2.8f;
    sprint.ice_patches = 0;
    sprint.rock_patches = 6;
    sprint.tree_density = 0.06f;
    sprint.flag_spacing = 30.0f;
    sprint.herring_lines = 9;
    sprint.herring_per_line = 6;

    // A twisting slalom of flag gates through dense forest.
    zv_tools::CourseParams slalom;
    slalom.dir = "pinewood_slalom";
    slalom.name = "Pinewood Slalom";
    slalom.author = "Zelvaro team";
    slalom.seed = 8908;
    slalom.nz = 577;
    slalom.length = 576.0f;
    slalom.play_length = 556.0f;
    slalom.angle = 21.0f;
    slalom.slope_variation = 0.25f;
    slalom.meander = 10.0f;
    slalom.sway_period = 110.0f;
    slalom.bank = 4.0f;
    slalom.bumps = 0.3f;
    slalom.track_half = 7.0f;
    slalom.ice_patches = 1;
    slalom.rock_patches = 2;
    slalom.tree_density = 1.0f;
    slalom.flag_spacing = 16.0f;
    slalom.flag_gates = true;
    slalom.herring_lines = 12;
    slalom.herring_per_line = 6;
    return {forest, ridge, hollow, chute, bowl, traverse, sprint, slalom};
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
