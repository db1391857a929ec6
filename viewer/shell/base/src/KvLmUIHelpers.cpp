// Screen scale, icons and small UI helpers.
#include <ViewerShellBase/KvLmUIHelpers.h>

#include <ViewerShellBase/KvLmUIPrompts.h>

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QObject>
#include <QTreeWidget>
#include <QWidget>

#include <cmath>

// Turns the screen's dpi into one shrink factor and applies it to lengths, fonts and the
// application's style sheet, next to lookups for icons and string conversions. highDpiMode and
// screenDpi are the inputs; screenScaleFactor snaps their ratio to a table key and caches the
// result. Both must therefore be set before the first scaled call, or be followed by
// resetScreenScaleFactorCache. Nothing here locks, so the shared state belongs to one thread.
bool highDpiMode = false;
// Read only while highDpiMode is true; 96 gives a ratio of 1.
int screenDpi = 96;

namespace {
constexpr float kReferenceDpi = 96.0f;
// Negative means not worked out yet; the table's factors are all positive, so the two cannot be
// confused.
float s_cachedFactor = -1.0f;

// Icon ids count from 1 and the entry for an id is at id - 1, so the order is part of the
// contract: inserting or removing a line shifts the later ids. The size 92 is repeated as the
// upper bound in iconPath and iconPixmap.
const char* const kIconPaths[92] = {
    ":images/logo",
    ":images/logo_white",
    ":images/close.png",
    ":images/close_white.png",
    ":images/open.png",
    ":images/append.png",
    ":images/appendSmall.png",
    ":images/openSmall.png",
    ":images/importSettings.png",
    ":images/pan_24.png",
    ":images/rotate.png",
    ":images/orbit.png",
    ":images/zoom.png",
    ":images/zoomOut.png",
    ":images/zoom_e_24.png",
    ":images/zoom_w_24.png",
    ":images/rotation.png",
    ":images/rotationSettings.png",
    ":images/top_view.png",
    ":images/left_view.png",
    ":images/right_view.png",
    ":images/bottom_view.png",
    ":images/front_view.png",
    ":images/back_view.png",
    ":images/NW_view.png",
    ":images/NE_view.png",
    ":images/SW_view.png",
    ":images/SE_view.png",
    ":images/perspective.png",
    ":images/isometric.PNG",
    ":images/2dwireframe.png",
    ":images/3dwireframe.png",
    ":images/hiddenline.png",
    ":images/shaded.png",
    ":images/gouraudshaded.png",
    ":images/shaded_edges.png",
    ":images/gouraudshaded_edges.png",
    ":images/sketchy.png",
    ":images/xray.png",
    ":images/conceptual.png",
    ":images/regenAll.png",
    ":images/regenVisible.png",
    ":images/regenVp.png",
    ":images/rect.png",
    ":images/circ.png",
    ":images/handle.png",
    ":images/cloud.png",
    ":images/txt.png",
    ":images/saveMarkup.png",
    ":images/loadMarkup.png",
    ":images/CuttingPlaneColor.png",
    ":images/CuttingPlane.png",
    ":images/CuttingPlaneOff.png",
    ":images/AddCuttingPlaneX.png",
    ":images/AddCuttingPlaneY.png",
    ":images/AddCuttingPlaneZ.png",
    ":images/RemoveCuttingPlane.png",
    ":images/FillCuttingPlane.png",
    ":images/FillCuttingPlaneOff.png",
    ":images/collide.png",
    ":images/collide2.png",
    ":images/wcs.png",
    ":images/fps.png",
    ":images/bgColor.png",
    ":images/gradient_color.png",
    ":images/pick_color.png",
    ":images/lightSetting.png",
    ":images/object.png",
    ":images/properties.png",
    ":images/background.png",
    ":images/vpconf_single.png",
    ":images/vpconf_2vert.png",
    ":images/vpconf_4equal.png",
    ":images/vpconf_4right.png",
    ":images/dialog_error.png",
    ":images/dialog_info.png",
    ":images/dialog_warning.png",
    ":images/anti_aliasing.png",
    ":images/pdf.png",
    ":images/ground_shadow.png",
    ":images/snapshot.png",
    ":images/amb_occlusion.png",
    ":images/hdf5.png",
    ":images/BCFManager.png",
    ":images/about.png",
    ":images/help.png",
    ":images/manual.png",
    ":images/onlineManual.png",
    ":images/pergolalogo.png",
    ":images/kestrelsign.png",
    ":images/measure.png",
    ":images/measureSettings.png",
};

// Rounds up, so a positive length never shrinks to 0: factor 0.9 with 13 gives 11.7 and returns
// 12, and 1 stays 1.
int scaled(float factor, int n) {
    return static_cast<int>(std::ceil(factor * static_cast<float>(n)));
}
} // namespace

