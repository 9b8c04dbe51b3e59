// The stored page-size collection (see PageSizeStore.h).
#include "pdf/pagesizes/PageSizeStore.h"

#include <vector>

#include "core/cabinet/ZvCab.h"
#include "core/cabinet/ZvCabHelpers.h"
#include "core/messages/MessageTable.h"
#include "core/persist/ZvCabPersist.h"
#include "pdf/Units.h"
#include "pdf/pagesizes/PageSizeCab.h"

namespace {

// Keeps one page-size collection in memory for the whole process and ties it to a persistent
// cabinet. The getter loads the collection on first use or when the cabinet is out of date,
// building it from the stored user sizes followed by system sizes; saving writes back just the
// named, non-system ones. All state sits in one static record reached through Store(). A replaced
// collection moves to the retired list instead of being destroyed, so pointers handed out earlier
// stay usable.
struct SPageSizeStore {
  SZvCabPersist* persist = nullptr;
  SZvCab* collection = nullptr;  // gSystemDefaultPageSizeCollection
  // Collections replaced by a reload: kept alive for the rest of the process,
  // because callers may still hold them.
  std::vector<SZvCab*> retired;
};

SPageSizeStore& Store() {
  static SPageSizeStore store;
  return store;
}

// Leaves the current collection null, which makes the next GetSystemDefaultPageSizeCollection load
// a new one.
void RetireCollection() {
  SPageSizeStore& store = Store();
  if (store.collection != nullptr) store.retired.push_back(store.collection);
  store.collection = nullptr;
}

}  // namespace

SZvCabPersist* PageSizePersist() {
  SPageSizeStore& store = Store();
  if (store.persist == nullptr) {
    store.persist = NewZvCabPersist("pagesize4");
    ZvCabPersistSetOldName(store.persist, "pagesize", kZvCabPersistOldNameInOldFolder);
    ZvCabPersistSetWriteableDirectory(store.persist);
    ZvCabPersistSetAutoCommitMode(store.persist, true);
    ZvCabPersistSetSyncMode(store.persist, true);
  }
  return store.persist;
}

SZvCab* NewPageSizeCollectionDefault() {
  ZvCabPtr coll(ZvCabNewInner());
  const bool large = SupportsAcrobat4PageSizes();
  auto add = [&coll](SZvCab* size) {
    ZvCabPutBool(size, "System", true);
    ZvCabPutCabAnon(coll.get(), size);
  };
  // With large sizes supported the list gets both a 45 by 45 inch entry and a 200 by 200 Maximum;
  // otherwise Maximum itself is 45 by 45 and this entry is left out.
  if (large) add(NewPageSizeCabBlankInches("Acrobat 3.0 Maximum", false, 45, 45));
  add(NewPageSizeCabBlankInches("Maximum", false, large ? 200 : 45, large ? 200 : 45));
  add(NewPageSizeCabBlankInches(GetSystemMessage("uicustsz.sizeelevenbyseventeen"), false, 11, 17));
  add(NewPageSizeCabBlankInches(GetSystemMessage("uicustsz.sizeuslegal"), false, 8.5, 14));
  add(NewPageSizeCabBlankInches(GetSystemMessage("uicustsz.sizehalfusletter"), false, 5.5, 8.5));
  add(NewPageSizeCabBlankInches(GetSystemMessage("uicustsz.sizeusletter"), false, 8.5, 11));
  add(NewPageSizeCabBlankMm("A5", false, 148, 210));
  add(NewPageSizeCabBlankMm("A4", false, 210, 297));
  add(NewPageSizeCabBlankMm("A3", false, 297, 420));
  return coll.release();
}

SZvCab* LoadPersistentPageSizeCollection() {
  // Only the page sizes of the stored cabinet (its numeric keys) make the collection.
  ZvCabPtr stored(ZvCabPersistGetCabRead(PageSizePersist(), "Sizes"));
  ZvCabPtr coll(ZvCabNewInner());
  // The order of the appends sets precedence: user sizes first, then the extra file, then the
  // system file or the defaults, so that a user size can hide a system size of the same name.
  if (stored) PageSizeCollAppendCopies(stored.get(), coll.get());
  ZvCabPtr extra(ReadZvCabFromXMLDirectorySearch("pagesize.xtra", "Sizes"));
  ZvCabPtr system(ReadZvCabFromXMLDirectorySearch("pagesize.sys", "Sizes"));
  if (extra) PageSizeCollAppendAsSystem(extra.get(), coll.get());
  if (!system) system.reset(NewPageSizeCollectionDefault());
  PageSizeCollAppendAsSystem(system.get(), coll.get());
  return coll.release();
}

SZvCab* GetSystemDefaultPageSizeCollection() {
  SPageSizeStore& store = Store();
  SZvCabPersist* persist = PageSizePersist();
  if (store.collection != nullptr && !ZvCabPersistOutOfDate(persist)) return store.collection;
  // Bring the persist up to date before reading it, so the reload sees the new file.
  ZvCabPersistUpdateIfOutOfDate(persist);
  SZvCab* fresh = LoadPersistentPageSizeCollection();
  // Retiring comes after the load, so an exception while loading leaves the previous collection in
  // place.
  RetireCollection();
  store.collection = fresh;
  return fresh;
}

void SaveSystemDefaultPageSizeCollection() {
  SPageSizeStore& store = Store();
  if (store.collection == nullptr) return;
  SZvCabPersist* persist = PageSizePersist();
  SZvCab* write = ZvCabPersistStartCabWrite(persist, "Sizes");
  // Emptied first, so that sizes removed from the collection do not linger in the stored cabinet.
  ZvCabPersistMakeWritableEmpty(write);
  PageSizeCollCopyNamedNonSystem(store.collection, write);
  ZvCabPersistEndStoreCabWrite(persist, "Sizes", write);
}

SZvCab* RestoreSystemDefaultPageSizeCollectionFromCab(SZvCab* cab) {
  ZvCabPersistRestoreFromCab(PageSizePersist(), cab);
  // Without this the getter could find the old collection present and up to date, and return it
  // unchanged.
  RetireCollection();
  return GetSystemDefaultPageSizeCollection();
}

void PageSizeStoreResetForTesting() {
  SPageSizeStore& store = Store();
  RetireCollection();
  // Retired collections are destroyed here, so no pointer obtained earlier may be used after this
  // call.
  for (SZvCab* old : store.retired) ZvCabDestroy(old);
  store.retired.clear();
  DestroyZvCabPersist(store.persist, false);
  store.persist = nullptr;
}
