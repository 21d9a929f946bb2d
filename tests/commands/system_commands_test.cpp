// The system commands through the dispatcher: their argument errors, where each runs, and
// the JSON of their replies.
#include <gtest/gtest.h>

#include "../support/hermetic_environment.hpp"
#include "commands/command_table.hpp"
#include "invoke_helpers.hpp"
#include "platform/process_arguments.hpp"

namespace pairloom {
namespace {

using testing::invoke_json;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// Builds the dispatcher's text for an absent key, which names the key twice. For example, key
// diskId of eject_disk gives: invalid args `diskId` for command `eject_disk`: command eject_disk
// missing required key diskId.
std::string missing_key(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command +
         " missing required key " + key;
}

// Each command's runs_on in the table must be the listed value. The ASSERT stops the test on a
// name the table lacks before its runs_on is read.
TEST(SystemCommands, RunWhereTheTableSays) {
  const std::pair<const char*, RunsOn> cases[] = {
      {"get_disks", RunsOn::kTask},        {"scan_junk", RunsOn::kTask},
      {"clean_junk_files", RunsOn::kTask}, {"handle_duplicates", RunsOn::kTask},
      {"eject_disk", RunsOn::kTask},       {"get_file_properties", RunsOn::kTask},
      {"analyze_disk", RunsOn::kTask},     {"open_file_path", RunsOn::kInline},
      {"get_launch_dir", RunsOn::kInline}, {"setup_context_menu", RunsOn::kInline},
  };
  for (const auto& [name, runs_on] : cases) {
    const Command* command = find_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->runs_on, runs_on) << name;
  }
}

// A null exclusions list is a type error rather than a missing key. destDir is refused when it is
// not a string, even for delete, and refused for move when it is relative, whether given as "." or
// as a bare name.
TEST(SystemCommands, RefuseMissingOrMistypedArgumentsInDecodingOrder) {
  ScratchFolder scratch;
  auto app = testing::make_test_app();
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"eject_disk", "{}", missing_key("eject_disk", "diskId")},
      {"analyze_disk", R"({"exclusions":[]})", missing_key("analyze_disk", "path")},
      {"analyze_disk", R"({"path":"/"})", missing_key("analyze_disk", "exclusions")},
      {"scan_junk", "{}", missing_key("scan_junk", "exclusions")},
      {"clean_junk_files", R"({"exclusions":null})",
       "invalid args `exclusions` for command `clean_junk_files`: invalid type: null, expected a "
       "sequence of strings"},
      {"get_file_properties", R"({"path":1})",
       "invalid args `path` for command `get_file_properties`: invalid type: integer 1, expected "
       "a string"},
      {"open_file_path", "{}", missing_key("open_file_path", "path")},
      {"handle_duplicates", R"({"action":"delete","fileTypes":[]})",
       missing_key("handle_duplicates", "paths")},
      {"handle_duplicates", R"({"paths":[],"action":"delete","destDir":5,"fileTypes":[]})",
       "invalid args `destDir` for command `handle_duplicates`: invalid type: integer 5, expected "
       "a string"},
      // Never the host's working folder, which the page knows nothing of.
      {"handle_duplicates", R"({"paths":[],"action":"move","destDir":".","fileTypes":[]})",
       "invalid args `destDir` for command `handle_duplicates`: relative path \".\", expected an "
       "absolute path"},
      {"handle_duplicates", R"({"paths":[],"action":"move","destDir":"sub","fileTypes":[]})",
       "invalid args `destDir` for command `handle_duplicates`: relative path \"sub\", expected "
       "an absolute path"},
  };
  // Each reply must exist, must be a refusal and must carry exactly the expected text.
  for (const auto& [command, args, error] : cases) {
    const auto reply = invoke_json(app, command, args);
    ASSERT_TRUE(reply) << command;
    EXPECT_FALSE(reply->ok) << command << " " << args;
    EXPECT_EQ(reply->body, error);
  }
}

