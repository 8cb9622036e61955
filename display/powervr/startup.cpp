/*
 * Decides whether a PowerVR program may start, and gives its display resources back when it ends
 * in a fatal stop. RunPowerVrChecks goes through the steps in order and ends at the first one that
 * returns an exit code of 0 or more. The switches pass their results on through globals, so they
 * must be read before the memory probe, which uses MemoryNeedMb, and before the VESA driver
 * installation, which uses UvbeAsStandard. A driver failure is not an exit code: it comes back as
 * message text beside exit code -1. S_ShutdownDisplay is the counterpart that releases what was
 * set up later.
 */
#include "display/powervr/startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/powervr/pictures.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "pc/host_memory.h"
#include "pc/interrupts.h"
#include "pc/pci_list.h"
#include "pc/sgl_library.h"
#include "pc/uvbe_library.h"

int32_t MemoryNeedMb = 20;
int32_t UvbeAsStandard = 0;
int32_t ScreenshotsAllowed = 0;

namespace {

// The list carries no count, so each one must end with nullptr or the loop runs past it.
void Print(const char* const* lines) {
  for (; *lines != nullptr; ++lines) std::fputs(*lines, stdout);
}

const char* const kUnderWindows[] = {"\nPowerVR Krel Zandor can't run\n",
                                     "from under Windows or with EMM386\n",
                                     "loaded. Either exit to DOS or make\n",
                                     "sure EMM386 is not loaded in your\n",
                                     "CONFIG.SYS file.\n", nullptr};
const char* const kVirtualMemory[] = {"\nPowerVR Krel Zandor can't run\n",
                                      "with virtual memory.\n",
                                      "One possible cause is that the\n",
                                      "environment variable DOS4GVM has\n",
                                      "been set in AUTOEXEC.BAT.\n",
                                      "Please remove that line.\n", nullptr};

// What the porting credits say under the version line.
const char* const kCredits[] = {"PowerVR port of the game by the Krel team.\n",
                                "Board code for the PCX1 and PCX2 generations.\n", nullptr};

}  // namespace

// Asks the DPMI host for its capabilities (interrupt 0x31, function 0x0400), which come back as
// flag bits in BX. Bit 1 is set when the host reflects interrupts in real mode; without it the
// processor is in virtual 8086 mode, as under Windows or EMM386. Bit 2 means that the host
// supports virtual memory. A BX of 3 passes, 1 stops at the first test and 7 at the second.
int32_t CheckDpmiHost() {
  const pc::Regs r = pc::CallInterrupt(0x31, 0x0400);
  if ((r.ebx & 0x0002) == 0) {
    Print(kUnderWindows);
    return 1;
  }
  if (r.ebx & 0x0004) {
    Print(kVirtualMemory);
    return 1;
  }
  return -1;
}

// Lists the PCI devices twice, first for the count and then for the records, and compares each NEC
// device with the generation this program accepts. One accepted board is enough for -1, even when
// an incompatible one was reported as well.
int32_t FindPowerVrBoard(PowerVrBoard board) {
  const int32_t count = pc::SglListPciDevices(nullptr);
  // One record more than the count leaves room for the end mark that the loop looks for, and a
  // negative count still gives a list of one.
  std::vector<pc::PciDeviceRecord> list(static_cast<size_t>(count < 0 ? 0 : count) + 1);
  pc::SglListPciDevices(list.data());
  // Only 1 selects Midas4; every other value selects Midas5.
  const int32_t accepted = board.accepted == 1 ? pc::kPciDeviceMidas4 : pc::kPciDeviceMidas5;
  bool found = false;
  bool toldOtherProgram = false;
  for (const pc::PciDeviceRecord& device : list) {
    // A location of -1 marks the end of the list, so the records after it are not looked at.
    if (device.location == -1) break;
    if (device.vendor != pc::kPciVendorNec) continue;
    if (device.device == pc::kPciDeviceMidas3) {
      std::fputs("\nPowerVR Midas3 found, this board is not supported.!\n", stdout);
    } else if (device.device == pc::kPciDeviceMidas4 || device.device == pc::kPciDeviceMidas5) {
      const bool pcx1 = device.device == pc::kPciDeviceMidas4;
      const char* name = pcx1 ? "Midas4 (PCX1)" : "Midas5 (PCX2)";
      if (device.device == accepted) {
        std::printf("\nPowerVR %s found.\n", name);
        found = true;
      } else {
        std::printf("\nPowerVR %s found, this version of krel zandor is incompatible.\n", name);
        std::printf("Please run %s instead.\n", pcx1 ? "krelpcx1.exe" : "krelpcx2.exe");
        toldOtherProgram = true;
      }
    }
  }
  list.clear();
  if (found) return -1;
  // A Midas3 does not set toldOtherProgram, so a machine with only that board gets its own message
  // and this one too.
  if (!toldOtherProgram) {
    std::fputs("\nCouldn't find either a PCX2 or PCX1 card in this PC.\n", stdout);
    std::fputs("Exiting.\n", stdout);
  }
  return 1;
}

