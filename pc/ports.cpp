/*
 * Keeps claimed port ranges in one list, in claim order, and hands each byte access to the newest
 * range that holds the port. Word accesses are built from the byte functions, so their halves may
 * reach different devices.
 */
#include "pc/ports.h"

#include <vector>

#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

struct Device {
  uint16_t first, last;
  PortReader reader;
  PortWriter writer;
};

std::vector<Device>& Devices() {
  static std::vector<Device> devices;
  return devices;
}

// The result points into the list, so it holds only until a claim or reset changes that list.
const Device* Claim(uint16_t port) {
  const auto& d = Devices();
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    if (port >= it->first && port <= it->last) return &*it;
  }
  return nullptr;
}

}  // namespace

void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
  Devices().push_back({first, last, std::move(reader), std::move(writer)});
}

uint8_t InPort(uint16_t port) {
  Service();
  const Device* d = Claim(port);
  // A newest claim with no reader still hides older ones: the read gives 0xFF.
  return (d && d->reader) ? d->reader(port) : 0xFF;
}

void OutPort(uint16_t port, uint8_t value) {
  const Device* d = Claim(port);
  if (d && d->writer) d->writer(port, value);
}

// A word access is two byte accesses, low port first, as the bus splits it.
uint16_t InPortW(uint16_t port) {
  const uint8_t lo = InPort(port);
  const uint8_t hi = InPort(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(lo | (hi << 8));
}

void OutPortW(uint16_t port, uint16_t value) {
  OutPort(port, static_cast<uint8_t>(value));
  OutPort(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void ResetPortState() {
  Devices().clear();
}

}  // namespace pc
