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

namespace LmImpl {

namespace K = LmStore;

namespace {

template <class IdT>
KvLmIdIterator<IdT> childIds(const Node* n, Kind kind) {
    std::vector<IdT> ids;
    if (n)
        for (const LmStore::NodePtr& c : n->children)
            if (c->kind == kind)
                ids.push_back(IdT::fromSerial(c->serial));
    return KvLmIdIterator<IdT>(std::move(ids));
}

template <class IdT>
IdT findId(const Node* n, Kind kind, const KvString& name) {
    const Node* c = LmScene::findChild(n, kind, name);
    return IdT::fromSerial(c ? c->serial : 0);
}

class RegAppImpl : public ObjectImpl<KvLmRegApp> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmRegAppId getId() const override { return KvLmRegAppId::fromSerial(m_serial); }
};

class LayerImpl : public ObjectImpl<KvLmLayer> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmLayerId getId() const override { return KvLmLayerId::fromSerial(m_serial); }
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

class LinetypeImpl : public ObjectImpl<KvLmLinetype> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmLinetypeId getId() const override { return KvLmLinetypeId::fromSerial(m_serial); }
    LM_PROP(KvString, getDescription, setDescription, K::kDescription, KvString())
    LM_PROP(bool, getScaledToFit, setScaledToFit, K::kScaledToFit, false)
    LM_PROP(std::vector<KvLmLinetypeElement>, getElements, setElements, K::kElements,
            std::vector<KvLmLinetypeElement>())
};

class TextStyleImpl : public ObjectImpl<KvLmTextStyle> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmTextStyleId getId() const override { return KvLmTextStyleId::fromSerial(m_serial); }
    LM_PROP(KvString, getFontFileName, setFontFileName, K::kFontFile, KvString())
    LM_PROP(KvString, getBigFontFileName, setBigFontFileName, K::kBigFontFile, KvString())
    LM_PROP(int32_t, getAlignmentMode, setAlignmentMode, K::kAlignmentMode, 0)
    LM_PROP(KvLmTextFont, getFont, setFont, K::kFont, KvLmTextFont())
    bool flag(int bit) const { return (prop<int64_t>(K::kStyleFlags, 0) >> bit) & 1; }
    int32_t setFlag(int bit, bool on) {
        int64_t f = prop<int64_t>(K::kStyleFlags, 0);
        return setProp<int64_t>(K::kStyleFlags,
                                on ? (f | (int64_t(1) << bit)) : (f & ~(int64_t(1) << bit)));
    }
