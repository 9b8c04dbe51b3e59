// Custom button panels: records, element lists, action strings and lines.
#include "shell/CustomPanelModel.h"

#include "core/messages/MessageTable.h"
#include "core/text/Utf8.h"
#include "core/text/Utf8Cut.h"
#include "shell/CustomPanelInsert.h"
#include "shell/PanelRequests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Keeps custom panels as doubly linked lists of elements and converts them to and from
// tab-separated lines. Reading splits a line into fields, builds an element whose action is a
// colon-separated string and links it into a record; writing takes the action apart again and
// picks the line's code from its verb. Groups are no tree: a member is a button with inGroup set
// that comes behind a header or another member, so a change of order can change membership, and
// the integrity check clears flags left without a group. The records form a chain of their own,
// headed here by the newest.
SFlexibuttonInfo* gFlexibuttonInfoChain = nullptr;

// ---- elements and records ----

SFlexibuttonElem* NewFlexibuttonElem(const char* label, FlexibuttonExecProc execProc, const char* execData,
                                     ASInt32 inGroup, ASInt16 isGroup) {
  auto* elem = new SFlexibuttonElem;
  elem->label = label ? label : "";
  elem->execProc = execProc;
  elem->execData = execData ? execData : "";
  elem->inGroup = inGroup;
  elem->isGroup = isGroup;
  return elem;
}

// Only the label, procedure, action and the two group flags are copied. The links, the panel and
// isAutomatic are not, so the copy still has to be added to a record.
SFlexibuttonElem* DuplicateFlexibuttonElem(const SFlexibuttonElem* elem) {
  return NewFlexibuttonElem(elem->label.c_str(), elem->execProc, elem->execData.c_str(), elem->inGroup, elem->isGroup);
}

// Takes the element out of its panel list (or detached chain), fixing the
// neighbours and the panel's ends.
static void UnlinkFlexibuttonElem(SFlexibuttonElem* elem) {
  // A detached chain has no record that holds its ends, so whoever keeps its first element must
  // move on to the next before that one is unlinked.
  if (elem->prev) elem->prev->next = elem->next;
  else if (elem->panel) elem->panel->first = elem->next;
  if (elem->next) elem->next->prev = elem->prev;
  else if (elem->panel) elem->panel->last = elem->prev;
  elem->prev = elem->next = nullptr;
  elem->panel = nullptr;
}

void DestroyFlexibuttonElem(SFlexibuttonElem* elem) {
  if (!elem) return;
  UnlinkFlexibuttonElem(elem);
  delete elem;
}

SFlexibuttonInfo* NewFlexibuttonInfo() {
  auto* info = new SFlexibuttonInfo;
  info->next = gFlexibuttonInfoChain;
  if (gFlexibuttonInfoChain) gFlexibuttonInfoChain->prev = info;
  gFlexibuttonInfoChain = info;
  return info;
}

// Destroying an element moves info->first on through the element's panel pointer. The loop over
// the elements relies on this: each listed element must carry this record as its panel.
void DestroyFlexibuttonInfo(SFlexibuttonInfo* info) {
  if (!info) return;
  // A queued rebuild must not reach the freed record.
  CancelPanelRequestsForRecord(info);
  while (info->first) DestroyFlexibuttonElem(info->first);
  if (info->prev) info->prev->next = info->next;
  else if (gFlexibuttonInfoChain == info) gFlexibuttonInfoChain = info->next;
  if (info->next) info->next->prev = info->prev;
  delete info;
}

// The search starts behind `after`, so passing the last match back in finds the next record of the
// same name. Records without a name never match.
SFlexibuttonInfo* FlexibuttonInfoWithPanelName(const char* name, SFlexibuttonInfo* after) {
  if (!name) return nullptr;
  for (SFlexibuttonInfo* info = after ? after->next : gFlexibuttonInfoChain; info; info = info->next)
    if (info->panelName && *info->panelName == name) return info;
  return nullptr;
}

void FlexibuttonInfoSetPanelName(SFlexibuttonInfo* info, const char* name) {
  info->panelName = name ? std::make_unique<std::string>(name) : nullptr;
}

