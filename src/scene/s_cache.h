// Per-node caches: work that depends only on a node's world matrix (and, for
// later kinds, the light or the eye) kept in small objects that belong to the
// scene node's cache slots (s_sgnode's vertex_cache, shadow_cache,
// render_cache).
//
// A cache is an unnamed object without parent. The node owns whatever sits in
// its slots and deletes it (s_script_objdel) on destruction and after a new
// OpenGL context; the code that fills a slot applies the slot rule of
// s_vertex_cache_obtain. A cache records the model it was made for without
// counting a reference: the slot's owner node keeps that model alive through
// its template.
#pragma once

#include "objsys/s_object.h"
#include "scene/model_collide.h"

class s_class;

class s_cache : public s_object {
public:
    s_object* model = nullptr;  // the model the cache was made for (not counted)
};

// World-space vertices and face planes of one mesh model under one world matrix.
class s_vertex_cache : public s_cache {
public:
    model_world_cache data;
};

// The vertex cache in *slot made for model: an empty slot, or one holding a
// cache of another kind or model, gets a fresh cache (the old one is deleted).
s_vertex_cache* s_vertex_cache_obtain(s_object** slot, s_object* model);

s_class* s_cache_get_class();
s_class* s_vertex_cache_get_class();
void s_cache_register_class();
void s_vertex_cache_register_class();
