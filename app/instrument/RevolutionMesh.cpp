// The rings, normals and triangles of a surface of revolution.
#include "app/instrument/RevolutionMesh.h"

#include "vorlund/MBytesCRef.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/GLIndices.h"
#include "vorlund/framework/opengl/GLNormals.h"
#include "vorlund/framework/opengl/GLVertices.h"
#include "vorlund/metaobject/MetaObjectStore.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

constexpr const char *meshSource = "app/instrument/RevolutionMesh";
constexpr int32_t triangles = 4;
constexpr int32_t cullFrontFaces = 2;

// Runs before the mesh or store is touched, so a rejected profile leaves both as they were. Equal
// consecutive points would make a zero-length segment and a division by zero in profileNormal.
// Equal points that are not neighbours pass.
void refuseUnusable(const MSimpleVector<ProfilePoint> &profile) {
    const uint32_t count = profile.size();
    bool usable = count >= 2 && count <= maximumProfilePoints;
    // The loop stops at the first equal pair, because usable is part of its condition.
    for (uint32_t k = 1; usable && k < count; ++k) {
        usable = profile[k].r != profile[k - 1].r || profile[k].y != profile[k - 1].y;
    }
    if (!usable) {
        throw MetaStoreException(MetaStoreException::notFoundOrMalformed, meshSource, __LINE__);
    }
}

// The outward direction of profile point k in the profile plane: the sum of the quarter turns
// clockwise of each adjoining segment's unit direction (single precision), not yet normalised.
ProfilePoint profileNormal(const MSimpleVector<ProfilePoint> &profile, uint32_t k) {
    // An end point has one adjoining segment and an inner point has two. For the profile (0.1,
    // -0.5), (0.1, 0.5), dr is 0 and dy is 1, so both points get (1, 0), pointing straight out
    // from the axis.
    ProfilePoint normal{0.0f, 0.0f};
    const auto addSegment = [&](const ProfilePoint &from, const ProfilePoint &to) {
        const float dr = to.r - from.r;
        const float dy = to.y - from.y;
        const float length = std::sqrt(dr * dr + dy * dy);
        normal.r += dy / length;
        normal.y += -dr / length;
    };
    if (k > 0) {
        addSegment(profile[k - 1], profile[k]);
    }
    if (k + 1 < profile.size()) {
        addSegment(profile[k], profile[k + 1]);
    }
    return normal;
}

// The array's bytes as a new payload.
template <class Array> MBytesCRef bytesOf(const Array &values) {
    const char *first = reinterpret_cast<const char *>(values.data());
    return MBytesCRef(first, values.size() * sizeof(values[0]));
}

// Puts a data object of class Data with the bytes under the context; returns its Reference.
template <class Data>
Reference putData(MetaObjectStore &store, const Reference &context, const MBytesCRef &bytes,
                  bool littleEndian) {
    // Each call is one put, so a failure in a later call leaves the earlier data objects in the
    // store.
    Data data(context, 0);
    data.data = bytes;
    data.littleEndian = littleEndian;
    store.put(data);
    return data.getReference();
}

} // namespace

void buildRevolutionMesh(GLDrawElements &mesh, OpenGLDevice &device,
                         const MSimpleVector<ProfilePoint> &profile) {
    refuseUnusable(profile);
    // The mesh is reset to class defaults only after the profile has been accepted.
    mesh.assign(GLDrawElements());
    const Reference context = device.getContextReference();
    const MSimpleSharedPointer<MetaObjectStore> store = device.getStore();
    mesh.primitiveType = triangles;

    const uint32_t n = profile.size();
    // At the largest profile, 1638 points, there are 65520 vertices, so the highest index, 65519,
    // fits in 16 bits.
    const uint32_t vertexCount = revolutionRings * n;
    // Allocated once, at their final size.
    std::vector<float> vertices(3 * size_t(vertexCount));
    std::vector<float> normals(3 * size_t(vertexCount));
    float *vertex = vertices.data();
    float *normal = normals.data();
    for (uint32_t ring = 0; ring < revolutionRings; ++ring) {
        // Ring 10 has theta π/2, so cs is about 0 and sn is 1, and a point (r, y) lands at (about
        // 0, y, r).
        const double theta = ring * 2.0 * std::numbers::pi / revolutionRings;
        const double cs = std::cos(theta);
        const double sn = std::sin(theta);
        for (uint32_t k = 0; k < n; ++k) {
            const ProfilePoint &point = profile[k];
            *vertex++ = float(cs * point.r);
            *vertex++ = point.y;
            *vertex++ = float(sn * point.r);
            // The normal is made unit in the profile plane, then turned with the same cs and sn as
            // the vertex, so it stays unit length.
            const ProfilePoint outward = profileNormal(profile, k);
            const float length = std::sqrt(outward.r * outward.r + outward.y * outward.y);
            *normal++ = float(cs * outward.r / length);
            *normal++ = outward.y / length;
            *normal++ = float(sn * outward.r / length);
        }
    }
    assert(vertex == vertices.data() + vertices.size());

    // Positions compare as their stored bytes: an axis vertex is +0 or -0 by the signs of cs and
    // sn, so where those change the collapsed triangle counts as real and stays.
    const auto samePosition = [&](uint32_t a, uint32_t b) {
        return std::memcmp(&vertices[3 * a], &vertices[3 * b], 3 * sizeof(float)) == 0;
    };
    MSimpleVector<uint16_t> indices;
    const auto addRing = [&](uint32_t previous, uint32_t current) {
        // Each pair of neighbouring profile points spans a quad between the two rings, split into
        // two triangles.
        for (uint32_t j = 0; j + 1 < n; ++j) {
            const uint32_t y = previous * n + j;
            const uint32_t z = current * n + j;
            // A profile point on the axis has the same position in both rings, so the triangle
            // that would meet there has no area and is dropped.
            if (!samePosition(y, z)) {
                indices.append(uint16_t(y));
                indices.append(uint16_t(y + 1));
                indices.append(uint16_t(z));
            }
            if (!samePosition(y + 1, z + 1)) {
                indices.append(uint16_t(z));
                indices.append(uint16_t(y + 1));
                indices.append(uint16_t(z + 1));
            }
        }
    };
    for (uint32_t ring = 1; ring < revolutionRings; ++ring) {
        addRing(ring - 1, ring);
    }
    // Joins the last ring back to ring 0 to close the surface.
    addRing(revolutionRings - 1, 0);

    const bool littleEndian = device.getCapabilities().hostLittleEndian;
    mesh.vertices = putData<GLVertices>(*store, context, bytesOf(vertices), littleEndian);
    mesh.normals = putData<GLNormals>(*store, context, bytesOf(normals), littleEndian);
    mesh.indices = putData<GLIndices>(*store, context, bytesOf(indices), littleEndian);
    mesh.cullFace = cullFrontFaces;
    // Three indices per triangle: the two-point shaft profile gives 40 × 2 triangles, which is 240
    // indices.
    mesh.count = int32_t(indices.size());
}
