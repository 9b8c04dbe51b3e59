// The record of a walk over nested form XObjects: answers per object, depth
// and question, copies per object, and the copy budget.
#include "pdf/FormWalk.h"

#include <cstdint>
#include <unordered_map>

#include "pdf/CosCopy.h"
#include "pdf/PdfAtoms.h"

namespace {

struct AnswerKey {
  ASUns32 doc, id;
  int question, depth;
  bool operator==(const AnswerKey&) const = default;
};

struct AnswerKeyHash {
  std::size_t operator()(const AnswerKey& k) const {
    const std::uint64_t object = std::uint64_t{k.doc} << 32 | k.id;
    const std::uint64_t asked =
        std::uint64_t(static_cast<std::uint32_t>(k.question)) << 32 | static_cast<std::uint32_t>(k.depth);
    return std::hash<std::uint64_t>()(object) ^ (std::hash<std::uint64_t>()(asked) * 31);
  }
};

struct ObjectKeyHash {
  std::size_t operator()(const CosObj& o) const {
    return std::hash<std::uint64_t>()(std::uint64_t{o.doc} << 32 | o.id);
  }
};

enum class Answer : unsigned char { kBeingComputed, kNo, kYes };

thread_local std::size_t tAnswersComputed = 0;

}  // namespace

struct SFormWalk {
  std::unordered_map<AnswerKey, Answer, AnswerKeyHash> answers;
  std::unordered_map<CosObj, CosObj, ObjectKeyHash> copies;
  std::size_t containersCopied = 0;
};

SFormWalk* NewFormWalk() { return new SFormWalk(); }

void DestroyFormWalk(SFormWalk* walk) { delete walk; }

bool FormWalkIsForm(CosObj object) {
  InitGlobalAtomTable();
  if (CosObjGetType(object) != CosStream) return false;
  const CosObj subtype = CosDictGet(CosStreamDict(object), atom.Subtype);
  return CosObjGetType(subtype) == CosName && CosNameValue(subtype) == atom.Form;
}

bool FormWalkAnyXObject(CosObj xobjects, const std::function<bool(CosObj value)>& visit) {
  if (CosObjGetType(xobjects) != CosDict) return false;
  struct Ctx {
    const std::function<bool(CosObj)>* visit;
    bool found;
  } ctx{&visit, false};
  CosObjEnum(
      xobjects,
      [](CosObj, CosObj value, void* data) -> ASBool {
        auto* c = static_cast<Ctx*>(data);
        if ((*c->visit)(value)) {
          c->found = true;
          return false;
        }
        return true;
      },
      &ctx);
  return ctx.found;
}

bool FormWalkAnswer(SFormWalk* walk, int question, CosObj object, int depth, const std::function<bool()>& compute) {
  const AnswerKey key{object.doc, object.id, question, depth};
  const auto [it, inserted] = walk->answers.try_emplace(key, Answer::kBeingComputed);
  if (!inserted) return it->second == Answer::kYes;
  ++tAnswersComputed;
  // The map may rehash while compute asks about other objects: look the
  // entry up again afterwards instead of keeping the iterator.
  const bool yes = compute();
  walk->answers[key] = yes ? Answer::kYes : Answer::kNo;
  return yes;
}

CosObj FormWalkCopyOf(const SFormWalk* walk, CosObj object) {
  const auto it = walk->copies.find(object);
  return it == walk->copies.end() ? CosNewNull() : it->second;
}

bool FormWalkTakeCopyBudget(SFormWalk* walk, std::size_t containers) {
  if (containers > kCloneMaxContainers - walk->containersCopied) return false;
  walk->containersCopied += containers;
  return true;
}

void FormWalkRecordCopy(SFormWalk* walk, CosObj object, CosObj copy) { walk->copies[object] = copy; }

std::size_t FormWalkAnswersComputed() { return tAnswersComputed; }
