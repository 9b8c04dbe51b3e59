// What comes along with pages of another document (see HostPageFollow.h).
//
// A copied link leads by an explicit destination (a page and a place) or by
// the name of a destination. qpdf leaves an explicit destination to a page
// that did not come along as null, and a name would be looked up among the
// target's own named destinations, which may use the same names for other
// pages (every LaTeX file names its pages "page.1", "page.2", ...). So once
// the pages are in, each copy's links and actions are judged: an explicit
// destination to a copy of this insertion stays; one that names its page by
// number counts the source's pages and leads to that page's copy; a name
// whose destination in the source leads to a copy is brought into the
// target's "Dests" name tree, under the same name when the target does not
// use it and otherwise under the first free one of "name_2", "name_3", ...,
// and the link takes that name; everything else leads nowhere now and goes
// (a link annotation that leads nowhere is removed from its page). Every
// other named destination of the source that leads to a copy comes too,
// under a name given the same way, so that a link elsewhere that uses it
// finds it (pages inserted without their annotations, which are only drawn,
// bring none); those that lead to pages left behind stay behind.
//
// Outline items come only when asked (the insertion's bookmarks flag): those
// that lead to a copy, with the items above them as their headings, in
// their order, after the target's own items.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "HostDestWalk.h"
#include "HostDocument.h"
#include "HostPageFollow.h"

namespace zvhost {
namespace {

// Arrays inside one another that a colour or a destination's place may hold
// (a colour holds none, a place's numbers none): deeper ones are no such value.
constexpr int kScalarsDepth = 8;

class InsertFollower {
 public:
  InsertFollower(QPDF& target, QPDF& source, const std::vector<QPDFObjectHandle>& sourcePages,
                 const std::vector<QPDFObjectHandle>& copies, std::map<std::string, long long>& nextNumber)
      : target_(target), source_(source), nextNumber_(nextNumber) {
    for (std::size_t i = 0; i < sourcePages.size() && i < copies.size(); ++i) {
      copyOf_.emplace(sourcePages[i].getObjGen(), copies[i]);
      isCopy_.insert(copies[i].getObjGen());
    }
  }

  // The links and actions of the copies.
  void Copies(const std::vector<QPDFObjectHandle>& copies) {
    const DestJudge judge = [this](QPDFObjectHandle dest) { return JudgeCopied(dest); };
    for (QPDFObjectHandle page : copies) JudgePage(page, judge, actions_);
  }

  // The source's other named destinations that lead to copies.
  void Names() {
    QPDFObjectHandle root = source_.getRoot();
    QPDFObjectHandle dict = Entry(root, "/Dests");
    if (dict.isDictionary())
      for (const std::string& key : dict.getKeys()) CarryFound(key, key.substr(1), dict.getKey(key));
    for (QPDFObjectHandle leaf : TreeLeaves(Entry(Entry(root, "/Names"), "/Dests"))) {
      QPDFObjectHandle pairs = Entry(leaf, "/Names");
      const int n = pairs.isArray() ? pairs.getArrayNItems() : 0;
      for (int i = 0; i + 1 < n; i += 2) {
        QPDFObjectHandle key = pairs.getArrayItem(i);
        if (key.isString()) CarryFound("(" + key.getStringValue(), key.getUTF8Value(), pairs.getArrayItem(i + 1));
      }
    }
  }

