// The entity and geometry pages' fixture: the browsers' sample database plus an entity "Kinds"
// holding one geometry item of each kind 1 to 24, a bare and a fully attributed shell, named
// layers, linetypes, materials and text styles (one duplicated name, one non-ASCII name), and
// the "Plan" view with the sample camera assigned.
#pragma once

#include "PagesFixture.h"

#include <LM_Orrery/KvLmPointCloudSource.h>

#include <QMetaMethod>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>

#include <array>
#include <map>
#include <vector>

/// A fixed list of points handed out in order.
class ListPointSource : public KvPointCloudDataSource {
public:
    explicit ListPointSource(std::vector<KvSourcePoint> points)
        : m_points(std::move(points)) {}
    uint64_t pointCount() const override { return m_points.size(); }
    int32_t constructionValue() const override { return 0; }
    KvSourcePointIteratorPtr createPointIterator() override;

private:
    std::vector<KvSourcePoint> m_points;
};

class EntityPagesFixture : public PagesFixture {
protected:
    void SetUp() override;
    void addNamedStyles();
    void addKinds();
    void attributeFullShell();

    /// The geometry item of a kind in "Kinds".
    KvLmGeometryDataId kind(int32_t k) const { return m_kinds.at(k); }
    /// Shows a geometry item's page; a face, edge or vertex page with a sub-index.
    void showGeometry(const KvLmGeometryDataId& id) {
        m_panel->setKvLmObject(id, KvBrowserItem::kGeometry);
    }
    void showSub(const KvLmGeometryDataId& id, BrowserItemType type, uint32_t index) {
        m_panel->setKvLmObject(id, type, index);
    }
    void showEntity(const KvLmEntityId& id) { m_panel->setKvLmObject(id, KvBrowserItem::kEntity); }
    /// The apply button of a value row, or of the point row a coordinate path ("Center/X:")
    /// belongs to.
    KvLmQPushButton* applyButtonOf(const QString& path) const {
        if (auto* b = widget<KvLmQPushButton>(path))
            return b;
        const int cut = path.lastIndexOf(QLatin1Char('/'));
        QTreeWidgetItem* parent = cut < 0 ? nullptr : item(path.left(cut));
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (QWidget* w = tree()->itemWidget(parent->child(i), 1))
                if (auto* b = w->findChild<KvLmQPushButton*>())
                    return b;
        return nullptr;
    }
    /// Types into edit `edit` of a row's apply button and applies it.
    void applyRow(const QString& path, const QString& text, int edit = 0) {
        KvLmQPushButton* button = applyButtonOf(path);
        ASSERT_NE(button, nullptr) << path.toStdString();
        auto* line = qobject_cast<QLineEdit*>(button->widget(edit));
        ASSERT_NE(line, nullptr) << path.toStdString();
        line->setText(text);
        button->click();
    }
    /// Emits a combo's activated(QString), the signal the pages connect by text.
    void activateText(const QString& path, const QString& text) {
        auto* combo = widget<QComboBox>(path);
        ASSERT_NE(combo, nullptr) << path.toStdString();
        ASSERT_TRUE(QMetaObject::invokeMethod(combo, "activated", Q_ARG(QString, text)));
    }
    void activateIndex(const QString& path, int index) {
        auto* combo = widget<QComboBox>(path);
        ASSERT_NE(combo, nullptr) << path.toStdString();
        emit combo->activated(index);
    }
    /// Clicks a list button with its dialog slot (a "show..." slot) taken off, so that the
    /// lists stay as its loader left them.
    void clickLoader(const QString& path) {
        auto* button = widget<QPushButton>(path);
        ASSERT_NE(button, nullptr) << path.toStdString();
        const QMetaObject* meta = m_panel->metaObject();
        const QMetaMethod clicked = QMetaMethod::fromSignal(&QPushButton::clicked);
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).name().startsWith("show"))
                QObject::disconnect(button, clicked, m_panel.get(), meta->method(i));
        button->click();
    }
    /// The editor of a dialog's top-level row (the widget in column 1, or one inside it).
    template <class W>
    static W* rowWidget(QTreeWidget& t, int row) {
        QWidget* w = t.itemWidget(t.topLevelItem(row), 1);
        if (auto* direct = qobject_cast<W*>(w))
            return direct;
        return w ? w->findChild<W*>() : nullptr;
    }
    /// The text of a dialog row: of line edit `edit` of its apply button, else of its plain line
    /// edit (empty when it has neither).
    static QString rowText(QTreeWidget& t, int row, int edit = 0) {
        if (auto* b = rowWidget<KvLmQPushButton>(t, row))
            return qobject_cast<QLineEdit*>(b->widget(edit))->text();
        auto* e = rowWidget<QLineEdit>(t, row);
        return e ? e->text() : QString();
    }
    /// Types into a dialog row's line edit and applies it.
    static void applyText(QTreeWidget& t, int row, const QString& text) {
        auto* b = rowWidget<KvLmQPushButton>(t, row);
        ASSERT_NE(b, nullptr);
        qobject_cast<QLineEdit*>(b->widget(0))->setText(text);
        b->click();
    }
    /// Writes of one setter on an object since the last resetSignals().
    int64_t writes(const KvLmLinkId& object, const char* setter) const {
        return KvLmWriteCounters::count(object, setter);
    }

    KvLmEntityId m_kindsEntity;
    std::map<int32_t, KvLmGeometryDataId> m_kinds;
    KvLmGeometryDataId m_bareShell, m_fullShell;
    KvLmLayerId m_layerA, m_layerDup1, m_layerDup2, m_layerUmlaut;
    KvLmLinetypeId m_linetype;
    KvLmMaterialId m_material;
    KvLmTextStyleId m_textStyle;
};
