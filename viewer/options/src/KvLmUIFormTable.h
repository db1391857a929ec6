// The option tables of the import forms: each row ties one stored option of a form to its
// widget, its bit of the family's "flag" key or its own key, the parameter object's getter and
// setter, its default and its conversion. A form's update step loads its rows, its apply step
// stores them; both set an option only where the parameter object reports another value.
#pragma once

#include <ViewerOptions/KvLmUIImportForms.h>
#include <ViewerOptions/KvLmUIImportParameters.h>
#include <ViewerShellBase/KvViewerSettings.h>

#include <LM_Orrery/KvLmImportParams.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVector>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

/// What a flag row does with the model hub option flag (the form's MHB options).
enum class KvLmUIHub : uint8_t {
    /// An ordinary option.
    kAny,
    /// Store source: with the flag the option is always on, its box absent, its bit never
    /// written; the default bit is set.
    kWithout,
    /// The MHB property cache: only with the flag, which also asks for the MHB tree; without
    /// it the tree and the cache are off.
    kWith,
};

/// What a flag row adds to the plain case, when it does.
template <class Form>
struct KvLmUIFlagExtras {
    KvLmUIHub hub = KvLmUIHub::kAny;
    /// Whether the default flag word takes the bit from a fresh parameter object.
    bool defaulted = true;
    const char* tooltip = nullptr;
    /// Runs after the box shows a loaded value, with the box's state.
    void (Form::*follow)(int state) = nullptr;
    /// Connected to the box's stateChanged when the box is made.
    void (Form::*changed)(int state) = nullptr;
    /// The value applied instead of the box's state.
    bool (Form::*shown)() const = nullptr;
    /// What the setter is given for the applied value (the bit keeps the applied value).
    bool (Form::*given)(bool shown) const = nullptr;
    /// Its own key, for a row without a bit, or a key written along with the flag;
    /// KvSetting::kCount for none.
    KvSetting key = KvSetting::kCount;
};

/// One boolean option of a form kept as a bit of the family's "flag" key (or, with a key of its
/// own, under that key, written along with the flag): the bit, the caption of its check box, the
/// box, the parameter object's getter and setter. A row without a getter is a mark: its bit only
/// follows the widget (the don't-show box, the Deviation group's "Custom").
template <class Form, class P>
struct KvLmUIFlagRow {
    /// -1 for an option under its own key.
    int bit;
    const char* caption;
    /// Null where the row follows another choice (see `shown`).
    QCheckBox* Form::*box;
    bool (P::*get)() const = nullptr;
    void (P::*set)(bool) = nullptr;
    KvLmUIFlagExtras<Form> more = {};
};

/// A thread count under its own key: a spin box of 0 to 99 and a 16-bit option.
template <class Form, class P>
struct KvLmUIThreadsRow {
    KvSetting key;
    const char* caption;
    QSpinBox* Form::*spin;
    uint16_t (P::*get)() const;
    void (P::*set)(uint16_t);
};

/// A facet resolution under its own key: a line edit and a double option, compared within
/// 1e-6; the edit shows the value in the general format with `precision` digits.
template <class Form, class P>
struct KvLmUIFacetRow {
    KvSetting key;
    const char* caption;
    QLineEdit* Form::*edit;
    double (P::*get)() const;
    void (P::*set)(double);
    int precision;
};

/// A colour under its own key (unsigned 64-bit, its low 32 bits used): the form keeps it in
/// `held` and shows it with `show`.
template <class Form, class P>
struct KvLmUIColourRow {
    KvSetting key;
    const char* caption;
    uint32_t Form::*held;
    void (Form::*show)(uint32_t value);
    uint32_t (P::*get)() const;
    void (P::*set)(uint32_t);
    /// A new colour rewrites the flag word too.
    bool rewritesFlag = false;
};

/// The device rectangle under its own key (a DcRect): either the Deviation group, whose
/// "Custom" choice is flag bit `customBit`, or the four "DCRect" rows, set on the parameter
/// object whenever the form loads.
template <class Form>
struct KvLmUIRectRow {
    /// The key, of the form's family or of another ("prc" for the exchange form).
    KvSetting key;
    const char* caption;
    /// The "DCRect" rows; null for the Deviation group.
    KvLmUIDcRectRows Form::*rows;
    int customBit = -1;
};

