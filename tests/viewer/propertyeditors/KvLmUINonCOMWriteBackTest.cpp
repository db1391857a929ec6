// The write-back of edited values: one setValue per commit with the parsed value, the parent's
// re-read, the colour refresh that climbs, and the commits refused (invalid text, out of a
// type's range) with their text restored.
#include "EditorsFixture.h"

#include "../support/ViewerTestApp.h"

#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>
#include <ViewerPropertyEditors/KvLmUIPropertyEditorErrors.h>

#include <BK_DbRoot/KvDbValueTypes.h>
#include <BK_Ge/KvGeValueTypes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>

using namespace KvPropsDemo;

namespace {

const MemberOptions kGeneral{u"General", 1};

std::vector<std::string> callsSince(const RecordingAccessor& a, size_t from) {
    return std::vector<std::string>(a.calls.begin() + std::ptrdiff_t(from), a.calls.end());
}

class WriteBackTest : public ::testing::Test {
protected:
    RecordingPrompts m_prompts;
    KvSharedPtr<RecordingAccessor> m_accessor{new RecordingAccessor()};

    /// An editable line-edit row of `type` holding `value`.
    BuiltControl lineEditRow(const char16_t* name, const KvRxValueType& type,
                             const KvRxValue& value) {
        return valueRow(name, type, value, false);
    }
    /// A row "Transparency" holding `value`.
    BuiltControl transparencyRow(const KvCmTransparency& value, bool readOnly) {
        return valueRow(u"Transparency", KvRxValueType::Desc<KvCmTransparency>::value(),
                        KvRxValue(value), readOnly);
    }
    /// The value the accessor holds for `name`.
    KvRxValue& valueOf(const char16_t* name) { return m_accessor->values[KvString(name)]; }

private:
    BuiltControl valueRow(const char16_t* name, const KvRxValueType& type, const KvRxValue& value,
                          bool readOnly) {
        KvSmartPtr<KvRxMember> m = property(name, &type, kGeneral);
        m_accessor->values[m->name()] = value;
        return buildControl(m, m_accessor, readOnly);
    }
};

KvLmUINonCOMPropertyLineEditControl* lineEdit(KvLmUINonCOMPropertyControl* c) {
    return dynamic_cast<KvLmUINonCOMPropertyLineEditControl*>(c);
}

/// Types `text` and presses the apply button; returns the calls it made.
std::vector<std::string> typeAndApply(KvLmUINonCOMPropertyControl* c, const QString& text,
                                      RecordingAccessor& a) {
    KvLmUINonCOMPropertyLineEditControl* e = lineEdit(c);
    EXPECT_NE(e, nullptr);
    if (!e)
        return {};
    const size_t from = a.calls.size();
    e->editor()->setText(text);
    EXPECT_NE(e->applyButton(), nullptr);
    if (e->applyButton())
        e->applyButton()->click();
    return callsSince(a, from);
}

TEST_F(WriteBackTest, EditingXOfAPointWritesXOnceAndReReadsThePoint) {
    KvSmartPtr<KvRxMember> p = property(u"StartPoint", &KvRxValueType::Desc<KvGePoint3d>::value(),
                                        {u"Geometry", 1}, coordinateChildren(u"StartPoint"));
    m_accessor->values[p->name()] = KvRxValue(KvGePoint3d(1, 2, 3));
    BuiltControl b = buildControl(p, m_accessor, false);
    ASSERT_NE(b.control, nullptr);
    ASSERT_EQ(b->subControls().size(), 3u);
    KvLmUINonCOMPropertyControl* x = b->subControls()[0];
    EXPECT_EQ(x->propertyName(), QStringLiteral("Start X"));
    EXPECT_EQ(KvPropsText::shownText(x), QStringLiteral("1"));
    const std::vector<std::string> calls = typeAndApply(x, QStringLiteral("7.5"), *m_accessor);
    EXPECT_EQ(calls, (std::vector<std::string>{"call\tsetValue\tStartPoint/X\t7.5",
                                               "call\tgetValue\tStartPoint"}));
    const KvGePoint3d* now = b->info().value.getPtr<KvGePoint3d>();
    ASSERT_NE(now, nullptr) << "the point's control holds the re-read point";
    EXPECT_EQ(now->x, 7.5);
    EXPECT_EQ(now->y, 2.0);
    EXPECT_EQ(m_accessor->instances.back(), 42u);
}

TEST_F(WriteBackTest, ReturnCommitsLikeTheApplyButtonAndLeavingTheFieldCommitsNothing) {
    BuiltControl b =
        lineEditRow(u"Thickness", KvRxValueType::Desc<double>::value(), KvRxValue(1.0));
    KvLmUINonCOMPropertyLineEditControl* e = lineEdit(b.control);
    ASSERT_NE(e, nullptr);
    size_t from = m_accessor->calls.size();
    e->editor()->setText(QStringLiteral("2.5"));
    emit e->editor()->editingFinished();
    EXPECT_TRUE(callsSince(*m_accessor, from).empty()) << "leaving the field";
    emit e->editor()->returnPressed();
    EXPECT_EQ(callsSince(*m_accessor, from),
              (std::vector<std::string>{"call\tsetValue\tThickness\t2.5"}));
}

TEST_F(WriteBackTest, AnEditedColourSubPropertyReReadsWritesBackOnceMoreAndClimbs) {
    // Style (text) > Style/Color (colour) > Style/Color/Index (int).
    KvRxMemberArray colorKids;
    colorKids.append(
        property(u"Style/Color/Index", &KvRxValueType::Desc<int32_t>::value(), {u"Color", 1}));
    KvRxMemberArray styleKids;
    styleKids.append(property(u"Style/Color", &KvRxValueType::Desc<KvCmEntityColor>::value(),
                              {u"Style", 1}, colorKids));
    KvSmartPtr<KvRxMember> style =
        property(u"Style", &KvRxValueType::Desc<KvString>::value(), kGeneral, styleKids);
    KvCmEntityColor red;
    red.setRGB(255, 0, 0);
    m_accessor->values[KvString(u"Style")] = KvRxValue(KvString(u"Plain"));
    m_accessor->values[KvString(u"Style/Color")] = KvRxValue(red);
    m_accessor->values[KvString(u"Style/Color/Index")] = KvRxValue(int32_t(1));
    BuiltControl b = buildControl(style, m_accessor, false);
    ASSERT_NE(b.control, nullptr);
    ASSERT_EQ(b->subControls().size(), 1u);
    KvLmUINonCOMPropertyControl* color = b->subControls()[0];
    EXPECT_EQ(KvPropsText::controlKind(color), QStringLiteral("CmEntityColor"));
    ASSERT_EQ(color->subControls().size(), 1u);
    const std::vector<std::string> calls =
        typeAndApply(color->subControls()[0], QStringLiteral("5"), *m_accessor);
    const std::string redText = KvRxValue(red).toString().toUtf8();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "call\tsetValue\tStyle/Color/Index\t5", "call\tgetValue\tStyle/Color",
                         "call\tsetValue\tStyle/Color\t" + redText, "call\tgetValue\tStyle"}));
}

