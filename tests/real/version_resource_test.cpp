// The version resource of each shipped binary, read through the system's version API as a
// file's properties show it: the header's version number, the product name and a description.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "klav.h"

namespace {

// Loads one binary's version block into a byte vector and looks up fields inside it; every failure
// to load leaves the vector empty. Fixed returns a pointer into that vector, so the VersionInfo
// must outlive it, while Text hands back a copy. The parameterised test runs once for each file
// name and holds the fields to the KLAV_VERSION macros.
struct VersionInfo {
  std::vector<unsigned char> block;

  explicit VersionInfo(const wchar_t* file) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) return;
    block.resize(size);
    if (!GetFileVersionInfoW(file, 0, size, block.data())) block.clear();
  }

  const VS_FIXEDFILEINFO* Fixed() {
    void* value = nullptr;
    UINT length = 0;
    if (block.empty() || !VerQueryValueW(block.data(), L"\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  std::wstring Text(const wchar_t* name) {
    // Strings are filed under language and code page in hex, here 0409 (US English) and 04B0
    // (Unicode); a resource using another pair would give empty text.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (block.empty() || !VerQueryValueW(block.data(), key.c_str(), &value, &length)) return {};
    return static_cast<const wchar_t*>(value);
  }
};

// Each char becomes one wchar_t without decoding, so the text must be plain ASCII.
std::wstring Widen(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

class VersionResource : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(VersionResource, ShowsTheHeadersVersionAndTheProduct) {
  VersionInfo info(GetParam());
  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr) << "no version resource";
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first: version 2.5 gives 0x00020005. Below, the patch is the high
  // word and the fourth number stays 0.
  const DWORD high = MAKELONG(KLAV_VERSION_MINOR, KLAV_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, KLAV_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(info.Text(L"FileVersion"), Widen(KLAV_VERSION_STRING));
  EXPECT_EQ(info.Text(L"ProductVersion"), Widen(KLAV_VERSION_STRING));
  EXPECT_EQ(info.Text(L"ProductName"), L"klav");
  EXPECT_EQ(info.Text(L"OriginalFilename"), GetParam());
  EXPECT_FALSE(info.Text(L"FileDescription").empty());
}

INSTANTIATE_TEST_SUITE_P(ShippedBinaries, VersionResource,
                         ::testing::Values(L"klav.dll", L"klav_sim.dll", L"klav_media.dll",
                                           L"klavctl.exe"));

}  // namespace
