// The count of a frame's draws, walking the scene by the renderer's rules
// (OpenGLDeviceDrawing.cpp, OpenGLDeviceComponents.cpp, OpenGLDeviceTextures.cpp).
#include "vorlund/framework/opengl/FrameDrawCount.h"

#include "vorlund/ValueConstants.h"
#include "vorlund/framework/opengl/GLComponent.h"
#include "vorlund/framework/opengl/GLPrimitive.h"
#include "vorlund/framework/opengl/GLProxyComponent.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MetaObject.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vorlund::opengl {

namespace {

namespace gl = GLDrawModelVocabulary;

constexpr int32_t nowhere = std::numeric_limits<int32_t>::max();

bool hasClass(const MetaObject &object, const Reference &type) {
    return object.getReference().sameType(type);
}

// A node's place on the path, kept while it is drawn and given back after.
struct PathMark {
    PathMark(int32_t &mark, int32_t depth) : mark(mark), previous(std::exchange(mark, depth)) {}
    ~PathMark() { mark = previous; }
    PathMark(const PathMark &) = delete;
    PathMark &operator=(const PathMark &) = delete;
    int32_t &mark;
    const int32_t previous;
};

} // namespace

FrameDrawCount::FrameDrawCount(MetaObjectStore &store,
                               const MSimpleSharedPointer<Transaction> &transaction, int64_t limit)
    : _store(store), _transaction(transaction), _limit(limit), _outermostCut(nowhere) {}

int64_t FrameDrawCount::count(MetaObjectStore &store,
                              const MSimpleSharedPointer<Transaction> &transaction, int64_t limit) {
    FrameDrawCount counter(store, transaction, limit);
    const MetaObjectList windows = store.query(transaction, Reference(), gl::GLWindow::type, false,
                                               constants::matchAllCriterion, 0, -1, MStringCRef());
    for (const MSimpleSharedPointer<MetaObject> &window : *windows) {
        counter.draw(counter.nodeOf(window), Role::window, 0, 0);
    }
    return std::min(counter._draws, limit + 1);
}

int32_t FrameDrawCount::nodeOf(const MSimpleSharedPointer<MetaObject> &object) {
    const Reference reference = object->getReference();
    if (const int32_t *known = _nodeOfReference.findValue(reference)) {
        return *known;
    }
    const auto node = static_cast<int32_t>(_nodes.size());
    _nodes.emplace_back();
    _nodes.back().object = object;
    _nodeOfReference[reference] = node;
    return node;
}

int32_t FrameDrawCount::nodeOf(const Reference &reference) {
    if (!reference.isObject()) {
        return -1;
    }
    if (const int32_t *known = _nodeOfReference.findValue(reference)) {
        return *known;
    }
    const MSimpleSharedPointer<MetaObject> object = _store.get(_transaction, reference);
    return object ? nodeOf(object) : -1;
}

void FrameDrawCount::link(int32_t node) {
    if (_nodes[node].linked) {
        return;
    }
    _nodes[node].linked = true;
    const MSimpleSharedPointer<MetaObject> object = _nodes[node].object;
    const Reference reference = object->getReference();
    std::vector<int32_t> children;
    const auto childClasses = _store.getMetaModel()->getChildClasses(reference);
    for (const Reference &childClass : *childClasses) {
        const MetaObjectList objects =
            _store.query(_transaction, reference, childClass, false, constants::matchAllCriterion,
                         0, -1, MStringCRef());
        for (const MSimpleSharedPointer<MetaObject> &child : *objects) {
            children.push_back(nodeOf(child));
        }
    }
    int32_t target = -1;
    if (reference.sameType(gl::GLProxyComponent::type)) {
        if (const auto *proxy = dynamic_cast<const GLProxyComponent *>(object.get())) {
            target = nodeOf(proxy->proxy);
        }
    } else if (reference.sameType(gl::GLDrawArrays::type) ||
               reference.sameType(gl::GLDrawElements::type)) {
        const auto *primitive = dynamic_cast<const GLPrimitive *>(object.get());
        const int32_t texture = primitive ? nodeOf(primitive->texture) : -1;
        if (texture >= 0 && hasClass(*_nodes[texture].object, gl::GLGenTexture::type)) {
            target = texture;
        }
    }
    _nodes[node].children = std::move(children);
    _nodes[node].target = target;
}

void FrameDrawCount::add(int64_t draws) {
    _draws += draws;
}

