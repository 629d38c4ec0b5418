/*
 * All state lives in one engine built on first use: the interpreter, the root and ":classes"
 * containers, the class table, and a name table mapping each full name to its object, plus a
 * "null" entry mapped to nullptr. Creation, deletion and moves keep the name table, parent
 * pointers and parent lists in step. Initialisation must run in this order: register classes,
 * which are only recorded while the tree does not exist; create the root and ":classes"; file the
 * recorded classes as children of ":classes"; mark the tree ready so later registrations are filed
 * at once; create the commands; run the start-up script. Paths are turned into full names by
 * repeated rewriting passes. Errors are kept as one optional message.
 */
#include "objsys/s_script.h"

#include "core/debug.h"
#include "core/file_util.h"
#include "objsys/s_class.h"
#include "objsys/s_internal.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// The script is evaluated relative to the data directory.
const char* const k_init_script = "quorl_init.tcl";

struct script_engine {
    Tcl_Interp* interp = nullptr;
    s_container* root = nullptr;
    s_container* classes = nullptr;
    s_object* current_object = nullptr;
    std::unordered_map<std::string, s_class*> class_table;
    // class_order is kept alongside class_table so that adoption order follows registration order,
    // which a map cannot preserve.
    std::vector<s_class*> class_order;  // registration order: the order of ":classes"
    std::unordered_map<std::string, s_object*> name_table;
    // An empty optional means no message is set.
    std::optional<std::string> error_msg;
    // tree_ready becomes true once ":classes" exists and governs class adoption. initialised
    // becomes true once the commands exist.
    bool tree_ready = false;
    bool initialised = false;
};

script_engine& engine()
{
    // A function-local static is built on first use, whatever order translation units initialise
    // in.
    static script_engine e;
    return e;
}

// Turns a registered class record into the object ":classes:<name>".
void adopt_class(s_class* cls)
{
    script_engine& e = engine();
    std::string full = s_script_create_child_name(e.classes, cls->class_name);
    // A name already filed means the class was adopted before, so it is not filed twice.
    if (e.name_table.count(full)) return;
    s_object_internals::set_name(cls, full);
    s_object_internals::set_class(cls, s_class_get_class());
    s_object_internals::set_parent(cls, e.classes);
    e.name_table[full] = cls;
    e.classes->add_child(cls);
    cls->on_create();
    // The reference keeps class objects from being deleted by scripts.
    s_object_incr_ref_count(cls);
    s_class_finish_bootstrap(cls);
}

void unfile_names(s_object* obj)
{
    // Only entries are erased; the objects keep their names until refile_children sets new ones.
    if (obj->name()) engine().name_table.erase(*obj->name());
    if (s_container* c = obj->as_container())
        for (s_object* child : c->get_children()) unfile_names(child);
}

void refile_children(s_container* c)
{
    // The work is depth-first and parent first, so each child's name is built from the parent's
    // new name. Moving ":a:b" to ":c" as "d" turns ":a:b:x" into ":c:d:x".
    for (s_object* child : c->get_children()) {
        std::string full = s_script_create_child_name(c, s_object_get_basename(child));
        s_object_internals::set_name(child, full);
        engine().name_table[full] = child;
        if (s_container* sub = child->as_container()) refile_children(sub);
    }
}

// One pass of normalisation; true when something changed.
bool normalise_pass(std::string& p)
{
    bool changed = false;
    // Each pass applies each rewrite at most once, and the caller repeats passes until none
    // applies.
    if (size_t i = p.find(":.:"); i != std::string::npos) {
        p.replace(i, 3, ":");
        changed = true;
    }
    if (size_t i = p.find(":..:"); i != std::string::npos) {
        // The rewrite cuts back to the ':' before the segment preceding "..". For ":a:b:..:c:", i
        // is 4, start is 2, and the result is ":a:c:". At index 0, ":..:x:" becomes ":x:", so the
        // root is its own parent.
        size_t start = i == 0 ? 0 : p.rfind(':', i - 1);
        p.replace(start, i + 4 - start, ":");
        changed = true;
    }
    if (size_t i = p.find("::"); i != std::string::npos) {
        p.replace(i, 2, ":");
        changed = true;
    }
    return changed;
}