// Answers the first header whose label equals the title exactly; a button with that label does not
// count.
SFlexibuttonElem* FlexibuttonsFindGroupBox(const SFlexibuttonInfo* info, const char* title) {
  for (SFlexibuttonElem* elem = info->first; elem; elem = elem->next)
    if (elem->isGroup && elem->label == title) return elem;
  return nullptr;
}

bool FlexInfoBoxNameExists(const SFlexibuttonInfo* info, const char* title) {
  return FlexibuttonsFindGroupBox(info, title) != nullptr;
}

// ---- list editing ----

static bool IsMember(const SFlexibuttonElem* elem) { return elem && !elem->isGroup && elem->inGroup; }

// A listed element moves alone, even a group header, whose members stay behind; a detached one
// brings everything linked after it. A null `after` means the front of the list; otherwise it must
// be an element of info. The flags are left alone, so callers set inGroup themselves.
void AddFlexibuttonElem(SFlexibuttonInfo* info, SFlexibuttonElem* elem, SFlexibuttonElem* after) {
  // An element put behind itself stays in place: its predecessor serves as the anchor, since it is
  // about to be unlinked.
  if (after == elem) after = elem->prev;
  SFlexibuttonElem* chainLast = elem;
  if (elem->panel) {
    UnlinkFlexibuttonElem(elem);
  } else {
    // A detached element brings the chain linked after it.
    if (elem->prev) {
      elem->prev->next = nullptr;
      elem->prev = nullptr;
    }
    while (chainLast->next) chainLast = chainLast->next;
  }
  for (SFlexibuttonElem* e = elem;; e = e->next) {
    e->panel = info;
    if (e == chainLast) break;
  }
  // Read only after the unlinking. When B moves behind A in A B C, A's next was B itself until
  // then, and B would be linked to itself; now it is C.
  SFlexibuttonElem* following = after ? after->next : info->first;
  elem->prev = after;
  if (after) after->next = elem;
  else info->first = elem;
  chainLast->next = following;
  if (following) following->prev = chainLast;
  else info->last = chainLast;
}

// A button becomes a member behind a header or a member, and top-level behind a top-level button
// or at the front. Headers keep the flag they have.
static void SetChildFlagFromPredecessor(SFlexibuttonElem* elem) {
  if (!elem->isGroup) elem->inGroup = (elem->prev && (elem->prev->isGroup || IsMember(elem->prev))) ? 1 : 0;
}

// Only elem itself gets its flag from the new place; further elements of a detached chain keep
// theirs.
void AddFlexibuttonElem_AfterAsChild(SFlexibuttonInfo* info, SFlexibuttonElem* elem, SFlexibuttonElem* after) {
  AddFlexibuttonElem(info, elem, after);
  SetChildFlagFromPredecessor(elem);
}

// If elem already stands right before `before`, the anchor is elem itself, which
// AddFlexibuttonElem turns into no move. A null `before` puts it at the front.
void AddFlexibuttonElem_BeforeAsChild(SFlexibuttonInfo* info, SFlexibuttonElem* elem, SFlexibuttonElem* before) {
  AddFlexibuttonElem(info, elem, before ? before->prev : nullptr);
  SetChildFlagFromPredecessor(elem);
}

static std::vector<SFlexibuttonElem*> GroupMembers(SFlexibuttonElem* header) {
  std::vector<SFlexibuttonElem*> members;
  for (SFlexibuttonElem* e = header->next; IsMember(e); e = e->next) members.push_back(e);
  return members;
}

static SFlexibuttonElem* GroupEnd(SFlexibuttonElem* header) {
  SFlexibuttonElem* end = header;
  while (IsMember(end->next)) end = end->next;
  return end;
}

