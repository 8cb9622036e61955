#include "world/level_loader.h"

#include <cstdio>
#include <cstdlib>

#include "pc/dosfile.h"

char DataDriveLetter = 0;

void FindDataDrive() {
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    char path[32];
    std::snprintf(path, sizeof path, "%c:\\data\\title.kvd", letter);
    const int handle = pc::DosOpen(path, pc::DosOpenMode::Read);
    if (handle >= 0) {
      pc::DosClose(handle);
      DataDriveLetter = letter;
      return;
    }
  }
  std::printf("\nERROR: Please insert the KrelZandor CD\n");
  std::exit(1);
}
