// The bridge's routing and answers: origin rule, permission check, core groups, plug-ins, the
// host's dispatcher, and exactly one answer per call, also from a worker thread.
#include "app_core.hpp"
#include "fake_backend.hpp"

#include <casement/builder.hpp>
#include <json_guard/json_guard.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using casement::testing::FakeBackend;

// The default page for call(): the cases show that messages from it reach the permission check,
// the plug-ins and the dispatcher, while the same messages from other origins are refused.
constexpr const char* own_page = "casement://localhost/index.html";

// A plug-in "probe" whose commands misbehave in the ways the bridge must survive.
class ProbePlugin final : public casement::Plugin {
 public:
  // Commands of the form "plugin:probe|<command>" are routed to this plug-in by this name, as the
  // cases in the tests below show.
  std::string_view name() const override { return "probe"; }
  // Returning false makes the bridge answer "Command … not found"; returning true, or throwing,
  // leaves the single answer to the bridge, whether the plug-in answered once, several times or
  // never.
  bool handle(std::string_view command, casement::Invoke& invoke, const casement::AppHandle&) override {
    if (command == "echo") {
      // Hands the call's arguments back unchanged; std::get requires the payload to hold its JSON
      // alternative.
      invoke.reply.resolve(std::get<nlohmann::json>(invoke.payload));
    } else if (command == "twice") {
      // Only the first of these three reaches the page; the test expects "first" and exactly one
      // answer.
      invoke.reply.resolve("first");
      invoke.reply.resolve("second");
      invoke.reply.reject("third");
    } else if (command == "later") {
      // The worker answers through its own copy of the reply and is joined before handle returns,
      // yet the answer must still arrive on the main thread when the queue is pumped.
      std::thread([reply = invoke.reply] { reply.resolve("from a worker"); }).join();
    } else if (command == "drop") {
      // takes the call and forgets it
    } else if (command == "throw") {
      // The bridge turns the exception into a rejection whose text is the exception's message.
      throw std::runtime_error("probe broke");
    } else {
      return false;
    }
    return true;
  }
};

casement::CommandGrant grant_for_main() {
  casement::CommandGrant grant;
  // Labels match exactly: windows "Main" and "main2" are refused by this grant in the routing
  // test.
  grant.windows.emplace_back("main");
  return grant;
}

// Every listed command is allowed for window "main" only; "plugin:menu|new" and
// "plugin:probe|missing" are allowed but have no handler, so they answer "not found", while
// unlisted plug-in commands such as "plugin:dialog|message" answer "not allowed by ACL".
casement::PermissionTables tables() {
  std::map<std::string, std::vector<casement::CommandGrant>> allowed;
  for (const char* key : {"plugin:window|title", "plugin:app|name", "plugin:app|version", "plugin:app|identifier",
                          "plugin:app|casement_version", "plugin:menu|new", "plugin:probe|echo", "plugin:probe|twice",
                          "plugin:probe|later", "plugin:probe|drop", "plugin:probe|throw", "plugin:probe|missing"}) {
    allowed[key] = {grant_for_main()};
  }
  return casement::PermissionTables({}, std::move(allowed), {}, {}, {}, false);
}

// One delivery of the answer callback: whether it resolved, the answer text parsed as JSON, and
// the thread it ran on.
struct Answer {
  bool resolved;
  nlohmann::json value;
  std::thread::id thread;
};

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    auto context = casement::testing::make_context();
    context.permission_tables = tables();
    // The raw pointer is kept so the tests can pump the queue after the app has taken ownership of
    // the backend.
    auto backend = std::make_unique<FakeBackend>();
    m_backend = backend.get();
    // The factory moves the local pointer out, so it yields the backend only once, and only while
    // SetUp's locals are alive.
    auto built = std::move(casement::Builder([&backend] { return std::move(backend); })
                     .plugin(std::make_unique<ProbePlugin>())
                     .invoke_handler([this](casement::Invoke& invoke) {
                       // Every command that reaches the dispatcher is recorded, so the origin and
                       // parsing tests can show it was never reached.
                       m_dispatched.push_back(invoke.command);
                       // Returning false for any other command leaves the bridge to answer "not
                       // found", as for "nope".
                       if (invoke.command != "get_agent_port") return false;
                       invoke.reply.resolve(9002);
                       return true;
                     }))
                     .build(std::move(context));
    ASSERT_TRUE(built.has_value()) << built.error().message;
    m_app.emplace(std::move(*built));
    // Marks the test thread as the main thread, so answers queued through dispatch run here when
    // pumped and the thread check in the tests compares against it.
    m_app->core().main_thread = std::this_thread::get_id();
  }

  // Sends one message and then pumps the queue once, returning every answer the callback got; the
  // tests then require exactly one.
  std::vector<Answer> call(std::string_view message, std::string_view url = own_page, std::string_view window = "main") {
    auto answers = std::make_shared<std::vector<Answer>>();
    // The answers live in a shared vector so the callback's storage outlives this frame however
    // long the bridge keeps it.
    m_app->core().on_message(url, window, message, [answers](bool resolved, std::string text) {
      answers->push_back({resolved, nlohmann::json::parse(text), std::this_thread::get_id()});
    });
    // pump swaps the queue out before running it, so a task dispatched while it runs waits for the
    // next call.
    m_backend->pump();
    return *answers;
  }

  // Wraps a command in the {"cmd":…,"args":…} envelope the bridge reads, with an empty object as
  // the default arguments.
  static std::string message(std::string_view command, nlohmann::json args = nlohmann::json::object()) {
    return nlohmann::json{{"cmd", command}, {"args", std::move(args)}}.dump();
  }

  FakeBackend* m_backend = nullptr;
  std::optional<casement::App> m_app;
  std::vector<std::string> m_dispatched;
};

