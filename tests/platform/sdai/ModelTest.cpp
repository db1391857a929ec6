// Models, ids, access guards and the SDAI exceptions.
#include <sdai/DaiException.h>
#include <sdai/Model.h>

#include "TestInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <vector>

using namespace KvDAI;

namespace {

// One model is carried through appending, refused appends and removal, so the later counts rest on
// the earlier steps: the numbers 1, 40 and 41 are given, three refused appends add nothing, and
// removing 40 leaves a and c.
TEST(ModelTest, AppendGivesIdsThatOpenOrderAndErase) {
    KvSmartPtr<Model> model = Model::createObject();
    KvSmartPtr<ApplicationInstance> first = TestInstance::make();
    ApplicationInstance* raw = first.get();
    const KvDAIObjectId a = model->appendEntityInstance(first);
    // An explicit number may leave a gap. The next append without a number takes the largest plus
    // one, 41, and not the free 2.
    const KvDAIObjectId b = model->appendEntityInstance(TestInstance::make(), 40);
    const KvDAIObjectId c = model->appendEntityInstance(TestInstance::make());
    EXPECT_EQ(raw->owningModel(), model.get());
    EXPECT_EQ(KvDAIObjectId(raw->ownId()), a);
    EXPECT_EQ(model->getEntityInstance(1), a);
    EXPECT_EQ(model->getEntityInstance(40), b);
    EXPECT_EQ(c.stub()->instanceNumber(), 41);
    EXPECT_TRUE(a < b && b < c) << "ids order by creation";
    // Two null ids are equal, so neither may come before the other. An order that said otherwise
    // would break sorted containers keyed by id.
    EXPECT_FALSE(KvDAIObjectId() < KvDAIObjectId());
    EXPECT_TRUE(KvDAIObjectId() < a) << "the null id first";
    EXPECT_EQ(a.openObject(kForRead, false).get(), raw);
    EXPECT_EQ(model->numEntityInstances(), 3);

    // Three reasons to refuse: the number is taken, the instance already has a model, the instance
    // is null. A refused append that left something behind would show in the list of live ids
    // below, which must hold exactly two.
    EXPECT_THROW(model->appendEntityInstance(TestInstance::make(), 40), KvError);
    EXPECT_THROW(model->appendEntityInstance(first), KvError) << "already in a model";
    EXPECT_THROW(model->appendEntityInstance(KvSmartPtr<ApplicationInstance>()), KvError);

    EXPECT_TRUE(model->removeEntityInstance(b));
    // Removing the same id again answers false and does not throw, so a caller may repeat a
    // removal.
    EXPECT_FALSE(model->removeEntityInstance(b));
    // Erased and null are different states: a removed id still compares as an id, but opens to
    // nothing. A lookup by its number gives the null id instead, as if 40 had never been given.
    EXPECT_TRUE(b.isErased());
    EXPECT_FALSE(b.isNull());
    EXPECT_TRUE(b.openObject().isNull());
    EXPECT_TRUE(model->getEntityInstance(40).isNull());
    KvArray<KvDAIObjectId> live = model->entityInstances();
    ASSERT_EQ(live.size(), 2);
    EXPECT_EQ(live[0], a);
    EXPECT_EQ(live[1], c);
    EXPECT_FALSE(KvDAIObjectId::kNull.isErased());
}

TEST(ModelTest, NumbersAfterTheLargestPossibleFillTheLowestGaps) {
    KvSmartPtr<Model> model = Model::createObject();
    model->appendEntityInstance(TestInstance::make(), 2);
    // 2147483647 is the largest int32_t, so the largest plus one cannot be given any more. The
    // search turns to the lowest free number: 1 comes first, then 3, since 2 is taken.
    model->appendEntityInstance(TestInstance::make(), 2147483647);
    EXPECT_EQ(model->appendEntityInstance(TestInstance::make()).stub()->instanceNumber(), 1);
    EXPECT_EQ(model->appendEntityInstance(TestInstance::make()).stub()->instanceNumber(), 3);
    EXPECT_EQ(model->numEntityInstances(), 4);
}

// Numbers in any order, removed and given again: the model answers as an ordered map of the
// live numbers would.
TEST(ModelTest, NumbersInAnyOrderRemovedAndGivenAgain) {
    KvSmartPtr<Model> model = Model::createObject();
    // The loop appends far more than 100 instances, so the model also has to grow past its
    // reservation.
    model->reserveInstances(100);
    std::map<int32_t, KvDAIObjectId> expected;
    // The standard fixes the output of mt19937, and the remainders below are taken from it
    // directly, so each run makes the same steps on each platform and a failure can be repeated.
    std::mt19937 random(29);
    for (int step = 0; step < 4000; ++step) {
        // Out of ten: 0 to 4 append with a number, 5 to 7 remove, 8 appends without a number and 9
        // changes nothing. With nothing live, 0 to 2 draw from 1 to 300 as 3 and 4 do, and a
        // removal is skipped.
        const uint32_t choice = random() % 10;
        if (choice < 5) { // mostly ascending, as a file gives them, sometimes below the largest
            // With 50 as the largest live number, the ascending choice gives 51, 52 or 53, so it
            // leaves gaps of up to two numbers. The other choice falls anywhere from 1 to 300,
            // often on a gap or a taken number.
            const int32_t number = choice < 3 && !expected.empty()
                                       ? expected.rbegin()->first + 1 + int32_t(random() % 3)
                                       : 1 + int32_t(random() % 300);
            if (expected.count(number)) {
                // The map is not touched on this path, so it still matches a model that refused
                // the number.
                EXPECT_THROW(model->appendEntityInstance(TestInstance::make(), number), KvError);
            } else {
                expected[number] = model->appendEntityInstance(TestInstance::make(), number);
                EXPECT_EQ(expected[number].stub()->instanceNumber(), number);
            }
        } else if (choice < 8 && !expected.empty()) {
            auto it = expected.begin();
            std::advance(it, random() % expected.size());
            // The id is read through the iterator before the map entry goes, since erase makes the
            // iterator invalid.
            EXPECT_TRUE(model->removeEntityInstance(it->second));
            expected.erase(it);
        } else if (choice == 8) {
            const KvDAIObjectId id = model->appendEntityInstance(TestInstance::make());
            const int32_t number = id.stub()->instanceNumber();
            // The comparison is with the largest live number. If 50 was removed and 45 is now the
            // largest, both 46 and 51 would pass.
            EXPECT_TRUE(expected.empty() || number > expected.rbegin()->first) << number;
            EXPECT_EQ(expected.count(number), 0u);
            expected[number] = id;
        }
        // The probe runs over 1 to 320, so it meets live numbers, removed ones and ones never
        // given; the last two must both answer with the null id.
        const int32_t probe = 1 + int32_t(random() % 320);
        const auto it = expected.find(probe);
        EXPECT_EQ(model->getEntityInstance(probe),
                  it == expected.end() ? KvDAIObjectId() : it->second)
            << probe;
        ASSERT_EQ(model->numEntityInstances(), int32_t(expected.size()));
    }
    // The probes stop at 320 while the ascending numbers climb far beyond it, so the whole map is
    // compared once at the end.
    for (const auto& [number, id] : expected)
        EXPECT_EQ(model->getEntityInstance(number), id);
    // Once the largest number is taken, new instances fill the lowest gaps, wherever the
    // numbers around them were given.
    model->appendEntityInstance(TestInstance::make(), 2147483647);
    // The null id is a placeholder: from here on just the keys matter, for finding the gaps.
    expected[2147483647] = KvDAIObjectId();
    for (int i = 0; i < 50; ++i) {
        int32_t lowest = 1;
        // The map runs in ascending order, so the first key that differs from the counter marks
        // the gap. With the keys 1, 2 and 4 the counter reaches 3, meets 4 and stops.
        for (const auto& entry : expected) {
            if (entry.first != lowest)
                break;
            ++lowest;
        }
        const KvDAIObjectId id = model->appendEntityInstance(TestInstance::make());
        ASSERT_EQ(id.stub()->instanceNumber(), lowest);
        expected[lowest] = id;
    }
}

// Appending many at once leaves the model as appending one after the other does: the same
// numbers, ids in the same order, the instances tied to their stubs; numbers that do not rise
// above the model's go one by one (and a taken one throws).
TEST(ModelTest, AppendingManyAtOnceIsAppendingOneAfterTheOther) {
    struct Case {
        const char* name;
        // A 0 stands for a missing instance: its slot in the instance array is null, and the 0
        // stays in the number array.
        std::vector<int32_t> numbers;
        bool throws;
    } const cases[] = {
        {"rising, from above the model's", {7, 9, 10, 40000, 40001}, false},
        {"rising, with an instance missing", {8, 12, 0, 13}, false},
        {"not rising", {11, 8, 20}, false},
        {"a taken number", {12, 6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvSmartPtr<Model> model = Model::createObject();
        // Number 6 is there before the batch, so 7 rises above the model's largest number and the
        // 6 in the last case is already taken.
        model->appendEntityInstance(TestInstance::make(), 6);
        std::vector<KvSmartPtr<ApplicationInstance>> instances;
        for (const int32_t number : c.numbers)
            instances.push_back(number ? TestInstance::make() : nullptr);
        // The plain pointers are taken before the call, so the checks do not depend on what the
        // call does with the smart pointers.
        std::vector<ApplicationInstance*> raw;
        for (const auto& instance : instances)
            raw.push_back(instance.get());
        // The stubs start as null, and the slot of a missing instance must still be null after the
        // call.
        std::vector<KvDbStub*> stubs(c.numbers.size());
        if (c.throws) {
            EXPECT_THROW(model->appendEntityInstances(instances.data(), c.numbers.data(),
                                                      c.numbers.size(), stubs.data(), 4),
                         KvError);
            continue;
        }
        model->appendEntityInstances(instances.data(), c.numbers.data(), c.numbers.size(),
                                     stubs.data(), 4);
        // Starting from the id of 6 makes the first id of the batch prove that it orders after
        // what the model already held.
        KvDAIObjectId last = model->getEntityInstance(6);
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            ASSERT_EQ(stubs[i] != nullptr, raw[i] != nullptr) << i;
            if (!raw[i])
                continue;
            EXPECT_EQ(stubs[i]->instanceNumber(), c.numbers[i]);
            EXPECT_EQ(stubs[i]->object(), raw[i]);
            EXPECT_EQ(KvDAIObjectId(raw[i]->ownId()), KvDAIObjectId(stubs[i]));
            EXPECT_EQ(raw[i]->owningModel(), model.get());
            EXPECT_EQ(model->getEntityInstance(c.numbers[i]), KvDAIObjectId(stubs[i]));
            // In the case 11, 8, 20 the id of 8 must come after the id of 11: ids order by when
            // they were appended, not by number.
            EXPECT_TRUE(last < KvDAIObjectId(stubs[i])) << "ids in append order";
            last = KvDAIObjectId(stubs[i]);
        }
        // One for the instance numbered 6, plus the instances that were not null: the case with a
        // missing one gives 1 + 3 = 4. Nothing is removed here, so the append count must be the
        // same.
        EXPECT_EQ(model->numEntityInstances(),
                  int32_t(1 + std::count_if(raw.begin(), raw.end(), [](auto* r) { return r; })));
        EXPECT_EQ(model->appendCount(), size_t(model->numEntityInstances()));
        const KvDAIObjectId next = model->appendEntityInstance(TestInstance::make());
        EXPECT_GT(next.stub()->instanceNumber(),
                  *std::max_element(c.numbers.begin(), c.numbers.end()));
    }
}

TEST(ModelTest, IdsStaySafeAfterTheModelIsGone) {
    KvDAIObjectId id;
    KvSmartPtr<ApplicationInstance> kept = TestInstance::make();
    {
        // This is the one owner of the model, so leaving the block destroys it while the id and
        // the instance live on.
        KvSmartPtr<Model> model = Model::createObject();
        id = model->appendEntityInstance(kept);
    }
    EXPECT_TRUE(id.isErased());
    EXPECT_TRUE(id.openObject().isNull());
    EXPECT_EQ(kept->owningModel(), nullptr);
    EXPECT_EQ(kept->numRefs(), 1) << "the model gave back its reference";
}

TEST(ModelTest, AccessModeMatrixOfReadAndWriteGuards) {
    struct Case {
        const char* name;
        bool inModel;
        SdaiAccessMode mode;
        // The expected error code for each guard.
        uint32_t readError, writeError; // 0: passes
    };
    // Read together, the rows say that reading is refused in the undefined mode, and that writing
    // to an instance in a model needs read-write. The value 7 shows where an unlisted mode falls:
    // it reads like read-only.
    const Case cases[] = {
        {"no model", false, kSdaiAccessUndefined, 0, 0},
        {"undefined", true, kSdaiAccessUndefined, 190, 180},
        {"read-only", true, kSdaiReadOnly, 0, 180},
        {"read-write", true, kSdaiReadWrite, 0, 0},
        {"other value", true, SdaiAccessMode(7), 0, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvSmartPtr<Model> model = Model::createObject();
        KvSmartPtr<ApplicationInstance> inst = TestInstance::make();
        if (c.inModel)
            model->appendEntityInstance(inst);
        // The mode is set after the append. A guard that used a mode copied at append time would
        // give the same answer in all the rows that have a model, and fail here.
        model->setMode(c.mode);
        const int32_t refs = model->numRefs();
        // Runs a guard and turns its result into a number: the code of the exception, or 0 when it
        // returns. An exception of another type is not caught and fails the test.
        auto outcome = [&](auto guard) -> uint32_t {
            try {
                guard();
            } catch (const DaiException& e) {
                EXPECT_EQ(e.location(), "KvIfc4x2::IfcRoot::getName");
                return e.daiCode();
            }
            return 0;
        };
        EXPECT_EQ(outcome([&] { inst->assertReadEnabled("KvIfc4x2::IfcRoot::getName"); }),
                  c.readError);
        EXPECT_EQ(outcome([&] { inst->assertWriteEnabled("KvIfc4x2::IfcRoot::getName"); }),
                  c.writeError);
        // This holds for the throwing rows too: a reference taken by the guard has to be given
        // back on the way out of the exception.
        EXPECT_EQ(model->numRefs(), refs) << "the guard leaves the count as found";
    }
}

TEST(ModelTest, ExceptionsCarryCodeTextAndLocationAndAreKvErrors) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*raise)();
        uint32_t code;
        const char* text;
        const char* location;
    };
    // The texts are compared exactly, so the blank at the end of the text for 470 is part of what
    // is expected. The 380 function takes no location and must supply its own.
    const Case cases[] = {
        {"180", [] { DaiException::throwNotReadWrite("L"); }, 180,
         "SDAI-model access not read-write", "L"},
        {"190", [] { DaiException::throwNotDefined("L"); }, 190, "SDAI-model access not defined",
         "L"},
        {"380", [] { DaiException::throwAggrInstanceMissing(); }, 380,
         "Aggregate instance does not exist.", "KvDAI::Aggr::instance"},
        {"390", [] { DaiException::throwAggrInstanceInvalid("L"); }, 390,
         "Aggregate instance invalid", "L"},
        {"470", [] { DaiException::throwIndexInvalid("L"); }, 470, "Index invalid ", "L"},
        {"1000", [] { DaiException::throwSystemError("L"); }, 1000, "Underlying system error", "L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const KvError& e) {
            EXPECT_EQ(uint32_t(e.code()), c.code);
            EXPECT_EQ(e.description(), KvString::fromUtf8(c.text));
            // The handler catches by reference, which keeps the object's real type. Caught by
            // value it would be cut down to KvError and this cast would give null.
            const auto* dai = dynamic_cast<const DaiException*>(&e);
            ASSERT_NE(dai, nullptr);
            EXPECT_EQ(dai->text(), c.text);
            EXPECT_EQ(dai->location(), c.location);
        }
    }
}

} // namespace
