/*
 * Keeps one process-wide list of PCI devices, replaced whole when set, and copies it out in order
 * with an end record behind it.
 */
#include "pc/pci_list.h"

#include <cstddef>
#include <utility>

#include "pc/power_on.h"

namespace pc {
namespace {

std::vector<PciDeviceRecord>& Devices() {
  static std::vector<PciDeviceRecord> devices;
  return devices;
}

}  // namespace

int32_t SglListPciDevices(PciDeviceRecord* records) {
  const std::vector<PciDeviceRecord>& devices = Devices();
  const auto count = static_cast<int32_t>(devices.size());
  if (records == nullptr) return count;
  for (int32_t i = 0; i < count; ++i) records[i] = devices[static_cast<size_t>(i)];
  // Written for an empty list too, so even then the buffer needs one slot.
  records[count] = PciDeviceRecord{};
  return count;
}

void SetPciDevices(std::vector<PciDeviceRecord> devices) {
  Devices() = std::move(devices);
}

void ResetPciState() {
  Devices().clear();
}

}  // namespace pc
