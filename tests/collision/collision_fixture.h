// Shared set-up of the collision tests: the object system with the program's
// hooks, a scene node class whose collidable and responses a test sets
// directly, and a stand-in racer record behind the racer hooks.
#pragma once

#include "collision/hooks.h"
#include "collision/s_collidable.h"
#include "collision/s_collision_response.h"
#include "collision/s_octree_node.h"
#include "scene/s_sgnode.h"

#include <string>
#include <vector>

namespace zv_test {

// A scene node with a collidable and responses of the test's choosing.
class collision_node : public s_sgnode {
public:
    s_object* get_collidable_object() override { return collidable; }
    std::vector<s_object*> get_collision_response_list() override { return responses; }

    s_object* collidable = nullptr;
    std::vector<s_object*> responses;
};

// A racer as the collision code sees it; s_player pointers handed to the
// collision code point at these records.
struct standin_racer {
    s_object* object = nullptr;
    vector velocity{0, 0, 0};
    int herring = 0;
    vector collision_force{0, 0, 0};
    vector rebound_impulse{0, 0, 0};
    float rebound_time = 0;
    float spring_k = 1000;
    float spring_c = 10;
};

inline s_player* as_player(standin_racer& r) { return reinterpret_cast<s_player*>(&r); }

// Builds the object system and installs the program's hooks (once), plus the
// racer hooks over the given racers (every call).
void collision_setup(std::vector<standin_racer*> racers = {});

// Evaluates a script that must succeed; returns its result.
std::string run(const std::string& script);
// The object at path, as T (null when absent or of another class).
template <class T>
T* find(const std::string& path);
s_object* find_object(const std::string& path);

// A new collision node under parent named name at p.
collision_node* make_node(const std::string& parent, const std::string& name, point p);

template <class T>
T* find(const std::string& path)
{
    return dynamic_cast<T*>(find_object(path));
}

}  // namespace zv_test
