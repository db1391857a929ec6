// Interfaces of the database and the named objects it holds.
#include "LmConv.h"
#include "LmObjectImpl.h"
#include "LmOpen.h"
#include "LmScene.h"
#include "LmStream.h"
#include "LmTally.h"

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <map>
#include <unordered_map>
#include <vector>

namespace LmImpl {

namespace K = LmStore;

namespace {

// A serial of 0 stands for no object, so a name that matches nothing comes back as a null id.
// createNamed uses 0 the same way when it refuses a name.
template <class IdT>
IdT findId(const Node* n, Kind kind, const KvString& name) {
    const Node* c = LmScene::findChild(n, kind, name);
    return IdT::fromSerial(c ? c->serial : 0);
}

using RegAppImpl = IdentifiedImpl<KvLmRegApp>;

// Keeps no values of its own: each property is read from and written to the layer's node under its
// key, and the last argument is what a layer reports while nothing is stored, for example white
// and visible.
class LayerImpl : public IdentifiedImpl<KvLmLayer> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    LM_PROP(KvString, getDescription, setDescription, K::kDescription, KvString())
    LM_PROP(KvLmColorDef, getColor, setColor, K::kColor, KvLmColorDef(255, 255, 255))
    LM_PROP(KvLmLinetypeDef, getLinetype, setLinetype, K::kLinetype, KvLmLinetypeDef())
    LM_PROP(KvLmLineWeightDef, getLineWeight, setLineWeight, K::kLineWeight, KvLmLineWeightDef())
    LM_PROP(KvLmTransparencyDef, getTransparency, setTransparency, K::kTransparency,
            KvLmTransparencyDef())
    LM_PROP(bool, isVisible, setVisible, K::kLayerVisible, true)
    LM_PROP(KvLmMaterialDef, getMaterial, setMaterial, K::kMaterial, KvLmMaterialDef())
    LM_PROP(bool, getByBlock, setByBlock, K::kByBlock, false)
};

class LinetypeImpl : public IdentifiedImpl<KvLmLinetype> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    LM_PROP(KvString, getDescription, setDescription, K::kDescription, KvString())
    LM_PROP(bool, getScaledToFit, setScaledToFit, K::kScaledToFit, false)
    LM_PROP(std::vector<KvLmLinetypeElement>, getElements, setElements, K::kElements,
            std::vector<KvLmLinetypeElement>())
};

// The seven yes/no properties of a text style share one integer under kStyleFlags, one bit each.
// The other properties have a key apiece.
class TextStyleImpl : public IdentifiedImpl<KvLmTextStyle> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    LM_PROP(KvString, getFontFileName, setFontFileName, K::kFontFile, KvString())
    LM_PROP(KvString, getBigFontFileName, setBigFontFileName, K::kBigFontFile, KvString())
    LM_PROP(int32_t, getAlignmentMode, setAlignmentMode, K::kAlignmentMode, 0)
    LM_PROP(KvLmTextFont, getFont, setFont, K::kFont, KvLmTextFont())
    bool flag(int bit) const { return (prop<int64_t>(K::kStyleFlags, 0) >> bit) & 1; }
    // Changes one bit and leaves the other flags as they were. With 5 stored (backwards and upside
    // down), setVertical(true) gives 5 | 8 = 13, and setBackwards(false) gives 5 & ~1 = 4.
    int32_t setFlag(int bit, bool on) {
        int64_t f = prop<int64_t>(K::kStyleFlags, 0);
        return setProp<int64_t>(K::kStyleFlags,
                                on ? (f | (int64_t(1) << bit)) : (f & ~(int64_t(1) << bit)));
    }
// Defines the getter and setter for one bit. The setter notes the write under its own name, which
// #Setter turns into a string, before it tries to store, so a write that then fails is counted
// too.
#define LM_FLAG(Getter, Setter, Bit)                                                               \
    bool Getter() const override {                                                                 \
        return flag(Bit);                                                                          \
    }                                                                                              \
    int32_t Setter(const bool& v) override {                                                       \
        KvLmWriteCounters::note(m_serial, #Setter);                                                \
        return setFlag(Bit, v);                                                                    \
    }
    // The bit numbers are the stored layout. Renumbering them would make flags already stored read
    // as different properties, so a new flag takes the next free bit.
    LM_FLAG(isBackwards, setBackwards, 0)
    LM_FLAG(isShape, setShape, 1)
    LM_FLAG(isUpsideDown, setUpsideDown, 2)
    LM_FLAG(isVertical, setVertical, 3)
    LM_FLAG(isUnderlined, setUnderlined, 4)
    LM_FLAG(isOverlined, setOverlined, 5)
    LM_FLAG(isStriked, setStriked, 6)
#undef LM_FLAG
    LM_PROP(double, getObliquingAngle, setObliquingAngle, K::kObliquing, 0.0)
    LM_PROP(double, getTextSize, setTextSize, K::kTextSize, 0.0)
    LM_PROP(double, getWidthFactor, setWidthFactor, K::kWidthFactor, 1.0)
};

