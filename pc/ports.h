// The I/O port bus: device models claim port ranges; game code reads and writes ports as
// it did with inp/outp. Reading a port runs the service point first, so a loop polling a
// status port (retrace, keyboard controller) sees interrupt-time events happen.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

using PortReader = std::function<uint8_t(uint16_t port)>;
using PortWriter = std::function<void(uint16_t port, uint8_t value)>;

// Claims ports first..last for one device; a later claim of the same port replaces it.
void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);

// An unclaimed port reads 0xFF and ignores writes, like an empty bus.
uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);
uint16_t InPortW(uint16_t port);
void OutPortW(uint16_t port, uint16_t value);

}  // namespace pc