/// A boolean under its own key whose stored value, not the parameter object, is what the form
/// compares with: its check box, and the slot that hands a loaded value on. A row without a
/// slot is only stored, compared with `absent` when the key is missing.
template <class Form>
struct KvLmUISwitchRow {
    KvSetting key;
    const char* caption;
    QCheckBox* Form::*box;
    void (Form::*follow)() = nullptr;
    bool absent = false;
};

/// The flag rows of a form as one step of its walks, applied in the order of the row indexes
/// `order` when it is given.
template <class Form, class P>
struct KvLmUIFlags {
    std::span<const KvLmUIFlagRow<Form, P>> rows;
    std::span<const int> order = {};
};

/// A step of a form without model hub options: the MHB tree and the cache are switched off.
struct KvLmUINoModelHub {};

/// How a form's update and apply steps walk its rows: the family's flag word (its group holds
/// the family's keys) and its width, the rows in the order the update step loads them and in
/// the order the apply step stores them, and what follows.
template <class Form, class P>
struct KvLmUIFormSteps {
    using Step = std::variant<KvLmUIFlags<Form, P>, const KvLmUIThreadsRow<Form, P>*,
                              const KvLmUIFacetRow<Form, P>*, const KvLmUIColourRow<Form, P>*,
                              const KvLmUIRectRow<Form>*, KvLmUINoModelHub>;
    KvSetting flag;
    uint32_t flagMask;
    std::vector<Step> load;
    std::vector<Step> store;
    /// The format suffix of the Vectorization page, for the forms that have it.
    const char* vectorization = nullptr;
    /// Whether apply ends with the frame's applyTransform.
    bool transform = true;
    /// Whether apply sets the model hub rows' fixed values again.
    bool reassertHub = false;
    /// The flag defaults to 0 rather than to a fresh object's options, and apply reads it
    /// afresh, keeping the bits the form does not own.
    bool plainFlag = false;
};

/// The names a form's table uses: the form D, its parameter class P, the row types over them and
/// the rows several forms share (a friend of the form frame, whose boxes they name).
template <class Form, class Params>
struct KvLmUIRowTypes {
    using D = Form;
    using P = Params;
    using F = KvLmUIImportParameters;
    using More = KvLmUIFlagExtras<Form>;
    using Flag = KvLmUIFlagRow<Form, Params>;
    using Flags = KvLmUIFlags<Form, Params>;
    using Threads = KvLmUIThreadsRow<Form, Params>;
    using Facet = KvLmUIFacetRow<Form, Params>;
    using Colour = KvLmUIColourRow<Form, Params>;
    using Rect = KvLmUIRectRow<Form>;
    using Steps = KvLmUIFormSteps<Form, Params>;
    using S = KvSetting;

    static constexpr Flag objectNaming(int bit, More more = {}) {
        return {bit, "Object naming", &F::m_objectNaming, &P::getObjectNaming, &P::setObjectNaming,
                more};
    }
    static constexpr Flag storeSource(int bit, More more = {}) {
        return {bit,
                "Store source",
                &F::m_storeSource,
                &P::getStoreSourceObjects,
                &P::setStoreSourceObjects,
                more};
    }
    static constexpr Flag clearEmpty(int bit, More more = {}) {
        return {bit,
                "Clear empty objects",
                &F::m_clearEmpty,
                &P::getClearEmptyObjects,
                &P::setClearEmptyObjects,
                more};
    }
    /// The MHB property cache, shown only with the model hub option flag.
    static constexpr Flag mhbCache(int bit, More more = {}) {
        more.hub = KvLmUIHub::kWith;
        return {bit,
                "MHB: cache properties",
                &F::m_mhbCache,
                &P::getNeedCollectPropertiesInMHB,
                &P::setNeedCollectPropertiesInMHB,
                more};
    }
    /// The frame's don't-show box, a mark of the flag word.
    static constexpr Flag dontShow(int bit, More more = {}) {
        return {bit, "Don't show this dialog again", &F::m_dontShow, nullptr, nullptr, more};
    }
    /// The Deviation group's "Custom" choice, a mark of the flag word.
    static constexpr Flag custom(int bit) {
        return {bit, "Custom", nullptr, nullptr, nullptr, More{.shown = &F::deviationCustom}};
    }
    /// The frame's colour row as the default colour, under `key`; `rewritesFlag` as the row's.
    static constexpr Colour defaultColour(KvSetting key, bool rewritesFlag = false) {
        return {key,
                "Default color:",
                &F::m_colourValue,
                &F::setColourValue,
                &P::getDefaultColor,
                &P::setDefaultColor,
                rewritesFlag};
    }
    /// The frame's colour row as the background colour, under `key`.
    static constexpr Colour backgroundColour(KvSetting key) {
        return {key,
                "Background color:",
                &F::m_colourValue,
                &F::setColourValue,
                &P::getBackground,
                &P::setBackground};
    }
};

