// Name trees of documents (PDDocCreateNameTree and the PDNameTree calls):
// the catalog's /Names dictionary holds each tree's root; keys are strings.
// The host keeps a tree as one sorted /Names array at its root, splitting
// nothing; trees read from files may have /Kids, which lookups follow.
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include "HostDocument.h"

namespace zvhost {

// Gives access to a document's name trees through a PDNameTree, which holds only a Cos handle to
// the tree's root dictionary. Creating one finds the root under the catalog or adds an empty one,
// so asking twice for the same name reaches the same tree. Put and get work out the document from
// that handle and build a new qpdf helper for each call, so nothing is cached between them.
PDNameTree PDDocCreateNameTree(PDDoc pdDoc, ASAtom theTree) {
  _t_PDDoc* doc = CheckDoc(pdDoc);
  const char* name = ASAtomGetString(theTree);
  if (name == nullptr) RaiseHost(ErrSysNone, genErrBadParm);
  return GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
    QPDF& q = *doc->cos.qpdf;
    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle names = root.getKey("/Names");
    if (!names.isDictionary()) {
      // A new dictionary has no trees, so the branch below also runs and its dirty mark covers
      // this change too.
      names = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/Names", names);
    }
    const std::string key = std::string("/") + name;
    QPDFObjectHandle tree = names.getKey(key);
    if (!tree.isDictionary()) {
      QPDFObjectHandle fresh = QPDFObjectHandle::newDictionary();
      fresh.replaceKey("/Names", QPDFObjectHandle::newArray());
      tree = q.makeIndirectObject(fresh);
      names.replaceKey(key, tree);
      CosMarkDirty(&doc->cos);
    }
    return PDNameTree{CosWrap(&doc->cos, tree, true)};
  });
}

ASBool PDNameTreeIsValid(PDNameTree tree) {
  if (tree.root.id == 0) return false;
  try {
    QPDFObjectHandle h = CosHandle(tree.root);
    // A root that only points to child nodes has /Kids and no /Names, so either array will do.
    return h.isDictionary() && (h.getKey("/Names").isArray() || h.getKey("/Kids").isArray());
  } catch (const HostException&) {
    return false;
  }
}

ASBool PDNameTreePut(PDNameTree tree, CosObj key, CosObj value) {
  _t_CosDoc* doc = nullptr;
  CosEntryOf(tree.root, &doc);
  QPDFObjectHandle k = CosHandle(key);
  if (!k.isString()) RaiseHost(ErrSysCos, cosErrExpectedType);
  QPDFObjectHandle v = CosHandle(value);
  return GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&]() -> ASBool {
    QPDFNameTreeObjectHelper helper(CosHandle(tree.root), *doc->qpdf, true);
    // The key goes in as UTF-8 whatever the string's own encoding, and an existing entry with that
    // key is replaced.
    helper.insert(k.getUTF8Value(), v);
    CosMarkDirty(doc);
    return true;
  });
}

CosObj PDNameTreeGet(PDNameTree tree, const char* key, ASInt32 keyLength) {
  if (key == nullptr || keyLength < 0) RaiseHost(ErrSysNone, genErrBadParm);
  _t_CosDoc* doc = nullptr;
  CosEntryOf(tree.root, &doc);
  return GuardQpdf(ErrSysPDDoc, pdErrDamaged, [&] {
    QPDFNameTreeObjectHelper helper(CosHandle(tree.root), *doc->qpdf);
    QPDFObjectHandle value;
    // The explicit length means key needs no terminator. A missing key gives an empty CosObj, not
    // an error.
    if (!helper.findObject(std::string(key, static_cast<std::size_t>(keyLength)), value)) return CosObj{};
    return CosWrap(doc, value, true);
  });
}

}  // namespace zvhost
