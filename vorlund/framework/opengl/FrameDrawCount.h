// How many draws the renderer makes for one frame of every window in a store: the bound that
// keeps a scene's drawing in proportion to the file it came from. A proxy draws its target in its
// own place, so a few kilobytes of containers whose proxies point at the container before them
// ask for a number of draws that doubles with each container: the count follows every proxy
// with its repeats, as the renderer will.
//
// The count walks the scene the way OpenGLDevice draws it (windows, viewports, views, components,
// proxies, generated textures drawn for the primitives that show them) and keeps, per object and
// nesting, what it has already counted, so that counting a scene costs time in proportion to its
// objects even where it draws them billions of times. Where the renderer's own rules depend on
// the way an object was reached (a proxy whose target is already being drawn draws nothing), what
// an object draws is kept only when that way did not matter; elsewhere it is counted again, which
// costs no more than the draws it counts, and counting stops as soon as the count passes its limit.
#pragma once

#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace vorlund {
class MetaObject;
class MetaObjectStore;
class Transaction;
} // namespace vorlund

namespace vorlund::opengl {

class FrameDrawCount {
public:
    // The draws of one frame of every GLWindow the store holds, as seen through the transaction
    // (which may be empty): one for each window, viewport, view, component and generated texture
    // drawn and one for each character of a text; limit + 1 as soon as the count passes the
    // limit. An upper bound of what the renderer does: colours that hide a component, windows
    // without size and targets outside the renderer's tree are counted as drawn.
    static int64_t count(MetaObjectStore &store,
                         const MSimpleSharedPointer<Transaction> &transaction, int64_t limit);

private:
    FrameDrawCount(MetaObjectStore &store, const MSimpleSharedPointer<Transaction> &transaction,
                   int64_t limit);

    // How an object is drawn where the walk meets it: as a component (the renderer's
    // drawComponent, at its nesting), as a viewport, as a window, or as a generated texture
    // drawn for a primitive.
    enum class Role : uint8_t { component, viewport, window, generatedTexture };

    struct Node {
        MSimpleSharedPointer<MetaObject> object;
        bool linked = false;
        // Filled when the node is first drawn: its children in the store, and a proxy's target or
        // the generated texture a primitive shows (-1: none).
        std::vector<int32_t> children;
        int32_t target = -1;
        // Where the node stands on the path being drawn (the walk's depth) as a component and as
        // a generated texture: the renderer keeps the two paths apart. -1 when not on it.
        int32_t onComponentPath = -1;
        int32_t onTexturePath = -1;
    };

    int32_t nodeOf(const MSimpleSharedPointer<MetaObject> &object);
    int32_t nodeOf(const Reference &reference);
    void link(int32_t node);
    // Adds what drawing the node in that role draws, from what is known of it when it can.
    void draw(int32_t node, Role role, int32_t nesting, int32_t textureDepth);
    // The same, drawn again.
    void drawOnce(int32_t node, Role role, int32_t nesting, int32_t textureDepth);
    // A proxy's target or a primitive's generated texture (-1: none), unless the path being
    // drawn holds it already.
    void drawUnlessOnPath(int32_t node, Role role, int32_t nesting, int32_t textureDepth);
    void add(int64_t draws);

    MetaObjectStore &_store;
    const MSimpleSharedPointer<Transaction> &_transaction;
    const int64_t _limit;
    int64_t _draws = 0;
    // A deque: nodes found while others are being drawn leave those where they are.
    std::deque<Node> _nodes;
    MSimpleHashtable<Reference, int32_t> _nodeOfReference;
    // What a node draws in a role at a nesting and texture depth, for every node whose draws did
    // not depend on the path it was reached by.
    std::unordered_map<uint64_t, int64_t> _known;
    int32_t _depth = 0;
    // The outermost place on the path that a proxy or generated texture found already being
    // drawn, since the node being counted began.
    int32_t _outermostCut = 0;
};

} // namespace vorlund::opengl
