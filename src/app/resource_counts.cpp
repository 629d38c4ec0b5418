/*
 * Reports three leak figures, read fresh at each call: VmRSS from /proc/self/status, the entries
 * of /proc/self/fd, and the objects below the script hierarchy's root. An unreadable proc file
 * gives -1.
 */
#include "app/resource_counts.h"

#include "core/file_util.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"

#include <cstdio>

namespace {

// Counts each child once, then adds the count below any child that is itself a container; the
// container passed in is not counted.
long count_below(const s_container* container)
{
    long n = 0;
    for (s_object* child : s_container_get_children(container)) {
        ++n;
        if (auto* inner = dynamic_cast<const s_container*>(child)) n += count_below(inner);
    }
    return n;
}

} // namespace

long resident_memory_kb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

long open_file_descriptors()
{
    auto names = get_dir_file_list("/proc/self/fd");
    return names ? long(names->size()) : -1;
}

long count_hierarchy_objects()
{
    const s_container* root = s_script_get_root();
    return root ? count_below(root) : 0;
}
