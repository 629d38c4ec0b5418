// What a long run must not pile up, counted from the process itself: its
// resident memory, its open file descriptors and the objects of the object
// hierarchy. The game's test command "zv_test resources" and the soak tests
// read the same figures, so a leak shows the same way in both.
#pragma once

// The resident memory in kB (VmRSS of /proc/self/status), or -1 when it cannot be read.
long resident_memory_kb();
// The open file descriptors (entries of /proc/self/fd).
long open_file_descriptors();
// The objects below the hierarchy's root, counted with all their children.
long count_hierarchy_objects();