void AddFlexibutton_EntireGroupAfter(SFlexibuttonInfo* info, SFlexibuttonElem* header, SFlexibuttonElem* after) {
  // Collected before the header moves, since they are found only by following it. A detached
  // header needs no list: its chain comes along when it is added.
  std::vector<SFlexibuttonElem*> members = header->panel ? GroupMembers(header) : std::vector<SFlexibuttonElem*>{};
  AddFlexibuttonElem(info, header, after);
  // A header that lands inside another group takes over the members behind it there, and its own
  // go after those. Moving H of H a b G x y behind x gives G x H y a b.
  SFlexibuttonElem* tail = GroupEnd(header);
  for (SFlexibuttonElem* member : members) {
    AddFlexibuttonElem(info, member, tail);
    member->inGroup = 1;
    tail = member;
  }
}

// Goes front to back so that a cleared flag counts for the next element: of two members at the
// front without a header, the first is cleared, and then the second for lack of a flagged
// predecessor.
void FlexibuttonInfo_IntegrityCheck(SFlexibuttonInfo* info) {
  for (SFlexibuttonElem* e = info->first; e; e = e->next)
    if (IsMember(e) && !(e->prev && (e->prev->isGroup || e->prev->inGroup))) e->inGroup = 0;
}

bool FlexElemMoveUp(SFlexibuttonElem* elem) {
  SFlexibuttonInfo* info = elem->panel;
  SFlexibuttonElem* p = elem->prev;
  if (!info || !p) return false;
  // A group passes the whole group before it, not just that group's last member. In G a b H c,
  // moving H up walks back from b to G and gives H c G a b.
  if (elem->isGroup) {
    SFlexibuttonElem* target = p;
    if (IsMember(p))
      while (target && !target->isGroup) target = target->prev;
    if (!target) target = p;
    AddFlexibutton_EntireGroupAfter(info, elem, target->prev);
    return true;
  }
  if (IsMember(elem)) {
    // The first member leaves its group by stepping in front of the header. In G a H b, moving b
    // up gives G a b H with b top-level; a second move up makes it join G without changing places.
    if (p->isGroup) {
      AddFlexibuttonElem(info, elem, p->prev);
      elem->inGroup = 0;
    } else {
      AddFlexibuttonElem(info, elem, p->prev);
    }
    return true;
  }
  // A top-level button joins the group it follows, or changes places with
  // the top-level button before it.
  if (p->isGroup || IsMember(p)) elem->inGroup = 1;
  else AddFlexibuttonElem(info, elem, p->prev);
  return true;
}

bool FlexElemMoveDown(SFlexibuttonElem* elem) {
  SFlexibuttonInfo* info = elem->panel;
  if (!info) return false;
  if (elem->isGroup) {
    SFlexibuttonElem* end = GroupEnd(elem);
    SFlexibuttonElem* s = end->next;
    if (!s) return end != elem;
    // The group passes the next group as a whole, or a single top-level button: G a H b c becomes
    // H b c G a.
    AddFlexibutton_EntireGroupAfter(info, elem, s->isGroup ? GroupEnd(s) : s);
    return true;
  }
  SFlexibuttonElem* s = elem->next;
  if (IsMember(elem)) {
    // Two members change places by moving the next one in front of this one. The last member stays
    // where it is and only loses its flag, which makes it a top-level button behind the group.
    if (IsMember(s)) AddFlexibuttonElem(info, s, elem->prev);
    else elem->inGroup = 0;
    return true;
  }
  if (!s) return false;
  AddFlexibuttonElem(info, elem, s);
  // Having passed a header, the button stands right behind it and becomes the group's first
  // member: t H a becomes H t a.
  if (s->isGroup) elem->inGroup = 1;
  return true;
}

// ---- action strings ----

std::unique_ptr<std::string> FlexibuttonActionGetNthElement(const char* action, int n) {
  // Elements count from 0 and end at a colon without a backslash before it. "OpenPanel::A\:B"
  // gives "OpenPanel", an empty element 1 and "A:B" as element 2, while element 3 is null; so
  // callers can tell an empty element from a missing one.
  if (!action || n < 0) return nullptr;
  std::string element;
  int index = 0;
  for (const char* c = action; *c; ++c) {
    if (*c == '\\') {
      // A backslash with nothing after it makes the answer null, unless the wanted element ended
      // earlier.
      if (!c[1]) return nullptr;
      ++c;
      if (index == n) element += *c;
    } else if (*c == ':') {
      if (index == n) return std::make_unique<std::string>(element);
      ++index;
    } else if (index == n) {
      element += *c;
    }
  }
  if (index < n) return nullptr;
  return std::make_unique<std::string>(element);
}