TEST_F(Bridge, RoutesEachCallToItsOneAnswer) {
  struct Case {
    std::string command;
    std::string url;
    std::string window;
    bool resolved;
    nlohmann::json value;
  };
  // The "/devices" path shows that any page under the application origin is accepted, not only
  // index.html.
  const std::vector<Case> cases{
      {"plugin:window|title", own_page, "main", true, "Lumenvale"},
      {"plugin:app|name", own_page, "main", true, "Lumenvale"},
      {"plugin:app|version", own_page, "main", true, "1.0.0"},
      {"plugin:app|identifier", own_page, "main", true, "app.lumenvale.desktop"},
      {"plugin:app|casement_version", "casement://localhost/devices", "main", true, "1.0.0"},
      {"plugin:probe|echo", own_page, "main", true, {{"x", 1}}},
      {"get_agent_port", own_page, "main", true, 9002},
      {"nope", own_page, "main", false, "Command nope not found"},
      {"plugin:menu|new", own_page, "main", false, "Command plugin:menu|new not found"},
      {"plugin:probe|missing", own_page, "main", false, "Command plugin:probe|missing not found"},
      {"plugin:dialog|message", own_page, "main", false, "Command plugin:dialog|message not allowed by ACL"},
      {"plugin:nobody|thing", own_page, "main", false, "Command plugin:nobody|thing not allowed by ACL"},
      {"plugin:window|title", own_page, "Main", false, "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title", own_page, "main2", false, "Command plugin:window|title not allowed by ACL"},
      {"plugin:probe|throw", own_page, "main", false, "probe broke"},
  };
  for (const auto& c : cases) {
    // Only echo gets arguments, which it returns as its answer.
    nlohmann::json args = c.command == "plugin:probe|echo" ? nlohmann::json{{"x", 1}} : nlohmann::json::object();
    auto answers = call(message(c.command, args), c.url, c.window);
    ASSERT_EQ(answers.size(), 1u) << c.command;
    EXPECT_EQ(answers[0].resolved, c.resolved) << c.command;
    EXPECT_EQ(answers[0].value, c.value) << c.command;
  }
}

// Each URL is foreign: another scheme, a host that only begins with "localhost", a user part
// before "@", a file, about:blank or empty.
TEST_F(Bridge, OtherOriginsReachNeitherTheDispatcherNorAnyCommand) {
  for (const char* url : {"https://example.com/", "casement://localhost.example/", "casement://localhost@evil/",
                          "file:///etc/passwd", "about:blank", ""}) {
    for (const char* command : {"open_browser", "get_agent_port", "plugin:window|title", "plugin:probe|echo"}) {
      auto answers = call(message(command), url);
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_FALSE(answers[0].resolved);
      EXPECT_EQ(answers[0].value, std::string("Command ") + command + " not allowed by ACL") << url;
    }
  }
  EXPECT_TRUE(m_dispatched.empty());
}

