// KvLmUISliderMenu: the slide-out menu at the left edge of the main window and the recent-files
// list.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <ViewerShellBase/KvLmBaseUIElement.h>

#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QSignalMapper>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QHBoxLayout;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

/// The rows Open, the two most recent files ("..." for more), Save, Save As, Export to PDF,
/// Options and Exit. Clickable rows send their row name (a recent row: its full path) through
/// the mapper. The recent list is stored under "settings/files/recent", most recent first.
class VIEWERSHELL_EXPORT KvLmUISliderMenu : public KvLmBaseUIElement<QWidget> {
public:
    /// `parent` is the main window; it also parents the mapper. Reads the recent list and
    /// builds the rows.
    explicit KvLmUISliderMenu(QWidget* parent);
    ~KvLmUISliderMenu() override;

    virtual void showMenu();
    /// Closes the opened sub-menus, hides at once and shrinks in half the opening time.
    virtual void hideMenu();
    virtual void setPlacement(int top, int width, int duration, int left);
    /// Called at the end of each hideMenu (the menu is closed then).
    void setClosedHook(std::function<void()> hook) { m_closedHook = std::move(hook); }

    void addSubMenu(KvLmUISliderMenu* menu);
    /// Closes every opened sub-menu; the number of sub-menus.
    int hideSubMenus();
    bool isOpened() const { return m_opened; }
    QPushButton* addButton(const QString& name);
    QPushButton* rowButton(const QString& name) const;

    void addIconRow(const QString& name, const QString& text, const QString& picture,
                    const QSize& pictureSize, const QString& shortcut);
    void addTextRow(const QString& name, const QString& text, const QString& shortcut);
    void addExpandRow(const QString& name, const QString& text);
    void addMenuSeparator();
    void rebuild();

    /// Puts the path first (moving it when present; a new one drops only the last entry of a
    /// list of 7 or more) and stores the list. False, storing nothing, when it is first already.
    bool addRecentFile(const QString& path);
    /// Takes the path out of the recent list (and the store); false when it was not in it.
    bool removeRecentFile(const QString& path);
    const QStringList& recentFiles() const { return m_recentFiles; }

    /// The picture of a lower-case suffix (empty for unknown ones).
    static QString recentFileIcon(const QString& suffix);
    /// The file name, or base name (up to the first dot) + "..." + suffix shortened to fit the
    /// menu's width.
    QString recentDisplayName(const QFileInfo& file) const;

    QSignalMapper* mapper() const { return m_mapper; }
    QVBoxLayout* layout() const { return m_layout; }
    QPropertyAnimation* animation() const { return m_animation; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int left() const { return m_left; }
    int duration() const { return m_duration; }
    const QString& rowStyle() const { return m_rowStyle; }
    const QString& captionStyle() const { return m_captionStyle; }
    const QSize& iconSize() const { return m_iconSize; }

    /// The stored recent list; anything but a list of texts reads as empty.
    static QStringList readRecentFiles();

protected:
    /// The common part of both menus; the slide-out menu then reads the list and builds rows.
    KvLmUISliderMenu(QWidget* parent, bool buildRows);
    /// Takes every row out of the layout and deletes it.
    void clearRows();
    /// A row button under `name` with the picture (none for a null path) and the text.
    QHBoxLayout* newRow(const QString& name, const QString& picture, const QSize& pictureSize,
                        const QString& text);
    /// The shortcut caption, the margins and, when `mapped`, the mapping to `name`.
    void finishRow(QHBoxLayout* row, const QString& name, const QString& shortcut, int leftMargin,
                   bool mapped);
    void addRecentRow(const QString& path);
    void applyPlacement();
    /// After the rows were rebuilt: a closed menu is placed again (zero wide), an open one
    /// stays open at its width with its new height.
    void placeAfterRebuild();
    /// Adds a row or separator to the layout, shown when the menu is.
    void addRowWidget(QWidget* row);

    QVBoxLayout* m_layout = nullptr;
    QPropertyAnimation* m_animation = nullptr;
    bool m_opened = false;
    int m_top = 0;
    int m_width;
    int m_left = 0;
    int m_duration = 300;
    QList<KvLmUISliderMenu*> m_subMenus;
    QPointer<QSignalMapper> m_mapper;
    QString m_rowStyle;
    QString m_captionStyle;
    QSize m_iconSize;
    QStringList m_recentFiles;
    std::function<void()> m_closedHook;
};
