// Helper programs started with no shell between: this test program starts itself as the helper,
// which echoes its arguments a line each, writes to stderr, sleeps or exits with a code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "media/program.h"

namespace {

namespace fs = std::filesystem;
using media::ProgramEnd;
using media::ProgramRun;

fs::path gSelf;

int Helper(int argc, char** argv) {
  std::string mode = argv[1];
  if (mode == "--echo")
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
  if (mode == "--complain") std::fprintf(stderr, "%s\n", argv[2]);
  if (mode == "--sleep") std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
  if (mode == "--exit") return std::atoi(argv[2]);
  return 0;
}

ProgramRun With(std::vector<fs::path> arguments) {
  ProgramRun run;
  run.arguments = std::move(arguments);
  return run;
}

ProgramRun Collecting(std::vector<std::string>& lines, std::vector<fs::path> arguments) {
  ProgramRun run = With(std::move(arguments));
  run.onOutputLine = [&lines](std::string_view line) { lines.emplace_back(line); };
  return run;
}

TEST(Program, ArgumentsArriveAsGivenWithNoShellBetween) {
  const std::vector<std::string> words = {"plain",    "two words", "%OS%",       "$HOME",
                                          "$(false)", "`false`",   "a&b|c;d",    "<in >out",
                                          "q\"uote",  "'single'",  "trailing\\", "back\\\\slash \\",
                                          "^caret!",  "",          "*?"};
  std::vector<fs::path> arguments = {"--echo"};
  arguments.insert(arguments.end(), words.begin(), words.end());
  std::vector<std::string> lines;
  EXPECT_EQ(media::RunProgram(gSelf, Collecting(lines, arguments)), ProgramEnd::Succeeded);
  EXPECT_EQ(lines, words);
}

TEST(Program, EndsAreToldApart) {
  EXPECT_EQ(media::RunProgram(gSelf, With({"--exit", "3"})), ProgramEnd::Failed);
  EXPECT_EQ(media::RunProgram(gSelf.parent_path() / "no-such-program", With({"--exit", "0"})),
            ProgramEnd::NotStarted);
}

TEST(Program, StderrGoesToTheLog) {
  fs::path log = fs::temp_directory_path() / "klav-program-test.log";
  ProgramRun run = With({"--complain", "the reason"});
  run.errorLog = log;
  EXPECT_EQ(media::RunProgram(gSelf, run), ProgramEnd::Succeeded);
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(log);
  EXPECT_EQ(text.substr(0, text.find_first_of("\r\n")), "the reason");
}

TEST(Program, AProgramPastItsTimeIsStopped) {
  for (bool reading : {false, true}) {
    std::vector<std::string> lines;
    ProgramRun run = reading ? Collecting(lines, {"--sleep", "60"}) : With({"--sleep", "60"});
    run.timeLimit = std::chrono::milliseconds(300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(media::RunProgram(gSelf, run), ProgramEnd::TimedOut) << "reading " << reading;
    auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_GE(taken, std::chrono::milliseconds(300));
    EXPECT_LT(taken, std::chrono::seconds(30));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* mode : {"--echo", "--complain", "--sleep", "--exit"})
    if (argc >= 2 && std::strcmp(argv[1], mode) == 0) return Helper(argc, argv);
  gSelf = fs::absolute(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
