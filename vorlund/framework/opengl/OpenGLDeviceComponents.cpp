// Component drawing: transforms, containers, proxies, texts and the two primitive kinds with their
// texture, colour (premultiplied by the effective alpha), blend function, client arrays and
// culling, nine-patch vertices; and the data bytes they draw from.
//
// A skin is a file: every array is checked against what a draw call reads from it, and an array
// that is too short counts as absent, so GL never reads past one.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/framework/opengl/ByteOrder.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLData.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/GLProxyComponent.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vorlund::opengl {

namespace {

namespace gl = GLDrawModelVocabulary;

constexpr float perLevel = 1.0f / 255.0f;
constexpr int32_t bytesPerVertex = 3 * sizeof(GLfloat);
constexpr int32_t bytesPerNormal = 3 * sizeof(GLfloat);
constexpr int32_t bytesPerColour = 4 * sizeof(GLfloat);
constexpr int32_t bytesPerTexCoord = 2 * sizeof(GLfloat);
// A nine-patch quad is a 4 x 4 grid.
constexpr int32_t ninePatchSide = 4;
constexpr int32_t ninePatchVertexCount = ninePatchSide * ninePatchSide;

// Whether an array holds `count` elements of `size` bytes.
bool holds(const MBytesCRef &bytes, int64_t count, int32_t size) {
    return count >= 0 && static_cast<int64_t>(bytes->size()) >= count * size;
}

// Line width and point size for the primitive types that use them.
void setLineWidthOrPointSize(const GLPrimitive &primitive) {
    if (primitive.primitiveType >= GL_LINES && primitive.primitiveType <= GL_LINE_STRIP) {
        glLineWidth(primitive.lineWidth);
    } else if (primitive.primitiveType == GL_POINTS) {
        glPointSize(primitive.pointSize);
    }
}

} // namespace

MBytesCRef OpenGLDevice::getDataBytes(const Reference &reference) {
    if (!reference.isObject() || !_store) {
        return MBytesCRef();
    }
    MThreadMutexLock lock(_dataBytesMutex);
    if (const MBytesCRef *cached = _dataBytes.findValue(reference)) {
        return *cached;
    }
    const MetaObjectStore::ObjectHandle object = _store->get(reference);
    auto *data = dynamic_cast<GLData *>(object.get());
    if (!data) {
        return MBytesCRef();
    }
    if (data->littleEndian != _capabilities.hostLittleEndian) {
        data->data = swappedSamples(data->data, data->sampleSize);
        data->littleEndian = _capabilities.hostLittleEndian;
        _store->put(object);
    }
    _dataBytes[reference] = data->data;
    return data->data;
}

void OpenGLDevice::drawComponent(const MSimpleSharedPointer<MApplicationContext> &context,
                                 OpenGLDeviceContextMetaData &metaData,
                                 const MetaStoreStruct::NodeHandle &componentNode, float alpha,
                                 int32_t nesting) {
    if (nesting >= maximumNesting) {
        return; // an absurdly deep scene
    }
    std::unique_lock<MThreadMutex> lock(componentNode->mutex);
    // The components being drawn, from the view down to this one: a proxy whose target is among
    // them would draw it inside itself for ever, and take their locks in the opposite order.
    _drawPath.push_back(componentNode.get());
    const struct PathGuard {
        std::vector<const MetaStoreStructNode *> &path;
        ~PathGuard() { path.pop_back(); }
    } pathGuard{_drawPath};
    const MSimpleSharedPointer<MetaObject> object = componentNode->object;
    const auto *component = dynamic_cast<const GLComponent *>(object.get());
    if (!component) {
        return;
    }
    const float opacity = alpha * (static_cast<float>(component->color & 0xff) * perLevel);
    if (opacity <= 0.0f) {
        return; // hides the component and everything under it
    }
    if (component->tx != 0.0f || component->ty != 0.0f || component->tz != 0.0f) {
        glTranslatef(component->tx, component->ty, component->tz);
    }
    if (component->rotation != 0.0f) {
        glRotatef(component->rotation, component->rotAxisX, component->rotAxisY,
                  component->rotAxisZ);
    }
    if (component->sx != 1.0f || component->sy != 1.0f || component->sz != 1.0f) {
        glScalef(component->sx, component->sy, component->sz);
    }
    if (component->matrix->size() == 16 * sizeof(GLfloat)) {
        GLfloat matrix[16];
        std::copy_n(component->matrix->data(), sizeof(matrix), reinterpret_cast<char *>(matrix));
        glMultMatrixf(matrix);
    }

    const Reference &type = object->getReference();
    if (type.sameType(gl::GLContainer::type)) {
        const MetaStoreStructNode::Children children = componentNode->children;
        for (const MetaStoreStruct::NodeHandle &child : *children) {
            glPushMatrix();
            drawComponent(context, metaData, child, opacity, nesting + 1);
            glPopMatrix();
        }
    } else if (type.sameType(gl::GLProxyComponent::type)) {
        const auto *proxy = dynamic_cast<const GLProxyComponent *>(component);
        const MetaStoreStruct::NodeHandle target = proxy && _storeStruct
                                                       ? _storeStruct->getNode(proxy->proxy)
                                                       : MetaStoreStruct::NodeHandle();
        if (target &&
            std::find(_drawPath.begin(), _drawPath.end(), target.get()) == _drawPath.end()) {
            // The proxy's transforms are applied; without its lock held, two proxies that show
            // each other never take their locks in opposite orders.
            lock.unlock();
            drawComponent(context, metaData, target, opacity, nesting + 1);
        }
    } else if (type.sameType(gl::GLText::type)) {
        if (const auto *text = dynamic_cast<const GLText *>(component)) {
            drawText(context, metaData, *text, opacity);
        }
    } else if (type.sameType(gl::GLDrawArrays::type)) {
        const auto *arrays = dynamic_cast<const GLDrawArrays *>(component);
        if (arrays && arrays->first >= 0 && arrays->count > 0 &&
            applyPrimitiveState(context, metaData, *arrays, opacity,
                                arrays->first + arrays->count)) {
            setLineWidthOrPointSize(*arrays);
            glDrawArrays(static_cast<GLenum>(arrays->primitiveType), arrays->first, arrays->count);
        }
    } else if (type.sameType(gl::GLDrawElements::type)) {
        const auto *elements = dynamic_cast<const GLDrawElements *>(component);
        const MBytesCRef indices = elements ? getDataBytes(elements->indices) : MBytesCRef();
        if (!elements || elements->count <= 0 ||
            !holds(indices, elements->count, sizeof(GLushort))) {
            return;
        }
        const auto *first = reinterpret_cast<const GLushort *>(indices->data());
        const int32_t vertexCount = *std::max_element(first, first + elements->count) + 1;
        if (applyPrimitiveState(context, metaData, *elements, opacity, vertexCount)) {
            setLineWidthOrPointSize(*elements);
            glDrawElements(static_cast<GLenum>(elements->primitiveType), elements->count,
                           GL_UNSIGNED_SHORT, first);
        }
    }
}