// Each property sits under its own key, and several keys are not named for what they hold: the
// ambient colour is under kMaterialColors, the opacity map under kMaterialMapFiles and the bump
// map, not a colour, under kColor4. Check the key in the list below before reading a material's
// properties directly.
class MaterialImpl : public IdentifiedImpl<KvLmMaterial> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    LM_PROP(KvString, getDescription, setDescription, K::kDescription, KvString())
    // Colour components and maps share two keys each, offset by component.
    LM_PROP(KvLmMaterialColor, getAmbient, setAmbient, K::kMaterialColors, KvLmMaterialColor())
    LM_PROP(KvLmMaterialColor, getDiffuse, setDiffuse, K::kColor1, KvLmMaterialColor())
    LM_PROP(KvLmMaterialMap, getDiffuseMap, setDiffuseMap, K::kMaterialMaps, KvLmMaterialMap())
    LM_PROP(KvLmMaterialColor, getSpecular, setSpecular, K::kColor2, KvLmMaterialColor())
    LM_PROP(double, getSpecularGloss, setSpecularGloss, K::kGloss, 0.5)
    LM_PROP(KvLmMaterialColor, getEmission, setEmission, K::kColor3, KvLmMaterialColor())
    LM_PROP(double, getOpacity, setOpacity, K::kOpacity, 1.0)
    LM_PROP(KvLmMaterialMap, getOpacityMap, setOpacityMap, K::kMaterialMapFiles, KvLmMaterialMap())
    LM_PROP(KvLmMaterialMap, getBumpMap, setBumpMap, K::kColor4, KvLmMaterialMap())
    LM_PROP(KvLmMaterialColor, getSecondaryAmbient, setSecondaryAmbient, K::kSecondaryAmbient,
            KvLmMaterialColor())
    LM_PROP(KvLmMaterialColor, getSecondaryDiffuse, setSecondaryDiffuse, K::kSecondaryDiffuse,
            KvLmMaterialColor())
    LM_PROP(KvLmMaterialColor, getSecondarySpecular, setSecondarySpecular, K::kSecondarySpecular,
            KvLmMaterialColor())
    LM_PROP(double, getSecondaryOpacity, setSecondaryOpacity, K::kSecondaryOpacity, 1.0)
    LM_PROP(bool, getSupportNonTextureMode, setSupportNonTextureMode, K::kSupportNonTexture, false)
};

// Supplies what a highlight style shows while it has no stored entries, or when the stored ones
// cannot be read. Faces and edges are yellow, and each of the four kinds of entry starts out the
// same; only the name makes a difference, "Stipple" turning on both stipple flags.
KvLmHighlightEntry builtInEntry(const KvString& name, int kind) {
    KvLmHighlightEntry e;
    e.m_facesColor.setColor(255, 255, 0);
    e.m_edgesColor.setColor(255, 255, 0);
    e.m_facesTransparency = 128;
    e.m_edgesLineWeight = 1;
    if (name == u"Stipple")
        e.m_facesStipple = e.m_edgesStipple = true;
    (void)kind;
    return e;
}

/// Visits the fields of a highlight entry in the order they are stored.
template <class Entry, class Visit>
void visitEntry(Entry& e, Visit&& visit) {
    // The order of these calls is the byte layout, which carries no field names or version. Reader
    // and writer both go through here and so stay in step, but moving, adding or dropping a field
    // makes entries already stored read wrongly.
    visit(e.m_facesVisible);
    visit(e.m_facesColor);
    visit(e.m_facesTransparency);
    visit(e.m_facesStipple);
    visit(e.m_edgesVisible);
    visit(e.m_edgesColor);
    visit(e.m_edgesTransparency);
    visit(e.m_edgesStipple);
    visit(e.m_edgesLineWeight);
    visit(e.m_edgesDrawMode);
}

/// Reads one stored field: flags and small numbers as one byte, colours packed.
struct EntryFieldReader {
    // The type of the field picks the overload, and with it how many bytes are consumed. Changing
    // a field of the entry from uint8_t to int32_t would therefore change the stored layout
    // without any edit here.
    LmBytes::Reader& r;
    void operator()(bool& v) { v = r.get<uint8_t>(); }
    void operator()(uint8_t& v) { v = r.get<uint8_t>(); }
    void operator()(int32_t& v) { v = r.get<int32_t>(); }
    void operator()(KvLmRGBColorDef& v) { v = KvLmRGBColorDef::fromPacked(r.get<uint32_t>()); }
};