// Maps a screen ratio to a shrink factor, which falls as the ratio grows. snapScreenRatio relies
// on the map's ascending key order.
const std::map<float, float>& screenScaleTable() {
    static const std::map<float, float> s_table = {
        {1.0f, 1.0f},   {1.25f, 1.0f}, {1.5f, 0.9f},  {1.75f, 0.85f}, {2.0f, 0.8f},
        {2.25f, 0.75f}, {2.5f, 0.7f},  {3.0f, 0.65f}, {3.5f, 0.6f},
    };
    return s_table;
}

// Returns the largest key not above the ratio: 1.6 passes 1.5, stops at 1.75 and gives 1.5. Ratios
// below 1 give 1, and those beyond the last key give 3.5.
float snapScreenRatio(float ratio) {
    const std::map<float, float>& table = screenScaleTable();
    if (table.empty() || ratio < 1.0f)
        return 1.0f;
    float prev = 1.0f;
    for (const auto& [key, factor] : table) {
        if (key > ratio)
            return prev;
        prev = key;
    }
    return prev;
}

float screenScaleFactor() {
    if (s_cachedFactor >= 0.0f)
        return s_cachedFactor;
    // The factor 1 is cached too, so switching highDpiMode on later has no effect until the cache
    // is reset.
    if (!highDpiMode) {
        s_cachedFactor = 1.0f;
        return s_cachedFactor;
    }
    const float ratio = static_cast<float>(screenDpi) / kReferenceDpi;
    const std::map<float, float>& table = screenScaleTable();
    // An exact lookup with a float key works because snapScreenRatio hands back a key of this very
    // table. For 144 dpi the ratio is 1.5 and the factor 0.9.
    const auto it = table.find(snapScreenRatio(ratio));
    s_cachedFactor = it != table.end() ? it->second : 1.0f;
    return s_cachedFactor;
}

// Call this after changing highDpiMode or screenDpi. Sizes already given to widgets stay as they
// are; the next scaled call uses the new values.
void resetScreenScaleFactorCache() {
    s_cachedFactor = -1.0f;
}

int scaledLength(int n) {
    return scaled(screenScaleFactor(), n);
}

QSize scaledSize(int width, int height) {
    return QSize(scaledLength(width), scaledLength(height));
}

int scaledBaseFontSize() {
    return scaledLength(13);
}

void addScaledSpacing(QBoxLayout* layout, int n) {
    if (layout)
        layout->addSpacing(scaledLength(n));
}

void setScaledFixedHeight(QWidget* widget, int n) {
    if (widget)
        widget->setFixedHeight(scaledLength(n));
}

void setScaledFixedWidth(QWidget* widget, int n) {
    if (widget)
        widget->setFixedWidth(scaledLength(n));
}