void OpenGLDevice::applyColorAndBlend(OpenGLDeviceContextMetaData &metaData,
                                      const GLComponent &component, float alpha, bool drawsOpaque) {
    // The component's own alpha counts twice: in the opacity passed down and here.
    const float effective = alpha / 255.0f * static_cast<float>(component.color & 0xff);
    const auto alphaByte = static_cast<int64_t>(effective * 255.0f);
    const int64_t colorKey = (component.color & 0xffffff00) | (alphaByte & 0xff);
    if (colorKey != metaData._glCurrentColorState) {
        auto channel = [&](int shift) {
            return static_cast<float>((component.color >> shift) & 0xff) * effective / 255.0f;
        };
        glColor4f(channel(24), channel(16), channel(8), effective);
        // The colours are premultiplied, so the highlights are too: a fading component must not
        // keep its full white sheen (at alpha 0 it would still show as a pale ghost).
        const GLfloat specular[] = {effective, effective, effective, effective};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        metaData._glCurrentColorState = colorKey;
    }

    if (component.blendFunc != metaData._glCurrentBlendFunc) {
        if (component.blendFunc == 0) {
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            metaData._glCurrentBlendFunc = 0;
        } else if (component.blendFunc == 1) {
            glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
            metaData._glCurrentBlendFunc = 1;
        }
    }

    // With source alpha 1, (1, 1 - source alpha) keeps the source alone; the other function
    // would keep the destination, so it blends whatever the alpha.
    const bool blending = !(drawsOpaque && effective >= 1.0f && component.blendFunc == 0);
    if (blending != metaData._glCurrentBlending) {
        blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        metaData._glCurrentBlending = blending;
    }
}