// The counterpart of the unescaping in FlexibuttonActionGetNthElement: names with colons or
// backslashes come back whole and do not shift the elements after them.
void StrAppendEscapeOneChar(std::string& out, const char* name) {
  for (const char* c = name ? name : ""; *c; ++c) {
    if (*c == ':' || *c == '\\') out += '\\';
    out += *c;
  }
}

// The key is element 1, the category 2 and the sequence 3. An empty key still keeps its colon, so
// the others hold their places: "PlaySequence::Cat:Seq".
std::string CommandStringForPlaySequence(const char* categoryKey, const char* category, const char* sequence) {
  std::string action = "PlaySequence:";
  StrAppendEscapeOneChar(action, categoryKey);
  action += ':';
  StrAppendEscapeOneChar(action, category);
  action += ':';
  StrAppendEscapeOneChar(action, sequence);
  return action;
}

// A command's name is element 2 of its action. Choosing a panel has a command of its own although
// its verb is not "Command".
EImpositionCommand FlexElemGetImpositionCommand(const SFlexibuttonElem* elem) {
  if (!elem || elem->execProc != ExecStringFlexibuttonProc) return kImpNone;
  auto verb = FlexibuttonActionGetNthElement(elem->execData.c_str(), 0);
  if (!verb) return kImpNone;
  if (*verb == "Command") {
    auto name = FlexibuttonActionGetNthElement(elem->execData.c_str(), 2);
    return name ? ImpCommandNameToEnum(name->c_str()) : kImpNone;
  }
  if (*verb == "ChoosePanel") return kImpEmbedSelectPanel;
  return kImpNone;
}

// ---- reading lines ----

SFlexiQuadFields FlexibuttonSplitQuadLine(const std::string& line) {
  SFlexiQuadFields fields;
  int index = 0;
  for (char c : line) {
    if (c == '\t') {
      // Stops at the last field, so the index stays inside the array and any text after a surplus
      // tab is dropped. Fields the line does not have stay empty.
      if (++index == kFlexQuadFields) break;
    } else if (fields.f[index].size() < kFlexQuadFieldMax) {
      fields.f[index] += c;
    }
  }
  return fields;
}

