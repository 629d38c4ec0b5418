// Ordered doubly linked lists of untyped data.
//
// The list owns its elements, never the data they point to. Elements stay
// valid until deleted, so callers may keep them while inserting elsewhere.
// New code should prefer std::list or std::vector; this is for modules whose
// algorithms are written in terms of list elements.
#pragma once

struct list_elem_t {
    list_elem_t* next = nullptr;
    list_elem_t* prev = nullptr;
    void* data = nullptr;
};

struct list_t {
    list_elem_t* head = nullptr;
    list_elem_t* tail = nullptr;
    int size = 0;
};

// A new empty list.
list_t* create_list();
// Frees the list and its elements (not the data).
void del_list(list_t* list);
list_elem_t* get_list_head(const list_t* list);
list_elem_t* get_list_tail(const list_t* list);
list_elem_t* get_next_list_elem(const list_t* list, const list_elem_t* elem);
list_elem_t* get_prev_list_elem(const list_t* list, const list_elem_t* elem);
void* get_list_elem_data(const list_elem_t* elem);
int get_list_size(const list_t* list);
// Inserts data after elem, or at the head when elem is null; returns the new element.
list_elem_t* insert_list_elem(list_t* list, list_elem_t* elem, void* data);
// Unlinks and frees elem; returns its data.
void* delete_list_elem(list_t* list, list_elem_t* elem);
