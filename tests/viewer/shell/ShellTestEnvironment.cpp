// Shell test support.
#include "ShellTestEnvironment.h"

#include <ViewerShell/KvLmUIApplication.h>
#include <ViewerShell/ThreadWorker.h>
#include <ViewerShellBase/KvViewerSettings.h>
#include <ViewerShellBase/RxSystemServicesImpl.h>

#include <ViewerShellBase/KvLmUIHelpers.h>
#include <ViewerViewport/KvLmUIBaseView.h>

#include <LM_Orrery/KvLmDatabase.h>
#include <LM_Orrery/KvLmEntity.h>
#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmModel.h>

#include <QFile>

#include <cstring>

// Supplies what the shell tests run on: the application object, the toolkit start-up and the
// fixture helpers. A global googletest environment installs the system services and starts the
// toolkit before the first test, then undoes both after the last one. Inside that span each
// fixture test gets its own settings store and prompts, and a window that is made on first use.
// The write helpers put input files in the fixture's temporary folder, and openAndWait() loads a
// path through the window.
QApplication* createTestApplication(int& argc, char** argv) {
    return new KvLmUIApplication(argc, argv);
}

namespace {
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_services = RxSystemServicesImpl::createObject();
        // Only a raw pointer is handed over, so m_services holds a reference for the whole run.
        kvrxSetSystemServices(m_services.get());
        kvLmInitialize();
    }
    void TearDown() override {
        // Reverse order of SetUp(): the toolkit shuts down while the services are still installed,
        // and the global pointer is cleared before the last reference held here is dropped.
        kvLmUninitialize();
        kvrxSetSystemServices(nullptr);
        m_services = nullptr;
    }

private:
    KvSmartPtr<RxSystemServicesImpl> m_services;
};
// Registered during static initialisation, so it is in place before the tests run. googletest owns
// and deletes the object; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const s_toolkit =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
} // namespace

void ShellFixture::SetUp() {
    // The scoped store has to exist before openViewerSettings(), so that the flags below land in
    // it.
    m_settings = std::make_unique<ScopedSettingsDir>();
    m_prompts = std::make_unique<RecordingPrompts>();
    // The forms of the families the tests open are switched off unless a test asks for them.
    const auto s = openViewerSettings();
    s->setValueAtPath(QStringLiteral("settings/import_params/stl/flag"), 8 | 3);
    s->setValueAtPath(QStringLiteral("settings/import_params/obj/flag"), 1);
    s->setValueAtPath(QStringLiteral("settings/import_params/dwg/flag"), 4);
    s->setValueAtPath(QStringLiteral("settings/import_params/upc/flag"), 1);
}

void ShellFixture::TearDown() {
    // The window goes first, while the prompts and the settings it may use on closing still exist.
    // A test that never called window() skips this.
    if (m_window) {
        m_window->close();
        m_window.reset();
    }
    // processEvents() alone does not carry out deleteLater() requests, so they are sent
    // explicitly; the null receiver covers every object of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    m_prompts.reset();
    m_settings.reset();
}

KestrelViewerMainWindow& ShellFixture::window() {
    // Built on the first call, so a test can still override the settings from SetUp() before it.
    // Later calls return the same window.
    if (!m_window)
        m_window = std::make_unique<KestrelViewerMainWindow>(0, nullptr);
    return *m_window;
}

bool ShellFixture::waitIdle(int timeoutMs) {
    // Both conditions are needed: between two tasks the window may not be busy although another
    // task is still queued.
    return waitUntil([&] { return !window().isBusy() && window().waitingTaskCount() == 0; },
                     timeoutMs);
}

size_t ShellFixture::databaseCount() {
    return kvLmGetFactory().getDatabasesIterator().count();
}

QStringList ShellFixture::messageTexts() const {
    QStringList texts;
    for (const auto& m : m_prompts->messages)
        texts << m.text;
    return texts;
}

