// Atoms: interned strings numbered from 0. The table grows until 0xFFFE
// atoms exist; 0xFFFF is the null atom. Asking for one more raises
// genErrAtomTableFull (whose text says the limit was reached and what frees
// it) rather than wrapping around. Atoms are never freed: callers keep them
// for the life of the process, across documents.
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "HostImpl.h"

namespace zvhost {
namespace {

struct AtomTable {
  std::deque<std::string> strings;  // a deque keeps the texts' addresses stable
  std::unordered_map<std::string_view, ASAtom> index;
};

AtomTable& Atoms() {
  static AtomTable table;
  return table;
}

}  // namespace

ASAtom ASAtomFromString(const char* nameStr) {
  if (nameStr == nullptr) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrBadParm));
  AtomTable& t = Atoms();
  auto it = t.index.find(nameStr);
  if (it != t.index.end()) return it->second;
  if (t.strings.size() >= ASAtomNull) ASRaise(ErrBuildCode(ErrAlways, ErrSysNone, genErrAtomTableFull));
  const auto atom = static_cast<ASAtom>(t.strings.size());
  t.strings.emplace_back(nameStr);
  t.index.emplace(t.strings.back(), atom);
  return atom;
}

ASBool ASAtomExistsForString(const char* nameStr) {
  if (nameStr == nullptr) return false;
  return Atoms().index.count(nameStr) != 0;
}

const char* ASAtomGetString(ASAtom atm) {
  AtomTable& t = Atoms();
  if (atm >= t.strings.size()) return nullptr;
  return t.strings[atm].c_str();
}

}  // namespace zvhost