/// The walks over the rows; a friend of the form frame.
struct KvLmUIFormTable {
    static bool bitOf(uint32_t flag, int bit) { return bit >= 0 && ((flag >> bit) & 1u); }
    static uint32_t withBit(uint32_t flag, int bit, bool on) {
        return on ? flag | (1u << bit) : flag & ~(1u << bit);
    }

    /// The bit of a row in the flag word of a fresh parameter object.
    template <class Form, class P>
    static uint32_t defaultFlag(const KvLmUIFlagRow<Form, P>& r, const P& fresh, bool hub) {
        if (r.bit < 0 || !r.get || !r.more.defaulted)
            return 0;
        const bool on = r.more.hub == KvLmUIHub::kWithout ? hub || (fresh.*r.get)()
                        : r.more.hub == KvLmUIHub::kWith  ? hub && (fresh.*r.get)()
                                                          : (fresh.*r.get)();
        return on ? 1u << r.bit : 0u;
    }
    /// The flag word of a fresh parameter object.
    template <class Form, class P, size_t N>
    static uint32_t defaultFlag(const KvLmUIFlagRow<Form, P> (&rows)[N], const P& fresh, bool hub) {
        uint32_t flag = 0;
        for (const auto& r : rows)
            flag |= defaultFlag(r, fresh, hub);
        return flag;
    }

    /// The stored flag word in `mask` (8 or 16 bits).
    static uint32_t readFlag(KvSetting key, uint32_t def, uint32_t mask) {
        return openViewerSettings()->valueOr(key, def).toUInt() & mask;
    }

    /// Shows the flag word and hands each option to the parameter object, in table order.
    template <class Form, class P, size_t N>
    static void loadFlags(Form& form, P& params, const KvLmUIFlagRow<Form, P> (&rows)[N],
                          uint32_t flag) {
        for (const auto& r : rows)
            loadFlag(form, params, r, flag);
    }

    /// Hands each widget that differs from the parameter object to it and to the flag word, in
    /// table order; true when the flag word changed. With `reassertHub` the model hub rows set
    /// their fixed values again.
    template <class Form, class P, size_t N>
    static bool storeFlags(Form& form, P& params, const KvLmUIFlagRow<Form, P> (&rows)[N],
                           uint32_t& flag, bool reassertHub) {
        bool changed = false;
        for (const auto& r : rows)
            changed = storeFlag(form, params, r, flag, reassertHub) || changed;
        return changed;
    }
    /// Writes the flag word and the keys written along with it.
    template <class Form, class P>
    static void writeFlag(Form& form, std::span<const KvLmUIFlagRow<Form, P>> rows, uint32_t flag,
                          KvViewerSettingsStore& settings, KvSetting key) {
        settings.setValue(key, int(flag));
        writeKeysWithFlag(form, rows, settings);
    }

    /// The last step of building a form: its update, apply and reset slots are connected and
    /// the frame marked as built.
    template <class Form>
    static void finish(Form& form) {
        QObject::connect(&form, &KvLmUIImportParameters::needUpdateDialog, &form,
                         &Form::updateParams);
        QObject::connect(&form, &QDialog::accepted, &form, &Form::applyParams);
        QObject::connect(form.m_buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked,
                         &form, &Form::resetImportParams);
        form.m_constructed = true;
    }

    /// The walks over `steps` that the frame runs for the form.
    template <class Form, class P>
    static const KvLmUIFormWalks* walks(const KvLmUIFormSteps<Form, P>& steps);