namespace {

// Text without a leading number gives 0, and "12abc" gives 12. Values beyond 32 bits are held at
// the limits instead of wrapping.
ASInt32 LeadingInteger(const std::string& text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<ASInt32>(value);
}

// A repeated key overwrites the earlier value but keeps its place, so options are written in the
// order they first appeared.
void SetOption(SFlexibuttonInfo* info, const std::string& key, const std::string& value) {
  for (auto& option : info->options)
    if (option.first == key) {
      option.second = value;
      return;
    }
  info->options.emplace_back(key, value);
}

// The verb brings its own colons, as in "OpenPanel::", which leaves element 1 empty and makes the
// name element 2, where the writer looks for it.
std::string EscapedAction(const char* verb, const std::string& name) {
  std::string action = verb;
  StrAppendEscapeOneChar(action, name.c_str());
  return action;
}

// The element or detached chain a split line makes, or null (global lines
// act on info); severalOut as for the insert lines.
SFlexibuttonElem* CreateFlexElemFromSplitQuadLine(const SFlexiQuadFields& q, SFlexibuttonInfo* info, bool* severalOut) {
  const std::string& code = q.f[0];
  if (code == "XSIZE") {
    // Global lines leave the label field empty, so their values start at field 2. The loaded copy
    // is set along with the current value and keeps what the line said if the current one changes.
    info->width = info->loadedWidth = LeadingInteger(q.f[2]);
    info->height = info->loadedHeight = LeadingInteger(q.f[3]);
    return nullptr;
  }
  if (code == "XPOS") {
    info->posX = info->loadedPosX = LeadingInteger(q.f[2]);
    info->posY = info->loadedPosY = LeadingInteger(q.f[3]);
    return nullptr;
  }
  if (code == "XOPT") {
    SetOption(info, q.f[2], q.f[3]);
    return nullptr;
  }
  // The empty test must come first: strchr also finds the terminating null, so an empty code would
  // otherwise pass as a known letter.
  if (code.empty() || std::strchr("CTGI", code[0]) == nullptr) return nullptr;
  if (code == "G") return NewFlexibuttonElem(q.f[1].c_str(), ExecStringFlexibuttonProc, "", 0, 1);
  // The insert codes ask the user or read the saved panels and the library.
  if (FlexibuttonIsInsertCode(code.c_str()))
    return NewFlexElemsFromInsertQuad(code.c_str(), q.f[1].c_str(), q.f[2].c_str(), q.f[3].c_str(), info, nullptr,
                                      severalOut);
  // C makes a member and T a top-level button; the rest of the code tells the action. "CS" is a
  // member that plays a sequence, and a bare "C" is read like "CB".
  const ASInt32 inGroup = code[0] == 'C' ? 1 : 0;
  const std::string kind = code.substr(1);
  std::string action;
  if (code == "C" || kind == "B") action = "Command::" + q.f[2];
  else if (kind == "S") action = CommandStringForPlaySequence(q.f[4].c_str(), q.f[2].c_str(), q.f[3].c_str());
  else if (kind == "P") action = EscapedAction("OpenPanel::", q.f[2]);
  else if (kind == "PR") action = EscapedAction("ReplacePanel::", q.f[2]);
  else if (kind == "EP") action = "EditPanel::";
  else if (kind == "CP") action = "ChoosePanel::";
  // An unknown kind such as "CX" still gives a button with its label, but top-level and without an
  // action. The writer finds no verb in it and leaves it out.
  if (action.empty() || code[0] == 'G' || code[0] == 'I')
    return NewFlexibuttonElem(q.f[1].c_str(), ExecStringFlexibuttonProc, "", 0, 0);
  return NewFlexibuttonElem(q.f[1].c_str(), ExecStringFlexibuttonProc, action.c_str(), inGroup, 0);
}

}  // namespace

void FlexibuttonGenerateElemsFromFlexiQuadLines(SFlexibuttonInfo* info, const char* text, SFlexibuttonElem** lastOut,
                                                bool* severalOut) {
  // New elements go behind those the record already has, so a leading "CB" line joins the group
  // the record ends with. In an empty record the integrity check at the end makes it top-level.
  SFlexibuttonElem* insertAfter = info->last;
  const char* c = text ? text : "";
  while (*c) {
    while (*c == '\r' || *c == '\n') ++c;
    if (!*c) break;
    const char* end = c + std::strcspn(c, "\r\n");
    const size_t length = std::min(static_cast<size_t>(end - c), kFlexQuadFieldMax);
    SFlexibuttonElem* made =
        CreateFlexElemFromSplitQuadLine(FlexibuttonSplitQuadLine(std::string(c, length)), info, severalOut);
    if (made) {
      // One insert line can make a whole chain; the next line's element has to go behind its last
      // one.
      SFlexibuttonElem* tail = made;
      while (tail->next) tail = tail->next;
      AddFlexibuttonElem(info, made, insertAfter);
      insertAfter = tail;
      if (lastOut) *lastOut = insertAfter;
    }
    c = end;
  }
  FlexibuttonInfo_IntegrityCheck(info);
}