  // The source's outline items that lead to copies, after the target's own.
  void Outline() {
    const std::vector<OutlineNode> nodes = OutlineNodes(Entry(source_.getRoot(), "/Outlines"));
    if (nodes.size() < 2) return;
    // Each source item's copy, made after the copies of the items under it.
    std::map<const QPDFObject*, QPDFObjectHandle> made;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      std::vector<QPDFObjectHandle> children;
      for (QPDFObjectHandle item : it->second)
        if (const auto found = made.find(item.getObjectPtr()); found != made.end()) children.push_back(found->second);
      if (it + 1 == nodes.rend()) {
        Append(children);
        return;
      }
      QPDFObjectHandle item = it->first;
      const std::optional<QPDFObjectHandle> dest = OutlineDestination(item);
      if (!dest && children.empty()) continue;
      QPDFObjectHandle copy = target_.makeIndirectObject(QPDFObjectHandle::newDictionary());
      if (QPDFObjectHandle title = Entry(item, "/Title"); title.isString())
        copy.replaceKey("/Title", QPDFObjectHandle::newString(title.getStringValue()));
      else copy.replaceKey("/Title", QPDFObjectHandle::newString(""));
      for (const char* key : {"/C", "/F"})
        if (QPDFObjectHandle value = Entry(item, key); value.isArray() || value.isInteger())
          copy.replaceKey(key, Scalars(value));
      if (dest) copy.replaceKey("/Dest", *dest);
      QPDFObjectHandle count = Entry(item, "/Count");
      if (!children.empty())
        copy.replaceKey("/Count", QPDFObjectHandle::newInteger(count.isInteger() && count.getIntValue() < 0 ? -1 : 1));
      Link(copy, children);
      made.emplace(item.getObjectPtr(), copy);
    }
  }

  bool changed() const { return changed_; }

  // Writes the named destinations brought in into the target's "Dests"
  // name tree: the tree is written anew as one leaf of every name in order
  // (a tree the PDF library would split leaf by leaf, name by name, cost
  // time that grew with the square of the names).
  void WriteNames() {
    if (added_.empty()) return;
    QPDFObjectHandle root = target_.getRoot();
    QPDFObjectHandle names = Entry(root, "/Names");
    if (!names.isDictionary()) {
      names = target_.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/Names", names);
    }
    QPDFObjectHandle dests = Entry(names, "/Dests");
    if (!dests.isDictionary()) {
      dests = target_.makeIndirectObject(QPDFObjectHandle::newDictionary());
      names.replaceKey("/Dests", dests);
    }
    struct Pair {
      std::string bytes;
      QPDFObjectHandle key, value;
    };
    std::vector<Pair> all;
    for (QPDFObjectHandle leaf : TreeLeaves(dests)) {
      QPDFObjectHandle pairs = Entry(leaf, "/Names");
      const int n = pairs.isArray() ? pairs.getArrayNItems() : 0;
      for (int i = 0; i + 1 < n; i += 2)
        if (QPDFObjectHandle key = pairs.getArrayItem(i); key.isString())
          all.push_back({key.getStringValue(), key, pairs.getArrayItem(i + 1)});
    }
    for (auto& [key, value] : added_) all.push_back({key.getStringValue(), key, value});
    std::stable_sort(all.begin(), all.end(), [](const Pair& a, const Pair& b) { return a.bytes < b.bytes; });
    std::vector<QPDFObjectHandle> flat;
    flat.reserve(2 * all.size());
    for (const Pair& pair : all) {
      flat.push_back(pair.key);
      flat.push_back(pair.value);
    }
    dests.removeKey("/Kids");
    dests.removeKey("/Limits");
    dests.replaceKey("/Names", QPDFObjectHandle::newArray(flat));
    added_.clear();
  }

 private:
  QPDF& target_;
  QPDF& source_;
  std::map<std::string, long long>& nextNumber_;   // the document's next number to try for a name
  std::map<QPDFObjGen, QPDFObjectHandle> copyOf_;  // source page -> its copy
  std::set<QPDFObjGen> isCopy_;                    // the copies
  std::map<std::string, std::string> carried_;     // source name ("/" a name, "(" a string) -> target name
  std::set<std::string> taken_;                    // target names given in this insertion
  // The named destinations brought in (key, destination), written into the
  // target's name tree at the end, all at once.
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> added_;
  // The names the target's named destinations use (tree keys as bytes,
  // dictionary keys without the slash), read once needed.
  std::optional<std::set<std::string>> treeNames_, dictNames_;
  std::vector<QPDFObjectHandle> sourcePages_;                          // the source's pages in order, once needed
  std::optional<std::map<std::string, QPDFObjectHandle>> sourceTree_;  // the source's "Dests" name tree, once needed
  ActionMemory actions_;
  bool changed_ = false;

