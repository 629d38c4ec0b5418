// Objects: the root of every scriptable class.
//
// Every course, node, player, sound, action and mode is an s_object living in
// one named tree (see s_script.h for names, creation and deletion). The object
// system owns every object: it allocates it through the class's factory, names
// it, files it in the name table and its parent, then runs the on_create()
// chain; deletion runs on_destroy() from the most derived class up, removes the
// object from its parent and frees it. C++ constructors and destructors of
// object classes therefore stay trivial (default member initialisers only), and
// native code never uses new/delete on them.
//
// Reference counts: whoever keeps a pointer to an object takes a reference
// (s_object_incr_ref_count or, better, an s_ref<T> holder) and gives it back
// when letting go; an object with a positive count cannot be deleted by
// scripts. Objects are never deleted by a count reaching zero. References taken
// by scripts ("incr_ref_count") are counted apart, so a script can only give
// back what a script took.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <utility>

class s_class;
class s_container;

// The eleven value types of properties and method arguments (index order is fixed).
enum class s_type : int {
    integer = 0,
    integer_list,
    string,
    string_list,
    scalar,
    scalar_list,
    boolean,
    boolean_list,
    object,
    object_list,
    filename,
};

// The type's script-visible name ("integer", "object list", ...).
const char* s_type_get_name(s_type type);
// True for the five list types.
bool s_type_is_list(s_type type);

class s_object {
public:
    s_object() = default;
    virtual ~s_object() = default;
    s_object(const s_object&) = delete;
    s_object& operator=(const s_object&) = delete;

    // Run by the object system after the object is named, filed and added to
    // its parent. Overrides call their base's on_create() first.
    virtual void on_create() {}
    // Run by the object system before the object leaves its parent. Overrides
    // do their own work first, then call their base's on_destroy() last.
    virtual void on_destroy() {}

    // True when the object may be deleted (default: nobody holds a reference).
    virtual bool can_delete() { return ref_count_ == 0; }
    // True when the object belongs to a serialised form (default: true).
    virtual bool is_serializable() { return true; }
    // Called once after the object was moved to another parent or renamed.
    virtual void handle_move() {}
    // True when scripts may move the object (default: true).
    virtual bool is_moveable() { return true; }

    // This object as a container, or null when it is none.
    virtual s_container* as_container() { return nullptr; }

    // The full path, or nothing for an unnamed object.
    const std::optional<std::string>& name() const { return name_; }
    s_class* my_class() const { return class_; }
    s_container* parent() const { return parent_; }
    // Total references, native and script-taken.
    int ref_count() const { return ref_count_; }
    // The references taken by scripts (included in ref_count()).
    int script_ref_count() const { return script_ref_count_; }

private:
    friend class s_container;
    friend struct s_object_internals;

    std::optional<std::string> name_;
    s_class* class_ = nullptr;
    s_container* parent_ = nullptr;
    int ref_count_ = 0;
    int script_ref_count_ = 0;
    bool in_parent_list_ = false;
    std::list<s_object*>::iterator pos_in_parent_{};
};

// The full name, "null" for a null object and "" for an unnamed one.
const char* s_object_get_name(const s_object* obj);
// The part after the last ':' (the whole name for the root ":").
std::string s_object_get_basename(const s_object* obj);
// The object's class.
s_class* s_object_get_my_class(const s_object* obj);
// The container holding the object, or null.
s_container* s_object_get_parent(const s_object* obj);

// True when cls is the object's class or an ancestor of it; a null object is of every class.
bool s_object_is_a(const s_object* obj, const s_class* cls);
// True when other is obj itself or a container above it; false for a null other.
bool s_object_has_ancestor(const s_object* obj, const s_object* other);

// Takes a native reference; returns obj (null is passed through).
s_object* s_object_incr_ref_count(s_object* obj);
// Gives a native reference back; returns obj.
s_object* s_object_decr_ref_count(s_object* obj);
// The total reference count.
int s_object_get_ref_count(const s_object* obj);
// Takes a reference on behalf of a script.
void s_object_script_incr_ref_count(s_object* obj);
// Gives back a script-taken reference; false with the error message set when there is none.
bool s_object_script_decr_ref_count(s_object* obj);

// The virtual operations, callable on a null object (false).
bool s_object_can_delete(s_object* obj);
bool s_object_is_moveable(s_object* obj);

// The class record of s_object.
s_class* s_object_get_class();
// Defines s_object (called from the class table).
void s_object_register_class();

// A native reference holder: takes a reference on construction, gives it back
// on destruction. Copies take their own reference; moves transfer it.
template <class T>
class s_ref {
public:
    s_ref() = default;
    explicit s_ref(T* obj) : obj_(obj) { s_object_incr_ref_count(obj_); }
    s_ref(const s_ref& other) : s_ref(other.obj_) {}
    s_ref(s_ref&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
    s_ref& operator=(s_ref other) noexcept
    {
        std::swap(obj_, other.obj_);
        return *this;
    }
    ~s_ref() { reset(); }

    // Gives the reference back and holds nothing.
    void reset()
    {
        if (obj_) s_object_decr_ref_count(std::exchange(obj_, nullptr));
    }
    T* get() const { return obj_; }
    T* operator->() const { return obj_; }
    T& operator*() const { return *obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

private:
    T* obj_ = nullptr;
};
