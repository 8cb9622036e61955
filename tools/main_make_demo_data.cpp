// Writes the bundled demo data: make_demo_data FOLDER
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "tools/demo/demo_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_data FOLDER\n");
    return 2;
  }
  // A file size limit is met as a full disk is, and said with its reason.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    tools::demo::WriteDemoData(argv[1]);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "make_demo_data: not enough memory to write the demo data in %s\n",
                 argv[1]);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
