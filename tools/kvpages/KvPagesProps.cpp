// kvpages, kind "props": the demo object or one instance of a physical file shown through the
// property editor factory, as the native properties panel lays the rows out.
#include "KvPagesProps.h"

#include "KvPropsDemo.h"
#include "KvPropsText.h"

#include <ViewerPropertyEditors/KvLmUINonCOMGeometryControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyControl.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyFactory.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyControlRows.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>
#include <ViewerResources/ViewerResources.h>
#include <ViewerShellBase/KvLmUIPrompts.h>

#include <BK_Root/KvError.h>
#include <BK_Root/KvRxDynamicLinker.h>
#include <BK_Root/KvRxMember.h>
#include <sdai/ApplicationInstance.h>
#include <sdai/InstanceFactory.h>
#include <sdai/KvDbStub.h>
#include <sdai/KvExpSchemaModule.h>
#include <sdai/KvSpfReader.h>
#include <sdai/Model.h>
#include <sdai/Schema.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace KvPagesProps {

namespace {

void usage(std::FILE* err) {
    std::fprintf(
        err, "usage: kvpages --demo props [--editable] [--set NAME=TEXT]... [--open NAME] "
             "[--show]\n"
             "       kvpages --ifc FILE props --instance '#N' [--editable] [--set NAME=TEXT]... "
             "[--open NAME] [--show]\n");
}

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

struct Options {
    bool demo = false;
    std::string ifcFile;
    std::string instance;
    bool editable = false;
    std::vector<std::pair<QString, QString>> sets;
    QString open;
    bool show = false;
};

bool parse(const std::vector<std::string>& args, Options& o) {
    bool kind = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasNext = i + 1 < args.size();
        if (a == "--demo") {
            o.demo = true;
        } else if (a == "--ifc" && hasNext) {
            o.ifcFile = args[++i];
        } else if (a == "props") {
            kind = true;
        } else if (a == "--instance" && hasNext) {
            o.instance = args[++i];
        } else if (a == "--editable") {
            o.editable = true;
        } else if (a == "--set" && hasNext) {
            const QString s = QString::fromStdString(args[++i]);
            const int eq = s.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return false;
            o.sets.emplace_back(s.left(eq), s.mid(eq + 1));
        } else if (a == "--open" && hasNext) {
            o.open = QString::fromStdString(args[++i]);
        } else if (a == "--show") {
            o.show = true;
        } else {
            return false;
        }
    }
    if (!kind || o.demo == !o.ifcFile.empty())
        return false;
    return o.demo || !o.instance.empty();
}

/// Forwards to another accessor and records every call as the demo's recording accessor does.
class CallLog : public NativePropertyAccessor {
public:
    CallLog(NativePropertyAccessorPtr inner, std::vector<std::string>& calls)
        : m_inner(std::move(inner))
        , m_calls(calls) {}
    KvRxValue getValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member, bool* readOnly,
                       bool* second) override {
        m_calls.push_back("call\tgetValue\t" + nameOf(member.get()));
        return m_inner->getValue(instance, member, readOnly, second);
    }
    KvSmartPtr<KvRxValueIterator>
    getCollectionValues(uint64_t instance, const KvSmartPtr<KvRxCollectionProperty>& collection,
                        bool* readOnly, int32_t* status) override {
        m_calls.push_back("call\tgetCollectionValues\t" + nameOf(collection.get()));
        return m_inner->getCollectionValues(instance, collection, readOnly, status);
    }
    KvResult setValue(uint64_t instance, const KvSmartPtr<KvRxMember>& member,
                      const KvRxValue& value) override {
        m_calls.push_back("call\tsetValue\t" + nameOf(member.get()) + "\t" +
                          value.toString().toUtf8());
        return m_inner->setValue(instance, member, value);
    }

private:
    static std::string nameOf(const KvRxMember* m) {
        return m ? m->name().toUtf8() : std::string();
    }
    NativePropertyAccessorPtr m_inner;
    std::vector<std::string>& m_calls;
};

/// Prints each dialog run instead of showing it (the count question is answered Ok).
class PrintingPrompts : public KvLmUIPrompts {
public:
    explicit PrintingPrompts(std::FILE* out)
        : m_out(out)
        , m_previous(KvLmUIPrompts::install(this)) {}
    ~PrintingPrompts() override { KvLmUIPrompts::install(m_previous); }
    PrintingPrompts(const PrintingPrompts&) = delete;
    PrintingPrompts& operator=(const PrintingPrompts&) = delete;

