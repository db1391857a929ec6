// KvLmUIContrastHighlight: highlighting that stands out against the colour of what it lights.
#include <ViewerViewport/KvLmUIContrastHighlight.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGeometry.h>

#include <algorithm>

namespace {

// Lights objects in whichever palette colour lies farthest from the colour they already have. The
// constructor finds or creates one database highlight style per palette entry and puts those
// styles in the device's list, and the destructor takes them out again. In between, highlight()
// works out the item's colour, turns it into a palette index and passes the view that style's
// position in the device's list. Colours travel packed with red in the low byte, so palette,
// distance and style entries all have to keep that order.
constexpr uint32_t kGrey = 0x808080u;
// Most of the lit colour is the style's: 51 / 255 of the object's own shows through.
constexpr uint8_t kTransparency = 51;

// Leaves out untouched when no RGB can be read, so callers can chain sources with || and keep
// their starting value.
bool packedRgbInto(const KvLmColorDef& c, uint32_t& out) {
    uint8_t r = 0, g = 0, b = 0;
    if (!c.getColor(r, g, b))
        return false;
    // Red 255, green 128, blue 0 packs to 0x0080FF.
    out = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    return true;
}

// The faces colour of an attributed object, else its colour for all parts.
bool ownColour(const KvLmAttributed& a, uint32_t& out) {
    return packedRgbInto(a.getColor(KvLm::kFaces), out) ||
           packedRgbInto(a.getColor(KvLm::kAll), out);
}

bool layerColour(const KvLmAttributed& a, uint32_t& out) {
    const KvLmLayerId layer = a.getLayer().getLayer();
    KvLmLayerPtr l = layer.isNull() ? KvLmLayerPtr() : layer.openObject(0);
    return l && packedRgbInto(l->getColor(), out);
}

// Faces and edges share one colour, but only the faces are given a transparency.
KvLmHighlightEntry entryOf(uint32_t rgb) {
    KvLmHighlightEntry e;
    const uint8_t r = uint8_t(rgb), g = uint8_t(rgb >> 8), b = uint8_t(rgb >> 16);
    e.m_facesVisible = true;
    e.m_facesColor.setColor(r, g, b);
    e.m_facesTransparency = kTransparency;
    e.m_edgesVisible = true;
    e.m_edgesColor.setColor(r, g, b);
    e.m_edgesLineWeight = 2;
    return e;
}

} // namespace

const std::array<uint32_t, KvLmUIContrastHighlight::kColours>& KvLmUIContrastHighlight::palette() {
    static const std::array<uint32_t, kColours> s_palette = {0xFF00FFu, 0x0080FFu, 0xFF8000u};
    return s_palette;
}

