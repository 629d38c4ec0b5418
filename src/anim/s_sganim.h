// Scene-graph animation nodes: nodes whose own translation, rotation and scale
// are computed every frame from animation nodes.
//
// An s_sganim holds bindings (animation, channel type, whether it runs on the
// animation clock). The scene graph's animate operation under a root
// animation starts every binding whose animation is that root or lies below
// it in the object tree; stop removes them again; set-animation-time positions
// bindings that do not use the clock. Each update adds the values of the
// playing bindings per channel (scale channels multiply), optionally averages
// them and clamps per channel after every addition, then sets the node's
// transform: channels that no binding type has ever named keep the node's own
// values. Rotation channels are in degrees; the "radians" types convert.
// The terrain channels keep the node at its parent's height above the
// terrain (or on the terrain without a parent).
//
// Bindings own a reference on their animation; the playing entries point at
// bindings and are removed before any binding they point at.
#pragma once

#include "anim/s_anim.h"
#include "scene/s_object3dinst.h"

#include <array>
#include <memory>
#include <vector>

inline constexpr int k_sganim_num_channels = 11;
inline constexpr int k_sganim_num_types = 14;

struct sganim_binding {
    s_ref<s_anim> anim;  // null for a binding made by "channels" alone
    bool use_clock = true;
    int type = 0;  // 0..10 channels, 11..13 x/y/z radians
};

struct sganim_active {
    float start_time = 0;
    float explicit_time = 0;
    float last_value = 0;
    sganim_binding* binding = nullptr;
};

class s_sganim : public s_object3dinst {
public:
    void on_destroy() override;
    unsigned provided_hooks() const override;
    void draw_drawable_hook(const vector& context) override;
    void update_hook() override;
    void stop_anim_hook(s_object* animation) override;
    void set_anim_time_hook(s_object* anim_root, float time) override;
    void anim_hook(s_object* animation) override;

    std::vector<std::unique_ptr<sganim_binding>> bindings;
    std::vector<sganim_active> active;  // most recently started first
    bool average_channels = false;
    std::array<bool, 9> driven{};
    std::array<float, k_sganim_num_channels> sums{};
    std::array<int, k_sganim_num_channels> counts{};
    std::array<float, k_sganim_num_channels> constraint_min{};
    std::array<float, k_sganim_num_channels> constraint_max{};
    std::array<bool, k_sganim_num_channels> constrained{};
    float start_stagger = 0;
};

// The type index of a name ("x_translation" .. "z_radians"), or -1.
int s_sganim_type_from_name(const std::string& name);
const char* s_sganim_type_name(int type);
// Shortens the binding list to n, first dropping the playing entries of removed bindings.
void s_sganim_truncate_bindings(s_sganim* node, std::size_t n);

s_class* s_sganim_get_class();
void s_sganim_register_class();
