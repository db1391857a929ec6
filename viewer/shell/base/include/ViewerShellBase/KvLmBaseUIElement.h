// KvLmBaseUIElement: a hand-built bar or menu: one widget and its buttons by name.
#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

/// Owns the widget it creates (unless the widget has a Qt parent, which then owns it) and a map
/// from button name to the registered widget. Registered widgets are children of the widget and
/// are never deleted through the map.
template <class T>
class KvLmBaseUIElement {
public:
    KvLmBaseUIElement(const QString& objectName, QWidget* parent)
        : m_widget(new T(parent)) {
        m_widget->setObjectName(objectName);
    }
    virtual ~KvLmBaseUIElement() {
        if (m_widget && !m_widget->parent())
            delete m_widget.data();
    }
    KvLmBaseUIElement(const KvLmBaseUIElement&) = delete;
    KvLmBaseUIElement& operator=(const KvLmBaseUIElement&) = delete;

    T* widget() const { return m_widget.data(); }
    /// The widget registered under the name, or null.
    QWidget* findButton(const QString& name) const { return m_buttons.value(name); }
    /// Registers (or replaces) the widget under the name.
    void registerButton(const QString& name, QWidget* button) { m_buttons.insert(name, button); }
    const QMap<QString, QWidget*>& buttons() const { return m_buttons; }

protected:
    QPointer<T> m_widget;
    QMap<QString, QWidget*> m_buttons;
};
