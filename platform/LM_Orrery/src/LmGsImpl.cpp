// Interfaces of graphics devices and views: stored data that a renderer reads.
#include "LmConv.h"
#include "LmObjectImpl.h"
#include "LmOpen.h"
#include "LmScene.h"
#include "LmSceneBounds.h"
#include "gs/LmGsField.h"

#include <LM_Orrery/KvLmGs.h>
#include <LM_Orrery/KvLmGsRenderer.h>
#include <LM_Orrery/KvLmModel.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

namespace LmImpl {

namespace K = LmStore;

namespace {

/// A device rectangle stored as four numbers (left, right, bottom, top) under a key: false, with r
/// untouched, when there is none.
bool readRect(const Node* n, uint16_t key, KvLmGsRect& r) {
    // A stored list of any other length counts as no rectangle. The 64-bit numbers are narrowed to
    // the 32-bit fields of the rectangle.
    auto v = n ? n->get<std::vector<int64_t>>(key) : nullptr;
    if (!v || v->size() != 4)
        return false;
    r.m_left = int32_t((*v)[0]), r.m_right = int32_t((*v)[1]);
    r.m_bottom = int32_t((*v)[2]), r.m_top = int32_t((*v)[3]);
    return true;
}

// The order left, right, bottom, top is fixed: readRect and ViewImpl::getDeviceRect both pick the
// numbers out by position.
void storeRect(Node& n, uint16_t key, const KvLmGsRect& r) {
    n.props.set(key, std::vector<int64_t>{r.m_left, r.m_right, r.m_bottom, r.m_top});
}

// The counters of every device by serial, for the life of the process.
class Counters {
public:
    // The function-local static is built on first use, and the language makes that first call safe
    // from several threads.
    static Counters& instance() {
        static Counters s;
        return s;
    }
    // Runs f on the device's counters with the lock held, so f must be short and must not call
    // back into Counters: the mutex is not recursive. A device not seen before starts with a fresh
    // entry.
    template <class F>
    void change(uint64_t device, F f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        f(m_counters[device]);
    }
    // Returns a copy taken under the lock. It uses find rather than the index operator, so asking
    // about an unknown device adds no entry.
    KvLmGsDeviceCounters get(uint64_t device) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_counters.find(device);
        return it == m_counters.end() ? KvLmGsDeviceCounters() : it->second;
    }

    // Raises the device's total and the count of the single option under one lock, so the two stay
    // in step. It cannot go through change, which would lock the same mutex again.
    void countOptionSet(uint64_t device, int32_t option) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counters[device].m_optionSets;
        ++m_optionSets[{device, option}];
    }
    int64_t optionSets(uint64_t device, int32_t option) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_optionSets.find({device, option});
        return it == m_optionSets.end() ? 0 : it->second;
    }

private:
    // Guards both maps below; every public method takes it before touching them.
    std::mutex m_mutex;
    std::unordered_map<uint64_t, KvLmGsDeviceCounters> m_counters;
    // An ordered map, because the standard library has no hash for a pair key.
    std::map<std::pair<uint64_t, int32_t>, int64_t> m_optionSets;
};

