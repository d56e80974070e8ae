// The upload protocol: file header, transfer start, 1024-byte data reports, transfer end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace transfer {

// Command 0x20 with the size and the name; 0 and nothing sent for a name over 32 bytes.
int SendFileHeader(std::uint32_t size, std::string_view name);

// Runs the whole sequence for bytes in memory; 1 only when the header, the start, every data
// report and the end went out.
int StreamFile(std::string_view name, const std::uint8_t* data, std::uint32_t size);

// Reads the file at `path` and streams it under `name`; the buffer is released either way.
int UploadFileFrom(const std::string& path, std::string_view name);

}  // namespace transfer
