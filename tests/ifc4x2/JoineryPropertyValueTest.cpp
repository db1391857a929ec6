// Values through the attribute properties: every property read on an instance of a class that has
// it, written back where it has a setter, refused for the wrong objects and value types, the
// access modes of the model, text that must survive the conversion, and the two collections.
#include "JoineryPropertyTestSupport.h"

#include <BK_Alloc/KvAlloc.h>
#include <BK_Root/KvError.h>
#include <BK_Root/KvRxValue.h>
#include <KvIfc4x2/KvIfc4x2Entities.h>
#include <sdai/DaiException.h>
#include <sdai/KvDAIObjectIdIterator.h>
#include <sdai/ValueTypes.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

// Adds nothing to Loaded beyond a suite name of its own. Models and instances are made inside each
// test, while the members come from kvrxOwnMembers() and are shared by the whole process, so a
// test may change instances but must leave the members alone.
class JoineryPropertyValues : public Loaded {};

/// A value the refusals must leave as it was.
KvRxValue sentinel() {
    return KvRxValue(int32_t(271828));
}
bool isSentinel(const KvRxValue& v) {
    // getPtr() gives null when the value holds another type, so a changed type counts as a changed
    // sentinel just as a changed number does.
    const int32_t* p = v.getPtr<int32_t>();
    return p && *p == 271828;
}

/// An entity outside the declarer's family.
const char* unrelatedTo(const PR::Row& row) {
    // IfcActorRole serves as the outsider except for rows that IfcActorRole declares itself. Those
    // take IfcCartesianPoint, because an instance of the declaring class would be accepted and the
    // refusal checks would fail.
    return std::strcmp(row.entity, "IfcActorRole") == 0 ? "IfcCartesianPoint" : "IfcActorRole";
}

// Select members do have a property, but it refuses both reads and writes, and collection members
// are no KvRxProperty at all. Neither form yields a value that a test could compare.
bool hasGetter(const PR::Row& row) {
    return row.form != PR::Form::kSelect && row.form != PR::Form::kCollection;
}

// For each row the refusals come first, then the real read, then the write of what was read. The
// order matters: the refusals need the sentinel still in the value, and the write needs a value of
// the declared type.
TEST_F(JoineryPropertyValues, EveryPropertyReadsItsDeclaredTypeAndWritesBackWhatItRead) {
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
    for (const PR::Row& row : PR::kRows) {
        // asProperty() gives null for a collection member, and the assertion below would then end
        // the whole loop at the first such row.
        if (row.form == PR::Form::kCollection)
            continue;
        SCOPED_TRACE(row.propertyClass);
        const KvRxProperty* property = asProperty(ownMember(row.entity, row.attribute));
        ASSERT_NE(property, nullptr);
        // Uses row.instantiable and not row.entity, since a declaring class may be abstract, as
        // IfcRoot is in the schema.
        KvRxObjectPtr instance = instanceOf(row.instantiable, model.get());
        ASSERT_TRUE(instance);
        // Taken once the caller and the model hold their references. The same number after a read
        // or write shows that the call neither kept nor dropped one.
        const int32_t refs = instance->numRefs();

        KvRxValue value = sentinel();
        EXPECT_EQ(property->getValue(nullptr, value), eNotApplicable);
        EXPECT_TRUE(isSentinel(value));
        // Created without a model, so no access mode can play a part in the refusals that follow.
        KvRxObjectPtr other = instanceOf(unrelatedTo(row));
        EXPECT_EQ(property->getValue(other.get(), value), eNotApplicable);
        EXPECT_TRUE(isSentinel(value));
        EXPECT_EQ(property->setValue(nullptr, value), eNotApplicable);
        EXPECT_EQ(property->setValue(other.get(), value), eNotApplicable);

        const KvResult read = property->getValue(instance.get(), value);
        // Checked ahead of the branch so that it also covers select rows, whose read is refused.
        EXPECT_EQ(instance->numRefs(), refs);
        if (!hasGetter(row)) {
            EXPECT_EQ(read, eNotApplicable);
            EXPECT_TRUE(isSentinel(value));
            EXPECT_EQ(property->setValue(instance.get(), KvRxValue()), eNotApplicable);
            continue;
        }
        ASSERT_EQ(read, eOk);
        // Compares the addresses of the type objects: the value has to carry the very type the row
        // declares, not merely one of the same name.
        EXPECT_EQ(&value.type(), &row.declaredType())
            << "read type " << value.type().name().toUtf8();
        const KvResult written = property->setValue(instance.get(), value);
        // An empty setter name marks a read-only attribute. Its read succeeds, yet writing the
        // same value back gives eNotApplicable.
        EXPECT_EQ(written, row.setter[0] ? eOk : eNotApplicable);
        EXPECT_EQ(instance->numRefs(), refs);
    }
}

