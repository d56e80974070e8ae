// A host that runs its arguments as steps on the simulated panel, for tests with several
// processes on one folder:
//   init | dynamic | direction DEGREES | sync MODE | store NAME FILE | touch PATH | await PATH |
//   chdir PATH | close | vanish
// Prints the first step that fails and exits 1; exits 0 when every step answered 1. `vanish`
// ends the process at once with status 0, as a host that is killed: nothing of it runs after.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "klav.h"

namespace {

// A step waits for a file that another process of the test makes, at most this long.
constexpr auto kAwaitLimit = std::chrono::seconds(60);
constexpr auto kAwaitPoll = std::chrono::milliseconds(20);

bool Await(const char* path) {
  auto deadline = std::chrono::steady_clock::now() + kAwaitLimit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kAwaitPoll);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string step = argv[i];
    bool ok;
    if (step == "init") {
      ok = InitDevice_K915() == 1;
    } else if (step == "close") {
      ok = CloseDevice_K915() == 1;
    } else if (step == "vanish") {
      std::fflush(stdout);
      std::_Exit(0);
    } else if (step == "dynamic") {
      ok = SwitchMode_Dynamic() == 1;
    } else if (step == "chdir" && i + 1 < argc) {
      std::error_code error;
      std::filesystem::current_path(argv[++i], error);
      ok = !error;
    } else if (step == "direction" && i + 1 < argc) {
      ok = SetLcmDir(std::atoi(argv[++i])) == 1;
    } else if (step == "sync" && i + 1 < argc) {
      ok = SetSyncMode(std::atoi(argv[++i])) == 1;
    } else if (step == "store" && i + 2 < argc) {
      ok = UpdateFile(argv[i + 2], argv[i + 1]) == 1;
      i += 2;
    } else if (step == "touch" && i + 1 < argc) {
      ok = static_cast<bool>(std::ofstream(argv[++i]));
    } else if (step == "await" && i + 1 < argc) {
      ok = Await(argv[++i]);
    } else {
      std::printf("unknown step %s\n", step.c_str());
      return 2;
    }
    if (!ok) {
      std::printf("failed: %s\n", step.c_str());
      return 1;
    }
  }
  return 0;
}
