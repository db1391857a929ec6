// A property browser's walk over the members of an object: a double, a bool, an enumeration, a
// point with X, Y and Z children, a matrix and a collection, each with placement, COM and
// localized-name attributes, read only through the member query, the attributes, the value
// types and the properties.
#include "RxTestEnums.h"

#include <BK_Ge/KvGeValueTypes.h>
#include <BK_Root/KvRxAttributes.h>
#include <BK_Root/KvRxMember.h>
#include <BK_Root/KvRxObjectImpl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A small object with six fields is published through runtime members and then read back the way a
// property browser would, without naming its fields. The member constructor builds one property
// per field and attaches placement, COM and localized-name attributes. The browse function turns
// each member into a Row, choosing the control from the value's type, and the test sorts the rows
// by weight and checks them. The members made on the way stay in s_made until the test deletes
// them, followed by the class they describe.
class Fixture : public KvRxObject {
public:
    // Null until the test creates the class, and deleted by the test at its end; isA and asFixture
    // depend on it in between.
    static inline KvRxClass* s_class = nullptr;
    KvRxClass* isA() const override { return s_class; }
    KvRxObject* queryX(const KvRxClass* pClass) const override { return kvrxQueryX(this, pClass); }

    double width = 2.5;
    bool visible = true;
    RxTest::Colour colour{1};
    KvGePoint3d position{1, 2, 3};
    KvGeMatrix3d transform;
    KvArray<int> items{4, 5, 6};
};

// Gives null both for a null object and for one of another class, which the properties below
// report as eNotApplicable. The cast is valid only because the class was checked first.
const Fixture* asFixture(const KvRxObject* object) {
    return object && object->isKindOf(Fixture::s_class) ? static_cast<const Fixture*>(object)
                                                        : nullptr;
}

/// One field of the fixture, read as a value of its own type; a point field has coordinate
/// children.
template <class F>
class FieldProperty : public KvRxProperty {
public:
    // The factory creates the property without arguments, so the field is supplied here. It must
    // happen before the first read, which would otherwise go through a null member pointer.
    void set(F Fixture::*field, KvRxMemberArray children = {}) {
        m_field = field;
        m_children = std::move(children);
    }

protected:
    KvResult subReadValue(const KvRxObject* object, KvRxValue& value) const override {
        const Fixture* fixture = asFixture(object);
        if (!fixture)
            return eNotApplicable;
        // The descriptor and the field's address are enough to build the value, so one template
        // serves the double, bool, enumeration, point and matrix fields.
        value = KvRxValue(KvRxValueType::Desc<F>::value(), &(fixture->*m_field));
        return eOk;
    }
    KvRxMemberArray subChildren() const override { return m_children; }

private:
    F Fixture::*m_field = nullptr;
    KvRxMemberArray m_children;
};

// Reads one coordinate of the position. It is given the whole fixture and not the point, so a
// browser can pass the same object to a child as to its parent.
class CoordinateProperty : public KvRxProperty {
public:
    // Index into the point, 0 to 2 for X, Y and Z; the read does not check it.
    int axis = 0;

protected:
    KvResult subReadValue(const KvRxObject* object, KvRxValue& value) const override {
        const Fixture* fixture = asFixture(object);
        if (!fixture)
            return eNotApplicable;
        value = KvRxValue(fixture->position[unsigned(axis)]);
        return eOk;
    }
};

// Walks its own copy of the items, so later changes to the fixture do not disturb a running
// iteration.
class ItemIterator : public KvRxValueIterator {
public:
    explicit ItemIterator(KvArray<int> items)
        : m_items(std::move(items)) {}
    bool done() const override { return m_at >= m_items.size(); }
    // Steps first and then tells whether an item is there: with three items the calls return true,
    // true, false.
    bool next() override { return ++m_at < m_items.size(); }
    KvRxValue current() const override {
        // Past the end this gives a void value instead of reading outside the array.
        return done() ? KvRxValue() : KvRxValue(int32_t(m_items[m_at]));
    }

private:
    KvArray<int> m_items;
    int32_t m_at = 0;
};