/// Writes one field as EntryFieldReader reads it.
struct EntryFieldWriter {
    // Each overload must write as many bytes as its counterpart above reads: one for a flag or a
    // uint8_t, four for an int32_t or a colour. A mismatch shifts every field that follows.
    LmBytes::Writer& w;
    void operator()(bool v) { w.put<uint8_t>(v); }
    void operator()(uint8_t v) { w.put<uint8_t>(v); }
    void operator()(int32_t v) { w.put<int32_t>(v); }
    void operator()(const KvLmRGBColorDef& v) { w.put<uint32_t>(v.packed()); }
};

// Gives the place of a kind in the stored row of four entries: 1 is at 0, 2 at 1 and 8 at 3.
// Anything else, 4 included, goes to 2, so a mask of several bits such as 3 also lands there and
// does not name two entries.
int entryIndex(int32_t kind) {
    switch (kind) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 8:
        return 3;
    default:
        return 2;
    }
}

// A highlight style stores its four entries together as one block of bytes, written whole by
// setEntry and read back by getEntry. With no block stored, the entries come from builtInEntry,
// which depends on the style's name.
class HighlightStyleImpl : public IdentifiedImpl<KvLmHighlightStyle> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    // The mark is an ordinary property of the node, so whatever replaces the properties as a whole
    // has to set or clear it again, as copyFrom, restoreBuiltIn and copyStyle do.
    bool isBuiltIn() const override { return prop<bool>(K::kBuiltIn, false); }
    LM_PROP(bool, getOnTopOfDepth, setOnTopOfDepth, K::kOnTop, true)
    KvLmHighlightEntry getEntry(int32_t kind) const override {
        // One kind is expected here, while setEntry takes a mask of kinds.
        const int i = entryIndex(kind);
        Node* n = node();
        if (!n)
            return KvLmHighlightEntry();
        const KvLmHighlightEntry def = builtInEntry(n->name, kind);
        // Nothing is stored until the first setEntry or a copy from a style that has entries;
        // until then the defaults answer.
        auto bytes = n->get<std::vector<uint8_t>>(K::kHighlightEntries);
        if (!bytes)
            return def;
        LmBytes::Reader r(*bytes);
        KvLmHighlightEntry out = def;
        // The block has no index, so the entries before the wanted one are read and dropped to
        // reach it. For kind 8, at place 3, three are read past and the fourth is kept.
        for (int k = 0; k <= i; ++k) {
            KvLmHighlightEntry e;
            visitEntry(e, EntryFieldReader{r});
            if (k == i)
                out = e;
        }
        // One check after the loop covers all the reads. A block that ends too early gives the
        // whole default entry, not one filled in halfway.
        return r.failed() ? def : out;
    }
    void setEntry(int32_t kinds, const KvLmHighlightEntry& entry) override {
        Node* n = node();
        if (!n)
            return;
        // All four entries are read first because the block is written as a whole; those outside
        // the mask must go back with the values they had. On a style with nothing stored, these
        // are the defaults, which become stored values from then on.
        KvLmHighlightEntry all[4];
        for (int k = 0; k < 4; ++k)
            all[k] = getEntry(1 << k);
        // The bits of the mask match the places in the array: kinds = 5 replaces entries 0 and 2
        // and keeps 1 and 3.
        for (int k = 0; k < 4; ++k)
            if (kinds & (1 << k))
                all[k] = entry;
        store(n, all);
    }
    // Takes a reference to an array of exactly four, so the compiler rejects a shorter one;
    // getEntry counts on the block holding every entry up to the one it wants.
    static void store(Node* n, const KvLmHighlightEntry (&all)[4]) {
        std::vector<uint8_t> out;
        LmBytes::Writer w(out);
        for (const KvLmHighlightEntry& e : all)
            visitEntry(e, EntryFieldWriter{w});
        n->props.set(K::kHighlightEntries, std::move(out));
    }
    int32_t copyFrom(const KvLmHighlightStyleId& other) override {
        Node* n = node();
        const Node* src = LmStore::findNode(other.serial(), Kind::kHighlightStyle);
        if (!n || !src)
            return KvLmResult::kNullInterface;
        // Copying a style onto itself succeeds and changes nothing, the built-in mark included.
        if (src == n)
            return KvLmResult::kOk;
        // Replaces everything this style had, so properties missing from the source fall back to
        // their defaults. The name is a field of the node and not a property, so it stays.
        n->props = src->props;
        // The copy above brought the source's mark along. It is set again from this style's own
        // name, so a style called "Mine" copied from "Default" does not become built-in.
        n->props.set(K::kBuiltIn, int64_t(n->name == u"Default" || n->name == u"Stipple"));
        return KvLmResult::kOk;
    }
    int32_t restoreBuiltIn(bool) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        if (!isBuiltIn())
            return KvLmResult::kInvalidInput;
        // Emptying the properties is the restoring: with no entries stored, getEntry falls back to
        // builtInEntry. The mark was wiped with the rest and has to be put back, or the style
        // could be removed and not restored a second time.
        n->props = LmStore::Props();
        n->setBool(K::kBuiltIn, true);
        return KvLmResult::kOk;
    }
};