    /// Creates the check box of `r` with its caption and tooltip, connected to its `changed`
    /// slot; none where the model hub option flag rules the row out (the store source box with
    /// the flag, the MHB cache box without it). The MHB cache box warns when checked once the
    /// form is built.
    template <class Form, class P>
    static QCheckBox* makeBox(Form& form, const KvLmUIFlagRow<Form, P>& r) {
        const bool hub = form.m_modelHubOptions;
        if ((r.more.hub == KvLmUIHub::kWithout && hub) || (r.more.hub == KvLmUIHub::kWith && !hub))
            return nullptr;
        auto* box = new QCheckBox(QString::fromUtf8(r.caption), &form);
        if (r.more.tooltip)
            box->setToolTip(QString::fromUtf8(r.more.tooltip));
        form.*r.box = box;
        if (r.more.hub == KvLmUIHub::kWith)
            QObject::connect(box, &QCheckBox::stateChanged, &form,
                             &KvLmUIImportParameters::enableMhbCacheProperties);
        if (r.more.changed)
            QObject::connect(box, &QCheckBox::stateChanged, &form, r.more.changed);
        return box;
    }

    /// The first step of building a table form: the frame keeps `params` (not owned), the model
    /// hub option flag and the walks of `steps`; then the check boxes `boxes` are made as
    /// makeBoxes makes them.
    template <class Form, class P>
    static void start(Form& form, P& params, bool hub, const KvLmUIFormSteps<Form, P>& steps,
                      std::initializer_list<std::type_identity_t<QCheckBox * Form::*>> boxes) {
        form.keepParams(params, hub, walks(steps));
        makeBoxes(form, steps, boxes);
    }

    /// Creates the check boxes `boxes`, in that order, from the rows that name them.
    template <class Form, class P, size_t N>
    static void makeBoxes(Form& form, const KvLmUIFlagRow<Form, P> (&rows)[N],
                          std::initializer_list<std::type_identity_t<QCheckBox * Form::*>> boxes) {
        makeBoxesOf(form, std::span<const KvLmUIFlagRow<Form, P>>(rows), boxes);
    }
    /// The same over the flag rows of every step of `steps`.
    template <class Form, class P>
    static void makeBoxes(Form& form, const KvLmUIFormSteps<Form, P>& steps,
                          std::initializer_list<std::type_identity_t<QCheckBox * Form::*>> boxes) {
        std::vector<KvLmUIFlagRow<Form, P>> rows;
        for (const auto& step : steps.load)
            if (const auto* flags = std::get_if<KvLmUIFlags<Form, P>>(&step))
                rows.insert(rows.end(), flags->rows.begin(), flags->rows.end());
        makeBoxesOf(form, std::span<const KvLmUIFlagRow<Form, P>>(rows), boxes);
    }

    // ---- keys of their own ----

    template <class Form, class P>
    static void load(Form& form, P& params, const KvLmUIThreadsRow<Form, P>& r, const P& fresh) {
        const qlonglong v =
            openViewerSettings()->valueOr(r.key, int((fresh.*r.get)())).toLongLong();
        const uint16_t threads = uint16_t(std::clamp<qlonglong>(v, 0, 99));
        if ((params.*r.get)() != threads)
            (params.*r.set)(threads);
        (form.*r.spin)->setValue(threads);
    }
    template <class Form, class P>
    static void store(Form& form, P& params, const KvLmUIThreadsRow<Form, P>& r,
                      KvViewerSettingsStore& settings) {
        const uint16_t threads = uint16_t((form.*r.spin)->value());
        if (threads == (params.*r.get)())
            return;
        (params.*r.set)(threads);
        settings.setValue(r.key, int((params.*r.get)()));
    }

    template <class Form, class P>
    static void load(Form& form, P& params, const KvLmUIFacetRow<Form, P>& r, const P& fresh) {
        bool ok = false;
        double facet = openViewerSettings()->valueOr(r.key, (fresh.*r.get)()).toDouble(&ok);
        if (!ok)
            facet = 0;
        if (std::fabs(facet - (params.*r.get)()) > 1e-6)
            (params.*r.set)(facet);
        (form.*r.edit)->setText(QString::number(facet, 'g', r.precision));
    }
    template <class Form, class P>
    static void store(Form& form, P& params, const KvLmUIFacetRow<Form, P>& r,
                      KvViewerSettingsStore& settings) {
        double facet = 0;
        if (!kvAcceptedNumber(form.*r.edit, facet) || std::fabs(facet - (params.*r.get)()) <= 1e-6)
            return;
        (params.*r.set)(facet);
        settings.setValue(r.key, (params.*r.get)());
    }

