// The one walk over form XObjects that follow one another through the
// "XObject" dictionaries of their resources. Every search and repair that
// goes from form to form keeps its record of what it has seen here, so that a
// form reached under many names or along many paths (a form that names itself
// a dozen times, forms that each name the next one many times) is looked at
// once per question and nesting level, and copied at most once, instead of
// once per path: the work grows with the number of forms and names, never
// with the number of paths through them.
#pragma once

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

// Calls visit with each value of the "XObject" dictionary (any object: the
// caller decides what a form is) until it answers true; answers whether one
// did. Anything but a dictionary has no values.
bool FormWalkAnyXObject(CosObj xobjects, const std::function<bool(CosObj value)>& visit);

// The answer to the question (a number the caller chooses per kind of search)
// about the object at the remaining nesting depth: compute runs on the first
// ask only, later asks read the record. While compute runs, the same ask
// reads false, so a form that reaches itself ends there.
bool FormWalkAnswer(SFormWalk* walk, int question, CosObj object, int depth, const std::function<bool()>& compute);

// The copy recorded for the object; the null object when none is.
CosObj FormWalkCopyOf(const SFormWalk* walk, CosObj object);
// Whether one more copy of `containers` dictionaries and streams fits the
// copier's budget (kCloneMaxContainers for the whole walk); when it does,
// they are counted. A walk past its budget makes no more copies and its
// callers keep the originals.
bool FormWalkTakeCopyBudget(SFormWalk* walk, std::size_t containers);
// Records the copy made for the object, so that every later reach of the
// object uses it.
void FormWalkRecordCopy(SFormWalk* walk, CosObj object, CosObj copy);

// How many answers walks on this thread have computed (not read from their
// record) since it started: the measure of a search's work, for tests.
std::size_t FormWalkAnswersComputed();
