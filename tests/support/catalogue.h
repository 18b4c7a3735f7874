// The catalogue tables of the plug-in as text, for comparing walks and
// loaded indexes.
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace kltest {

// The records of FileinList in use as "folder/name" (folders end in "/").
inline std::vector<std::string> catalogue() {
  std::vector<std::string> out;
  for (int i = 0; i < fccount; i++) {
    const FileEntry &r = FileinList[i];
    out.push_back(std::string(FileinListFolder[r.folderIndex]) + "/" + r.name +
                  (r.kind == ENTRY_FOLDER ? "/" : ""));
  }
  return out;
}

}  // namespace kltest
