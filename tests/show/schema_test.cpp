// The schema of show's configuration against what people read: the docs' key tables and the
// example configuration list every key with its default.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "show/builtin_configs.h"
#include "show/config_schema.h"

namespace show {
namespace {

std::vector<const SchemaTable*> EveryTable() {
  std::vector<const SchemaTable*> tables{&TopTable()};
  for (const SchemaTable& table : PageTables()) tables.push_back(&table);
  for (const SchemaTable& table : WidgetTables()) tables.push_back(&table);
  tables.push_back(&ThresholdTable());
  tables.push_back(&ExecTable());
  return tables;
}

TEST(ShowSchema, DocsListEveryKeyWithItsDefault) {
  std::ifstream in(KLAV_SHOW_DOCS);
  ASSERT_TRUE(in) << KLAV_SHOW_DOCS;
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string docs = whole.str();
  for (const SchemaTable* table : EveryTable())
    EXPECT_NE(docs.find(MarkdownKeys(*table)), std::string::npos)
        << "docs/show.md lacks the keys of " << table->what << ":\n"
        << MarkdownKeys(*table);
}

TEST(ShowSchema, ExampleShowsEveryKeyWithItsDefault) {
  const std::string example(ExampleConfig());
  for (const SchemaTable* table : EveryTable())
    for (const KeyRow& key : table->keys) {
      if (key.type == KeyType::Tables) continue;
      std::string name(key.key);
      // At a line's start (perhaps commented out), or inside an inline table.
      EXPECT_TRUE(std::regex_search(example, std::regex("(^|\n|# |\\{ |, )" + name + " = ")))
          << table->what << "'s " << name << " is not in the example";
      if (!key.fallback.empty()) {
        std::string line = name + " = " + TomlDefault(key);
        EXPECT_TRUE(example.find("\n" + line + " ") != std::string::npos ||
                    example.find("\n# " + line + " ") != std::string::npos ||
                    example.find("(default " + TomlDefault(key) + ")") != std::string::npos)
            << "the example does not show " << line << " (" << table->what << ")";
      }
    }
}

}  // namespace
}  // namespace show