// Picks the entry with the largest squared RGB distance. For grey 0x808080 the distances are
// 48642, 32513 and 32513, so index 0 wins.
int KvLmUIContrastHighlight::contrastIndexFor(uint32_t rgb) {
    int best = 0;
    int64_t bestDistance = -1;
    for (int i = 0; i < kColours; ++i) {
        int64_t d = 0;
        for (int c = 0; c < 3; ++c) {
            // Both bytes become signed before the subtraction; as unsigned values a negative
            // difference would wrap.
            const int64_t delta = int64_t((palette()[size_t(i)] >> (8 * c)) & 0xFF) -
                                  int64_t((rgb >> (8 * c)) & 0xFF);
            d += delta * delta;
        }
        // A tie keeps the lower index: white scores 65025, 81154 and 81154, which gives index 1.
        if (d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Tries the picked geometry first, then the object's own colour, its layer's, and finally the
// first of its geometries that has one. Grey is the answer when nothing does.
uint32_t KvLmUIContrastHighlight::colourOf(const KvLmSelectionItem& item) {
    uint32_t out = kGrey;
    const KvLmGeometryDataId g = item.geometry();
    if (KvLmGeometryDataPtr geometry = g.isNull() ? KvLmGeometryDataPtr() : g.openObject())
        if (ownColour(*geometry, out))
            return out;
    // The last step of the path is the object that was hit; the item's entity counts only when the
    // path is empty.
    const std::vector<KvLmEntityId>& path = item.m_path.entities();
    const KvLmEntityId id = path.empty() ? item.m_entity : path.back();
    KvLmEntityPtr entity;
    if (id.getType() == KvLmEntityId::kEntity)
        entity = id.openObject(0);
    else if (id.getType() == KvLmEntityId::kInsert)
        entity = id.openObjectAsInsert(0);
    if (!entity)
        return kGrey;
    if (ownColour(*entity, out) || layerColour(*entity, out))
        return out;
    for (KvLmGeometryIterator it = entity->getGeometriesIterator(); !it.done(); it.step())
        if (KvLmGeometryDataPtr geometry = it.current().openObject())
            if (ownColour(*geometry, out))
                return out;
    return kGrey;
}

KvLmUIContrastHighlight::KvLmUIContrastHighlight(const KvLmGsDeviceId& device)
    : m_device(device) {
    KvLmGsDevicePtr dev = device.isNull() ? KvLmGsDevicePtr() : device.openObject(1);
    KvLmDatabasePtr db = dev ? dev->getDatabaseId().openObject(1) : KvLmDatabasePtr();
    if (!db)
        return;
    std::vector<KvLmHighlightStyleId> list = dev->getHighlightStyles();
    // Highlights without a style index draw with the list's first entry when the list has
    // one: an empty list first gets the device's current style, so that they keep their look.
    if (list.empty()) {
        list.push_back(dev->getHighlightStyle());
        // Tells the destructor that the list was empty before, so it can be emptied again.
        m_keepsCurrent = true;
    }
    for (int i = 0; i < kColours; ++i) {
        const KvString name = KvString::format(u"$Highlight_for_collide_%d", i + 1);
        KvLmHighlightStyleId id = db->findHighlightStyle(name);
        if (id.isNull())
            id = db->createHighlightStyle(name, KvLmHighlightStyleId());
        // A style found by name is rewritten too, so it always carries the present palette colour.
        if (KvLmHighlightStylePtr style = id.isNull() ? KvLmHighlightStylePtr() : id.openObject(1))
            style->setEntry(1 | 2 | 4 | 8, entryOf(palette()[size_t(i)]));
        // Slot i must match palette index i, because highlight() uses the contrast index to look
        // up the style here.
        m_styles[size_t(i)] = id;
        if (!id.isNull() && std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    }
    dev->setHighlightStyles(list);
}

KvLmUIContrastHighlight::~KvLmUIContrastHighlight() {
    KvLmGsDevicePtr dev = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(1);
    if (!dev)
        return;
    // The list is read afresh so that entries added by others since construction survive. The
    // styles themselves stay in the database.
    std::vector<KvLmHighlightStyleId> list = dev->getHighlightStyles();
    std::erase_if(list, [&](const KvLmHighlightStyleId& id) {
        return std::find(m_styles.begin(), m_styles.end(), id) != m_styles.end();
    });
    // From an empty start the list is the current style plus ours; once ours are gone, one entry
    // is left and the list is cleared. With anything more in it, it stays.
    if (m_keepsCurrent && list.size() == 1)
        list.clear();
    dev->setHighlightStyles(list);
}

void KvLmUIContrastHighlight::highlight(const KvLmGsViewPtr& view, const KvLmSelectionItem& item,
                                        bool on) const {
    if (!view || item.m_entity.isNull())
        return;
    // Switching off needs no style, so the colour search is skipped.
    if (!on) {
        view->highlight(item.m_entity, item.m_path, false);
        return;
    }
    // The style's place in the device's list, looked up now: other tools change the list too.
    int32_t index = -1;
    if (KvLmGsDevicePtr dev = m_device.isNull() ? KvLmGsDevicePtr() : m_device.openObject(0)) {
        const std::vector<KvLmHighlightStyleId> list = dev->getHighlightStyles();
        const KvLmHighlightStyleId style = m_styles[size_t(contrastIndexFor(colourOf(item)))];
        const auto at = std::find(list.begin(), list.end(), style);
        if (!style.isNull() && at != list.end())
            index = int32_t(at - list.begin());
    }
    // Without its style (no database) the item is lit with the device's own.
    view->highlight(item.m_entity, item.m_path, true, index < 0 ? 0 : index);
}
