// klavctl doctor and the no-panel sentence on sysfs fixture trees, with the library's exports
// linked in and pointed at the same tree: the lines a user reads when a panel's node is closed
// to them, when the udev rule is installed but not loaded, when the kernel is too old, and the
// same report as JSON. Run as root, the program first becomes an ordinary user, since root opens
// any file whatever its mode.
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include <gtest/gtest.h>

#include "tests/linux/sysfs_tree.h"
#include "tools/commands.h"
#include "tools/doctor.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kVendor = 0x7E1A;
constexpr std::uint16_t kProduct = 0x3C52;
// The fixture's hidraw3; the tests that spell out that path depend on this number.
constexpr unsigned kPanelNode = 3;
// The user and group that main switches to when the tests are started as root.
constexpr uid_t kNobody = 65534;

// KLAVCTL_EXPORTS applies the macro to each name in its list, so an export added there is bound
// here without an edit, and one that the linked library lacks fails the link.
tools::Exports LinkedExports() {
  tools::Exports api;
#define KLAVCTL_BIND(name) api.name = &::name;
  KLAVCTL_EXPORTS(KLAVCTL_BIND)
#undef KLAVCTL_BIND
  return api;
}

// Must stand before kSession, which is built from it: globals of one source file are initialised
// in order.
const tools::Exports kApi = LinkedExports();
const tools::Session kSession{kApi, false};

// Creates the parent folders as needed and ends the text with a newline, so even an empty text
// leaves a file of one byte.
void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

// A panel on USB beside a mouse, and a kernel release.
class DoctorTree : public testing::Test {
 protected:
  // Two interfaces, of which only node 3 has the family's IDs, and a kernel recent enough to pass,
  // so that a test sees just the failure it sets up.
  DoctorTree() {
    tree.AddUsb(1, 0x046D, 0xC52B, 1, 0, 1);
    tree.AddUsb(kPanelNode, kVendor, kProduct, 2, 0, 1);
    SetKernel("6.1.0-18-amd64");
  }
  void SetKernel(const std::string& release) {
    WriteFile(tree.Root() / "proc/sys/kernel/osrelease", release);
  }
  // Mode 0 shuts out the owner as well, which holds only because main has given up root.
  void CloseNode() { ASSERT_EQ(chmod(tree.DeviceFile(kPanelNode).c_str(), 0), 0); }
  std::string Node() const { return tree.DeviceFile(kPanelNode); }

  // The doctor's output and exit status.
  std::string Run(bool json, int& status, const tools::Session* session = &kSession) {
    testing::internal::CaptureStdout();
    // The load error is passed on every run, but is expected in the output only where `session` is
    // null.
    status = tools::Doctor(
        {"libklav.so.1", "/opt/klav/lib/libklav.so.1", session,
         "cannot load the library libklav.so.1: no such file", tree.Root().string(), ""},
        json);
    return testing::internal::GetCapturedStdout();
  }

  // GoogleTest builds a new fixture object for each test, so closed or removed nodes do not carry
  // over to the next one.
  fixture::SysfsTree tree;
};

