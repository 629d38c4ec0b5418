// Containers and iterators.
//
// s_container is the class of every object that has named children; the
// object tree is made of containers and their children, kept in insertion
// order. Children are added and removed only by the object system (creation,
// deletion, moves in s_script.h). A container's on_destroy deletes every child
// whatever its can_delete says: native code deleting a container must ask
// s_object_can_delete first, or referenced descendants would dangle.
//
// Walking children: take a get_children() snapshot, or an iterator from
// s_container_create_iterator (delete it with s_script_objdel). With an
// iterator, advance before deleting the current child; children added during
// a walk are reached at the end.
#pragma once

#include "objsys/s_object.h"

#include <list>
#include <string>
#include <vector>

class s_iterator;

class s_container : public s_object {
public:
    void on_create() override;
    void on_destroy() override;
    // Own count zero and every child deletable, recursively.
    bool can_delete() override;
    s_container* as_container() override { return this; }

    // True when obj is a direct child.
    virtual bool is_child(const s_object* obj) const;
    // Appends obj (whose parent is already this container).
    virtual void add_child(s_object* obj);
    // Removes obj; nothing when it is not a child.
    virtual void remove_child(s_object* obj);
    // A new unnamed iterator positioned at the first child.
    virtual s_iterator* create_iterator();
    virtual int num_children() const;
    // The children in order (a copy: safe to keep while the tree changes).
    virtual std::vector<s_object*> get_children() const;

    bool locked = false;             // scripts may not create children in it
    bool serialize_children = true;  // children belong to a serialised form

private:
    friend class s_container_iterator;
    std::list<s_object*> children_;
};

// Thin functions over the virtual operations.
int s_container_num_children(const s_container* c);
std::vector<s_object*> s_container_get_children(const s_container* c);
s_iterator* s_container_create_iterator(s_container* c);
// The child of that base name (through the name table), or null.
s_object* s_container_lookup_child(const s_container* c, const std::string& child_name);
// base_name when free, else the first free "%s-%d" with 2, 3, ...
std::string s_container_create_unique_child_name(const s_container* c, const std::string& base_name);
// Deletes every deletable descendant; returns how many were deleted.
int s_container_flush(s_container* c);
void s_container_set_locked(s_container* c, bool locked);
bool s_container_get_serialize_children(const s_container* c);

// Abstract traversal: not creatable by scripts.
class s_iterator : public s_object {
public:
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool is_done() = 0;
    // The current element; only valid while !is_done().
    virtual s_object* current_item() = 0;
};

void s_iterator_next(s_iterator* it);
bool s_iterator_is_done(s_iterator* it);
s_object* s_iterator_current_item(s_iterator* it);

// Iterator over a container's children. Without a container it is done.
class s_container_iterator : public s_iterator {
public:
    void first() override;
    void next() override;
    bool is_done() override;
    s_object* current_item() override;
    void set_container(s_container* c);

private:
    s_container* container_ = nullptr;
    std::list<s_object*>::iterator pos_{};
};

s_class* s_container_get_class();
s_class* s_iterator_get_class();
s_class* s_container_iterator_get_class();
void s_container_register_class();
void s_iterator_register_class();
void s_container_iterator_register_class();
