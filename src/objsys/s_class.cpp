/*
 * Builds and tears down the runtime record of each class. A record first gets descriptor tables
 * and an ancestor pointer through the s_class_set_ calls. s_class_finish_bootstrap then turns
 * those tables into child objects under "properties" and "methods" containers, walking from the
 * class up through its ancestors, and locks them. The class holds one reference on each of these
 * objects, which can_delete discounts and on_destroy releases. The four register functions at the
 * end describe the descriptor classes themselves and keep their records for the matching get_class
 * calls.
 */
#include "objsys/s_class.h"

#include "objsys/s_internal.h"

namespace {
// These are set by the register functions below; each get_class accessor returns null until its
// register function has run.
s_class* g_class_class = nullptr;
s_class* g_property_class = nullptr;
s_class* g_method_class = nullptr;
s_class* g_input_arg_class = nullptr;

// Every descriptor object and container the class holds a reference on.
std::vector<s_object*> held_descriptors(s_class& cls)
{
    // The containers are skipped while null, which is their state before s_class_finish_bootstrap
    // and after on_destroy.
    std::vector<s_object*> held;
    for (auto& [name, prop] : cls.property_table) held.push_back(prop);
    for (auto& [name, method] : cls.method_table) held.push_back(method);
    if (cls.properties_container) held.push_back(cls.properties_container);
    if (cls.methods_container) held.push_back(cls.methods_container);
    return held;
}

// The extra reference is the one held_descriptors reports and on_destroy drops.
s_container* create_held_container(s_container* parent, const char* name)
{
    auto* c = s_script_objnew_as<s_container>(parent, name, s_container_get_class());
    s_object_incr_ref_count(c);
    return c;
}

// The class's own descriptors are met before its ancestors' descriptors, so an ancestor entry with
// the same name finds the child already present and is skipped; a subclass thus overrides what it
// inherits.
void add_property_object(s_class* cls, const s_property_desc& desc)
{
    if (s_container_lookup_child(cls->properties_container, desc.name)) return;  // hidden
    auto* prop = s_script_objnew_as<s_property>(cls->properties_container, desc.name.c_str(),
                                                s_property_get_class());
    if (!prop) return;
    prop->desc = desc;
    prop->initialised = true;
    // This reference keeps the property counted as held by the class until on_destroy.
    s_object_incr_ref_count(prop);
    cls->property_table[desc.name] = prop;
}

void add_method_object(s_class* cls, const s_method_desc& desc)
{
    // The same first-name-wins rule as for properties applies along the ancestor chain.
    if (s_container_lookup_child(cls->methods_container, desc.name)) return;  // hidden
    auto* method = s_script_objnew_as<s_method>(cls->methods_container, desc.name.c_str(),
                                                s_method_get_class());
    if (!method) return;
    method->desc = desc;
    method->initialised = true;
    auto* args = s_script_objnew_as<s_container>(method, "args", s_container_get_class());
    // Each argument becomes a child of "args" named by its 1-based position, so a method with
    // three arguments gets children "1", "2" and "3".
    for (size_t i = 0; i < desc.args.size(); ++i) {
        auto* arg = s_script_objnew_as<s_input_arg>(args, std::to_string(i + 1).c_str(),
                                                    s_input_arg_get_class());
        arg->desc = desc.args[i];
        arg->initialised = true;
    }
    args->locked = true;
    method->locked = true;
    s_object_incr_ref_count(method);
    cls->method_table[desc.name] = method;
}
}

// Any value other than r and w maps to "rw".
const char* s_access_get_name(s_access access)
{
    switch (access) {
    case s_access::r: return "r";
    case s_access::w: return "w";
    default: return "rw";
    }
}

bool s_property_desc_is_readable(const s_property_desc& d)
{
    // get_fn counts whatever the access is, but member_get counts only when the access is not
    // write-only; for example, access w with only member_get set gives false.
    return d.get_fn || (d.access != s_access::w && d.member_get);
}

bool s_property_desc_is_writable(const s_property_desc& d)
{
    // This mirrors readability: set_fn always counts, and member_set counts only when the access
    // is not read-only.
    return d.set_fn || (d.access != s_access::r && d.member_set);
}

bool s_class::can_delete()
{
    // Its own descriptors hold the class; only outside holders count.
    std::vector<s_object*> held = held_descriptors(*this);
    // The class's own references are dropped before the base is asked and restored afterwards, one
    // increment per decrement, so reference counts end unchanged.
    for (s_object* o : held) s_object_decr_ref_count(o);
    bool ok = s_container::can_delete();
    for (s_object* o : held) s_object_incr_ref_count(o);
    return ok;
}

void s_class::on_destroy()
{
    // The references are released before the tables and container pointers are cleared, because
    // held_descriptors finds the objects through them; the base on_destroy runs last.
    for (s_object* o : held_descriptors(*this)) s_object_decr_ref_count(o);
    property_table.clear();
    method_table.clear();
    properties_container = nullptr;
    methods_container = nullptr;
    s_container::on_destroy();
}

// The record has no parent and no descriptor objects here; s_class_finish_bootstrap adds the
// containers later.
s_class* s_class_bootstrap()
{
    // Class records exist before the tree does; they join ":classes" at start-up.
    return new s_class();
}

void s_class_set_class_name(s_class* cls, const std::string& name) { cls->class_name = name; }
void s_class_set_desc(s_class* cls, const std::string& text) { cls->description = text; }
void s_class_set_size(s_class* cls, int bytes) { cls->size = bytes; }
void s_class_set_ancestor(s_class* cls, s_class* ancestor) { cls->ancestor = ancestor; }
void s_class_set_factory(s_class* cls, s_object_factory factory) { cls->factory = std::move(factory); }
void s_class_set_script_creatable(s_class* cls, bool creatable) { cls->script_creatable = creatable; }

