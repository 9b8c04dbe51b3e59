// The page-tree invariant of a saved file: it holds no page object outside
// its page tree and nothing that refers to one, and no two objects claim one
// key into the structure's parent tree. Read with qpdf over every object of
// the file, reachable from the trailer or not (qpdf's object list), and the
// trailer itself.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pagetree {

// What breaks the invariant, one line each ("object 12 0 is a page outside
// the tree", "object 30 0 /Pg refers to page 12 0 outside the tree", "key 3
// of the parent tree is claimed by object 7 0 and object 9 0"); empty when
// it holds. A file qpdf cannot read answers one line saying so.
inline std::vector<std::string> PageTreeFaults(const std::string& path) {
  std::vector<std::string> faults;
  QPDF q;
  try {
    q.setSuppressWarnings(true);
    q.processFile(path.c_str());
    std::set<QPDFObjGen> tree;
    for (const QPDFObjectHandle& page : q.getAllPages()) tree.insert(page.getObjGen());
    const auto outside = [&tree](QPDFObjectHandle h) {
      if (!h.isIndirect() || tree.count(h.getObjGen()) != 0 || !h.isDictionary()) return false;
      QPDFObjectHandle type = h.getKey("/Type");
      return type.isName() && type.getName() == "/Page";
    };
    // The references inside one object (its direct values, to any depth).
    const auto scan = [&](QPDFObjectHandle object, const std::string& what) {
      std::vector<std::pair<QPDFObjectHandle, std::string>> stack{{object, ""}};
      while (!stack.empty()) {
        auto [h, where] = stack.back();
        stack.pop_back();
        QPDFObjectHandle container = h.isStream() ? h.getDict() : h;
        const auto look = [&](QPDFObjectHandle value, const std::string& at) {
          if (value.isIndirect()) {
            if (outside(value))
              faults.push_back(what + " " + at + " refers to page " + value.getObjGen().unparse(' ') +
                               " outside the tree");
          } else if (value.isDictionary() || value.isArray()) {
            stack.emplace_back(value, at);
          }
        };
        if (container.isDictionary()) {
          for (const std::string& key : container.getKeys()) look(container.getKey(key), where + key);
        } else if (container.isArray()) {
          for (int i = 0; i < container.getArrayNItems(); ++i)
            look(container.getArrayItem(i), where + "[" + std::to_string(i) + "]");
        }
      }
    };
    scan(q.getTrailer(), "the trailer");
    for (QPDFObjectHandle object : q.getAllObjects()) {
      const std::string name = "object " + object.getObjGen().unparse(' ');
      if (outside(object)) faults.push_back(name + " is a page outside the tree");
      scan(object, name);
    }
    // The keys into the parent tree: a page's "StructParents", an
    // annotation's "StructParent" of a page of the tree.
    std::map<long long, std::string> claimed;
    const auto claim = [&](QPDFObjectHandle key, const std::string& by) {
      if (!key.isInteger()) return;
      const auto [at, fresh] = claimed.emplace(key.getIntValue(), by);
      if (!fresh && at->second != by)
        faults.push_back("key " + std::to_string(key.getIntValue()) + " of the parent tree is claimed by " +
                         at->second + " and " + by);
    };
    std::set<QPDFObjGen> annotsSeen;
    for (QPDFObjectHandle page : q.getAllPages()) {
      claim(page.getKey("/StructParents"), "page object " + page.getObjGen().unparse(' '));
      QPDFObjectHandle annots = page.getKey("/Annots");
      if (!annots.isArray()) continue;
      for (QPDFObjectHandle annot : annots.getArrayAsVector())
        if (annot.isDictionary() && (!annot.isIndirect() || annotsSeen.insert(annot.getObjGen()).second))
          claim(annot.getKey("/StructParent"), "annotation " + annot.getObjGen().unparse(' '));
    }
  } catch (const std::exception& e) {
    faults.push_back(std::string("the file cannot be read: ") + e.what());
  }
  return faults;
}

// The faults as one text, a line each, for a test's message.
inline std::string Lines(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += fault + "\n";
  return text;
}

}  // namespace pagetree
