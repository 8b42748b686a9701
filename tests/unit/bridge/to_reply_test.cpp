// Turning a handler's result into the call's answer.
#include <gtest/gtest.h>

#include "lib/bridge/to_reply.h"

namespace brisvale {
namespace {

// The prefix that message() adds shows which text ends up in the answer: an answer made from
// detail alone would lack it.
struct FakeError {
    std::string detail;
    std::string message() const { return "fake failed: " + detail; }
};

// The keys are added in an order that is not alphabetical, so an answer that sorted them would be
// noticed.
struct Record {
    int count = 0;
    Json to_json() const {
        Json out = Json::object();
        out["zeta"] = count;
        out["alpha"] = "second";
        return out;
    }
};

enum class Light { On, Off };
// Light has no to_json, so to_reply gets this function as its second argument and answers with the
// text it returns.
const char* light_text(Light light) { return light == Light::On ? "on" : "off"; }

TEST(ToReply, AnErrorAnswersWithItsMessageAlone) {
    auto reply = to_reply(Result<Record, FakeError>(Err(FakeError{"disk full"})));
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "fake failed: disk full");
    // On an error there is no value to convert, so light_text plays no part and the message comes
    // through as before.
    auto projected = to_reply(Result<Light, FakeError>(Err(FakeError{"x"})), light_text);
    ASSERT_FALSE(projected.ok());
    EXPECT_EQ(projected.error(), "fake failed: x");
}

// A status without a value answers null. The two web-like rows differ only in type: SortedJson
// gives its keys in byte order, so {"b":1,"a":[true]} comes out with a first, while Json keeps z
// before a as parsed.
TEST(ToReply, ValuesBecomeTheirJson) {
    struct Case {
        const char* name;
        CommandReply reply;
        const char* json;
    } cases[] = {
        {"status", to_reply(Status<FakeError>(ok_unit)), "null"},
        {"record keeps its key order", to_reply(Result<Record, FakeError>(Record{3})),
         R"({"zeta":3,"alpha":"second"})"},
        {"boolean", to_reply(Result<bool, FakeError>(false)), "false"},
        {"count", to_reply(Result<std::uint32_t, FakeError>(7u)), "7"},
        {"texts", to_reply(Result<std::vector<std::string>, FakeError>(std::vector<std::string>{"a", "b"})),
         R"(["a","b"])"},
        {"web reply, keys in byte order",
         to_reply(Result<SortedJson, FakeError>(SortedJson::parse(R"({"b":1,"a":[true]})"))), R"({"a":[true],"b":1})"},
        {"json as is", to_reply(Result<Json, FakeError>(Json::parse(R"({"z":null,"a":2})"))), R"({"z":null,"a":2})"},
        {"enum through its text", to_reply(Result<Light, FakeError>(Light::Off), light_text), R"("off")"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.reply.ok()) << c.name << ": " << c.reply.error();
        // Compares the written text and not the JSON values, so that the order of the keys counts
        // too.
        EXPECT_EQ(c.reply.value().dump(), c.json) << c.name;
    }
}

}  // namespace
}  // namespace brisvale