void run_start_up_script(Tcl_Interp* interp, const std::string& data_dir)
{
    std::string previous;
    // The previous directory is saved so the process returns to it after evaluation.
    change_dir(data_dir.c_str(), &previous);
    if (Tcl_EvalFile(interp, k_init_script) != TCL_OK) {
        std::string result = Tcl_GetStringResult(interp);
        const char* trace = Tcl_GetVar2(interp, "errorInfo", nullptr, TCL_GLOBAL_ONLY);
        handle_error(1,
                     "error evaluating %s/%s: %s\nPlease check the value of `data_dir' in the Zelvaro "
                     "options file and\nmake sure it points to the location of the latest version of "
                     "the\nzelvaro-data files.\n\nTcl Stack Trace:\n%s",
                     data_dir.c_str(), k_init_script, result.c_str(), trace ? trace : "");
    }
    change_dir(previous.c_str(), nullptr);
}

void count_reachable(s_object* obj, size_t& count, std::string& problem)
{
    // The walk stops at the first problem found. Unnamed objects are not counted, but their
    // children are still walked.
    if (!problem.empty()) return;
    if (obj->name()) {
        auto it = engine().name_table.find(*obj->name());
        if (it == engine().name_table.end() || it->second != obj) {
            problem = "object '" + *obj->name() + "' is not filed under its name";
            return;
        }
        ++count;
    }
    if (s_container* c = obj->as_container())
        for (s_object* child : c->get_children()) count_reachable(child, count, problem);
}

} // namespace

s_object* s_script_find_full_name(const std::string& full_name)
{
    auto it = engine().name_table.find(full_name);
    return it == engine().name_table.end() ? nullptr : it->second;
}

void s_script_init(Tcl_Interp* interp, const std::function<void()>& register_classes, const std::string& data_dir)
{
    script_engine& e = engine();
    if (!interp) handle_error(1, "cannot create Tcl interpreter");
    // A second call only warns; the existing tree and commands are kept.
    if (e.initialised) {
        print_warning(20, "the object system is already initialised");
        return;
    }
    e.interp = interp;
    // This entry lets path lookups resolve "null" to a null object. The table verification counts
    // it as the one extra entry.
    e.name_table["null"] = nullptr;
    // Registrations made here are only recorded, because tree_ready is still false.
    if (register_classes) register_classes();

    // A null parent with a name gives the root the name ":". It takes two references, one as root
    // and one as current object, and ":classes" takes one, so scripts cannot delete either.
    e.root = s_script_objnew_as<s_container>(nullptr, ":", s_container_get_class());
    s_object_incr_ref_count(e.root);
    e.current_object = s_object_incr_ref_count(e.root);
    e.classes = s_script_objnew_as<s_container>(e.root, "classes", s_container_get_class());
    s_object_incr_ref_count(e.classes);
    for (s_class* cls : e.class_order) adopt_class(cls);
    e.tree_ready = true;

    s_script_create_commands(interp);
    // initialised is set before the script runs, so code called from the start-up script sees the
    // system as ready.
    e.initialised = true;
    run_start_up_script(interp, data_dir);
}

bool s_script_is_initialised() { return engine().initialised; }
Tcl_Interp* s_script_get_interp() { return engine().interp; }
s_container* s_script_get_root() { return engine().root; }
s_object* s_script_get_current_object() { return engine().current_object; }

void s_script_set_current_object(s_object* obj)
{
    script_engine& e = engine();
    // Both count functions accept null, so null can be set or replaced. Incrementing first keeps
    // the count positive when the same object is set again.
    s_object_incr_ref_count(obj);
    s_object_decr_ref_count(e.current_object);
    e.current_object = obj;
}

