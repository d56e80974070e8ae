// NVIDIA's cards through the driver's management library (NVML), opened at the first sample
// that asks for a GPU figure; a machine without the library or a card gives no cards.
#pragma once

#include <memory>
#include <vector>

#include "show/values/gpu_figures.h"

namespace show {

class Nvml {
 public:
  Nvml();
  ~Nvml();
  Nvml(const Nvml&) = delete;
  Nvml& operator=(const Nvml&) = delete;

  // Each card's figures; a figure the card answers "not supported" for has no name.
  std::vector<GpuFigures> Read();

 private:
  struct Library;
  std::unique_ptr<Library> library_;
  bool tried_ = false;
};

}  // namespace show
