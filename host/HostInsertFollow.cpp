// What comes along with pages of another document (see HostPageFollow.h).
//
// A copied link leads by an explicit destination (a page and a place) or by
// the name of a destination. qpdf leaves an explicit destination to a page
// that did not come along as null, and a name would be looked up among the
// target's own named destinations, which may use the same names for other
// pages (every LaTeX file names its pages "page.1", "page.2", ...). So once
// the pages are in, each copy's links and actions are judged: an explicit
// destination to a copy of this insertion stays; a name whose destination
// in the source leads to a copy is brought into the target's "Dests" name
// tree, under the same name when the target does not use it and otherwise
// under the first free one of "name_2", "name_3", ..., and the link takes
// that name; everything else leads nowhere now and goes (a link
// annotation that leads nowhere is removed from its page). Named
// destinations that no copied link or outline item uses stay behind.
//
// Outline items come only when asked (the insertion's bookmarks flag): those
// that lead to a copy, with the items above them as their headings, in
// their order, after the target's own items.
#include <qpdf/QPDFNameTreeObjectHelper.hh>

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

 private:
  QPDF& target_;
  QPDF& source_;
  std::map<std::string, long long>& nextNumber_;    // the document's next number to try for a name
  std::map<QPDFObjGen, QPDFObjectHandle> copyOf_;   // source page -> its copy
  std::set<QPDFObjGen> isCopy_;                     // the copies
  std::map<std::string, std::string> carried_;      // source name ("/" a name, "(" a string) -> target name
  std::set<std::string> taken_;                     // target names given in this insertion
  std::unique_ptr<QPDFNameTreeObjectHelper> tree_;  // the target's "Dests" name tree, once needed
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
    QPDFObjectHandle tree = FindInNameTree(Entry(Entry(root, "/Names"), "/Dests"), key);
    if (name.isName()) return dict.isNull() ? tree : dict;
    return tree.isNull() ? dict : tree;
  }

  // The target's destination array for an explicit destination of the
  // source: the copy of its page and the same place; null when its page
  // did not come along.
  QPDFObjectHandle TargetArray(QPDFObjectHandle sourceArray) {
    QPDFObjectHandle page = sourceArray.getArrayItem(0);
    const auto copy = page.isIndirect() ? copyOf_.find(page.getObjGen()) : copyOf_.end();
    if (copy == copyOf_.end()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle out = QPDFObjectHandle::newArray();
    out.appendItem(copy->second);
    for (int i = 1; i < sourceArray.getArrayNItems(); ++i) out.appendItem(Scalars(sourceArray.getArrayItem(i)));
    return out;
  }

  QPDFNameTreeObjectHelper& Tree() {
    if (tree_) return *tree_;
    QPDFObjectHandle root = target_.getRoot();
    QPDFObjectHandle names = Entry(root, "/Names");
    if (!names.isDictionary()) {
      names = target_.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/Names", names);
    }
    QPDFObjectHandle dests = Entry(names, "/Dests");
    if (!dests.isDictionary()) {
      dests = target_.makeIndirectObject(QPDFObjectHandle::parse("<< /Names [] >>"));
      names.replaceKey("/Dests", dests);
    }
    tree_ = std::make_unique<QPDFNameTreeObjectHelper>(dests, target_);
    return *tree_;
  }

  // A name the target does not use yet: the source's, else with "_2", "_3", ...
  // The number to try first is the one after the last given for the name,
  // so a page inserted a thousand times does not try a thousand names each
  // time.
  std::string FreeName(const std::string& wanted) {
    QPDFObjectHandle root = target_.getRoot();
    QPDFObjectHandle tree = Entry(Entry(root, "/Names"), "/Dests");
    QPDFObjectHandle dict = Entry(root, "/Dests");
    long long& next = nextNumber_[wanted];
    for (long long k = std::max(next, 1LL);; ++k) {
      const std::string name = k == 1 ? wanted : wanted + "_" + std::to_string(k);
      const std::string bytes = QPDFObjectHandle::newUnicodeString(name).getStringValue();
      if (taken_.count(name) == 0 && FindInNameTree(tree, bytes).isNull() && Entry(dict, "/" + name).isNull()) {
        next = k + 1;
        return name;
      }
    }
  }

  // The target's name for a source name whose destination leads to a copy,
  // brought into the target once; none when it leads elsewhere.
  std::optional<std::string> Carry(QPDFObjectHandle name) {
    const std::string key = name.isName() ? name.getName() : "(" + name.getStringValue();
    if (const auto found = carried_.find(key); found != carried_.end()) return found->second;
    QPDFObjectHandle value = Explicit(SourceNamed(name));
    QPDFObjectHandle array = value.isNull() ? value : TargetArray(value);
    if (array.isNull()) return std::nullopt;
    const std::string wanted = name.isName() ? name.getName().substr(1) : name.getUTF8Value();
    const std::string given = FreeName(wanted);
    Tree().insert(given, array);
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
    if (!page.isNull() && !page.isIndirect()) return {};  // a page number: not a page of this document
    changed_ = true;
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
                              const std::vector<QPDFObjectHandle>& copies, bool outline) {
  if (copies.empty()) return;
  QPDF& target = *doc->cos.qpdf;
  InsertFollower follower(target, source, sourcePages, copies, doc->destinationNameNumbers);
  follower.Copies(copies);
  if (outline) {
    try {
      follower.Outline();
    } catch (const std::exception&) {
      // A source outline the PDF library cannot read brings nothing.
    }
  }
  if (follower.changed()) CosMarkDirty(&doc->cos);
}

}  // namespace zvhost
