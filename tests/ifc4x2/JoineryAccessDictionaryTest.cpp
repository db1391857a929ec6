// The early-bound accessors agree with the schema dictionary: a getter and setter for every
// explicit attribute of every entity, an inverse getter for every inverse attribute (one object id
// exactly for the single-valued ones), and nothing else.
#include "JoineryTestSupport.h"
#include "KvIfc4x2AccessRows.h"
#include "KvIfc4x2SchemaIndex.h"

#include <sdai/Entity.h>
#include <sdai/Schema.h>

#include <map>
#include <string>
#include <utility>

namespace {

using namespace JoineryTest;
namespace TT = KvIfc4x2::TestTables;
namespace SI = KvIfc4x2::SchemaIndex;

class JoineryAccessDictionary : public Loaded {};

TEST_F(JoineryAccessDictionary, AccessorsAgreeWithTheDictionary) {
    KvRxObjectPtr object = joineryModule()->getSchemaDef();
    KvSmartPtr<KvDAI::Schema> schema = KvDAI::Schema::cast(object.get());
    ASSERT_TRUE(schema);
    // The accessor rows by (declaring entity, attribute). IfcCartesianPoint and IfcDirection
    // derive from the host base and so carry the accessors of the ancestors they skip as well.
    std::map<std::pair<std::string, std::string>, const TT::AccessRow*> rows;
    size_t carried = 0;
    for (const TT::AccessRow& row : TT::kAccessors) {
        const auto where = std::make_pair(std::string(SI::kEntityRows[row.declaring].name),
                                          std::string(row.attribute));
        if (row.entity != row.declaring) {
            const std::string carrier = SI::kEntityRows[row.entity].name;
            EXPECT_TRUE(carrier == "IfcCartesianPoint" || carrier == "IfcDirection") << carrier;
            ++carried;
            continue;
        }
        EXPECT_TRUE(rows.emplace(where, &row).second) << row.attribute;
    }
    size_t matched = 0;
    for (int32_t i = 0; i < schema->numEntities(); ++i) {
        const KvDAI::Entity* e = schema->entityAt(i);
        const std::string entity = e->name().c_str();
        for (const auto& a : e->explicitAttributes()) {
            auto it = rows.find({entity, a->name().c_str()});
            ASSERT_NE(it, rows.end()) << entity << "." << a->name().c_str();
            const TT::AccessRow& row = *it->second;
            EXPECT_TRUE(row.get && row.set) << entity << "." << a->name().c_str();
            EXPECT_NE(row.kind, TT::AccessKind::kInverseAggregate);
            EXPECT_NE(row.kind, TT::AccessKind::kInverseSingle);
            EXPECT_EQ(row.optional, a->isOptional());
            ++matched;
        }
        for (const auto& a : e->inverseAttributes()) {
            auto it = rows.find({entity, a->name().c_str()});
            ASSERT_NE(it, rows.end()) << entity << ".getInv" << a->name().c_str();
            const TT::AccessRow& row = *it->second;
            EXPECT_TRUE(row.get && !row.set);
            EXPECT_EQ(row.kind, a->isSingleValued() ? TT::AccessKind::kInverseSingle
                                                    : TT::AccessKind::kInverseAggregate)
                << entity << "." << a->name().c_str();
            ++matched;
        }
        // Derived attributes have no accessor of their own.
        for (const auto& a : e->derivedAttributes())
            EXPECT_EQ(rows.count({entity, a->name().c_str()}), 0u)
                << entity << "." << a->name().c_str();
    }
    EXPECT_EQ(matched, rows.size()) << "no accessor without a dictionary attribute";
    EXPECT_EQ(matched, 1554u + 160u);
    EXPECT_EQ(rows.size() + carried, size_t(TT::kAccessorCount));
}

} // namespace