s_object* s_script_objnew(s_container* parent, const char* name, s_class* cls)
{
    script_engine& e = engine();
    if (!cls || !cls->factory) return nullptr;
    std::optional<std::string> full;
    // With no name the object is unnamed. With a name and no parent it becomes the root ":". Under
    // an unnamed parent it stays unnamed.
    if (name) {
        if (!parent) full = ":";
        else if (parent->name()) full = s_script_create_child_name(parent, name);
    }
    // A full name that is already taken refuses the creation, and nothing is allocated.
    if (full && e.name_table.count(*full)) return nullptr;

    s_object* obj = nullptr;
    try {
        obj = cls->factory();
    } catch (const std::bad_alloc&) {
        zv_out_of_memory();
    }
    // The steps follow the order s_object.h promises: name, file, parent, then on_create.
    s_object_internals::set_name(obj, full);
    s_object_internals::set_class(obj, cls);
    s_object_internals::set_parent(obj, parent);
    if (full) e.name_table[*full] = obj;
    if (parent) parent->add_child(obj);
    obj->on_create();
    return obj;
}

bool s_script_check_objnew_preconditions(s_object* parent, const char* child_name)
{
    std::string name = child_name ? child_name : "";
    // Each failed check sets its message, and the comma operator makes the return value false. The
    // first failing check wins.
    if (name.empty()) return s_script_set_error_msg("child name cannot be empty string"), false;
    if (name.find(':') != std::string::npos) return s_script_set_error_msg("child name cannot contain ':'"), false;
    if (name == "null") return s_script_set_error_msg("child name cannot be \"null\""), false;
    if (name == "." || name == "..") return s_script_set_error_msg("child name cannot be \".\" or \"..\""), false;
    if (!parent) return s_script_set_error_msg("parent cannot be \"null\""), false;
    s_container* c = parent->as_container();
    if (!c) return s_script_set_error_msg("'%s' is not an s_container", s_object_get_name(parent)), false;
    if (c->locked) return s_script_set_error_msg("'%s' is locked", s_object_get_name(parent)), false;
    if (s_container_lookup_child(c, name))
        return s_script_set_error_msg("object '%s' already exists", name.c_str()), false;
    return true;
}

void s_script_objdel(s_object* obj)
{
    if (!obj) return;
    script_engine& e = engine();
    if (obj->name()) {
        auto it = e.name_table.find(*obj->name());
        // The entry is erased only if it still points to this object, so another object filed
        // under the same name keeps its entry.
        if (it != e.name_table.end() && it->second == obj) e.name_table.erase(it);
    }
    // on_destroy runs while the object is still in its parent and, for a container, deletes the
    // children first.
    obj->on_destroy();
    if (obj->parent()) obj->parent()->remove_child(obj);
    delete obj;
}

bool s_script_objmv(s_object* obj, s_container* new_parent, const char* child_name)
{
    script_engine& e = engine();
    // The move fails without a message when the object, the target, the target's name or the new
    // name is missing.
    if (!obj || !new_parent || !new_parent->name() || !child_name) return false;
    std::string full = s_script_create_child_name(new_parent, child_name);
    // Moving an object onto its own current place is refused, as is moving it onto any name that
    // is already taken.
    if (new_parent == obj->parent() && obj->name() == full) return false;
    if (e.name_table.count(full)) return false;

    // Old names must leave the table while they are still known, and the object must leave its old
    // parent while its stored list position is still valid.
    unfile_names(obj);
    if (obj->parent()) obj->parent()->remove_child(obj);
    s_object_internals::set_name(obj, full);
    s_object_internals::set_parent(obj, new_parent);
    e.name_table[full] = obj;
    if (s_container* c = obj->as_container()) refile_children(c);
    new_parent->add_child(obj);
    // handle_move runs only on the moved object, not on its descendants.
    obj->handle_move();
    return true;
}

std::string s_script_create_child_name(const s_object* parent, const std::string& child_name)
{
    // value() throws std::bad_optional_access for an unnamed parent. The root's name is dropped to
    // avoid "::": ":" with "a" gives ":a", and ":a" with "b" gives ":a:b".
    const std::string& parent_name = parent->name().value();
    return (parent_name == ":" ? std::string() : parent_name) + ":" + child_name;
}

