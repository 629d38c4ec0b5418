/*
 * Children are kept in a std::list, and each child records its own list position and an in-list
 * flag, so removing a child takes constant time and the membership test needs no search. Deleting
 * a container deletes its children front first through s_script_objdel. Flush walks a snapshot
 * from the bottom up and deletes whatever can go. The container iterator walks the list directly.
 * The register functions define the script classes and store the records read by the get_class
 * functions.
 */
#include "objsys/s_container.h"

#include "objsys/s_class.h"
#include "objsys/s_internal.h"
#include "objsys/s_script.h"

namespace {
// Each record stays null until its register function has run.
s_class* g_container_class = nullptr;
s_class* g_iterator_class = nullptr;
s_class* g_container_iterator_class = nullptr;
}

void s_container::on_create()
{
    // Base first, as the on_create chain requires, then both flags are reset to their defaults.
    s_object::on_create();
    locked = false;
    serialize_children = true;
}

void s_container::on_destroy()
{
    // Children go in order whatever their can_delete says; each removes
    // itself from this list as it goes.
    while (!children_.empty()) s_script_objdel(children_.front());
    // The base runs last, after every child is gone, as s_object.h asks of overrides.
    s_object::on_destroy();
}

bool s_container::can_delete()
{
    // The own count is checked first. A child that is a container applies the same test to its own
    // children, so one referenced descendant at any depth blocks the whole subtree.
    if (!s_object::can_delete()) return false;
    for (s_object* child : children_)
        if (!child->can_delete()) return false;
    return true;
}

bool s_container::is_child(const s_object* obj) const
{
    // The flag is checked as well as parent_, because pos_in_parent_ is meaningful only while the
    // object is in the list. remove_child clears the flag but leaves parent_ as it is.
    return obj && obj->in_parent_list_ && obj->parent_ == this;
}

void s_container::add_child(s_object* obj)
{
    // std::list iterators survive other insertions and erasures, so the stored position stays
    // usable for a later erase. The caller must set parent_ first, or is_child, and with it
    // remove_child, will ignore the object.
    obj->pos_in_parent_ = children_.insert(children_.end(), obj);
    obj->in_parent_list_ = true;
}

void s_container::remove_child(s_object* obj)
{
    // The guard makes a second removal a no-op; erasing through a stale position would be
    // undefined behaviour.
    if (!is_child(obj)) return;
    children_.erase(obj->pos_in_parent_);
    obj->in_parent_list_ = false;
}

s_iterator* s_container::create_iterator()
{
    // The iterator is unnamed and has no parent, so it sits in neither the name table nor the
    // tree.
    auto* it = s_script_objnew_as<s_container_iterator>(nullptr, nullptr, s_container_iterator_get_class());
    it->set_container(this);
    return it;
}

int s_container::num_children() const { return static_cast<int>(children_.size()); }

std::vector<s_object*> s_container::get_children() const { return {children_.begin(), children_.end()}; }

int s_container_num_children(const s_container* c) { return c->num_children(); }
std::vector<s_object*> s_container_get_children(const s_container* c) { return c->get_children(); }
s_iterator* s_container_create_iterator(s_container* c) { return c->create_iterator(); }

s_object* s_container_lookup_child(const s_container* c, const std::string& child_name)
{
    // An unnamed container has no named children, and s_script_create_child_name would throw on
    // its empty name.
    if (!c->name()) return nullptr;
    return s_script_find_full_name(s_script_create_child_name(c, child_name));
}

std::string s_container_create_unique_child_name(const s_container* c, const std::string& base_name)
{
    if (!s_container_lookup_child(c, base_name)) return base_name;
    // For example, with "box" and "box-2" taken, this returns "box-3". The loop runs until it
    // finds a free name.
    for (int i = 2;; ++i) {
        std::string candidate = base_name + "-" + std::to_string(i);
        if (!s_container_lookup_child(c, candidate)) return candidate;
    }
}

int s_container_flush(s_container* c)
{
    // A snapshot keeps the walk sound even when a destructor deletes other
    // objects; entries that left the container meanwhile are skipped.
    int deleted = 0;
    for (s_object* child : c->get_children()) {
        if (!c->is_child(child)) continue;
        // Recursing first empties the subtree, so a container whose descendants all went may then
        // pass its own can_delete below.
        if (s_container* sub = child->as_container()) deleted += s_container_flush(sub);
        // The check is repeated because the recursion or a destructor may already have removed
        // this child. Example: A holds a deletable x and a referenced B with a deletable y; y and
        // x go, B stays, and the result is 2.
        if (c->is_child(child) && child->can_delete()) {
            s_script_objdel(child);
            ++deleted;
        }
    }
    return deleted;
}

