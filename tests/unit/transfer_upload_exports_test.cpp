// The picture and video upload exports: the device file name for a rotation, the content stored
// under it, and the pause after the transfer whatever its outcome.
#include "klav.h"
#include "transfer_fixture.h"

namespace transfer_test {
namespace {

struct ExportCase {
  const char* name;
  const char* upright;   // device file name for 0 and 180 degrees and any other value
  const char* sideways;  // for 90 and 270 degrees
  bool fromPath;
  std::uint32_t pauseMs;
  int (*upload)(const Bytes& content, const std::string& path, int rotation);
};

const ExportCase kExports[] = {
    {"Image", "M7-S0-O-R0.png", "M7-S0-O-R1.png", false, 50,
     [](const Bytes& content, const std::string&, int rotation) {
       return UploadImage_Dynamic(content.data(), static_cast<std::uint32_t>(content.size()),
                                  rotation);
     }},
    {"Video", "M7-S0-V-R0.mp4", "M7-S0-V-R1.mp4", false, 80,
     [](const Bytes& content, const std::string&, int rotation) {
       return UploadVideo_Dynamic(content.data(), static_cast<std::uint32_t>(content.size()),
                                  rotation);
     }},
    {"ImageFromPath", "M7-S0-O-R0.png", "M7-S0-O-R1.png", true, 50,
     [](const Bytes&, const std::string& path, int rotation) {
       return UploadImage_Dynamic_byString(path, rotation);
     }},
    {"VideoFromPath", "M7-S0-V-R0.mp4", "M7-S0-V-R1.mp4", true, 50,
     [](const Bytes&, const std::string& path, int rotation) {
       return UploadVideo_Dynamic_byString(path, rotation);
     }},
};

struct RotationCase {
  const char* name;
  int degrees;
  bool sideways;
};

const RotationCase kRotations[] = {
    {"0", 0, false},   {"90", 90, true},    {"180", 180, false},     {"270", 270, true},
    {"45", 45, false}, {"360", 360, false}, {"Minus90", -90, false},
};

template <typename Param>
class ExportTest : public TransferTest, public ::testing::WithParamInterface<Param> {
 protected:
  // Runs the export on `content`, from a file of the scratch directory for the path forms.
  int Upload(const ExportCase& e, const Bytes& content, int rotation) {
    std::string path = e.fromPath ? MakeFile("Upload.Bin", content) : std::string();
    return e.upload(content, path, rotation);
  }
};

using UploadExports = ExportTest<std::tuple<ExportCase, RotationCase>>;

TEST_P(UploadExports, StoresTheContentUnderTheNameForTheRotationThenPauses) {
  const auto& [e, r] = this->GetParam();
  const char* name = r.sideways ? e.sideways : e.upright;
  Bytes content = Pattern(2500, static_cast<std::uint8_t>(r.degrees));

  EXPECT_EQ(Upload(e, content, r.degrees), 1);

  EXPECT_EQ(OutputReports().at(0), HeaderReport(2500, name));
  std::vector<std::string> trace = CleanTrace(3);
  trace.push_back("sleep " + std::to_string(e.pauseMs));
  EXPECT_EQ(WireTrace(), trace);
  ASSERT_EQ(panel_->storage.size(), 1u);
  ASSERT_EQ(panel_->storage.count(name), 1u);
  EXPECT_EQ(panel_->storage.at(name), content);
}

INSTANTIATE_TEST_SUITE_P(Transfer, UploadExports,
                         ::testing::Combine(::testing::ValuesIn(kExports),
                                            ::testing::ValuesIn(kRotations)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

using FailedUploads = ExportTest<ExportCase>;

// The pause follows a failed transfer too; a path that cannot be read sends nothing, so only
// the export's own pause is left.
TEST_P(FailedUploads, StillPause) {
  const ExportCase& e = GetParam();
  Bytes content = Pattern(2500);

  panel_->failDataReportAt = 2;
  EXPECT_EQ(Upload(e, content, 0), 0);
  EXPECT_EQ(Sleeps(), (std::vector<std::uint32_t>{1, 1, e.pauseMs}));

  CloseDevice_K915();
  sim::ClearLog();
  EXPECT_EQ(Upload(e, content, 0), 0);
  EXPECT_TRUE(NothingOnTheWire());
  EXPECT_EQ(Sleeps(), (std::vector<std::uint32_t>{1, e.pauseMs}));

  if (e.fromPath) {
    sim::ClearLog();
    EXPECT_EQ(e.upload(content, (dir_ / "missing.png").string(), 0), 0);
    EXPECT_EQ(Sleeps(), std::vector<std::uint32_t>{e.pauseMs});
  }
  EXPECT_TRUE(panel_->storage.empty());
}

INSTANTIATE_TEST_SUITE_P(Transfer, FailedUploads, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace transfer_test
