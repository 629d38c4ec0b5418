/*
 * Starts actions and runs their instances through a one-way created, running, over life.
 * s_action_start picks an unused child name, asks the subclass for an instance through
 * create_instance, links it back to its action and begins it. s_action_inst_begin,
 * s_action_inst_finish and s_action_inst_end guard the running and is_over flags so that each hook
 * runs at most once, and end deletes the instance only when nothing still holds it. The animation
 * subclass keeps referenced roots on the action and copies them into each instance. Its begin_hook
 * starts the animation on the scene node, and its end_hook stops it and lets go of both roots. The
 * registration functions publish these types to scripts.
 */
#include "anim/s_action.h"

#include "anim/s_anim.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/s_sgnode.h"

#include <utility>

namespace {

// Filled by the register functions and null until then. The anim-action and anim-instance
// registrations read g_action_class and g_inst_class as their parents, so the base classes must be
// registered first.
s_class* g_action_class = nullptr;
s_class* g_inst_class = nullptr;
s_class* g_anim_action_class = nullptr;
s_class* g_anim_inst_class = nullptr;

// Replaces a referenced pointer.
void replace_ref(s_object*& slot, s_object* obj)
{
    s_object_incr_ref_count(obj);
    if (s_object* old = std::exchange(slot, obj)) s_object_decr_ref_count(old);
}

bool set_root_anim(s_action_anim& a, s_object* const& obj)
{
    // Null is accepted and clears the root. Any other object must be an s_anim or an s_container;
    // otherwise a script error is set and the current root is kept.
    if (obj && !s_object_is_a(obj, s_anim_get_class()) && !s_object_is_a(obj, s_container_get_class())) {
        s_script_set_error_msg("%s is not an s_anim or s_container", s_object_get_name(obj));
        return false;
    }
    replace_ref(a.root_anim, obj);
    return true;
}

bool set_root_object(s_action_anim& a, s_object* const& obj)
{
    // Null clears the root. A non-null object that is not an s_sgnode is refused and leaves the
    // current root in place.
    if (obj && !s_object_is_a(obj, s_sgnode_get_class())) {
        s_script_set_error_msg("%s is not an s_sgnode", s_object_get_name(obj));
        return false;
    }
    replace_ref(a.root_object, obj);
    return true;
}

} // namespace

void s_action::on_create()
{
    s_container::on_create();
    // Instances live as children of the action, and this keeps them out of the action's saved
    // data.
    serialize_children = false;
}

void s_action_inst::on_destroy()
{
    // Finish comes first, so end_hook still sees the action and whatever the subclass holds; only
    // then is the action's reference released.
    s_action_inst_finish(this);
    s_action_inst_set_action(this, nullptr);
    s_object::on_destroy();
}

bool s_action_start(s_action* action, s_action_inst** out)
{
    // Cleared first, so every failing path leaves *out null.
    if (out) *out = nullptr;
    std::string base = s_object_get_basename(action);
    std::string name;
    do {
        // The counter advances on every try and is never reset, so names that are taken are
        // skipped and names are not reused. For example, with basename "walk", counter 3 and a
        // child "walk-3" already present, the instance becomes "walk-4" and the counter ends at 5.
        name = base + "-" + std::to_string(action->instance_counter++);
    } while (s_container_lookup_child(action, name));
    // Null when the subclass declines; s_action_anim declines unless both roots are set. Start
    // then returns false without setting any message.
    s_action_inst* inst = action->create_instance(name);
    if (!inst) return false;
    // Linked before begin, so begin_hook can already reach its action.
    s_action_inst_set_action(inst, action);
    if (out) {
        *out = inst;
        // The extra reference makes the caller count as a holder while begin runs. If begin_hook
        // ends the instance, end then leaves it in place, so *out still names a live object.
        s_object_incr_ref_count(inst);
    }
    // Without a holder an instance that ends itself in begin_hook is gone afterwards.
    s_action_inst_begin(inst);
    // The temporary reference is dropped here, so the caller is left without a reference of its
    // own, as the header states.
    if (out) s_object_decr_ref_count(inst);
    return true;
}

bool s_action_inst_begin(s_action_inst* inst)
{
    // Begins only once: an instance that is over can never be restarted.
    if (inst->running || inst->is_over) return false;
    // Set before the hook runs, so an end reached from inside begin_hook finishes the instance
    // properly.
    inst->running = true;
    inst->begin_hook();
    return true;
}

void s_action_inst_finish(s_action_inst* inst)
{
    if (!inst->running) return;
    // Cleared first, so an end reached again from inside end_hook does nothing.
    inst->running = false;
    inst->is_over = true;
    inst->end_hook();
}

void s_action_inst_end(s_action_inst* inst)
{
    // An instance never begun is left alone. One already over passes through here: finish does
    // nothing for it, but deletion is tried again, which lets a holder that is done end it a
    // second time.
    if (!inst->running && !inst->is_over) return;
    s_action_inst_finish(inst);
    // When deletion is refused, the instance stays in the over state.
    if (s_object_can_delete(inst)) s_script_objdel(inst);
}

bool s_action_inst_is_running(const s_action_inst* inst) { return inst->running; }
bool s_action_inst_is_over(const s_action_inst* inst) { return inst->is_over; }

void s_action_inst_set_action(s_action_inst* inst, s_action* action)
{
    // Same order as replace_ref: the new action is counted before the old one is released.
    s_object_incr_ref_count(action);
    if (s_action* old = std::exchange(inst->action, action)) s_object_decr_ref_count(old);
}