// The tree must exist and already have its two columns, as the header modes are set by column
// index. Uniform row heights spare Qt from measuring each row, so the rows must not differ in
// height.
void fitTwoColumnTree(QTreeWidget* tree, bool stretchLast) {
    tree->setUniformRowHeights(true);
    tree->header()->setStretchLastSection(stretchLast);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

QString scaledStyleSheet() {
    const QString sheet = QStringLiteral(
        "QTreeView{ font-size: %5px; }QTreeView::item { padding: %2px %3px; }QTableView { "
        "font-size: %5px; } QRadioButton { font-size: %1px; } QLabel { font-size: %1px; } "
        "QLineEdit { font-size: %1px; } QCheckBox { font-size: %1px; } QComboBox { font-size: "
        "%6px; } QSpinBox { font-size: %1px; } QDoubleSpinBox { font-size: %1px; } QGroupBox { "
        "font-size: %1px; } QPushButton { font-size: %1px; } QTabWidget { font-size: "
        "%1px; }QListWidget { font-size: %5px; }#TreeQPushBtn {font-size: %1px; }#TreeQLineEdit "
        "{font-size: %1px; }#TreeQComboBox {font-size: %6px; }#TreeQCheckBox::indicator { width: "
        "%4px; height: %4px; }");
    // Each arg call fills the lowest numbered marker left, so these calls must stay in the order
    // %1 to %6. At factor 1 outside high dpi mode they give 11, 2, 5, 15, 13 and 11.
    return sheet.arg(scaledLength(highDpiMode ? 12 : 11), 0, 10)
        .arg(scaledLength(2), 0, 10)
        .arg(scaledLength(5), 0, 10)
        .arg(scaledLength(15), 0, 10)
        .arg(scaledLength(13), 0, 10)
        .arg(scaledLength(11), 0, 10);
}

// Replaces the whole application style sheet and needs a living QApplication; call it again after
// the scale changes.
void applyScaledStyleSheet() {
    qApp->setStyleSheet(scaledStyleSheet());
}

QString iconPath(int iconId) {
    // Ids outside 1 to 92 give an empty path instead of reading past the table.
    if (iconId < 1 || iconId > 92)
        return QString();
    return QString::fromLatin1(kIconPaths[iconId - 1]);
}

QPixmap iconPixmap(int iconId, const QSize& size) {
    // The path goes through tr, so a translation can supply another image; without one, tr returns
    // the path itself.
    const QString path =
        iconId >= 1 && iconId <= 92 ? QObject::tr(kIconPaths[iconId - 1]) : QString();
    QPixmap pixmap(path);
    // A size with a width or height below 1 means the image's own size; an image that did not load
    // comes back null.
    if (size.isEmpty() || pixmap.isNull())
        return pixmap;
    return pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap scaledPixmap(const QString& path, const QSize& size, Qt::AspectRatioMode mode) {
    QPixmap pixmap(path);
    // As in iconPixmap, but the caller chooses the aspect mode, so the result may be stretched or
    // exceed the size on one side.
    if (size.width() < 1 || size.height() < 1 || pixmap.isNull())
        return pixmap;
    return pixmap.scaled(size, mode, Qt::SmoothTransformation);
}

bool confirmObjectCount(unsigned int count) {
    // 499 objects pass without a question, 500 ask. With the default prompts and nobody to ask,
    // the answer is Cancel and the result false.
    if (count < 500)
        return true;
    KvLmUIPrompts::Message m;
    m.icon = QMessageBox::Warning;
    m.text = QStringLiteral("Count of objects is %1").arg(count);
    m.informativeText = QStringLiteral("Do you want to continue?");
    m.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    m.defaultButton = QMessageBox::Ok;
    return KvLmUIPrompts::current().showMessage(m) == QMessageBox::Ok;
}

KvString toKvString(const QString& text) {
    // QString holds UTF-16 code units: copy them as they are, up to the first 0.
    return KvString(reinterpret_cast<const char16_t*>(text.utf16()));
}

QString toQString(const KvString& text) {
    const char16_t* p = text.c_str();
    size_t n = 0;
    // Counts UTF-16 code units, not characters: one outside the basic plane counts as 2, which is
    // the length fromUtf16 expects.
    while (p[n])
        ++n;
    return QString::fromUtf16(p, static_cast<int>(n));
}