TEST_F(WriteBackTest, ACheckBoxWritesItsState) {
    KvSmartPtr<KvRxMember> m = property(u"IsPlanar", &KvRxValueType::Desc<bool>::value(), kGeneral);
    m_accessor->values[m->name()] = KvRxValue(true);
    BuiltControl b = buildControl(m, m_accessor, false);
    auto* box = dynamic_cast<KvLmUINonCOMPropertyCheckBoxControl*>(b.control);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(b->propertyName(), QStringLiteral("Planar"));
    const size_t from = m_accessor->calls.size();
    box->editor()->setChecked(false);
    EXPECT_EQ(callsSince(*m_accessor, from),
              (std::vector<std::string>{"call\tsetValue\tIsPlanar\tfalse"}));
}

struct CommitCase {
    const char* what;
    const KvRxValueType* type;
    KvRxValue before;
    const char* typed;
    /// Null: nothing is written and the old text comes back.
    const char* written;
    const char* shownAfter;
};

TEST_F(WriteBackTest, OnlyAcceptableTextIsCommittedForEachNumberType) {
    const auto& tDouble = KvRxValueType::Desc<double>::value();
    const auto& tInt = KvRxValueType::Desc<int32_t>::value();
    const auto& tUInt = KvRxValueType::Desc<uint32_t>::value();
    const auto& tUInt64 = KvRxValueType::Desc<uint64_t>::value();
    const auto& tInt64 = KvRxValueType::Desc<int64_t>::value();
    const auto& tHandle = KvRxValueType::Desc<KvDbHandle>::value();
    const CommitCase cases[] = {
        {"double text", &tDouble, KvRxValue(1.5), "abc", nullptr, "1.5"},
        {"double minus sign only", &tDouble, KvRxValue(1.5), "-", nullptr, "1.5"},
        {"double empty", &tDouble, KvRxValue(1.5), "", nullptr, "1.5"},
        {"double", &tDouble, KvRxValue(1.5), "-0.25", "-0.25", "-0.25"},
        {"double exponent", &tDouble, KvRxValue(1.5), "1e3", "1000", "1e3"},
        {"int text", &tInt, KvRxValue(int32_t(3)), "x", nullptr, "3"},
        {"int lowest", &tInt, KvRxValue(int32_t(3)), "-2147483648", "-2147483648", "-2147483648"},
        {"int above its range", &tInt, KvRxValue(int32_t(3)), "2147483648", nullptr, "3"},
        {"unsigned long highest", &tUInt, KvRxValue(uint32_t(3)), "4294967295", "4294967295",
         "4294967295"},
        {"unsigned long above its range", &tUInt, KvRxValue(uint32_t(3)), "4294967296", nullptr,
         "3"},
        {"unsigned long long highest", &tUInt64, KvRxValue(uint64_t(3)), "18446744073709551615",
         "18446744073709551615", "18446744073709551615"},
        {"unsigned long long above its range", &tUInt64, KvRxValue(uint64_t(3)),
         "18446744073709551616", nullptr, "3"},
        {"long long lowest", &tInt64, KvRxValue(int64_t(3)), "-9223372036854775808",
         "-9223372036854775808", "-9223372036854775808"},
        {"long long above its range", &tInt64, KvRxValue(int64_t(3)), "9223372036854775808",
         nullptr, "3"},
        {"large handle", &tHandle, KvRxValue(KvDbHandle(1)), "9223372036854775809",
         "9223372036854775809", "9223372036854775809"},
        {"largest handle", &tHandle, KvRxValue(KvDbHandle(1)), "18446744073709551615",
         "18446744073709551615", "18446744073709551615"},
        {"handle text", &tHandle, KvRxValue(KvDbHandle(1)), "1A", nullptr, "1"},
    };
    for (const CommitCase& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltControl b = lineEditRow(u"Value", *c.type, c.before);
        ASSERT_NE(b.control, nullptr);
        const std::vector<std::string> calls =
            typeAndApply(b.control, QString::fromLatin1(c.typed), *m_accessor);
        if (c.written) {
            EXPECT_EQ(calls, (std::vector<std::string>{std::string("call\tsetValue\tValue\t") +
                                                       c.written}));
            EXPECT_EQ(&b->info().value.type(), c.type) << "the value keeps the member's type";
        } else {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(b->info().value, c.before);
        }
        EXPECT_EQ(KvPropsText::shownText(b.control), QString::fromLatin1(c.shownAfter));
    }
}