// Uses two models in each round. The read-only one must hand out the unset values and refuse a
// write with an exception, and the one with undefined access must refuse even the read. The
// instances are new, so what is read is the unset state of each attribute.
TEST_F(JoineryPropertyValues, ReadOnlyModelsReadTheUnsetValuesAndUndefinedAccessThrows) {
    KvSmartPtr<KvDAI::Model> readOnly = modelIn(KvDAI::kSdaiReadOnly);
    KvSmartPtr<KvDAI::Model> undefined = modelIn(KvDAI::kSdaiAccessUndefined);
    for (const PR::Row& row : PR::kRows) {
        if (!hasGetter(row))
            continue;
        SCOPED_TRACE(row.propertyClass);
        const KvRxProperty* property = asProperty(ownMember(row.entity, row.attribute));
        KvRxObjectPtr instance = instanceOf(row.instantiable, readOnly.get());
        KvRxValue value;
        ASSERT_EQ(property->getValue(instance.get(), value), eOk);
        EXPECT_EQ(&value.type(), &row.declaredType());
        if (row.form == PR::Form::kReal) {
            uint64_t bits;
            // The bits are copied out because the unset real is a NaN, which compares unequal to
            // itself. The expected pattern has all exponent bits set and a fraction of 1, and a
            // nonzero fraction is what tells a NaN from infinity.
            std::memcpy(&bits, value.valuePtr(), sizeof bits);
            EXPECT_EQ(bits, 0x7FF0000000000001ull);
        } else if (row.form == PR::Form::kString) {
            // The byte 0xFF never occurs in valid UTF-8, so the expected text is built through the
            // same conversion instead of being spelled out, and both sides are compared after
            // toUtf8().
            EXPECT_EQ(value.getPtr<KvString>()->toUtf8(), KvString("\xFF", CP_UTF8_45).toUtf8());
        } else if (row.form == PR::Form::kInteger) {
            // The unset integer is the largest int32_t, 2147483647, so it reads as an ordinary
            // number with eOk.
            EXPECT_EQ(*value.getPtr<int32_t>(), 0x7FFFFFFF);
        }
        if (row.setter[0]) {
            const int32_t refs = instance->numRefs();
            // The value was just read from this property, so its type fits and only the access
            // mode can refuse it. For entity IfcRoot and attribute Name the expected location
            // would be "KvIfc4x2::IfcRoot::setName".
            expectDai([&] { property->setValue(instance.get(), value); }, 180,
                      std::string("KvIfc4x2::") + row.entity + "::set" + row.attribute);
            // Checked after the exception, because a throw that skipped the release of an opened
            // object would leave the count higher.
            EXPECT_EQ(instance->numRefs(), refs);
            EXPECT_EQ(property->setValue(instance.get(), KvRxValue()), eNotApplicable)
                << "the type test comes before the access test";
        }
        KvRxObjectPtr blocked = instanceOf(row.instantiable, undefined.get());
        const int32_t refs = blocked->numRefs();
        try {
            property->getValue(blocked.get(), value);
            ADD_FAILURE() << "no exception for a model without access";
        } catch (const KvDAI::DaiException& e) {
            // Undefined access has its own code, 190, apart from the 180 of the write refused
            // above.
            EXPECT_EQ(e.daiCode(), 190u);
            const std::string at = e.location().str();
            // The read by name checks in the nearest class of the instance's chain with one.
            if (row.form == PR::Form::kEnumeration)
                EXPECT_TRUE(at.starts_with("KvIfc4x2::") && at.ends_with("::getAttr")) << at;
            else
                EXPECT_EQ(at, std::string("KvIfc4x2::") + row.entity + "::" + row.accessor);
        }
        EXPECT_EQ(blocked->numRefs(), refs);
    }
}

