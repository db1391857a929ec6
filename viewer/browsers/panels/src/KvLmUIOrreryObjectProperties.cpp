// KvLmUIOrreryObjectProperties: the collision results in place of the panel's content.
#include <ViewerBrowserPanels/KvLmUIOrreryObjectProperties.h>

#include <ViewerDialogs/KvLmUICollisionDetectionResults.h>

#include <QLabel>
#include <QSplitter>
#include <QStackedLayout>

// Stacks a plain properties page and a collision results page that exists only while collisions
// are on show. onDraggerCollideSl() has showCollisionResults(true) build a fresh m_results and
// then hands it the pairs. The close signal of that page comes back as
// showCollisionResults(false), which drops it and returns to m_normal. m_results is null while no
// results page is up, so it is tested before it is used or replaced.
KvLmUIOrreryObjectProperties::KvLmUIOrreryObjectProperties(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_normal(new QLabel(tr("Properties"), this)) {
    m_normal->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_stack->addWidget(m_normal);
}

void KvLmUIOrreryObjectProperties::showCollisionResults(bool show) {
    if (m_results) {
        m_stack->removeWidget(m_results);
        // deleteLater() and not delete: the close request is a signal of m_results itself, so the
        // object must outlive that emission.
        m_results->deleteLater();
        m_results = nullptr;
    }
    if (!show) {
        m_stack->setCurrentWidget(m_normal);
        return;
    }
    m_results = new KvLmUICollisionDetectionResults(this);
    connect(m_results, &KvLmUICollisionDetectionResults::closeRequestSg, this,
            [this] { showCollisionResults(false); });
    m_stack->addWidget(m_results);
    m_stack->setCurrentWidget(m_results);
    if (!isVisible()) {
        setVisible(true);
        // Beside the view in a splitter: a quarter of the width.
        if (auto* splitter = qobject_cast<QSplitter*>(parentWidget())) {
            // Sizes 500, 100, 200 with this panel last give a total of 800: the panel gets 200,
            // index 0 gets 600 and the rest get 0.
            QList<int> sizes = splitter->sizes();
            int total = 0;
            for (int v : sizes)
                total += v;
            const int own = splitter->indexOf(this);
            for (int i = 0; i < sizes.size(); ++i)
                sizes[i] = i == own ? total / 4 : (i == 0 ? total - total / 4 : 0);
            splitter->setSizes(sizes);
        }
    }
}

void KvLmUIOrreryObjectProperties::onDraggerCollideSl(const KvLmCollidedResultPtr& pWho,
                                                      const KvLmCollidedResultPtr& pWithWhom) {
    showCollisionResults(true);
    std::vector<KvLmCollidedPair> pairs;
    if (pWho && pWithWhom) {
        const std::vector<KvLmSelectionItem> who = pWho->items(), with = pWithWhom->items();
        // Items pair up by position, to the end of the shorter list: three against two give two
        // pairs.
        for (size_t i = 0; i < who.size() && i < with.size(); ++i)
            pairs.push_back({who[i], with[i], 0.0});
    }
    m_results->setPairs(pairs);
}

void KvLmUIOrreryObjectProperties::onClearCollisionResultsSl() {
    if (m_results)
        m_results->clearPairs();
}
