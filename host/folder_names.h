// What a folder holds, by name, for tools that work on a folder of files.
#pragma once

#include <string>
#include <vector>

#include "host/descriptor.h"

namespace host {

// The names of the entries of the folder open (for reading) at `folder` but "." and "..", in
// no order; false, with the system's error number in `error`, when they cannot be read.
bool FolderNames(int folder, std::vector<std::string>* names, int* error);

// The entry `name` of the folder open at `folder`, open for reading where it is a regular file
// and only then: it is looked at without being opened (a device is never opened, a pipe never
// waited on, a link never followed), and what is opened is the file looked at, whatever has its
// name by then. Otherwise nothing is open, and `why` says why in a few words.
Descriptor OpenRegularEntry(int folder, const std::string& name, std::string* why);

}  // namespace host