#define LM_FLAG(Getter, Setter, Bit)                                                               \
    bool Getter() const override {                                                                 \
        return flag(Bit);                                                                          \
    }                                                                                              \
    int32_t Setter(const bool& v) override {                                                       \
        KvLmWriteCounters::note(m_serial, #Setter);                                                \
        return setFlag(Bit, v);                                                                    \
    }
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

class MaterialImpl : public ObjectImpl<KvLmMaterial> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmMaterialId getId() const override { return KvLmMaterialId::fromSerial(m_serial); }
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

class HighlightStyleImpl : public ObjectImpl<KvLmHighlightStyle> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmHighlightStyleId getId() const override {
        return KvLmHighlightStyleId::fromSerial(m_serial);
    }
    bool isBuiltIn() const override { return prop<bool>(K::kBuiltIn, false); }
    LM_PROP(bool, getOnTopOfDepth, setOnTopOfDepth, K::kOnTop, true)
    KvLmHighlightEntry getEntry(int32_t kind) const override {
        const int i = entryIndex(kind);
        Node* n = node();
        if (!n)
            return KvLmHighlightEntry();
        const KvLmHighlightEntry def = builtInEntry(n->name, kind);
        auto bytes = n->get<std::vector<uint8_t>>(K::kHighlightEntries);
        if (!bytes)
            return def;
        LmBytes::Reader r(*bytes);
        KvLmHighlightEntry out = def;
        for (int k = 0; k <= i; ++k) {
            KvLmHighlightEntry e;
            e.m_facesVisible = r.get<uint8_t>();
            e.m_facesColor = KvLmRGBColorDef::fromPacked(r.get<uint32_t>());
            e.m_facesTransparency = r.get<uint8_t>();
            e.m_facesStipple = r.get<uint8_t>();
            e.m_edgesVisible = r.get<uint8_t>();
            e.m_edgesColor = KvLmRGBColorDef::fromPacked(r.get<uint32_t>());
            e.m_edgesTransparency = r.get<uint8_t>();
            e.m_edgesStipple = r.get<uint8_t>();
            e.m_edgesLineWeight = r.get<uint8_t>();
            e.m_edgesDrawMode = r.get<int32_t>();
            if (k == i)
                out = e;
        }
        return r.failed() ? def : out;
    }
    void setEntry(int32_t kinds, const KvLmHighlightEntry& entry) override {
        Node* n = node();
        if (!n)
            return;
        KvLmHighlightEntry all[4];
        for (int k = 0; k < 4; ++k)
            all[k] = getEntry(1 << k);
        for (int k = 0; k < 4; ++k)
            if (kinds & (1 << k))
                all[k] = entry;
        store(n, all);
    }
    static void store(Node* n, const KvLmHighlightEntry (&all)[4]) {
        std::vector<uint8_t> out;
        LmBytes::Writer w(out);
        for (const KvLmHighlightEntry& e : all) {
            w.put<uint8_t>(e.m_facesVisible);
            w.put<uint32_t>(e.m_facesColor.packed());
            w.put<uint8_t>(e.m_facesTransparency);
            w.put<uint8_t>(e.m_facesStipple);
            w.put<uint8_t>(e.m_edgesVisible);
            w.put<uint32_t>(e.m_edgesColor.packed());
            w.put<uint8_t>(e.m_edgesTransparency);
            w.put<uint8_t>(e.m_edgesStipple);
            w.put<uint8_t>(e.m_edgesLineWeight);
            w.put<int32_t>(e.m_edgesDrawMode);
        }
        n->props.set(K::kHighlightEntries, std::move(out));
    }
    int32_t copyFrom(const KvLmHighlightStyleId& other) override {
        Node* n = node();
        const Node* src = LmStore::findNode(other.serial(), Kind::kHighlightStyle);
        if (!n || !src)
            return KvLmResult::kNullInterface;
        if (src == n)
            return KvLmResult::kOk;
        n->props = src->props;
        n->props.set(K::kBuiltIn, int64_t(n->name == u"Default" || n->name == u"Stipple"));
        return KvLmResult::kOk;
    }
    int32_t restoreBuiltIn(bool) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        if (!isBuiltIn())
            return KvLmResult::kInvalidInput;
        n->props = LmStore::Props();
        n->setBool(K::kBuiltIn, true);
        return KvLmResult::kOk;
    }
};

class VisualStyleImpl : public ObjectImpl<KvLmVisualStyle> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmVisualStyleId getId() const override { return KvLmVisualStyleId::fromSerial(m_serial); }
    int32_t setOption(int32_t code, double value, int32_t) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        auto v = n->get<std::vector<double>>(K::kVsOptions);
        std::vector<double> opts = v ? *v : std::vector<double>();
        for (size_t i = 0; i + 1 < opts.size(); i += 2)
            if (opts[i] == code) {
                opts[i + 1] = value;
                n->props.set(K::kVsOptions, std::move(opts));
                return KvLmResult::kOk;
            }
        opts.push_back(code), opts.push_back(value);
        n->props.set(K::kVsOptions, std::move(opts));
        return KvLmResult::kOk;
    }
    double getOption(int32_t code) const override {
        Node* n = node();
        if (auto v = n ? n->get<std::vector<double>>(K::kVsOptions) : nullptr)
            for (size_t i = 0; i + 1 < v->size(); i += 2)
                if ((*v)[i] == code)
                    return (*v)[i + 1];
        return 0.0;
    }
    bool hasOption(int32_t code) const override {
        Node* n = node();
        if (auto v = n ? n->get<std::vector<double>>(K::kVsOptions) : nullptr)
            for (size_t i = 0; i + 1 < v->size(); i += 2)
                if ((*v)[i] == code)
                    return true;
        return false;
    }
};

class BackgroundImpl : public ObjectImpl<KvLmGsViewBackground> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmGsViewBackgroundId getId() const override {
        return KvLmGsViewBackgroundId::fromSerial(m_serial);
    }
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

class RasterImageImpl : public ObjectImpl<KvLmRasterImage> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmRasterImageId getId() const override { return KvLmRasterImageId::fromSerial(m_serial); }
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

