// KvLmUINavigationBar: one text button per tool category with a sliding marker under it.
#pragma once

#include <ViewerShell/ViewerShellExport.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QPropertyAnimation;
class QPushButton;
class QWidget;

/// The category buttons. Until it is activated only the last category reacts: it shows or
/// hides the marker and reports 9 or -1. Once active, a click moves the marker under the button
/// and reports the button's user index.
class VIEWERSHELL_EXPORT KvLmUINavigationBar : public QObject {
    Q_OBJECT
public:
    KvLmUINavigationBar();
    ~KvLmUINavigationBar() override;

    QWidget* widget() const { return m_widget.data(); }
    QWidget* slider() const { return m_slider; }
    QWidget* strip() const { return m_strip; }
    const QList<QPushButton*>& items() const { return m_items; }
    QPropertyAnimation* sliderAnimation() const { return m_animation; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    void addItem(const QString& text, int userIndex, int width);
    /// Every category button but the last one.
    void setItemsEnabled(bool enabled);
    /// The marker at the fixed, unscaled geometry (606, 0, 85, strip height) when index is an
    /// item index.
    void parkSlider(int index);
    void deactivate() { m_active = false; }
    /// The button style template filled with the scaled sizes.
    static QString buttonStyle();

signals:
    void onActive(int index);

private slots:
    void onItemClicked();

private:
    QList<QPushButton*> m_items;
    QPointer<QWidget> m_widget;
    QWidget* m_itemRow;
    QWidget* m_strip;
    QWidget* m_slider;
    QPropertyAnimation* m_animation;
    QString m_buttonStyle;
    bool m_active = false;
};
