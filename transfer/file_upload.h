// The upload protocol: file header, transfer start, 1024-byte data reports, transfer end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "panel/panel_state.h"

namespace transfer {

// Command 0x20 with the size and the name; 0 and nothing sent for a name over 32 bytes.
int SendFileHeader(panel::PanelState& state, std::uint32_t size, std::string_view name);

// Runs the whole sequence for bytes in memory; 1 only when the header, the start, every data
// report and the end went out.
int StreamFile(panel::PanelState& state, std::string_view name, const std::uint8_t* data,
               std::uint32_t size);

// Reads the whole file into a new buffer; null when it cannot be, leaving `size` untouched.
// Only a regular file is read: a device or a FIFO would hand out endless or no bytes, or hold
// the caller for ever, and its open does not wait (the platform opens without blocking).
std::uint8_t* ReadWholeFile(const std::string& path, std::uint32_t& size);

// Reads the file at `path` and streams it under `name`; the buffer is released either way.
int UploadFileFrom(panel::PanelState& state, const std::string& path, std::string_view name);

}  // namespace transfer