    QMessageBox::StandardButton showMessage(const Message& m) override {
        std::fprintf(m_out, "message\t%s\t%s\n", utf8(m.text).c_str(),
                     utf8(m.informativeText).c_str());
        return m.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : m.defaultButton;
    }
    int execDialog(QDialog& dialog) override {
        std::fprintf(m_out, "dialog\t%s\n", utf8(dialog.windowTitle()).c_str());
        if (auto* tree = dialog.findChild<QTreeWidget*>())
            for (const QString& row : KvPropsText::treeRows(tree))
                std::fprintf(m_out, "%s\n", utf8(row).c_str());
        if (auto* table = dialog.findChild<QTableWidget*>())
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
                std::fprintf(m_out, "table\t%s\n", utf8(cells.join(QLatin1Char('\t'))).c_str());
            }
        return QDialog::Rejected;
    }

private:
    std::FILE* m_out;
    KvLmUIPrompts* m_previous;
};

/// The object shown: its members, the accessor the rows use and the calls it recorded.
struct Source {
    QString label;
    std::vector<KvSmartPtr<KvRxMember>> members;
    uint64_t instance = 0;
    NativePropertyAccessorPtr accessor;
    std::vector<std::string>* calls = nullptr;
    /// Members without a placement category go under this category (empty: they get no row,
    /// as in the native properties panel).
    QString otherCategory;
};

/// The rows of every member as the native properties panel builds them: categories ("General"
/// first, then by name), rows by weight within them, the first error shown once on `err`.
void buildRows(QTreeWidget* tree, const Source& source, bool readOnly,
               KvLmUINonCOMPropertyControl* holder, std::FILE* err) {
    KvLmUIPropertyEditorErrors::Scope errors(nullptr, [&](const QString& text) {
        std::fprintf(err, "kvpages: %s\n", utf8(text).c_str());
    });
    std::vector<KvLmUIPropertyRowEntry> rows;
    for (const KvSmartPtr<KvRxMember>& member : source.members) {
        KvLmUINonCOMPropertyInfo info;
        info.instance = source.instance;
        if (KvSmartPtr<KvRxCollectionProperty> c = KvRxCollectionProperty::cast(member.get())) {
            info.collectionProperty = c;
        } else {
            KvSmartPtr<KvRxProperty> p = KvRxProperty::cast(member.get());
            if (!p)
                continue;
            info.member = p;
            if (!KvLmUIPropertyEditorErrors::guard([&] {
                    info.value =
                        source.accessor->getValue(source.instance, info.member, nullptr, nullptr);
                }))
                continue;
            if (info.value == KvRxValue())
                continue;
        }
        QString category;
        float weight = 0.0f;
        KvLmUINonCOMPropertyControl* control = nullptr;
        KvLmUIPropertyEditorErrors::guard([&] {
            // Built as rows of the holder, members without a category keep their rows.
            control =
                createPropertyControl(info, readOnly, source.accessor, category, weight, holder);
        });
        if (holder && (category.isEmpty() || category == QLatin1String("\"\"")))
            category = source.otherCategory;
        if (control && !category.isEmpty())
            rows.push_back({control, category, weight});
        else
            KvLmUINonCOMPropertyControl::deleteWithSubControls(control);
    }
    sortPropertyRows(rows.begin(), rows.end());
    QMap<QString, QTreeWidgetItem*> categories;
    for (const KvLmUIPropertyRowEntry& r : rows)
        if (!categories.contains(r.category)) {
            auto* item = new QTreeWidgetItem();
            item->setText(0, r.category);
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            categories.insert(r.category, item);
        }
    QStringList order = categories.keys();
    order.removeAll(QStringLiteral("General"));
    if (categories.contains(QStringLiteral("General")))
        order.prepend(QStringLiteral("General"));
    for (const QString& c : order)
        tree->addTopLevelItem(categories.value(c));
    for (const KvLmUIPropertyRowEntry& r : rows)
        KvLmUIPropertyControlRows::addControlRow(tree, categories.value(r.category), r.control,
                                                 true, nullptr);
    for (const QString& c : order)
        categories.value(c)->setExpanded(true);
}

void printRows(const QTreeWidget* tree, std::FILE* out) {
    for (const QString& row : KvPropsText::treeRows(tree))
        std::fprintf(out, "%s\n", utf8(row).c_str());
}

KvLmUINonCOMPropertyControl* controlOfRow(QTreeWidget* tree, const QString& caption) {
    QTreeWidgetItem* item = KvPropsText::findRow(tree, caption);
    return item ? qobject_cast<KvLmUINonCOMPropertyControl*>(
                      KvLmUIPropertyControlRows::rowControl(tree, item))
                : nullptr;
}

