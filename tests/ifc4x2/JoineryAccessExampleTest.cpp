// Example of the class library: a small model built through setters in a read-write model and
// printed back through getters.
#include "JoineryAccessTestSupport.h"

#include <KvIfc4x2/KvIfc4x2Entities.h>

#include <iostream>
#include <sstream>

namespace {

using namespace JoineryTest;
using namespace KvIfc4x2;

// The fixture brings no model into use here; the test makes its own in the mode it needs.
class JoineryAccessExample : public Loaded {};

TEST_F(JoineryAccessExample, BuildsAProjectThroughSettersAndPrintsItThroughGetters) {
    // Read-write is the mode in which both halves of the example work: the setters would throw in
    // a read-only model, though the getters would pass.
    KvSmartPtr<KvDAI::Model> model = modelIn(KvDAI::kSdaiReadWrite);

    auto project = IfcProject::createObject(model.get());
    project->setGlobalId(KvIfcGUID("0YvctVUKr0kugbFTf53O9L"));
    project->setName(KvAnsiString("Harbour depot"));

    auto site = IfcSite::createObject(model.get());
    site->setName(KvAnsiString("North quay"));
    // Degrees, minutes, seconds and millionths of a second: 53, 32, 45, 120000 stands for 53° 32'
    // 45.12".
    site->setRefLatitude(KvArray<int>{53, 32, 45, 120000});
    site->setRefLongitude(KvArray<int>{9, 58, 12, 0});
    site->setCompositionType(IfcElementCompositionEnum(kIfcElementCompositionEnum_ELEMENT));

    auto wall = IfcWall::createObject(model.get());
    wall->setGlobalId(KvIfcGUID("3cUkl32yn9qRSPvBJVyWYp"));
    wall->setName(KvAnsiString("Wall 001"));
    wall->setPredefinedType(IfcWallTypeEnum(kIfcWallTypeEnum_SOLIDWALL));

    auto mesh = IfcTriangulatedFaceSet::createObject(model.get());
    auto points = IfcCartesianPointList3D::createObject(model.get());
    // The corners of an upright rectangle, 4 wide and 3 high, in the plane y = 0.
    points->setCoordList(KvArray<KvArray<double>>{
        {0.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {4.0, 0.0, 3.0}, {0.0, 0.0, 3.0}});
    // The mesh refers to the point list as an instance of its own, so the coordinates are reached
    // in two steps when read back below.
    mesh->setCoordinates(points.get());
    // Indices count from 1, unlike KvArray's own. Triangles 1 2 3 and 1 3 4 share the diagonal
    // from point 1 to point 3 and together cover the rectangle.
    mesh->setCoordIndex(KvArray<KvArray<int>>{{1, 2, 3}, {1, 3, 4}});
    mesh->setClosed(KvDAI::Boolean(KvDAI::Boolean::kFalse));

    std::ostringstream out;
    out << "IfcProject " << project->getGlobalId().c_str() << " \"" << project->getName().str()
        << "\"\n";
    // Aggregate getters fill an array the caller passes, while the single values above are
    // returned directly.
    KvArray<int> latitude;
    site->getRefLatitude(latitude);
    out << "IfcSite \"" << site->getName().str() << "\" RefLatitude";
    for (int part : latitude)
        out << ' ' << part;
    out << " CompositionType " << site->getCompositionType().toString().str() << "\n";
    out << "IfcWall " << wall->getGlobalId().c_str() << " \"" << wall->getName().str() << "\" "
        << wall->getPredefinedType().toString().str() << "\n";
    KvArray<KvArray<double>> coordinates;
    // Follows the reference back to the point list, typed, so that its own getter can be called.
    KvSmartPtr<IfcCartesianPointList3D> list = mesh->Coordinates();
    list->getCoordList(coordinates);
    KvArray<KvArray<int>> triangles;
    mesh->getCoordIndex(triangles);
    out << "IfcTriangulatedFaceSet " << coordinates.size() << " points, " << triangles.size()
        << " triangles:";
    // Indexing three members is valid because each row was set with exactly three above; the
    // getter itself promises no row length.
    for (const KvArray<int>& t : triangles)
        out << " (" << t[0] << ' ' << t[1] << ' ' << t[2] << ')';
    out << " Closed " << mesh->getClosed().value() << "\n";
    // Printed before the comparison, so the text can be read whether or not it matches.
    std::cout << out.str();

    // The whole text is compared, so order and spacing count as well. The enumerations print as
    // their bare names, and the false `Closed` prints as 0.
    EXPECT_EQ(out.str(), "IfcProject 0YvctVUKr0kugbFTf53O9L \"Harbour depot\"\n"
                         "IfcSite \"North quay\" RefLatitude 53 32 45 120000 CompositionType "
                         "ELEMENT\n"
                         "IfcWall 3cUkl32yn9qRSPvBJVyWYp \"Wall 001\" SOLIDWALL\n"
                         "IfcTriangulatedFaceSet 4 points, 2 triangles: (1 2 3) (1 3 4) Closed "
                         "0\n");
}

} // namespace
