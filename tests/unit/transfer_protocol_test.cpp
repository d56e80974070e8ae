// The upload sequence on the wire: file header, transfer start, data reports, transfer end, and
// what the simulated panel stores from it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>

#include "klav.h"
#include "transfer/file_upload.h"
#include "transfer_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace transfer_test {
namespace {

using sim::Op;

constexpr char kName[] = "M7-S0-O-R0.png";

// ---- Sizes ------------------------------------------------------------------------------------

struct SizeCase {
  const char* name;
  std::uint32_t size;
  std::size_t reports;
  std::size_t lastFill;  // file bytes in the last data report
};

class TransferSizes : public TransferTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TransferSizes, ReportsCarryTheFileInOrderAndThePanelStoresIt) {
  const SizeCase& c = GetParam();
  Bytes file = Pattern(c.size, 7);

  EXPECT_EQ(transfer::StreamFile(panel::gPanelState, kName, file.data(), c.size), 1);

  std::vector<Bytes> commands = OutputReports();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0], HeaderReport(c.size, kName));
  EXPECT_EQ(commands[1], CommandReport(kTransferStart, c.size, {}));
  EXPECT_EQ(commands[2], CommandReport(kTransferEnd, 0, {}));

  std::vector<sim::Call> writes = sim::Calls(Op::WriteFile);
  ASSERT_EQ(writes.size(), c.reports);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const sim::Call& w = writes[i];
    SCOPED_TRACE("data report " + std::to_string(i));
    ASSERT_EQ(w.a, kDataReportBytes);
    ASSERT_EQ(w.data.size(), kDataReportBytes);
    EXPECT_EQ(w.b, 0u) << "synchronous write";
    EXPECT_EQ(w.data[0], 0x02);
    std::size_t fill = i + 1 == writes.size() ? c.lastFill : kDataPerReport;
    std::span<const std::uint8_t> carried(w.data.data() + 1, fill);
    std::span<const std::uint8_t> expected(file.data() + i * kDataPerReport, fill);
    EXPECT_TRUE(std::equal(carried.begin(), carried.end(), expected.begin()));
    EXPECT_TRUE(std::all_of(w.data.begin() + 1 + fill, w.data.end(), [](auto b) { return b == 0; }))
        << "the rest of the report is zero";
  }
  EXPECT_EQ(WireTrace(), CleanTrace(c.reports));

  ASSERT_EQ(panel_->storage.count(kName), 1u);
  EXPECT_TRUE(panel_->storage.at(kName) == file);
  EXPECT_EQ(panel_->brokenTransfers, 0u);
}

// 0x312345 bytes: three distinct non-zero bytes show the order of the size fields.
INSTANTIATE_TEST_SUITE_P(Transfer, TransferSizes,
                         ::testing::Values(SizeCase{"Empty", 0, 0, 0}, SizeCase{"One", 1, 1, 1},
                                           SizeCase{"OneFullReport", 1023, 1, 1023},
                                           SizeCase{"OneByteOver", 1024, 2, 1},
                                           SizeCase{"TwoFullReports", 2046, 2, 1023},
                                           SizeCase{"ThreeMiB", 0x312345, 3148, 912}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Device file names ------------------------------------------------------------------------

struct NameCase {
  const char* label;
  std::string name;
};

class TransferNames : public TransferTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TransferNames, NameTravelsByteForByteBehindTheSize) {
  const std::string& name = GetParam().name;
  Bytes file = Pattern(5);

  EXPECT_EQ(transfer::StreamFile(panel::gPanelState, name, file.data(), 5), 1);

  std::vector<Bytes> commands = OutputReports();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0], HeaderReport(5, name));
  ASSERT_EQ(panel_->storage.count(name), 1u);
  EXPECT_EQ(panel_->storage.at(name), file);
}