class MHBTreeStorageImpl : public ObjectImpl<KvLmMHBTreeStorage> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmMHBTreeStorageId getId() const override {
        return KvLmMHBTreeStorageId::fromSerial(m_serial);
    }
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

class DatabaseImpl : public ObjectImpl<KvLmDatabase> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmDatabaseId getId() const override { return KvLmDatabaseId::fromSerial(m_serial); }
    KvString getFilePath() const override { return prop<KvString>(K::kFilePath); }
    bool isValidScene() const override {
        Node* n = node();
        if (n)
            for (const LmStore::NodePtr& c : n->children)
                if (c->kind == Kind::kDevice)
                    return true;
        return false;
    }

    KvLmModelIterator getModelsIterator() const override {
        return childIds<KvLmModelId>(node(), Kind::kModel);
    }
    KvLmModelId findModel(const KvString& name) const override {
        return findId<KvLmModelId>(node(), Kind::kModel, name);
    }
    KvLmModelId createModel(const KvString& name, int32_t kind, bool selectable) override {
        Node* n = node();
        if (!n)
            return KvLmModelId();
        Node* m = LmScene::append(n, Kind::kModel, 0, name);
        m->setInt(K::kModelType, kind < -1 ? -1 : kind > 1 ? 1 : kind);
        if (!selectable) {
            KvLmSelectabilityDef s;
            s.setGeometries(false);
            m->setInt(K::kSelectability, s.packed());
        }
        return KvLmModelId::fromSerial(m->serial);
    }
    int32_t removeModel(const KvLmModelId& id) override { return remove(id, Kind::kModel); }
    KvLmBlockIterator getBlocksIterator() const override {
        return childIds<KvLmBlockId>(node(), Kind::kBlock);
    }
    KvLmBlockId findBlock(const KvString& name) const override {
        return findId<KvLmBlockId>(node(), Kind::kBlock, name);
    }
    KvLmBlockId createBlock(const KvString& name) override {
        return KvLmBlockId::fromSerial(createNamed(Kind::kBlock, name));
    }
    int32_t removeBlock(const KvLmBlockId& id) override { return remove(id, Kind::kBlock); }

    KvLmGsDeviceIterator getDevicesIterator() const override {
        return childIds<KvLmGsDeviceId>(node(), Kind::kDevice);
    }
    KvLmGsDeviceId createDevice(const KvString& name) override {
        Node* n = node();
        if (!n)
            return KvLmGsDeviceId();
        Node* d = LmScene::append(n, Kind::kDevice, 0, name);
        if (!LmStore::findNode(n->getRef(K::kActiveDevice), Kind::kDevice))
            n->setRef(K::kActiveDevice, d->serial);
        return KvLmGsDeviceId::fromSerial(d->serial);
    }
    int32_t removeDevice(const KvLmGsDeviceId& id) override { return remove(id, Kind::kDevice); }

    KvLmRegAppId registerApp(const KvString& name) override {
        Node* n = node();
        if (!n || name.isEmpty())
            return KvLmRegAppId();
        if (Node* r = LmScene::findChild(n, Kind::kRegApp, name))
            return KvLmRegAppId::fromSerial(r->serial);
        return KvLmRegAppId::fromSerial(LmScene::append(n, Kind::kRegApp, 0, name)->serial);
    }
    KvLmRegAppId findRegApp(const KvString& name) const override {
        return findId<KvLmRegAppId>(node(), Kind::kRegApp, name);
    }
    KvLmRegAppIterator getRegAppsIterator() const override {
        return childIds<KvLmRegAppId>(node(), Kind::kRegApp);
    }

#define LM_TABLE(IdT, Iter, Find, Create, KindV)                                                   \
    KvLmIdIterator<IdT> Iter() const override {                                                    \
        return childIds<IdT>(node(), KindV);                                                       \
    }                                                                                              \
    IdT Find(const KvString& name) const override {                                                \
        return findId<IdT>(node(), KindV, name);                                                   \
    }                                                                                              \
    IdT Create(const KvString& name) override {                                                    \
        return IdT::fromSerial(createNamed(KindV, name));                                          \
    }
    LM_TABLE(KvLmLayerId, getLayersIterator, findLayer, createLayer, Kind::kLayer)
    LM_TABLE(KvLmLinetypeId, getLinetypesIterator, findLinetype, createLinetype, Kind::kLinetype)
    LM_TABLE(KvLmMaterialId, getMaterialsIterator, findMaterial, createMaterial, Kind::kMaterial)
    LM_TABLE(KvLmTextStyleId, getTextStylesIterator, findTextStyle, createTextStyle,
             Kind::kTextStyle)
