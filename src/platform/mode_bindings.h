// Input bindings per game mode and the dispatch table of the current mode.
//
// Keys and joystick buttons are bound the same way: a screen registers, for
// one mode or for all of them, a handler for a set of input slots (a fixed
// set, one read from the options when the table is built, or every slot not
// bound otherwise). The bindings live for the whole process in registration
// order (at most 1000); the dispatch table is rebuilt at the first input after
// the current mode changed, and a later binding of a slot wins over an
// earlier one. Handlers are std::function, so screens bind plain functions
// and mode objects bind lambdas that carry the object.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

// A binding that applies in every game mode.
constexpr int ALL_MODES = -2;

enum binding_kind_t {
    BINDING_FIXED = 0,         // the slots given at registration
    BINDING_CONFIGURABLE = 1,  // the slots read when the table is built
    BINDING_DEFAULT = 2        // every slot not bound otherwise
};

template <class Handler, std::size_t NumSlots>
class mode_bindings {
public:
    // Lists the slots a binding covers, read when the table is built.
    using slots_func = std::function<std::vector<int>()>;

    // Appends a binding; false when the table is full.
    bool add(int mode, binding_kind_t kind, slots_func slots, Handler handler)
    {
        if (entries_.size() >= k_max_entries) return false;
        entries_.push_back({mode, kind, std::move(slots), std::move(handler)});
        return true;
    }

    // The handler bound to slot in mode (rebuilding the table for a new mode), or null.
    const Handler* find(int slot, int mode)
    {
        if (!built_ || built_for_ != mode) build(mode);
        if (slot < 0 || static_cast<std::size_t>(slot) >= NumSlots) return nullptr;
        int e = table_[static_cast<std::size_t>(slot)];
        return e < 0 ? nullptr : &entries_[static_cast<std::size_t>(e)].handler;
    }

    // Forgets every binding.
    void clear()
    {
        entries_.clear();
        built_ = false;
    }

private:
    static constexpr std::size_t k_max_entries = 1000;
    struct entry {
        int mode;
        binding_kind_t kind;
        slots_func slots;
        Handler handler;
    };

    void build(int mode)
    {
        table_.fill(-1);
        auto applies = [mode](const entry& e) { return e.mode == mode || e.mode == ALL_MODES; };
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].kind == BINDING_DEFAULT && applies(entries_[i])) table_.fill(static_cast<int>(i));
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const entry& e = entries_[i];
            if (e.kind == BINDING_DEFAULT || !applies(e) || !e.slots) continue;
            for (int s : e.slots())
                if (s >= 0 && static_cast<std::size_t>(s) < NumSlots) table_[static_cast<std::size_t>(s)] = int(i);
        }
        built_for_ = mode;
        built_ = true;
    }

    std::vector<entry> entries_;
    std::array<int, NumSlots> table_{};
    int built_for_ = -1;
    bool built_ = false;
};
