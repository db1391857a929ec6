// KvLmUISelectionOptions: the stored selection options record.
#include <ViewerViewport/KvLmUISelectionOptions.h>

#include <ViewerShellBase/KvViewerSettings.h>

#include <QVariant>

// Moves the selection settings between three forms: this record, the selection options object, and
// the value kept in the viewer settings. Reading registers the type, fetches the value and passes
// it through the range checks, whereas writing stores the record exactly as given. The two stream
// operators fix the stored layout (level, mode, box size, hover flag), so a change to one needs
// the same change in the other.
KvLmUISelectionOptions::~KvLmUISelectionOptions() = default;

// Fields are checked independently, so level 7 with pickBoxSize 10 becomes the default level and
// keeps the 10.
KvLmUISelectionOptions KvLmUISelectionOptions::sanitized() const {
    KvLmUISelectionOptions r = *this;
    const KvLmUISelectionOptions defaults;
    if (r.level < 0 || r.level > 3)
        r.level = defaults.level;
    if (r.mode != 0 && r.mode != 1 && r.mode != 5)
        r.mode = defaults.mode;
    if (r.pickBoxSize < 1 || r.pickBoxSize > 100)
        r.pickBoxSize = defaults.pickBoxSize;
    return r;
}

// The hover flag has no place in the result, which is why fromSelectionOptions takes it as a
// separate argument.
KvLmSelectionOptions KvLmUISelectionOptions::toSelectionOptions() const {
    KvLmSelectionOptions o;
    o.setLevel(level);
    o.setMode(mode);
    o.setPickBoxSize(pickBoxSize);
    return o;
}

KvLmUISelectionOptions KvLmUISelectionOptions::fromSelectionOptions(const KvLmSelectionOptions& o,
                                                                    bool hoverHighlight) {
    KvLmUISelectionOptions r;
    r.level = int8_t(o.getLevel());
    r.mode = int8_t(o.getMode());
    r.pickBoxSize = int16_t(o.getPickBoxSize());
    r.hoverHighlightFlag = hoverHighlight;
    return r;
}

int KvLmUISelectionOptions::registerType() {
    // The local static makes registration run once, on the first call; later calls return the same
    // id.
    static const int id = registerStoredType<KvLmUISelectionOptions>("KvLmUISelectionOptions");
    return id;
}

KvLmUISelectionOptions KvLmUISelectionOptions::read(KvSetting key) {
    const int type = registerType();
    const auto stored = storedValueAs<KvLmUISelectionOptions>(
        openViewerSettings()->valueOr(key, QVariant::fromValue(KvLmUISelectionOptions())), type);
    // A value that does not convert to the record gives the defaults, just as a missing key does.
    return stored ? stored->sanitized() : KvLmUISelectionOptions();
}

void KvLmUISelectionOptions::write(KvSetting key, const KvLmUISelectionOptions& record) {
    registerType();
    openViewerSettings()->setValue(key, QVariant::fromValue(record));
}

QDataStream& operator<<(QDataStream& out, const KvLmUISelectionOptions& r) {
    out << qint8(r.level) << qint8(r.mode) << qint16(r.pickBoxSize) << r.hoverHighlightFlag;
    return out;
}

QDataStream& operator>>(QDataStream& in, KvLmUISelectionOptions& r) {
    qint8 level = 0, mode = 5;
    qint16 box = 3;
    bool hover = false;
    in >> level >> mode >> box >> hover;
    r.level = level;
    r.mode = mode;
    r.pickBoxSize = box;
    r.hoverHighlightFlag = hover;
    return in;
}
