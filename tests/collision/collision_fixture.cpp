/*
 * Sets up the collision tests. The first call registers the test scene-node class and installs the
 * program's hooks. Every call then replaces the racer hooks with ones that treat each s_player
 * pointer as a standin_racer from the list it was given. The hook lambdas capture nothing and read
 * the file-level racer list, so those records must outlive every collision call that uses them,
 * and the next setup call replaces them. run, find_object and make_node wrap script evaluation and
 * lookup in gtest expectations.
 */
#include "collision_fixture.h"

#include "app/wiring.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

namespace zv_test {

namespace {
// Stays null until the first setup, and so also guards that class registration and the program
// hooks happen only once per process.
s_class* g_node_class = nullptr;
std::vector<standin_racer*> g_racers;

// Undoes as_player. Valid only for pointers that came from as_player.
standin_racer* racer(s_player* p) { return reinterpret_cast<standin_racer*>(p); }
}

void collision_setup(std::vector<standin_racer*> racers)
{
    objsys_interp();
    if (!g_node_class) {
        g_node_class = s_class_def<collision_node>("s_test_collision_node", "collision test node", s_sgnode_get_class())
                           .register_class();
        install_program_hooks();
    }
    g_racers = std::move(racers);
    // Starts from the hooks currently installed, so the program's hooks set above are kept and
    // only the racer entries are overwritten.
    collision_hooks hooks = collision_get_hooks();
    // Finds the racer by a linear search over the current list. An object that belongs to no racer
    // maps to null, which the collision code can take as a non-player.
    hooks.as_player = [](s_object* obj) -> s_player* {
        for (standin_racer* r : g_racers)
            if (r->object == obj) return as_player(*r);
        return nullptr;
    };
    hooks.player_object = [](s_player* p) { return racer(p)->object; };
    hooks.velocity = [](s_player* p) { return racer(p)->velocity; };
    hooks.add_herring = [](s_player* p, int n) { racer(p)->herring += n; };
    // Push = (spring_k·depth − spring_c·(rel·normal)) along the normal. With the defaults k 1000
    // and c 10, depth 0.01 and rel·normal −1 give 10 + 10 = 20 along the normal.
    hooks.spring_force = [](s_player* p, float depth, vector rel, vector normal) {
        standin_racer* r = racer(p);
        return scale_vector(r->spring_k * depth - r->spring_c * dot_product(rel, normal), normal);
    };
    hooks.add_collision_force = [](s_player* p, vector f) {
        racer(p)->collision_force = add_vectors(racer(p)->collision_force, f);
    };
    // Both the impulse and the time are summed over every call until a test reads or resets them.
    hooks.accum_rebound_force = [](s_player* p, vector impulse, float dt) {
        racer(p)->rebound_impulse = add_vectors(racer(p)->rebound_impulse, impulse);
        racer(p)->rebound_time += dt;
    };
    collision_set_hooks(std::move(hooks));
}

// A failed script is recorded as a test failure, but its text is still returned to the caller.
std::string run(const std::string& script)
{
    TclResult r = eval(script);
    EXPECT_TRUE(r.ok) << script << ": " << r.text;
    return r.text;
}

s_object* find_object(const std::string& path)
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(path.c_str(), &obj)) return nullptr;
    return obj;
}

collision_node* make_node(const std::string& parent, const std::string& name, point p)
{
    s_object* container = find_object(parent);
    EXPECT_NE(container, nullptr) << parent;
    if (!container) return nullptr;
    // Created through the registered class, so the result really is a collision_node.
    auto* node = s_script_objnew_as<collision_node>(container->as_container(), name.c_str(), g_node_class);
    EXPECT_NE(node, nullptr) << parent << ":" << name;
    // Positioned only when creation succeeded. A null node has already been reported above.
    if (node) s_sgnode_set_position(node, p);
    return node;
}

}  // namespace zv_test
