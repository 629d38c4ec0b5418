/*
 * Turns a recorded run into AI target records, and builds scene nodes from such records.
 * ai_pick_targets walks consecutive samples and adds up the distance travelled. It keeps a record
 * at each usable jump sample, or once the distance reaches spacing, and then closes the line with
 * the final sample. ai_create_targets replaces any same-named child of the container with a new
 * node that holds one s_aitarget per record, named t0, t1 and so on in list order.
 */
#include "ai/ai_line.h"

#include "ai/s_aitarget.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "scene/s_sgnode.h"

#include <cmath>

namespace {

// Below this speed a sample gives no usable direction for a target's plane.
constexpr float k_min_target_speed = 0.5f;

float distance(point a, point b)
{
    vector d = subtract_points(a, b);
    return std::sqrt(dot_product(d, d));
}

// The speed is the velocity's length, so a sample moving at exactly 0.5 m/s still counts.
bool usable(const racer_sample& s) { return std::sqrt(dot_product(s.velocity, s.velocity)) >= k_min_target_speed; }

ai_target_record record_of(const racer_sample& s) { return {s.position, s.velocity, s.time, s.jump, s.brake}; }

} // namespace

std::vector<ai_target_record> ai_pick_targets(const std::vector<racer_sample>& run, float spacing)
{
    std::vector<ai_target_record> out;
    // Fewer than two samples, or a spacing that is zero, negative or NaN, gives an empty line; the
    // negated comparison is what catches NaN.
    if (run.size() < 2 || !(spacing > 0)) return out;
    float since_last = 0;
    for (size_t i = 1; i < run.size(); ++i) {
        // Distance keeps adding up across slow samples that get skipped, so the first usable
        // sample after a slow stretch can be taken at once.
        since_last += distance(run[i].position, run[i - 1].position);
        const racer_sample& s = run[i];
        if (!usable(s)) continue;
        // A usable jump sample is kept whatever the distance, and it restarts the count. Example:
        // with spacing 10 and steps of 4 m, the third step after a target (12 m) is kept.
        if (s.jump || since_last >= spacing) {
            out.push_back(record_of(s));
            since_last = 0;
        }
    }
    const racer_sample& last = run.back();
    // The time test stops the last sample from being added twice when the loop already kept it.
    if (usable(last) && (out.empty() || out.back().time < last.time)) {
        // The end of the run closes the line; a regular target just before it would only crowd it.
        if (!out.empty() && !out.back().jump && distance(out.back().position, last.position) < spacing / 2)
            out.pop_back();
        out.push_back(record_of(last));
    }
    return out;
}

s_sgnode* ai_create_targets(s_container* parent, const std::string& name, const std::vector<ai_target_record>& line,
                            std::string* error)
{
    if (!parent) {
        *error = "no container for the targets";
        return nullptr;
    }
    // A node that cannot be deleted is left in place and nothing is built.
    if (s_object* old = s_container_lookup_child(parent, name)) {
        if (!s_object_can_delete(old)) {
            *error = "the old targets of " + name + " are in use";
            return nullptr;
        }
        s_script_objdel(old);
    }
    auto* node = static_cast<s_sgnode*>(s_script_objnew(parent, name.c_str(), s_sgnode_get_class()));
    if (!node) {
        *error = "cannot create " + name;
        return nullptr;
    }
    for (size_t i = 0; i < line.size(); ++i) {
        std::string child = "t" + std::to_string(i);
        auto* t = static_cast<s_aitarget*>(s_script_objnew(node, child.c_str(), s_aitarget_get_class()));
        s_aitarget_set_position(t, line[i].position);
        // By this point the old node of that name is already gone; on failure only the new node is
        // deleted.
        if (!s_aitarget_set_velocity(t, line[i].velocity)) {
            *error = "target " + std::to_string(i) + " of " + name + ": " + s_script_get_error_msg();
            s_script_objdel(node);
            return nullptr;
        }
        t->time = line[i].time;
        t->jump = line[i].jump;
        t->brake = line[i].brake;
    }
    return node;
}