void CreateFlexibuttonsFromFlexiQuads(SFlexibuttonInfo* info, const SFlexiQuad* table, SFlexibuttonElem** lastOut) {
  SFlexibuttonElem* insertAfter = info->last;
  // The table ends at the row whose code is null, so it needs no count.
  for (const SFlexiQuad* row = table; row->code; ++row) {
    SFlexiQuadFields q;
    const char* parts[4] = {row->code, row->label, row->arg1, row->arg2};
    for (int i = 0; i < 4; ++i) q.f[i] = UTF8Cut(parts[i] ? parts[i] : "", kFlexQuadFieldMax);
    if (SFlexibuttonElem* made = CreateFlexElemFromSplitQuadLine(q, info, nullptr)) {
      SFlexibuttonElem* tail = made;
      while (tail->next) tail = tail->next;
      AddFlexibuttonElem(info, made, insertAfter);
      insertAfter = tail;
      if (lastOut) *lastOut = tail;
    }
  }
  FlexibuttonInfo_IntegrityCheck(info);
}

// ---- writing lines ----

// Appends a field so that the whole line, with the `reserve` separator bytes
// still to come, stays within the line limit; never ends in a cut character.
static void AppendCutField(std::string& line, const std::string& field, size_t fieldLimit, size_t reserve) {
  const size_t used = line.size() + reserve;
  // The comparison keeps the unsigned subtraction from wrapping round to a huge room when the line
  // is already full.
  const size_t room = kFlexQuadFieldMax > used ? kFlexQuadFieldMax - used : 0;
  std::string part = field.substr(0, std::min({room, fieldLimit, field.size()}));
  std::vector<char> buffer(part.begin(), part.end());
  buffer.push_back('\0');
  CleanedUpFinalUTF8BytesTerm(buffer.data());
  line += buffer.data();
}

// Whenever it answers false, line is empty: elements marked automatic, buttons with another
// procedure and unknown verbs have no line of their own.
bool FlexElemGenerateQuadLine(std::string& line, const SFlexibuttonElem* elem) {
  line.clear();
  // A group header is written whatever it runs: one made in the editor has
  // no procedure of its own.
  if (elem->isAutomatic || (!elem->isGroup && elem->execProc != ExecStringFlexibuttonProc)) return false;
  std::string code, arg1, arg2, key;
  if (elem->isGroup) {
    code = "G";
  } else {
    const char* action = elem->execData.c_str();
    auto verb = FlexibuttonActionGetNthElement(action, 0);
    auto e2 = FlexibuttonActionGetNthElement(action, 2);
    const std::string prefix = elem->inGroup ? "C" : "T";
    if (!verb) return false;
    if (*verb == "Command") {
      code = prefix + "B";
      arg1 = e2 ? *e2 : "";
    } else if (*verb == "PlaySequence") {
      // The key comes first in the action but last in the line, matching what the reader takes
      // from field 4: "PlaySequence:K:Cat:Seq" labelled Run in a group becomes "CS", "Run", "Cat",
      // "Seq", "K".
      code = prefix + "S";
      auto e1 = FlexibuttonActionGetNthElement(action, 1);
      auto e3 = FlexibuttonActionGetNthElement(action, 3);
      arg1 = e2 ? *e2 : "";
      arg2 = e3 ? *e3 : "";
      key = e1 ? *e1 : "";
    } else if (*verb == "OpenPanel") {
      code = prefix + "P";
      arg1 = e2 ? *e2 : "";
    } else if (*verb == "ReplacePanel") {
      code = prefix + "PR";
      arg1 = e2 ? *e2 : "";
    } else if (*verb == "EditPanel") {
      code = prefix + "EP";
    } else if (*verb == "ChoosePanel") {
      code = prefix + "CP";
    } else {
      return false;
    }
  }
  // The arguments name what the element points at (a command, a panel, a
  // sequence with its category's name and key): they are written whole and
  // the label takes the room left, so that no cut changes what a button
  // finds. Only arguments longer than a line can hold are cut. The category
  // key of a play-sequence line is a fifth field, left out when empty (a
  // button stored before keys were is written back as it was read).
  const std::string references = "\t" + arg1 + "\t" + arg2 + (key.empty() ? "" : "\t" + key);
  line = code + "\t";
  if (line.size() + references.size() + 1 <= kFlexQuadFieldMax) {
    AppendCutField(line, elem->label, kFlexQuadFieldMax, references.size() + 1);
    line += references;
  } else {
    // The reserve counts the separators still to come: two tabs and the line end here, then one
    // tab and the line end, then the line end alone. The category key is not written in this case.
    AppendCutField(line, elem->label, kFlexQuadFieldMax, 3);
    line += '\t';
    AppendCutField(line, arg1, kFlexQuadFieldMax, 2);
    line += '\t';
    AppendCutField(line, arg2, kFlexQuadFieldMax, 1);
  }
  line += '\n';
  return true;
}

