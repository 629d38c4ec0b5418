/*
 * Provides the null-tolerant free functions over s_object, the script-visible names of value
 * types, reference counting kept in two counters, and the definition of the s_object class. A
 * native reference changes only the total count. A script reference changes both counts, so
 * release can refuse a script that gives back more than scripts took. Registration describes
 * read-only properties through getters and methods through lambdas that read inputs from and
 * append outputs to an s_cmd.
 */
#include "objsys/s_object.h"

#include "objsys/s_class.h"
#include "objsys/s_internal.h"
#include "objsys/s_script.h"

namespace {
s_class* g_class = nullptr;

// The table is indexed by the integer value of s_type, so its order must match the enum:
// s_type::scalar is 4 and maps to "scalar".
const char* const k_type_names[] = {
    "integer", "integer list", "string", "string list", "scalar", "scalar list",
    "boolean", "boolean list", "object", "object list", "filename",
};
}

const char* s_type_get_name(s_type type)
{
    auto index = static_cast<size_t>(type);
    // An out-of-range value yields "unknown" rather than a read past the table.
    return index < std::size(k_type_names) ? k_type_names[index] : "unknown";
}

bool s_type_is_list(s_type type)
{
    switch (type) {
    case s_type::integer_list:
    case s_type::string_list:
    case s_type::scalar_list:
    case s_type::boolean_list:
    case s_type::object_list:
        return true;
    default:
        return false;
    }
}

const char* s_object_get_name(const s_object* obj)
{
    if (!obj) return "null";
    // An unnamed object gives "", which keeps it apart from "null".
    return obj->name() ? obj->name()->c_str() : "";
}

std::string s_object_get_basename(const s_object* obj)
{
    std::string name = s_object_get_name(obj);
    // The root is special-cased because cutting after its only ':' would leave "". Otherwise
    // ":course:node" gives "node", and a name without ':' is returned whole.
    if (name == ":") return name;
    size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

s_class* s_object_get_my_class(const s_object* obj) { return obj ? obj->my_class() : nullptr; }
s_container* s_object_get_parent(const s_object* obj) { return obj ? obj->parent() : nullptr; }

bool s_object_is_a(const s_object* obj, const s_class* cls)
{
    // A null object counts as an instance of every class, so null passes any class check.
    if (!obj) return true;
    // The walk follows ancestor records up to the root class, whose ancestor is null.
    for (const s_class* c = obj->my_class(); c; c = c->ancestor)
        if (c == cls) return true;
    return false;
}

bool s_object_has_ancestor(const s_object* obj, const s_object* other)
{
    if (!other) return false;
    // The walk starts at obj itself, so an object is its own ancestor. It then climbs parent
    // pointers to the root.
    for (const s_object* o = obj; o; o = o->parent())
        if (o == other) return true;
    return false;
}

s_object* s_object_incr_ref_count(s_object* obj)
{
    // Only the total count moves; the script count is left as it is.
    if (obj) ++s_object_internals::ref_count(obj);
    return obj;
}

s_object* s_object_decr_ref_count(s_object* obj)
{
    if (obj) --s_object_internals::ref_count(obj);
    return obj;
}

int s_object_get_ref_count(const s_object* obj) { return obj ? obj->ref_count() : 0; }

void s_object_script_incr_ref_count(s_object* obj)
{
    // Both counts rise, so the total keeps including references taken by scripts.
    ++s_object_internals::ref_count(obj);
    ++s_object_internals::script_ref_count(obj);
}

bool s_object_script_decr_ref_count(s_object* obj)
{
    // Checks run total first, then script. Example: one native reference and none from scripts
    // gives total 1 but script count 0, so the second check refuses and a script cannot release a
    // native reference.
    if (obj->ref_count() <= 0) {
        s_script_set_error_msg("reference count must be non-negative");
        return false;
    }
    if (obj->script_ref_count() <= 0) {
        s_script_set_error_msg("no reference taken by a script is left to release");
        return false;
    }
    --s_object_internals::ref_count(obj);
    --s_object_internals::script_ref_count(obj);
    return true;
}

bool s_object_can_delete(s_object* obj) { return obj && obj->can_delete(); }
bool s_object_is_moveable(s_object* obj) { return obj && obj->is_moveable(); }

s_class* s_object_get_class() { return g_class; }

void s_object_register_class()
{
    using S = s_object;
    // A null ancestor makes s_object the root of every class chain. Every property is read-only,
    // with a null setter.
    g_class = s_class_def<s_object>("s_object", "Base class for all objects.", nullptr)
        .property<s_type::string>("name", "name of object", s_access::r,
                                  [](S& o) { return std::string(s_object_get_name(&o)); }, nullptr)
        .property<s_type::string>("basename", "basename of object", s_access::r,
                                  [](S& o) { return s_object_get_basename(&o); }, nullptr)
        .property<s_type::object>("parent", "parent of object", s_access::r,
                                  [](S& o) -> s_object* { return o.parent(); }, nullptr)
        .property<s_type::object>("class", "class of object", s_access::r,
                                  [](S& o) -> s_object* { return o.my_class(); }, nullptr)
        .property<s_type::integer>("ref_count", "reference count of object", s_access::r,
                                   [](S& o) { return o.ref_count(); }, nullptr)
        .property<s_type::boolean>("serializable", "true iff this object can be serialized", s_access::r,
                                   [](S& o) { return o.is_serializable(); }, nullptr)
        .property<s_type::boolean>("moveable", "true iff this object can be moved", s_access::r,
                                   [](S& o) { return o.is_moveable(); }, nullptr)
        .method("is_a", "test for type membership", "true iff object is an instance of <class>",
                {{s_type::string, 1, "class"}},
                [](S& o, s_cmd& cmd) {
                    const std::string& name = s_cmd_get_string(cmd, 0);
                    // The lookup accepts a registered class name or a path to a class object. An
                    // unknown one sets the message, and returning false reports it as the
                    // command's error.
                    s_class* cls = s_script_lookup_class(name.c_str());
                    if (!cls) {
                        s_script_set_error_msg("no such class '%s'", name.c_str());
                        return false;
                    }
                    s_cmd_put_bool(cmd, s_object_is_a(&o, cls));
                    return true;
                })
        .method("can_delete", "", "true iff object can be deleted", {},
                [](S& o, s_cmd& cmd) {
                    s_cmd_put_bool(cmd, o.can_delete());
                    return true;
                })
        .method("incr_ref_count", "increments object reference count", "", {},
                [](S& o, s_cmd&) {
                    // This is a script-taken reference, so only decr_ref_count can give it back.
                    s_object_script_incr_ref_count(&o);
                    return true;
                })
        .method("decr_ref_count", "decrements object reference count", "", {},
                [](S& o, s_cmd&) { return s_object_script_decr_ref_count(&o); })
        .method("has_ancestor", "", "true iff <object> is an ancestor of this object",
                {{s_type::object, 1, "object"}},
                [](S& o, s_cmd& cmd) {
                    // A null argument yields false from s_object_has_ancestor.
                    s_cmd_put_bool(cmd, s_object_has_ancestor(&o, s_cmd_get_object(cmd, 0)));
                    return true;
                })
        .register_class();
}
