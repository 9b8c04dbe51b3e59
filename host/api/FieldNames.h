// The names fields take when a copy would share its name with a field the
// form has already: the host's page insertion and the plug-in's page copies
// name them alike.
#pragma once

#include <map>
#include <set>
#include <string>

// A name none of taken is: "name_2", "name_3", ... next remembers, per name,
// the number its last renaming took, so that many fields of one name are
// renamed in one pass rather than each trying every number the ones before
// it took.
inline std::string UniqueFieldName(const std::string& name, const std::set<std::string>& taken,
                                   std::map<std::string, unsigned>* next) {
  unsigned& n = next->try_emplace(name, 2).first->second;
  for (;; ++n) {
    std::string candidate = name + "_" + std::to_string(n);
    if (taken.count(candidate) == 0) return candidate;
  }
}