/// Types `text` into the row's editor and commits it as a person would; false with a message
/// when the row takes no such edit.
bool typeInto(KvLmUINonCOMPropertyControl* control, const QString& text, std::string& message) {
    if (!KvPropsText::isEditable(control)) {
        message = "the row is read-only";
        return false;
    }
    if (auto* e = dynamic_cast<KvLmUINonCOMPropertyLineEditControl*>(control)) {
        e->editor()->setText(text);
        emit e->editor()->textEdited(text);
        if (e->applyButton())
            e->applyButton()->click();
        else
            emit e->editor()->returnPressed();
        return true;
    }
    if (auto* c = dynamic_cast<KvLmUINonCOMPropertyCheckBoxControl*>(control)) {
        const QString t = text.toLower();
        c->editor()->setChecked(t == QStringLiteral("true") || t == QStringLiteral("1") ||
                                t == QStringLiteral("checked"));
        return true;
    }
    if (auto* n = dynamic_cast<KvLmUINonCOMPropertyEnumControl*>(control)) {
        const int i = n->editor()->findText(text);
        if (i < 0) {
            message = "no item " + utf8(text);
            return false;
        }
        n->editor()->setCurrentIndex(i);
        return true;
    }
    if (auto* t = dynamic_cast<KvLmUINonCOMPropertyKvCmTransparencyControl*>(control)) {
        const int i = t->editor()->findText(text);
        if (i >= 0) {
            t->editor()->setCurrentIndex(i);
            return true;
        }
        if (t->alphaEdit() && t->applyButton()) {
            t->alphaEdit()->setText(text);
            t->applyButton()->click();
            return true;
        }
        message = "no method " + utf8(text);
        return false;
    }
    message = "the row takes no typed text";
    return false;
}

QPushButton* dotsButton(KvLmUINonCOMPropertyControl* control) {
    for (QPushButton* b : control->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("...") || b->text() == QStringLiteral("Show"))
            return b;
    return nullptr;
}

/// Loads the schema module, reads the file and finds the instance; null with a message on err.
class IfcSource {
public:
    ~IfcSource() {
        m_model = nullptr;
        m_factory = nullptr;
        m_schema = nullptr;
        if (m_module) {
            m_module = nullptr;
            kvrxDynamicLinker()->unloadModule(KvString(u"Joinery"));
        }
    }
    KvDAI::ApplicationInstance* open(const std::string& file, const std::string& number,
                                     std::FILE* err) {
        m_module = kvrxDynamicLinker()->loadModule(KvString(u"Joinery"));
        auto* schemaModule = dynamic_cast<KvExpSchemaModule*>(m_module.get());
        if (!schemaModule) {
            std::fprintf(err, "kvpages: cannot load the schema module: %s\n",
                         kvrxDynamicLinker()->lastError().toUtf8().c_str());
            return nullptr;
        }
        KvRxObjectPtr schema = schemaModule->getSchemaDef();
        m_schema = KvDAI::Schema::cast(schema.get());
        KvRxObjectPtr factory = schemaModule->getInstanceFactory();
        if (factory)
            if (KvRxObject* f = factory->queryX(KvDAI::InstanceFactory::desc()))
                m_factory.attach(static_cast<KvDAI::InstanceFactory*>(f));
        if (!m_schema || !m_factory) {
            std::fprintf(err, "kvpages: the schema module gave no dictionary or factory\n");
            return nullptr;
        }
        m_model = KvDAI::Model::createObject(m_schema, KvDAI::kSdaiReadWrite);
        KvDAI::KvSpfReadResult result;
        KvDAI::KvSpfReader(m_factory.get()).readFile(file, *m_model, result);
        for (const KvDAI::KvSpfProblem& p : result.problems)
            std::fprintf(err, "kvpages: %s #%d line %d: %s\n", p.error ? "error" : "warning",
                         int(p.record), int(p.line), p.message.c_str());
        std::string digits = number;
        if (!digits.empty() && digits[0] == '#')
            digits.erase(0, 1);
        int32_t n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size())
            for (const KvDAIObjectId& id : m_model->entityInstances())
                if (id.stub() && id.stub()->instanceNumber() == n)
                    return id.stub()->object();
        std::fprintf(err, "kvpages: no instance %s in %s\n", number.c_str(), file.c_str());
        return nullptr;
    }

private:
    KvRxModulePtr m_module;
    KvSmartPtr<KvDAI::Schema> m_schema;
    KvSmartPtr<KvDAI::InstanceFactory> m_factory;
    KvSmartPtr<KvDAI::Model> m_model;
};