class ItemsProperty : public KvRxCollectionProperty {
protected:
    KvSmartPtr<KvRxValueIterator> subIterateValues(const KvRxObject* object) const override {
        const Fixture* fixture = asFixture(object);
        // An unsuitable object yields a null iterator, so callers must test the pointer before
        // using it.
        if (!fixture)
            return KvSmartPtr<KvRxValueIterator>();
        return KvRxObjectImpl<ItemIterator, KvRxValueIterator>::newObject(fixture->items);
    }
    // On failure count keeps whatever the caller had in it, so the result code has to be looked at
    // first.
    KvResult subCountValues(const KvRxObject* object, int& count) const override {
        const Fixture* fixture = asFixture(object);
        if (!fixture)
            return eNotApplicable;
        count = fixture->items.size();
        return eOk;
    }
};

KvRxMemberArray s_made; // the test's registry of what the member constructor made

// Creates a member of class P, initialises it and attaches the three attributes that browse looks
// for. The returned plain pointer carries no reference of its own; it stays valid because s_made
// holds one until the test clears it.
template <class P>
P* make(const char16_t* name, const KvRxValueType* type, const KvRxObject* owner,
        const char16_t* localized, unsigned weight) {
    KvSmartPtr<KvRxMember> member = KvRxObjectImpl<P, KvRxMember>::newObject();
    member->init(name, type, owner);
    member->attributes().add(KvRxUiPlacementAttribute::createObject(u"Fixture", weight).get());
    // The COM name is derived from the member's name, so Width becomes width.
    member->attributes().add(KvRxCOMAttribute::createObject(KvString(name).makeLower()).get());
    member->attributes().add(KvRxLocalizedNameAttribute::createObject(localized).get());
    s_made.append(member);
    return static_cast<P*>(member.get());
}

// Callback that fills the class's member collection; the unused second parameter matches the null
// passed at registration. The order of the add calls fixes the positions in the collection, and
// the test relies on Items being last, at index 5.
void makeFixtureMembers(KvRxMemberCollectionBuilder& builder, void*) {
    const KvRxObject* owner = builder.owner();
    // Added out of weight order: the browser sorts by weight.
    auto* visible = make<FieldProperty<bool>>(u"Visible", &KvRxValueType::Desc<bool>::value(),
                                              owner, u"Sichtbar", 2);
    visible->set(&Fixture::visible);
    builder.add(visible);
    auto* width = make<FieldProperty<double>>(u"Width", &KvRxValueType::Desc<double>::value(),
                                              owner, u"Breite", 1);
    width->set(&Fixture::width);
    builder.add(width);
    auto* colour = make<FieldProperty<RxTest::Colour>>(
        u"Colour", &KvRxValueType::Desc<RxTest::Colour>::value(), owner, u"Farbe", 3);
    colour->set(&Fixture::colour);
    builder.add(colour);
    // The coordinates go only into the position's children and not into the builder, so the
    // collection has six members and not nine.
    KvRxMemberArray coordinates;
    const char16_t* axes[] = {u"X", u"Y", u"Z"};
    for (int axis = 0; axis < 3; ++axis) {
        // Weights run against the axes, 3 for X, 2 for Y and 1 for Z, so sorting must turn the
        // children round.
        auto* c = make<CoordinateProperty>(axes[axis], &KvRxValueType::Desc<double>::value(), owner,
                                           axes[axis], unsigned(3 - axis));
        c->axis = axis;
        coordinates.append(KvSmartPtr<KvRxMember>(c));
    }
    auto* position = make<FieldProperty<KvGePoint3d>>(
        u"Position", &KvRxValueType::Desc<KvGePoint3d>::value(), owner, u"Lage", 4);
    position->set(&Fixture::position, coordinates);
    builder.add(position);
    auto* transform = make<FieldProperty<KvGeMatrix3d>>(
        u"Transform", &KvRxValueType::Desc<KvGeMatrix3d>::value(), owner, u"Matrix", 5);
    transform->set(&Fixture::transform);
    builder.add(transform);
    builder.add(make<ItemsProperty>(u"Items", &KvRxValueType::Desc<KvArray<int>>::value(), owner,
                                    u"Eintraege", 6));
}

