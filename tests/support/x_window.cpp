/*
 * Reaches the X server through libX11 opened with dlopen, looking each Xlib function up by name
 * with dlsym. Each function opens its own connection to the display that DISPLAY names and closes
 * it before returning. Windows are passed around as decimal X ids: find_window_named produces one,
 * and send_close_request and grab_window parse one back.
 */
#include "support/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

bool send_close_request(const std::string& window_id)
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    if (!lib) return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(lib, "XInternAtom"));
    auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(lib, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XFlush"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
    Display* d = open ? open(nullptr) : nullptr;
    if (!d) return false;
    // Base-10 parsing matches the ids that find_window_named writes; text that is not a number
    // gives 0.
    Window w = std::strtoul(window_id.c_str(), nullptr, 10);
    XEvent ev{};
    // The WM_PROTOCOLS client message: 32-bit data whose first word is the WM_DELETE_WINDOW atom
    // and whose second is the time.
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, XSendEvent delivers the event to the client that created the
    // window.
    send(d, w, False, NoEventMask, &ev);
    flush(d);
    close(d);
    // True means the request was sent, not that a window with that id exists.
    return true;
}

namespace zv_test {

std::string find_window_named(const std::string& title)
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    if (!lib) return {};
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    auto root_of = reinterpret_cast<Window (*)(Display*, int)>(dlsym(lib, "XRootWindow"));
    auto screen = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XDefaultScreen"));
    auto query = reinterpret_cast<Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(
        dlsym(lib, "XQueryTree"));
    auto fetch = reinterpret_cast<Status (*)(Display*, Window, char**)>(dlsym(lib, "XFetchName"));
    auto release = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XFree"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
    // Every function is checked before the first call, so a partial libX11 gives the empty result.
    if (!open || !root_of || !screen || !query || !fetch || !release || !close) return {};
    Display* d = open(nullptr);
    if (!d) return {};
    std::string found;
    // A depth-first walk with an explicit stack, starting at the default screen's root. It stops
    // at the first title match, so of two windows with the same title, only the one reached first
    // is reported.
    std::vector<Window> pending{root_of(d, screen(d))};
    while (!pending.empty() && found.empty()) {
        Window w = pending.back();
        pending.pop_back();
        char* name = nullptr;
        // Windows without a name give null and are skipped; each fetched name is freed with XFree.
        if (fetch(d, w, &name) && name) {
            if (title == name) found = std::to_string(w);
            release(name);
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // The child ids are copied onto the stack before the list is freed.
        if (query(d, w, &root, &parent, &children, &count) && children) {
            pending.insert(pending.end(), children, children + count);
            release(children);
        }
    }
    close(d);
    return found;
}

bool grab_window(const std::string& window_id, window_pixels* out)
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    if (!lib) return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    auto attributes =
        reinterpret_cast<Status (*)(Display*, Window, XWindowAttributes*)>(dlsym(lib, "XGetWindowAttributes"));
    auto get = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        dlsym(lib, "XGetImage"));
    auto destroy = reinterpret_cast<int (*)(XImage*)>(dlsym(lib, "XDestroyImage"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
    Display* d = open && attributes && get && destroy ? open(nullptr) : nullptr;
    if (!d) return false;
    Window w = std::strtoul(window_id.c_str(), nullptr, 10);
    XWindowAttributes a{};
    // Reads the whole window, from 0,0 at its full size, in ZPixmap form.
    XImage* img =
        attributes(d, w, &a) ? get(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap) : nullptr;
    // Only 32 bits per pixel are accepted. The shifts below assume red in bits 16–23, green in
    // 8–15 and blue in 0–7: for example, p = 0xC81E28 gives {200, 30, 40}.
    bool ok = img && img->bits_per_pixel == 32;
    if (ok) {
        out->width = a.width;
        out->height = a.height;
        out->rgb.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = img->f.get_pixel(img, x, y);
                // Rows are stored from the top, at index y × width + x.
                out->rgb[static_cast<size_t>(y * a.width + x)] = {
                    int((p & img->red_mask) >> 16), int((p & img->green_mask) >> 8), int(p & img->blue_mask)};
            }
    }
    // The image is destroyed even when its format was rejected.
    if (img) destroy(img);
    close(d);
    return ok;
}

}  // namespace zv_test
