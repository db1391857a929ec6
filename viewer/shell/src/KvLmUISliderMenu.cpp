// KvLmUISliderMenu.
#include <ViewerShell/KvLmUISliderMenu.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalMapper>
#include <QVBoxLayout>

namespace {
// Settings key shared by the reading of the list and by both methods that change it.
constexpr KvSetting kRecentKey = KvSetting::kFilesRecent;
// With seven files listed, adding a new one drops the last.
constexpr int kMaxRecent = 7;
} // namespace

// The public form builds the full file menu. With buildRows false the menu starts without rows and
// without reading the recent files.
KvLmUISliderMenu::KvLmUISliderMenu(QWidget* parent)
    : KvLmUISliderMenu(parent, true) {}

KvLmUISliderMenu::KvLmUISliderMenu(QWidget* parent, bool buildRows)
    : KvLmBaseUIElement(QStringLiteral("HideMenu"), parent)
    , m_width(scaledLength(250))
    , m_mapper(new QSignalMapper(parent))
    , m_rowStyle(
          QStringLiteral("font: %1px Roboto Medium; padding: 0px 0px 0px %2px; color: black;")
              .arg(scaledLength(15))
              .arg(scaledLength(5)))
    , m_captionStyle(QStringLiteral("font: %1px Roboto Medium; color: gray;").arg(scaledLength(12)))
    , m_iconSize(scaledSize(24, 22)) {
    m_layout = new QVBoxLayout(widget());
    if (buildRows) {
        // Read first, because rebuild() makes its rows from this list.
        m_recentFiles = readRecentFiles();
        // Runs before m_animation is created. That works because placeAfterRebuild leaves the
        // animation alone while the menu is closed; a step added to rebuild() must not use it
        // unconditionally.
        rebuild();
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Width 0 is the closed state, and showMenu opens from whatever geometry it finds. A menu with
    // rows starts at x -100, so its first opening also moves sideways unless it has been placed at
    // m_left before.
    widget()->setGeometry(buildRows ? -100 : m_left, m_top, 0, widget()->height());
    auto* shadow = new QGraphicsDropShadowEffect(widget());
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(5);
    shadow->setColor(QColor(0, 0, 0, 60));
    widget()->setGraphicsEffect(shadow);
    // Child of the menu's widget and deleted with it, which is why showMenu and hideMenu check the
    // widget before they use the animation.
    m_animation = new QPropertyAnimation(widget(), "geometry", widget());
}

KvLmUISliderMenu::~KvLmUISliderMenu() {
    // The mapper belongs to the main window; it goes with the menu it serves.
    delete m_mapper.data();
}

// Accepts a list or a single non-empty text, which becomes a list of one. Other value types and an
// empty text give an empty list, so no row without a path appears.
QStringList KvLmUISliderMenu::readRecentFiles() {
    const QVariant v = openViewerSettings()->value(kRecentKey);
    // A one-entry list reads back as a plain text in the native store.
    if (v.type() == QVariant::StringList)
        return v.toStringList();
    if (v.type() == QVariant::String && !v.toString().isEmpty())
        return QStringList{v.toString()};
    return QStringList();
}

void KvLmUISliderMenu::showMenu() {
    QWidget* w = widget();
    if (!w)
        return;
    w->show();
    w->raise();
    m_opened = true;
    m_animation->stop();
    m_animation->setDuration(m_duration);
    // Starting from the present geometry lets a menu reopened in the middle of a closing slide
    // grow from the width it has reached.
    m_animation->setStartValue(w->geometry());
    m_animation->setEndValue(QRect(m_left, m_top, m_width, w->height()));
    m_animation->start();
}

// Closes the open submenus first, even when this menu's own widget is gone. Submenus already
// closed are skipped, so their closed hooks do not run again.
void KvLmUISliderMenu::hideMenu() {
    for (KvLmUISliderMenu* sub : m_subMenus)
        if (sub && sub->isOpened())
            sub->hideMenu();
    QWidget* w = widget();
    if (!w)
        return;
    // The widget disappears at once. The animation still runs on the hidden widget, in half the
    // opening time, to bring its width back to 0 for the next showMenu.
    w->hide();
    m_opened = false;
    m_animation->stop();
    m_animation->setDuration(int(m_duration * 0.5));
    m_animation->setStartValue(w->geometry());
    m_animation->setEndValue(QRect(m_left, m_top, 0, w->height()));
    m_animation->start();
    // Called last, when m_opened is already false, so the hook sees a closed menu. It is not
    // called if the widget is gone.
    if (m_closedHook)
        m_closedHook();
}

// Meant for a closed menu, since applying the placement sets the width to 0 at once. The new width
// and duration take effect at the next showMenu.
void KvLmUISliderMenu::setPlacement(int top, int width, int duration, int left) {
    m_top = top;
    m_width = width;
    m_duration = duration;
    m_left = left;
    applyPlacement();
}

void KvLmUISliderMenu::applyPlacement() {
    if (QWidget* w = widget())
        w->setGeometry(m_left, m_top, 0, w->height());
}

// Restores the width after adjustSize() has fitted the widget to its rows: 0 for a closed menu,
// m_width for an open one.
void KvLmUISliderMenu::placeAfterRebuild() {
    QWidget* w = widget();
    if (!w)
        return;
    if (!m_opened) {
        applyPlacement();
        return;
    }
    // Rebuilt while the user holds it open (a load ended meanwhile): it stays open.
    m_animation->stop();
    // The slide is stopped before this because its next step would put back the height from before
    // the rebuild.
    w->setGeometry(m_left, m_top, m_width, w->height());
}

void KvLmUISliderMenu::addRowWidget(QWidget* row) {
    m_layout->addWidget(row);
    // A widget added to a shown menu stays hidden until shown, and would count for nothing in
    // the menu's size.
    if (widget()->isVisible())
        row->show();
}

// Closing the added menu brings it to a known state with width 0, and also runs its closed hook if
// one is set. Null is ignored.
void KvLmUISliderMenu::addSubMenu(KvLmUISliderMenu* menu) {
    if (!menu)
        return;
    m_subMenus.append(menu);
    menu->hideMenu();
}

// Returns how many submenus are registered, not how many it closed: with three registered and one
// open the result is 3.
int KvLmUISliderMenu::hideSubMenus() {
    for (KvLmUISliderMenu* sub : m_subMenus)
        if (sub && sub->isOpened())
            sub->hideMenu();
    return int(m_subMenus.size());
}

QPushButton* KvLmUISliderMenu::addButton(const QString& name) {
    auto* button = new QPushButton(widget());
    registerButton(name, button);
    return button;
}

QPushButton* KvLmUISliderMenu::rowButton(const QString& name) const {
    return qobject_cast<QPushButton*>(findButton(name));
}

// Makes a row out of a push button with a layout inside, so the whole row takes the click. The
// caller passes the returned layout to finishRow, which sets the margins and adds what belongs at
// the right edge.
QHBoxLayout* KvLmUISliderMenu::newRow(const QString& name, const QString& picture,
                                      const QSize& pictureSize, const QString& text) {
    QPushButton* button = addButton(name);
    setScaledFixedHeight(button, 40);
    auto* row = new QHBoxLayout(button);
    // The margins of icon and text rows put every row's text at one edge when the picture
    // keeps its box (a file kind without a picture included) and 4 pixels part it from the text.
    row->setSpacing(scaledLength(4));
    // A null name means a row with no picture box at all; any other name keeps the box, even if no
    // picture comes of it.
    if (!picture.isNull()) {
        auto* image = new QLabel(button);
        image->setFixedSize(pictureSize);
        image->setPixmap(scaledPixmap(picture, pictureSize, Qt::IgnoreAspectRatio));
        row->addWidget(image, 0, Qt::AlignLeft);
    }
    auto* label = new QLabel(text, button);
    label->setStyleSheet(m_rowStyle);
    row->addWidget(label, 0, Qt::AlignLeft);
    // Pushes whatever is added later, the shortcut or the arrow, to the right edge.
    row->addStretch(1);
    addRowWidget(button);
    return row;
}

void KvLmUISliderMenu::finishRow(QHBoxLayout* row, const QString& name, const QString& shortcut,
                                 int leftMargin, bool mapped) {
    // The layout was installed on the button, so its parent widget is the row itself.
    auto* button = qobject_cast<QPushButton*>(row->parentWidget());
    if (!shortcut.isEmpty()) {
        auto* caption = new QLabel(shortcut, button);
        caption->setStyleSheet(m_captionStyle);
        row->addWidget(caption, 0, Qt::AlignRight);
    }
    row->setContentsMargins(leftMargin, 0, scaledLength(10), 0);
    if (mapped && button) {
        QObject::connect(button, &QPushButton::clicked, m_mapper.data(),
                         static_cast<void (QSignalMapper::*)()>(&QSignalMapper::map));
        // A click now makes the mapper send `name`, which for a recent file is its full path.
        m_mapper->setMapping(button, name);
    }
}

void KvLmUISliderMenu::addIconRow(const QString& name, const QString& text, const QString& picture,
                                  const QSize& pictureSize, const QString& shortcut) {
    // Null is replaced because newRow would leave out the picture box, and the text would lose its
    // common edge.
    QHBoxLayout* row =
        newRow(name, picture.isNull() ? QStringLiteral("") : picture, pictureSize, text);
    // A wider picture gets a smaller margin. At scale 1 a 24 pixel icon has margin 25 and its text
    // starts at 25 + 24 + 4 = 53; a 30 pixel picture has margin 19, and 19 + 30 + 4 is 53 again.
    finishRow(row, name, shortcut, scaledLength(25) + m_iconSize.width() - pictureSize.width(),
              true);
}

void KvLmUISliderMenu::addTextRow(const QString& name, const QString& text,
                                  const QString& shortcut) {
    // With no picture the margin covers everything: icon width 24 plus 29, which is the 25 of the
    // icon rows and the 4 of spacing, gives the same 53.
    finishRow(newRow(name, QString(), QSize(), text), name, shortcut,
              m_iconSize.width() + scaledLength(29), true);
}

// Not mapped, so a click on this row does not send its name through the mapper as the other rows
// do.
void KvLmUISliderMenu::addExpandRow(const QString& name, const QString& text) {
    QHBoxLayout* row = newRow(name, QString(), QSize(), text);
    auto* arrow = new QLabel(row->parentWidget());
    arrow->setPixmap(scaledPixmap(QStringLiteral(":/images/arrow-right.png"), m_iconSize,
                                  Qt::IgnoreAspectRatio));
    row->addWidget(arrow, 0, Qt::AlignRight);
    finishRow(row, name, QString(), m_iconSize.width() + scaledLength(29), false);
}

void KvLmUISliderMenu::addMenuSeparator() {
    auto* line = new QFrame(widget());
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    addRowWidget(line);
}

// takeAt hands over the layout item but not its widget, so the two are deleted separately. The
// loop ends when takeAt returns null for an empty layout.
void KvLmUISliderMenu::clearRows() {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Later: a row may be the sender of the signal that led here.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The registered buttons are about to be deleted, and rebuild() registers the same names
    // again.
    m_buttons.clear();
}

// The path serves as the row's name, so a click reports the whole path however much the label was
// shortened. The suffix is lowered because recentFileIcon compares exactly: "Plan.DWG" is looked
// up as "dwg".
void KvLmUISliderMenu::addRecentRow(const QString& path) {
    const QFileInfo info(path);
    addIconRow(path, recentDisplayName(info), recentFileIcon(info.suffix().toLower()),
               scaledSize(30, 30), QString());
}

// Throws all rows away and builds them anew from m_recentFiles. addRecentFile and removeRecentFile
// do not call it, so their caller has to when the list has changed.
void KvLmUISliderMenu::rebuild() {
    clearRows();
    addIconRow(QStringLiteral("Open"), QStringLiteral("Open"), QStringLiteral(":/images/open.png"),
               m_iconSize, QStringLiteral("Ctrl+O"));
    if (!m_recentFiles.isEmpty()) {
        addMenuSeparator();
        // Two files at most are listed directly; from three on an expand row follows. Five files
        // give two rows and "...", two files give two rows only.
        for (int i = 0; i < 2 && i < m_recentFiles.size(); ++i)
            addRecentRow(m_recentFiles[i]);
        if (m_recentFiles.size() >= 3)
            addExpandRow(QStringLiteral("OpenRecent"), QStringLiteral("..."));
        addMenuSeparator();
    }
    addIconRow(QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral(":/images/save.png"),
               m_iconSize, QStringLiteral("Ctrl+S"));
    addIconRow(QStringLiteral("SaveAs"), QStringLiteral("Save As"),
               QStringLiteral(":/images/saveAs.png"), m_iconSize, QStringLiteral("Ctrl+Shift+S"));
    addIconRow(QStringLiteral("ExportPDF"), QStringLiteral("Export to PDF"),
               QStringLiteral(":/images/pdf.png"), m_iconSize, QString());
    addIconRow(QStringLiteral("Options"), QStringLiteral("Options"),
               QStringLiteral(":/images/importSettings.png"), m_iconSize, QString());
    addMenuSeparator();
    addTextRow(QStringLiteral("Exit"), QStringLiteral("Exit"), QString());
    widget()->adjustSize();
    if (m_opened || !m_recentFiles.isEmpty())
        placeAfterRebuild();
}

// Moves a known path to the front or inserts a new one there; [a, b, c] with c becomes [c, a, b].
// Paths are compared as exact text. False means the path was first already and nothing was
// written.
bool KvLmUISliderMenu::addRecentFile(const QString& path) {
    const int at = m_recentFiles.indexOf(path);
    if (at == 0)
        return false;
    if (at > 0) {
        m_recentFiles.move(at, 0);
    } else {
        if (m_recentFiles.size() >= kMaxRecent)
            m_recentFiles.removeLast();
        m_recentFiles.prepend(path);
    }
    openViewerSettings()->setValue(kRecentKey, m_recentFiles);
    return true;
}

// Removes every occurrence. When there is none, the settings are not written and the result is
// false.
bool KvLmUISliderMenu::removeRecentFile(const QString& path) {
    if (!m_recentFiles.removeAll(path))
        return false;
    openViewerSettings()->setValue(kRecentKey, m_recentFiles);
    return true;
}

// Expects a lower-case suffix without the dot. An unknown one gives a null string, which
// addIconRow turns into an empty picture box.
QString KvLmUISliderMenu::recentFileIcon(const QString& suffix) {
    static const struct {
        const char* suffix;
        const char* picture;
    } kTable[] = {
        {"lsf", ":images/lsf.png"}, {"dwg", ":images/dwg.png"},  {"dxf", ":images/dxf.png"},
        {"dgn", ":images/dgn.png"}, {"stl", ":images/stl.png"},  {"obj", ":images/obj.png"},
        {"prc", ":images/prc.png"}, {"rfa", ":images/bim.png"},  {"rvt", ":images/bim.png"},
        {"rcs", ":images/rcs.png"}, {"sat", ":images/acis.png"}, {"sab", ":images/acis.png"},
        {"nwd", ":images/dgn.png"}, {"nwc", ":images/dgn.png"},  {"nwf", ":images/dgn.png"},
        {"ifc", ":images/ifc.png"}, {"pts", ":images/pts.png"},  {"xyz", ":images/xyz.png"},
    };
    for (const auto& row : kTable)
        if (suffix == QLatin1String(row.suffix))
            return QString::fromLatin1(row.picture);
    return QString();
}

QString KvLmUISliderMenu::recentDisplayName(const QFileInfo& file) const {
    const QFont font(QStringLiteral("Roboto Medium"), scaledLength(15));
    const QFontMetrics metrics(font);
    const int limit = m_width;
    const QString name = file.fileName();
    if (metrics.horizontalAdvance(name) <= limit)
        return name;
    // baseName() stops at the first dot and suffix() starts after the last, so a name too wide for
    // the menu also loses its middle parts: "plan.v2.dwg" would become "plan...dwg".
    QString base = file.baseName();
    const QString suffix = file.suffix();
    // Cuts one character at a time from the end of the base. The test for an empty base ends the
    // loop when the dots and suffix alone are still too wide.
    while (metrics.horizontalAdvance(base + QStringLiteral("...") + suffix) > limit &&
           !base.isEmpty())
        base.chop(1);
    return base + QStringLiteral("...") + suffix;
}
