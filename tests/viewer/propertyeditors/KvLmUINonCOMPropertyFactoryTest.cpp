// The control factories: the control and text of each value type, display names, the row
// filter, the order by weight, and the record controls by variant code.
#include "EditorsFixture.h"

#include "../support/ViewerTestApp.h"

#include <ViewerPropertyEditors/KvLmUINonCOMGeometryControls.h>
#include <ViewerPropertyEditors/KvLmUINonCOMPropertyDictionary.h>
#include <ViewerPropertyEditors/KvLmUINonCOMValueControls.h>

#include <BK_DbRoot/KvDbValueTypes.h>
#include <BK_Ge/KvGeValueTypes.h>

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>

using namespace KvPropsDemo;

namespace {

const MemberOptions kGeneral{u"General", 1};

// Every prompt of a test is answered and recorded.
class PropertyFactoryTest : public ::testing::Test {
protected:
    RecordingPrompts m_prompts;
};

struct TypeCase {
    const char* name;
    const KvRxValueType* type;
    KvRxValue value;
    const char* kind; // null: no control
    const char* text;
};

TEST_F(PropertyFactoryTest, EachValueTypeGetsItsControlAndText) {
    KvSharedPtr<RecordingAccessor> accessor(new RecordingAccessor());
    KvCmEntityColor red;
    red.setRGB(255, 0, 0);
    KvGeMatrix3d moved;
    moved(0, 3) = 5;
    const DemoEnum ray{1};
    const TypeCase cases[] = {
        {"double", &KvRxValueType::Desc<double>::value(), KvRxValue(1.23456789), "LineEdit",
         "1.23457"},
        {"bool", &KvRxValueType::Desc<bool>::value(), KvRxValue(true), "CheckBox", "checked"},
        {"int", &KvRxValueType::Desc<int32_t>::value(), KvRxValue(int32_t(-12)), "LineEdit", "-12"},
        {"unsigned long", &KvRxValueType::Desc<uint32_t>::value(), KvRxValue(uint32_t(4000000000u)),
         "LineEdit", "4000000000"},
        {"unsigned long long", &KvRxValueType::Desc<uint64_t>::value(),
         KvRxValue(std::numeric_limits<uint64_t>::max()), "LineEdit", "18446744073709551615"},
        {"KvString", &KvRxValueType::Desc<KvString>::value(), KvRxValue(KvString(u"Wand")),
         "LineEdit", "Wand"},
        {"KvAnsiString widened", &KvRxValueType::Desc<KvAnsiString>::value(),
         KvRxValue(KvAnsiString("narrow")), "LineEdit", "narrow"},
        {"point 3d", &KvRxValueType::Desc<KvGePoint3d>::value(), KvRxValue(KvGePoint3d(1, 2, 3)),
         "SubPropertiesOnly", ""},
        {"point 2d", &KvRxValueType::Desc<KvGePoint2d>::value(), KvRxValue(KvGePoint2d(1, 2)),
         "SubPropertiesOnly", ""},
        {"handle with the top bit", &KvRxValueType::Desc<KvDbHandle>::value(),
         KvRxValue(KvDbHandle(0x8000000000000001ull)), "LineEdit", "9223372036854775809"},
        {"transparency", &KvRxValueType::Desc<KvCmTransparency>::value(),
         KvRxValue(KvCmTransparency::byAlpha(128)), "KvCmTransparency", "By alpha 0.501961"},
        {"vector 3d", &KvRxValueType::Desc<KvGeVector3d>::value(), KvRxValue(KvGeVector3d(0, 0, 1)),
         "SubPropertiesOnly", ""},
        {"vector 2d", &KvRxValueType::Desc<KvGeVector2d>::value(), KvRxValue(KvGeVector2d(0, 1)),
         "SubPropertiesOnly", ""},
        {"colour", &KvRxValueType::Desc<KvCmEntityColor>::value(), KvRxValue(red), "CmEntityColor",
         "Red"},
        {"identity matrix", &KvRxValueType::Desc<KvGeMatrix3d>::value(), KvRxValue(KvGeMatrix3d()),
         "GeMatrix3d", "Identity ..."},
        {"other matrix", &KvRxValueType::Desc<KvGeMatrix3d>::value(), KvRxValue(moved),
         "GeMatrix3d", "..."},
        {"extents", &KvRxValueType::Desc<KvGeExtents3d>::value(),
         KvRxValue(KvGeExtents3d(KvGePoint3d(0, 0, 0), KvGePoint3d(1, 1, 1))), "GeExtents3d", ""},
        {"enumeration", &demoEnumType(), KvRxValue(demoEnumType(), &ray), "Enum", "Ray"},
        {"empty enumeration value", &demoEnumType(), KvRxValue(), "Enum", "Line"},
        {"wrong type", &KvRxValueType::Desc<double>::value(), KvRxValue(int32_t(3)), nullptr, ""},
        {"void double", &KvRxValueType::Desc<double>::value(), KvRxValue(), nullptr, ""},
        {"unlisted type that converts to text", &KvRxValueType::Desc<int64_t>::value(),
         KvRxValue(int64_t(-5000000000)), "LineEdit", "-5000000000"},
        {"unlisted type that does not", &KvRxValueType::Desc<KvArray<int>>::value(),
         KvRxValue(KvArray<int>{1, 2}), "Empty", "KvArray<int>"},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        KvSmartPtr<KvRxMember> m = property(u"Value", c.type, kGeneral);
        accessor->values[m->name()] = c.value;
        BuiltControl b = buildControl(m, accessor, false);
        if (!c.kind) {
            EXPECT_EQ(b.control, nullptr);
            continue;
        }
        ASSERT_NE(b.control, nullptr);
        EXPECT_EQ(KvPropsText::controlKind(b.control), QString::fromLatin1(c.kind));
        EXPECT_EQ(KvPropsText::shownText(b.control), QString::fromLatin1(c.text));
        EXPECT_EQ(b.category, QStringLiteral("General"));
        EXPECT_EQ(b.weight, 1.0f);
    }
}

TEST_F(PropertyFactoryTest, MatrixAndExtentsAreReadOnlyWhateverTheCallerAsks) {
    KvSharedPtr<RecordingAccessor> accessor(new RecordingAccessor());
    KvSmartPtr<KvRxMember> m =
        property(u"Transform", &KvRxValueType::Desc<KvGeMatrix3d>::value(), kGeneral);
    accessor->values[m->name()] = KvRxValue(KvGeMatrix3d());
    BuiltControl b = buildControl(m, accessor, false);
    ASSERT_NE(b.control, nullptr);
    EXPECT_TRUE(b->isReadOnly());
    KvSmartPtr<KvRxMember> e =
        property(u"Bounds", &KvRxValueType::Desc<KvGeExtents3d>::value(), kGeneral);
    accessor->values[e->name()] =
        KvRxValue(KvGeExtents3d(KvGePoint3d(0, 0, 0), KvGePoint3d(10, 20, 30)));
    BuiltControl x = buildControl(e, accessor, false);
    ASSERT_NE(x.control, nullptr);
    EXPECT_TRUE(x->isReadOnly());
    QStringList names, texts;
    for (KvLmUINonCOMPropertyControl* sub : x->subControls()) {
        names << sub->propertyName();
        texts << KvPropsText::shownText(sub);
    }
    EXPECT_EQ(names, (QStringList{"Min point/X", "Min point/Y", "Min point/Z", "Max point/X",
                                  "Max point/Y", "Max point/Z"}));
    EXPECT_EQ(texts, (QStringList{"0", "0", "0", "10", "20", "30"}));
}

TEST_F(PropertyFactoryTest, DisplayNamesComeFromComThenLocalizedNameThenTheDictionary) {
    KvSharedPtr<RecordingAccessor> accessor(new RecordingAccessor());
    const struct {
        const char* what;
        const char16_t* name;
        const char16_t* com;
        const char16_t* localized;
        const char* shown;
    } rows[] = {
        {"COM name, empty localized name, no entry", u"Wall", u"WallCom", u"", "WallCom"},
        {"localized name over the dictionary", u"StartPoint/X", nullptr, u"Anfang X", "Anfang X"},
        {"the dictionary", u"StartPoint/X", nullptr, nullptr, "Start X"},
        {"the dictionary over the COM name", u"LinetypeScale", u"LtScale", nullptr,
         "Linetype scale"},
        {"the dictionary is case-sensitive", u"startpoint/x", nullptr, nullptr, "startpoint/x"},
        {"key and name alike", u"Color", nullptr, nullptr, "Color"},
        {"no name at all: the member's own", u"Plain", nullptr, nullptr, "Plain"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        MemberOptions o = kGeneral;
        o.comName = r.com;
        o.localizedName = r.localized;
        KvSmartPtr<KvRxMember> m = property(r.name, &KvRxValueType::Desc<double>::value(), o);
        accessor->values[m->name()] = KvRxValue(1.0);
        BuiltControl b = buildControl(m, accessor, true);
        ASSERT_NE(b.control, nullptr);
        EXPECT_EQ(b->propertyName(), QString::fromUtf8(r.shown));
    }
    EXPECT_TRUE(lookupPropertyDisplayName(KvString()).isEmpty());
    EXPECT_EQ(KvLmUINonCOMPropertyDictionary::instance().size(), 55u);
    const int fills = KvLmUINonCOMPropertyDictionary::fillCount();
    EXPECT_EQ(lookupPropertyDisplayName(KvString(u"TextString")).toUtf8(), "Contents");
    EXPECT_EQ(KvLmUINonCOMPropertyDictionary::fillCount(), fills) << "filled once";
}

TEST_F(PropertyFactoryTest, TheRowFilterDropsTopLevelMembersWithoutACategoryOnly) {
    KvSharedPtr<RecordingAccessor> accessor(new RecordingAccessor());
    const struct {
        const char* what;
        const char16_t* category;
        bool topLevelRow;
    } rows[] = {{"no placement", nullptr, false},
                {"empty category", u"", false},
                {"two double quotes", u"\"\"", false},
                {"three double quotes", u"\"\"\"", true},
                {"a category", u"General", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        MemberOptions o;
        o.category = r.category;
        o.weight = 2;
        KvSmartPtr<KvRxMember> m = property(u"Width", &KvRxValueType::Desc<double>::value(), o);
        accessor->values[m->name()] = KvRxValue(2.0);
        BuiltControl top = buildControl(m, accessor, true);
        EXPECT_EQ(top.control != nullptr, r.topLevelRow);
        KvLmUINonCOMPropertyControl parent(KvString(u"Parent"), QString(), nullptr);
        BuiltControl sub = buildControl(m, accessor, true, &parent);
        EXPECT_NE(sub.control, nullptr) << "a sub-property keeps its row";
    }
}

TEST_F(PropertyFactoryTest, SortingByWeightWithinATolerance) {
    std::vector<KvLmUIPropertyRowEntry> rows = {
        {nullptr, "two", 2.0f}, {nullptr, "one", 1.0f}, {nullptr, "three", 3.0f}};
    sortPropertyRows(rows.begin(), rows.end());
    EXPECT_EQ(rows[0].category, QStringLiteral("one"));
    EXPECT_EQ(rows[1].category, QStringLiteral("two"));
    EXPECT_EQ(rows[2].category, QStringLiteral("three"));
}

TEST_F(PropertyFactoryTest, SubControlsFollowTheChildrenByWeightAndPointBackToTheirParent) {
    KvSharedPtr<RecordingAccessor> accessor(new RecordingAccessor());
    KvRxMemberArray kids;
    const char16_t* names[3] = {u"P/A", u"P/B", u"P/C"};
    const float weights[3] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        kids.append(property(names[i], &KvRxValueType::Desc<double>::value(), {u"P", weights[i]}));
        accessor->values[KvString(names[i])] = KvRxValue(double(i));
    }
    accessor->readOnlyMembers.insert(KvString(u"P/C"));
    KvSmartPtr<KvRxMember> p =
        property(u"P", &KvRxValueType::Desc<KvGePoint3d>::value(), kGeneral, kids);
    accessor->values[p->name()] = KvRxValue(KvGePoint3d());
    BuiltControl b = buildControl(p, accessor, true);
    ASSERT_NE(b.control, nullptr);
    EXPECT_TRUE(b->propertyName().isEmpty()) << "a point shows no row of its own";
    QStringList order;
    for (KvLmUINonCOMPropertyControl* sub : b->subControls()) {
        order << sub->propertyName();
        EXPECT_EQ(sub->parentControl(), b.control);
        EXPECT_EQ(sub->info().instance, 42u) << "the instance is passed through";
    }
    EXPECT_EQ(order, (QStringList{"P/B", "P/C", "P/A"}));
    // Each child takes the read-only flag the accessor reports for it.
    EXPECT_TRUE(KvPropsText::isEditable(b->subControls()[0]));
    EXPECT_FALSE(KvPropsText::isEditable(b->subControls()[1]));

    // Without an accessor the children read void values and are built as not read-only: the
    // double children then make no rows.
    KvLmUINonCOMPropertyInfo info;
    info.member = p;
    info.value = KvRxValue(KvGePoint3d());
    QString category;
    float weight = 0;
    BuiltControl none;
    none.control = createPropertyControl(info, true, nullptr, category, weight, nullptr);
    ASSERT_NE(none.control, nullptr);
    EXPECT_TRUE(none->subControls().empty());
}

TEST_F(PropertyFactoryTest, VariantCodesGiveTheirControlsAndLabels) {
    const struct {
        int32_t code;
        const char* kind; // null: none
        const char* label;
    } rows[] = {
        {0, nullptr, ""},
        {1, "LineEdit", "KvString"},
        {2, "CheckBox", "bool"},
        {3, "LineEdit", "Int8"},
        {4, "LineEdit", "Int16"},
        {5, "LineEdit", "Int32"},
        {6, "LineEdit", "Int64"},
        {7, "LineEdit", "double"},
        {8, "LineEdit", "WString"},
        {9, nullptr, ""},
        {10, "SubPropertiesOnly", "KvGePoint2d"},
        {11, "SubPropertiesOnly", "KvGePoint3d"},
        {12, "SubPropertiesOnly", "KvGeVector2d"},
        {13, "SubPropertiesOnly", "KvGeVector3d"},
        {14, "CmEntityColor", "CmEntityColor"},
        {15, "KvCmTransparency", "CmTransparency"},
        {16, nullptr, ""},
        {129, "CollectionProperty", "KvStringArray"},
        {130, "CollectionProperty", "KvBoolArray"},
        {131, "CollectionProperty", "Int8Array"},
        {132, "CollectionProperty", "Int16Array"},
        {133, "CollectionProperty", "Int32Array"},
        {134, "CollectionProperty", "Int64Array"},
        {135, "CollectionProperty", "KvDoubleArray"},
        {136, "CollectionProperty", "WStringArray"},
        {137, "CollectionProperty", ""},
        {138, "CollectionProperty", "KvGePoint2dArray"},
        {139, "CollectionProperty", "KvGePoint3dArray"},
        {140, "CollectionProperty", "KvGeVector2dArray"},
        {141, "CollectionProperty", "KvGeVector3dArray"},
        {142, "CollectionProperty", "CmEntityColorArray"},
        {143, "CollectionProperty", "CmTransparencyArray"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        KvLmModelTreePropertyRecord record;
        record.name = KvString(u"Name");
        record.uiPlacement = KvString(u"General");
        const int32_t element = r.code & 0x7F;
        KvRxPropertyVariant scalar;
        switch (element) {
        case 1:
            scalar = KvRxPropertyVariant(KvString(u"text"));
            break;
        case 2:
            scalar = KvRxPropertyVariant(true);
            break;
        case 3:
            scalar = KvRxPropertyVariant(int8_t(-1));
            break;
        case 4:
            scalar = KvRxPropertyVariant(int16_t(-2));
            break;
        case 5:
            scalar = KvRxPropertyVariant(int32_t(-3));
            break;
        case 6:
            scalar = KvRxPropertyVariant(int64_t(-4));
            break;
        case 7:
            scalar = KvRxPropertyVariant(0.5);
            break;
        case 8:
            scalar = KvRxPropertyVariant(KvAnsiString("\xc3\xa9t\xc3\xa9"));
            break;
        default:
            scalar = KvRxPropertyVariant::ofCode(element, {1, 2, 3});
            break;
        }
        if (r.code & 0x80)
            record.value = KvRxPropertyVariant::arrayOf(element, {scalar, scalar});
        else
            record.value = r.code == 9 || r.code == 16 ? KvRxPropertyVariant() : scalar;
        if (r.code == 9 || r.code == 16 || r.code == 137) {
            EXPECT_EQ(variantTypeName(r.code), QString::fromLatin1(r.label));
            continue;
        }
        BuiltControl b;
        b.control = createVariantControl(record, true, nullptr);
        EXPECT_EQ(variantTypeName(r.code), QString::fromLatin1(r.label));
        if (!r.kind) {
            EXPECT_EQ(b.control, nullptr);
            continue;
        }
        ASSERT_NE(b.control, nullptr);
        EXPECT_EQ(KvPropsText::controlKind(b.control), QString::fromLatin1(r.kind));
        EXPECT_TRUE(b->isReadOnly());
        EXPECT_FALSE(KvPropsText::isEditable(b.control));
        EXPECT_EQ(b->typeName(), QString::fromLatin1(r.label));
        if (r.code == 3)
            EXPECT_EQ(KvPropsText::shownText(b.control), QStringLiteral("-1"));
        if (r.code == 8)
            EXPECT_EQ(KvPropsText::shownText(b.control), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
        if (r.code & 0x80)
            EXPECT_EQ(KvPropsText::shownText(b.control), QStringLiteral("..."));
    }
}

TEST_F(PropertyFactoryTest, RecordControlsAreNamedAndGatherTheirSubProperties) {
    KvLmModelTreePropertyRecord point;
    point.name = KvString(u"Position");
    point.localName = KvString(u"Lage");
    point.uiPlacement = KvString(u"Geometry");
    point.value = KvRxPropertyVariant::ofCode(11, {1, 2, 3});
    BuiltControl bare;
    bare.control = createVariantControl(point, true, nullptr);
    ASSERT_NE(bare.control, nullptr);
    EXPECT_TRUE(bare->propertyName().isEmpty());
    EXPECT_TRUE(bare->subControls().empty()) << "a point without sub-properties shows nothing";
    const char16_t* axes[3] = {u"Z", u"X", u"Y"};
    for (int i = 0; i < 3; ++i) {
        KvLmModelTreePropertyRecord c;
        c.name = KvString(axes[i]);
        c.weight = float(3 - i) * (i == 0 ? 1.0f : 0.5f); // Z 3, X 1, Y 0.5
        c.value = KvRxPropertyVariant(double(i));
        point.subProperties.push_back(c);
    }
    BuiltControl full;
    full.control = createVariantControl(point, true, nullptr);
    QStringList order;
    for (KvLmUINonCOMPropertyControl* sub : full->subControls()) {
        order << sub->propertyName();
        EXPECT_EQ(sub->parentControl(), nullptr) << "record sub-controls have no parent";
    }
    EXPECT_EQ(order, (QStringList{"Y", "X", "Z"}));
    KvLmModelTreePropertyRecord named;
    named.name = KvString(u"Name");
    named.value = KvRxPropertyVariant(1.0);
    BuiltControl byName;
    byName.control = createVariantControl(named, true, nullptr);
    EXPECT_EQ(byName->propertyName(), QStringLiteral("Name"));
    KvLmModelTreePropertyRecord empty;
    empty.value = KvRxPropertyVariant::arrayOf(7, {});
    BuiltControl emptyArray;
    emptyArray.control = createVariantControl(empty, true, nullptr);
    ASSERT_NE(emptyArray.control, nullptr);
    EXPECT_EQ(KvPropsText::shownText(emptyArray.control), QStringLiteral("..."))
        << "an empty array keeps its button";
    KvLmUINonCOMPropertyControl plain(KvString(), QStringLiteral("double"), nullptr);
    EXPECT_TRUE(plain.propertyName().isEmpty());
    EXPECT_EQ(plain.typeName(), QStringLiteral("undefined"));
}

} // namespace