/// Same type and content; reals compared by their bits (the unset NaN is unequal to itself).
bool same(const KvRxValue& a, const KvRxValue& b) {
    // With different types ruled out here, getPtr<double>() on b cannot be null below once a holds
    // a double.
    if (&a.type() != &b.type())
        return false;
    if (const double* x = a.getPtr<double>())
        return std::memcmp(x, b.getPtr<double>(), sizeof(double)) == 0;
    // Doubles inside arrays do not get the bitwise comparison; they end up here, in the value's
    // own equality.
    return a == b;
}

/// One write through a property, by class name.
KvResult writeThrough(const char* propertyClass, KvRxObject* object, const KvRxValue& value) {
    // rowOf() gives null for an unknown name and the result is used at once, so the name has to be
    // one from PR::kRows. The case table below asserts this before its first read.
    const PR::Row* row = rowOf(propertyClass);
    // The member is looked up on row->entity, the declaring class, and not on the class of the
    // object, which may be a subclass of it.
    return asProperty(ownMember(row->entity, row->attribute))->setValue(object, value);
}
// Reports a refused read itself and then returns the value still empty. The check is an EXPECT
// because the ASSERT macros of GoogleTest cannot be used in a function that returns a value.
KvRxValue readThrough(const char* propertyClass, const KvRxObject* object) {
    const PR::Row* row = rowOf(propertyClass);
    KvRxValue value;
    EXPECT_EQ(asProperty(ownMember(row->entity, row->attribute))->getValue(object, value), eOk);
    return value;
}