#undef LM_TABLE
    int32_t removeTextStyle(const KvLmTextStyleId& id) override {
        return remove(id, Kind::kTextStyle);
    }
    KvLmHighlightStyleIterator getHighlightStylesIterator() const override {
        return childIds<KvLmHighlightStyleId>(node(), Kind::kHighlightStyle);
    }
    KvLmHighlightStyleId findHighlightStyle(const KvString& name) const override {
        return findId<KvLmHighlightStyleId>(node(), Kind::kHighlightStyle, name);
    }
    KvLmHighlightStyleId createHighlightStyle(const KvString& name,
                                              const KvLmHighlightStyleId& source,
                                              int32_t* result) override {
        const uint64_t s = createNamed(Kind::kHighlightStyle, name);
        if (result)
            *result = s ? KvLmResult::kOk : KvLmResult::kNameRefused;
        if (s)
            if (const Node* src = LmStore::findNode(source.serial(), Kind::kHighlightStyle)) {
                Node* n = LmStore::Registry::instance().find(s);
                n->props = src->props;
                n->props.erase(K::kBuiltIn);
            }
        return KvLmHighlightStyleId::fromSerial(s);
    }
    int32_t removeHighlightStyle(const KvLmHighlightStyleId& id) override {
        const Node* h = LmStore::findNode(id.serial(), Kind::kHighlightStyle);
        if (h && h->getBool(K::kBuiltIn))
            return KvLmResult::kInvalidInput;
        return remove(id, Kind::kHighlightStyle);
    }
    KvLmVisualStyleIterator getVisualStylesIterator() const override {
        return childIds<KvLmVisualStyleId>(node(), Kind::kVisualStyle);
    }
    KvLmVisualStyleId findVisualStyle(const KvString& name) const override {
        Node* db = node();
        if (!db)
            return KvLmVisualStyleId();
        Node* style = LmScene::findChild(db, Kind::kVisualStyle, name);
        // The built-in styles are made, with their options, on first need.
        if (!style) {
            LmStore::NodePtr made = LmStore::makeNode(Kind::kVisualStyle, 0, name);
            if (!LmScene::giveBuiltInStyleOptions(made.get()))
                return KvLmVisualStyleId();
            made->setBool(K::kBuiltIn, true);
            style = LmStore::adopt(db, std::move(made));
        } else {
            LmScene::giveBuiltInStyleOptions(style);
        }
        return KvLmVisualStyleId::fromSerial(style->serial);
    }
    KvLmVisualStyleId createVisualStyle(const KvString& name, const KvString& baseName) override {
        const uint64_t s = createNamed(Kind::kVisualStyle, name);
        if (s && !baseName.isEmpty())
            if (const Node* base = LmScene::findChild(node(), Kind::kVisualStyle, baseName)) {
                Node* n = LmStore::Registry::instance().find(s);
                n->props = base->props;
                n->props.erase(K::kBuiltIn);
            }
        return KvLmVisualStyleId::fromSerial(s);
    }
    int32_t removeVisualStyle(const KvLmVisualStyleId& id) override {
        const Node* v = LmStore::findNode(id.serial(), Kind::kVisualStyle);
        if (v && v->getBool(K::kBuiltIn))
            return KvLmResult::kInvalidInput;
        return remove(id, Kind::kVisualStyle);
    }
    KvLmGsViewBackgroundIterator getBackgroundsIterator() const override {
        return childIds<KvLmGsViewBackgroundId>(node(), Kind::kBackground);
    }
    KvLmGsViewBackgroundId createBackground(const KvString& name, int32_t type) override {
        Node* n = node();
        if (!n || type < 0 || type > 2)
            return KvLmGsViewBackgroundId();
        return KvLmGsViewBackgroundId::fromSerial(
            LmScene::append(n, Kind::kBackground, type, name)->serial);
    }
    KvLmRasterImageIterator getRasterImagesIterator() const override {
        return childIds<KvLmRasterImageId>(node(), Kind::kRasterImage);
    }
    KvLmRasterImageId createRasterImage(const KvString& name) override {
        Node* n = node();
        return KvLmRasterImageId::fromSerial(
            n ? LmScene::append(n, Kind::kRasterImage, 0, name)->serial : 0);
    }
    KvLmMHBTreeStorageIterator getMHBTreeStoragesIterator() const override {
        return childIds<KvLmMHBTreeStorageId>(node(), Kind::kMHBTreeStorage);
    }

    KvLmMHBTreeStorageId createMHBTreeStorage(const KvString& name) override {
        return KvLmMHBTreeStorageId::fromSerial(createNamed(Kind::kMHBTreeStorage, name));
    }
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
    KvLmGsDeviceId createDevice(const KvString& name, int64_t window, const KvLmGsRect& rect,
                                int32_t kind, int32_t* result) override {
        const KvLmGsDeviceId id = createDevice(name);
        KvLmGsDevicePtr dev = id.openObject(1);
        const int32_t r = dev ? dev->setupWindow(window, rect, kind) : KvLmResult::kNullInterface;
        if (result)
            *result = r;
        if (r != KvLmResult::kOk) {
            removeDevice(id);
            return KvLmGsDeviceId();
        }
        return id;
    }