// What a browser shows of one member.
struct Row {
    std::string name;
    std::string com;
    std::string category;
    float weight = 0;
    std::string control;
    std::string text;
    std::vector<std::string> choices;
    // Index into choices, or -1 when the value matches no tag or the member is no enumeration.
    int choice = -1;
    // A vector may hold the type still being defined since C++17, which allows rows to nest.
    std::vector<Row> children;
};

std::string utf8(const KvString& s) {
    return s.toUtf8();
}

// Collects the names and the weight from the attributes, then selects the control from the kind of
// member and its type. Point members call it again for their children with the same object,
// because the coordinates read from the fixture.
Row browse(const KvSmartPtr<KvRxMember>& member, const KvRxObject* object) {
    Row row;
    // Attributes are recognised by class, so their order does not matter and an absent one leaves
    // the row's default.
    for (int32_t i = 0; i < member->attributes().count(); ++i) {
        const KvRxAttribute* a = member->attributes().getAt(i);
        if (a->isKindOf(KvRxUiPlacementAttribute::desc())) {
            auto* placement = static_cast<const KvRxUiPlacementAttribute*>(a);
            row.category = utf8(placement->getCategory(member.get()));
            row.weight = placement->getWeight(member.get());
        } else if (a->isKindOf(KvRxCOMAttribute::desc())) {
            row.com = utf8(static_cast<const KvRxCOMAttribute*>(a)->name());
        } else if (a->isKindOf(KvRxLocalizedNameAttribute::desc())) {
            row.name = utf8(
                static_cast<const KvRxLocalizedNameAttribute*>(a)->getLocalizedName(member.get()));
        }
    }
    // Handled first and left early, because a collection is read through an iterator and not
    // through the single value fetched below.
    if (member->isKindOf(KvRxCollectionProperty::desc())) {
        KvSmartPtr<KvRxCollectionProperty> collection(member);
        row.control = "collection";
        // The iterator is null when the object does not suit the property, hence the test before
        // done.
        for (auto it = collection->newValueIterator(object); it && !it->done(); it->next())
            row.choices.push_back(utf8(it->current().toString()));
        return row;
    }
    KvSmartPtr<KvRxProperty> property(member);
    KvRxValue value;
    EXPECT_EQ(property->getValue(object, value), eOk);
    const KvRxValueType* type = member->type();
    // Enumerations are recognised by what the type offers, not by comparing with one descriptor,
    // so this branch needs no knowledge of Colour.
    if (const IKvRxEnumeration* e = type->enumeration()) {
        row.control = "enumeration";
        // Can be null when the number has no tag; choice then stays at -1.
        const KvRxEnumTag* current = value.getEnumTag();
        for (uint32_t i = 0; i < e->count(); ++i) {
            row.choices.push_back(utf8(e->getAt(i).name()));
            if (current && e->getAt(i).name() == current->name())
                row.choice = int(i);
        }
    } else if (type == &KvRxValueType::Desc<double>::value() && value.getPtr<double>()) {
        row.control = "line edit";
        row.text = utf8(value.toString());
    } else if (type == &KvRxValueType::Desc<bool>::value() && value.getPtr<bool>()) {
        row.control = *value.getPtr<bool>() ? "checked" : "unchecked";
    } else if (type == &KvRxValueType::Desc<KvGePoint3d>::value() && value.getPtr<KvGePoint3d>()) {
        row.control = "sub-properties";
        for (const KvSmartPtr<KvRxMember>& child : member->children())
            row.children.push_back(browse(child, object));
        // The margin treats almost equal weights as ties; whole-number weights, as used here, are
        // unaffected.
        std::sort(row.children.begin(), row.children.end(),
                  [](const Row& a, const Row& b) { return a.weight < b.weight - 1e-10; });
    } else if (type == &KvRxValueType::Desc<KvGeMatrix3d>::value()) {
        const KvGeMatrix3d* m = value.getPtr<KvGeMatrix3d>();
        // A missing payload shows as none, so the pointer is tested before the matrix is compared.
        row.control = m ? (*m == KvGeMatrix3d::kIdentity ? "Identity" : "matrix") : "none";
    }
    return row;
}

