// The PCI devices the board library's DOS layer lists. Tests and the host set the boards
// that sit on the bus; at power-on the bus holds none.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// One device as the list gives it: bus x 256 + device x 8 + function, vendor, device id.
// A record whose location is -1 ends the list.
struct PciDeviceRecord {
  int32_t location = -1;
  int32_t vendor = 0;
  int32_t device = 0;
  friend bool operator==(const PciDeviceRecord&, const PciDeviceRecord&) = default;
};

constexpr int32_t kPciVendorNec = 0x1033;
constexpr int32_t kPciDeviceMidas3 = 0x1F;
constexpr int32_t kPciDeviceMidas4 = 0x2A;  // PCX1
constexpr int32_t kPciDeviceMidas5 = 0x46;  // PCX2

// With no buffer: the number of devices. With a buffer of count + 1 records: the devices,
// then the end record; returns the count. The caller's buffer must hold count + 1.
int32_t SglListPciDevices(PciDeviceRecord* records);

void SetPciDevices(std::vector<PciDeviceRecord> devices);

}  // namespace pc