// Options are kept in one flat list of doubles, code and value by turns: code 3 with value 1 and
// code 5 with value 0.5 are stored as 3, 1, 5, 0.5. An int32_t code fits a double exactly, so
// comparing codes with == is sound.
class VisualStyleImpl : public IdentifiedImpl<KvLmVisualStyle> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    int32_t setOption(int32_t code, double value, int32_t) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // Works on a copy of the list and stores it back whole.
        auto v = n->get<std::vector<double>>(K::kVsOptions);
        std::vector<double> opts = v ? *v : std::vector<double>();
        // A known code has its value replaced in place and a new one is appended as a pair, so
        // setting an option repeatedly does not make the list grow or hold the code twice.
        if (const size_t at = optionAt(opts, code); at < opts.size())
            opts[at + 1] = value;
        else
            opts.push_back(code), opts.push_back(value);
        n->props.set(K::kVsOptions, std::move(opts));
        return KvLmResult::kOk;
    }
    // An option that is not set reads as 0.0, the same as one set to zero; hasOption tells the two
    // apart.
    double getOption(int32_t code) const override {
        const std::vector<double>* v = options();
        const size_t at = v ? optionAt(*v, code) : 0;
        return v && at < v->size() ? (*v)[at + 1] : 0.0;
    }
    bool hasOption(int32_t code) const override {
        const std::vector<double>* v = options();
        return v && optionAt(*v, code) < v->size();
    }

private:
    // Null both when the node is gone and when no option was ever set, so callers need one test
    // for the two cases.
    const std::vector<double>* options() const {
        Node* n = node();
        return n ? n->get<std::vector<double>>(K::kVsOptions) : nullptr;
    }
    /// The index of an option's code in the list of (code, value) pairs; the list's size when
    /// the option is not there.
    static size_t optionAt(const std::vector<double>& opts, int32_t code) {
        // Steps over pairs so that a value is never taken for a code. The bound i + 1 also makes
        // sure the value exists, which is what lets callers use index + 1 unchecked once the
        // result is below the size.
        for (size_t i = 0; i + 1 < opts.size(); i += 2)
            if (opts[i] == code)
                return i;
        return opts.size();
    }
};

// Some settings sit under keys whose names suggest something else, such as the horizon under
// kBgNumbers, the aspect ratio flag under kInverted and tiling under kStorageType. RasterImageImpl
// uses the last two for its own properties, which does not clash because each node has its own
// set.
class BackgroundImpl : public IdentifiedImpl<KvLmGsViewBackground> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    // The type is the node's sub-kind, given by createBackground as 0 to 2 and with no setter
    // here. -1 means the node is gone.
    int32_t getType() const override {
        Node* n = node();
        return n ? n->subKind : -1;
    }
    LM_PROP(KvLmColorDef, getColor, setColor, K::kColor, KvLmColorDef(0, 0, 0))
    LM_PROP(KvLmColorDef, getColorTop, setColorTop, K::kColor1, KvLmColorDef(0, 0, 0))
    LM_PROP(KvLmColorDef, getColorMiddle, setColorMiddle, K::kColor2, KvLmColorDef(0, 0, 0))
    LM_PROP(KvLmColorDef, getColorBottom, setColorBottom, K::kColor3, KvLmColorDef(0, 0, 0))
    LM_PROP(double, getHeight, setHeight, K::kHeight, 0.33)
    LM_PROP(double, getHorizon, setHorizon, K::kBgNumbers, 0.5)
    LM_PROP(double, getRotation, setRotation, K::kRotation, 0.0)
    LM_PROP(KvString, getImageFileName, setImageFileName, K::kSourcePath, KvString())
    LM_PROP(bool, getFitToScreen, setFitToScreen, K::kBgFlags, false)
    LM_PROP(bool, getMaintainAspectRatio, setMaintainAspectRatio, K::kInverted, false)
    LM_PROP(bool, getUseTiling, setUseTiling, K::kStorageType, false)
    LM_PROP(KvGeVector2d, getOffset, setOffset, K::kOrigin, KvGeVector2d(0, 0))
    LM_PROP(KvGeVector2d, getScale, setScale, K::kScale, KvGeVector2d(1, 1))
};

