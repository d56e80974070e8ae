// Byte rates of the disks, from the kernel's running counters.
#include <algorithm>
#include <array>

#include "show/values/bounded_file.h"
#include "show/values/linux_sources.h"
#include "show/values/name_part.h"
#include "show/values/text_scan.h"

namespace show {

namespace {

// /proc/diskstats: major, minor, name, then sectors read in the sixth column and written in
// the tenth; a sector there is always 512 bytes, whatever the disk's own sector size.
constexpr std::size_t kDiskNameColumn = 2;
constexpr std::size_t kSectorsReadColumn = 5;
constexpr std::size_t kSectorsWrittenColumn = 9;
constexpr std::uint64_t kStatSectorBytes = 512;
// Disks in memory and loop-back disks, one per mounted image, are not disks a person watches.
constexpr std::array<std::string_view, 3> kSkippedDisks = {"loop", "ram", "zram"};

void AddRate(Values& values, CounterRates& rates, const std::string& name,
             std::optional<std::uint64_t> counter) {
  values[name] = Number(counter ? rates.Rate(name, *counter) : std::nullopt, kUnitBytesPerSecond);
}

// A whole disk has its own folder in /sys/block; a partition lives inside its disk's.
bool IsWholeDisk(const std::filesystem::path& root, std::string_view name) {
  for (std::string_view skipped : kSkippedDisks) {
    if (name.starts_with(skipped)) return false;
  }
  std::string folder(name);
  std::replace(folder.begin(), folder.end(), '/', '!');  // sysfs writes "cciss/c0d0" so
  std::error_code error;
  return std::filesystem::is_directory(UnderRoot(root, "/sys/block") / folder, error);
}

std::optional<std::uint64_t> SectorBytes(std::string_view word) {
  const std::optional<std::uint64_t> sectors = ParseUnsigned(word);
  if (!sectors) return std::nullopt;
  return *sectors * kStatSectorBytes;
}

}  // namespace

void AddDisks(const std::filesystem::path& root, CounterRates& rates, Values& values) {
  const std::optional<FileText> file =
      ReadBoundedFile(UnderRoot(root, "/proc/diskstats"), kTableLimit);
  if (!file) return;
  for (std::string_view line : Lines(file->text, file->whole)) {
    const std::vector<std::string_view> words = Words(line);
    if (words.size() <= kSectorsWrittenColumn) continue;
    const std::string_view name = words[kDiskNameColumn];
    if (!IsWholeDisk(root, name)) continue;
    const std::string prefix = "disk." + NamePart(name, true);
    AddRate(values, rates, prefix + ".read", SectorBytes(words[kSectorsReadColumn]));
    AddRate(values, rates, prefix + ".write", SectorBytes(words[kSectorsWrittenColumn]));
  }
}

}  // namespace show
