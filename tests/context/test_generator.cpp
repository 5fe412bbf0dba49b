// The generator as a build step: bad input refused naming file and field, unchanged output left alone.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// A private copy of every input, so each case can spoil one thing.
class Inputs {
 public:
  // Each instance gets its own folder, named from the process id and a counter, so cases in one
  // run and concurrent test processes never share files. Any leftover folder of the same name is
  // removed first. The layout copied here is the one that run() points the generator at.
  Inputs() {
    static int counter = 0;
    m_root = fs::temp_directory_path() / ("gen-context-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(m_root);
    const fs::path source = SOURCE_ROOT;
    fs::create_directories(m_root / "manifests");
    fs::copy(source / "config", m_root / "config", fs::copy_options::recursive);
    fs::copy(source / "tests/context/fixtures/page", m_root / "dist", fs::copy_options::recursive);
    fs::copy(source / "platform/shell/permissions", m_root / "manifests/core", fs::copy_options::recursive);
    // These plugins, with the core manifests as "core", must match the folders run() passes, one
    // --manifests flag each.
    for (const char* plugin : {"opener", "updater", "dialog", "shell"}) {
      fs::copy(source / "platform/plugins" / plugin / "permissions", m_root / "manifests" / plugin,
               fs::copy_options::recursive);
    }
    fs::copy_file(source / "icons/16x16.rgba", m_root / "icon.rgba");
  }
  // Every case's spoiled tree is deleted when its Inputs goes out of scope.
  ~Inputs() { fs::remove_all(m_root); }

  const fs::path& root() const { return m_root; }

  // Reads the file, lets the case change the JSON, and writes it back indented.
  void edit_json(const fs::path& relative, const std::function<void(nlohmann::json&)>& change) const {
    nlohmann::json value;
    {
      std::ifstream in(m_root / relative);
      value = nlohmann::json::parse(in);
    }
    change(value);
    std::ofstream(m_root / relative) << value.dump(2);
  }

  // Exit status and everything the generator printed.
  std::pair<int, std::string> run() const {
    // Every input path comes from the private copy, so a spoiled file is the only difference from
    // a good run.
    std::string command = std::string(GENERATOR) + " --config " + (m_root / "config/app.json").string() +
                          " --capabilities " + (m_root / "config/capabilities").string() + " --package " +
                          (m_root / "config/host-package.json").string() + " --icon " + (m_root / "icon.rgba").string() +
                          " --dist " + (m_root / "dist").string() + " --out " + (m_root / "out").string();
    for (const char* dir : {"core", "opener", "updater", "dialog", "shell"}) {
      command += " --manifests " + (m_root / "manifests" / dir).string();
    }
    // Merging stderr into the pipe lets the test search the generator's error messages.
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // A run that did not exit normally, for example one killed by a signal, reports -1, so it can
    // never pass as status 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

 private:
  fs::path m_root;
};

TEST(Generator, RefusesBadInputNamingTheFileAndTheField) {
  struct Case {
    std::string name;
    std::function<void(const Inputs&)> spoil;
    std::vector<std::string> expected;  // pieces of the message
  };
  // Each case spoils one input, and each expected piece must appear in the output: the file name
  // plus the field path or reason.
  const std::vector<Case> cases{
      {"missing key", [](const Inputs& in) { in.edit_json("config/app.json", [](auto& j) { j.erase("identifier"); }); },
       {"app.json", "identifier: is missing"}},
      {"wrong type",
       [](const Inputs& in) { in.edit_json("config/app.json", [](auto& j) { j["app"]["windows"][0]["width"] = "wide"; }); },
       {"app.json", "app.windows[0].width: must be a number"}},
      {"misspelt key",
       [](const Inputs& in) { in.edit_json("config/app.json", [](auto& j) { j["app"]["windows"][0]["tittle"] = "x"; }); },
       {"app.json", "app.windows[0].tittle: is not a known setting"}},
      {"bad version", [](const Inputs& in) { in.edit_json("config/app.json", [](auto& j) { j["version"] = "1.0"; }); },
       {"app.json", "version: is not a semantic version"}},
      {"unknown permission",
       [](const Inputs& in) {
         // The bad permission is appended as the third entry, so the message names permissions[2].
         in.edit_json("config/capabilities/default.json",
                      [](auto& j) { j["permissions"].push_back("core:window:allow-fly"); });
       },
       {"default.json", "permissions[2]: names the unknown permission \"core:window:allow-fly\""}},
      {"unknown manifest",
       [](const Inputs& in) {
         in.edit_json("config/capabilities/default.json", [](auto& j) { j["permissions"][1] = "telepathy:default"; });
       },
       {"default.json", "permissions[1]", "no manifest \"telepathy\""}},
      {"reference cycle",
       [](const Inputs& in) {
         // Each of these two defaults now references the other, so resolving the path default
         // loops back on itself.
         in.edit_json("manifests/core/event.json", [](auto& j) { j["default"].push_back("core:path:default"); });
         in.edit_json("manifests/core/path.json", [](auto& j) { j["default"].push_back("core:event:default"); });
       },
       {"path.json: default", "reference cycle", "core:path:default -> core:event:default -> core:path:default"}},
      {"malformed JSON",
       [](const Inputs& in) { std::ofstream(in.root() / "manifests/shell/shell.json") << "{\"key\": "; },
       {"shell.json", "is not valid JSON"}},
      {"unreadable dist file",
       [](const Inputs& in) { fs::create_symlink(in.root() / "gone.js", in.root() / "dist/assets/vendor.js"); },
       {"vendor.js", "is not a regular file"}},
      {"no dist folder", [](const Inputs& in) { fs::remove_all(in.root() / "dist"); }, {"dist", "is not a folder"}},
      {"short icon", [](const Inputs& in) { std::ofstream(in.root() / "icon.rgba") << "rgba"; },
       {"icon.rgba", "must hold 1024 bytes"}},
  };
  // Every case gets a fresh copy, so one spoiled input cannot leak into the next case.
  for (const Case& c : cases) {
    const Inputs inputs;
    c.spoil(inputs);
    const auto [status, output] = inputs.run();
    EXPECT_EQ(status, 1) << c.name << ": " << output;
    for (const std::string& piece : c.expected) {
      EXPECT_NE(output.find(piece), std::string::npos) << c.name << ": \"" << piece << "\" not in: " << output;
    }
    // A refused run must not leave a context file behind.
    EXPECT_FALSE(fs::exists(inputs.root() / "out/app_context.cpp")) << c.name;
  }
}

TEST(Generator, RewritesItsOutputOnlyWhenTheContentChanges) {
  const Inputs inputs;
  ASSERT_EQ(inputs.run().first, 0);
  const fs::path context = inputs.root() / "out/app_context.cpp";
  const fs::path assets = inputs.root() / "out/assets.cpp";
  // Stamping both outputs an hour into the past makes any rewrite show up as a changed time.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(context, old_time);
  fs::last_write_time(assets, old_time);

  // A second run over the same inputs must leave both files untouched.
  ASSERT_EQ(inputs.run().first, 0);
  EXPECT_EQ(fs::last_write_time(context), old_time);
  EXPECT_EQ(fs::last_write_time(assets), old_time);

  // Changing one page alters only the embedded assets, so assets.cpp is rewritten while the
  // context file keeps its old time.
  std::ofstream(inputs.root() / "dist/index.html", std::ios::app) << "<!-- changed -->\n";
  ASSERT_EQ(inputs.run().first, 0);
  EXPECT_EQ(fs::last_write_time(context), old_time);
  EXPECT_NE(fs::last_write_time(assets), old_time);
}

}  // namespace