std::string FlexibuttonGenerateGlobalFlexiQuadLinesFromInfo(const SFlexibuttonInfo* info, bool useLoadedPos) {
  std::string text;
  // The no-value mark is not a size.
  if ((info->width != 0 || info->height != 0) && info->width != kFlexNoLoadedValue &&
      info->height != kFlexNoLoadedValue)
    text += "XSIZE\t\t" + std::to_string(info->width) + "\t" + std::to_string(info->height) + "\n";
  // With useLoadedPos, a posX or posY changed after reading does not show in the text; the
  // comparison with a saved panel relies on that. The position line is written even for 0, 0.
  const ASInt32 x = useLoadedPos ? info->loadedPosX : info->posX;
  const ASInt32 y = useLoadedPos ? info->loadedPosY : info->posY;
  text += "XPOS\t\t" + std::to_string(x) + "\t" + std::to_string(y) + "\n";
  for (const auto& option : info->options) text += "XOPT\t\t" + option.first + "\t" + option.second + "\n";
  return text;
}

// Elements come first in list order, then the global lines. Elements without a line are passed
// over.
std::string FlexElemGenerateQuadLinesFromInfo(const SFlexibuttonInfo* info, bool useLoadedPos) {
  std::string text, line;
  for (const SFlexibuttonElem* elem = info->first; elem; elem = elem->next)
    if (FlexElemGenerateQuadLine(line, elem)) text += line;
  return text + FlexibuttonGenerateGlobalFlexiQuadLinesFromInfo(info, useLoadedPos);
}

// ---- the standard panel ----