  // A copy of a value of the source made of numbers, names and arrays of
  // them (a colour, a destination's place); null for anything else, and for
  // arrays nested deeper than such values go (an array that holds itself).
  static QPDFObjectHandle Scalars(QPDFObjectHandle value, int depth = 0) {
    if (value.isArray()) {
      if (depth >= kScalarsDepth) return QPDFObjectHandle::newNull();
      QPDFObjectHandle out = QPDFObjectHandle::newArray();
      for (QPDFObjectHandle item : value.getArrayAsVector()) out.appendItem(Scalars(item, depth + 1));
      return out;
    }
    if (value.isInteger()) return QPDFObjectHandle::newInteger(value.getIntValue());
    if (value.isReal()) return QPDFObjectHandle::newReal(value.getRealValue());
    if (value.isName()) return QPDFObjectHandle::newName(value.getName());
    if (value.isBool()) return QPDFObjectHandle::newBool(value.getBoolValue());
    return QPDFObjectHandle::newNull();
  }

  // The explicit destination array of a destination value, or null.
  static QPDFObjectHandle Explicit(QPDFObjectHandle dest) {
    if (dest.isDictionary()) dest = Entry(dest, "/D");
    return dest.isArray() && dest.getArrayNItems() >= 1 ? dest : QPDFObjectHandle::newNull();
  }

  // The source's destination of a name (a name object: the catalogue's
  // "Dests" first; a string: the name tree first), or null.
  QPDFObjectHandle SourceNamed(QPDFObjectHandle name) {
    QPDFObjectHandle root = source_.getRoot();
    const std::string key = name.isName() ? name.getName().substr(1) : name.getStringValue();
    QPDFObjectHandle dict = Entry(Entry(root, "/Dests"), "/" + key);
    if (!sourceTree_) {
      // The name tree read once, so that a file whose every link names a
      // destination costs one walk of its names, not one per link.
      sourceTree_.emplace();
      for (QPDFObjectHandle leaf : TreeLeaves(Entry(Entry(root, "/Names"), "/Dests"))) {
        QPDFObjectHandle pairs = Entry(leaf, "/Names");
        const int n = pairs.isArray() ? pairs.getArrayNItems() : 0;
        for (int i = 0; i + 1 < n; i += 2)
          if (pairs.getArrayItem(i).isString())
            sourceTree_->emplace(pairs.getArrayItem(i).getStringValue(), pairs.getArrayItem(i + 1));
      }
    }
    const auto found = sourceTree_->find(key);
    QPDFObjectHandle tree = found != sourceTree_->end() ? found->second : QPDFObjectHandle::newNull();
    if (name.isName()) return dict.isNull() ? tree : dict;
    return tree.isNull() ? dict : tree;
  }

  // The source's page a destination names, by reference or by number (0
  // for its first page); null for none.
  QPDFObjectHandle SourcePage(QPDFObjectHandle page) {
    if (!page.isInteger()) return page;
    if (sourcePages_.empty()) sourcePages_ = source_.getAllPages();
    const long long index = page.getIntValue();
    if (index < 0 || static_cast<unsigned long long>(index) >= sourcePages_.size()) return QPDFObjectHandle::newNull();
    return sourcePages_[static_cast<std::size_t>(index)];
  }

