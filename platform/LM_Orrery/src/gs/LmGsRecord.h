// A scene walk kept as a list of sink calls, to be drawn later (on another thread).
#pragma once

#include "LmGsScene.h"
#include "LmGsText.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace LmGs {

struct RecordedCall;

/// The calls a walk made on a sink, in order, with what they pointed at: arrays that a cache
/// owns are kept through their owner (MeshView::keepAlive), the others copied, text masks
/// made (on the walk's thread, where fonts may be used). Calls that point at the scene's own
/// memory (points of stored clouds) are kept as pointers: such a recording borrows from the
/// scene and must be drawn before the scene changes.
struct Recording {
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    std::vector<std::unique_ptr<RecordedCall>> calls;
    bool borrows = false;
    /// Triangles, segments and points the calls draw: what drawing them costs, roughly.
    size_t primitives = 0;
};

/// Records the calls of a walk; its answers to the walk's questions are those of `answers`, the
/// sink the recording will be drawn into (its pass switches set as the walk sets them).
class RecordingSink : public Sink {
public:
    RecordingSink(const Sink& answers, Recording& out);

    /// The walk goes on to another pass: the recording marks where.
    void pass(int kind);

    bool wants(bool transparent) const override { return m_answers.wants(transparent); }
    bool needsFaces() const override { return m_answers.needsFaces(); }
    bool shadedMode() const override { return m_answers.shadedMode(); }
    bool needsEdges() const override { return m_answers.needsEdges(); }
    bool needsClosedness() const override { return m_answers.needsClosedness(); }
    bool wantsTrees() const override { return m_answers.wantsTrees(); }
    bool smoothShading(const Attr& a) const override { return m_answers.smoothShading(a); }
    bool edgesOnce(const Attr& a) const override { return m_answers.edgesOnce(a); }
    bool drawsEdgeSides(const Attr& a, const MeshView& v) const override {
        return m_answers.drawsEdgeSides(a, v);
    }
    bool edgeSides(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override;
    void mesh(const Attr& a, const KvGeMatrix3d& m, const MeshView& v) override;
    void lines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t vertexCount,
               const uint32_t* idx, uint32_t segmentCount) override;
    void keptLines(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t vertexCount,
                   const uint32_t* idx, uint32_t segmentCount,
                   const std::shared_ptr<const void>& owner) override;
    void points(const Attr& a, const KvGeMatrix3d& m, const float* pos, uint32_t count,
                const uint32_t* colors, float size) override;
    void cloud(const Attr& a, const KvGeMatrix3d& m, const KvGeMatrix3d& cellsToWorld,
               const float* pos, uint32_t count, const uint32_t* colors, float size,
               const CloudCells& cells) override;
    void text(const Attr& a, const KvGeMatrix3d& m, const TextRun& run) override;
    void image(const Attr& a, const KvGeMatrix3d& m, const ImageQuad& quad) override;

private:
    const Sink& m_answers;
    Recording& m_out;
};

/// What a recording's calls are drawn into: a sink, with the pass switches and the text drawn
/// from a mask made beforehand.
struct ReplayTarget {
    Sink& sink;
    std::function<void(int kind)> pass;
    std::function<void(const Attr&, const KvGeMatrix3d&, const TextRun&, const TextMask&)> text;
};

/// Makes the calls again, in order; stops between calls when `cancel` is set (false then).
bool replay(const Recording& recording, ReplayTarget& target, const std::atomic<bool>* cancel);

} // namespace LmGs