TEST(RxBrowseTest, ABrowserReadsAnObjectThroughItsMembers) {
    // The class and its member constructor have to be in place before members are requested, and
    // the object reports this class through isA.
    Fixture::s_class = newKvRxClass(u"RxTest::Fixture", nullptr);
    kvrxSetMemberConstructor(Fixture::s_class, &makeFixtureMembers, nullptr);
    KvSmartPtr<KvRxObject> object = KvRxObjectImpl<Fixture>::newObject();

    std::vector<Row> rows;
    for (const KvSmartPtr<KvRxMember>& member : kvrxMembers(Fixture::s_class))
        rows.push_back(browse(member, object.get()));
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.weight < b.weight - 1e-10; });

    ASSERT_EQ(rows.size(), 6u);
    std::vector<std::string> order;
    for (const Row& r : rows) {
        order.push_back(r.name);
        EXPECT_EQ(r.category, "Fixture");
    }
    // The order follows weights 1 to 6, although Visible was added before Width.
    EXPECT_EQ(order, (std::vector<std::string>{"Breite", "Sichtbar", "Farbe", "Lage", "Matrix",
                                               "Eintraege"}));
    EXPECT_EQ(rows[0].com, "width");
    EXPECT_EQ(rows[0].control, "line edit");
    EXPECT_EQ(rows[0].text, "2.5");
    EXPECT_EQ(rows[1].control, "checked");
    EXPECT_EQ(rows[2].control, "enumeration");
    EXPECT_EQ(rows[2].choices,
              (std::vector<std::string>{"RxTest::kColour_RED", "RxTest::kColour_GREEN",
                                        "RxTest::kColour_LIGHT_BLUE"}));
    // The field was initialised with 1, which corresponds to the second tag, GREEN.
    EXPECT_EQ(rows[2].choice, 1);
    EXPECT_EQ(rows[3].control, "sub-properties");
    ASSERT_EQ(rows[3].children.size(), 3u);
    // Z has the lowest weight, so it comes first and shows the third coordinate, 3.
    EXPECT_EQ(rows[3].children[0].name, "Z");
    EXPECT_EQ(rows[3].children[0].text, "3");
    EXPECT_EQ(rows[3].children[2].name, "X");
    EXPECT_EQ(rows[3].children[2].text, "1");
    EXPECT_EQ(rows[4].control, "Identity");
    EXPECT_EQ(rows[5].control, "collection");
    EXPECT_EQ(rows[5].choices, (std::vector<std::string>{"4", "5", "6"}));
    int count = 0;
    // Index 5 counts in the order of the builder, not in the sorted rows; Items is last in both.
    KvSmartPtr<KvRxCollectionProperty> items(kvrxMembers(Fixture::s_class)[5]);
    EXPECT_EQ(items->countValues(object.get(), count), eOk);
    EXPECT_EQ(count, 3);
    // The null object is turned away by asFixture, and the property reports it without touching
    // count.
    EXPECT_EQ(items->countValues(nullptr, count), eNotApplicable);

    // The object goes first because its isA returns the class deleted further down. The members
    // follow, then the registry's references to them, then the class, and finally the descriptor
    // of the Colour type that a member referred to.
    object = nullptr;
    for (const KvSmartPtr<KvRxMember>& m : s_made)
        KvRxMember::deleteMember(m.get());
    s_made.clear();
    deleteKvRxClass(Fixture::s_class);
    KvRxValueType::Desc<RxTest::Colour>::del();
}

} // namespace
