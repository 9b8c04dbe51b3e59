// Document-level structure carried with pages copied from another document.
//
// Pages reach beyond themselves in two places that live in the catalog: the
// optional content groups their /OC marks name take their on/off state,
// order and locks from /OCProperties, and their widgets are fields only when
// /AcroForm lists them. A copy without those entries prints a layer its
// author switched off and shows fields that cannot be filled. Each page
// insertion therefore brings the groups its pages use and the fields of the
// widgets that came along, merged with what the target already holds.
//
// Source objects reach the target through the same route the pages took, so
// a group or field the pages already brought is the same object here, never
// a second copy.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HostDocument.h"
#include "host/api/FieldNames.h"

namespace zvhost {
namespace {

bool IsName(QPDFObjectHandle h, const char* name) { return h.isName() && h.getName() == name; }

bool HasType(QPDFObjectHandle dict, const char* type) {
  return dict.isDictionary() && IsName(DictValue(dict, "/Type"), type);
}

// Copies a source value into the target: indirect objects through the
// insertion's route, direct containers rebuilt around their copied items.
class Carrier {
 public:
  Carrier(QPDF& target, QPDF* bridge) : target_(target), bridge_(bridge) {}

  QPDFObjectHandle Carry(QPDFObjectHandle h, int depth = 0) {
    if (h.isIndirect()) {
      nesting_.Check(h);
      if (bridge_ != nullptr) h = bridge_->copyForeignObject(h);
      return target_.copyForeignObject(h);
    }
    if (depth > 64) return QPDFObjectHandle::newNull();
    if (h.isArray()) {
      QPDFObjectHandle out = QPDFObjectHandle::newArray();
      for (auto& item : h.getArrayAsVector()) out.appendItem(Carry(item, depth + 1));
      return out;
    }
    if (h.isDictionary()) {
      QPDFObjectHandle out = QPDFObjectHandle::newDictionary();
      for (auto& [key, value] : h.getDictAsMap()) out.replaceKey(key, Carry(value, depth + 1));
      return out;
    }
    if (h.isStream()) return QPDFObjectHandle::newNull();  // streams are always indirect
    return h.shallowCopy();
  }