std::string s_script_name_to_fqname(const char* path)
{
    std::string p = path ? path : "";
    if (p == "null") return p;
    // Most paths are already full and clean: skip the passes for them.
    if (!p.empty() && p[0] == ':' && p.back() != ':' && p.find(":.") == std::string::npos &&
        p.find("::") == std::string::npos)
        return p;
    // Appending ':' lets a trailing "." or ".." match the patterns. A relative path is put after
    // the current object's name: with current ":a:b", "..:c" becomes ":a:b:..:c:" and then ":a:c".
    // From the root, ".." becomes "::..:" and reduces to ":".
    if (!p.empty() && p[0] == ':') p += ':';
    else p = std::string(s_object_get_name(engine().current_object)) + ":" + p + ":";
    while (normalise_pass(p)) {
    }
    // The added ':' is removed again, except for the root, whose whole name is ":".
    if (p != ":") p.pop_back();
    return p;
}

bool s_script_lookup_object(const char* path, s_object** out)
{
    // A null or empty path fails. out may be null when only existence matters. "null" succeeds
    // with a null object.
    if (!path || !*path) return false;
    auto& table = engine().name_table;
    auto it = table.find(s_script_name_to_fqname(path));
    if (it == table.end()) return false;
    if (out) *out = it->second;
    return true;
}

s_class* s_script_lookup_class(const char* name)
{
    if (!name) return nullptr;
    script_engine& e = engine();
    // A registered class name is tried first; otherwise the name is read as a path.
    if (auto it = e.class_table.find(name); it != e.class_table.end()) return it->second;
    s_object* obj = nullptr;
    if (!s_script_lookup_object(name, &obj)) return nullptr;
    auto* cls = dynamic_cast<s_class*>(obj);
    // The object must be a class record that is finished and still the one registered under its
    // name.
    if (!cls || !cls->finished) return nullptr;
    auto it = e.class_table.find(cls->class_name);
    return it != e.class_table.end() && it->second == cls ? cls : nullptr;
}

void s_script_register_class(s_class* cls)
{
    script_engine& e = engine();
    // A duplicate name only warns, and the first registration stays.
    if (e.class_table.count(cls->class_name)) {
        print_warning(20, "class '%s' is registered twice", cls->class_name.c_str());
        return;
    }
    e.class_table[cls->class_name] = cls;
    e.class_order.push_back(cls);
    // Once the tree exists, a new class is filed under ":classes" at once.
    if (e.tree_ready) adopt_class(cls);
}

void s_script_set_error_msg(const char* format, ...)
{
    script_engine& e = engine();
    // A null format clears the message.
    if (!format) {
        e.error_msg.reset();
        return;
    }
    va_list args;
    va_start(args, format);
    va_list copy;
    // The copy is consumed to measure the length, because a va_list can be traversed only once.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string msg(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size passed is one more than the string's size to leave room for the terminator, which
    // lands in the slot std::string keeps after its last character. A negative length from
    // vsnprintf leaves an empty message set.
    if (n > 0) std::vsnprintf(msg.data(), msg.size() + 1, format, args);
    va_end(args);
    e.error_msg = std::move(msg);
}

void s_script_clear_error_msg() { engine().error_msg.reset(); }

const char* s_script_get_error_msg()
{
    const auto& msg = engine().error_msg;
    return msg ? msg->c_str() : nullptr;
}

std::string s_script_verify_name_table()
{
    script_engine& e = engine();
    auto null_entry = e.name_table.find("null");
    if (null_entry == e.name_table.end() || null_entry->second) return "the entry \"null\" is missing or wrong";
    if (!e.root) return "";
    size_t count = 0;
    std::string problem;
    count_reachable(e.root, count, problem);
    if (!problem.empty()) return problem;
    // The "null" entry is the only name with no object, so a sound table has exactly one entry
    // more than the named objects reachable from the root. Example: 40 entries with 38 reachable
    // names is reported as 39 against 38.
    if (count + 1 != e.name_table.size())
        return "the name table holds " + std::to_string(e.name_table.size() - 1) + " names but " +
               std::to_string(count) + " named objects are reachable";
    // An empty string means the table passed every check.
    return "";
}
