// The page calls the program's commands by name (ui/src/ipc/commands.ts); the host knows them
// by its command table. The two are held to each other here, so that neither can gain or lose
// a name without the other.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "commands/command_table.hpp"

namespace pairloom {
namespace {

// Commands of the channel that the page does not call: the page asks for its pages by folder
// (the benchmarks read the by-path page), and it reveals a file with the opener.
const std::set<std::string> kHostOnly = {"get_scan_page", "open_file_path"};

std::set<std::string> page_command_names() {
  std::ifstream in(PAIRLOOM_PAGE_COMMANDS);
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  // invoke("name", …) or invoke<Type>("name", …)
  static const std::regex call(R"re(\binvoke\s*(?:<[^()]*>)?\s*\(\s*"([^"]+)")re");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), call);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

TEST(PageCommandList, EveryCommandOfThePageIsInTheTableAndTheRestAreKnown) {
  const std::set<std::string> page = page_command_names();
  ASSERT_FALSE(page.empty()) << "no command read from " << PAIRLOOM_PAGE_COMMANDS;
  std::set<std::string> table;
  for (const Command& command : command_table()) table.emplace(command.name);

  for (const std::string& name : page) {
    EXPECT_TRUE(table.contains(name)) << "the page calls " << name << ", which the host lacks";
    EXPECT_FALSE(kHostOnly.contains(name)) << name << " is called by the page after all";
  }
  for (const std::string& name : table) {
    EXPECT_TRUE(page.contains(name) || kHostOnly.contains(name))
        << "the host has " << name << ", which the page does not call";
  }
}

}  // namespace
}  // namespace pairloom