TEST_F(WriteBackTest, UnsignedRowsDropTypedMinusSigns) {
    BuiltControl b =
        lineEditRow(u"Count", KvRxValueType::Desc<uint32_t>::value(), KvRxValue(uint32_t(3)));
    KvLmUINonCOMPropertyLineEditControl* e = lineEdit(b.control);
    ASSERT_NE(e, nullptr);
    e->editor()->setText(QStringLiteral("-12-"));
    emit e->editor()->textEdited(e->editor()->text());
    EXPECT_EQ(e->editor()->text(), QStringLiteral("12"));
}

TEST_F(WriteBackTest, ChoosingAnEnumerationItemWritesItsTag) {
    KvSmartPtr<KvRxMember> m = property(u"Type", &demoEnumType(), kGeneral);
    const DemoEnum line{0};
    m_accessor->values[m->name()] = KvRxValue(demoEnumType(), &line);
    BuiltControl b = buildControl(m, m_accessor, false);
    auto* e = dynamic_cast<KvLmUINonCOMPropertyEnumControl*>(b.control);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(b->propertyName(), QStringLiteral("Method"));
    EXPECT_EQ(e->editor()->count(), 2);
    const size_t from = m_accessor->calls.size();
    e->editor()->setCurrentIndex(1);
    const std::vector<std::string> calls = callsSince(*m_accessor, from);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("call\tsetValue\tType\t", 0), 0u);
    const DemoEnum* now = m_accessor->values[m->name()].getPtr<DemoEnum>();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->value, 1);
    EXPECT_EQ(KvPropsText::shownText(b.control), QStringLiteral("Ray"));
}

