// Owning holders for the host objects the code acquires and must give back on
// every path, and a scope guard for the clean-up that is not an object.
//
// A holder releases what it holds when it goes out of scope, so a raised
// error needs no catch block that cleans up and raises again. Call release()
// where ownership passes on (to a caller, to the host, to a record).
//
//   PDPagePtr page(PDDocAcquirePage(doc, 0));        // PDPageRelease
//   PDDocPtr temp(PDDocCreate());                    // PDDocClose
//   ASPathNamePtr path(ASFileSysCreatePathName(...)); // ASFileSysReleasePath (default file system)
//   ASStmPtr stm(ASMemStmRdOpen(bytes, size));       // ASStmClose
//   ASMemPtr<char> text(static_cast<char*>(ASmalloc(n))); // ASfree
//   CMemPtr<char> copy(strdup(text));                // std::free
//   auto restore = ScopeGuard([&] { window->busy = false; });
//   ... restore.Dismiss();                           // keep the change after all
//   auto undo = OnFailure([&] { DeletePages(...); }); // only when an error leaves the scope
//
// Cabinets have their own holder beside them (ZvCabPtr in core/cabinet/ZvCab.h).
#pragma once

#include <cstdlib>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "host/api/HostCalls.h"

struct PDPageReleaser {
  void operator()(PDPage page) const {
    if (page) PDPageRelease(page);
  }
};
using PDPagePtr = std::unique_ptr<std::remove_pointer_t<PDPage>, PDPageReleaser>;

struct PDDocCloser {
  void operator()(PDDoc doc) const {
    if (doc) PDDocClose(doc);
  }
};
using PDDocPtr = std::unique_ptr<std::remove_pointer_t<PDDoc>, PDDocCloser>;

// Paths of the default file system (the only one the code creates paths in).
struct ASPathNameReleaser {
  void operator()(ASPathName path) const {
    if (path) ASFileSysReleasePath(nullptr, path);
  }
};
using ASPathNamePtr = std::unique_ptr<std::remove_pointer_t<ASPathName>, ASPathNameReleaser>;

struct ASStmCloser {
  void operator()(ASStm stm) const {
    if (stm) ASStmClose(stm);
  }
};
using ASStmPtr = std::unique_ptr<std::remove_pointer_t<ASStm>, ASStmCloser>;

// Memory from the host's allocator (ASmalloc, ASmallocWithException).
struct ASMemFreer {
  void operator()(void* block) const { ASfree(block); }
};
template <class T>
using ASMemPtr = std::unique_ptr<T, ASMemFreer>;

// Memory from the C allocator (std::malloc, std::calloc, strdup).
struct CMemFreer {
  void operator()(void* block) const { std::free(block); }
};
template <class T>
using CMemPtr = std::unique_ptr<T, CMemFreer>;

// Runs its action when it goes out of scope, unless dismissed. The action
// must not raise: it runs while an error may be on its way out.
template <class F>
class ScopeGuard {
 public:
  explicit ScopeGuard(F action) : action_(std::move(action)) {}
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ~ScopeGuard() {
    if (armed_) action_();
  }
  void Dismiss() { armed_ = false; }

 private:
  F action_;
  bool armed_ = true;
};

// Runs its action only when the scope is left by a raised error: the undo of
// a step that did not complete. An error the action itself raises is dropped,
// so the first error is the one that goes on to the caller.
template <class F>
class OnFailure {
 public:
  explicit OnFailure(F action) : action_(std::move(action)), entered_(std::uncaught_exceptions()) {}
  OnFailure(const OnFailure&) = delete;
  OnFailure& operator=(const OnFailure&) = delete;
  ~OnFailure() {
    if (std::uncaught_exceptions() <= entered_) return;
    try {
      action_();
    } catch (...) {  // dropped: the error already on its way out is the one that counts
    }
  }

 private:
  F action_;
  int entered_;
};