TEST_F(Bridge, AForeignMessageIsReadOnlyAsFarAsItsCommandName) {
  using namespace std::string_literals;
  // Grows a JSON array to 64 bytes under the size limit, which leaves room for the envelope, so
  // size alone never refuses these messages.
  std::string objects = "[{}";
  while (objects.size() < casement::detail::max_message_bytes - 64) objects += ",{}";
  struct Case {
    std::string text;
    std::string answer;
  };
  // From a foreign page the name alone decides the answer; a "cmd" that is not a string, is
  // missing or too long, or a body that is not an object, gives "invalid bridge message" instead.
  const Case cases[] = {
      // What follows the name is never read, so it need not even be JSON.
      {R"({"cmd":"get_agent_port","args":)" + objects + "]}", "Command get_agent_port not allowed by ACL"},
      {R"({"cmd":"get_agent_port","args":)" + objects, "Command get_agent_port not allowed by ACL"},
      {R"({"cmd":"open_browser"} trailing)", "Command open_browser not allowed by ACL"},
      {R"({"args":{"cmd":"inner"},"cmd":"plugin:window|title"})", "Command plugin:window|title not allowed by ACL"},
      {R"({"args":)" + objects + R"(],"cmd":"get_agent_port"})", "Command get_agent_port not allowed by ACL"},
      {R"({"args":{},"cmd":7})", "invalid bridge message"},
      {R"({"cmd":{"name":"get_agent_port"}})", "invalid bridge message"},
      {R"({"args":{}})", "invalid bridge message"},
      {R"(["get_agent_port"])", "invalid bridge message"},
      {R"("cmd")", "invalid bridge message"},
      {R"({"args":x,"cmd":"get_agent_port"})", "invalid bridge message"},
      {"", "invalid bridge message"},
      {R"({"cmd":")" + std::string(casement::detail::max_message_bytes, 'x') + R"("})", "invalid bridge message"},
  };
  for (const auto& c : cases) {
    // The empty URL and a foreign one must get the same answers.
    for (const char* url : {"", "https://example.com/"}) {
      auto answers = call(c.text, url);
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_FALSE(answers[0].resolved);
      EXPECT_EQ(answers[0].value, c.answer) << c.text.substr(0, 60);
    }
  }
  EXPECT_TRUE(m_dispatched.empty());
}

TEST_F(Bridge, AnswersExactlyOnceOnTheMainThread) {
  // Each command is a separate call, and each call still gets one answer on the test thread.
  for (const char* command : {"plugin:probe|twice", "plugin:probe|later", "plugin:probe|drop"}) {
    auto answers = call(message(command));
    ASSERT_EQ(answers.size(), 1u) << command;
    EXPECT_EQ(answers[0].thread, std::this_thread::get_id()) << command;
  }
  EXPECT_EQ(call(message("plugin:probe|twice"))[0].value, "first");
  EXPECT_EQ(call(message("plugin:probe|later"))[0].value, "from a worker");
  // A call the plug-in takes and never answers still gets its single answer, a rejection.
  EXPECT_FALSE(call(message("plugin:probe|drop"))[0].resolved);
}

TEST_F(Bridge, MalformedMessagesAreRejectedNotFatal) {
  using namespace std::string_literals;
  // The JSON reader alone would take a NUL for the end of the text.
  for (const std::string& text : {""s, "{"s, "[]"s, "42"s, R"({"args":{}})"s, R"({"cmd":7})"s, "\xff\xfe"s,
                                  "{\"cmd\":\"plugin:probe|echo\"}\0{"s}) {
    auto answers = call(text);
    ASSERT_EQ(answers.size(), 1u) << text;
    EXPECT_FALSE(answers[0].resolved);
  }
}

// `levels` arrays, one inside the other, as JSON text.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Every message here is refused with "invalid bridge message" before the dispatcher sees it.
TEST_F(Bridge, MessagesNestedPastTheLimitAreRefusedOnceWithoutRecursion) {
  // Deep enough that copying, comparing or dumping it would overflow the thread's stack.
  constexpr std::size_t hostile = 150'000;
  const std::string deep_messages[] = {
      R"({"cmd":"plugin:probe|echo","args":)" + nested(hostile) + "}",
      R"({"cmd":"get_agent_port","args":{"x":)" + nested(hostile) + "}}",
      R"({"args":)" + nested(hostile) + R"(,"cmd":"get_agent_port"})",
      R"({"cmd":"get_agent_port","extra":)" + nested(hostile) + "}",
      nested(hostile),
      // One level past the limit, the outer object counting as the first.
      R"({"cmd":"plugin:probe|echo","args":)" + nested(json_guard::max_depth) + "}",
  };
  for (const auto& text : deep_messages) {
    auto answers = call(text);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].resolved);
    EXPECT_EQ(answers[0].value, "invalid bridge message");
  }
  EXPECT_TRUE(m_dispatched.empty());

  // At the limit the message goes through, and its arguments come back unchanged.
  auto answers = call(R"({"cmd":"plugin:probe|echo","args":)" + nested(json_guard::max_depth - 1) + "}");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].resolved);
  EXPECT_EQ(answers[0].value, nlohmann::json::parse(nested(json_guard::max_depth - 1)));
}