// Compares every argument after the program name with the switch table and acts on it at once, in
// command-line order. Arguments are turned to upper case in place, so later readers of argv see
// the changed text. Unknown ones are passed over without a message.
void ReadSwitches(int argc, char** argv) {
  static const char* const kSwitches[] = {"UVBE", "16", "FIX1OSM", "FIX2OSM", "PC98", "INFO", "SGRAB"};
  for (int i = 1; i < argc; ++i) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which characters above 127 would give where char is signed.
    for (char* c = argv[i]; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    int which = -1;
    for (int s = 0; s < 7 && which < 0; ++s) {
      // Only the length of the switch is compared, so an argument may go on after it: "uvbe2"
      // counts as "UVBE". The index found here is the case number below, so the table and the
      // cases must keep the same order.
      if (std::strncmp(argv[i], kSwitches[s], std::strlen(kSwitches[s])) == 0) which = s;
    }
    switch (which) {
      case 0:
        std::fputs("Using UniVBE as standard.\n", stdout);
        UvbeAsStandard = 1;
        break;
      case 1:
        std::fputs("Will try and run in 16MB.\n", stdout);
        MemoryNeedMb = 12;
        break;
      case 2:
      case 3:
        std::fputs("Will try and fix any problems with page flipping.\n", stdout);
        // Index 2 (FIX1OSM) stores 1 and index 3 (FIX2OSM) stores 2; when both are given, the
        // later one wins.
        pc::SglDosOptions.pageFlipCorrection = which == 2 ? 1 : 2;
        break;
      case 4:
        std::fputs("NEC PC98 compatibility mode.\n", stdout);
        pc::SglDosOptions.pc98 = 1;
        break;
      case 5: {
        const pc::SglVersions versions = pc::SglGetVersions();
        std::printf("\nPowerVR Krel Zandor Version %s\n\n", "1.03");
        Print(kCredits);
        std::printf("SGL4DOS lib: %s\n", versions.library);
        std::printf("SGL4DOS hdr: %s (current %s)\n\n", versions.header, "1.27");
        std::fputs("Hit key to continue\n", stdout);
        // The prompt must be flushed before the wait, or it could stay in the output buffer while
        // the program already expects a key.
        std::fflush(stdout);
        pc::SglWaitForKey();
        break;
      }
      case 6:
        ScreenshotsAllowed = 1;
        break;
      default:
        break;
    }
  }
}

// Tries single blocks of 1 MB, 2 MB and so on up to MemoryNeedMb, freeing each before the next, so
// the result is about one contiguous block and not a sum of pieces. If the 8 MB block fails, the
// message reports 7 MB. Nothing stays allocated on either way out.
int32_t CheckFreeMemory() {
  int32_t had = 0;
  for (int32_t n = 1; n <= MemoryNeedMb; ++n) {
    void* block = pc::AllocateHostMemory(static_cast<size_t>(n) * 1048576);
    if (block == nullptr) {
      std::printf("Could only allocate %dMB, %dMB of free memory is required.\n", had,
                  MemoryNeedMb);
      return 1;  // the program cannot run: a stop, not a quit, so a caller sees it failed
    }
    pc::FreeHostMemory(block);
    had = n;
  }
  return -1;
}

// Installs the driver from the directory part of the program's own path and sorts the result
// codes: 0, 2, 3 and 4 print a note and let the game go on, the others give a fatal message. The
// returned texts are string literals, so the caller may keep the pointer and must not free it.
const char* InstallVesaDriver(const char* programPath) {
  static const char* const kResults[] = {
      nullptr,
      "UVBELib no graphics hardware detected.",
      nullptr,
      nullptr,
      nullptr,
      "UVBELib could not find the univbe.drv file.",
      "UVBELib attempt to load old driver file version.",
      "UVBELib the univbe.drv file is invalid.",
      "UVBELib not enough memory to install device support.",
      "UVBELib could not allocate real mode memory block.",
      "UVBELib error generating univbe.drv driver file.",
      "UVBELib check install function failed.",
  };
  char directory[260];
  pc::UvbeDirectoryPart(directory, sizeof directory, programPath);
  const int32_t code = pc::UvbeInstall(directory, UvbeAsStandard, 1);
  switch (code) {
    case 0: std::fputs("UVBELib successfully installed.\n", stdout); return nullptr;
    case 2: std::fputs("UVBELib VBE20 support detected, using native BIOS.", stdout); return nullptr;
    case 3:
      std::fputs("UVBELib the same or later version of the UniVBE TSR is installed.", stdout);
      return nullptr;
    case 4:
      std::fputs("UVBELib last non fatal error code (what ever that means).", stdout);
      return nullptr;
    default: break;
  }
  // The null entries of the table belong to codes that have already returned above, so this never
  // yields null for a failure. The range test keeps a negative code or one above 11 from indexing
  // outside the table.
  return code >= 1 && code <= 11 ? kResults[code] : "UVBELib unknown error.";
}

PowerVrCheckResult RunPowerVrChecks(PowerVrBoard board, int argc, char** argv) {
  pc::SglDosOptions.secondSetting = 1;
  // A code of 0 or more ends the checks here, and fatalMessage keeps its null default.
  if (const int32_t code = CheckDpmiHost(); code >= 0) return {code};
  if (const int32_t code = FindPowerVrBoard(board); code >= 0) return {code};
  ReadSwitches(argc, argv);
  if (const int32_t code = CheckFreeMemory(); code >= 0) return {code};
  return {-1, InstallVesaDriver(argv[0])};
}

int32_t S_ShutdownDisplay() {
  // A fatal stop may come with the device open and the maps and picture held.
  S_CloseScreenDevice();
  // Slots without a converted map have memory 0 and are skipped, so this also works before a level
  // has been loaded.
  for (TextureSlot& slot : TextureSlots) {
    if (slot.description.memory != 0) pc::SglReleaseMap(&slot.description);
  }
  FreeSavedPicture();
  pc::UvbeExit();
  return 1;
}
