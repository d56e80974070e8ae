// The USB group of the VM test: the panel as a composite USB device made through the gadget
// framework and bound by usbhid, beside a keyboard interface, driven through libklav.so.
#pragma once

#include <string>

namespace vm {

void UsbRoad(const std::string& klavctl);

}  // namespace vm
