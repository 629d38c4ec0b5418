/*
 * Keeps head, tail and size consistent through two primitives. insert_list_elem splices a new
 * element in after a given one, or at the head. delete_list_elem unlinks an element and patches
 * head or tail when it sat at an end. del_list empties the list through the same deletion.
 */
#include "objsys/list.h"

list_t* create_list() { return new list_t(); }

void del_list(list_t* list)
{
    if (!list) return;
    while (list->head) delete_list_elem(list, list->head);
    delete list;
}

list_elem_t* get_list_head(const list_t* list) { return list->head; }
list_elem_t* get_list_tail(const list_t* list) { return list->tail; }
list_elem_t* get_next_list_elem(const list_t*, const list_elem_t* elem) { return elem->next; }
list_elem_t* get_prev_list_elem(const list_t*, const list_elem_t* elem) { return elem->prev; }
void* get_list_elem_data(const list_elem_t* elem) { return elem->data; }
int get_list_size(const list_t* list) { return list->size; }

list_elem_t* insert_list_elem(list_t* list, list_elem_t* elem, void* data)
{
    auto* e = new list_elem_t{nullptr, elem, data};
    // With elem null the new element goes before the old head; on an empty list e->next is null,
    // so both tail and head become e.
    e->next = elem ? elem->next : list->head;
    if (e->next) e->next->prev = e;
    else list->tail = e;
    if (elem) elem->next = e;
    else list->head = e;
    ++list->size;
    return e;
}

void* delete_list_elem(list_t* list, list_elem_t* elem)
{
    if (elem->prev) elem->prev->next = elem->next;
    else list->head = elem->next;
    if (elem->next) elem->next->prev = elem->prev;
    else list->tail = elem->prev;
    --list->size;
    void* data = elem->data;
    delete elem;
    return data;
}
