// contact_sheet DIR OUT.png: the PNG pictures of DIR (a run's captures) on one labelled sheet
// of at most 48 tiles, so that a headless run can be judged at a glance. The sheet takes
// OUT.png's place whole, or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "host/descriptor.h"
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
  host::SayOnErrorOutput(tools::OneLine("No contact sheet: " + why) + "\n");
  return 1;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : ".";
}

// OUT as the user named it, and where it leads when that is another file.
std::string Named(const std::filesystem::path& out, const std::filesystem::path& final) {
  if (final == out) return out.string();
  return out.string() + " (a link to " + final.string() + ")";
}

std::string WriteFailure(const host::DraftFailure& failure, const std::filesystem::path& out,
                         const std::filesystem::path& final) {
  const std::string why = std::strerror(failure.error);
  switch (failure.step) {
    case host::DraftFailure::Step::kLook:
      if (failure.link != host::DraftFailure::Link::kNone)
        return host::RefusedLinkWords(failure.link, final);
      switch (failure.found) {
        case 0:
          return "cannot follow " + out.string() + ": " + why;
        case S_IFDIR:
          return Named(out, final) + " names a folder, not a file";
        case S_IFCHR:
        case S_IFBLK:
          return Named(out, final) + " is a device, not a regular file";
        case S_IFIFO:
          return Named(out, final) + " is a pipe, not a regular file";
        case S_IFSOCK:
          return Named(out, final) + " is a socket, not a regular file";
      }
      return Named(out, final) + " is not a regular file";
    case host::DraftFailure::Step::kMake:
      return "cannot make a new file in " + FolderOf(final).string() + ": " + why;
    case host::DraftFailure::Step::kWrite:
      return "cannot write it beside " + Named(out, final) + ": " + why;
    case host::DraftFailure::Step::kPlace:
      break;
  }
  return "cannot put it in place of " + Named(out, final) + ": " + why;
}

int MakeSheet(const std::filesystem::path& dir, const std::filesystem::path& out) {
  // Where the sheet goes is found first, and held until it is written: a name it may not take
  // is said before any work, and the sheet goes where that look found.
  host::WritePlace place;
  host::DraftFailure failure;
  if (!host::FindWritePlace(out, &place, &failure))
    return NoSheet(WriteFailure(failure, out, place.shown));
  const host::Descriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat folderStatus {};
  std::vector<std::string> names;
  int error = 0;
  if (!folder.valid() || ::fstat(folder.get(), &folderStatus) != 0) {
    error = errno;
  } else {
    host::FolderNames(folder.get(), &names, &error);
  }
  if (error != 0)
    return NoSheet("cannot read the folder " + dir.string() + ": " + std::strerror(error));
  // The sheet's own name and every link it is reached through are never among the pictures,
  // however OUT spells them.
  std::vector<std::string> own;
  for (const host::FolderName& passed : place.passed) {
    if (passed.device == folderStatus.st_dev && passed.folder == folderStatus.st_ino)
      own.push_back(passed.name);
  }
  const std::vector<std::string> pictures = tools::SheetOrder(std::move(names), own);
  if (pictures.empty()) return NoSheet("no PNG files in " + dir.string());
  const std::vector<size_t> chosen = tools::ChooseTiles(pictures.size());
  tools::ContactSheet sheet(static_cast<int>(chosen.size()));
  host::PngReader reader;
  size_t read = 0;
  for (size_t tile = 0; tile < chosen.size(); ++tile) {
    const std::string& name = pictures[chosen[tile]];
    std::string why;
    const host::Descriptor file = host::OpenRegularEntry(folder.get(), name, &why);
    const pc::Picture* picture = file.valid() ? reader.Read(file.get()) : nullptr;
    if (picture) {
      ++read;
    } else {
      if (file.valid()) why = reader.why();
      host::SayOnErrorOutput(
          tools::OneLine("Left out of the contact sheet: " + (dir / name).string() + ": " + why) +
          "\n");
    }
    sheet.PlaceTile(static_cast<int>(tile), name, picture);
  }
  if (read == 0) {
    return NoSheet("none of the " + std::to_string(chosen.size()) + " pictures chosen from " +
                   dir.string() + " could be read");
  }
  const std::vector<uint8_t> bytes = host::EncodePng(sheet.picture(), kSheetCompression);
  if (bytes.empty()) return NoSheet("out of memory");
  if (!host::WriteWhole(place, bytes, true, &failure))
    return NoSheet(WriteFailure(failure, out, place.shown));
  // The sheet is made whatever becomes of this line: a reader that has gone costs nothing.
  const size_t leftOut = chosen.size() - read;
  const std::string line =
      tools::OneLine("Contact sheet: " + out.string() + " (" + std::to_string(read) + " of " +
                     std::to_string(pictures.size()) + " pictures" +
                     (leftOut ? ", " + std::to_string(leftOut) + " left out" : "") + ")") +
      "\n";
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
  // A file size limit (ulimit -f) is met as a full disk is: the write fails, the draft goes and
  // the line says so, instead of the program ending with its draft left.
  std::signal(SIGXFSZ, SIG_IGN);
  host::TakeDraftAwayOnSignals();
  try {
    return MakeSheet(argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    return NoSheet("out of memory");
  }
}