 private:
  QPDF& target_;
  QPDF* bridge_;
  CopyNesting nesting_;
};

// --- optional content ---

// The optional content groups reachable from the pages: through their
// resources, forms, annotations and membership dictionaries, never through
// other pages, the page tree, or actions and destinations that lead elsewhere.
std::set<QPDFObjGen> GroupsUsedBy(const std::vector<QPDFObjectHandle>& pages, bool withAnnots) {
  static const std::set<std::string> kSkipped{"/Parent", "/P", "/B", "/Dest", "/A", "/AA", "/Next", "/Thumb"};
  std::set<QPDFObjGen> groups, seen;
  std::vector<std::pair<QPDFObjectHandle, int>> todo;
  for (QPDFObjectHandle page : pages) {
    if (!page.isDictionary()) continue;
    for (auto& [key, value] : page.getDictAsMap())
      if (kSkipped.count(key) == 0 && (withAnnots || key != "/Annots")) todo.emplace_back(value, 0);
  }
  while (!todo.empty()) {
    auto [h, depth] = todo.back();
    todo.pop_back();
    if (depth > 200) continue;
    if (h.isIndirect() && !seen.insert(h.getObjGen()).second) continue;
    if (h.isArray()) {
      for (auto& item : h.getArrayAsVector()) todo.emplace_back(item, depth + 1);
      continue;
    }
    QPDFObjectHandle dict = h.isStream() ? h.getDict() : h;
    if (!dict.isDictionary() || HasType(dict, "/Page") || HasType(dict, "/Pages")) continue;
    if (HasType(dict, "/OCG") && h.isIndirect()) {
      groups.insert(h.getObjGen());
      continue;
    }
    for (auto& [key, value] : dict.getDictAsMap())
      if (kSkipped.count(key) == 0) todo.emplace_back(value, depth + 1);
  }
  return groups;
}

bool Used(const std::set<QPDFObjGen>& used, QPDFObjectHandle h) {
  return h.isIndirect() && used.count(h.getObjGen()) != 0;
}

// An /Order array (labels and nested lists) with only the used groups; a
// list left without a group goes, its label with it. Each nested list is
// visited once: a list that holds itself, or lists that hold the next one
// twice over (a doubling of paths at every level), are read in one pass, a
// list met again being left out.
QPDFObjectHandle FilterOrder(QPDFObjectHandle order, const std::set<QPDFObjGen>& used, std::set<QPDFObjGen>* visited,
                             int depth) {
  QPDFObjectHandle out = QPDFObjectHandle::newArray();
  if (!order.isArray() || depth > 32) return out;
  if (order.isIndirect() && !visited->insert(order.getObjGen()).second) return out;
  bool anyGroup = false;
  for (auto& item : order.getArrayAsVector()) {
    if (item.isArray()) {
      QPDFObjectHandle inner = FilterOrder(item, used, visited, depth + 1);
      if (inner.getArrayNItems() > 0) {
        out.appendItem(inner);
        anyGroup = true;
      }
    } else if (item.isString()) {
      out.appendItem(item);
    } else if (Used(used, item)) {
      out.appendItem(item);
      anyGroup = true;
    }
  }
  return anyGroup ? out : QPDFObjectHandle::newArray();
}

// The used groups of a list of groups, in the list's order.
QPDFObjectHandle FilterGroups(QPDFObjectHandle list, const std::set<QPDFObjGen>& used) {
  QPDFObjectHandle out = QPDFObjectHandle::newArray();
  if (!list.isArray()) return out;
  for (auto& item : list.getArrayAsVector())
    if (Used(used, item)) out.appendItem(item);
  return out;
}

bool InList(QPDFObjectHandle list, QPDFObjectHandle h) {
  if (!list.isArray() || !h.isIndirect()) return false;
  for (auto& item : list.getArrayAsVector())
    if (item.isIndirect() && item.getObjGen() == h.getObjGen()) return true;
  return false;
}

// The array under key of dict, made (empty) when absent or no array.
QPDFObjectHandle ArrayAt(QPDFObjectHandle dict, const char* key) {
  QPDFObjectHandle value = DictValue(dict, key);
  if (value.isArray()) return value;
  dict.replaceKey(key, QPDFObjectHandle::newArray());
  return dict.getKey(key);
}

// The dictionary under key of dict, made (empty, direct) when absent.
QPDFObjectHandle DictAt(QPDFObjectHandle dict, const char* key) {
  QPDFObjectHandle value = DictValue(dict, key);
  if (value.isDictionary()) return value;
  dict.replaceKey(key, QPDFObjectHandle::newDictionary());
  return dict.getKey(key);
}

void AppendItems(QPDFObjectHandle to, QPDFObjectHandle items) {
  for (auto& item : items.getArrayAsVector()) to.appendItem(item);
}

void CarryOptionalContent(QPDF& target, QPDF& source, Carrier& carrier, const std::vector<QPDFObjectHandle>& pages,
                          bool withAnnots) {
  QPDFObjectHandle props = DictValue(source.getRoot(), "/OCProperties");
  if (!props.isDictionary()) return;
  const std::set<QPDFObjGen> used = GroupsUsedBy(pages, withAnnots);
  if (used.empty()) return;
  QPDFObjectHandle config = DictValue(props, "/D");
  if (!config.isDictionary()) config = QPDFObjectHandle::newDictionary();

  // The used groups in the source's order, then any the list forgot.
  std::vector<QPDFObjectHandle> groups;
  std::set<QPDFObjGen> listed;
  QPDFObjectHandle sourceGroups = DictValue(props, "/OCGs");
  if (sourceGroups.isArray())
    for (auto& g : sourceGroups.getArrayAsVector())
      if (Used(used, g) && listed.insert(g.getObjGen()).second) groups.push_back(g);
  for (const QPDFObjGen& og : used)
    if (listed.insert(og).second) groups.push_back(source.getObject(og));

  const bool sourceBaseOff = IsName(DictValue(config, "/BaseState"), "/OFF");
  QPDFObjectHandle sourceOn = DictValue(config, "/ON"), sourceOff = DictValue(config, "/OFF");

  QPDFObjectHandle root = target.getRoot();
  const bool hadProps = DictValue(root, "/OCProperties").isDictionary();
  QPDFObjectHandle targetProps = DictAt(root, "/OCProperties");
  QPDFObjectHandle targetGroups = ArrayAt(targetProps, "/OCGs");
  QPDFObjectHandle targetConfig = DictAt(targetProps, "/D");
  const bool targetBaseOff = IsName(DictValue(targetConfig, "/BaseState"), "/OFF");
  const bool hadOrder = DictValue(targetConfig, "/Order").isArray();
  QPDFObjectHandle targetGroupsBefore = targetGroups.shallowCopy();

  std::vector<QPDFObjectHandle> added;  // source groups new to the target
  for (auto& g : groups) {
    QPDFObjectHandle copy = carrier.Carry(g);
    if (InList(targetGroups, copy)) continue;
    targetGroups.appendItem(copy);
    added.push_back(g);
    const bool off = sourceBaseOff ? !InList(sourceOn, g) : InList(sourceOff, g);
    // The target's base state decides which list states the group's default.
    if (off && !targetBaseOff) ArrayAt(targetConfig, "/OFF").appendItem(copy);
    if (!off && targetBaseOff) ArrayAt(targetConfig, "/ON").appendItem(copy);
  }
  if (added.empty()) return;
  std::set<QPDFObjGen> addedSet;
  for (auto& g : added) addedSet.insert(g.getObjGen());

  QPDFObjectHandle order = DictValue(config, "/Order");
  if (order.isArray()) {
    QPDFObjectHandle targetOrder = ArrayAt(targetConfig, "/Order");
    // A target that listed groups without an order showed them all: keep them shown.
    if (hadProps && !hadOrder) AppendItems(targetOrder, targetGroupsBefore);
    std::set<QPDFObjGen> visited;
    AppendItems(targetOrder, carrier.Carry(FilterOrder(order, addedSet, &visited, 0)));
  } else if (hadOrder) {
    QPDFObjectHandle targetOrder = ArrayAt(targetConfig, "/Order");
    for (auto& g : added) targetOrder.appendItem(carrier.Carry(g));
  }
  if (QPDFObjectHandle locked = FilterGroups(DictValue(config, "/Locked"), addedSet); locked.getArrayNItems() > 0)
    AppendItems(ArrayAt(targetConfig, "/Locked"), carrier.Carry(locked));
  if (QPDFObjectHandle radio = DictValue(config, "/RBGroups"); radio.isArray())
    for (auto& set : radio.getArrayAsVector())
      if (QPDFObjectHandle kept = FilterGroups(set, addedSet); kept.getArrayNItems() > 1)
        ArrayAt(targetConfig, "/RBGroups").appendItem(carrier.Carry(kept));
  // Usage applied automatically (a group hidden when printing, say).
  if (QPDFObjectHandle autos = DictValue(config, "/AS"); autos.isArray())
    for (auto& entry : autos.getArrayAsVector()) {
      if (!entry.isDictionary()) continue;
      QPDFObjectHandle kept = FilterGroups(DictValue(entry, "/OCGs"), addedSet);
      if (kept.getArrayNItems() == 0) continue;
      QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
      copy.replaceKey("/Event", carrier.Carry(DictValue(entry, "/Event")));
      copy.replaceKey("/Category", carrier.Carry(DictValue(entry, "/Category")));
      copy.replaceKey("/OCGs", carrier.Carry(kept));
      ArrayAt(targetConfig, "/AS").appendItem(copy);
    }
}

// --- interactive form ---

std::string FieldName(QPDFObjectHandle field) {
  QPDFObjectHandle t = DictValue(field, "/T");
  return t.isString() ? t.getUTF8Value() : std::string();
}

// The top of a field's parent chain.
QPDFObjectHandle RootField(QPDFObjectHandle field) {
  std::set<QPDFObjGen> seen;
  for (int depth = 0; depth < 100; ++depth) {
    QPDFObjectHandle parent = DictValue(field, "/Parent");
    if (!parent.isDictionary() || (parent.isIndirect() && !seen.insert(parent.getObjGen()).second)) break;
    field = parent;
  }
  return field;
}

// A field of several widgets comes along whole with the widget a copied
// page holds: its widgets on pages left behind came too (on no page now).
// They leave the fields' kids, and so does a field below left without
// widgets, so that the form holds only widgets of pages it has. Each field
// is decided once, after the fields below it.
void LeaveOutWidgetsOfOtherPages(const std::vector<QPDFObjectHandle>& fields,
                                 const std::vector<QPDFObjectHandle>& copies) {
  std::set<QPDFObjGen> onCopies;
  for (QPDFObjectHandle page : copies) {
    QPDFObjectHandle annots = DictValue(page, "/Annots");
    if (annots.isArray())
      for (auto& annot : annots.getArrayAsVector())
        if (annot.isIndirect()) onCopies.insert(annot.getObjGen());
  }
  std::vector<QPDFObjectHandle> order;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> stack(fields.rbegin(), fields.rend());
  while (!stack.empty()) {
    QPDFObjectHandle field = stack.back();
    stack.pop_back();
    if (!field.isDictionary() || (field.isIndirect() && !seen.insert(field.getObjGen()).second)) continue;
    order.push_back(field);
    QPDFObjectHandle kids = DictValue(field, "/Kids");
    if (!kids.isArray()) continue;
    std::vector<QPDFObjectHandle> items = kids.getArrayAsVector();
    stack.insert(stack.end(), items.rbegin(), items.rend());
  }
  std::set<QPDFObjGen> left;  // widgets and fields that stay behind
  const auto isLeft = [&left](QPDFObjectHandle h) { return h.isIndirect() && left.count(h.getObjGen()) != 0; };
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    QPDFObjectHandle field = *it;
    QPDFObjectHandle kids = DictValue(field, "/Kids");
    if (kids.isArray() && kids.getArrayNItems() > 0) {
      std::vector<QPDFObjectHandle> kept;
      for (auto& kid : kids.getArrayAsVector())
        if (!isLeft(kid)) kept.push_back(kid);
      if (kept.size() != static_cast<std::size_t>(kids.getArrayNItems())) {
        field.replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
        if (kept.empty() && field.isIndirect()) left.insert(field.getObjGen());
      }
    } else if (IsName(DictValue(field, "/Subtype"), "/Widget") && field.isIndirect() &&
               onCopies.count(field.getObjGen()) == 0) {
      left.insert(field.getObjGen());
    }
  }
}

void CarryForm(QPDF& target, QPDF& source, Carrier& carrier, const std::vector<QPDFObjectHandle>& copies) {
  QPDFObjectHandle sourceForm = DictValue(source.getRoot(), "/AcroForm");
  if (!sourceForm.isDictionary()) return;
  // The top-level fields of the widgets that came along, in page order.
  std::vector<QPDFObjectHandle> fields;
  std::set<QPDFObjGen> found;
  for (QPDFObjectHandle page : copies) {
    QPDFObjectHandle annots = DictValue(page, "/Annots");
    if (!annots.isArray()) continue;
    for (auto& annot : annots.getArrayAsVector()) {
      if (!annot.isDictionary() || !IsName(DictValue(annot, "/Subtype"), "/Widget")) continue;
      QPDFObjectHandle field = RootField(annot);
      if (field.isIndirect() && found.insert(field.getObjGen()).second) fields.push_back(field);
    }
  }
  if (fields.empty()) return;
  LeaveOutWidgetsOfOtherPages(fields, copies);

  QPDFObjectHandle root = target.getRoot();
  QPDFObjectHandle form = DictValue(root, "/AcroForm");
  if (!form.isDictionary()) {
    root.replaceKey("/AcroForm", target.makeIndirectObject(QPDFObjectHandle::newDictionary()));
    form = root.getKey("/AcroForm");
  }
  QPDFObjectHandle targetFields = ArrayAt(form, "/Fields");
  std::set<QPDFObjGen> present;
  std::set<std::string> names;
  std::map<std::string, unsigned> nextNumber;
  for (auto& f : targetFields.getArrayAsVector()) {
    if (f.isIndirect()) present.insert(f.getObjGen());
    if (f.isDictionary()) names.insert(FieldName(f));
  }
  QPDFObjectHandle sourceDA = DictValue(sourceForm, "/DA"), sourceQ = DictValue(sourceForm, "/Q");
  QPDFObjectHandle targetDA = DictValue(form, "/DA"), targetQ = DictValue(form, "/Q");
  const bool daDiffers =
      sourceDA.isString() && !(targetDA.isString() && targetDA.getUTF8Value() == sourceDA.getUTF8Value());
  const bool qDiffers = sourceQ.isInteger() && !(targetQ.isInteger() && targetQ.getIntValue() == sourceQ.getIntValue());
  for (auto& field : fields) {
    if (present.count(field.getObjGen()) != 0) continue;
    present.insert(field.getObjGen());
    std::string name = FieldName(field);
    if (!name.empty() && names.count(name) != 0) {
      name = UniqueFieldName(name, names, &nextNumber);
      field.replaceKey("/T", QPDFObjectHandle::newUnicodeString(name));
    }
    if (!name.empty()) names.insert(name);
    // Values the field inherited from the source's form, where the target's differ.
    if (daDiffers && targetDA.isString() && !field.hasKey("/DA")) field.replaceKey("/DA", sourceDA.shallowCopy());
    if (qDiffers && targetQ.isInteger() && !field.hasKey("/Q")) field.replaceKey("/Q", sourceQ.shallowCopy());
    targetFields.appendItem(field);
  }
  if (!targetDA.isString() && sourceDA.isString()) form.replaceKey("/DA", sourceDA.shallowCopy());
  if (!targetQ.isInteger() && sourceQ.isInteger()) form.replaceKey("/Q", sourceQ.shallowCopy());
  if (QPDFObjectHandle need = DictValue(sourceForm, "/NeedAppearances"); need.isBool() && need.getBoolValue())
    form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
  if (QPDFObjectHandle flags = DictValue(sourceForm, "/SigFlags"); flags.isInteger()) {
    QPDFObjectHandle had = DictValue(form, "/SigFlags");
    const long long merged = flags.getIntValue() | (had.isInteger() ? had.getIntValue() : 0);
    form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(merged));
  }
  // Default resources: the fonts and others the fields' appearances name,
  // each under a name the target does not already use.
  if (QPDFObjectHandle resources = DictValue(sourceForm, "/DR"); resources.isDictionary()) {
    QPDFObjectHandle targetResources = DictAt(form, "/DR");
    for (auto& [category, entries] : resources.getDictAsMap()) {
      if (!entries.isDictionary()) continue;
      QPDFObjectHandle into = DictAt(targetResources, category.c_str());
      if (!into.isDictionary()) continue;
      for (auto& [name, value] : entries.getDictAsMap())
        if (!into.hasKey(name)) into.replaceKey(name, carrier.Carry(value));
    }
  }
}

}  // namespace

void CarryDocStructure(_t_PDDoc* doc, _t_PDDoc* src, QPDF* bridge, const std::vector<QPDFObjectHandle>& sourcePages,
                       const std::vector<QPDFObjectHandle>& copies, bool withAnnots, bool withForm) {
  if (doc == src || copies.empty()) return;
  QPDF& target = *doc->cos.qpdf;
  QPDF& source = *src->cos.qpdf;
  Carrier carrier(target, bridge);
  const std::vector<QPDFObjectHandle> inserted(
      sourcePages.begin(),
      sourcePages.begin() + static_cast<std::ptrdiff_t>(std::min(sourcePages.size(), copies.size())));
  CarryOptionalContent(target, source, carrier, inserted, withAnnots);
  if (withAnnots && withForm) CarryForm(target, source, carrier, copies);
}

}  // namespace zvhost