const SFlexiQuad* FlexibuttonStandardControlPanelQuads() {
  struct SRow {
    const char* code;
    const char* labelKey;
    const char* arg1;
    const char* arg2;
  };
  // Labels are given as message keys and looked up when the table is built; a row without a key
  // gets an empty label.
  static const SRow kRows[] = {
      {"XOPT", nullptr, "CTLTEMPLATE", "1"},
      {"G", "dlg.controlpanel.2", nullptr, nullptr},
      {"CB", "dlg.controlpanel.8", "Booklet", nullptr},
      {"CB", "dlg.controlpanel.9", "Nup", nullptr},
      {"CB", "dlg.controlpanel.15", "StepAndRepeat", nullptr},
      {"CB", "dlg.controlpanel.16", "JoinTwoPages", nullptr},
      {"G", "dlg.controlpanel.20", " ", nullptr},
      {"CB", "dlg.controlpanel.17", "Shuffle", nullptr},
      {"CB", "dlg.controlpanel.25", "Reverse", nullptr},
      {"CB", "dlg.controlpanel.21", "TrimAndShift", nullptr},
      {"CB", "dlg.controlpanel.27", "Bleeds", nullptr},
      {"CB", "dlg.controlpanel.29", "ShuffleEvenOdd", nullptr},
      {"CB", "dlg.controlpanel.insertpages", "InsertBlanks", nullptr},
      {"CB", "dlg.controlpanel.23", "CreateSample", nullptr},
      {"CB", "dlg.controlpanel.fixpages", "FixPages", nullptr},
      {"CB", "dlg.controlpanel.impdoc", "ImpDoc", nullptr},
      {"CB", "dlg.controlpanel.splitpages", "SplitPages", nullptr},
      {"CB", "dlg.controlpanel.creep", "Creep", nullptr},
      {"CB", "dlg.controlpanel.pagemonitor", "PageMonitor_Show", nullptr},
      {"G", "dlg.controlpanel.50", nullptr, nullptr},
      {"CB", "dlg.controlpanel.datamerge", "VariableData", nullptr},
      {"CB", "dlg.controlpanel.partials", "Partials", nullptr},
      {"G", "dlg.controlpanel.37", nullptr, nullptr},
      {"CB", "dlg.controlpanel.textandnumbers", "StickOnNumbers", nullptr},
      {"CB", "dlg.controlpanel.52", "StickOnArt", nullptr},
      {"CB", "dlg.controlpanel.42", "StickOnTape", nullptr},
      {"CB", "dlg.controlpanel.53", "GenericPeel", nullptr},
      {"G", "common.button.undo", nullptr, nullptr},
      {"CB", "uivfctl2b.45", "Undo", nullptr},
      {"G", "dlg.controlpanel.44", nullptr, nullptr},
      {"CB", "dlg.controlpanel.45", "Remember", nullptr},
      {"CB", "dlg.controlpanel.46", "Playback", nullptr},
      {"G", "dlg.controlpanel.59", nullptr, nullptr},
      {"CB", "dlg.controlpanel.47", "Prefs", nullptr},
      {"CB", "dlg.controlpanel.60", "Guide", nullptr},
      {"CB", "dlg.controlpanel.49", "About", nullptr},
      {"TCP", "uivfctl2a.55", nullptr, nullptr},
  };
  // Built once with the label texts of the message table at first use.
  static std::vector<std::string> labels;
  static std::vector<SFlexiQuad> table;
  if (table.empty()) {
    // The table points into these strings, so all of them are in place before the first c_str() is
    // taken. A vector growing later could move them and leave the table's pointers dangling.
    labels.reserve(std::size(kRows));
    for (const SRow& row : kRows) {
      const char* text = row.labelKey ? GetSystemMessage(row.labelKey) : nullptr;
      labels.emplace_back(text ? text : "");
    }
    for (size_t i = 0; i < std::size(kRows); ++i)
      table.push_back({kRows[i].code, labels[i].c_str(), kRows[i].arg1, kRows[i].arg2});
    // The row with the null code is where CreateFlexibuttonsFromFlexiQuads stops.
    table.push_back({nullptr, nullptr, nullptr, nullptr});
  }
  return table.data();
}

std::string FlexibuttonLinesForDefaultPanel() {
  FlexibuttonInfoPtr info(NewFlexibuttonInfo());
  CreateFlexibuttonsFromFlexiQuads(info.get(), FlexibuttonStandardControlPanelQuads(), nullptr);
  return FlexElemGenerateQuadLinesFromInfo(info.get(), true);
}

// The caller gets a record that is already in the global chain under the custom panel's internal
// name, so a search by that name finds it; it stays there until DestroyFlexibuttonInfo.
SFlexibuttonInfo* FlexibuttonInfoForNewUnsavedCustomControlPanel() {
  SFlexibuttonInfo* info = NewFlexibuttonInfo();
  FlexibuttonInfoSetPanelName(info, kCustomControlPanelInternalName);
  CreateFlexibuttonsFromFlexiQuads(info, FlexibuttonStandardControlPanelQuads(), nullptr);
  return info;
}

const char* CustomControlPanelLabelText() { return GetSystemMessage("common.panel.custom"); }
const char* StandardControlPanelLabelText() { return GetSystemMessage("common.panel.standard"); }
const char* CustomizePanelButtonText() { return GetSystemMessage("uivfctl2a.53"); }

// Any other name, null included, comes back as the very pointer passed in, so the result may live
// only as long as the caller's text.
const char* PanelTranslateInternalToDisplay(const char* name) {
  if (name && std::strcmp(name, kCustomControlPanelInternalName) == 0) return CustomControlPanelLabelText();
  return name;
}

// Compares with the current label text, so any name equal to that label is taken for the custom
// control panel.
const char* PanelTranslateDisplayToInternal(const char* name) {
  if (name && std::strcmp(name, CustomControlPanelLabelText()) == 0) return kCustomControlPanelInternalName;
  return name;
}
