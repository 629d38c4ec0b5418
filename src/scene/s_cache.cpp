#include "scene/s_cache.h"

#include "objsys/s_class.h"
#include "objsys/s_script.h"

namespace {
s_class* g_cache_class = nullptr;
s_class* g_vertex_cache_class = nullptr;
}

s_vertex_cache* s_vertex_cache_obtain(s_object** slot, s_object* model)
{
    auto* cache = dynamic_cast<s_vertex_cache*>(*slot);
    if (cache && cache->model == model) return cache;
    if (*slot) s_script_objdel(*slot);
    cache = s_script_objnew_as<s_vertex_cache>(nullptr, nullptr, g_vertex_cache_class);
    cache->model = model;
    *slot = cache;
    return cache;
}

s_class* s_cache_get_class() { return g_cache_class; }
s_class* s_vertex_cache_get_class() { return g_vertex_cache_class; }

void s_cache_register_class()
{
    g_cache_class = s_class_def<s_cache>("s_cache", "cache virtual base class", s_object_get_class())
                        .not_script_creatable()
                        .register_class();
}

void s_vertex_cache_register_class()
{
    g_vertex_cache_class =
        s_class_def<s_vertex_cache>("s_vertex_cache", "vertex cache", g_cache_class).register_class();
}