class RasterImageImpl : public IdentifiedImpl<KvLmRasterImage> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    // An image counts as loaded once it has pixel data; a source path alone does not make it so.
    LM_PROP(int32_t, getStorageType, setStorageType, K::kStorageType, 1)
    LM_PROP(KvString, getSourcePath, setSourcePath, K::kSourcePath, KvString())
    bool isLoaded() const override { return !prop<std::vector<uint8_t>>(K::kPixelData).empty(); }
    LM_PROP(int32_t, getPixelFormat, setPixelFormat, K::kPixelFormat, 0)
    LM_PROP(KvGeVector2d, getSize, setSize, K::kImageSize, KvGeVector2d(0, 0))
    LM_PROP(bool, isInverted, setInverted, K::kInverted, false)
    LM_PROP(std::vector<uint8_t>, getPixelData, setPixelData, K::kPixelData, std::vector<uint8_t>())
    LM_PROP(std::vector<uint8_t>, getPaletteData, setPaletteData, K::kPaletteData,
            std::vector<uint8_t>())
    LM_PROP(std::vector<uint8_t>, getIndexData, setIndexData, K::kIndexData, std::vector<uint8_t>())
};

class MHBTreeStorageImpl : public IdentifiedImpl<KvLmMHBTreeStorage> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    // A null tree means either that the node is gone or that no tree was set. Passing a null root
    // to setTree clears the tree and still returns true.
    KvRxModelTreeBaseNodePtr getTree() const override {
        Node* n = node();
        return n && n->tree ? KvRxModelTreeBaseNodePtr(n->tree) : KvRxModelTreeBaseNodePtr();
    }
    bool setTree(const KvRxModelTreeBaseNodePtr& root) override {
        Node* n = node();
        if (!n)
            return false;
        n->tree = root.get();
        return true;
    }
};

// The families of a database's tables: listing, finding by name, creating under a new name and
// removing the objects of one kind.
#define LM_CHILDREN(IdT, Iter, KindV)                                                              \
    KvLmIdIterator<IdT> Iter() const override {                                                    \
        return childIds<IdT>(node(), KindV);                                                       \
    }
// Finds among the database's own children of one kind; a name that is not there gives a null id.
#define LM_FIND(IdT, Find, KindV)                                                                  \
    IdT Find(const KvString& name) const override {                                                \
        return findId<IdT>(node(), KindV, name);                                                   \
    }
// Creates through createNamed, so an empty name or one already used by the same kind gives a null
// id, not the existing object.
#define LM_CREATE(IdT, Create, KindV)                                                              \
    IdT Create(const KvString& name) override {                                                    \
        return IdT::fromSerial(createNamed(KindV, name));                                          \
    }
// Removes through remove, which refuses an object that belongs to another database.
#define LM_REMOVE(IdT, Remove, KindV)                                                              \
    int32_t Remove(const IdT& id) override {                                                       \
        return remove(id, KindV);                                                                  \
    }
#define LM_TABLE(IdT, Iter, Find, Create, KindV)                                                   \
    LM_CHILDREN(IdT, Iter, KindV)                                                                  \
    LM_FIND(IdT, Find, KindV)                                                                      \
    LM_CREATE(IdT, Create, KindV)

// The tables are not separate containers: models, blocks, devices, layers, styles and the rest are
// all children of the database node in one list, told apart by kind. Methods fetch the node afresh
// and return a null id or kNullInterface when it is gone.
class DatabaseImpl : public IdentifiedImpl<KvLmDatabase> {
public:
    using IdentifiedImpl::IdentifiedImpl;
    KvString getFilePath() const override { return prop<KvString>(K::kFilePath); }
    bool isValidScene() const override {
        // A scene counts as valid as soon as it has one device, whatever else it contains.
        Node* n = node();
        if (n)
            for (const LmStore::NodePtr& c : n->children)
                if (c->kind == Kind::kDevice)
                    return true;
        return false;
    }