s_action* s_action_inst_get_action(const s_action_inst* inst) { return inst->action; }

// ---- animation actions ----

void s_action_anim::on_destroy()
{
    // Both roots are released before the base class tears the container down.
    replace_ref(root_anim, nullptr);
    replace_ref(root_object, nullptr);
    s_action::on_destroy();
}

s_action_inst* s_action_anim::create_instance(const std::string& name)
{
    // Both roots are required; without them start fails with no instance.
    if (!root_anim || !root_object) return nullptr;
    // The instance becomes a child of this action under the chosen name.
    auto* inst = s_script_objnew_as<s_action_anim_inst>(this, name.c_str(), g_anim_inst_class);
    // The instance gets its own references to the current roots, so changing the action's roots
    // later does not affect instances that already exist.
    if (inst) s_action_anim_inst_bind_anim(inst, root_anim, root_object);
    return inst;
}

void s_action_anim_inst::on_destroy()
{
    // Finish runs end_hook while the roots are still bound. The bind that follows releases the
    // roots of an instance that was never begun, because end_hook never ran for it.
    s_action_inst_finish(this);
    s_action_anim_inst_bind_anim(this, nullptr, nullptr);
    s_action_inst::on_destroy();
}

void s_action_anim_inst::begin_hook()
{
    // The cast is null when root_object is not a scene node, and then nothing is played.
    if (auto* node = dynamic_cast<s_sgnode*>(root_object)) s_sgnode_anim(node, root_anim);
}

void s_action_anim_inst::end_hook()
{
    if (auto* node = dynamic_cast<s_sgnode*>(root_object)) s_sgnode_stop_anim(node, root_anim);
    // An ended instance lets go of both roots, so it no longer keeps the animation or the node
    // alive.
    s_action_anim_inst_bind_anim(this, nullptr, nullptr);
}

s_object* s_action_anim_get_root_anim(const s_action_anim* action) { return action->root_anim; }
s_object* s_action_anim_get_root_obj(const s_action_anim* action) { return action->root_object; }

void s_action_anim_inst_bind_anim(s_action_anim_inst* inst, s_object* root_anim, s_object* root_object)
{
    replace_ref(inst->root_anim, root_anim);
    replace_ref(inst->root_object, root_object);
}

s_object* s_action_anim_inst_get_root_anim(const s_action_anim_inst* inst) { return inst->root_anim; }
s_object* s_action_anim_inst_get_root_obj(const s_action_anim_inst* inst) { return inst->root_object; }

// ---- classes ----

s_class* s_action_get_class() { return g_action_class; }
s_class* s_action_inst_get_class() { return g_inst_class; }
s_class* s_action_anim_get_class() { return g_anim_action_class; }
s_class* s_action_anim_inst_get_class() { return g_anim_inst_class; }

void s_action_register_class()
{
    g_action_class =
        s_class_def<s_action>("s_action", "Creates action instances", s_container_get_class())
            .method("start", "creates an instance of this action and starts it",
                    "a list: element 0 is true iff the action was successfully started; element 1 is the name of "
                    "the action instance",
                    {},
                    [](s_action& a, s_cmd& cmd) {
                        s_action_inst* inst = nullptr;
                        bool ok = s_action_start(&a, &inst);
                        s_cmd_put_bool(cmd, ok);
                        // inst is null when start failed, so the list then holds false and a null
                        // object.
                        s_cmd_put_object(cmd, inst);
                        return true;
                    })
            .register_class();
}

void s_action_anim_register_class()
{
    // Its parent is g_action_class, so s_action_register_class must run first. Its setters go
    // through the type checks in set_root_anim and set_root_object.
    g_anim_action_class =
        s_class_def<s_action_anim>("s_action_anim", "Anim action class", g_action_class)
            .property<s_type::object>("root_anim", "Root of the animation nodes to be played for this action",
                                      s_access::rw, [](s_action_anim& a) { return a.root_anim; }, set_root_anim)
            .property<s_type::object>("root_object", "Root of the scene graph nodes to be animated for this action",
                                      s_access::rw, [](s_action_anim& a) { return a.root_object; }, set_root_object)
            .register_class();
}

void s_action_inst_register_class()
{
    g_inst_class =
        s_class_def<s_action_inst>("s_action_inst", "Instance of an action in progress", s_object_get_class())
            .property<s_type::object>("action", "action object", s_access::r,
                                      [](s_action_inst& i) { return static_cast<s_object*>(i.action); }, nullptr)
            .member("running", "true iff the action is running", &s_action_inst::running, s_access::r)
            .member("is_over", "true iff the action is over (i.e. was begun and has since ended)",
                    &s_action_inst::is_over, s_access::r)
            .method("end", "ends the action, deleting the instance if possible", "", {},
                    [](s_action_inst& i, s_cmd&) {
                        // This may delete the instance, so nothing touches i after the call.
                        s_action_inst_end(&i);
                        return true;
                    })
            .register_class();
}

void s_action_anim_inst_register_class()
{
    // Its parent is g_inst_class. The roots are read-only here because they are bound when the
    // instance is created.
    g_anim_inst_class =
        s_class_def<s_action_anim_inst>("s_action_anim_inst", "Instance of animation action", g_inst_class)
            .property<s_type::object>("root_anim", "Root of the animation nodes to be played for this action",
                                      s_access::r, [](s_action_anim_inst& i) { return i.root_anim; }, nullptr)
            .property<s_type::object>("root_object", "Root of the scene graph nodes to be animated for this action",
                                      s_access::r, [](s_action_anim_inst& i) { return i.root_object; }, nullptr)
            .register_class();
}