// Nothing is counted for a node of -1, once the count has passed the limit, or past the renderer's
// nesting bound: component nesting for components and texture depth for generated textures.
void FrameDrawCount::draw(int32_t node, Role role, int32_t nesting, int32_t textureDepth) {
    constexpr int32_t deepest = OpenGLDevice::maximumNesting;
    if (node < 0 || _draws > _limit || (role == Role::component && nesting >= deepest) ||
        (role == Role::generatedTexture && textureDepth >= deepest)) {
        return;
    }
    // The lookup key packs the texture depth into the low 7 bits, the nesting into bits 7 to 13,
    // the role into bits 14 and 15 and the node above them. Two calls share an entry only when all
    // four match, given nesting and texture depth under 128.
    const uint64_t key = static_cast<uint64_t>(node) << 16 | static_cast<uint64_t>(role) << 14 |
                         static_cast<uint64_t>(nesting) << 7 | static_cast<uint64_t>(textureDepth);
    // A node already counted in this exact role, nesting and texture depth adds its stored total
    // without walking its subtree again.
    if (const auto known = _known.find(key); known != _known.end()) {
        add(known->second);
        return;
    }
    const int64_t before = _draws;
    const int32_t depth = ++_depth;
    // The cut is reset to nowhere so that it records only what this node's own subtree finds on
    // the path. The caller's cut is saved in outerCut and merged back afterwards.
    const int32_t outerCut = std::exchange(_outermostCut, nowhere);
    drawOnce(node, role, nesting, textureDepth);
    --_depth;
    // Kept only when nothing outside this node cut its drawing short: then it draws the same
    // wherever it is reached from, or less where more of the path is drawn already.
    if (_draws <= _limit && _outermostCut >= depth) {
        _known.emplace(key, _draws - before);
    }
    // The smaller of the two cuts passes upward, so every enclosing node learns of a cut that
    // reached above it.
    _outermostCut = std::min(outerCut, _outermostCut);
}

// link runs first so that children and target are filled in. add(1) counts this node itself before
// any of its children.
void FrameDrawCount::drawOnce(int32_t node, Role role, int32_t nesting, int32_t textureDepth) {
    link(node);
    add(1);
    const MSimpleSharedPointer<MetaObject> object = _nodes[node].object;
    const std::vector<int32_t> &children = _nodes[node].children;
    // The children of one class (none: all of them), each drawn in the role given.
    const auto drawChildrenOf = [&](const Reference *type, Role as, int32_t childNesting,
                                    int32_t childTextureDepth) {
        for (const int32_t child : children) {
            if (!type || hasClass(*_nodes[child].object, *type)) {
                draw(child, as, childNesting, childTextureDepth);
            }
        }
    };
    switch (role) {
    case Role::window:
        // Only a window's viewport children are drawn. Other children of a window add nothing.
        drawChildrenOf(&gl::GLViewport::type, Role::viewport, 0, textureDepth);
        return;
    case Role::viewport:
        // Its views, each drawing its components from nesting 0, then its nested viewports.
        for (const int32_t child : children) {
            // Each view counts one draw and is linked here directly rather than through draw. Its
            // children are drawn as components from nesting 0 whatever their class, and the view
            // itself is never stored in _known.
            if (hasClass(*_nodes[child].object, gl::GLView::type)) {
                link(child);
                add(1);
                for (const int32_t component : _nodes[child].children) {
                    draw(component, Role::component, 0, textureDepth);
                }
            }
        }
        drawChildrenOf(&gl::GLViewport::type, Role::viewport, 0, textureDepth);
        return;
    case Role::generatedTexture: {
        // The texture stays marked on the texture path while its viewports draw. One level of
        // texture depth is added for everything beneath it.
        const PathMark mark(_nodes[node].onTexturePath, _depth);
        drawChildrenOf(&gl::GLViewport::type, Role::viewport, 0, textureDepth + 1);
        return;
    }
    case Role::component:
        break;
    }
    // The mark holds until drawOnce returns. Every component drawn beneath this node therefore
    // sees it as on the component path.
    const PathMark mark(_nodes[node].onComponentPath, _depth);
    // An object that is not a GLComponent still counts the one draw added above, but nothing
    // beneath it.
    if (!dynamic_cast<const GLComponent *>(object.get())) {
        return;
    }
    if (hasClass(*object, gl::GLContainer::type)) {
        drawChildrenOf(nullptr, Role::component, nesting + 1, textureDepth);
    } else if (hasClass(*object, gl::GLProxyComponent::type)) {
        // A proxy whose target is being drawn draws nothing, as does a primitive whose
        // generated texture is being drawn into (they would show themselves inside themselves).
        drawUnlessOnPath(_nodes[node].target, Role::component, nesting + 1, textureDepth);
    } else if (hasClass(*object, gl::GLText::type)) {
        if (const auto *text = dynamic_cast<const GLText *>(object.get())) {
            // A text counts one further draw per character. Example: "abc" adds 3 on top of its
            // own 1.
            add(static_cast<int64_t>(text->text.length()));
        }
    } else {
        // Any other component is drawn as a primitive. Its generated texture, if link found one,
        // is drawn from nesting 0 at the current texture depth, which drawOnce then raises by one.
        drawUnlessOnPath(_nodes[node].target, Role::generatedTexture, 0, textureDepth);
    }
}

void FrameDrawCount::drawUnlessOnPath(int32_t node, Role role, int32_t nesting,
                                      int32_t textureDepth) {
    // A missing proxy target or texture draws nothing and records no cut.
    if (node < 0) {
        return;
    }
    // The role chooses which path to check, because a component and a generated texture are kept
    // on separate paths.
    const int32_t onPath =
        role == Role::component ? _nodes[node].onComponentPath : _nodes[node].onTexturePath;
    if (onPath >= 0) {
        // A target already on the path draws nothing. Its depth becomes the cut, which keeps the
        // totals of the nodes below it out of _known.
        _outermostCut = std::min(_outermostCut, onPath);
    } else {
        draw(node, role, nesting, textureDepth);
    }
}

} // namespace vorlund::opengl
