/*
 * Keeps a table of named bindings from binding names to s_texture objects, and provides the Tcl
 * commands zib_load_texture and zib_bind_texture. Textures are looked up as children of the script
 * object ":textures", and load_texture creates one there when the name is free. Each table entry
 * holds one reference: bind_texture and unbind_texture pair every insert with an increment and
 * every erase with a decrement, and reset_texture_bindings releases them all. init_textures
 * empties the table without touching reference counts.
 */
#include "scene/texture_bindings.h"

#include "core/debug.h"
#include "core/script_command.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "scene/s_texture.h"

#include <string>
#include <unordered_map>

namespace {

// Binding name → texture holding one reference. Plain pointers: the map's
// destructor at process exit must not touch the object system.
std::unordered_map<std::string, s_texture*> g_bindings;

s_container* textures_container()
{
    s_object* obj = nullptr;
    // Returns none until the script system is initialised and ":textures" exists.
    if (!s_script_is_initialised() || !s_script_lookup_object(":textures", &obj) || !obj) return nullptr;
    return obj->as_container();
}

s_texture* find_texture(const char* name)
{
    s_container* c = textures_container();
    if (!c || !name) return nullptr;
    s_object* obj = s_container_lookup_child(c, name);
    // A child with this name that is not a texture also gives null.
    return s_object_is_a(obj, s_texture_get_class()) ? static_cast<s_texture*>(obj) : nullptr;
}

Tcl_Obj* message(const char* cmd, std::initializer_list<const char*> pieces)
{
    // The pieces are appended in order: "zib_bind_texture" with {": Could not bind texture ",
    // "wood"} gives "zib_bind_texture: Could not bind texture wood".
    Tcl_Obj* out = Tcl_NewStringObj(cmd, -1);
    for (const char* p : pieces) Tcl_AppendToObj(out, p, -1);
    return out;
}

int zib_load_texture_cmd(const script_command&, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* cmd = Tcl_GetString(objv[0]);
    int repeatable = 1;
    // The fourth word is optional and defaults to 1. Passing no interpreter keeps Tcl's own
    // message out of the result, so only the message below is set.
    if (objc == 4 && Tcl_GetIntFromObj(nullptr, objv[3], &repeatable) != TCL_OK) {
        Tcl_SetObjResult(interp, message(cmd, {": invalid repeatable flag"}));
        return TCL_ERROR;
    }
    const char* file = Tcl_GetString(objv[2]);
    // objv[1] is the texture name and objv[2] the file; k_commands allows 3 or 4 words.
    if (!load_texture(Tcl_GetString(objv[1]), file, repeatable != 0)) {
        Tcl_SetObjResult(interp, message(cmd, {": Could not load texture ", file}));
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int zib_bind_texture_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* cmd = Tcl_GetString(objv[0]);
    const char* texture = Tcl_GetString(objv[2]);
    // objv[1] is the binding name and objv[2] the texture name.
    if (!bind_texture(Tcl_GetString(objv[1]), texture)) {
        Tcl_SetObjResult(interp, message(cmd, {": Could not bind texture ", texture}));
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The usage runs straight on from the command word, as scripts have always seen it.
const script_command k_commands[] = {
    {"zib_load_texture", 3, 4, word_parity::any,
     "%c: invalid number of arguments\nUsage: %c<texture name> <image file> [repeatable]", zib_load_texture_cmd},
    {"zib_bind_texture", 3, 3, word_parity::any, "%c: invalid number of arguments\nUsage: %c<object name> <texture name>",
     zib_bind_texture_cmd},
};

} // namespace

void init_textures()
{
    // Drops entries without decrementing their counts; reset_texture_bindings is the path that
    // releases references.
    g_bindings.clear();
}

bool load_texture(const char* name, const char* file, bool repeatable)
{
    s_texture* texture = find_texture(name);
    if (!texture) {
        s_container* c = textures_container();
        s_object* existing = c ? s_container_lookup_child(c, name) : nullptr;
        // A name already used by a non-texture child is not replaced, so the load fails.
        if (c && !existing)
            texture = s_script_objnew_as<s_texture>(c, name, s_texture_get_class());
    }
    if (!texture || !s_texture_load(texture, file, repeatable)) {
        print_warning(10, "Could not load texture %s", name);
        return false;
    }
    return true;
}

bool get_texture(const char* name, s_texture** texture)
{
    s_texture* t = find_texture(name);
    // The out pointer may be null; otherwise it receives null when the name is not found.
    if (texture) *texture = t;
    return t != nullptr;
}

bool bind_texture(const char* binding, const char* texture_name)
{
    print_debug(DEBUG_TEXTURE, "Binding %s to texture name: %s", binding, texture_name);
    s_texture* texture = find_texture(texture_name);
    // An unknown texture leaves any existing binding under this name unchanged.
    if (!texture) return false;
    auto it = g_bindings.find(binding);
    if (it != g_bindings.end()) {
        // Remove the entry before releasing: the table never points at a texture it does not count.
        s_texture* old = it->second;
        g_bindings.erase(it);
        s_object_decr_ref_count(old);
    }
    // Example: rebinding "floor" from "wood" to "stone" gives wood one reference fewer and stone
    // one more.
    g_bindings.emplace(binding, texture);
    s_object_incr_ref_count(texture);
    return true;
}

bool unbind_texture(const char* binding)
{
    auto it = g_bindings.find(binding);
    if (it == g_bindings.end()) return false;
    s_texture* old = it->second;
    g_bindings.erase(it);
    s_object_decr_ref_count(old);
    return true;
}

bool apply_texture_binding(const char* binding)
{
    auto it = g_bindings.find(binding);
    if (it == g_bindings.end()) {
        // A missing binding unbinds the 2D texture, so the following drawing is untextured and
        // false is returned.
        glBindTexture(GL_TEXTURE_2D, 0);
        return false;
    }
    s_texture_bind(it->second);
    return true;
}

bool get_texture_binding(const char* binding, GLuint* gl_name)
{
    auto it = g_bindings.find(binding);
    if (it == g_bindings.end()) return false;
    if (gl_name) *gl_name = s_texture_get_binding(it->second);
    return true;
}

bool get_texture_binding_texture(const char* binding, s_texture** texture)
{
    auto it = g_bindings.find(binding);
    if (it == g_bindings.end()) return false;
    if (texture) *texture = it->second;
    return true;
}

bool load_and_bind_texture(const char* name, const char* file)
{
    // The binding gets the same name as the texture, and the texture is loaded as repeatable.
    return load_texture(name, file, true) && bind_texture(name, name);
}

void register_texture_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_commands);
}

void reset_texture_bindings()
{
    while (!g_bindings.empty()) {
        // The name is copied because unbinding erases the entry whose key begin() refers to.
        std::string name = g_bindings.begin()->first;
        unbind_texture(name.c_str());
    }
}
