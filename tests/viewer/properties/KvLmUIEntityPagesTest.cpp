// The entity and geometry pages: every page of the fixture built in both modes with no failed
// connection, the page dumps against hand-written rows, and the fault cases of the pages.
#include "EntityPagesFixture.h"

#include <QtGlobal>

namespace {

using namespace KvBrowserItem;
using namespace KvLmGeometryType;

QStringList rows(const KvLmUIOrreryObjectProperties& panel) {
    return KvLmUIPageText::pageRows(&panel);
}

// Fails the running test on any failed string connection.
QStringList g_connectWarnings;
void connectWatch(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.contains(QLatin1String("QObject::connect:")))
        g_connectWarnings << text;
}

class EntityPagesTest : public EntityPagesFixture {
protected:
    void SetUp() override {
        EntityPagesFixture::SetUp();
        g_connectWarnings.clear();
        m_previous = qInstallMessageHandler(connectWatch);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(g_connectWarnings.isEmpty()) << g_connectWarnings.join('\n').toStdString();
        EntityPagesFixture::TearDown();
    }
    QtMessageHandler m_previous = nullptr;
};

TEST_F(EntityPagesTest, ConnectWatchSeesAFailedConnection) {
    QObject::connect(m_panel.get(), SIGNAL(noSuchSignal()), m_panel.get(), SLOT(regen()));
    EXPECT_EQ(g_connectWarnings.size(), 1);
    g_connectWarnings.clear();
}

TEST_F(EntityPagesTest, EveryPageConnectsInBothModes) {
    for (int k = 1; k <= 24; ++k)
        ASSERT_FALSE(kind(k).isNull()) << k;
    for (bool editableMode : {false, true}) {
        m_panel->setReadOnlyForTest(!editableMode);
        for (const KvLmEntityId& e : {m_kindsEntity, m_insert, m_light, m_camera}) {
            showEntity(e);
            EXPECT_FALSE(rows(*m_panel).isEmpty());
        }
        for (const auto& [k, id] : m_kinds) {
            showGeometry(id);
            EXPECT_FALSE(rows(*m_panel).isEmpty()) << k;
            EXPECT_TRUE(m_prompts.messages.empty())
                << k << " " << m_prompts.messages.front().text.toStdString();
        }
        showGeometry(m_bareShell);
        for (BrowserItemType t : {kFace, kEdge, kVertex}) {
            showSub(m_fullShell, t, 1);
            showSub(kind(kMesh), t, 1);
        }
        showSub(kind(kPointCloud), kVertex, 1);
    }
    EXPECT_TRUE(m_prompts.messages.empty());
}

} // namespace