    /// `defaults` gives the value read when the key is absent.
    template <class Form, class P>
    static void load(Form& form, P& params, const KvLmUIColourRow<Form, P>& r, const P& defaults) {
        const uint32_t colour = KvLmUIImportParameters::readColour(r.key, (defaults.*r.get)());
        if (colour != (params.*r.get)())
            (params.*r.set)(colour);
        (form.*r.show)(colour);
    }
    /// True when the colour was set and written.
    template <class Form, class P>
    static bool store(Form& form, P& params, const KvLmUIColourRow<Form, P>& r,
                      KvViewerSettingsStore& settings) {
        if (form.*r.held == (params.*r.get)())
            return false;
        (params.*r.set)(form.*r.held);
        settings.setValue(r.key, qulonglong((params.*r.get)()));
        return true;
    }

    template <class Form, class P>
    static void load(Form& form, P& params, const KvLmUIRectRow<Form>& r, uint32_t flag) {
        if (!r.rows) {
            const bool custom = bitOf(flag, r.customBit);
            const KvLmDCRect rect = form.loadDcRect(r.key, params.getDCRect(), custom);
            if (custom)
                params.setDCRect(rect);
            return;
        }
        const QVariant def = QVariant::fromValue(DcRect(params.getDCRect()));
        const KvLmDCRect rect =
            DcRect::fromVariant(openViewerSettings()->valueOr(r.key, def)).toKvLmDCRect();
        params.setDCRect(rect);
        (form.*r.rows).show(rect);
    }
    template <class Form, class P>
    static void store(Form& form, P& params, const KvLmUIRectRow<Form>& r,
                      KvViewerSettingsStore& settings) {
        const KvLmDCRect rect = r.rows ? (form.*r.rows).read() : form.deviationRect();
        if (DcRect(rect) == DcRect(params.getDCRect()))
            return;
        params.setDCRect(rect);
        settings.setValue(r.key, QVariant::fromValue(DcRect(rect)));
    }

    template <class Form, size_t N>
    static void load(Form& form, const KvLmUISwitchRow<Form> (&rows)[N]) {
        for (const auto& r : rows) {
            if (!r.follow)
                continue;
            (form.*r.box)->setChecked(openViewerSettings()->value(r.key).toBool());
            (form.*r.follow)();
        }
    }
    template <class Form, size_t N>
    static void store(Form& form, const KvLmUISwitchRow<Form> (&rows)[N],
                      KvViewerSettingsStore& settings) {
        for (const auto& r : rows) {
            const bool on = (form.*r.box)->isChecked();
            if (settings.valueOr(r.key, r.absent).toBool() != on)
                settings.setValue(r.key, on);
        }
    }

    // ---- whole forms ----