// Only the descriptor tables are stored here; no property or method objects exist until
// s_class_finish_bootstrap.
void s_class_set_properties(s_class* cls, const std::vector<s_property_desc>& table)
{
    cls->properties = table;
    cls->num_properties = static_cast<int>(table.size());
}

void s_class_set_methods(s_class* cls, const std::vector<s_method_desc>& table)
{
    cls->methods = table;
    cls->num_methods = static_cast<int>(table.size());
}

// This sets class_locked, a flag separate from the locked flag that s_class_finish_bootstrap sets.
void s_class_lock(s_class* cls) { cls->class_locked = true; }
const std::string& s_class_get_desc(const s_class* cls) { return cls->description; }

// Finds only properties that s_class_finish_bootstrap has already turned into objects, inherited
// ones included; for an unknown name, or before that call, it returns null.
s_property* s_class_lookup_property(const s_class* cls, const std::string& name)
{
    auto it = cls->property_table.find(name);
    return it == cls->property_table.end() ? nullptr : it->second;
}

s_method* s_class_lookup_method(const s_class* cls, const std::string& name)
{
    auto it = cls->method_table.find(name);
    return it == cls->method_table.end() ? nullptr : it->second;
}

void s_class_finish_bootstrap(s_class* cls)
{
    // The containers must exist before the descriptor loop, since add_property_object and
    // add_method_object create their children in them.
    cls->properties_container = create_held_container(cls, "properties");
    cls->methods_container = create_held_container(cls, "methods");
    // For example, if class B and its ancestor A both declare "size", B's own "size" is added
    // first and A's is skipped.
    for (s_class* c = cls; c; c = c->ancestor) {
        for (const s_property_desc& d : c->properties) add_property_object(cls, d);
        for (const s_method_desc& d : c->methods) add_method_object(cls, d);
    }
    // The containers are locked only after every inherited descriptor has been added.
    cls->properties_container->locked = true;
    cls->methods_container->locked = true;
    cls->locked = true;
    cls->finished = true;
}

s_class* s_class_get_class() { return g_class_class; }
s_class* s_property_get_class() { return g_property_class; }
s_class* s_method_get_class() { return g_method_class; }
s_class* s_input_arg_get_class() { return g_input_arg_class; }

void s_class_register_class()
{
    using C = s_class;
    // s_class derives from s_container, so s_container_get_class must already return its record
    // when this runs.
    g_class_class = s_class_def<C>("s_class", "Class of classes.", s_container_get_class())
        .member("class_name", "class name", &C::class_name, s_access::r)
        .member("description", "class description", &C::description, s_access::r)
        .member("ancestor", "superclass of this class", &C::ancestor, s_access::r)
        .member("size", "size of class in bytes", &C::size, s_access::r)
        .not_script_creatable()
        .register_class();
}

void s_property_register_class()
{
    using P = s_property;
    // Every setter is null, so each value is read-only and comes from the desc copied in by
    // add_property_object.
    g_property_class = s_class_def<P>("s_property", "Property descriptor.", s_object_get_class())
        .property<s_type::string>("property_name", "property name", s_access::r,
                                  [](P& p) { return p.desc.name; }, nullptr)
        .property<s_type::string>("description", "property description", s_access::r,
                                  [](P& p) { return p.desc.description; }, nullptr)
        .property<s_type::string>("type", "property type", s_access::r,
                                  [](P& p) { return std::string(s_type_get_name(p.desc.type)); }, nullptr)
        .property<s_type::integer>("length", "number of elements in property (-1 for variable length)",
                                   s_access::r, [](P& p) { return p.desc.length; }, nullptr)
        .property<s_type::string>("access", "property access rights", s_access::r,
                                  [](P& p) { return std::string(s_access_get_name(p.desc.access)); }, nullptr)
        .not_script_creatable()
        .register_class();
}

void s_method_register_class()
{
    using M = s_method;
    // s_method derives from s_container because each method object holds its "args" container as a
    // child.
    g_method_class = s_class_def<M>("s_method", "Method descriptor.", s_container_get_class())
        .property<s_type::string>("method_name", "method name", s_access::r,
                                  [](M& m) { return m.desc.name; }, nullptr)
        .property<s_type::string>("description", "method description", s_access::r,
                                  [](M& m) { return m.desc.description; }, nullptr)
        .property<s_type::string>("returns", "description of method return value", s_access::r,
                                  [](M& m) { return m.desc.returns; }, nullptr)
        .not_script_creatable()
        .register_class();
}

void s_input_arg_register_class()
{
    using A = s_input_arg;
    // Its objects are created by add_method_object, one per argument, each with its desc copied
    // from the method's argument list.
    g_input_arg_class = s_class_def<A>("s_input_arg", "Method input argument descriptor.", s_object_get_class())
        .property<s_type::string>("type", "argument type", s_access::r,
                                  [](A& a) { return std::string(s_type_get_name(a.desc.type)); }, nullptr)
        .property<s_type::string>("description", "argument description", s_access::r,
                                  [](A& a) { return a.desc.description; }, nullptr)
        .property<s_type::integer>("length", "number of elements expected in argument (-1 for variable length)",
                                   s_access::r, [](A& a) { return a.desc.length; }, nullptr)
        .not_script_creatable()
        .register_class();
}
