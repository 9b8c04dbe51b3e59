// The one walk over form XObjects that follow one another through the
// "XObject" dictionaries of their resources. Every search and repair that
// goes from form to form keeps its record of what it has seen here, so that a
// form reached under many names or along many paths (a form that names itself
// a dozen times, forms that each name the next one many times, a thousand
// forms that share one resource dictionary naming all of them) is visited
// once, to any depth, and copied at most once: the work grows with the
// number of forms and of the entries of their distinct dictionaries, never
// with the number of paths through them.
//
// The walk sees forms and XObject dictionaries as the nodes of one graph: a
// form leads to the XObject dictionary of its own resources, a dictionary to
// the forms among its values. Each node is visited once, without recursion,
// however deep the forms nest (up to the depth the search asks about);
// a question is answered for every node at once, by the least nesting depth
// at which each answers yes.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <memory>

#include "host/api/HostCalls.h"

struct SFormWalk;

// A new, empty record; the caller owns it and destroys it with DestroyFormWalk.
SFormWalk* NewFormWalk();
// Frees the record (not the copies recorded in it); null is accepted.
void DestroyFormWalk(SFormWalk* walk);
struct FormWalkDeleter {
  void operator()(SFormWalk* w) const { DestroyFormWalk(w); }
};
using FormWalkPtr = std::unique_ptr<SFormWalk, FormWalkDeleter>;

// Whether the object is a form XObject: a stream whose /Subtype is /Form.
bool FormWalkIsForm(CosObj object);

// What a form says by itself to a question: the nesting depth (0 or more) at
// which it answers yes, kFormWalkNever, or kFormWalkAsksItsForms when its
// answer is that of the forms its XObject dictionary names, one level deeper.
inline constexpr int kFormWalkNever = INT_MAX;
inline constexpr int kFormWalkAsksItsForms = -1;
using FormWalkOwnAnswer = std::function<int(CosObj form)>;

// The least nesting depth at which the object answers yes to the question (a
// number the caller chooses per kind of question, asked always with the same
// own answer and limit): a form's, or for an XObject dictionary the least of
// its forms'; kFormWalkNever for anything else, or beyond the limit. The
// first ask visits the forms and dictionaries within `limit` levels of the
// object (its own XObject dictionary's forms are one level down) and answers
// the question for all of them (own is called once per form); later asks,
// about any of them, read the record. An object reached k levels down is
// answered truly up to limit - k, all that a search of limit levels asks of
// it.
int FormWalkDepth(SFormWalk* walk, int question, CosObj object, int limit, const FormWalkOwnAnswer& own);

// The copy recorded for the object; the null object when none is.
CosObj FormWalkCopyOf(const SFormWalk* walk, CosObj object);
// Whether one more copy of a dictionary of `entries` entries fits the
// copier's budget (kCloneMaxEntries for the whole walk, each copy counting
// one and one more per entry); when it does, it is counted. A walk past its
// budget makes no more copies and its callers keep the originals.
bool FormWalkTakeCopyBudget(SFormWalk* walk, std::size_t entries);
// Records the copy made for the object, so that every later reach of the
// object uses it.
void FormWalkRecordCopy(SFormWalk* walk, CosObj object, CosObj copy);

// How many forms and dictionaries walks on this thread have visited since it
// started: the measure of a search's work, for tests.
std::size_t FormWalkNodesVisited();
