// The PNG encoder's two modes on each picture named: decoded as klavctl upload decodes it, then
// encoded `runs` times in each mode, one after the other. Prints one line a picture, "NAME
// SMALLEST_BYTES SMALLEST_CPU_MS FAST_BYTES FAST_CPU_MS" (CPU time of this thread, median of the
// runs), and writes the smallest mode's PNG into OUTDIR for the peers to take the same pixels.
//   klav_encode_corpus RUNS OUTDIR PICTURE...
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "media/input_file.h"
#include "media/picture_prep.h"
#include "panel/wire.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: klav_encode_corpus RUNS OUTDIR PICTURE...\n");
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  std::string outdir = argv[2];
  for (int i = 3; i < argc; ++i) {
    std::vector<std::uint8_t> file;
    std::string error;
    media::Picture picture;
    if (!media::ReadFileStart(argv[i], 1u << 30, file, error) ||
        !media::PreparePicture(file,
                               {panel::kScreenWidth, panel::kScreenHeight, media::Fit::Cover, {}},
                               picture, error)) {
      std::fprintf(stderr, "%s %s\n", argv[i], error.c_str());
      return 1;
    }
    std::vector<std::uint8_t> png[2];
    std::vector<double> ms[2];
    for (int run = 0; run < runs; ++run)
      for (int mode = 0; mode < 2; ++mode) {
        double start = ThreadCpuMs();
        png[mode] =
            media::EncodePng(picture, mode ? media::PngMode::Fast : media::PngMode::Smallest);
        ms[mode].push_back(ThreadCpuMs() - start);
      }
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::FILE* out = std::fopen((outdir + "/" + name).c_str(), "wb");
    bool written = out && std::fwrite(png[0].data(), 1, png[0].size(), out) == png[0].size();
    if (out) std::fclose(out);
    if (!written) return 1;
    std::printf("%s %zu %.1f %zu %.2f\n", name.c_str(), png[0].size(), Median(ms[0]), png[1].size(),
                Median(ms[1]));
  }
  return 0;
}