    LM_CHILDREN(KvLmModelId, getModelsIterator, Kind::kModel)
    LM_FIND(KvLmModelId, findModel, Kind::kModel)
    KvLmModelId createModel(const KvString& name, int32_t kind, bool selectable) override {
        Node* n = node();
        if (!n)
            return KvLmModelId();
        // The name is not checked, so two models may share one, or have an empty one, unlike the
        // objects made by createNamed.
        Node* m = LmScene::append(n, Kind::kModel, 0, name);
        // Limits the type to -1, 0 or 1: a kind of 7 is stored as 1 and -5 as -1.
        m->setInt(K::kModelType, kind < -1 ? -1 : kind > 1 ? 1 : kind);
        // Only a model that is not selectable gets a stored value; a selectable one relies on the
        // default.
        if (!selectable) {
            KvLmSelectabilityDef s;
            s.setGeometries(false);
            m->setInt(K::kSelectability, s.packed());
        }
        return KvLmModelId::fromSerial(m->serial);
    }
    LM_REMOVE(KvLmModelId, removeModel, Kind::kModel)
    LM_TABLE(KvLmBlockId, getBlocksIterator, findBlock, createBlock, Kind::kBlock)
    LM_REMOVE(KvLmBlockId, removeBlock, Kind::kBlock)