// A view over a stored node: the class adds no data members, and its methods look the node up
// through node() when called, which may give null. Lists are copied out, changed and written back
// whole. Camera and viewport are read through cameraNode, but written to the view's own node.
// Projection, pixel scale and hit tests are derived from these and from the device's rectangle on
// each call.
class ViewImpl : public ObjectImpl<KvLmGsView> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmGsViewId getId() const override { return KvLmGsViewId::fromSerial(m_serial); }
    KvLmGsDeviceId getDevice() const override { return getId().getDevice(); }
    // The device holds the serial of its one active view, so activity is a comparison and no flag
    // is kept on the view.
    bool isActive() const override {
        Node* n = node();
        return n && n->parent && n->parent->getRef(K::kActiveView) == m_serial;
    }

    // A copy, so addModel and removeModel can edit it and store it back, and regen can hand it on
    // while the node stays as it is.
    std::vector<uint64_t> models() const {
        Node* n = node();
        return n ? n->getRefs(K::kModels) : std::vector<uint64_t>();
    }
    // The stored list itself: walking a view's models one by one stays linear.
    const std::vector<uint64_t>* storedModels() const {
        // The result points into the node, so it must not be held across addModel or removeModel,
        // which replace the list. Null means no node or no list.
        Node* n = node();
        const K::Refs* r = n ? n->get<K::Refs>(K::kModels) : nullptr;
        return r ? &r->serials : nullptr;
    }
    int32_t numModels() const override {
        const std::vector<uint64_t>* m = storedModels();
        return m ? int32_t(m->size()) : 0;
    }
    // An index out of range, or a view without a list, gives the id of serial 0, which is the null
    // id.
    KvLmModelId modelAt(int32_t i) const override {
        const std::vector<uint64_t>* m = storedModels();
        return KvLmModelId::fromSerial(m && i >= 0 && size_t(i) < m->size() ? (*m)[size_t(i)] : 0);
    }
    // The model must exist in the store. Adding one that is already listed succeeds and leaves it
    // in the list once, at its old place.
    int32_t addModel(const KvLmModelId& model) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        if (!LmStore::findNode(model.serial(), Kind::kModel))
            return KvLmResult::kInvalidInput;
        auto m = models();
        if (std::find(m.begin(), m.end(), model.serial()) == m.end())
            m.push_back(model.serial());
        n->setRefs(K::kModels, m);
        return KvLmResult::kOk;
    }
    // The model is not looked up in the store, so the serial of a model that is gone can still be
    // taken off the list.
    int32_t removeModel(const KvLmModelId& model) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        auto m = models();
        auto it = std::find(m.begin(), m.end(), model.serial());
        if (it == m.end())
            return KvLmResult::kNotFound;
        m.erase(it);
        n->setRefs(K::kModels, m);
        return KvLmResult::kOk;
    }
    bool hasModel(const KvLmModelId& model) const override {
        auto m = models();
        return std::find(m.begin(), m.end(), model.serial()) != m.end();
    }

    // A sibling (overlay) view draws with the camera and the viewport of the view it is a
    // sibling of, while that view lives.
    Node* cameraNode() const {
        // Only one step is taken: the owner's own owner is not followed. The camera getters and
        // getViewport both come through here, which keeps an overlay aligned with its owner.
        Node* n = node();
        if (!n)
            return n;
        const uint64_t owner = n->getRef(K::kSiblingOwner);
        // A view without an owner, or one that names itself, uses its own node.
        if (owner == 0 || owner == n->serial)
            return n;
        Node* o = const_cast<Node*>(LmStore::findNode(owner, Kind::kView));
        // When the owner is gone the overlay falls back to the camera and viewport stored on
        // itself.
        return o ? o : n;
    }
    // Each property missing from the node keeps the default of KvLmViewCamera, so a new view, or
    // one without a node, still yields a complete camera.
    KvLmViewCamera getCamera() const override {
        KvLmViewCamera c;
        Node* n = cameraNode();
        if (!n)
            return c;
        c.m_position = n->getPoint(K::kPosition, c.m_position);
        c.m_target = n->getPoint(K::kTarget, c.m_target);
        c.m_up = n->getVector(K::kUp, c.m_up);
        c.m_fieldWidth = n->getDouble(K::kFieldWidth, c.m_fieldWidth);
        c.m_fieldHeight = n->getDouble(K::kFieldHeight, c.m_fieldHeight);
        c.m_projection = int32_t(n->getInt(K::kProjection, c.m_projection));
        c.m_lensLength = n->getDouble(K::kLensLength, c.m_lensLength);
        return c;
    }
    // Stores on the view's own node, even for an overlay whose getCamera reads the owner. What is
    // stored here on an overlay is read once it has no living owner.
    int32_t setCamera(const KvLmViewCamera& c) override {
        KvLmWriteCounters::note(m_serial, "setCamera");
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        n->setPoint(K::kPosition, c.m_position);
        n->setPoint(K::kTarget, c.m_target);
        n->setVector(K::kUp, c.m_up);
        n->setDouble(K::kFieldWidth, c.m_fieldWidth);
        n->setDouble(K::kFieldHeight, c.m_fieldHeight);
        n->setInt(K::kProjection, c.m_projection);
        n->setDouble(K::kLensLength, c.m_lensLength);
        return KvLmResult::kOk;
    }
    // Starts from the current camera so that the lens length, which has no argument here, is kept.
    int32_t setView(const KvGePoint3d& p, const KvGePoint3d& t, const KvGeVector3d& up, double w,
                    double h, int32_t projection) override {
        KvLmViewCamera c = getCamera();
        c.m_position = p, c.m_target = t, c.m_up = up, c.m_fieldWidth = w, c.m_fieldHeight = h;
        c.m_projection = projection;
        return setCamera(c);
    }
    bool isPerspective() const override { return getCamera().m_projection == 1; }
    void zoomExtents(const KvGePoint3d& a, const KvGePoint3d& b, bool) override {
        Node* n = node();
        if (!n)
            return;
        KvGeExtents3d e;
        // Equal corners are the signal to use the scene's extents. With nothing to show, the
        // camera is left as it is.
        if (a == b) {
            // An empty box: the view's own scene.
            if (getModelsExtents(e) != KvLmResult::kOk)
                return;
        } else {
            e.comparingSet(a, b);
        }
        LmScene::zoomViewToExtents(n, e);
    }
    // The field is divided by the factor, so 2 turns a field of 100 by 50 into 50 by 25 and things
    // look twice as large; a factor below 1 shows more.
    void zoom(double factor) override {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // factors. Infinity passes that test and needs its own, as it would make the field zero.
        if (!(factor > 0.0) || !std::isfinite(factor))
            return;
        KvLmViewCamera c = getCamera();
        c.m_fieldWidth /= factor, c.m_fieldHeight /= factor;
        setCamera(c);
    }
    // The offset is given along the view's own axes and turned into world axes first. Eye and
    // target move by the same vector, so direction and distance between them do not change.
    void dolly(const KvGeVector3d& eye) override {
        KvLmViewCamera c = getCamera();
        KvGeVector3d v = eye;
        v.transformBy(eyeToWorldMatrix());
        c.m_position += v, c.m_target += v;
        setCamera(c);
    }
    // Builds a right-handed unit frame: z from the target towards the eye, y the up vector, x to
    // the right. With the eye at (0,0,10), the target at the origin and up (0,1,0), the result is
    // x (1,0,0), y (0,1,0), z (0,0,1).
    void axes(KvGeVector3d& x, KvGeVector3d& y, KvGeVector3d& z) const {
        const KvLmViewCamera c = getCamera();
        z = c.m_position - c.m_target;
        // An eye placed on its target gives no direction, and a zero vector cannot be normalized,
        // so the world Z axis stands in.
        if (z.isZeroLength())
            z = {0, 0, 1};
        z.normalize();
        // Takes out the part of up that lies along z. The formula holds only for a unit z, hence
        // the normalize before it.
        y = c.m_up - z * c.m_up.dotProduct(z);
        // An up vector parallel to the view direction leaves nothing over; any perpendicular then
        // serves as y.
        if (y.isZeroLength())
            y = z.perpVector();
        y.normalize();
        // y and z are unit length and perpendicular, so x needs no normalize.
        x = y.crossProduct(z);
    }
    // The eye frame has its origin at the target, not at the camera position. The target is
    // therefore at z = 0 and points nearer the camera have positive z, which projectionMatrix
    // depends on.
    KvGeMatrix3d eyeToWorldMatrix() const override {
        KvGeVector3d x, y, z;
        axes(x, y, z);
        KvGeMatrix3d m;
        m.setCoordSystem(getCamera().m_target, x, y, z);
        return m;
    }
    KvGeMatrix3d worldToEyeMatrix() const override { return eyeToWorldMatrix().inverse(); }
    /// The field the view's viewport shows: the camera field widened to the viewport's aspect,
    /// as the renderer draws it.
    void shownField(const KvLmViewCamera& c, double& w, double& h) const {
        // Differences are taken as absolute values below, because a device rectangle may have its
        // top below its bottom; only the proportions matter here.
        const KvLmGsRect r = getDeviceRect();
        LmGs::effectiveField(c.m_fieldWidth, c.m_fieldHeight,
                             std::abs(double(r.m_right - r.m_left)),
                             std::abs(double(r.m_top - r.m_bottom)), w, h);
    }
    // Scales eye coordinates so that the shown field spans -1 to 1: with a shown width of 20, x =
    // 10 lands on 1. Entries not set here rely on a new matrix being the identity.
    KvGeMatrix3d projectionMatrix() const override {
        const KvLmViewCamera c = getCamera();
        KvGeMatrix3d m;
        double w, h;
        shownField(c, w, h);
        m.entry[0][0] = 2.0 / w;
        m.entry[1][1] = 2.0 / h;
        if (c.m_projection == 1) {
            // Makes the divisor 1 - z/d, where d is the distance from camera to target. At the
            // target plane it is 1, so the field has its stated size there; halfway to the camera
            // it is 0.5 and things appear twice as large. With d = 0 the projection stays parallel
            // rather than dividing by zero.
            const double d = (c.m_position - c.m_target).length();
            if (d > 0.0)
                m.entry[3][2] = -1.0 / d;
        }
        return m;
    }
    // Maps -1 to 1 onto the view's pixels. For left 100 and right 500 the scale is 200 and the
    // offset 300, so -1 gives 100 and 1 gives 500. A rectangle whose top is below its bottom gets
    // a negative y scale, which flips the picture as needed.
    KvGeMatrix3d screenMatrix() const override {
        const KvLmGsRect r = getDeviceRect();
        KvGeMatrix3d m;
        m.entry[0][0] = 0.5 * (r.m_right - r.m_left);
        m.entry[0][3] = 0.5 * (r.m_right + r.m_left);
        m.entry[1][1] = 0.5 * (r.m_top - r.m_bottom);
        m.entry[1][3] = 0.5 * (r.m_top + r.m_bottom);
        return m;
    }
    // Read from right to left: world to eye, eye to the -1 to 1 range, then to device pixels. The
    // order cannot be changed.
    KvGeMatrix3d worldToDeviceMatrix() const override {
        return screenMatrix() * projectionMatrix() * worldToEyeMatrix();
    }
    KvGeMatrix3d viewingMatrix() const override { return worldToEyeMatrix(); }
    // Serials whose model is gone, and models without extents, are passed over. The output is
    // overwritten in any case, so on kNotFound the caller holds an empty box and not its earlier
    // value.
    int32_t getModelsExtents(KvGeExtents3d& ext) const override {
        KvGeExtents3d all;
        for (uint64_t s : models())
            if (const Node* m = LmStore::findNode(s, Kind::kModel)) {
                KvGeExtents3d e;
                if (LmScene::modelExtents(m, e))
                    all.addExt(e);
            }
        ext = all;
        return all.isValidExtents() ? KvLmResult::kOk : KvLmResult::kNotFound;
    }
    // The box is transformed only when it is valid, since an empty one has no real corners to
    // move.
    int32_t getEyeExtents(KvGeExtents3d& ext) const override {
        const int32_t r = getModelsExtents(ext);
        if (r == KvLmResult::kOk)
            ext.transformBy(worldToEyeMatrix());
        return r;
    }

    LM_PROP(int32_t, getRenderMode, setRenderMode, K::kRenderMode, 0)
    LM_PROP(KvLmVisualStyleId, getVisualStyle, setVisualStyle, K::kVisualStyle, KvLmVisualStyleId())
    void regen() override {
        // The regeneration is counted on the device, so a view without a parent has nowhere to
        // count and does nothing.
        Node* n = node();
        if (!n || !n->parent)
            return;
        LmScene::regenerateModels(n->database(), models());
        Counters::instance().change(n->parent->serial,
                                    [](KvLmGsDeviceCounters& c) { ++c.m_regenView; });
    }
    LM_PROP(KvLmGsViewBackgroundId, getBackground, setBackground, K::kBackground,
            KvLmGsViewBackgroundId())
    LM_PROP(int32_t, getLineWeightMode, setLineWeightMode, K::kLineWeightMode, 0)
    LM_PROP(double, getLineWeightScale, setLineWeightScale, K::kLineWeightScale, 1.0)
    void getViewport(KvGePoint2d& ll, KvGePoint2d& ur) const override {
        // The viewport is a fraction of the device rectangle, lower-left corner then upper-right.
        // An overlay reports that of its owner.
        Node* n = cameraNode();
        std::vector<double> v;
        if (n)
            if (auto p = n->get<std::vector<double>>(K::kViewport))
                v = *p;
        // Anything but exactly four numbers, a missing property included, means the whole device.
        if (v.size() == 4)
            ll = {v[0], v[1]}, ur = {v[2], v[3]};
        else
            ll = {0, 0}, ur = {1, 1};
    }
    int32_t setViewport(const KvGePoint2d& ll, const KvGePoint2d& ur) override {
        KvLmWriteCounters::note(m_serial, "setViewport");
        return setProp<std::vector<double>>(K::kViewport, {ll.x, ll.y, ur.x, ur.y});
    }
    // All four edges belong to the viewport, so a point on an edge shared by two views is in both;
    // DeviceImpl::viewAtPoint settles that by its search order.
    bool viewportContains(const KvGePoint2d& p) const override {
        KvGePoint2d ll, ur;
        getViewport(ll, ur);
        return p.x >= ll.x && p.x <= ur.x && p.y >= ll.y && p.y <= ur.y;
    }
    // Computed from the device rectangle on each call, so it follows a resize without an update to
    // the view. Without a parent or a stored rectangle, the default rectangle comes back.
    KvLmGsRect getDeviceRect() const override {
        KvLmGsRect out;
        Node* n = node();
        if (!n || !n->parent)
            return out;
        auto r = n->parent->get<std::vector<int64_t>>(K::kDeviceRect);
        if (!r || r->size() != 4)
            return out;
        KvGePoint2d ll, ur;
        getViewport(ll, ur);
        const double w = double((*r)[1] - (*r)[0]), h = double((*r)[3] - (*r)[2]);
        // Each edge is rounded from its own fraction, not from a rounded width, so two views that
        // meet at 0.333 of a 1000 pixel device both use pixel 333, with no gap or overlap. An
        // inverted rectangle works too: bottom 600, top 0 and a fraction of 0.25 give 600 - 150 =
        // 450.
        out.m_left = int32_t((*r)[0] + std::lround(ll.x * w));
        out.m_right = int32_t((*r)[0] + std::lround(ur.x * w));
        out.m_bottom = int32_t((*r)[2] + std::lround(ll.y * h));
        out.m_top = int32_t((*r)[2] + std::lround(ur.y * h));
        return out;
    }
    // The point is ignored: the scale is that of the target plane. With 600 pixels of height and a
    // shown field 30 high, it is 20.
    double pixelsPerUnit(const KvGePoint3d&) const override {
        const KvLmGsRect r = getDeviceRect();
        const double h = std::abs(double(r.m_top - r.m_bottom));
        double fw, fh;
        shownField(getCamera(), fw, fh);
        // Without a device height there is no scale to give, and 1.0 keeps callers that divide by
        // the result working.
        return h > 0.0 ? h / fh : 1.0;
    }
    // Tests only sideways position; depth and the clip distances play no part. A point exactly on
    // the border is not outside.
    bool isOutsideView(const KvGePoint3d& p) const override {
        KvGePoint3d q = p;
        q.transformBy(projectionMatrix() * worldToEyeMatrix());
        return std::abs(q.x) > 1.0 || std::abs(q.y) > 1.0;
    }
    void getFrontClip(bool& on, double& d) const override { clip(K::kFrontClip, on, d); }
    int32_t setFrontClip(bool on, double d) override { return setClip(K::kFrontClip, on, d); }
    void getBackClip(bool& on, double& d) const override { clip(K::kBackClip, on, d); }
    int32_t setBackClip(bool on, double d) override { return setClip(K::kBackClip, on, d); }
    LM_PROP(bool, getBorderVisible, setBorderVisible, K::kBorderVisible, false)
    LM_PROP(KvLmColorDef, getBorderColor, setBorderColor, K::kBorderColor, KvLmColorDef(0, 0, 0))
    LM_PROP(int32_t, getBorderWidth, setBorderWidth, K::kBorderWidth, 1)

    std::vector<double> planes() const { return prop<std::vector<double>>(K::kCuttingPlanes); }
    // Replaces the whole list, so callers read planes() first and pass back the edited copy.
    void setPlanes(const std::vector<double>& p) {
        setProp<std::vector<double>>(K::kCuttingPlanes, p);
    }
    // A plane takes six numbers, origin then normal, so a list of 12 numbers is two planes.
    int32_t numCuttingPlanes() const override { return int32_t(planes().size() / 6); }
    /// A plane the renderer applies: a finite origin and a finite, non-zero normal.
    static bool drawablePlane(const KvGePlane& pl) {
        const KvGePoint3d& o = pl.origin();
        const KvGeVector3d& n = pl.normal();
        return pl.isValid() && std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) &&
               std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
    }
    // The limit is tested before the plane itself, so a full list answers kNotApplicable even for
    // a plane that could not be drawn.
    int32_t addCuttingPlane(const KvGePlane& pl) override {
        if (!node())
            return KvLmResult::kNullInterface;
        auto p = planes();
        // A plane past the renderer's clip planes, or one it cannot apply, is refused rather
        // than stored and silently not cut.
        if (p.size() / 6 >= size_t(KvLmGsView::kMaxCuttingPlanes))
            return KvLmResult::kNotApplicable;
        if (!drawablePlane(pl))
            return KvLmResult::kInvalidInput;
        push(p, pl);
        setPlanes(p);
        return KvLmResult::kOk;
    }
    int32_t getCuttingPlane(int32_t i, KvGePlane& pl) const override {
        auto p = planes();
        if (i < 0 || size_t(i) >= p.size() / 6)
            return KvLmResult::kIndexOutOfRange;
        // Plane 1, for instance, occupies numbers 6 to 11.
        const double* d = p.data() + 6 * i;
        pl.set({d[0], d[1], d[2]}, {d[3], d[4], d[5]});
        return KvLmResult::kOk;
    }
    // Overwrites the six numbers in place, so the other planes keep their index. The new plane
    // passes the same test as in addCuttingPlane, and a refused one leaves the old plane stored.
    int32_t replaceCuttingPlane(int32_t i, const KvGePlane& pl) override {
        auto p = planes();
        if (i < 0 || size_t(i) >= p.size() / 6)
            return KvLmResult::kIndexOutOfRange;
        if (!drawablePlane(pl))
            return KvLmResult::kInvalidInput;
        std::vector<double> one;
        push(one, pl);
        std::copy(one.begin(), one.end(), p.begin() + 6 * i);
        setPlanes(p);
        return KvLmResult::kOk;
    }
    // Later planes move down by one index, so a caller removing several should start with the
    // highest.
    int32_t removeCuttingPlane(int32_t i) override {
        auto p = planes();
        if (i < 0 || size_t(i) >= p.size() / 6)
            return KvLmResult::kIndexOutOfRange;
        p.erase(p.begin() + 6 * i, p.begin() + 6 * i + 6);
        setPlanes(p);
        return KvLmResult::kOk;
    }
    void removeAllCuttingPlanes() override { setPlanes({}); }
    // The colour is reported even when the fill is off, so switching it off and on again does not
    // lose it.
    void getSectionFill(bool& on, uint32_t& rgba) const override {
        on = prop<bool>(K::kSectionFill, false);
        rgba = prop<uint32_t>(K::kSectionFillColor, 0xFF0000FFu);
    }
    // Only the result of the second store is returned.
    int32_t setSectionFill(bool on, uint32_t rgba) override {
        setProp<bool>(K::kSectionFill, on);
        return setProp<uint32_t>(K::kSectionFillColor, rgba);
    }
    void getSectionFillPattern(bool& on, int32_t& style, uint32_t& rgba) const override {
        on = prop<bool>(K::kSectionPattern, false);
        style = prop<int32_t>(K::kSectionPatternStyle, 0);
        rgba = prop<uint32_t>(K::kSectionPatternColor, 0xFF000000u);
    }
    int32_t setSectionFillPattern(bool on, int32_t style, uint32_t rgba) override {
        setProp<bool>(K::kSectionPattern, on);
        setProp<int32_t>(K::kSectionPatternStyle, style);
        return setProp<uint32_t>(K::kSectionPatternColor, rgba);
    }
    LM_PROP(KvLmDefaultLighting, getDefaultLighting, setDefaultLighting, K::kLighting,
            KvLmDefaultLighting())
    std::vector<KvLmLayerId> getHiddenLayers() const override {
        return prop<std::vector<KvLmLayerId>>(K::kHiddenLayers);
    }
    // Copies and walks the list on each call; a loop over many layers does better to take
    // getHiddenLayers once.
    bool isLayerHidden(const KvLmLayerId& l) const override {
        auto h = getHiddenLayers();
        return std::find(h.begin(), h.end(), l) != h.end();
    }
    // Hiding a layer twice keeps one entry. The layer id is stored as given, without a lookup.
    int32_t hideLayer(const KvLmLayerId& l) override {
        KvLmWriteCounters::note(m_serial, "hideLayer");
        auto h = getHiddenLayers();
        if (std::find(h.begin(), h.end(), l) == h.end())
            h.push_back(l);
        return setProp<std::vector<KvLmLayerId>>(K::kHiddenLayers, h);
    }
    // Showing a layer that was not hidden is no error; the same list is simply stored again.
    int32_t showLayer(const KvLmLayerId& l) override {
        KvLmWriteCounters::note(m_serial, "showLayer");
        auto h = getHiddenLayers();
        std::erase(h, l);
        return setProp<std::vector<KvLmLayerId>>(K::kHiddenLayers, h);
    }
    // The link is kept on the overlay only, as a reference to its owner, so the overlays are found
    // by scanning the device's views.
    KvLmGsViewIterator getSiblingViews() const override {
        std::vector<KvLmGsViewId> out;
        Node* n = node();
        if (n && n->parent)
            for (const LmStore::NodePtr& c : n->parent->children)
                if (c->kind == Kind::kView && c->getRef(K::kSiblingOwner) == m_serial)
                    out.push_back(KvLmGsViewId::fromSerial(c->serial));
        // The ids are gathered beforehand, so the caller may add or remove views while stepping
        // through them.
        return KvLmGsViewIterator(std::move(out));
    }
    // Both views must be on the same device and must differ. A view has one owner reference, so
    // attaching it here detaches it from any earlier owner.
    int32_t addSiblingView(const KvLmGsViewId& v) override {
        Node* n = node();
        Node* s = const_cast<Node*>(LmStore::findNode(v.serial(), Kind::kView));
        if (!n || !s || s == n || s->parent != n->parent)
            return KvLmResult::kNotFound;
        s->setRef(K::kSiblingOwner, m_serial);
        return KvLmResult::kOk;
    }
    // Creates the overlay as a child of the device, next to this view. It does not enter the
    // device's list of added views, so numViews does not count it.
    KvLmGsViewId addSiblingView(const KvString& name) override {
        Node* n = node();
        if (!n || !n->parent)
            return KvLmGsViewId();
        Node* s = LmScene::append(n->parent, Kind::kView, 0, name);
        s->setRef(K::kSiblingOwner, m_serial);
        // Set only for overlays created here; an existing view attached by id keeps its own
        // setting.
        s->props.set(K::kNeedSave, int64_t(0));
        return KvLmGsViewId::fromSerial(s->serial);
    }
    // Takes the overlay out of the device's children altogether, whereas DeviceImpl::removeView
    // only unlists a view and clears its owner.
    int32_t removeSiblingView(const KvLmGsViewId& v) override {
        Node* n = node();
        const Node* s = LmStore::findNode(v.serial(), Kind::kView);
        if (!n || !s || s->getRef(K::kSiblingOwner) != m_serial)
            return KvLmResult::kNotFound;
        LmStore::removeChild(n->parent, v.serial());
        return KvLmResult::kOk;
    }
    // Returns the stored reference without checking that the owner still lives; cameraNode does
    // make that check.
    KvLmGsViewId getSiblingOwner() const override {
        Node* n = node();
        return KvLmGsViewId::fromSerial(n ? n->getRef(K::kSiblingOwner) : 0);
    }
    LM_PROP(KvLmEntityId, getAssignedCamera, setAssignedCamera, K::kAssignedCamera, KvLmEntityId())
    bool getPixelViewport(KvLmGsRect& r) const override {
        return readRect(node(), K::kPixelViewport, r);
    }
    // Kept under its own key, apart from the fractional viewport. getDeviceRect is worked out from
    // the latter and does not look at this one.
    int32_t setPixelViewport(const KvLmGsRect& r) override {
        KvLmWriteCounters::note(m_serial, "setPixelViewport");
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        storeRect(*n, K::kPixelViewport, r);
        return KvLmResult::kOk;
    }