INSTANTIATE_TEST_SUITE_P(Transfer, TransferNames,
                         ::testing::Values(NameCase{"Empty", ""},
                                           NameCase{"Fourteen", "Mixed-Case\xC3\xA9Mp"},
                                           NameCase{"ThirtyTwo", std::string(31, 'n') + "Z"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TransferTest, NameOverThirtyTwoBytesPutsNothingOnTheWire) {
  Bytes file = Pattern(5);
  EXPECT_EQ(transfer::StreamFile(panel::gPanelState, std::string(33, 'n'), file.data(), 5), 0);
  EXPECT_TRUE(NothingOnTheWire());
  EXPECT_EQ(Sleeps(), std::vector<std::uint32_t>{1});
}

// ---- Failures ---------------------------------------------------------------------------------

// A panel whose driver refuses every output report of one command.
class RefusingPanel : public sim::PanelDevice {
 public:
  explicit RefusingPanel(std::uint8_t command) : command_(command) {}
  bool SetOutputReport(std::span<const std::uint8_t> report) override {
    if (report.size() > kCommandNumberByte && report[kCommandNumberByte] == command_) return false;
    return PanelDevice::SetOutputReport(report);
  }

 private:
  std::uint8_t command_;
};

// Eleven attempts of a refused command, with the transport's ten waits between them.
std::vector<std::string> Refused(const std::string& number) {
  std::vector<std::string> trace;
  for (int attempt = 0; attempt < 11; ++attempt) {
    if (attempt > 0) trace.push_back("sleep 1");
    trace.push_back(number + "!");
  }
  return trace;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct FailureCase {
  const char* name;
  std::uint8_t refused;     // command the panel refuses, 0 for none
  unsigned failDataReport;  // data report whose write fails, from 1; 0 for none
  std::uint32_t size;
  int result;
  std::vector<std::string> trace;
  unsigned broken;  // transfers the panel saw end broken
  // The platform's answer to the first data report write in place of its own; 0 for none.
  std::int64_t firstWriteAnswer = 0;
};

class TransferFailures : public TransferTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransferFailures, SequenceIsCutShortAndNothingIsStored) {
  const FailureCase& c = GetParam();
  if (c.refused != 0) OpenPanel(std::make_shared<RefusingPanel>(c.refused));
  panel_->failDataReportAt = c.failDataReport;
  if (c.firstWriteAnswer != 0) sim::AnswerNext(Op::WriteFile, c.firstWriteAnswer);
  Bytes file = Pattern(c.size, 3);

  EXPECT_EQ(transfer::StreamFile(panel::gPanelState, kName, file.data(), c.size), c.result);

  EXPECT_EQ(WireTrace(), c.trace);
  EXPECT_TRUE(panel_->storage.empty());
  EXPECT_EQ(panel_->brokenTransfers, c.broken);
}

// 3000 bytes travel in three data reports.
INSTANTIATE_TEST_SUITE_P(
    Transfer, TransferFailures,
    ::testing::Values(
        FailureCase{"HeaderRefused", 0x20, 0, 3000, 0, Join({Refused("command 20"), {"sleep 1"}}),
                    0},
        // The loop tests the result after each write, so one report still goes out.
        FailureCase{"StartRefused", 0x22, 0, 3000, 0,
                    Join({{"command 20", "sleep 1"},
                          Refused("command 22"),
                          {"data", "command 26", "sleep 1"}}),
                    1},
        FailureCase{
            "StartRefusedOnEmptyFile", 0x22, 0, 0, 0,
            Join({{"command 20", "sleep 1"}, Refused("command 22"), {"command 26", "sleep 1"}}), 1},
        FailureCase{"FirstDataReportFails",
                    0,
                    1,
                    3000,
                    0,
                    {"command 20", "sleep 1", "command 22", "data!", "command 26", "sleep 1"},
                    1},
        FailureCase{
            "SecondDataReportFails",
            0,
            2,
            3000,
            0,
            {"command 20", "sleep 1", "command 22", "data", "data!", "command 26", "sleep 1"},
            1},
        FailureCase{"LastDataReportFails",
                    0,
                    3,
                    3000,
                    0,
                    {"command 20", "sleep 1", "command 22", "data", "data", "data!", "command 26",
                     "sleep 1"},
                    1},
        // The panel stores nothing without the end, so the transfer has not succeeded.
        FailureCase{"EndRefused", 0x26, 0, 3000, 0,
                    Join({{"command 20", "sleep 1", "command 22", "data", "data", "data"},
                          Refused("command 26"),
                          {"sleep 1"}}),
                    0},
        FailureCase{"EndRefusedAfterAFailedReport", 0x26, 1, 3000, 0,
                    Join({{"command 20", "sleep 1", "command 22", "data!"},
                          Refused("command 26"),
                          {"sleep 1"}}),
                    0},
        FailureCase{
            "EndRefusedOnEmptyFile", 0x26, 0, 0, 0,
            Join({{"command 20", "sleep 1", "command 22"}, Refused("command 26"), {"sleep 1"}}), 0},
        // A write counts only on an answer of exactly 1, as every other answer of the link.
        FailureCase{"DataReportAnswersTwo",
                    0,
                    0,
                    3000,
                    0,
                    {"command 20", "sleep 1", "command 22", "data!", "command 26", "sleep 1"},
                    1,
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

// A data report that fails ends the transfer after the first report, so a buffer of one report
// stands for a file of 0x04030201 bytes; reading past it would show under the sanitizer.
TEST_F(TransferTest, SizeTravelsLeastSignificantByteFirst) {
  panel_->failDataReportAt = 1;
  Bytes first = Pattern(kDataPerReport);

  EXPECT_EQ(transfer::StreamFile(panel::gPanelState, kName, first.data(), 0x04030201), 0);

  std::vector<Bytes> commands = OutputReports();
  ASSERT_EQ(commands.size(), 3u);
  auto field = [](const Bytes& report, std::size_t offset) {
    return Bytes(report.begin() + offset, report.begin() + offset + 4);
  };
  EXPECT_EQ(field(commands[0], kPayloadByte), (Bytes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(field(commands[1], kLengthFieldByte), (Bytes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(sim::Calls(Op::WriteFile).size(), 1u);
}

TEST_F(TransferTest, NoPanelOpenPutsNothingOnTheWireButStillPauses) {
  CloseDevice_K915();
  sim::ClearLog();
  Bytes file = Pattern(3000);

  EXPECT_EQ(transfer::StreamFile(panel::gPanelState, kName, file.data(), 3000), 0);
  EXPECT_EQ(UpdateFile(MakeFile("clip.bin", file), kName), 0);

  EXPECT_TRUE(NothingOnTheWire());
  EXPECT_EQ(Sleeps(), (std::vector<std::uint32_t>{1, 1}));
}

// ---- Reading files ----------------------------------------------------------------------------

constexpr std::uint32_t kUntouched = 0xA5A5A5A5;

TEST_F(TransferTest, GetFileBufferHoldsExactlyTheFilesBytes) {
  // Bytes a text-mode read would translate or stop at.
  Bytes awkward = {'\r', '\n', 0x1A, 0x00, '\n', 0xFF, '\r'};
  for (const Bytes& bytes : {Bytes{}, Bytes{0x42}, awkward, Pattern(70000, 9)}) {
    SCOPED_TRACE("size " + std::to_string(bytes.size()));
    std::uint32_t size = kUntouched;
    std::uint8_t* buffer = GetFileBuffer(MakeFile("file.bin", bytes), &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer));
    delete[] buffer;
  }
}

// Another program may be writing the file while it is read.
TEST_F(TransferTest, FileOpenForWritingElsewhereIsStillRead) {
  std::filesystem::path path = dir_ / "live.png";
  std::ofstream writer(path, std::ios::binary);
  writer << "frame";
  writer.flush();

  std::uint32_t size = 0;
  std::uint8_t* buffer = GetFileBuffer(path.string(), &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::string(buffer, buffer + size), "frame");
  delete[] buffer;
}

TEST_F(TransferTest, UpdateFileStoresTheFileUnderTheGivenName) {
  Bytes file = Pattern(5000, 1);
  EXPECT_EQ(UpdateFile(MakeFile("any.name", file), "Slide 3.PNG"), 1);
  EXPECT_EQ(OutputReports().at(0), HeaderReport(5000, "Slide 3.PNG"));
  EXPECT_EQ(WireTrace(), CleanTrace(5));
  ASSERT_EQ(panel_->storage.count("Slide 3.PNG"), 1u);
  EXPECT_EQ(panel_->storage.at("Slide 3.PNG"), file);
}

TEST_F(TransferTest, UpdateFileWithANameOverThirtyTwoBytesSendsNothing) {
  EXPECT_EQ(UpdateFile(MakeFile("a.bin", Pattern(10)), std::string(33, 'n')), 0);
  EXPECT_TRUE(NothingOnTheWire());
}

// A file of `size` bytes that takes no disk space, or a reason why there is none.
std::string SparseFile(const std::filesystem::path& path, std::uintmax_t size, std::string& skip) {
  std::ofstream(path).put('x');
  std::error_code error;
  std::filesystem::resize_file(path, size, error);
  if (error) skip = "no sparse file of " + std::to_string(size) + " bytes: " + error.message();
  return path.string();
}

// A path the library cannot take a whole file from: the case prepares it in `dir`, or answers
// why it cannot run here.
struct UnreadableCase {
  const char* name;
  std::string (*prepare)(const std::filesystem::path& dir, std::string& skip);
};

class UnreadableFiles : public TransferTest,
                        public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFiles, NoBufferNoSizeAndNothingSent) {
  std::string skip;
  std::string path = GetParam().prepare(dir_, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;

  std::uint32_t size = kUntouched;
  std::uint8_t* buffer = GetFileBuffer(path, &size);
  EXPECT_EQ(buffer, nullptr);
  delete[] buffer;
  EXPECT_EQ(size, kUntouched);

  EXPECT_EQ(UpdateFile(path, kName), 0);
  EXPECT_TRUE(NothingOnTheWire());
  EXPECT_TRUE(Sleeps().empty());
  EXPECT_EQ(UploadVideo_Dynamic_byString(path, 90), 0);
  EXPECT_TRUE(NothingOnTheWire());
}

// Only a regular file is read: a device hands out endless or no bytes, a FIFO holds its reader
// until a writer comes, so neither may reach the panel, and a FIFO's open must not wait.
std::string OnLinuxOnly(const char* path, [[maybe_unused]] std::string& skip) {
#ifdef _WIN32
  skip = "a Linux device file";
#endif
  return path;
}
std::string OnWindowsOnly(const char* path, [[maybe_unused]] std::string& skip) {
#ifndef _WIN32
  skip = "a Windows device name";
#endif
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Transfer, UnreadableFiles,
    ::testing::Values(UnreadableCase{"Missing",
                                     [](const std::filesystem::path& dir, std::string&) {
                                       return (dir / "missing.png").string();
                                     }},
                      UnreadableCase{"Directory",
                                     [](const std::filesystem::path& dir, std::string&) {
                                       std::filesystem::create_directory(dir / "folder");
                                       return (dir / "folder").string();
                                     }},
                      UnreadableCase{"NoReadPermission",
                                     [](const std::filesystem::path& dir, std::string& skip) {
#ifdef _WIN32
                                       skip = "permission bits do not deny reading on Windows";
#else
                                       if (geteuid() == 0)
                                         skip = "root reads a file whatever its permissions";
#endif
                                       if (!skip.empty()) return std::string();
                                       auto path = dir / "locked.png";
                                       std::ofstream(path) << "locked";
                                       std::filesystem::permissions(path,
                                                                    std::filesystem::perms::none);
                                       return path.string();
                                     }},
                      // A size that does not fit the 32-bit size fields must not be cut to them: 4
                      // GiB would become an empty file.
                      UnreadableCase{"FourGiB",
                                     [](const std::filesystem::path& dir, std::string& skip) {
                                       return SparseFile(dir / "huge.mp4", std::uintmax_t{1} << 32,
                                                         skip);
                                     }},
                      // The largest size the fields carry, which a 32-bit process cannot allocate.
                      UnreadableCase{
                          "CannotBeAllocated",
                          [](const std::filesystem::path& dir, std::string& skip) {
                            if (sizeof(void*) > 4) {
                              skip = "a 64-bit process can allocate 4 GiB, and reading it is slow";
                              return std::string();
                            }
                            return SparseFile(dir / "huge.mp4", 0xFFFFFFFF, skip);
                          }},
                      UnreadableCase{"ZeroDevice",
                                     [](const std::filesystem::path&, std::string& skip) {
                                       return OnLinuxOnly("/dev/zero", skip);
                                     }},
                      UnreadableCase{"RandomDevice",
                                     [](const std::filesystem::path&, std::string& skip) {
                                       return OnLinuxOnly("/dev/urandom", skip);
                                     }},
                      UnreadableCase{"LinkToZeroDevice",
                                     [](const std::filesystem::path& dir, std::string& skip) {
                                       std::string path =
                                           OnLinuxOnly((dir / "zero.png").string().c_str(), skip);
                                       if (skip.empty())
                                         std::filesystem::create_symlink("/dev/zero", path);
                                       return path;
                                     }},
                      UnreadableCase{"FifoWithoutWriter",
                                     [](const std::filesystem::path& dir, std::string& skip) {
                                       std::string path =
                                           OnLinuxOnly((dir / "fifo.png").string().c_str(), skip);
#ifndef _WIN32
                                       if (mkfifo(path.c_str(), 0600) != 0) skip = "no FIFO here";
#endif
                                       return path;
                                     }},
                      UnreadableCase{"NulDevice",
                                     [](const std::filesystem::path&, std::string& skip) {
                                       return OnWindowsOnly("NUL", skip);
                                     }},
                      UnreadableCase{"ConsoleDevice",
                                     [](const std::filesystem::path&, std::string& skip) {
                                       return OnWindowsOnly("CON", skip);
                                     }},
                      UnreadableCase{"NulDeviceWithExtension",
                                     [](const std::filesystem::path& dir, std::string& skip) {
                                       return OnWindowsOnly((dir / "nul.png").string().c_str(),
                                                            skip);
                                     }},
                      // The kernel's status files cannot seek to their end.
                      UnreadableCase{
                          "SizeUnknown",
                          [](const std::filesystem::path&, [[maybe_unused]] std::string& skip) {
#ifdef _WIN32
                            skip = "needs a file that cannot seek to its end";
#endif
                            return std::string("/proc/self/status");
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A file that holds more than the size taken when it was opened is read only up to that size,
// and that size is what is sent: the kernel reports size 0 for a process's command line.
TEST_F(TransferTest, ContentBeyondTheSizeTakenIsNotRead) {
  std::uint32_t size = kUntouched;
  std::uint8_t* buffer = GetFileBuffer("/proc/self/cmdline", &size);
  EXPECT_NE(buffer, nullptr);
  EXPECT_EQ(size, 0u);
  delete[] buffer;

  EXPECT_EQ(UpdateFile("/proc/self/cmdline", kName), 1);
  EXPECT_EQ(OutputReports().at(0), HeaderReport(0, kName));
  EXPECT_EQ(WireTrace(), CleanTrace(0));
  ASSERT_EQ(panel_->storage.count(kName), 1u);
  EXPECT_TRUE(panel_->storage.at(kName).empty());
}

// Natively a path is a plain byte string: no case change, no decoding.
TEST_F(TransferTest, PathIsOpenedByteForByte) {
  std::string upper = (dir_ / "Clip-\xFF.MP4").string();
  std::string lower = (dir_ / "clip-\xFF.mp4").string();
  Bytes wanted = Pattern(40, 1);
  std::ofstream(upper, std::ios::binary).write(reinterpret_cast<const char*>(wanted.data()), 40);
  std::ofstream(lower, std::ios::binary) << "other";

  std::uint32_t size = 0;
  std::uint8_t* buffer = GetFileBuffer(upper, &size);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(Bytes(buffer, buffer + size), wanted);
  delete[] buffer;
}
#endif

}  // namespace
}  // namespace transfer_test
