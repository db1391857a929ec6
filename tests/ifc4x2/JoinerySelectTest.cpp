// Selects: numbering, lookup by name over all 592 alternatives, the name setter and getter, typed
// setters, instance handles and typed fields.
#include "JoineryTestSupport.h"

#include "KvIfc4x2TestTables.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <KvIfc4x2/KvIfc4x2Selects.h>
#include <sdai/KvSpfFilerBase.h>
#include <sdai/Model.h>

#include <cctype>
#include <string>

namespace {

using namespace JoineryTest;
namespace TT = KvIfc4x2::TestTables;
using namespace KvIfc4x2;

// Indexes start at 0, and leaf.count, one past the last, is the answer for a name that is not
// found as well as the discriminator of an unset select. Each row is tried with its exact name, a
// capital first letter and a trailing space.
TEST(JoinerySelects, EveryAlternativeIsFoundByItsLowerCaseNameOnly) {
    ASSERT_EQ(TT::kSelectLeafCount, 592);
    for (const TT::SelectLeafRow& leaf : TT::kSelectLeaves) {
        SCOPED_TRACE(std::string(leaf.select) + " " + leaf.leaf);
        EXPECT_EQ(leaf.lookup(leaf.leaf), leaf.index);
        std::string capital = leaf.leaf;
        capital[0] = char(std::toupper(capital[0]));
        EXPECT_EQ(leaf.lookup(capital.c_str()), leaf.count);
        EXPECT_EQ(leaf.lookup((std::string(leaf.leaf) + " ").c_str()), leaf.count);
        EXPECT_EQ(leaf.unsetDiscriminator(), leaf.count);
    }
    // 108 is the not-found answer of IfcValue here. The alternatives of the nested select are
    // listed one by one, and the nested name itself is not.
    EXPECT_EQ(IfcValue().underlyingTypeByName(KvAnsiString("ifcmeasurevalue")), 108)
        << "a nested select is no alternative";
    EXPECT_EQ(IfcDerivedMeasureValue().underlyingTypeByName(KvAnsiString("ifcphmeasure")), 43);
    EXPECT_EQ(IfcHatchLineDistanceSelect().underlyingTypeByName(KvAnsiString("ifcvector")), 0);
    EXPECT_EQ(IfcMetricValueSelect()._d(), 113);
}

// The name setter ignores case, unlike underlyingTypeByName(), which takes lower case alone. A
// choice made by name sets discriminator and value kind before any value exists.
TEST(JoinerySelects, NameSetterChoosesInAnyCaseAndGetterAnswersLowerCase) {
    IfcSimpleValue simple;
    EXPECT_EQ(simple.underlyingTypeName(), KvAnsiString(""));
    EXPECT_TRUE(simple.underlyingTypeName(KvAnsiString("IfcLabel")));
    EXPECT_EQ(simple._d(), 7);
    EXPECT_EQ(simple.valueKind(), 12);
    // Compares addresses: the getter returns a reference to the static name, not a copy of it.
    EXPECT_EQ(&simple.underlyingTypeName(), &IfcSimpleValue::sIfcLabel);

    IfcPresentationStyleSelect style;
    EXPECT_TRUE(style.underlyingTypeName(KvAnsiString("IFCNULLSTYLE")));
    EXPECT_EQ(style._d(), 4);
    EXPECT_EQ(style.valueKind(), 15);
    // A refused name returns false and keeps the earlier choice, so the discriminator is still 4
    // afterwards.
    EXPECT_FALSE(style.underlyingTypeName(KvAnsiString("IfcWall")));
    EXPECT_EQ(style._d(), 4);

    IfcMeasureValue measure;
    ASSERT_TRUE(measure.underlyingTypeName(KvAnsiString("IfcComplexNumber")));
    EXPECT_EQ(measure._d(), 2);
    KvDAI::Aggr* aggr = nullptr;
    ASSERT_TRUE(measure.getAggr(aggr));
    // The aggregate exists as soon as the alternative is chosen but stays nil until it gets
    // members. Its kind and its bounds, 1 to 2, already come from the type, which is a pair of
    // numbers.
    EXPECT_TRUE(aggr->isNil());
    EXPECT_TRUE(aggr->aggrInstance()->isDefault());
    EXPECT_EQ(aggr->aggrType(), KvDAI::kArrayAggr);
    EXPECT_EQ(aggr->getLowerBound(), 1);
    EXPECT_EQ(aggr->getUpperBound(), 2);
    // Choosing again replaces the aggregate without leaking it.
    ASSERT_TRUE(measure.underlyingTypeName(KvAnsiString("ifclengthmeasure")));
    EXPECT_EQ(measure.valueKind(), 6);

    IfcAppliedValueSelect applied;
    EXPECT_TRUE(applied.underlyingTypeName(KvAnsiString("IfcTimeStamp")));
    EXPECT_EQ(applied._d(), 109);
    EXPECT_EQ(applied.valueKind(), 2);
}

// The protected choice by index, opened for the test.
struct OpenSegment : IfcSegmentIndexSelect {
    using IfcSegmentIndexSelect::setUnderlyingType;
};
// Lifts the same protected setter into public for a select that has an entity alternative beside a
// measure.
struct OpenColour : IfcColourOrFactor {
    using IfcColourOrFactor::setUnderlyingType;
};

// Each typed setter drops the former value with its type, whether a text, a number or an
// aggregate. The complex number is set twice in a row so that one aggregate replaces another, and
// then a label replaces the aggregate.
TEST(JoinerySelects, TypedSettersReplaceTheWholeValue) {
    IfcValue value;
    value.setIfcLabel(KvAnsiString("abc"));
    EXPECT_TRUE(value.isIfcLabel());
    EXPECT_EQ(value._d(), 101);
    value.setIfcLengthMeasure(2.5);
    EXPECT_TRUE(value.isIfcLengthMeasure());
    EXPECT_FALSE(value.isIfcLabel());
    double d = 0;
    EXPECT_TRUE(value.getDouble(d));
    EXPECT_EQ(d, 2.5);
    KvArray<double> complex;
    complex.append(1.0);
    complex.append(0.0);
    value.setIfcComplexNumber(complex);
    EXPECT_EQ(value._d(), 73);
    value.setIfcComplexNumber(complex);
    value.setIfcLabel(KvAnsiString("again"));
    KvAnsiString text;
    EXPECT_TRUE(value.getString(text));
    EXPECT_EQ(text, KvAnsiString("again"));

    OpenSegment segment;
    KvArray<int> pair;
    pair.append(1);
    pair.append(2);
    segment.setIfcLineIndex(pair);
    EXPECT_EQ(segment._d(), 1);
    KvDAI::Aggr* aggr = nullptr;
    ASSERT_TRUE(segment.getAggr(aggr));
    EXPECT_EQ(aggr->getMemberCount(), 2);
    // An index outside the alternatives is refused with 38 as a return value, not with an
    // exception.
    EXPECT_EQ(segment.setUnderlyingType(IfcSegmentIndexSelect::eIfcSegmentIndexSelect(-1)), 38);
    // Choosing by index twice keeps one nil aggregate; the first one is freed.
    OpenSegment chosen;
    const auto lineIndex = IfcSegmentIndexSelect::eIfcSegmentIndexSelect(1);
    EXPECT_EQ(chosen.setUnderlyingType(lineIndex), 0);
    EXPECT_EQ(chosen.setUnderlyingType(lineIndex), 0);
    KvDAI::Aggr* nil = nullptr;
    ASSERT_TRUE(chosen.getAggr(nil));
    EXPECT_TRUE(nil->isNil());
    EXPECT_EQ(nil->aggrType(), KvDAI::kListAggr);

    IfcPresentationStyleSelect style;
    // A default IfcNullStyle holds no value, so the select counts as unset: 5, one past the index
    // 4 that the name setter gave for ifcnullstyle.
    style.setIfcNullStyle(IfcNullStyle());
    EXPECT_EQ(style._d(), 5);
    style.setIfcNullStyle(IfcNullStyle(kIfcNullStyle_NULL));
    EXPECT_TRUE(style.isIfcNullStyle());
    EXPECT_EQ(style.valueKind(), 15);

    OpenColour colour;
    // Index 0 is the entity alternative, which takes an instance and cannot be chosen by number.
    // Index 1 is the measure, and 2 is already the count, so it is out of range.
    EXPECT_EQ(colour.setUnderlyingType(IfcColourOrFactor::eIfcColourOrFactor(0)), 38);
    EXPECT_EQ(colour.setUnderlyingType(IfcColourOrFactor::eIfcColourOrFactor(1)), 0);
    EXPECT_EQ(colour.valueKind(), 6);
    EXPECT_EQ(colour.setUnderlyingType(IfcColourOrFactor::eIfcColourOrFactor(2)), 38);
}

// The other select tests create no entity instances and are plain TESTs; this one does, so it
// builds on Loaded.
class JoinerySelectHandles : public Loaded {};

TEST_F(JoinerySelectHandles, TheInstanceDecidesTheEntityAlternative) {
    KvSmartPtr<KvDAI::Model> model = KvDAI::Model::createObject();
    auto both = IfcPersonAndOrganization::createObject(model.get());
    auto wall = IfcWall::createObject(model.get());
    IfcActorSelect actor;
    actor.setIfcPersonAndOrganization(both.get());
    EXPECT_TRUE(actor.isIfcPersonAndOrganization());
    EXPECT_EQ(actor._d(), 2);
    actor.setIfcPerson(nullptr);
    // 3 is the unset state of this select with its three alternatives, 0 to 2. Passing null clears
    // the earlier choice instead of keeping it.
    EXPECT_EQ(actor._d(), 3);
    auto loose = IfcPerson::createObject();
    actor.setIfcPerson(loose.get());
    EXPECT_EQ(actor._d(), 3) << "an instance without an id leaves the select unset";

    // A handle taken while loading waits until its name is asked for.
    actor.loadHandle(both->ownObjectId());
    // 4 lies one past the unset value 3 and marks a handle whose class is not yet known. _d() and
    // the is... queries leave it so; asking for the type name opens the instance and settles the
    // choice, after which _d() gives 2.
    EXPECT_EQ(actor._d(), 4);
    EXPECT_FALSE(actor.isIfcPersonAndOrganization());
    EXPECT_EQ(actor.underlyingTypeName(), KvAnsiString("ifcpersonandorganization"));
    EXPECT_EQ(actor._d(), 2);
    // An instance of no alternative is no choice.
    actor.loadHandle(wall->ownObjectId());
    EXPECT_EQ(actor.underlyingTypeName(), KvAnsiString(""));

    auto polyline = IfcPolyline::createObject(model.get());
    IfcGeometricSetSelect set;
    set.setIfcCurve(polyline.get());
    // A polyline answers as IfcCurve: the alternative is matched through the ancestors of the
    // instance, not by its exact class.
    EXPECT_TRUE(set.isIfcCurve());
}

/// Records what a select writes.
class RecordingFiler : public KvDAI::KvSpfFilerBase {
public:
    // Puts the dots around the name as the SPF format does and ignores both flags, so the output
    // shows just the text the select passes on.
    void wrEnumerationStr(const KvAnsiString& text, bool, bool) override {
        out += "." + std::string(text.c_str()) + ".";
    }
    void wrChar(char c) override { out += c; }
    void wrPrimitive(const int& v) override { out += std::to_string(v); }
    void wrPrimitive(const std::int64_t& v) override { out += std::to_string(v); }
    KvAnsiString rdEnumerationToStr(bool, bool) override { return KvAnsiString(in.c_str()); }
    // out grows with each write and has to be cleared between checks; in is handed back unchanged
    // as the next enumeration text.
    std::string out, in;
};

TEST(JoinerySelects, TypedFieldsOfAggregateAndEnumerationAlternatives) {
    RecordingFiler filer;
    IfcPresentationStyleSelect style;
    style.setIfcNullStyle(IfcNullStyle(kIfcNullStyle_NULL));
    EXPECT_EQ(style.writeTypedField(&filer), 0);
    EXPECT_EQ(filer.out, ".NULL.");
    filer.in = "OTHER";
    // Chooses the alternative anew by name, which leaves it without a value for the reads that
    // follow.
    ASSERT_TRUE(style.underlyingTypeName(KvAnsiString("IFCNULLSTYLE")));
    // The type name fits but OTHER is no value of the enumeration, which gives 464. The value
    // "null" below is accepted in lower case, whereas the type name must be given in lower case or
    // the read returns 38.
    EXPECT_EQ(style.readTypedField(KvAnsiString("ifcnullstyle"), &filer), 464);
    filer.in = "null";
    EXPECT_EQ(style.readTypedField(KvAnsiString("ifcnullstyle"), &filer), 0);
    EXPECT_EQ(style.readTypedField(KvAnsiString("IFCNULLSTYLE"), &filer), 38);

    IfcValue value;
    filer.out.clear();
    // An unset select has no type to write and returns 38. Once an aggregate type is chosen the
    // write succeeds, and the still nil aggregate comes out as "$".
    EXPECT_EQ(value.writeTypedField(&filer), 38);
    ASSERT_TRUE(value.underlyingTypeName(KvAnsiString("ifccompoundplaneanglemeasure")));
    EXPECT_EQ(value.writeTypedField(&filer), 0);
    EXPECT_EQ(filer.out, "$");
    KvArray<int> angle;
    angle.append(30);
    angle.append(15);
    value.setIfcCompoundPlaneAngleMeasure(angle);
    filer.out.clear();
    EXPECT_EQ(value.writeTypedField(&filer), 0);
    // Members are written in order between parentheses, with commas and no spaces, through the
    // wrChar() and wrPrimitive() overrides.
    EXPECT_EQ(filer.out, "(30,15)");
    EXPECT_EQ(value.readTypedField(KvAnsiString("ifclabel"), &filer), 38);
}

} // namespace