private:
    uint64_t createNamed(Kind kind, const KvString& name) {
        Node* n = node();
        if (!n || name.isEmpty() || LmScene::findChild(n, kind, name))
            return 0;
        return LmScene::append(n, kind, 0, name)->serial;
    }
    int32_t remove(const KvLmLinkId& id, Kind kind) {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        const Node* c = LmStore::findNode(id.serial(), kind);
        if (!c || c->parent != n)
            return KvLmResult::kNotFound;
        LmStore::removeChild(n, id.serial());
        return KvLmResult::kOk;
    }
};

} // namespace

KvLmDatabasePtr openDatabase(const Node* n, int32_t mode) {
    return make<DatabaseImpl, KvLmDatabase>(n, mode);
}
KvLmRegAppPtr openRegApp(const Node* n, int32_t mode) {
    return make<RegAppImpl, KvLmRegApp>(n, mode);
}
KvLmLayerPtr openLayer(const Node* n, int32_t mode) {
    return make<LayerImpl, KvLmLayer>(n, mode);
}
KvLmLinetypePtr openLinetype(const Node* n, int32_t mode) {
    return make<LinetypeImpl, KvLmLinetype>(n, mode);
}
KvLmMaterialPtr openMaterial(const Node* n, int32_t mode) {
    return make<MaterialImpl, KvLmMaterial>(n, mode);
}
KvLmTextStylePtr openTextStyle(const Node* n, int32_t mode) {
    return make<TextStyleImpl, KvLmTextStyle>(n, mode);
}
KvLmHighlightStylePtr openHighlightStyle(const Node* n, int32_t mode) {
    return make<HighlightStyleImpl, KvLmHighlightStyle>(n, mode);
}
KvLmVisualStylePtr openVisualStyle(const Node* n, int32_t mode) {
    return make<VisualStyleImpl, KvLmVisualStyle>(n, mode);
}
KvLmGsViewBackgroundPtr openBackground(const Node* n, int32_t mode) {
    return make<BackgroundImpl, KvLmGsViewBackground>(n, mode);
}
KvLmRasterImagePtr openRasterImage(const Node* n, int32_t mode) {
    return make<RasterImageImpl, KvLmRasterImage>(n, mode);
}
KvLmMHBTreeStoragePtr openMHBTreeStorage(const Node* n, int32_t mode) {
    return make<MHBTreeStorageImpl, KvLmMHBTreeStorage>(n, mode);
}

} // namespace LmImpl

KvLmDatabaseStatistic kvLmWalkDatabaseStatistic(const KvLmDatabaseId& database) {
    return LmTally::walkDatabaseStatistic(
        LmStore::findNode(database.serial(), LmStore::Kind::kDatabase));
}

KvLmGeometryStatistic kvLmWalkGeometryStatistic(const KvLmLinkId& container) {
    const LmStore::Node* n = LmStore::Registry::instance().find(container.serial());
    return LmTally::walkGeometryStatistic(n);
}