private:
    // Defines the six-number layout that getCuttingPlane and the index arithmetic of the other
    // plane methods count on.
    static void push(std::vector<double>& p, const KvGePlane& pl) {
        const KvGePoint3d& o = pl.origin();
        const KvGeVector3d& n = pl.normal();
        p.insert(p.end(), {o.x, o.y, o.z, n.x, n.y, n.z});
    }
};

// A device over a stored node. Its views are child nodes, and a separate list names those that
// have been added to it, so a view can exist without being listed. Options are a flat list of
// pairs on the node, while usage counts live in Counters and not in the stored data. Drawing is
// left to KvLmGsRenderer, which is given the device's id.
class DeviceImpl : public ObjectImpl<KvLmGsDevice> {
public:
    using ObjectImpl::ObjectImpl;
    KvLmGsDeviceId getId() const override { return KvLmGsDeviceId::fromSerial(m_serial); }
    bool isActive() const override {
        Node* n = node();
        return n && n->parent && n->parent->getRef(K::kActiveDevice) == m_serial;
    }
    // The parent holds a single reference, so making this device active makes the former one
    // inactive.
    void setActive() override {
        Node* n = node();
        if (n && n->parent)
            n->parent->setRef(K::kActiveDevice, m_serial);
    }
    // The list is kept to the device's own views (removeView takes a view out, the scene
    // stream reader refuses others), so a view is found by index without walking the list.
    const std::vector<uint64_t>* addedList() const {
        Node* n = node();
        const K::Refs* r = n ? n->get<K::Refs>(K::kAddedViews) : nullptr;
        return r ? &r->serials : nullptr;
    }
    // Guards against serials that no longer resolve to a view, or that resolve to a view under
    // another device.
    bool ownView(uint64_t serial) const {
        const Node* v = LmStore::findNode(serial, Kind::kView);
        return v && v->parent == node();
    }
    std::vector<uint64_t> added() const {
        std::vector<uint64_t> out;
        if (const std::vector<uint64_t>* a = addedList())
            for (uint64_t s : *a)
                if (ownView(s))
                    out.push_back(s);
        return out;
    }
    // Counts the stored list without checking its entries; viewAt gives a null id for one that
    // does not pass ownView, so the indices of the others do not shift.
    int32_t numViews() const override {
        const std::vector<uint64_t>* a = addedList();
        return a ? int32_t(a->size()) : 0;
    }
    KvLmGsViewId viewAt(int32_t i) const override {
        const std::vector<uint64_t>* a = addedList();
        const uint64_t s = a && i >= 0 && size_t(i) < a->size() ? (*a)[size_t(i)] : 0;
        return KvLmGsViewId::fromSerial(s && ownView(s) ? s : 0);
    }
    // A stored serial that is no longer a child of the device reads as no active view.
    KvLmGsViewId getActiveView() const override {
        Node* n = node();
        if (!n)
            return KvLmGsViewId();
        const uint64_t s = n->getRef(K::kActiveView);
        return KvLmGsViewId::fromSerial(n->child(s) ? s : 0);
    }
    // The view need only be a child of the device; one that was created but never added is
    // accepted too.
    int32_t setActiveView(const KvLmGsViewId& v) override {
        Node* n = nullptr;
        // kOk is zero, so any other result leaves here, before n is used.
        if (const int32_t r = withChildView(v, n))
            return r;
        n->setRef(K::kActiveView, v.serial());
        return KvLmResult::kOk;
    }
    // The new view is a child but not yet listed: numViews, regenVisible and viewAtPoint pass it
    // by until addView is called.
    KvLmGsViewId createView(const KvString& name, bool) override {
        Node* n = node();
        return KvLmGsViewId::fromSerial(n ? LmScene::append(n, Kind::kView, 0, name)->serial : 0);
    }
    // Adding a listed view again succeeds and keeps its place in the list.
    int32_t addView(const KvLmGsViewId& v) override {
        Node* n = nullptr;
        if (const int32_t r = withChildView(v, n))
            return r;
        auto a = n->getRefs(K::kAddedViews);
        if (std::find(a.begin(), a.end(), v.serial()) == a.end())
            a.push_back(v.serial());
        n->setRefs(K::kAddedViews, a);
        // The first view added becomes the active one, as does a later one when the active view
        // has gone. A valid active view is left alone.
        if (!n->child(n->getRef(K::kActiveView)))
            n->setRef(K::kActiveView, v.serial());
        return KvLmResult::kOk;
    }
    // The view's node stays a child of the device, so it can be added again later; eraseView is
    // the call that takes the node away.
    int32_t removeView(const KvLmGsViewId& v) override {
        Node* n = nullptr;
        if (const int32_t r = withChildView(v, n))
            return r;
        // Cannot be null here, since withChildView has just found the child.
        Node* view = n->child(v.serial());
        unlist(n, v.serial());
        // An overlay taken out is no longer drawn over its owner either.
        view->setRef(K::kSiblingOwner, 0);
        return KvLmResult::kOk;
    }
    int32_t eraseView(const KvLmGsViewId& v) override {
        Node* n = nullptr;
        if (const int32_t r = withChildView(v, n))
            return r;
        // Unlisting comes before the node is removed, so the active view is handed on while the
        // device's data is still consistent.
        unlist(n, v.serial());
        // Overlays of the view go with it.
        std::vector<uint64_t> overlays;
        // Serials are collected first because removeChild changes the very list of children this
        // loop walks.
        for (const LmStore::NodePtr& c : n->children)
            if (c->kind == Kind::kView && c->getRef(K::kSiblingOwner) == v.serial())
                overlays.push_back(c->serial);
        for (uint64_t s : overlays) {
            // An overlay may have just become active. With the list 7, 9, where 9 lies over the
            // active 7, unlisting 7 makes 9 active, and unlisting 9 then sets the reference to 0.
            unlist(n, s);
            LmStore::removeChild(n, s);
        }
        LmStore::removeChild(n, v.serial());
        return KvLmResult::kOk;
    }
    /// The device's node in n when the view is one of its children: 0, else 12 without the
    /// device and 6 (not found) for a view of another device.
    int32_t withChildView(const KvLmGsViewId& v, Node*& n) const {
        n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        return n->child(v.serial()) ? KvLmResult::kOk : KvLmResult::kNotFound;
    }
    // Also moves the active view on: the first view left in the list takes over, or 0 when none is
    // left. This applies as well to an active view that was never listed.
    static void unlist(Node* n, uint64_t serial) {
        const KvLmGsViewId v = KvLmGsViewId::fromSerial(serial);
        auto a = n->getRefs(K::kAddedViews);
        std::erase(a, v.serial());
        n->setRefs(K::kAddedViews, a);
        if (n->getRef(K::kActiveView) == v.serial())
            n->setRef(K::kActiveView, a.empty() ? 0 : a.front());
    }
    LM_PROP(int32_t, getDeviceKind, setDeviceKind, K::kDeviceKind, 0)
    LM_PROP(uint32_t, getBackgroundColor, setBackgroundColor, K::kBackgroundColor, 0x00000000u)
    std::vector<int64_t> options() const {
        // Pairs of option and value in one flat list: 3, 1, 8, 0 means option 3 is 1 and option 8
        // is 0.
        Node* n = node();
        auto v = n ? n->get<std::vector<int64_t>>(K::kOptions) : nullptr;
        return v ? *v : std::vector<int64_t>();
    }
    bool findOption(int32_t option, int64_t& value) const {
        auto o = options();
        // Testing i + 1 avoids the wrap that size() - 1 would give on an empty list, and passes
        // over a last number without a partner.
        for (size_t i = 0; i + 1 < o.size(); i += 2)
            if (o[i] == option) {
                value = o[i + 1];
                return true;
            }
        return false;
    }
    // Overwrites the value of an option already present, so each option set here has one pair. The
    // list is stored back whole.
    void storeOption(int32_t option, int64_t value) {
        Node* n = node();
        if (!n)
            return;
        auto o = options();
        for (size_t i = 0; i + 1 < o.size(); i += 2)
            if (o[i] == option) {
                o[i + 1] = value;
                n->props.set(K::kOptions, std::move(o));
                return;
            }
        o.push_back(option), o.push_back(value);
        n->props.set(K::kOptions, std::move(o));
    }
    // 0 when the option can be read, else the result its getter reports.
    int32_t optionState(int32_t option) const {
        // The order decides which result is reported: a missing device first, then an option out
        // of range, then one marked unsupported.
        if (!node())
            return KvLmResult::kNullInterface;
        if (option < 0 || option > kMaxDeviceOption)
            return KvLmResult::kInvalidInput;
        if (auto u = node()->get<std::vector<int64_t>>(K::kUnsupportedOptions))
            if (std::find(u->begin(), u->end(), int64_t(option)) != u->end())
                return KvLmResult::kNotApplicable;
        return KvLmResult::kOk;
    }
    // The result pointer may be null. An option that was never set gives 0 with kOk, the same as a
    // stored 0; only a failed state shows in the result.
    int64_t readOption(int32_t option, int32_t* result) const {
        const int32_t state = optionState(option);
        if (result)
            *result = state;
        int64_t v = 0;
        if (state == KvLmResult::kOk)
            findOption(option, v);
        return v;
    }
    int32_t writeOption(int32_t option, int64_t value) {
        // Counted before the checks, so getOptionSetCount includes attempts that were refused.
        Counters::instance().countOptionSet(m_serial, option);
        const int32_t state = optionState(option);
        if (state == KvLmResult::kOk)
            storeOption(option, value);
        return state;
    }
    bool getOptionBool(int32_t option, int32_t* result) const override {
        return readOption(option, result) != 0;
    }
    int32_t setOptionBool(int32_t option, bool value) override {
        return writeOption(option, value);
    }
    // The integer and bool calls share one 64-bit value per option, so a number set as int reads
    // as true through getOptionBool unless it is 0.
    int32_t getOptionInt(int32_t option, int32_t* result) const override {
        return int32_t(readOption(option, result));
    }
    int32_t setOptionInt(int32_t option, int32_t value) override {
        return writeOption(option, value);
    }
    int16_t getOptionInt16(int32_t option, int32_t* result) const override {
        return int16_t(readOption(option, result));
    }
    int32_t setOptionInt16(int32_t option, int16_t value) override {
        return writeOption(option, value);
    }
    // A double is stored as its bit pattern, not converted, so it must be read with this getter.
    // 1.0 is stored as 0x3FF0000000000000, which getOptionInt would return as 0. An unset option
    // has all bits zero and reads as 0.0.
    double getOptionDouble(int32_t option, int32_t* result) const override {
        return std::bit_cast<double>(readOption(option, result));
    }
    int32_t setOptionDouble(int32_t option, double value) override {
        return writeOption(option, std::bit_cast<int64_t>(value));
    }
    int32_t setOptionSupported(int32_t option, bool supported) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        auto stored = n->get<std::vector<int64_t>>(K::kUnsupportedOptions);
        std::vector<int64_t> u = stored ? *stored : std::vector<int64_t>();
        // Erasing first keeps the option in the list at most once, however often it is marked. Its
        // stored value is not touched and can be read again once the option is supported.
        std::erase(u, int64_t(option));
        if (!supported)
            u.push_back(option);
        n->props.set(K::kUnsupportedOptions, std::move(u));
        return KvLmResult::kOk;
    }
    int64_t getOptionSetCount(int32_t option) const override {
        return Counters::instance().optionSets(m_serial, option);
    }
    // The effective state also needs a native window; otherwise the setting is reported as stored.
    bool getAntiAliasing2d(bool effective) const override {
        const bool on = prop<bool>(K::kAntiAliasing2d, false);
        return effective ? on && getNativeWindow() != 0 : on;
    }
    int32_t setAntiAliasing2d(bool on) override { return setProp<bool>(K::kAntiAliasing2d, on); }
    uint8_t getLineWeightConfig(int32_t which) const override {
        auto v = prop<std::vector<uint8_t>>(K::kLineWeightConfig);
        return which >= 0 && size_t(which) < v.size() ? v[size_t(which)] : 0;
    }
    int32_t setLineWeightConfig(int32_t which, uint8_t value) override {
        KvLmWriteCounters::note(m_serial, "setLineWeightConfig");
        if (!node())
            return KvLmResult::kNullInterface;
        if (which < 0 || which > 2)
            return KvLmResult::kIndexOutOfRange;
        auto v = prop<std::vector<uint8_t>>(K::kLineWeightConfig);
        // Missing slots are filled with 0, so setting slot 2 on a new device leaves slots 0 and 1
        // at 0, the value getLineWeightConfig gives for an absent one.
        v.resize(3);
        v[size_t(which)] = value;
        return setProp<std::vector<uint8_t>>(K::kLineWeightConfig, v);
    }
    std::vector<uint32_t> getLogicalPalette() const override {
        Node* n = node();
        auto v = n ? n->get<std::vector<int32_t>>(K::kPalette) : nullptr;
        // Entries are stored as signed numbers and turned back here without loss: 0xFF000000 is
        // held as -16777216 and comes out as 0xFF000000.
        return v ? std::vector<uint32_t>(v->begin(), v->end()) : std::vector<uint32_t>();
    }
    int32_t setLogicalPalette(const uint32_t* entries, int32_t count) override {
        KvLmWriteCounters::note(m_serial, "setLogicalPalette");
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        // A palette is exactly 256 entries. Anything else is refused before storing, so the former
        // palette stays.
        if (count != 256 || !entries)
            return KvLmResult::kInvalidInput;
        n->props.set(K::kPalette, std::vector<int32_t>(entries, entries + count));
        return KvLmResult::kOk;
    }
    // All checks come before the first store, so a refused setup leaves window, kind and rectangle
    // as they were and is not counted.
    int32_t setupWindow(int64_t handle, const KvLmGsRect& rect, int32_t kind) override {
        Node* n = node();
        if (!n)
            return KvLmResult::kNullInterface;
        if (kind == KvLmGsDeviceKind::kDirectX || kind == KvLmGsDeviceKind::kGDI || kind < 0 ||
            kind > KvLmGsDeviceKind::kCustom)
            return KvLmResult::kDeviceSetupFailed;
        n->setInt(K::kNativeWindow, handle);
        n->setInt(K::kDeviceKind, kind);
        resize(rect);
        Counters::instance().change(m_serial, [](KvLmGsDeviceCounters& c) { ++c.m_setups; });
        return KvLmResult::kOk;
    }
    int64_t getNativeWindow() const override { return prop<int64_t>(K::kNativeWindow, 0); }
    // Only the window handle is dropped; the device kind and rectangle stay. The renderer is told
    // even when the node is gone, so that it can let go of what it holds for this id.
    void releaseGraphics() override {
        if (Node* n = node())
            n->props.erase(K::kNativeWindow);
        KvLmGsRenderer::releaseDevice(getId());
    }
    // Only stores the rectangle. The views derive their own pixel rectangles from it when asked,
    // so nothing else has to be updated.
    void resize(const KvLmGsRect& r) override {
        if (Node* n = node())
            storeRect(*n, K::kDeviceRect, r);
    }
    bool getDeviceRect(KvLmGsRect& r) const override { return readRect(node(), K::kDeviceRect, r); }
    void invalidate() override {
        KvLmGsRenderer::invalidateDevice(getId());
        Counters::instance().change(m_serial, [](KvLmGsDeviceCounters& c) { ++c.m_invalidations; });
    }
    void update(bool) override {
        // Draws the frame and presents it to the window the device is set up on.
        KvLmGsRenderer::updateDevice(getId());
        // Counts calls, whatever the renderer made of them.
        Counters::instance().change(m_serial, [](KvLmGsDeviceCounters& c) { ++c.m_updates; });
    }
    bool hasPendingUpdates() const override { return KvLmGsRenderer::hasPendingFrame(getId()); }
    void regenAll() override {
        Node* n = node();
        if (!n)
            return;
        // Takes every model in the database, whether or not a view of this device shows it;
        // regenVisible is the narrower call.
        std::vector<uint64_t> models;
        if (Node* db = n->database())
            for (const LmStore::NodePtr& c : db->children)
                if (c->kind == Kind::kModel)
                    models.push_back(c->serial);
        LmScene::regenerateModels(n->database(), models);
        Counters::instance().change(m_serial, [](KvLmGsDeviceCounters& c) { ++c.m_regenAll; });
    }
    void regenVisible() override {
        Node* n = node();
        if (!n)
            return;
        std::vector<uint64_t> models;
        // Only views on the device's list contribute their models.
        for (uint64_t v : added())
            if (const Node* view = n->child(v))
                for (uint64_t m : view->getRefs(K::kModels))
                    models.push_back(m);
        LmScene::regenerateModels(n->database(), models);
        Counters::instance().change(m_serial, [](KvLmGsDeviceCounters& c) { ++c.m_regenVisible; });
    }
    KvLmGsDeviceCounters getCounters() const override { return Counters::instance().get(m_serial); }
    LM_PROP(bool, getShowFrameRate, setShowFrameRate, K::kShowFrameRate, false)
    KvLmHighlightStyleId getHighlightStyle() const override {
        // Without a style of its own, the device reports the one named Default under its parent,
        // or a null id if there is none. The fallback is not stored.
        const KvLmHighlightStyleId id = prop<KvLmHighlightStyleId>(K::kHighlightStyle);
        if (!id.isNull())
            return id;
        Node* n = node();
        const Node* h =
            n ? LmScene::findChild(n->parent, Kind::kHighlightStyle, u"Default") : nullptr;
        return KvLmHighlightStyleId::fromSerial(h ? h->serial : 0);
    }
    int32_t setHighlightStyle(const KvLmHighlightStyleId& s, bool) override {
        return setProp<KvLmHighlightStyleId>(K::kHighlightStyle, s);
    }
    LM_PROP(std::vector<KvLmHighlightStyleId>, getHighlightStyles, setHighlightStyles,
            K::kHighlightStyles, std::vector<KvLmHighlightStyleId>())
    KvLmGsViewId viewAtPoint(int32_t x, int32_t y) const override {
        KvLmGsRect r;
        if (!getDeviceRect(r))
            return KvLmGsViewId();
        const double w = double(r.m_right - r.m_left), h = double(r.m_top - r.m_bottom);
        // A rectangle without width or height holds no point, and the division below would fail.
        if (w == 0.0 || h == 0.0)
            return KvLmGsViewId();
        // Turns pixels into the fractions viewports use: in an 800 by 600 device, (600, 150)
        // becomes (0.75, 0.25). If bottom is 600 and top 0, h is negative and the same y gives
        // 0.75, so both directions work.
        const KvGePoint2d rel((x - r.m_left) / w, (y - r.m_bottom) / h);
        auto a = added();
        // Searches from the last view added, so where viewports overlap the later one wins.
        for (auto it = a.rbegin(); it != a.rend(); ++it) {
            KvLmGsViewPtr v = KvLmGsViewId::fromSerial(*it).openObject();
            // An overlay drawn over its owner is never the view a point is in.
            if (v && v->getSiblingOwner().isNull() && v->viewportContains(rel))
                return KvLmGsViewId::fromSerial(*it);
        }
        return KvLmGsViewId();
    }
};

} // namespace

// The implementation classes are local to this source, so outside code gets its device and view
// objects through these two functions.
KvLmGsDevicePtr openDevice(const Node* n, int32_t mode) {
    return make<DeviceImpl, KvLmGsDevice>(n, mode);
}
KvLmGsViewPtr openView(const Node* n, int32_t mode) {
    return make<ViewImpl, KvLmGsView>(n, mode);
}

} // namespace LmImpl
