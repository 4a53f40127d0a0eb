// Surfaces of revolution for the needle: a profile (a polyline of radius and height points)
// turned about the y axis in 40 steps, as a triangle mesh with one unit normal per vertex and
// 16-bit indices, stored as vertex, normal and index data objects under the OpenGL store's
// GLContext and referenced from a GLDrawElements.
#pragma once

#include "vorlund/MSimpleVector.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include <cstdint>

// One point of a profile: the distance from the y axis (0: on the axis) and the height.
struct ProfilePoint {
    float r;
    float y;
};

// The rings of a mesh; ring i is the profile turned by i × 2π ÷ 40 from the x axis towards z.
inline constexpr uint32_t revolutionRings = 40;
// The most profile points whose vertices 16-bit indices still reach.
inline constexpr uint32_t maximumProfilePoints = 65536 / revolutionRings;

// Puts the vertices, normals and indices (in that order, each in its own commit) under the
// device's GLContext and makes `mesh` a GLDrawElements with class defaults that draws them as
// triangles with front faces culled. The mesh itself is not put: the caller sets its parent and
// colour and puts it. Seen from its normals' side every triangle runs counter-clockwise.
//
// Throws MetaStoreException (0x40000023) before touching the store for a profile that has no
// defined surface or does not fit 16-bit indices: fewer than two points, two equal consecutive
// points, more than maximumProfilePoints points. The store's errors propagate; data objects
// already put stay.
void buildRevolutionMesh(vorlund::opengl::GLDrawElements &mesh,
                         vorlund::opengl::OpenGLDevice &device,
                         const vorlund::MSimpleVector<ProfilePoint> &profile);
