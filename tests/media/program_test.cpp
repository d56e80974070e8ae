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

#include "common/output_lines.h"
#include "common/program.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using common::ProgramEnd;
using common::ProgramRun;

// Built from argv[0] at the start of main, before a helper mode or a test can read it. The tests
// hand it to RunProgram to start this same executable again, and the helper needs it too, because
// --run-sleeper starts a further copy.
fs::path gSelf;

#ifdef _WIN32
unsigned long ProcessNumber() {
  return GetCurrentProcessId();
}
#else
unsigned long ProcessNumber() {
  return static_cast<unsigned long>(getpid());
}
#endif

int Helper(int argc, char** argv) {
  std::string mode = argv[1];
  if (mode == "--echo")
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
  if (mode == "--complain") std::fprintf(stderr, "%s\n", argv[2]);
  if (mode == "--sleep") std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
  if (mode == "--exit") return std::atoi(argv[2]);
  if (mode == "--pid-then-sleep") {
    // Its process number, then a long sleep: the program a killed caller leaves behind.
    std::ofstream(argv[2]) << ProcessNumber() << "\n";
    std::this_thread::sleep_for(std::chrono::seconds(60));
  }
  if (mode == "--line-then-child") {
    // A value at once, and a child left behind that holds the output open.
#ifndef _WIN32
    if (fork() == 0) {
      std::ofstream(argv[2]) << ProcessNumber() << "\n";
      std::this_thread::sleep_for(std::chrono::seconds(60));
      _exit(0);
    }
    for (int i = 0; i < 100 && !fs::exists(argv[2]); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
#endif
    std::printf("5\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
  }
  if (mode == "--chatter") {
    // Output without end and without a line break.
    const std::string chunk(4096, 'y');
    while (std::fwrite(chunk.data(), 1, chunk.size(), stdout) == chunk.size()) {
    }
  }
  if (mode == "--run-sleeper") {
    ProgramRun run;
    run.arguments = {"--pid-then-sleep", argv[2]};
    return common::RunProgram(gSelf, run) == ProgramEnd::Succeeded ? 0 : 1;
  }
  return 0;
}

ProgramRun With(std::vector<fs::path> arguments) {
  ProgramRun run;
  run.arguments = std::move(arguments);
  return run;
}

ProgramRun Collecting(std::vector<std::string>& lines, std::vector<fs::path> arguments) {
  ProgramRun run = With(std::move(arguments));
  // Holds `lines` by reference, so the vector must outlive the run. Each view is copied into a
  // string of its own.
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
  EXPECT_EQ(common::RunProgram(gSelf, Collecting(lines, arguments)), ProgramEnd::Succeeded);
  EXPECT_EQ(lines, words);
}

TEST(Program, EndsAreToldApart) {
  EXPECT_EQ(common::RunProgram(gSelf, With({"--exit", "3"})), ProgramEnd::Failed);
  EXPECT_EQ(common::RunProgram(gSelf.parent_path() / "no-such-program", With({"--exit", "0"})),
            ProgramEnd::NotStarted);
}

TEST(Program, StderrGoesToTheLog) {
  fs::path log = fs::temp_directory_path() / "klav-program-test.log";
  ProgramRun run = With({"--complain", "the reason"});
  run.errorLog = log;
  EXPECT_EQ(common::RunProgram(gSelf, run), ProgramEnd::Succeeded);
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
    EXPECT_EQ(common::RunProgram(gSelf, run), ProgramEnd::TimedOut) << "reading " << reading;
    auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_GE(taken, std::chrono::milliseconds(300));
    EXPECT_LT(taken, std::chrono::seconds(30));
  }
}

TEST(Program, ACompanionIsFoundBesideItsProgram) {
  fs::path folder = fs::temp_directory_path() / "klav-program-test-companion";
  fs::create_directories(folder);
  // Named as the system names programs: with the suffix the program itself has.
  fs::path suffix = gSelf.extension();
  fs::path program = folder / fs::path("tool").concat(suffix.native());
  fs::path companion = folder / fs::path("klav-companion").concat(suffix.native());
  std::ofstream(program).put('\n');
  EXPECT_EQ(common::FindCompanion(program, "klav-companion"), std::nullopt);
  std::ofstream(companion).put('\n');
  EXPECT_EQ(common::FindCompanion(program, "klav-companion"), companion);
  fs::remove_all(folder);
}

TEST(Program, AStopRequestEndsTheProgram) {
  for (bool reading : {false, true}) {
    std::vector<std::string> lines;
    ProgramRun run = reading ? Collecting(lines, {"--sleep", "60"}) : With({"--sleep", "60"});
    auto start = std::chrono::steady_clock::now();
    int asked = 0;
    run.stopRequested = [&] {
      ++asked;
      return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(300);
    };
    EXPECT_EQ(common::RunProgram(gSelf, run), ProgramEnd::Stopped) << "reading " << reading;
    auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_GE(taken, std::chrono::milliseconds(300));
    EXPECT_LT(taken, std::chrono::seconds(30));
    EXPECT_GE(asked, 2);
  }
}

#ifndef _WIN32
// True once a process that is not this one's child ends within 20 s: no signal reaches it, or
// it is a zombie its new parent has yet to reap. Killed when it does not.
bool EndsWithin20s(pid_t program) {
  auto gone = [program] {
    std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t name = line.rfind(')');
    return kill(program, 0) != 0 ||
           (name != std::string::npos && line.compare(name, 3, ") Z") == 0);
  };
  for (int i = 0; i < 200; ++i) {
    if (gone()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(program, SIGKILL);
  return false;
}
#endif

// A value printed at once counts although the program (and a child of it holding the pipe)
// would run on: both end once the line is read.
TEST(Program, AFirstLineEndsTheProgramAndAllItStarted) {
  fs::path pidFile = fs::temp_directory_path() / "klav-program-test-child.pid";
  fs::remove(pidFile);
  std::vector<std::string> lines;
  ProgramRun run = Collecting(lines, {"--line-then-child", pidFile});
  run.firstLineOnly = true;
  run.timeLimit = std::chrono::seconds(30);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(common::RunProgram(gSelf, run), ProgramEnd::Succeeded);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(lines, std::vector<std::string>{"5"});
#ifndef _WIN32
  long child = 0;
  for (int i = 0; i < 50 && child == 0; ++i) {
    std::ifstream(pidFile) >> child;
    if (child == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(child, 0) << "the program's child never started";
  EXPECT_TRUE(EndsWithin20s(static_cast<pid_t>(child))) << "the program's child outlived it";
#endif
  fs::remove(pidFile);
}

// Output without a line break is handed on in bounded pieces, not gathered without end.
TEST(Program, EndlessOutputIsCutIntoBoundedLines) {
  for (bool firstLineOnly : {false, true}) {
    std::vector<std::string> lines;
    ProgramRun run = Collecting(lines, {"--chatter"});
    run.firstLineOnly = firstLineOnly;
    run.timeLimit = std::chrono::milliseconds(500);
    EXPECT_EQ(common::RunProgram(gSelf, run),
              firstLineOnly ? ProgramEnd::Succeeded : ProgramEnd::TimedOut);
    ASSERT_FALSE(lines.empty());
    if (firstLineOnly) {
      EXPECT_EQ(lines.size(), 1u);
    }
    // Every piece is full but the one cut short by the time limit.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(lines[i], std::string(common::kMaxOutputLine, 'y'));
    EXPECT_LE(lines.back().size(), common::kMaxOutputLine);
    EXPECT_EQ(lines.front().size(), common::kMaxOutputLine);
  }
}

// The test program as a caller that runs a sleeping program and writes its number to
// `pidFile`, killed outright once it has; true when that program then ends within 20 s.
#ifdef _WIN32
bool KilledCallerTakesItsProgram(const fs::path& pidFile) {
  std::wstring line = L"\"" + gSelf.wstring() + L"\" --run-sleeper \"" + pidFile.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION caller{};
  if (!CreateProcessW(gSelf.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &caller))
    return false;
  CloseHandle(caller.hThread);
  DWORD program = 0;
  for (int i = 0; i < 200 && program == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream(pidFile) >> program;
  }
  HANDLE running = program ? OpenProcess(SYNCHRONIZE, FALSE, program) : nullptr;
  TerminateProcess(caller.hProcess, 9);
  WaitForSingleObject(caller.hProcess, INFINITE);
  CloseHandle(caller.hProcess);
  if (!running) return false;
  bool ended = WaitForSingleObject(running, 20'000) == WAIT_OBJECT_0;
  CloseHandle(running);
  return ended;
}
#else
bool KilledCallerTakesItsProgram(const fs::path& pidFile) {
  pid_t caller = fork();
  if (caller == 0) {
    execl(gSelf.c_str(), gSelf.c_str(), "--run-sleeper", pidFile.c_str(), nullptr);
    _exit(127);
  }
  pid_t program = 0;
  for (int i = 0; i < 200 && program == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream(pidFile) >> program;
  }
  kill(caller, SIGKILL);
  waitpid(caller, nullptr, 0);
  return program != 0 && EndsWithin20s(program);
}
#endif

// A caller killed outright cannot stop its program itself: on Windows the job it put the
// program in does, on Linux the program's death signal.
TEST(Program, AProgramDiesWithItsKilledCaller) {
  fs::path pidFile = fs::temp_directory_path() / "klav-program-test.pid";
  // A file left by an earlier run would give the polling loop an old number at once.
  fs::remove(pidFile);
  EXPECT_TRUE(KilledCallerTakesItsProgram(pidFile)) << "the program outlived its caller";
  fs::remove(pidFile);
}

}  // namespace

int main(int argc, char** argv) {
  gSelf = fs::absolute(argv[0]);
  for (const char* mode : {"--echo", "--complain", "--sleep", "--exit", "--pid-then-sleep",
                           "--run-sleeper", "--line-then-child", "--chatter"})
    if (argc >= 2 && std::strcmp(argv[1], mode) == 0) return Helper(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