    LM_CHILDREN(KvLmGsDeviceId, getDevicesIterator, Kind::kDevice)
    KvLmGsDeviceId createDevice(const KvString& name) override {
        Node* n = node();
        if (!n)
            return KvLmGsDeviceId();
        Node* d = LmScene::append(n, Kind::kDevice, 0, name);
        // The new device becomes the active one when the stored reference leads to no device,
        // which covers both the first device and an active device removed since. Otherwise the
        // active device stays as it is.
        if (!LmStore::findNode(n->getRef(K::kActiveDevice), Kind::kDevice))
            n->setRef(K::kActiveDevice, d->serial);
        return KvLmGsDeviceId::fromSerial(d->serial);
    }
    LM_REMOVE(KvLmGsDeviceId, removeDevice, Kind::kDevice)
    int32_t reorderDevices(const std::vector<KvLmGsDeviceId>& order) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // The devices keep the places among the other children that devices hold.
        std::vector<size_t> places;
        std::unordered_map<uint64_t, size_t> placeOf; // serial to index in places
        for (size_t i = 0; i < n->children.size(); ++i)
            if (n->children[i]->kind == Kind::kDevice) {
                placeOf.emplace(n->children[i]->serial, places.size());
                places.push_back(i);
            }
        std::vector<size_t> next; // the child at each place, by its index among children
        std::vector<bool> taken(places.size(), false);
        next.reserve(places.size());
        for (const KvLmGsDeviceId& id : order) {
            // An id that is not a device of this database, or that is listed twice, stops the call
            // here. No child has been moved yet, so the old order is intact.
            const auto at = placeOf.find(id.serial());
            if (at == placeOf.end() || taken[at->second])
                return KvLmResult::kNotFound;
            taken[at->second] = true;
            next.push_back(places[at->second]);
        }
        // Devices left out of the list keep their order among themselves. This also makes next as
        // long as places, which the last loop relies on.
        for (size_t k = 0; k < places.size(); ++k)
            if (!taken[k])
                next.push_back(places[k]);
        // The devices are all moved out before any is put back. Writing straight into children
        // would overwrite a device that has not been moved yet.
        std::vector<LmStore::NodePtr> devices;
        devices.reserve(next.size());
        for (size_t i : next)
            devices.push_back(std::move(n->children[i]));
        for (size_t k = 0; k < places.size(); ++k)
            n->children[places[k]] = std::move(devices[k]);
        ++n->revision;
        return KvLmResult::kOk;
    }

    KvLmRegAppId registerApp(const KvString& name) override {
        Node* n = node();
        if (!n || name.isEmpty())
            return KvLmRegAppId();
        // Registering a name again returns the id it already has, so callers may do it without
        // looking first; createNamed would refuse the name.
        if (Node* r = LmScene::findChild(n, Kind::kRegApp, name))
            return KvLmRegAppId::fromSerial(r->serial);
        return KvLmRegAppId::fromSerial(LmScene::append(n, Kind::kRegApp, 0, name)->serial);
    }
    LM_FIND(KvLmRegAppId, findRegApp, Kind::kRegApp)
    LM_CHILDREN(KvLmRegAppId, getRegAppsIterator, Kind::kRegApp)

    LM_TABLE(KvLmLayerId, getLayersIterator, findLayer, createLayer, Kind::kLayer)
    LM_TABLE(KvLmLinetypeId, getLinetypesIterator, findLinetype, createLinetype, Kind::kLinetype)
    LM_TABLE(KvLmMaterialId, getMaterialsIterator, findMaterial, createMaterial, Kind::kMaterial)
    LM_TABLE(KvLmTextStyleId, getTextStylesIterator, findTextStyle, createTextStyle,
             Kind::kTextStyle)
    LM_REMOVE(KvLmTextStyleId, removeTextStyle, Kind::kTextStyle)
    LM_CHILDREN(KvLmHighlightStyleId, getHighlightStylesIterator, Kind::kHighlightStyle)
    LM_FIND(KvLmHighlightStyleId, findHighlightStyle, Kind::kHighlightStyle)
    KvLmHighlightStyleId createHighlightStyle(const KvString& name,
                                              const KvLmHighlightStyleId& source,
                                              int32_t* result) override {
        // A zero serial covers an empty name, a name in use and a database that is gone, and
        // kNameRefused reports all three. A source that is not found is no error: the style is
        // made and shows the default entries.
        const uint64_t s = createNamed(Kind::kHighlightStyle, name);
        if (result)
            *result = s ? KvLmResult::kOk : KvLmResult::kNameRefused;
        if (s)
            copyStyle(s, LmStore::findNode(source.serial(), Kind::kHighlightStyle));
        return KvLmHighlightStyleId::fromSerial(s);
    }
    int32_t removeHighlightStyle(const KvLmHighlightStyleId& id) override {
        return removeUnlessBuiltIn(id, Kind::kHighlightStyle);
    }
    LM_CHILDREN(KvLmVisualStyleId, getVisualStylesIterator, Kind::kVisualStyle)
    KvLmVisualStyleId findVisualStyle(const KvString& name) const override {
        Node* db = node();
        if (!db)
            return KvLmVisualStyleId();
        // Although const, this lookup can add a child to the database.
        Node* style = LmScene::findChild(db, Kind::kVisualStyle, name);
        // The built-in styles are made, with their options, on first need.
        if (!style) {
            // The style is made apart from the database and adopted only if the name proves to be
            // a built-in one. For any other name the node is dropped here and the database is
            // unchanged.
            LmStore::NodePtr made = LmStore::makeNode(Kind::kVisualStyle, 0, name);
            if (!LmScene::giveBuiltInStyleOptions(made.get()))
                return KvLmVisualStyleId();
            // The mark makes removeVisualStyle refuse the style.
            made->setBool(K::kBuiltIn, true);
            style = LmStore::adopt(db, std::move(made));
        } else {
            // The result is ignored on purpose: a style already present is returned whether or not
            // its name is a built-in one.
            LmScene::giveBuiltInStyleOptions(style);
        }
        return KvLmVisualStyleId::fromSerial(style->serial);
    }
    KvLmVisualStyleId createVisualStyle(const KvString& name, const KvString& baseName) override {
        const uint64_t s = createNamed(Kind::kVisualStyle, name);
        // Copying must be skipped when the name was refused, since copyStyle uses the node of the
        // new serial without a check. An empty or unknown base leaves the style without options.
        if (s && !baseName.isEmpty())
            copyStyle(s, LmScene::findChild(node(), Kind::kVisualStyle, baseName));
        return KvLmVisualStyleId::fromSerial(s);
    }
    int32_t removeVisualStyle(const KvLmVisualStyleId& id) override {
        return removeUnlessBuiltIn(id, Kind::kVisualStyle);
    }
    LM_CHILDREN(KvLmGsViewBackgroundId, getBackgroundsIterator, Kind::kBackground)
    KvLmGsViewBackgroundId createBackground(const KvString& name, int32_t type) override {
        Node* n = node();
        // Only types 0 to 2 are accepted. The name is not checked, so backgrounds may share one.
        if (!n || type < 0 || type > 2)
            return KvLmGsViewBackgroundId();
        return KvLmGsViewBackgroundId::fromSerial(
            LmScene::append(n, Kind::kBackground, type, name)->serial);
    }
    LM_CHILDREN(KvLmRasterImageId, getRasterImagesIterator, Kind::kRasterImage)
    KvLmRasterImageId createRasterImage(const KvString& name) override {
        Node* n = node();
        return KvLmRasterImageId::fromSerial(
            n ? LmScene::append(n, Kind::kRasterImage, 0, name)->serial : 0);
    }
    LM_CHILDREN(KvLmMHBTreeStorageId, getMHBTreeStoragesIterator, Kind::kMHBTreeStorage)
    LM_CREATE(KvLmMHBTreeStorageId, createMHBTreeStorage, Kind::kMHBTreeStorage)
    KvLmDatabaseStatistic getStatistic() const override {
        return LmTally::databaseStatistic(node());
    }

    int32_t writeFile(const KvString& path, const KvLmStreamOptions&) override {
        Node* n = node();
        return n ? LmStream::writeFile(*n, path) : KvLmResult::kNullInterface;
    }
    int32_t writeStream(KvStreamBuf* stream) override {
        Node* n = node();
        return n ? LmStream::writeStream(*n, stream) : KvLmResult::kNullInterface;
    }
    LM_PROP(bool, getPartialIndexing, setPartialIndexing, K::kPartialIndexing, false)
    void setProgress(void*) override {}
    using KvLmDatabase::createDevice;
    // Makes a device and sets up its window as one step: the caller gets either a working device
    // or a null id with the reason in result, which may be null.
    KvLmGsDeviceId createDevice(const KvString& name, int64_t window, const KvLmGsRect& rect,
                                int32_t kind, int32_t* result) override {
        const KvLmGsDeviceId id = createDevice(name);
        KvLmGsDevicePtr dev = id.openObject(1);
        const int32_t r = dev ? dev->setupWindow(window, rect, kind) : KvLmResult::kNullInterface;
        // The code of the setup is handed over before the cleanup, so the caller sees why the
        // setup failed and not how the removal went.
        if (result)
            *result = r;
        // Takes the new device out of the database again, so that a failed setup leaves no device
        // without a window in the list.
        if (r != KvLmResult::kOk) {
            removeDevice(id);
            return KvLmGsDeviceId();
        }
        return id;
    }

