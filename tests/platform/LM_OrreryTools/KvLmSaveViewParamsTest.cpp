// Tests of saved view parameters: round trip and the validation of stored bytes.
#include "ToolsFixture.h"

#include <LM_OrreryTools/KvLmSaveViewParams.h>

#include <BK_Root/KvMemoryStream.h>

#include <cmath>
#include <cstring>
#include <limits>

using KvLmSaveViewParamsTest = ToolsFixture;

// The values expected here come from the fixture: its top view has a field of 4 by 2 and shows its
// first model.
TEST_F(KvLmSaveViewParamsTest, RoundTripThroughBytesAndStreams) {
    KvLmSaveViewParams p;
    ASSERT_TRUE(p.fillParams(view));
    EXPECT_EQ(p.m_fieldWidth, 4.0);
    std::vector<uint8_t> bytes = p.toBytes();
    ASSERT_EQ(bytes.size(), KvLmSaveViewParams::kSize);
    KvLmSaveViewParams q;
    ASSERT_TRUE(q.fromBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(q.m_position, p.m_position);
    EXPECT_EQ(q.m_fieldHeight, 2.0);
    EXPECT_EQ(q.m_model, int64_t(model.serial()));

    KvSmartPtr<KvMemoryStream> stream = KvMemoryStream::createNew();
    p.write(stream.get());
    // Two records back to back show that a read stops exactly where the next record begins.
    p.write(stream.get());
    stream->rewind();
    KvLmSaveViewParams r;
    EXPECT_TRUE(r.read(stream.get()));
    EXPECT_TRUE(r.read(stream.get()));
    EXPECT_EQ(r.m_target, p.m_target);
    EXPECT_FALSE(r.read(stream.get())); // nothing left
    // Offset 5 lies inside the first record. The refused read must put the stream back there, so a
    // caller can try something else.
    stream->moveFilePointer(5);
    EXPECT_FALSE(r.read(stream.get())); // not at a record
    EXPECT_EQ(stream->currentPosition(), 5);

    // Only the width differs from the view, so the 9 found in the camera below must have come
    // through applyTo.
    q.m_fieldWidth = 9;
    ASSERT_TRUE(q.applyTo(view));
    EXPECT_EQ(view.openObject()->getCamera().m_fieldWidth, 9.0);
    EXPECT_FALSE(q.applyTo(KvLmGsViewId()));
}

TEST_F(KvLmSaveViewParamsTest, BadBytesAreRefusedAndLeaveTheFields) {
    KvLmSaveViewParams p;
    p.fillParams(view);
    const std::vector<uint8_t> good = p.toBytes();
    struct Case {
        const char* name;
        void (*spoil)(std::vector<uint8_t>& b);
    };
    const Case cases[] = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"tag", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& b) { b[4] = 9; }},
        {"nan position",
         [](std::vector<uint8_t>& b) {
             // A double has to be copied in as bytes; the first coordinate of the position starts
             // at offset 8.
             double n = std::numeric_limits<double>::quiet_NaN();
             std::memcpy(b.data() + 8, &n, 8);
         }},
        {"zero field",
         [](std::vector<uint8_t>& b) {
             double z = 0;
             std::memcpy(b.data() + 84, &z, 8);
         }},
        {"bad projection", [](std::vector<uint8_t>& b) { b[80] = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = good;
        c.spoil(b);
        KvLmSaveViewParams q;
        // 123 marks the object as untouched: a reader that stored fields before it had checked all
        // the bytes would overwrite it.
        q.m_fieldWidth = 123;
        EXPECT_FALSE(q.fromBytes(b.data(), b.size()));
        EXPECT_EQ(q.m_fieldWidth, 123.0);
    }
    // The size is right here, so the null pointer itself has to be refused.
    EXPECT_FALSE(KvLmSaveViewParams().fromBytes(nullptr, KvLmSaveViewParams::kSize));
}
