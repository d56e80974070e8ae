/*
 * Makes a virtual HID device through /dev/uhid and answers the kernel on its behalf. The
 * constructor registers the device and then starts a thread, which reads the kernel's events,
 * passes reports to the simulated device under the shared mutex and writes back a reply where the
 * kernel waits for one. Input reports go the other way, written from the caller's thread to the
 * same descriptor. The destructor must end the thread before it destroys the device and closes
 * that descriptor.
 */
#include "tests/vm/uhid_device.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vm {

namespace {

constexpr std::uint16_t kBusUsb = 0x03;
// Bounds how long an idle loop takes to notice stopping_, and with it the destructor's join.
constexpr int kLoopPollMs = 50;
constexpr int kLoopPriority = 10;
constexpr auto kNodeWait = std::chrono::seconds(10);

// Cuts the text to N - 1 bytes so that a zero always ends it: a 64-byte field takes at most 63
// bytes.
template <std::size_t N>
void CopyText(std::uint8_t (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

UhidDevice::UhidDevice(const UhidIdentity& identity, std::shared_ptr<sim::Device> device)
    : DeviceEnd(std::move(device)), identity_(identity) {
  fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return;
  uhid_event event{};
  event.type = UHID_CREATE2;
  auto& create = event.u.create2;
  CopyText(create.name, identity_.name);
  CopyText(create.phys, "klav-vm");
  CopyText(create.uniq, identity_.uniq);
  create.rd_size = static_cast<std::uint16_t>(identity_.descriptor.size());
  create.bus = kBusUsb;
  create.vendor = identity_.vendorId;
  create.product = identity_.productId;
  std::memcpy(create.rd_data, identity_.descriptor.data(), identity_.descriptor.size());
  // Resetting fd_ makes Valid() false and keeps the destructor from joining a thread that was
  // never started.
  if (!Send(&event, sizeof event)) {
    close(fd_);
    fd_ = -1;
    return;
  }
  loop_ = std::thread([this] { Loop(); });
}

UhidDevice::~UhidDevice() {
  if (fd_ < 0) return;
  stopping_ = true;
  loop_.join();
  uhid_event event{};
  event.type = UHID_DESTROY;
  Send(&event, sizeof event);
  close(fd_);
}

bool UhidDevice::Send(const void* event, std::size_t size) {
  return write(fd_, event, size) == static_cast<ssize_t>(size);
}

std::string UhidDevice::WaitForNode() const {
  char id[32];
  // Bus 3 with vendor 0x1234 and product 0xABCD gives HID_ID=0003:00001234:0000ABCD, as the kernel
  // writes it in uevent; another device with the same three numbers would match too.
  std::snprintf(id, sizeof id, "HID_ID=%04X:%08X:%08X", kBusUsb, identity_.vendorId,
                identity_.productId);
  auto deadline = std::chrono::steady_clock::now() + kNodeWait;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
      std::ifstream uevent(entry.path() / "device" / "uevent");
      std::stringstream text;
      text << uevent.rdbuf();
      if (text.str().find(id) != std::string::npos) return entry.path().filename().string();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

bool UhidDevice::SendInput(const std::vector<std::uint8_t>& report) {
  uhid_event event{};
  event.type = UHID_INPUT2;
  event.u.input2.size = static_cast<std::uint16_t>(report.size());
  std::memcpy(event.u.input2.data, report.data(), report.size());
  return Send(&event, sizeof event);
}

void UhidDevice::Loop() {
  // The kernel keeps only a short queue of events for a uhid device and drops what overflows
  // it; a real panel holds the host back instead. Running ahead of the host keeps the queue
  // short.
  sched_param priority{};
  priority.sched_priority = kLoopPriority;
  // The result is not looked at: without the right to real-time scheduling the loop goes on at its
  // normal priority.
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
  while (!stopping_) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, kLoopPollMs) <= 0) continue;
    uhid_event event{};
    if (read(fd_, &event, sizeof event) <= 0) continue;
    // Taken only after the read, so With() is not held up while the loop waits for the kernel.
    std::lock_guard lock(mutex_);
    switch (event.type) {
      case UHID_OUTPUT:
        Deliver({event.u.output.data, event.u.output.size});
        break;
      case UHID_GET_REPORT: {
        const auto& request = event.u.get_report;
        bool feature = request.rtype == UHID_FEATURE_REPORT;
        std::vector<std::uint8_t> report(
            feature ? identity_.featureReportSize : identity_.inputReportSize, 0);
        // The first byte tells the device which report is wanted; the sizes in the identity count
        // this byte.
        report[0] = request.rnum;
        bool ok = feature ? device_->GetFeature(report) : device_->GetInputReport(report);
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        // The kernel pairs the reply with its waiting request by this id.
        reply.u.get_report_reply.id = request.id;
        reply.u.get_report_reply.err = ok ? 0 : EIO;
        reply.u.get_report_reply.size = ok ? static_cast<std::uint16_t>(report.size()) : 0;
        std::memcpy(reply.u.get_report_reply.data, report.data(), report.size());
        Send(&reply, sizeof reply);
        break;
      }
      case UHID_SET_REPORT: {
        const auto& request = event.u.set_report;
        std::span<const std::uint8_t> data(request.data, request.size);
        // These reports do not pass through Deliver(), so Outputs() and Refused() leave them out.
        bool ok = request.rtype == UHID_FEATURE_REPORT ? device_->SetFeature(data)
                                                       : device_->SetOutputReport(data);
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = request.id;
        reply.u.set_report_reply.err = ok ? 0 : EIO;
        Send(&reply, sizeof reply);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace vm