TEST_F(Bridge, MessagesUpToTheSizeLimitAreAnswered) {
  // {"cmd":"plugin:probe|echo","args":{"text":"xx…"}} of exactly the limit, then one byte more.
  const std::string frame = R"({"cmd":"plugin:probe|echo","args":{"text":""}})";
  const std::string text(casement::detail::max_message_bytes - frame.size(), 'x');
  auto answers = call(R"({"cmd":"plugin:probe|echo","args":{"text":")" + text + R"("}})");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].resolved);
  // Only the length is compared, which avoids comparing the whole text in the failure message.
  EXPECT_EQ(answers[0].value["text"].get_ref<const std::string&>().size(), text.size());

  // One more x makes the message L + 1 bytes, which is refused.
  answers = call(R"({"cmd":"plugin:probe|echo","args":{"text":")" + text + R"(x"}})");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].resolved);
  EXPECT_EQ(answers[0].value, "invalid bridge message");

  // Wide is fine: a hundred thousand members within the size.
  answers = call(message("plugin:probe|echo", {{"many", std::vector<int>(100'000, 7)}}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value["many"].size(), std::size_t{100'000});
}

// Worked example: of_objects(6) starts with one {} and the loop adds two for values 5 and 6,
// giving three objects plus the three envelope values.
TEST_F(Bridge, MessagesOfMoreValuesThanTheLimitAreRefusedOnce) {
  // {"cmd":"plugin:probe|echo","args":[{},{},…]} of `values` values: the message and its two
  // members are three, and each empty object one more.
  const auto of_objects = [](std::size_t values) {
    std::string text = R"({"cmd":"plugin:probe|echo","args":[{})";
    for (std::size_t value = 5; value <= values; ++value) text += ",{}";
    return text + "]}";
  };
  constexpr std::size_t limit = casement::detail::max_message_values;
  auto answers = call(of_objects(limit));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].resolved);
  // The echoed array holds limit − 3 empty objects.
  EXPECT_EQ(answers[0].value.size(), limit - 3);

  // A 4 MiB message of a million empty objects is refused where its values pass the limit.
  for (const std::string& text : {of_objects(limit + 1), of_objects(casement::detail::max_message_bytes / 3 - 100)}) {
    ASSERT_LE(text.size(), casement::detail::max_message_bytes);
    answers = call(text);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].resolved);
    EXPECT_EQ(answers[0].value, "invalid bridge message");
  }
}

// Checks the order within the document-start script: the bridge first, then the drag-region code,
// then each plug-in's page scripts in the order the plug-in lists them.
TEST(Script, HoldsTheBridgeAndEveryPageScriptInOrder) {
  class ScriptPlugin final : public casement::Plugin {
   public:
    std::string_view name() const override { return "scripted"; }
    std::vector<std::string> page_scripts() const override { return {"/*first*/", "/*second*/"}; }
  };
  auto app = std::move(casement::Builder([] { return std::make_unique<FakeBackend>(); })
                 .plugin(std::make_unique<ScriptPlugin>()))
                 .build(casement::testing::make_context());
  ASSERT_TRUE(app.has_value());
  const std::string& script = app->core().document_start_script();
  const auto bridge = script.find("messageHandlers");
  const auto drag = script.find("data-casement-drag-region");
  const auto first = script.find("/*first*/");
  const auto second = script.find("/*second*/");
  ASSERT_NE(bridge, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // With npos as the result of a failed find, these comparisons fail when the drag code or the
  // first script is missing.
  EXPECT_LT(bridge, drag);
  EXPECT_LT(drag, first);
  EXPECT_LT(first, second);
  // No placeholder may be left where the page scripts were put in.
  EXPECT_EQ(script.find("CASEMENT_PAGE_SCRIPTS"), std::string::npos);
}

// The start URL of the first window is the bare application origin; is_own_url accepts that origin
// with or without a path and query, and refuses a longer host or another scheme.
TEST(Urls, OwnPagesLiveUnderTheApplicationScheme) {
  auto app = casement::Builder([] { return std::make_unique<FakeBackend>(); }).build(casement::testing::make_context());
  ASSERT_TRUE(app.has_value());
  auto& core = app->core();
  EXPECT_EQ(core.start_url(core.context().configuration.windows[0]), "casement://localhost/");
  EXPECT_TRUE(core.is_own_url("casement://localhost"));
  EXPECT_TRUE(core.is_own_url("casement://localhost/transfer?x=1"));
  EXPECT_FALSE(core.is_own_url("casement://localhostile/"));
  EXPECT_FALSE(core.is_own_url("http://localhost:9002/"));
}

}  // namespace
