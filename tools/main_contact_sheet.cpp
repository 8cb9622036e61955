// contact_sheet DIR OUT.png: the PNG pictures of DIR (a run's captures) on one labelled sheet
// of at most 48 tiles, so that a headless run can be judged at a glance. The sheet takes
// OUT.png's place whole, or not at all.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "host/draft_file.h"
#include "host/error_output.h"
#include "host/folder_names.h"
#include "host/png_file.h"
#include "host/png_read.h"
#include "host/write_all.h"
#include "tools/sheet/contact_sheet.h"

namespace {

// The sheet is large and written once: the fastest compression keeps it well under a second.
constexpr int kSheetCompression = 1;

int NoSheet(const std::string& why) {
  host::SayOnErrorOutput("No contact sheet: " + why + "\n");
  return 1;
}

std::string WriteFailure(const host::DraftFailure& failure, const std::filesystem::path& out,
                         const std::filesystem::path& outFolder) {
  const std::string why = std::strerror(failure.error);
  switch (failure.step) {
    case host::DraftFailure::Step::kMake:
      return "cannot make a new file in " + outFolder.string() + ": " + why;
    case host::DraftFailure::Step::kWrite:
      return "cannot write it beside " + out.string() + ": " + why;
    case host::DraftFailure::Step::kPlace:
      break;
  }
  return "cannot put it in place of " + out.string() + ": " + why;
}

int MakeSheet(const std::filesystem::path& dir, const std::filesystem::path& out) {
  std::vector<std::string> names;
  int error = 0;
  if (!host::FolderNames(dir, &names, &error))
    return NoSheet("cannot read the folder " + dir.string() + ": " + std::strerror(error));
  const std::filesystem::path outFolder = out.has_parent_path() ? out.parent_path() : ".";
  const std::vector<std::string> pictures = tools::SheetOrder(
      std::move(names), host::SameFolder(dir, outFolder) ? out.filename().string() : "");
  if (pictures.empty()) return NoSheet("no PNG files in " + dir.string());
  const std::vector<size_t> chosen = tools::ChooseTiles(pictures.size());
  tools::ContactSheet sheet(static_cast<int>(chosen.size()));
  host::PngReader reader;
  size_t read = 0;
  for (size_t tile = 0; tile < chosen.size(); ++tile) {
    const std::string& name = pictures[chosen[tile]];
    const pc::Picture* picture = reader.Read(dir / name);
    if (picture) {
      ++read;
    } else {
      host::SayOnErrorOutput("Left out of the contact sheet: " + (dir / name).string() + ": " +
                             reader.why() + "\n");
    }
    sheet.PlaceTile(static_cast<int>(tile), name, picture);
  }
  if (read == 0) {
    return NoSheet("none of the " + std::to_string(chosen.size()) + " pictures chosen from " +
                   dir.string() + " could be read");
  }
  const std::vector<uint8_t> bytes = host::EncodePng(sheet.picture(), kSheetCompression);
  if (bytes.empty()) return NoSheet("out of memory");
  host::DraftFailure failure;
  if (!host::WriteWhole(out, bytes, true, &failure))
    return NoSheet(WriteFailure(failure, out, outFolder));
  // The sheet is made whatever becomes of this line: a reader that has gone costs nothing.
  const std::string line = "Contact sheet: " + out.string() + " (" + std::to_string(chosen.size()) +
                           " of " + std::to_string(pictures.size()) + " pictures)\n";
  host::WriteAll(STDOUT_FILENO, line.data(), line.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || *argv[1] == '\0' || *argv[2] == '\0') {
    host::SayOnErrorOutput("usage: contact_sheet DIR OUT.png\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  host::TakeDraftAwayOnSignals();
  try {
    return MakeSheet(argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    return NoSheet("out of memory");
  }
}
