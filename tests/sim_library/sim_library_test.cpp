// The simulated library as a host developer loads it: its folder receives stored files only
// under plain file names, whatever name a host sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exports/klav.h"

namespace {

namespace fs = std::filesystem;

TEST(SimLibrary, StoresOnlyPlainFileNamesInItsFolder) {
  const char* dir = std::getenv("KLAV_SIM_DIR");
  ASSERT_NE(dir, nullptr);
  fs::path folder(dir);
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  fs::path outside = folder.parent_path() / "escaped.png";
  fs::remove(outside);
  fs::path source = folder.parent_path() / "source.bin";
  std::ofstream(source, std::ios::binary) << "picture bytes";

  ASSERT_EQ(InitDevice_K915(), 1);
  const char* refused[] = {"../escaped.png", "sub/escaped.png", "sub\\escaped.png", "..", ".", ""};
  // The panel takes every one of these; the folder only the plain name.
  for (const char* name : refused) EXPECT_EQ(UpdateFile(source.string(), name), 1) << name;
  EXPECT_EQ(UpdateFile(source.string(), "plain.png"), 1);
  EXPECT_EQ(CloseDevice_K915(), 1);

  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(folder / "sub"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"plain.png"});
  std::ifstream stored(folder / "plain.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "picture bytes");
}

}  // namespace
