// A scene-object panel over the browsers' sample database, with helpers that find a page's rows
// by caption and drive their widgets.
#pragma once

#include "../browsers/BrowserFixture.h"

#include <ViewerProperties/KvLmUIOrreryObjectProperties.h>
#include <ViewerProperties/KvLmUIPageText.h>
#include <ViewerProperties/KvLmUIPropertyFactory.h>

#include <ViewerBrowsers/KvLmUIColorComboBox.h>

#include <LM_Orrery/KvLmWriteCounters.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>

#include <functional>
#include <memory>

class PagesFixture : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        KvLmWriteCounters::enable(true);
        m_panel = std::make_unique<KvLmUIOrreryObjectProperties>();
        m_panel->onDatabaseChanged(m_db, KvString(u"/models/project.obj"));
        m_updates = std::make_unique<QSignalSpy>(m_panel.get(),
                                                 &KvLmUIOrreryObjectProperties::updateViewer);
        m_regens =
            std::make_unique<QSignalSpy>(m_panel.get(), &KvLmUIOrreryObjectProperties::regenViewer);
    }
    void TearDown() override {
        m_updates.reset();
        m_regens.reset();
        m_panel.reset();
        KvLmWriteCounters::enable(false);
        BrowserFixture::TearDown();
    }

    QTreeWidget* tree() const { return m_panel->propertyTree(); }

    /// The item at a path of captions ("Size/xMin:"), null when missing.
    QTreeWidgetItem* item(const QString& path) const {
        const QStringList parts = path.split(QLatin1Char('/'));
        QTreeWidgetItem* cur = nullptr;
        for (const QString& p : parts) {
            QTreeWidgetItem* next = nullptr;
            const int n = cur ? cur->childCount() : tree()->topLevelItemCount();
            for (int i = 0; i < n && !next; ++i) {
                QTreeWidgetItem* c = cur ? cur->child(i) : tree()->topLevelItem(i);
                if (c->text(0) == p)
                    next = c;
            }
            if (!next)
                return nullptr;
            cur = next;
        }
        return cur;
    }
    template <class W>
    W* widget(const QString& path) const {
        QTreeWidgetItem* it = item(path);
        if (!it)
            return nullptr;
        QWidget* w = tree()->itemWidget(it, 1);
        if (auto* direct = qobject_cast<W*>(w))
            return direct;
        return w ? w->findChild<W*>() : nullptr;
    }
    /// The shown row as text (caption, kind, text, ro/rw, dimmed/-).
    QString row(const QString& path) const {
        QTreeWidgetItem* it = item(path);
        return it ? KvLmUIPageText::rowText(m_panel.get(), tree(), it) : QStringLiteral("<none>");
    }
    /// Types into an apply row and applies it.
    void apply(const QString& path, const QString& text, int edit = 0) {
        auto* button = widget<KvLmQPushButton>(path);
        ASSERT_NE(button, nullptr) << path.toStdString();
        auto* line = qobject_cast<QLineEdit*>(button->widget(edit));
        ASSERT_NE(line, nullptr);
        line->setText(text);
        button->click();
    }
    void choose(const QString& path, const QString& text) {
        auto* combo = widget<QComboBox>(path);
        ASSERT_NE(combo, nullptr) << path.toStdString();
        emit combo->textActivated(text);
    }
    void tick(const QString& path, bool on) {
        auto* box = widget<QCheckBox>(path);
        ASSERT_NE(box, nullptr) << path.toStdString();
        box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    void pickColor(const QString& path, const KvLmColorDef& c) {
        auto* combo = widget<KvLmUIColorComboBox>(path);
        ASSERT_NE(combo, nullptr) << path.toStdString();
        emit combo->colorChanged(c);
    }
    void editable() { m_panel->setReadOnlyForTest(false); }
    void resetSignals() {
        m_updates->clear();
        m_regens->clear();
        KvLmWriteCounters::clear();
    }

    /// Answers the next dialog with `answer`, keeping its title and minimum size; `look` sees
    /// its tree first (a dialog without one fails the test).
    void answerDialog(int answer, std::function<void(QTreeWidget&)> look) {
        m_prompts.dialogAnswers.push_back(answer);
        m_prompts.onDialog = [this, look](QDialog& d) {
            m_title = d.windowTitle();
            m_minimum = d.minimumSize();
            QTreeWidget* t = d.findChild<QTreeWidget*>();
            ASSERT_NE(t, nullptr);
            look(*t);
        };
    }

    std::unique_ptr<KvLmUIOrreryObjectProperties> m_panel;
    std::unique_ptr<QSignalSpy> m_updates, m_regens;
    /// The title and minimum size of the last dialog answered through answerDialog.
    QString m_title;
    QSize m_minimum;
};
