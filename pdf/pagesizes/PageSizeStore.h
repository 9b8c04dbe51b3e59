// The stored page-size collection: the user's own sizes, kept in the
// persistent cabinet "pagesize4" (older name "pagesize") under "Sizes",
// joined when loaded with system sizes: those of the optional file
// "pagesize.xtra" first, then those of "pagesize.sys" or, without it, the
// built-in defaults (both files hold a "Sizes" cabinet and are looked for in
// the settings folder, then in the plug-in's folder). A user size hides a
// system size of the same name. Only named, non-system sizes are saved.
#pragma once

struct SZvCab;
struct SZvCabPersist;

// The collection, loaded on first use and loaded again when the stored file
// changed on disk. Owned by this module; a reload leaves the previous
// collection valid for those who still hold it.
SZvCab* GetSystemDefaultPageSizeCollection();

// Stores the collection's named, non-system sizes as "Sizes" and commits;
// nothing when no collection is loaded.
void SaveSystemDefaultPageSizeCollection();

// Replaces the whole stored cabinet with a copy of cab (committed) and loads
// the collection again; answers it.
SZvCab* RestoreSystemDefaultPageSizeCollectionFromCab(SZvCab* cab);

// A new collection (the caller owns it): the stored sizes, then the system sizes.
SZvCab* LoadPersistentPageSizeCollection();

// A new collection of the built-in sizes, all System (the caller owns it).
SZvCab* NewPageSizeCollectionDefault();

// The persistent cabinet, made on first use in the settings folder, with
// automatic commits and synchronisation with its file.
SZvCabPersist* PageSizePersist();

// Forgets the persistent cabinet and the collection, so that the next use
// starts from the settings folder the environment names now (for tests).
void PageSizeStoreResetForTesting();
