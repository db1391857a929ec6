// The scene walk's inner parts: the state inherited down the entity tree, the walker and the
// table of what the walk does with each geometry kind.
#pragma once

#include "LmGsScene.h"
#include "LmGsTessellate.h"

#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace LmGs {

/// The state inherited down the walk: colours and attributes of the enclosing entities.
struct Frame {
    KvGeMatrix3d matrix;
    uint32_t byBlockColor = 0;
    float opacity = 1.0f;
    float lineWidth = 1.0f;
    bool sectionable = true;
    bool sectionFilled = true;
    KvLmModelId model;
    KvLmSelectabilityDef selectability;
    std::vector<KvLmEntityId> entities;
    std::vector<KvLmGeometryDataId> geometries;
};

/// One geometry on its way to the sink.
struct Item {
    const KvLmGeometryDataId& gid;
    int32_t kind;
    const KvLmGeometryDataPtr& g; ///< its common interface, open
    const KvLmEntityPtr& entity;  ///< the entity that holds it
    const Frame& frame;
    const KvLmLayerDef& layer; ///< its own layer, else the entity's
    /// Resolved attributes and the geometry-to-world matrix (not set for nesting kinds).
    Attr attr;
    KvGeMatrix3d matrix;
    bool faces = false;        ///< the sink draws faces
    bool edges = false;        ///< the sink wants edges (always when it draws no faces)
    bool styleNoEdges = false; ///< a visual style draws no edges over these faces (option 7)
};

/// The visual style options that change how faces are drawn (KvLmVisualStyleOption), each read
/// from the entity's own style when that style sets it, else from the view's.
struct StyleFaceOptions {
    bool hasColorMode = false, hasColor = false, hasModifiers = false, hasOpacity = false,
         hasEdges = false;
    double colorMode = 0, color = 0, modifiers = 0, opacity = 1, edges = 1;
    static StyleFaceOptions of(const KvLmVisualStyleId& id);
    /// This style's options, with those it does not set taken from `under`.
    StyleFaceOptions over(const StyleFaceOptions& under) const;
    /// The factor these options give a face's opacity (1 when they leave it alone).
    float opacityFactor() const;
};

class Walker;

/// What the walk does with one geometry kind.
struct KindEntry {
    /// Draws (or walks into) the geometry; null for kinds with nothing to draw yet.
    void (*handler)(Walker& walker, Item& item) = nullptr;
    /// The entity colour part the kind takes its colour from (KvLm::kFaces, ...).
    int32_t part = KvLm::kPolylines;
    /// The kind holds entities (sub-entities, block references): its handler gets the item
    /// before any attribute is resolved and walks on.
    bool nesting = false;
    /// Reads whether the faces and edges of the geometry can be picked (null: both can).
    void (*selectable)(const KvLmGeometryDataId& gid, bool& faces, bool& edges) = nullptr;
};

/// The entry of a geometry kind; an empty one (nothing drawn) for kinds out of range.
const KindEntry& kindEntry(int32_t kind);

/// Where a walk stopped: between two top-level entities of a model of the view.
struct WalkCursor {
    int32_t model = 0;    ///< the model being walked (an index of the view's)
    bool inModel = false; ///< its frame, entities and place below are set
    KvLmModelPtr open;
    Frame frame;
    std::vector<KvLmEntityId> entities;
    size_t next = 0;
    int shadows = -1; ///< whether ground shadows are drawn; not yet known
};

/// Walks one view's models, entities and geometries into a sink.
class Walker {
public:
    Walker(Walk& w, Sink& s)
        : m_walk(w)
        , m_sink(s) {}

    /// Every shown entity of every model of the view.
    void run();
    /// The walk from the cursor on, until `goOn` (asked between top-level entities; null: never
    /// stops) answers false; true when the walk is complete. Walked in any number of calls,
    /// the sink gets the calls of one run().
    bool runSome(WalkCursor& cursor, const std::function<bool()>& goOn);
    /// One entity (an insert with what its block holds) in the state of its parent.
    void entity(const KvLmEntityId& eid, const Frame& parent);
    /// The geometries of an entity.
    void geometries(const KvLmEntityPtr& e, const Frame& f, const KvLmLayerDef& entityLayer);

    /// An RGB colour, or false for a default colour (the caller's fallback applies).
    bool resolve(const KvLmColorDef& c, const KvLmLayerDef& layerDef, uint32_t byBlock,
                 uint32_t& out);
    /// The line width of a line weight, in pixels; the fallback for a default weight.
    static float widthOf(const KvLmLineWeightDef& lw, float fallback);
    /// Opacity after a transparency: the factor 1 - value, or unchanged for a default one.
    static float opacityAfter(const KvLmTransparencyDef& tr, float opacity);
    /// Makes the tessellation relative to its first point and hands it to the sink as lines or
    /// as a mesh.
    void emit(const Item& item, Tess& t, bool asLines);

    Walk& walk() { return m_walk; }
    Sink& sink() { return m_sink; }

private:
    bool layerShown(const KvLmLayerDef& def);
    bool tiedHere(const KvLmEntityPtr& e);
    bool rendering() const { return m_sink.shadedMode(); }
    void geometry(const KvLmGeometryDataId& gid, const KvLmEntityPtr& e, const Frame& f,
                  const KvLmLayerDef& entityLayer);
    /// Resolves the item's colour, opacity and width; false when it is not to be drawn.
    bool attributes(Item& item, const KindEntry& entry);
    void matchHighlight(const Frame& f, const KvLmGeometryDataId& gid, Attr& a);
    uint32_t pickIndexFor(const Frame& f, const KvLmGeometryDataId& gid, int32_t kind,
                          const KindEntry& entry);

    Walk& m_walk;
    Sink& m_sink;
    /// The face options of the view's visual style, read once per walk.
    bool m_viewStyleKnown = false;
    StyleFaceOptions m_viewStyle;
};

} // namespace LmGs