bool OpenGLDevice::applyPrimitiveState(const MSimpleSharedPointer<MApplicationContext> &context,
                                       OpenGLDeviceContextMetaData &metaData,
                                       const GLPrimitive &primitive, float alpha,
                                       int32_t vertexCount) {
    unsigned int name = noTextureName;
    const MBytesCRef texCoords = getPrimitiveTexture(context, metaData, name, primitive);
    bool textured = name != noTextureName && texCoords->size() > 0 &&
                    holds(texCoords, vertexCount, bytesPerTexCoord);
    if (textured) {
        glBindTexture(GL_TEXTURE_2D, name);
        const void *coordinates = texCoords->data();
        if (primitive.ttx != 0.0f || primitive.tty != 0.0f || primitive.tsx != 1.0f ||
            primitive.tsy != 1.0f) {
            // Every pair the draw call reads is moved, up to the last vertex it draws.
            auto *moved = static_cast<GLfloat *>(
                metaData.texcoordBuffer.getBuffer(vertexCount * bytesPerTexCoord));
            for (int32_t pair = 0; moved && pair < vertexCount; ++pair) {
                GLfloat uv[2];
                std::memcpy(uv, texCoords->data() + pair * bytesPerTexCoord, sizeof(uv));
                moved[2 * pair] = primitive.ttx + primitive.tsx * uv[0];
                moved[2 * pair + 1] = primitive.tty + primitive.tsy * uv[1];
            }
            coordinates = moved;
            textured = moved != nullptr;
        }
        glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    }
    setEnableState(metaData, OpenGLDeviceContextMetaData::textureBit, textured);

    const MBytesCRef colours = getDataBytes(primitive.colors);
    const bool hasColours = holds(colours, vertexCount, bytesPerColour) && colours->size() > 0;
    const bool opaqueTexture =
        textured && metaData.opaqueTextures.findValue(primitive.texture) != nullptr;
    applyColorAndBlend(metaData, primitive, alpha, opaqueTexture && !hasColours);

    const MBytesCRef vertices = getDataBytes(primitive.vertices);
    bool hasVertices = holds(vertices, vertexCount, bytesPerVertex) && vertices->size() > 0;
    if (hasVertices) {
        glVertexPointer(3, GL_FLOAT, 0, vertices->data());
    } else if (vertices->empty() && primitive.vertices.instanceId == ninePatchVertices) {
        hasVertices = textured && vertexCount <= ninePatchVertexCount &&
                      setNinePatchVertices(metaData, primitive, texCoords);
    }
    setEnableState(metaData, OpenGLDeviceContextMetaData::vertexArrayBit, hasVertices);

    const MBytesCRef normals = getDataBytes(primitive.normals);
    const bool hasNormals = holds(normals, vertexCount, bytesPerNormal) && normals->size() > 0;
    if (hasNormals) {
        glNormalPointer(GL_FLOAT, 0, normals->data());
    }
    setEnableState(metaData, OpenGLDeviceContextMetaData::normalArrayBit, hasNormals);

    if (hasColours) {
        glColorPointer(4, GL_FLOAT, 0, colours->data());
    }
    setEnableState(metaData, OpenGLDeviceContextMetaData::colorArrayBit, hasColours);

    const bool cull = primitive.cullFace == 1 || primitive.cullFace == 2;
    setEnableState(metaData, OpenGLDeviceContextMetaData::cullFaceBit, cull);
    if (cull) {
        glCullFace(primitive.cullFace == 1 ? GL_BACK : GL_FRONT);
        glFrontFace(GL_CCW);
    }
    return hasVertices;
}

bool OpenGLDevice::setNinePatchVertices(OpenGLDeviceContextMetaData &metaData,
                                        const GLPrimitive &primitive, const MBytesCRef &texCoords) {
    // The insets of the grid in texture space: the u of the second pair, the v of the fifth.
    constexpr size_t insetU = 2, insetV = 9;
    const MetaStoreStruct::NodeHandle textureNode =
        _storeStruct ? _storeStruct->getNode(primitive.texture) : MetaStoreStruct::NodeHandle();
    auto *grid = static_cast<GLfloat *>(
        metaData.vertexBuffer.getBuffer(ninePatchVertexCount * bytesPerVertex));
    if (!textureNode || !grid || texCoords->size() < (insetV + 1) * sizeof(GLfloat)) {
        return false;
    }
    GLfloat du = 0.0f, dv = 0.0f;
    std::memcpy(&du, texCoords->data() + insetU * sizeof(GLfloat), sizeof(du));
    std::memcpy(&dv, texCoords->data() + insetV * sizeof(GLfloat), sizeof(dv));
    MThreadMutexLock lock(textureNode->mutex);
    const auto *texture = dynamic_cast<const GLTexture *>(textureNode->object.get());
    if (!texture) {
        return false;
    }
    // The border keeps its size in texture pixels whatever the component's scale. Insets are
    // counted in the GL texture, which is larger than the image when it was padded.
    const TextureSize size =
        glTextureSize(texture->width, texture->height, *texture, _capabilities);
    const float h =
        0.5f - du * static_cast<float>(size.width) / primitive.sx / metaData.viewportScaleFactor.x;
    const float i =
        0.5f - dv * static_cast<float>(size.height) / primitive.sy / metaData.viewportScaleFactor.y;
    const GLfloat xs[ninePatchSide] = {-0.5f, -h, h, 0.5f};
    const GLfloat ys[ninePatchSide] = {-0.5f, -i, i, 0.5f};
    for (int32_t row = 0; row < ninePatchSide; ++row) {
        for (int32_t column = 0; column < ninePatchSide; ++column) {
            GLfloat *vertex = grid + 3 * (row * ninePatchSide + column);
            vertex[0] = xs[column];
            vertex[1] = ys[row];
            vertex[2] = 0.0f;
        }
    }
    glVertexPointer(3, GL_FLOAT, 0, grid);
    return true;
}

} // namespace vorlund::opengl