TEST(SystemCommands, AnswerWithTheirJsonReplies) {
  ScratchFolder scratch;
  const fs::path file = scratch.file("root/sub/report.pdf", std::string(2048, 'p'));
  auto app = testing::make_test_app();
  // Folds each reply into one string: "ok" or "error" followed by the body, or "unknown" when the
  // dispatcher has no such command.
  const auto call = [&](const char* command, const std::string& args) {
    const auto reply = invoke_json(app, command, args.c_str());
    return reply ? (reply->ok ? "ok " : "error ") + reply->body : std::string("unknown");
  };
  const std::string root = (scratch.path() / "root").string();

  EXPECT_EQ(call("eject_disk", R"({"diskId":""})"),
            "error Eject is only supported on macOS for this demo.");
  // The only file, 2048 bytes under root/sub, makes sub the one folder at 100 percent, and 2048 /
  // 1024 gives 2.0 KB. The pdf is grouped under its documents label.
  EXPECT_EQ(
      call("analyze_disk", R"({"path":")" + root + R"(","exclusions":[]})"),
      R"(ok {"folders":[{"path":")" + root +
          R"(/sub","sizeStr":"2.0 KB","percentage":100,)"
          R"j("size_bytes":2048}],"extensions":[{"label":"Documents (.pdf)","sizeStr":"2.0 KB",)j"
          R"("size_bytes":2048}],"totalScannedBytes":2048})");
  EXPECT_EQ(call("scan_junk", R"({"exclusions":[]})"),
            R"(ok {"totalSizeStr":"0.0 KB","categories":[{"name":"Temporary Files",)"
            R"("sizeStr":"0.0 KB","size_bytes":0}]})");
  EXPECT_EQ(call("clean_junk_files", R"({"exclusions":[]})"),
            R"(ok "Successfully freed 0.0 KB of space.")");
  // A failed properties call keeps the system's number, (os error 2), in its reply text.
  EXPECT_EQ(call("get_file_properties", R"({"path":")" + root + R"(/nothing"})"),
            "error No such file or directory (os error 2)");
  // With no scan results, handle_duplicates refuses even an empty path list.
  EXPECT_EQ(call("handle_duplicates", R"({"paths":[],"action":"trash","fileTypes":["all"]})"),
            "error No active scan state");
  EXPECT_EQ(call("setup_context_menu", "{}"), R"(ok "Context menu registered successfully")");

  // Only the start of the reply is compared, up to the created time, because both time stamps come
  // from the file system. rfind at 0 returning 0 works as a starts-with test.
  const auto properties = call("get_file_properties", R"({"path":")" + file.string() + R"("})");
  EXPECT_EQ(properties.rfind(R"(ok {"name":"report.pdf","path":")" + file.string() +
                                 R"(","size_str":"2.0 KB","size_bytes":2048,"created_secs":)",
                             0),
            0u)
      << properties;
  // The disk list depends on the machine, so only its opening is checked.
  EXPECT_EQ(call("get_disks", "{}").rfind(R"(ok [{"id":)", 0), 0u);
}

// The process arguments are global, so they are saved first and restored at the end for the other
// tests.
TEST(SystemCommands, GetLaunchDirReadsTheProcessArguments) {
  ScratchFolder scratch;
  const std::string folder = scratch.folder("Launch Here").string();
  auto app = testing::make_test_app();
  const auto saved = process_arguments();

  // A folder after the program name comes back as a JSON string; with only a flag after it, the
  // reply is null.
  set_process_arguments({"pairloom", folder});
  EXPECT_EQ(invoke_json(app, "get_launch_dir", "{}")->body, "\"" + folder + "\"");
  set_process_arguments({"pairloom", "--flag"});
  EXPECT_EQ(invoke_json(app, "get_launch_dir", "{}")->body, "null");
  set_process_arguments(saved);
}

}  // namespace
}  // namespace pairloom