private:
    uint64_t createNamed(Kind kind, const KvString& name) {
        Node* n = node();
        // Names are unique within a kind only: a layer and a linetype may both be called "Wall",
        // but a second layer of that name is refused.
        if (!n || name.isEmpty() || LmScene::findChild(n, kind, name))
            return 0;
        return LmScene::append(n, kind, 0, name)->serial;
    }
    int32_t remove(const KvLmLinkId& id, Kind kind) {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // The lookup goes by serial and is not limited to this database, hence the test of the
        // parent: an object of another database, or one nested deeper than a direct child, is
        // reported as not found.
        const Node* c = LmStore::findNode(id.serial(), kind);
        if (!c || c->parent != n)
            return KvLmResult::kNotFound;
        LmStore::removeChild(n, id.serial());
        return KvLmResult::kOk;
    }
    /// Removes a style unless it is one of the built-in ones.
    int32_t removeUnlessBuiltIn(const KvLmLinkId& id, Kind kind) {
        const Node* style = LmStore::findNode(id.serial(), kind);
        // A style that does not exist passes this test and gets its error from remove.
        if (style && style->getBool(K::kBuiltIn))
            return KvLmResult::kInvalidInput;
        return remove(id, kind);
    }
    /// Gives a style just made the properties of the one it is made from (when there is one),
    /// but not its built-in mark.
    static void copyStyle(uint64_t made, const Node* source) {
        if (!source)
            return;
        // The serial must be one just returned by createNamed and not 0, as the node is used
        // unchecked.
        Node* n = LmStore::Registry::instance().find(made);
        // Replaces the properties as a whole, so the mark has to be erased after this and not
        // before. Without that, a style made from a built-in one could not be removed.
        n->props = source->props;
        n->props.erase(K::kBuiltIn);
    }
};

#undef LM_TABLE
#undef LM_REMOVE
#undef LM_CREATE
#undef LM_FIND
#undef LM_CHILDREN

} // namespace

// The classes above have internal linkage, so other code reaches them through these definitions in
// LmImpl; a new class needs a line of its own here.
LM_OPEN(openDatabase, DatabaseImpl)
LM_OPEN(openRegApp, RegAppImpl)
LM_OPEN(openLayer, LayerImpl)
LM_OPEN(openLinetype, LinetypeImpl)
LM_OPEN(openMaterial, MaterialImpl)
LM_OPEN(openTextStyle, TextStyleImpl)
LM_OPEN(openHighlightStyle, HighlightStyleImpl)
LM_OPEN(openVisualStyle, VisualStyleImpl)
LM_OPEN(openBackground, BackgroundImpl)
LM_OPEN(openRasterImage, RasterImageImpl)
LM_OPEN(openMHBTreeStorage, MHBTreeStorageImpl)

} // namespace LmImpl

KvLmDatabaseStatistic kvLmWalkDatabaseStatistic(const KvLmDatabaseId& database) {
    return LmTally::walkDatabaseStatistic(
        LmStore::findNode(database.serial(), LmStore::Kind::kDatabase));
}

KvLmGeometryStatistic kvLmWalkGeometryStatistic(const KvLmLinkId& container) {
    // The container may be of more than one kind, so it is looked up by serial alone, while the
    // function above accepts only a database.
    const LmStore::Node* n = LmStore::Registry::instance().find(container.serial());
    return LmTally::walkGeometryStatistic(n);
}