TEST_F(DoctorTree, ANodeClosedToThisUserNamesTheRuleAndTheCommands) {
  CloseNode();
  struct Case {
    bool ruleInstalled;
    const char* fix;
  };
  // The case without the rule must come first: the second one writes the rule file into the same
  // tree, where it stays.
  for (const Case& c :
       {Case{false,
             "the udev rule is not installed where udev reads it: from packaging/"
             "70-klav.rules of klav's sources, run 'sudo cp packaging/70-klav.rules "
             "/etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm "
             "trigger'"},
        Case{true,
             "the udev rule /etc/udev/rules.d/70-klav.rules is installed but not loaded: "
             "run 'sudo udevadm control --reload && sudo udevadm trigger'"}}) {
    SCOPED_TRACE(c.ruleInstalled ? "rule installed" : "no rule");
    if (c.ruleInstalled) WriteFile(tree.Root() / "etc/udev/rules.d/70-klav.rules", "");
    int status = 0;
    std::string out = Run(false, status);
    EXPECT_EQ(status, tools::kExitFailure);
    EXPECT_NE(out.find("ok   library: loaded /opt/klav/lib/libklav.so.1\n"
                       "ok   interfaces: the library sees 2 HID interfaces\n"
                       "ok   family: the panel family's 7E1A:3C52 at "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL node: " + Node() +
                       " (7E1A:3C52): this user may not open it for reading and writing\n"
                       "     to do: " +
                       c.fix),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ok   kernel: Linux 6.1.0-18-amd64"), std::string::npos) << out;
    // The panel check fails as a consequence of the closed node, so its advice must name that node
    // and not tell the user to connect a panel.
    EXPECT_NE(out.find("FAIL panel: no panel answers (DeviceNotFound)\n"
                       "     to do: this user may not open " +
                       Node()),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the panel cannot be driven yet\n"), std::string::npos) << out;
  }
}

// An ordinary command has to give the same explanation on stderr and point to the doctor. The last
// check matters as much: "no panel found" would send the user looking for a cable.
TEST_F(DoctorTree, ACommandThatFindsNoPanelSaysTheNodeIsClosed) {
  CloseNode();
  testing::internal::CaptureStderr();
  int status = tools::Info(kSession, false);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, tools::kExitFailure);
  EXPECT_NE(err.find("the panel's node " + Node() + " is there, but this user may not open it"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("klavctl doctor"), std::string::npos) << err;
  EXPECT_EQ(err.find("no panel found"), std::string::npos) << err;
}

// One tree is taken apart in three steps: both nodes present, the mouse alone, then nothing. The
// expected status of the interfaces line goes from ok to warn only at the last step.
TEST_F(DoctorTree, AnOpenNodeThatIsNoPanelAndNoFamilyDevice) {
  int status = 0;
  std::string out = Run(false, status);
  EXPECT_EQ(status, tools::kExitFailure);
  EXPECT_NE(out.find("ok   node: " + Node() +
                     " (7E1A:3C52): this user may open it for reading and writing\n"),
            std::string::npos)
      << out;
  // The node opens but answers no HID query: no panel, and no word of permissions.
  EXPECT_NE(
      out.find("FAIL panel: no panel answers (DeviceNotFound)\n     to do: connect the panel"),
      std::string::npos)
      << out;

  // With the mouse left, the count is 1, which also checks the singular "interface".
  tree.Remove(kPanelNode);
  out = Run(false, status);
  EXPECT_EQ(status, tools::kExitFailure);
  EXPECT_NE(out.find("ok   interfaces: the library sees 1 HID interface\n"
                     "FAIL family: none of them has the panel family's IDs (vendors 7E1A 5C3F, "
                     "products 2B41 3C52 4D63 5E74)\n"),
            std::string::npos)
      << out;
  // With no family device there is nothing to open, so the node check is skipped and does not
  // count as a second failure.
  EXPECT_NE(out.find("skip node: no hidraw node of the panel family\n"), std::string::npos) << out;

  // No HID interface at all is a warning with what hides them, not an ok.
  tree.Remove(1);
  out = Run(false, status);
  EXPECT_NE(out.find("warn interfaces: the library sees no HID interface at all\n"
                     "     to do: plug the panel in;"),
            std::string::npos)
      << out;
}

TEST_F(DoctorTree, KernelReleasesAroundTheFirstWithReportIoctls) {
  struct Case {
    const char* release;
    const char* status;
  };
  // The first good release is 5.11, and the parts must be compared as numbers: 5.10.209 is too old
  // despite its large last part, and 10.0.1 is new enough although it sorts before 5.11 as text. A
  // release without a patch number is accepted, and one without any number fails. The statuses are
  // padded to four characters, hence "ok" with two spaces.
  for (const Case& c : {Case{"5.10.209-1", "FAIL"}, Case{"5.11.0", "ok  "}, Case{"5.11", "ok  "},
                        Case{"4.19.0-26-amd64", "FAIL"}, Case{"6.1.0-18-amd64", "ok  "},
                        Case{"10.0.1", "ok  "}, Case{"unknown", "FAIL"}}) {
    SCOPED_TRACE(c.release);
    SetKernel(c.release);
    int status = 0;
    std::string out = Run(false, status);
    EXPECT_NE(out.find(std::string(c.status) + " kernel: Linux " + c.release), std::string::npos)
        << out;
  }
}

// A hostile tree: FIFOs where the panel's uevent and the kernel's release should be. The doctor
// reads neither and answers at once; a hang fails the test after a generous wait.
TEST_F(DoctorTree, FifosInTheTreeAreNotWaitedOn) {
  // The device entry is resolved to its real folder before uevent is appended, so the file is
  // replaced in the place where it really lies.
  for (fs::path file : {fs::canonical(tree.Root() / "sys/class/hidraw/hidraw3/device") / "uevent",
                        tree.Root() / "proc/sys/kernel/osrelease"}) {
    fs::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  }
  int status = 0;
  // Opening a FIFO for reading blocks until a writer comes, and none does here, so the doctor runs
  // in a thread of its own that can be given a time limit.
  std::future<std::string> out = std::async(std::launch::async, [&] { return Run(false, status); });
  if (out.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the doctor waits on a FIFO";
    // Leaving the test normally would hang as well, because the destructor of a future from
    // std::async waits for its thread. _Exit runs no destructors, and its status of 1 still
    // reports the failure.
    std::_Exit(1);
  }
  std::string text = out.get();
  // Without a readable uevent the panel's IDs are unknown, so its node is not recognised as one of
  // the family, although it is still there.
  EXPECT_NE(text.find("skip node: no hidraw node of the panel family"), std::string::npos) << text;
}

TEST_F(DoctorTree, TheJsonReportHoldsTheSameChecksInOrder) {
  CloseNode();
  int status = 0;
  nlohmann::json report = nlohmann::json::parse(Run(true, status));
  EXPECT_EQ(status, tools::kExitFailure);
  EXPECT_EQ(report["drivable"], false);
  std::vector<std::string> names, statuses;
  for (const auto& check : report["checks"]) {
    names.push_back(check["check"]);
    statuses.push_back(check["status"]);
  }
  // The order is part of what is tested, and the indexes below rely on it: 0 is the library, 3 is
  // the node.
  EXPECT_EQ(names, (std::vector<std::string>{"library", "interfaces", "family", "node", "kernel",
                                             "panel", "ffmpeg"}));
  EXPECT_EQ(statuses[3], "FAIL");
  EXPECT_EQ(report["checks"][3]["message"],
            Node() + " (7E1A:3C52): this user may not open it for reading and writing");
  // A failed check carries its advice as a string; one that passed has null there, so the key
  // exists in both cases.
  EXPECT_TRUE(report["checks"][3]["fix"].is_string());
  EXPECT_TRUE(report["checks"][0]["fix"].is_null());
}

TEST_F(DoctorTree, ALibraryThatDoesNotLoadAndNoFfmpeg) {
  // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
  std::string path = std::getenv("PATH");
  // The tree's root holds no ffmpeg, so the outcome does not depend on what the machine has
  // installed.
  setenv("PATH", tree.Root().c_str(), 1);
  int status = 0;
  std::string out = Run(false, status, nullptr);
  // Restored before the checks, since the tests that follow run in the same process.
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(status, tools::kExitFailure);
  // The whole output is compared, which also shows that without a library only the library and
  // ffmpeg checks are printed.
  EXPECT_EQ(out,
            "FAIL library: cannot load the library libklav.so.1: no such file\n"
            "     to do: install klav (cmake --install), run the klavctl beside the library, or "
            "name the library with --library PATH\n"
            "warn ffmpeg: not on PATH: pictures work, clips do not\n"
            "     to do: install ffmpeg (on Debian: apt install ffmpeg)\n"
            "the panel cannot be driven yet\n");
}

TEST_F(DoctorTree, AnFfmpegWithoutItsFfprobe) {
  std::filesystem::path bin = tree.Root() / "bin";
  std::filesystem::create_directories(bin);
  // An empty script is enough to stand for ffmpeg, but it needs the execute permission set below
  // to count as a program.
  std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n";
  std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
  std::string path = std::getenv("PATH");
  // PATH holds this folder alone, so an ffprobe installed on the machine cannot be found.
  setenv("PATH", bin.c_str(), 1);
  int status = 0;
  std::string out = Run(false, status);
  setenv("PATH", path.c_str(), 1);
  EXPECT_NE(out.find("warn ffmpeg: " + (bin / "ffmpeg").string() +
                     ", but no ffprobe beside it or on PATH: pictures work, clips do not\n"),
            std::string::npos)
      << out;
}

}  // namespace

// The groups are given up first and the user last, since a process that is no longer root may not
// change its groups. Real, effective and saved IDs are all set, so there is no way back to root.
// The fixtures are built only in RUN_ALL_TESTS, after the switch, so their files belong to the new
// user.
int main(int argc, char** argv) {
  // Root opens a file whatever its mode: the closed node shows only to an ordinary user.
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                         setresuid(kNobody, kNobody, kNobody) != 0)) {
    std::perror("doctor test: cannot become an ordinary user");
    return 1;
  }
  // Confirms the switch: as root the closed node would open, and the tests would fail for the
  // wrong reason.
  if (geteuid() == 0) return 1;
  // A change of user makes the process undumpable, which would keep LeakSanitizer out.
  prctl(PR_SET_DUMPABLE, 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