::testing::AssertionResult ShellFixture::noMessages() const {
    if (m_prompts->messages.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << messageTexts().join(QLatin1Char('\n')).toStdString();
}

QString ShellFixture::writeLargeStl(int triangles) {
    const QString path = m_tmp.path() + QStringLiteral("/large.stl");
    QFile file(path);
    // An empty path tells the caller that the file could not be created.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Binary STL is an 80 byte header, a 32-bit count and 50 bytes per triangle, so 1000 triangles
    // give 50084 bytes. A header of spaces cannot be taken for the word "solid" that opens a text
    // STL.
    QByteArray header(80, ' ');
    file.write(header);
    const uint32_t count = uint32_t(triangles);
    file.write(reinterpret_cast<const char*>(&count), 4);
    QByteArray record(50, 0);
    for (int i = 0; i < triangles; ++i) {
        // One normal along z, then three corners. For i = 2 they are (2,0,0), (3,0,0) and (2,1,0),
        // so the triangles stand in a row along x. The 12 floats fill 48 bytes; the last two bytes
        // of the record stay zero.
        float v[12] = {0, 0, 1, float(i), 0, 0, float(i) + 1, 0, 0, float(i), 1, 0};
        std::memcpy(record.data(), v, sizeof v);
        file.write(record);
    }
    return path;
}

QString ShellFixture::writeScene(const QString& name, int devices, bool markups) {
    const QString path = m_tmp.path() + QLatin1Char('/') + name;
    KvLmFactoryId factory = kvLmGetFactory();
    const KvLmDatabaseId id = factory.createDatabase();
    {
        // The inner block releases every object pointer before removeDatabase() is called on the
        // id.
        KvLmDatabasePtr db = id.openObject(1);
        const KvLmModelId modelId = db->createModel(u"Model", 0);
        KvLmModelPtr model = modelId.openObject(1);
        KvLmEntityPtr box = model->appendEntity(u"box").openObject(1);
        const KvGePoint3d v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        // Each face is a corner count followed by that many indexes into v. The first, 4 0 3 2 1,
        // is the bottom, wound so that its normal points down and out of the box.
        const int32_t f[] = {4, 0, 3, 2, 1, 4, 4, 5, 6, 7, 4, 0, 1, 5, 4,
                             4, 1, 2, 6, 5, 4, 2, 3, 7, 6, 4, 3, 0, 4, 7};
        // The last count is the number of integers, 6 faces of 5 entries = 30, not the number of
        // faces.
        box->appendShell(8, v, int32_t(sizeof f / sizeof f[0]), f);
        for (int d = 0; d < devices; ++d) {
            KvLmGsDevicePtr device =
                db->createDevice(KvString::format(u"Device%d", d)).openObject(1);
            const KvLmGsViewId viewId = device->createView(KvString::format(u"View%d", d));
            device->addView(viewId);
            KvLmGsViewPtr view = viewId.openObject(1);
            view->addModel(modelId);
            view->setView(KvGePoint3d(0.5, 0.5, 10), KvGePoint3d(0.5, 0.5, 0.5),
                          KvGeVector3d(0, 1, 0), 3.0, 3.0, 0);
            device->setActiveView(viewId);
            // Only the first device becomes the active one, however many are made.
            if (d == 0)
                device->setActive();
        }
        if (markups) {
            KvLmModelPtr m = db->createModel(u"$KESTREL_LMVIEWER_MARKUPS", 1).openObject(1);
            KvLmEntityPtr markup = m->appendEntity(u"markup").openObject(1);
            KvLmEntityPtr sub = markup->appendSubEntity(u"shape").openAsSubEntity(1);
            const KvGePoint3d line[2] = {{0, 0, 0}, {1, 1, 0}};
            sub->appendPolyline(2, line);
        }
        db->writeFile(toKvString(path));
    }
    // The database served only to write the file; removing it keeps it out of databaseCount().
    factory.removeDatabase(id);
    return path;
}

KvLmUIBaseView* ShellFixture::openAndWait(const QString& path) {
    window().openFilePath(path);
    // Null can mean a timeout here or, below, that the window has no active view.
    if (!waitIdle())
        return nullptr;
    QCoreApplication::processEvents();
    return window().activeView();
}