void s_container_set_locked(s_container* c, bool locked) { c->locked = locked; }
bool s_container_get_serialize_children(const s_container* c) { return c->serialize_children; }

void s_iterator_next(s_iterator* it) { it->next(); }
bool s_iterator_is_done(s_iterator* it) { return it->is_done(); }
s_object* s_iterator_current_item(s_iterator* it) { return it->current_item(); }

void s_container_iterator::first()
{
    // Without a container, pos_ is left untouched; is_done reports true anyway.
    if (container_) pos_ = container_->children_.begin();
}

void s_container_iterator::next()
{
    // Advancing at the end does nothing, so end() is never incremented.
    if (!is_done()) ++pos_;
}

// std::list's end() does not move when children are appended, so children added during a walk are
// still reached.
bool s_container_iterator::is_done() { return !container_ || pos_ == container_->children_.end(); }

s_object* s_container_iterator::current_item() { return is_done() ? nullptr : *pos_; }

void s_container_iterator::set_container(s_container* c)
{
    // Attaching always rewinds to the first child.
    container_ = c;
    first();
}

s_class* s_container_get_class() { return g_container_class; }
s_class* s_iterator_get_class() { return g_iterator_class; }
s_class* s_container_iterator_get_class() { return g_container_iterator_class; }

void s_container_register_class()
{
    using C = s_container;
    g_container_class =
        s_class_def<C>("s_container", "Container class (i.e., may have children).", s_object_get_class())
            .member("locked", "if true then container will not accept new children", &C::locked)
            .property<s_type::object_list>("children", "list of children", s_access::r,
                                           [](C& c) { return c.get_children(); }, nullptr)
            .property<s_type::integer>("num_children", "number of children", s_access::r,
                                       [](C& c) { return c.num_children(); }, nullptr)
            .member("serialize_children", "should our children be serialized?", &C::serialize_children)
            .method("is_child", "Containment test", "true iff object is a child of this object",
                    {{s_type::object, 1, "object"}},
                    [](C& c, s_cmd& cmd) {
                        // A null argument yields false, because is_child rejects null.
                        s_cmd_put_bool(cmd, c.is_child(s_cmd_get_object(cmd, 0)));
                        return true;
                    })
            .method("flush", "Deletes all descendants of this node that can be deleted",
                    "number of descendants that have been deleted", {},
                    [](C& c, s_cmd& cmd) {
                        // The output is the number of descendants deleted by the recursive flush.
                        s_cmd_put_int(cmd, s_container_flush(&c));
                        return true;
                    })
            .register_class();
}

namespace {
// Scripts may hold an iterator only through native code; "next" and
// "current_item" refuse once the walk is over.
bool refuse_when_done(s_iterator& it)
{
    // The function returns true after setting the message, so the calling lambda returns false and
    // the script sees the error.
    if (!it.is_done()) return false;
    s_script_set_error_msg("already reached end of traversal");
    return true;
}
}

void s_iterator_register_class()
{
    using I = s_iterator;
    g_iterator_class = s_class_def<I>("s_iterator", "Virtual base class for iterators.", s_object_get_class())
        .method("first", "resets iterator to first element", "", {},
                [](I& it, s_cmd&) {
                    it.first();
                    return true;
                })
        .method("next", "advances iterator to next element", "", {},
                [](I& it, s_cmd&) {
                    // Checking first turns a step past the end into a script error instead of a
                    // silent no-op.
                    if (refuse_when_done(it)) return false;
                    it.next();
                    return true;
                })
        .method("is_done", "completion test", "true iff iterator has gone past end of list", {},
                [](I& it, s_cmd& cmd) {
                    s_cmd_put_bool(cmd, it.is_done());
                    return true;
                })
        .method("current_item", "", "value of current item", {},
                [](I& it, s_cmd& cmd) {
                    if (refuse_when_done(it)) return false;
                    s_cmd_put_object(cmd, it.current_item());
                    return true;
                })
        .register_class();
}

void s_container_iterator_register_class()
{
    // Scripts cannot create this class; its instances come only from create_iterator.
    g_container_iterator_class = s_class_def<s_container_iterator>(
                                     "s_container_iterator", "Concrete iterator for s_container.",
                                     s_iterator_get_class())
                                     .not_script_creatable()
                                     .register_class();
}
