// The device-path tests: an arbitrary path and four numbers, tested directly and through the
// exports that walk a bus holding that one path.
#include <string>

#include "fuzz_input.h"
#include "hid/device_path.h"
#include "klav.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint32_t vendor = in.U32(), product = in.U32();
  const std::uint32_t interfaceNumber = in.U32(), collection = in.U32();
  std::u16string path;
  while (in.Left() > 0) path.push_back(static_cast<char16_t>(in.U8() | in.U8() << 8));

  const auto v = hid::Low16(vendor), p = hid::Low16(product);
  const auto i = hid::Low16(interfaceNumber), c = hid::Low16(collection);
  hid::DevicePathMatches(path, v, p, i, c);
  hid::DevicePathLooselyMatches(path, v, p, i, c);
  hid::DevicePathHasIds(path, v, p);

  // The platform hands out a path up to its terminator; the device reports the asked IDs, so
  // whether the walks accept it rests on the path alone.
  std::u16string platformPath = path.substr(0, path.find(u'\0'));
  const bool strict = hid::DevicePathMatches(platformPath, v, p, i, c);
  const bool loose = hid::DevicePathLooselyMatches(platformPath, v, p, i, c);

  sim::Reset();
  sim::SetLogging(false);
  sim::Interface interface;
  interface.path = platformPath;
  interface.vendorId = v;
  interface.productId = p;
  interface.device = std::make_shared<sim::HidDevice>();
  sim::Attach(std::move(interface));

  fuzz::Require(IsDeviceConnect_Number(vendor, product, interfaceNumber, collection) == strict,
                "the count is the number of paths passing the strict test");
  fuzz::Require(IsDeviceConnect(vendor, product, interfaceNumber, collection) == loose,
                "presence follows the loose test");
  void* device = openMyDevice_Read(vendor, product, interfaceNumber, collection, 1);
  fuzz::Require((device != nullptr) == strict, "the opening walk returns what passes");
  if (device) CloseDevice(device);
  fuzz::Require(sim::OpenFiles().empty() && sim::OpenLists() == 0, "nothing left open");
  return 0;
}