    /// The update step: reads the flag word and loads every row in load order.
    template <class Form, class P>
    static void update(Form& form, const KvLmUIFormSteps<Form, P>& steps) {
        P& params = static_cast<P&>(*form.m_object);
        const P fresh;
        uint32_t def = 0;
        if (!steps.plainFlag)
            for (const auto& step : steps.load)
                if (const auto* flags = std::get_if<KvLmUIFlags<Form, P>>(&step))
                    for (const auto& r : flags->rows)
                        def |= defaultFlag(r, fresh, form.m_modelHubOptions);
        form.m_flag = readFlag(steps.flag, def, steps.flagMask);
        for (const auto& step : steps.load)
            std::visit(
                [&](const auto& s) {
                    using S = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<S, KvLmUIFlags<Form, P>>) {
                        for (const auto& r : s.rows)
                            loadFlag(form, params, r, form.m_flag);
                    } else if constexpr (std::is_same_v<S, KvLmUINoModelHub>) {
                        params.setNeedMHBTree(false);
                        params.setNeedCollectPropertiesInMHB(false);
                    } else if constexpr (std::is_same_v<S, const KvLmUIRectRow<Form>*>) {
                        load(form, params, *s, form.m_flag);
                    } else {
                        load(form, params, *s, fresh);
                    }
                },
                step);
        if (steps.vectorization)
            form.loadVectorizationSettings(QLatin1String(steps.vectorization));
    }

    /// The apply step: stores every row in store order, then the flag word when a bit of it
    /// changed.
    template <class Form, class P>
    static void apply(Form& form, const KvLmUIFormSteps<Form, P>& steps) {
        P& params = static_cast<P&>(*form.m_object);
        const auto settings = openViewerSettings();
        uint32_t flag = steps.plainFlag ? readFlag(steps.flag, 0, steps.flagMask) : form.m_flag;
        bool changed = false;
        for (const auto& step : steps.store)
            std::visit(
                [&](const auto& s) {
                    using S = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<S, KvLmUIFlags<Form, P>>) {
                        for (size_t i = 0; i < s.rows.size(); ++i) {
                            const auto& r = s.rows[s.order.empty() ? i : size_t(s.order[i])];
                            changed =
                                storeFlag(form, params, r, flag, steps.reassertHub) || changed;
                        }
                    } else if constexpr (std::is_same_v<S, const KvLmUIColourRow<Form, P>*>) {
                        const bool wrote = store(form, params, *s, *settings);
                        changed = changed || (wrote && s->rewritesFlag);
                    } else if constexpr (!std::is_same_v<S, KvLmUINoModelHub>) {
                        store(form, params, *s, *settings);
                    }
                },
                step);
        if (changed) {
            settings->setValue(steps.flag, int(flag));
            for (const auto& step : steps.store)
                if (const auto* flags = std::get_if<KvLmUIFlags<Form, P>>(&step))
                    writeKeysWithFlag(form, flags->rows, *settings);
        }
        form.m_flag = flag;
        if (steps.transform)
            form.applyTransform(params);
        if (steps.vectorization)
            form.saveVectorizationSettings(QLatin1String(steps.vectorization));
    }

    /// The caption of the colour row of `steps` kept in the frame's colour value, if any.
    template <class Form, class P>
    static const char* colourCaption(const KvLmUIFormSteps<Form, P>& steps) {
        for (const auto& step : steps.load)
            if (const auto* row = std::get_if<const KvLmUIColourRow<Form, P>*>(&step))
                if ((*row)->held == &KvLmUIImportParameters::m_colourValue)
                    return (*row)->caption;
        return nullptr;
    }

    /// What the form's rows say of themselves, in load order.
    template <class Form, class P>
    static QVector<KvLmUIFormOption> options(const KvLmUIFormSteps<Form, P>& steps) {
        QVector<KvLmUIFormOption> out;
        for (const auto& step : steps.load)
            std::visit(
                [&](const auto& s) {
                    using S = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<S, KvLmUIFlags<Form, P>>)
                        for (const auto& r : s.rows)
                            out.push_back(
                                {QString::fromUtf8(r.caption), r.bit, keyName(r.more.key)});
                    else if constexpr (!std::is_same_v<S, KvLmUINoModelHub>)
                        out.push_back({QString::fromUtf8(s->caption), -1, keyName(s->key)});
                },
                step);
        return out;
    }

    // ---- what the tests compare with the forms' lists ----

    template <class Form, class P, size_t N>
    static void describe(QVector<KvLmUIFormOption>& out, const KvLmUIFlagRow<Form, P> (&rows)[N]) {
        for (const auto& r : rows)
            out.push_back({QString::fromUtf8(r.caption), r.bit, keyName(r.more.key)});
    }
    template <class Form, size_t N>
    static void describe(QVector<KvLmUIFormOption>& out, const KvLmUISwitchRow<Form> (&rows)[N]) {
        for (const auto& r : rows)
            out.push_back({QString::fromUtf8(r.caption), -1, keyName(r.key)});
    }
    template <class Row>
    static void describe(QVector<KvLmUIFormOption>& out, const Row& r) {
        out.push_back({QString::fromUtf8(r.caption), -1, keyName(r.key)});
    }
    /// The name of a key in its group, empty for none.
    static QString keyName(KvSetting key) {
        return key == KvSetting::kCount ? QString() : QString::fromLatin1(kvSettingRow(key).key);
    }
    template <class... Rows>
    static QVector<KvLmUIFormOption> options(const Rows&... rows) {
        QVector<KvLmUIFormOption> out;
        (describe(out, rows), ...);
        return out;
    }

