// File transfer exports: read a file whole, and upload files or buffers to the panel's storage.
// The four that take std::string need a host built with the library's C++ toolchain.
#pragma once

#include <cstdint>
#include <string>

extern "C" {

// Reads the file whole into a new buffer that the caller owns (released with delete[]); null
// when it cannot be read whole or is 4 GiB or more. The size is written only on success.
std::uint8_t* GetFileBuffer(std::string path, std::uint32_t* size);
// Reads the file and streams it to the panel under `name` (at most 32 bytes).
int UpdateFile(std::string path, std::string name);

// Uploads under the picture or video name for the rotation in degrees, then pauses.
int UploadImage_Dynamic(const std::uint8_t* data, std::uint32_t size, int rotation);
int UploadVideo_Dynamic(const std::uint8_t* data, std::uint32_t size, int rotation);
int UploadImage_Dynamic_byString(std::string path, int rotation);
int UploadVideo_Dynamic_byString(std::string path, int rotation);

}  // extern "C"
