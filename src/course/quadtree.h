// The terrain level-of-detail quadtree.
//
// Stand-in declarations: the quadtree module replaces this header (same names
// and signatures) when it lands; until then course_render_standin.cpp defines them.
#pragma once

class s_heightmap;

// Re-triangulates the terrain for the current view's eye point.
void s_heightmap_update_quadtree(s_heightmap* hm);
