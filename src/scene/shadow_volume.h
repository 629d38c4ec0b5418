// Stencil shadow volumes of mesh models, as geometry: which faces a
// directional light reaches, the silhouette swept away from the light, and
// the caps that close the volume at both ends.
//
// Everything here works in the model's own space on a model_mesh and needs
// no OpenGL; s_shadow_cache compiles the results into display lists. The
// extrusion vector e points away from the light and is as long as the shadow.
// A face counts as lit when n·e ≤ 1e-6 (so a face edge-on to the light is
// lit), n being its unnormalised plane normal.
#pragma once

#include "math/alglib.h"
#include "scene/model_reader.h"

#include <cstdint>
#include <functional>
#include <vector>

// The extrusion in model space for a node placed by world: the unit direction
// towards the light (world space) carried into the model's space, scaled by
// -length; false for a singular world matrix, a zero light or a non-positive
// length (no volume can be drawn then).
bool shadow_extrusion(const matrix& world, vector towards_light, float length, vector* e);

// One lit flag per face of mesh for extrusion e.
std::vector<char> shadow_lit_faces(const model_mesh& mesh, vector e);

// The silhouette quads: for every lit face and edge j (vertex j to j+1 by
// vertex number) whose neighbour is missing or unlit, four points
// P(j+1), P(j), P(j+1)+e, P(j)+e (a triangle strip; the winding decides
// which stencil pass counts the quad).
std::vector<point> shadow_silhouette_quads(const model_mesh& mesh, const std::vector<char>& lit, vector e);

// The combined indices (into mesh.gl_positions) of the lit faces, three a face: the near cap.
std::vector<std::uint16_t> shadow_cap_indices(const model_mesh& mesh, const std::vector<char>& lit);

// Ground height at (x, z); false where there is no ground.
using shadow_ground_height = std::function<bool(float x, float z, float* height)>;

// How far the volume of the model-space box under world must reach along the
// unit world direction away from the light so that every corner's sweep has
// gone below the ground (plus a margin for the drawn terrain's coarser
// triangles), at most max_length. A volume cut there casts the same shadow at
// a fraction of the fill cost of one of full length.
float shadow_reach(const matrix& world, point box_min, point box_max, vector away_from_light, float max_length,
                   const shadow_ground_height& ground);