  // The target's destination array for an explicit destination of the
  // source: the copy of its page and the same place; null when its page
  // did not come along.
  QPDFObjectHandle TargetArray(QPDFObjectHandle sourceArray) {
    QPDFObjectHandle page = SourcePage(sourceArray.getArrayItem(0));
    const auto copy = page.isIndirect() ? copyOf_.find(page.getObjGen()) : copyOf_.end();
    if (copy == copyOf_.end()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle out = QPDFObjectHandle::newArray();
    out.appendItem(copy->second);
    for (int i = 1; i < sourceArray.getArrayNItems(); ++i) out.appendItem(Scalars(sourceArray.getArrayItem(i)));
    return out;
  }

  // A name the target does not use yet: the source's, else with "_2", "_3", ...
  // The number to try first is the one after the last given for the name,
  // so a page inserted a thousand times does not try a thousand names each
  // time.
  std::string FreeName(const std::string& wanted) {
    if (!treeNames_) {
      QPDFObjectHandle root = target_.getRoot();
      treeNames_.emplace();
      dictNames_.emplace();
      for (QPDFObjectHandle leaf : TreeLeaves(Entry(Entry(root, "/Names"), "/Dests"))) {
        QPDFObjectHandle pairs = Entry(leaf, "/Names");
        const int n = pairs.isArray() ? pairs.getArrayNItems() : 0;
        for (int i = 0; i < n; i += 2)
          if (pairs.getArrayItem(i).isString()) treeNames_->insert(pairs.getArrayItem(i).getStringValue());
      }
      if (QPDFObjectHandle dict = Entry(root, "/Dests"); dict.isDictionary())
        for (const std::string& key : dict.getKeys()) dictNames_->insert(key.substr(1));
    }
    long long& next = nextNumber_[wanted];
    for (long long k = std::max(next, 1LL);; ++k) {
      const std::string name = k == 1 ? wanted : wanted + "_" + std::to_string(k);
      const std::string bytes = QPDFObjectHandle::newUnicodeString(name).getStringValue();
      if (taken_.count(name) == 0 && treeNames_->count(bytes) == 0 && dictNames_->count(name) == 0) {
        next = k + 1;
        treeNames_->insert(bytes);
        return name;
      }
    }
  }

  // The target's name for a source name whose destination leads to a copy,
  // brought into the target once; none when it leads elsewhere.
  std::optional<std::string> Carry(QPDFObjectHandle name) {
    const std::string key = name.isName() ? name.getName() : "(" + name.getStringValue();
    if (const auto found = carried_.find(key); found != carried_.end()) return found->second;
    return CarryFound(key, name.isName() ? name.getName().substr(1) : name.getUTF8Value(), SourceNamed(name));
  }

  // The same for a name (key: "/" and a name's text, "(" and a string's
  // bytes; wanted: the text to give it) whose destination in the source is
  // value.
  std::optional<std::string> CarryFound(const std::string& key, const std::string& wanted, QPDFObjectHandle value) {
    if (const auto found = carried_.find(key); found != carried_.end()) return found->second;
    value = Explicit(value);
    QPDFObjectHandle array = value.isNull() ? value : TargetArray(value);
    if (array.isNull()) return std::nullopt;
    const std::string given = FreeName(wanted);
    added_.emplace_back(QPDFObjectHandle::newUnicodeString(given), array);
    taken_.insert(given);
    carried_.emplace(key, given);
    changed_ = true;
    return given;
  }

  // A destination copied with a page: kept when it leads to a copy, by its
  // name when the name was brought along; dropped otherwise.
  DestFate JudgeCopied(QPDFObjectHandle dest) {
    if (dest.isName() || dest.isString()) {
      std::optional<std::string> given;
      try {
        given = Carry(dest);
      } catch (const std::exception&) {
        // A name the source's or the target's trees cannot give leads nowhere.
      }
      changed_ = true;
      if (!given) return {DestFate::kDrop, {}};
      return {DestFate::kReplace, QPDFObjectHandle::newUnicodeString(*given)};
    }
    if (dest.isDictionary()) {
      // A destination dictionary naming its destination by "D".
      QPDFObjectHandle named = Entry(dest, "/D");
      if (named.isName() || named.isString()) {
        const DestFate fate = JudgeCopied(named);
        if (fate.kind == DestFate::kReplace) dest.replaceKey("/D", fate.replacement);
        return fate.kind == DestFate::kDrop ? fate : DestFate{};
      }
    }
    QPDFObjectHandle array = Explicit(dest);
    if (array.isNull()) return {};
    QPDFObjectHandle page = array.getArrayItem(0);
    if (page.isIndirect() && isCopy_.count(page.getObjGen()) != 0) return {};
    changed_ = true;
    if (page.isInteger()) {
      // The number of a page of the source: its copy, when it came along.
      QPDFObjectHandle source = SourcePage(page);
      const auto copy = source.isIndirect() ? copyOf_.find(source.getObjGen()) : copyOf_.end();
      if (copy != copyOf_.end()) {
        array.setArrayItem(0, copy->second);
        return {};
      }
    }
    return {DestFate::kDrop, {}};
  }

  // The target's destination for a source outline item: an explicit one, or
  // a name brought along; none when it leads to no copy.
  std::optional<QPDFObjectHandle> OutlineDestination(QPDFObjectHandle item) {
    QPDFObjectHandle dest = Entry(item, "/Dest");
    if (dest.isNull()) {
      QPDFObjectHandle action = Entry(item, "/A");
      QPDFObjectHandle s = Entry(action, "/S");
      if (!s.isName() || s.getName() != "/GoTo") return std::nullopt;
      dest = Entry(action, "/D");
    }
    if (dest.isName() || dest.isString()) {
      try {
        if (const std::optional<std::string> given = Carry(dest)) return QPDFObjectHandle::newUnicodeString(*given);
      } catch (const std::exception&) {
      }
      return std::nullopt;
    }
    QPDFObjectHandle array = Explicit(dest);
    if (array.isNull()) return std::nullopt;
    array = TargetArray(array);
    if (array.isNull()) return std::nullopt;
    return array;
  }

  // Makes items the items under parent, in order.
  static void Link(QPDFObjectHandle parent, std::vector<QPDFObjectHandle> items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].replaceKey("/Parent", parent);
      if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
      if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
    }
    if (items.empty()) return;
    parent.replaceKey("/First", items.front());
    parent.replaceKey("/Last", items.back());
  }