// Each case reads the attribute, tries the wrong values, and writes the right one last, so the
// refusals are tested against a still unset attribute and the final read proves that the accepted
// value arrived.
TEST_F(JoineryPropertyValues, EachVariantTakesOnlyItsOwnType) {
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
    KvRxObjectPtr curve = instanceOf("IfcBSplineCurveWithKnots", model.get());
    KvRxObjectPtr polyCurve = instanceOf("IfcIndexedPolyCurve", model.get());
    KvRxObjectPtr wall = instanceOf("IfcWall", model.get());
    KvRxObjectPtr points = instanceOf("IfcCartesianPointList3D", model.get());
    KvRxObjectPtr site = instanceOf("IfcSite", model.get());
    KvRxObjectPtr texture = instanceOf("IfcImageTexture", model.get());
    KvRxObjectPtr table = instanceOf("IfcPropertyListValue", model.get());
    // The instance pointer ends with this statement, but the model keeps its own reference, so the
    // id stays usable for the placement and list cases.
    const KvDAIObjectId pointId = idOf(instanceOf("IfcCartesianPoint", model.get()).get());

    struct Case {
        const char* propertyClass;
        // Borrowed: the smart pointers above own the instances and must outlive the table.
        KvRxObject* object;
        KvRxValue right;
        std::vector<KvRxValue> wrong;
    };
    // The wrong values are near misses, to show that nothing is converted: 3.0 for an integer
    // degree, narrow text for wide text, Boolean for Logical and the reverse, a flat list for a
    // nested one. Several cases add an empty value.
    const Case cases[] = {
        {"IfcBSplineCurveDegreeProperty",
         curve.get(),
         KvRxValue(int32_t(3)),
         {KvRxValue(3.0), KvRxValue()}},
        {"IfcSiteRefElevationProperty",
         site.get(),
         KvRxValue(12.5),
         {KvRxValue(int32_t(12)), KvRxValue()}},
        {"IfcRootNameProperty",
         wall.get(),
         KvRxValue(KvString(u"W1")),
         {KvRxValue(KvAnsiString("W1")), KvRxValue()}},
        {"IfcRootGlobalIdProperty",
         wall.get(),
         KvRxValue(KvIfcGUID("3cUkl32yn9qRSPvBJVyWYp")),
         {KvRxValue(KvString(u"3cUkl32yn9qRSPvBJVyWYp")), KvRxValue()}},
        {"IfcBSplineCurveClosedCurveProperty",
         curve.get(),
         KvRxValue(KvDAI::Logical(KvDAI::Logical::kTrue)),
         {KvRxValue(KvDAI::Boolean(KvDAI::Boolean::kTrue))}},
        {"IfcIndexedPolyCurveSelfIntersectProperty",
         polyCurve.get(),
         KvRxValue(KvDAI::Boolean(KvDAI::Boolean::kFalse)),
         {KvRxValue(KvDAI::Logical(KvDAI::Logical::kFalse))}},
        {"IfcProductObjectPlacementProperty", wall.get(), KvRxValue(pointId), {KvRxValue(7.0)}},
        {"IfcCartesianPointList3DCoordListProperty",
         points.get(),
         KvRxValue(KvArray<KvArray<double>>{{1.0, 2.0, 3.0}}),
         {KvRxValue(KvArray<double>{1.0, 2.0, 3.0}), KvRxValue()}},
        {"IfcSiteRefLatitudeProperty",
         site.get(),
         KvRxValue(KvArray<int>{53, 32, 45}),
         {KvRxValue(KvArray<double>{53.0}), KvRxValue(KvArray<KvArray<int>>{{53}})}},
        {"IfcImageTextureURLReferenceProperty",
         texture.get(),
         KvRxValue(KvString(u"a.png")),
         {KvRxValue(KvAnsiString("a.png"))}},
        {"IfcPropertyListValueListValuesProperty",
         table.get(),
         KvRxValue(KvArray<IfcValue>()),
         {KvRxValue(KvArray<KvDAIObjectId>{pointId})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.propertyClass);
        ASSERT_NE(rowOf(c.propertyClass), nullptr);
        // Read anew for each case because cases share objects: the curve serves both Degree and
        // ClosedCurve.
        const KvRxValue before = readThrough(c.propertyClass, c.object);
        for (const KvRxValue& wrong : c.wrong) {
            EXPECT_EQ(writeThrough(c.propertyClass, c.object, wrong), eNotApplicable);
            // Needs same() rather than ==, since an unset RefElevation is a NaN and would differ
            // from itself.
            EXPECT_TRUE(same(readThrough(c.propertyClass, c.object), before))
                << "changed by a refusal";
        }
        EXPECT_EQ(writeThrough(c.propertyClass, c.object, c.right), eOk);
        EXPECT_TRUE(same(readThrough(c.propertyClass, c.object), c.right)) << "not stored";
    }
    // Enumerations are read-only; selects answer neither way, also when set.
    EXPECT_EQ(writeThrough("IfcWallPredefinedTypeProperty", wall.get(),
                           readThrough("IfcWallPredefinedTypeProperty", wall.get())),
              eNotApplicable);
}

// The attribute holds narrow text while the property hands out a KvString, so each round converts
// bytes to wide text and back. The result must match byte for byte, even where the bytes are no
// valid UTF-8.
TEST_F(JoineryPropertyValues, TextSurvivesAReadAndAWriteBack) {
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
    auto wall = IfcWall::createObject(model.get());
    // The texts are valid UTF-8 with longer characters, the lone byte that stands for the unset
    // string, an embedded zero, and broken UTF-8, where 0xC3 opens a two-byte character but 0x28
    // cannot continue it. The explicit length 3 keeps the part after the zero.
    const std::string texts[] = {"Wand \xE2\x80\x93 \xC3\x98 30 cm", "\xFF", std::string("a\0b", 3),
                                 "\xC3\x28 bad \xFE"};
    for (const std::string& text : texts) {
        wall->setName(KvAnsiString(text.data(), text.size()));
        const KvRxValue read = readThrough("IfcRootNameProperty", wall.get());
        // Puts another name in between; otherwise a write that did nothing would pass.
        wall->setName(KvAnsiString("other"));
        ASSERT_EQ(writeThrough("IfcRootNameProperty", wall.get(), read), eOk);
        EXPECT_EQ(wall->getName().str(), text);
    }
    // The other direction, starting from wide text: U+2013 must be stored as the bytes E2 80 93
    // and U+00D8 as C3 98.
    KvRxValue named(KvString(u"Wand \u2013 \u00D8 30 cm"));
    ASSERT_EQ(writeThrough("IfcRootNameProperty", wall.get(), named), eOk);
    EXPECT_EQ(wall->getName().str(), "Wand \xE2\x80\x93 \xC3\x98 30 cm");
}

TEST_F(JoineryPropertyValues, ARepresentationItemInverseAlsoReadsPointsAndDirections) {
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
    for (const char* entity : {"IfcCartesianPoint", "IfcDirection", "IfcPolyline"}) {
        KvRxObjectPtr item = instanceOf(entity, model.get());
        // The storage of both inverses, filled as the link pass fills it.
        KvSmartPtr<KvDAI::ApplicationInstance> instance(item.get());
        // Neither object refers to the item. Only their ids go into the item's storage, so this
        // test gets by without linkInverseAttributes().
        auto assignment = IfcPresentationLayerAssignment::createObject(model.get());
        auto styled = IfcStyledItem::createObject(model.get());
        // The storage is addressed by the attribute name in lower case. One id goes in, and the
        // property must give it back as an array of length 1.
        ASSERT_TRUE(instance->putAttr("layerassignment", KvRxValue(idOf(assignment.get()))));
        ASSERT_TRUE(instance->putAttr("styledbyitem", KvRxValue(idOf(styled.get()))));
        for (const char* propertyClass : {"IfcRepresentationItemLayerAssignmentProperty",
                                          "IfcRepresentationItemStyledByItemProperty"}) {
            const KvRxValue value = readThrough(propertyClass, item.get());
            const auto* ids = value.getPtr<KvArray<KvDAIObjectId>>();
            ASSERT_NE(ids, nullptr) << entity << " " << propertyClass;
            EXPECT_EQ(ids->length(), 1) << entity << " " << propertyClass;
        }
    }
}

// Stores two rows, lets a write of one other row fail, and expects the two rows back. An aggregate
// cleared before the access check would show up as an empty or shorter list.
TEST_F(JoineryPropertyValues, AFailedAggregateWriteLeavesTheAttribute) {
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
    KvRxObjectPtr points = instanceOf("IfcCartesianPointList3D", model.get());
    const KvRxValue rows(KvArray<KvArray<double>>{{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}});
    ASSERT_EQ(writeThrough("IfcCartesianPointList3DCoordListProperty", points.get(), rows), eOk);
    model->setMode(KvDAI::kSdaiReadOnly);
    const KvRxValue other(KvArray<KvArray<double>>{{7.0, 8.0, 9.0}});
    EXPECT_THROW(writeThrough("IfcCartesianPointList3DCoordListProperty", points.get(), other),
                 KvDAI::DaiException);
    model->setMode(KvDAI::kSdaiReadWrite);
    // Plain equality is enough here, as none of these numbers is a NaN.
    EXPECT_TRUE(readThrough("IfcCartesianPointList3DCoordListProperty", points.get()) == rows);
}

// -- collections ---------------------------------------------------------------------------------

struct Collection {
    const char* whole;
    // Class of the linking object; relate() has a branch for each of the two classes used here.
    const char* relationship;
    // Class that declares the inverse. The member is looked up there, while the instance is of the
    // class in whole.
    const char* entity;
    // Spelled as the member is named; for putAttr() the test turns it into lower case.
    const char* attribute;
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second testing::Test
// base beside the one from Loaded.
class JoineryPropertyCollections : public Loaded, public testing::WithParamInterface<Collection> {};

const KvRxCollectionProperty* collectionProperty(const Collection& c) {
    // The cast gives null both for a member that was not found and for one that is no collection.
    return dynamic_cast<const KvRxCollectionProperty*>(ownMember(c.entity, c.attribute).get());
}

/// Relationships of `whole` with these parts (ids of the model's instances).
KvRxObjectPtr relate(KvDAI::Model* model, const Collection& c, const KvRxObjectPtr& whole,
                     const KvArray<KvDAIObjectId>& parts) {
    // Sets only the forward references. The inverse on the whole stays empty until the caller runs
    // linkInverseAttributes().
    KvRxObjectPtr rel = instanceOf(c.relationship, model);
    // The two classes name their attributes differently, hence a branch for each. Another
    // relationship class would need its own, or it would come back with nothing set.
    if (auto* aggregates = dynamic_cast<IfcRelAggregates*>(rel.get())) {
        aggregates->setRelatingObject(idOf(whole.get()));
        aggregates->setRelatedObjects(parts);
    } else if (auto* contained = dynamic_cast<IfcRelContainedInSpatialStructure*>(rel.get())) {
        contained->setRelatingStructure(idOf(whole.get()));
        contained->setRelatedElements(parts);
    }
    return rel;
}

TEST_P(JoineryPropertyCollections, CountAndIteratorGatherTheRelatedObjects) {
    const Collection& c = GetParam();
    const KvRxCollectionProperty* property = collectionProperty(c);
    ASSERT_NE(property, nullptr);
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
    KvRxObjectPtr whole = instanceOf(c.whole, model.get());
    std::vector<KvDAIObjectId> parts;
    for (int i = 0; i < 4; ++i)
        parts.push_back(idOf(instanceOf("IfcWall", model.get()).get()));

    // No count can be -1, so the 0 expected below must have been written by the call.
    int count = -1;
    EXPECT_EQ(property->countValues(whole.get(), count), eOk) << "an empty inverse";
    EXPECT_EQ(count, 0);
    // An empty collection yields no iterator although the count succeeds, so callers have to test
    // the pointer before using it.
    EXPECT_FALSE(property->newValueIterator(whole.get()));

    // The two relationships overlap in parts[2]. Duplicates are not merged, so 3 + 2 gives 5
    // values, with parts[2] among them twice.
    relate(model.get(), c, whole, {parts[0], parts[1], parts[2]});
    relate(model.get(), c, whole, {parts[2], parts[3]});
    model->linkInverseAttributes();
    // A relationship id that no longer opens.
    KvRxObjectPtr gone = instanceOf(c.relationship, model.get());
    const KvDAIObjectId goneId = idOf(gone.get());
    model->removeEntityInstance(goneId);
    KvSmartPtr<KvDAI::ApplicationInstance> instance(whole.get());
    // Adds the dead id to the two linked ones. The count of 5 below shows that it is passed over
    // without an error and without hiding the others.
    instance->putAttr(KvAnsiString(c.attribute).makeLower().c_str(), KvRxValue(goneId));

    const int32_t refs = whole->numRefs();
    count = -1;
    EXPECT_EQ(property->countValues(whole.get(), count), eOk);
    EXPECT_EQ(count, 5);
    KvSmartPtr<KvRxValueIterator> it = property->newValueIterator(whole.get());
    ASSERT_TRUE(it);
    // One reference means that the returned pointer is the only owner, so the iterator goes away
    // with it.
    EXPECT_EQ(it->numRefs(), 1);
    std::vector<KvDAIObjectId> yielded;
    for (; !it->done(); it->next())
        yielded.push_back(*it->current().getPtr<KvDAIObjectId>());
    EXPECT_EQ(yielded.size(), 5u);
    // Sorted because the order of the relationships is not part of the check. The expected list
    // relies on ids growing in the order the walls were created.
    std::sort(yielded.begin(), yielded.end());
    EXPECT_EQ(yielded,
              (std::vector<KvDAIObjectId>{parts[0], parts[1], parts[2], parts[2], parts[3]}));
    // Compared while the iterator still exists, so the iterator itself may hold no reference to
    // the whole.
    EXPECT_EQ(whole->numRefs(), refs);

    // A non-instance: 4 with the count untouched; a null object likewise.
    count = 17;
    // The property passes itself as the object: it is a KvRxObject, but no entity instance.
    EXPECT_EQ(property->countValues(property, count), eNotApplicable);
    EXPECT_EQ(property->countValues(nullptr, count), eNotApplicable);
    EXPECT_EQ(count, 17);
    EXPECT_FALSE(property->newValueIterator(nullptr));
    EXPECT_FALSE(property->newValueIterator(property));
    // An instance whose read by that name gives no ids: 478 with the count 0.
    KvRxObjectPtr unrelated = instanceOf("IfcActorRole", model.get());
    EXPECT_EQ(property->countValues(unrelated.get(), count), KvResult(478));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(property->newValueIterator(unrelated.get()));
}

// Lets a later allocation fail in each round of building an iterator. The collection has one part,
// so a null result would wrongly report it as empty.
TEST_P(JoineryPropertyCollections, OutOfMemoryIsAnErrorNeverAnEmptyCollection) {
    const Collection& c = GetParam();
    const KvRxCollectionProperty* property = collectionProperty(c);
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);
    KvRxObjectPtr whole = instanceOf(c.whole, model.get());
    relate(model.get(), c, whole, {idOf(instanceOf("IfcWall", model.get()).get())});
    model->linkInverseAttributes();
    // The value types the reads by name use are built once, before any allocation fails.
    ASSERT_TRUE(property->newValueIterator(whole.get()));
    // A new-handler that makes memory available again: every allocation must then go on, and
    // the result is the iterator (or an error from a part that takes no handler), never null.
    std::set_new_handler([] { KvAllocTest::reset(); });
    bool completed = false;
    for (int32_t failAt = 0; failAt < 200 && !completed; ++failAt) {
        KvAllocTest::reset();
        KvAllocTest::failAfter(failAt);
        try {
            KvSmartPtr<KvRxValueIterator> it = property->newValueIterator(whole.get());
            ASSERT_TRUE(it) << "no iterator when allocation " << failAt << " failed";
            completed = KvAllocTest::allocCalls() <= failAt;
        } catch (const KvError& e) {
            // An error is accepted only with this code; a round that ends so does not count as
            // completed, and the loop goes on with the next allocation.
            EXPECT_EQ(e.code(), eOutOfMemory);
        }
    }
    // The handler belongs to the whole process, so it is taken out again, and the armed failure
    // cleared, before other tests allocate.
    std::set_new_handler(nullptr);
    KvAllocTest::reset();
    EXPECT_TRUE(completed);
}

// The lambda names each run after its whole. GoogleTest requires these names to be unique and made
// of letters, digits and underscores, so a further entry needs a different whole or another
// naming.
INSTANTIATE_TEST_SUITE_P(
    Both, JoineryPropertyCollections,
    testing::Values(Collection{"IfcBuilding", "IfcRelAggregates", "IfcObjectDefinition",
                               "IsDecomposedBy"},
                    Collection{"IfcBuildingStorey", "IfcRelContainedInSpatialStructure",
                               "IfcSpatialElement", "ContainsElements"}),
    [](const testing::TestParamInfo<Collection>& info) { return std::string(info.param.whole); });

} // namespace