int runOn(const Source& source, const Options& o, std::FILE* out, std::FILE* err) {
    int code = 0;
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    tree.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The object itself as the parent of uncategorised rows (a re-read of it does nothing).
    std::unique_ptr<KvLmUINonCOMPropertyControl> holder;
    if (!source.otherCategory.isEmpty())
        holder = std::make_unique<KvLmUINonCOMPropertyControl>(
            KvString(reinterpret_cast<const char16_t*>(source.otherCategory.utf16())),
            source.otherCategory, nullptr);
    buildRows(&tree, source, !o.editable, holder.get(), err);
    std::fprintf(out, "object\t%s\n", utf8(source.label).c_str());
    printRows(&tree, out);
    for (const auto& [name, text] : o.sets) {
        std::fprintf(out, "set\t%s\t%s\n", utf8(name).c_str(), utf8(text).c_str());
        KvLmUINonCOMPropertyControl* control = controlOfRow(&tree, name);
        std::string message = "no row " + utf8(name);
        const size_t from = source.calls->size();
        bool typed = false;
        KvLmUIPropertyEditorErrors::Scope errors(nullptr, [&](const QString& t) {
            std::fprintf(err, "kvpages: %s: %s\n", utf8(name).c_str(), utf8(t).c_str());
        });
        if (control)
            typed = typeInto(control, text, message);
        if (!typed) {
            std::fprintf(err, "kvpages: %s: %s\n", utf8(name).c_str(), message.c_str());
            code = 1;
            continue;
        }
        for (size_t i = from; i < source.calls->size(); ++i)
            std::fprintf(out, "%s\n", (*source.calls)[i].c_str());
        printRows(&tree, out);
    }
    if (!o.open.isEmpty()) {
        std::fprintf(out, "open\t%s\n", utf8(o.open).c_str());
        KvLmUINonCOMPropertyControl* control = controlOfRow(&tree, o.open);
        QPushButton* button = control ? dotsButton(control) : nullptr;
        if (!button) {
            std::fprintf(err, "kvpages: %s: no row with a \"...\" button\n", utf8(o.open).c_str());
            code = 1;
        } else {
            PrintingPrompts prompts(out);
            button->click();
        }
    }
    std::fflush(out);
    if (o.show) {
        tree.setWindowTitle(QStringLiteral("kvpages props: %1").arg(source.label));
        tree.resize(560, 720);
        tree.show();
        QApplication::exec();
    }
    return code;
}

} // namespace

bool wants(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "--demo" || args[0] == "--ifc");
}

bool wantsWindow(const std::vector<std::string>& args) {
    return wants(args) && std::find(args.begin(), args.end(), "--show") != args.end();
}

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    Options o;
    if (!parse(args, o)) {
        usage(err);
        return 2;
    }
    // The viewer's icons (the apply buttons').
    initViewerResources();
    try {
        std::vector<std::string> calls;
        Source source;
        if (o.demo) {
            KvPropsDemo::DemoObject demo = KvPropsDemo::makeDemoObject();
            source.label = QStringLiteral("demo");
            source.members = demo.members;
            source.instance = 1;
            source.accessor = demo.accessor;
            source.calls = &demo.accessor->calls;
            return runOn(source, o, out, err);
        }
        IfcSource ifc;
        KvDAI::ApplicationInstance* instance = ifc.open(o.ifcFile, o.instance, err);
        if (!instance)
            return 1;
        for (const KvSmartPtr<KvRxMember>& m : kvrxMembers(instance->isA()))
            source.members.push_back(m);
        QString className = QString::fromStdString(instance->isA()->name().toUtf8());
        className = className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
        source.label = QString::fromStdString(o.instance) + QLatin1Char(' ') + className;
        source.otherCategory = className;
        source.instance = uint64_t(instance->ownObjectId().stub()->instanceNumber());
        source.accessor.reset(new CallLog(
            NativePropertyAccessorPtr(new KvRxObjectPropertyAccessor(KvRxObjectPtr(instance))),
            calls));
        source.calls = &calls;
        return runOn(source, o, out, err);
    } catch (const KvError& e) {
        std::fprintf(err, "kvpages: %s\n", e.description().toUtf8().c_str());
    } catch (const std::bad_alloc&) {
        throw; // told by the program as a whole
    } catch (const std::exception& e) {
        std::fprintf(err, "kvpages: %s\n", e.what());
    }
    return 1;
}

} // namespace KvPagesProps