  // Puts the copied top items after the target's own.
  void Append(const std::vector<QPDFObjectHandle>& items) {
    if (items.empty()) return;
    QPDFObjectHandle root = target_.getRoot();
    QPDFObjectHandle outlines = Entry(root, "/Outlines");
    if (!outlines.isDictionary()) {
      outlines = target_.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
      root.replaceKey("/Outlines", outlines);
    }
    std::set<QPDFObjGen> seen;
    FirstVisit(seen, outlines);
    std::vector<QPDFObjectHandle> all = OutlineChildren(outlines, seen);
    for (QPDFObjectHandle item : all) item.removeKey("/Prev"), item.removeKey("/Next");
    all.insert(all.end(), items.begin(), items.end());
    Link(outlines, all);
    RecountOutline(outlines);
    changed_ = true;
  }
};

}  // namespace

void InsertFollowDestinations(_t_PDDoc* doc, QPDF& source, const std::vector<QPDFObjectHandle>& sourcePages,
                              const std::vector<QPDFObjectHandle>& copies, bool names, bool outline) {
  if (copies.empty()) return;
  QPDF& target = *doc->cos.qpdf;
  InsertFollower follower(target, source, sourcePages, copies, doc->destinationNameNumbers);
  try {
    follower.Copies(copies);
  } catch (...) {
    // The names the links judged so far were given take their destinations.
    follower.WriteNames();
    throw;
  }
  if (names) {
    try {
      follower.Names();
    } catch (const std::exception&) {
      // A source name tree the PDF library cannot read brings nothing more.
    }
  }
  if (outline) {
    try {
      follower.Outline();
    } catch (const std::exception&) {
      // A source outline the PDF library cannot read brings nothing.
    }
  }
  follower.WriteNames();
  if (follower.changed()) CosMarkDirty(&doc->cos);
}

}  // namespace zvhost
