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
    Window w = std::strtoul(window_id.c_str(), nullptr, 10);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    send(d, w, False, NoEventMask, &ev);
    flush(d);
    close(d);
    return true;
}

namespace zv_test {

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
    XImage* img =
        attributes(d, w, &a) ? get(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap) : nullptr;
    bool ok = img && img->bits_per_pixel == 32;
    if (ok) {
        out->width = a.width;
        out->height = a.height;
        out->rgb.resize(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = img->f.get_pixel(img, x, y);
                out->rgb[static_cast<size_t>(y * a.width + x)] = {
                    int((p & img->red_mask) >> 16), int((p & img->green_mask) >> 8), int(p & img->blue_mask)};
            }
    }
    if (img) destroy(img);
    close(d);
    return ok;
}

}  // namespace zv_test