private:
    template <class Form, class P>
    static void makeBoxesOf(Form& form, std::span<const KvLmUIFlagRow<Form, P>> rows,
                            std::initializer_list<QCheckBox * Form::*> boxes) {
        for (QCheckBox* Form::*box : boxes) {
            const auto r = std::find_if(rows.begin(), rows.end(),
                                        [box](const auto& row) { return row.box == box; });
            assert(r != rows.end() && "a form's box missing from its table");
            makeBox(form, *r);
        }
    }

    template <class Form, class P>
    static void writeKeysWithFlag(Form& form, std::span<const KvLmUIFlagRow<Form, P>> rows,
                                  KvViewerSettingsStore& settings) {
        for (const auto& r : rows)
            if (r.more.key != KvSetting::kCount)
                settings.setValue(r.more.key, (form.*r.box)->isChecked());
    }

    template <class Form, class P>
    static void loadFlag(Form& form, P& params, const KvLmUIFlagRow<Form, P>& r, uint32_t flag) {
        bool on = bitOf(flag, r.bit);
        if (r.bit < 0 && r.more.key != KvSetting::kCount)
            on = openViewerSettings()->value(r.more.key).toBool();
        if (r.get && r.more.hub == KvLmUIHub::kWithout && form.m_modelHubOptions) {
            (params.*r.set)(true);
            return;
        }
        if (r.get && r.more.hub == KvLmUIHub::kWith) {
            params.setNeedMHBTree(form.m_modelHubOptions);
            if (!form.m_modelHubOptions) {
                (params.*r.set)(false);
                return;
            }
        }
        if (r.get && (params.*r.get)() != on)
            (params.*r.set)(on);
        if (QCheckBox* box = r.box ? form.*r.box : nullptr)
            box->setChecked(on);
        if (r.more.follow)
            (form.*r.more.follow)(on ? Qt::Checked : Qt::Unchecked);
    }

    template <class Form, class P>
    static bool storeFlag(Form& form, P& params, const KvLmUIFlagRow<Form, P>& r, uint32_t& flag,
                          bool reassertHub) {
        const bool hub = form.m_modelHubOptions;
        if (reassertHub && r.more.hub == KvLmUIHub::kWithout && hub)
            (params.*r.set)(true);
        if (reassertHub && r.more.hub == KvLmUIHub::kWith) {
            params.setNeedMHBTree(hub);
            if (!hub)
                (params.*r.set)(false);
        }
        QCheckBox* box = r.box ? form.*r.box : nullptr;
        if (!box && !r.more.shown)
            return false;
        const bool value = r.more.shown ? (form.*r.more.shown)() : box->isChecked();
        if (!r.get) {
            if (value == bitOf(flag, r.bit))
                return false;
        } else {
            if (value == (params.*r.get)())
                return false;
            (params.*r.set)(r.more.given ? (form.*r.more.given)(value) : value);
        }
        if (r.bit >= 0)
            flag = withBit(flag, r.bit, value);
        return true;
    }
};

/// The walks of a form's option table, for its frame.
struct KvLmUIFormWalks {
    virtual void update(KvLmUIImportParameters& form) const = 0;
    virtual void apply(KvLmUIImportParameters& form) const = 0;
    virtual QVector<KvLmUIFormOption> options() const = 0;
    /// The family's flag word, of the group its options are stored in.
    virtual KvSetting flag() const = 0;
    /// The caption of the row kept in the frame's colour value, null without one.
    virtual const char* colourCaption() const = 0;

protected:
    ~KvLmUIFormWalks() = default;
};

template <class Form, class P>
struct KvLmUIStepsWalks final : KvLmUIFormWalks {
    explicit KvLmUIStepsWalks(const KvLmUIFormSteps<Form, P>& s)
        : steps(s) {}
    void update(KvLmUIImportParameters& form) const override {
        KvLmUIFormTable::update(static_cast<Form&>(form), steps);
    }
    void apply(KvLmUIImportParameters& form) const override {
        KvLmUIFormTable::apply(static_cast<Form&>(form), steps);
    }
    QVector<KvLmUIFormOption> options() const override { return KvLmUIFormTable::options(steps); }
    KvSetting flag() const override { return steps.flag; }
    const char* colourCaption() const override { return KvLmUIFormTable::colourCaption(steps); }
    const KvLmUIFormSteps<Form, P>& steps;
};

template <class Form, class P>
const KvLmUIFormWalks* KvLmUIFormTable::walks(const KvLmUIFormSteps<Form, P>& steps) {
    static const KvLmUIStepsWalks<Form, P> w(steps);
    return &w;
}
