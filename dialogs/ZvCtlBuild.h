// Element builders every dialog shares: a static text, a group box, a push
// button (with a tooltip when wanted), radios bound to a key and a check box.
//
// Each adds one element with the flags, control id and parent given (a null
// parent adds it at the top level), shows the text given, and returns it; the
// description owns it (ZvCtlDescription.h). Texts are shown as they are: look
// message keys up with GetSystemMessage, or use the ZvCtlBuildMessage...
// forms, which take the label's message key. A radio's group is named by its key, under the description's
// export-key prefix, so the radios of one key exclude each other.
#pragma once

#include "dialogs/ZvCtlTypes.h"

// ---- Texts and boxes ----
// Static text showing text.
SZvCtlElem* ZvCtlBuildText(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* text, std::uint32_t flags = 0,
                           short id = -1);
// Group box titled title.
SZvCtlElem* ZvCtlBuildGroupBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* title, std::uint32_t flags = 0,
                               short id = -1);

// ---- Buttons ----
// Push button labelled label; a click runs callback with userData (no
// callback: no action is added, the flags or the caller's actions decide).
SZvCtlElem* ZvCtlBuildButton(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label, std::uint32_t flags = 0,
                             short id = -1, ZvCtlActionCallback callback = nullptr, void* userData = nullptr);
// The same with the tooltip tip (null or empty: none).
SZvCtlElem* ZvCtlBuildButtonWithTip(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label, const char* tip,
                                    std::uint32_t flags, short id, ZvCtlActionCallback callback,
                                    void* userData = nullptr);

// ---- Radios and check boxes ----
// Radio labelled label in the group of key, exporting nothing.
SZvCtlElem* ZvCtlBuildRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* label,
                            std::uint32_t flags = 0, short id = -1);
// Radio in the group of key exporting the atom named atom under key when checked.
SZvCtlElem* ZvCtlBuildAtomRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* atom,
                                const char* label, std::uint32_t flags = 0, short id = -1);
// Radio in the group of key exporting value under key when checked.
SZvCtlElem* ZvCtlBuildBoolRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, bool value,
                                const char* label, std::uint32_t flags = 0, short id = -1);
SZvCtlElem* ZvCtlBuildIntRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, int value, const char* label,
                               std::uint32_t flags = 0, short id = -1);
// Check box exporting its state under key (null: bound to no key).
SZvCtlElem* ZvCtlBuildCheckBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* label,
                               std::uint32_t flags = 0, short id = -1);

// ---- Labelled by message key ----
// The same elements showing the system message of a key (GetSystemMessage).
SZvCtlElem* ZvCtlBuildMessageText(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* textKey,
                                  std::uint32_t flags = 0, short id = -1);
SZvCtlElem* ZvCtlBuildMessageGroupBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* titleKey,
                                      std::uint32_t flags = 0, short id = -1);
SZvCtlElem* ZvCtlBuildMessageButton(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* labelKey,
                                    std::uint32_t flags = 0, short id = -1, ZvCtlActionCallback callback = nullptr,
                                    void* userData = nullptr);
// The tooltip is the message of tipKey too (null: none).
SZvCtlElem* ZvCtlBuildMessageButtonWithTip(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* labelKey,
                                           const char* tipKey, std::uint32_t flags, short id,
                                           ZvCtlActionCallback callback, void* userData = nullptr);
SZvCtlElem* ZvCtlBuildMessageRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* labelKey,
                                   std::uint32_t flags = 0, short id = -1);
SZvCtlElem* ZvCtlBuildMessageAtomRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* atom,
                                       const char* labelKey, std::uint32_t flags = 0, short id = -1);
SZvCtlElem* ZvCtlBuildMessageBoolRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, bool value,
                                       const char* labelKey, std::uint32_t flags = 0, short id = -1);
SZvCtlElem* ZvCtlBuildMessageIntRadio(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, int value,
                                      const char* labelKey, std::uint32_t flags = 0, short id = -1);
SZvCtlElem* ZvCtlBuildMessageCheckBox(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* key, const char* labelKey,
                                      std::uint32_t flags = 0, short id = -1);