TEST_F(WriteBackTest, ReadOnlyBoxesOutsideTheirItemsShowTheEmptyText) {
    KvSmartPtr<KvRxMember> m = property(u"Kind", &emptyEnumType(), kGeneral);
    const DemoEnum zero{0};
    m_accessor->values[m->name()] = KvRxValue(emptyEnumType(), &zero);
    BuiltControl e = buildControl(m, m_accessor, true);
    ASSERT_NE(e.control, nullptr);
    EXPECT_EQ(KvPropsText::controlKind(e.control), QStringLiteral("Enum"));
    EXPECT_EQ(KvPropsText::shownText(e.control), QString());

    BuiltControl tr = transparencyRow(KvCmTransparency::ofMethod(4), true);
    auto* control = dynamic_cast<KvLmUINonCOMPropertyKvCmTransparencyControl*>(tr.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->editor()->currentText(), QString());
}

TEST_F(WriteBackTest, TheTransparencyMethodWritesAndErrorValueCannotBeChosen) {
    BuiltControl b = transparencyRow(KvCmTransparency::byAlpha(128), false);
    auto* control = dynamic_cast<KvLmUINonCOMPropertyKvCmTransparencyControl*>(b.control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(KvPropsText::shownText(b.control), QStringLiteral("By alpha 0.501961"));
    const size_t from = m_accessor->calls.size();
    control->editor()->setCurrentIndex(0);
    const std::vector<std::string> calls = callsSince(*m_accessor, from);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].rfind("call\tsetValue\tTransparency\t", 0), 0u);
    const KvCmTransparency* now = valueOf(u"Transparency").getPtr<KvCmTransparency>();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->method(), 0);
    auto* model = control->editor()->model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_FALSE(model->flags(model->index(3, 0)) & Qt::ItemIsEnabled) << "Error value";
}

TEST_F(WriteBackTest, RecordControlsNeverWrite) {
    KvLmModelTreePropertyRecord r;
    r.name = KvString(u"Width");
    r.value = KvRxPropertyVariant(2.0);
    BuiltControl b;
    b.control = createVariantControl(r, false, nullptr);
    ASSERT_NE(b.control, nullptr);
    EXPECT_EQ(b->sourceKind(), KvLmUINonCOMPropertyControl::kModelTreeRecord);
    EXPECT_EQ(b->accessor(), nullptr);
    EXPECT_FALSE(KvPropsText::isEditable(b.control));
    b->refreshValue();
    EXPECT_EQ(KvPropsText::shownText(b.control), QStringLiteral("2"));
}

TEST_F(WriteBackTest, FailingMembersAreLeftOutAndTheFirstErrorIsShownOnce) {
    // A point whose Y cannot be read: the X and Z rows stay.
    KvSmartPtr<KvRxMember> p = property(u"StartPoint", &KvRxValueType::Desc<KvGePoint3d>::value(),
                                        kGeneral, coordinateChildren(u"StartPoint"));
    m_accessor->values[p->name()] = KvRxValue(KvGePoint3d(1, 2, 3));
    m_accessor->throwingMembers.insert(KvString(u"StartPoint/Y"));
    QStringList shown;
    {
        KvLmUIPropertyEditorErrors::Scope errors(nullptr,
                                                 [&](const QString& text) { shown << text; });
        BuiltControl b = buildControl(p, m_accessor, true);
        ASSERT_NE(b.control, nullptr);
        QStringList names;
        for (KvLmUINonCOMPropertyControl* sub : b->subControls())
            names << sub->propertyName();
        EXPECT_EQ(names, (QStringList{"Start X", "Start Z"}));
        EXPECT_EQ(errors.count(), 1);
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("cannot be read"))) << shown[0].toStdString();

    // A child that is no property raises the wrong-class error (the panels leave the row out).
    KvRxMemberArray kids;
    kids.append(plainMember(u"Odd/X", &KvRxValueType::Desc<double>::value(), {u"Odd", 1}));
    KvSmartPtr<KvRxMember> odd =
        property(u"Odd", &KvRxValueType::Desc<KvGePoint3d>::value(), kGeneral, kids);
    m_accessor->values[odd->name()] = KvRxValue(KvGePoint3d());
    EXPECT_THROW(buildControl(odd, m_accessor, true), KvError_NotThatKindOfClass);
}

} // namespace
