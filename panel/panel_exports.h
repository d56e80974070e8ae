// Panel command exports: open and identify the panel, query it, command it, close it.
// Each answers 1 for success and 0 for failure.
#pragma once

#include <cstdint>

extern "C" {

// Opens the first panel of the search tables and identifies its model; an earlier panel that is
// still open is closed first.
int InitDevice_K915();
// Command 0x14: the five words of the device-information reply (information word, word 1,
// direction, word 3, sync mode); all 0 unless a valid reply came.
int GetDeviceInfo(std::uint32_t* infoWord, std::uint32_t* word1, std::uint32_t* direction,
                  std::uint32_t* word3, std::uint32_t* syncMode);
// 1 when the open handle still leads to the identified panel.
int CheckHandle();
// Cancels, flushes and closes the panel handle.
int CloseDevice_K915();

// Command 0x52: the panel's answer about display mode `mode`; 1 when a valid reply came.
int GetDisplayMode(std::uint8_t mode, std::uint8_t* first, std::uint8_t* second,
                   std::uint8_t* third, std::uint8_t* area16);
// Command 0x1A with 0, 90, 180 or 270 degrees.
int SetLcmDir(int angle);
// Command 0x3A with up to 46 message bytes.
int SendHostMsg(const std::uint8_t* message, std::uint32_t count);
// Command 0x3A with the sync-mode text for a mode of 0 to 99.
int SetSyncMode(int mode);
// Command 0x50: host-driven dynamic mode.
int SwitchMode_Dynamic();
// Command 0x50: built-in picture mode at position 0 to 7.
int SwitchMode_Image(int position);

}  // extern "C"
