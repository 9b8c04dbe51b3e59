// The plug-in's command list: one row per command, in command-number order
// (the numbers are stored in panels, sequences and preferences, so a new
// command is appended, never inserted). Each row gives:
// - the command's enumerator;
// - its name (the name that scripts, panels and preferences use);
// - the word of its menu item's name ("VELM:FolidorPlus5:" + word), or
//   nullptr for a command without a row in the command table (it cannot
//   be started by number);
// - what starts it: its key in the command registry (ImpStartByKey), a
//   start procedure that its subsystem installs in SImpCommandProcs
//   (ImpStartByProc, ImpStartByPageMonitor), optionally with the shell's own
//   procedure when none is installed, or a procedure of the shell's own
//   (ImpStartOwn); kImpNoStart for a command without a row;
// - the message keys of its display text and tooltip (nullptr: none).
// The enum EImpositionCommand, the name table, the count of commands (the
// size of the checked marks and enable procedures) and the command table are
// all expanded from this list, so they cannot disagree. Where each command
// sits in the menus is the menu layout of shell/ImpMenus.cpp, which a test
// checks against this list.
//
// X(enumerator, name, word, start, textKey, tipKey)
#pragma once

// Feeds each row to whatever macro is passed as X, so a row's text has to compile only where the
// list is expanded. ImpCommands.cpp turns the rows into a constexpr array, and a row out of number
// order stops the build there. InitCommandTable skips a row with a null word: its name still
// resolves to a number, but ExecuteImpositionCommand finds no table row and returns 0. The page
// monitor argument is a slot in the installed procedures, not an offset from the first monitor
// command: Path has 7, two rows have none, AnnotStatus has 8. Notes between rows need block
// comments, because a line comment would swallow the continued rows.
#define ZV_IMP_COMMAND_LIST(X)                                                                                         \
  X(kImpNone, "none", nullptr, kImpNoStart, nullptr, nullptr)                                                          \
  X(kImpBooklet, "Booklet", "Booklet", ImpStartByKey("SimpleBooklet"), "impmenu1.cmd.booklet", "dlg.bookletprepare.1") \
  X(kImpStepAndRepeat, "StepAndRepeat", "StepAndRepeat", ImpStartByKey("StepAndRepeat"), "impmenu1.cmd.stepandrepeat", \
    "dlg.step1.1")                                                                                                     \
  X(kImpNup, "Nup", "nUpPages", ImpStartByKey("Nup"), "impmenu1.cmd.nup", "dlg.nup1.1")                                \
  X(kImpJoinTwoPages, "JoinTwoPages", "JoinTwoPages", ImpStartByKey("Join2Pages"), "impmenu1.cmd.jointwopages",        \
    "impmenu1.tip.join")                                                                                               \
  X(kImpTrimAndShift, "TrimAndShift", "TrimAndShift", ImpStartByKey("TrimAndShift"), "impmenu1.cmd.shiftandtrim",      \
    "dlg.trim1.1")                                                                                                     \
  X(kImpReverse, "Reverse", "ReversePages", ImpStartByKey("ReversePageOrder"), "impmenu1.cmd.reversepages",            \
    "impmenu1.confirm.reverse")                                                                                        \
  X(kImpShuffleEvenOdd, "ShuffleEvenOdd", "ShuffleEvenOdd", ImpStartByKey("EvenOddShuffle"), "impmenu1.cmd.evenodd",   \
    "dlg.evenodd1.1")                                                                                                  \
  X(kImpShuffle, "Shuffle", "ShufflePagesForImposing", ImpStartByKey("Shuffle"), "impmenu1.cmd.shuffle",               \
    "dlg.shuffle1.1")                                                                                                  \
  X(kImpCreateSample, "CreateSample", "CreateSample", ImpStartByKey("CreateSample"), "impmenu1.cmd.sample",            \
    "impmenu1.tip.sample")                                                                                             \
  X(kImpInsertBlanks, "InsertBlanks", "InsertBlankPages", ImpStartByKey("InsertBlanks"), "impmenu1.cmd.insertblanks",  \
    "impmenu1.tip.insertblanks")                                                                                       \
  X(kImpStickOnNumbers, "StickOnNumbers", "StickOnPageNumbers", ImpStartByKey("AddNumbers"),                           \
    "impmenu1.cmd.stickontext", "impmenu1.tip.stickontext")                                                            \
  X(kImpStickOnTape, "StickOnTape", "StickOnMaskingTape", ImpStartByKey("AddMaskingTape"), "impmenu1.cmd.stickontape", \
    "dlg.addmaskingtape.1")                                                                                            \
  X(kImpPeelOffNumbers, "PeelOffNumbers", "PeelOffPageNumbers", ImpStartByKey("DelPageNumbers"),                       \
    "impmenu1.cmd.peelofftext", nullptr)                                                                               \
  X(kImpPeelOffArt, "PeelOffArt", "PeelOffArt", ImpStartByKey("DelStickOnPages"), "impmenu1.cmd.peeloffpages",         \
    nullptr)                                                                                                           \
  X(kImpPeelOffTape, "PeelOffTape", "PeelOffMaskingTape", ImpStartByKey("DelMaskingTape"), "impmenu1.cmd.peelofftape", \
    nullptr)                                                                                                           \
  X(kImpPeelOffMarks, "PeelOffMarks", "PeelOffRegMarks", ImpStartByKey("DelMarks"), "impmenu1.cmd.peeloffmarks",       \
    nullptr)                                                                                                           \
  X(kImpBleeds, "Bleeds", "DefineBleeds", ImpStartByKey("DefineBleed"), "impmenu1.cmd.bleeds", "dlg.bleed1.1")         \
  X(kImpManual, "Manual", "ManualImposition", ImpStartByProc(&SImpCommandProcs::manualImposition),                     \
    "impmenu1.cmd.manualimposition", nullptr)                                                                          \
  X(kImpInfo, "Info", "InfoAndModify", ImpStartByProc(&SImpCommandProcs::impositionInfo), "impmenu1.cmd.info",         \
    nullptr)                                                                                                           \
  X(kImpControlPanel, "ControlPanel", "ControlPanel", ImpStartByProc(&SImpCommandProcs::controlPanel),                 \
    "impmenu1.cmd.controlpanel", nullptr)                                                                              \
  X(kImpRemember, "Remember", "Remember", ImpStartByProc(&SImpCommandProcs::rememberLast), "impmenu1.cmd.record",      \
    "impmenu1.tip.record")                                                                                             \
  X(kImpPlayback, "Playback", "Playback", ImpStartByProc(&SImpCommandProcs::startPlay), "impmenu1.cmd.playback",       \
    "impmenu1.tip.playback")                                                                                           \
  X(kImpPrefs, "Prefs", "Prefs", ImpStartByProc(&SImpCommandProcs::prefsDialog, &DoPrefsDialog), "impmenu1.cmd.prefs", \
    "impmenu1.tip.prefs")                                                                                              \
  X(kImpStickOnArt, "StickOnArt", "StickOnArt", ImpStartByKey("StickOnPages"), "impmenu1.cmd.stickonpages",            \
    "impmenu1.tip.stickonpages")                                                                                       \
  X(kImpSequences, "Sequences", "Sequences", ImpStartByProc(&SImpCommandProcs::sequences), "impmenu1.cmd.sequences",   \
    "dlg.sequences.1")                                                                                                 \
  X(kImpAbout, "About", "About", ImpStartByProc(&SImpCommandProcs::aboutDialog), "impmenu1.cmd.about",                 \
    "impmenu1.tip.about")                                                                                              \
  X(kImpGuide, "Guide", "Help", ImpStartByProc(&SImpCommandProcs::helpCentre), "impmenu1.cmd.help", "dlg.help.title")  \
  X(kImpClose, "Close", nullptr, kImpNoStart, nullptr, nullptr)                                                        \
  X(kImpImpDoc, "ImpDoc", "ImpDoc", ImpStartByKey("PageTools"), "impmenu1.cmd.impdoc", "impmenu1.tip.impdoc")          \
  X(kImpFixPages, "FixPages", "FixPageSize", ImpStartByKey("PageSizes"), "impmenu1.cmd.fixpagesize",                   \
    "impmenu1.tip.fixpagesize")                                                                                        \
  X(kImpSplitPages, "SplitPages", "SplitPages", ImpStartByKey("Splitter"), "impmenu1.menu.splitpages",                 \
    "dlg.splitpages.1")                                                                                                \
  X(kImpAllInOne, "AllInOne", nullptr, kImpNoStart, nullptr, nullptr)                                                  \
  X(kImpUndo, "Undo", "Undo", ImpStartOwn(&PerformUndo), "impmenu1.cmd.undo", nullptr)                                 \
  X(kImpCreep, "Creep", "Creep", ImpStartByKey("Creep"), "impmenu1.cmd.creep", "impmenu1.tip.creep")                   \
  /* The generic peel-off shares the last dialog's item word, as the established command table gives it. */            \
  X(kImpGenericPeel, "GenericPeel", "LastTabbedDialog", ImpStartByProc(&SImpCommandProcs::genericPeel),                \
    "dlg.controlpanel.53", "impmenu1.tip.peeloff")                                                                     \
  X(kImpVariableData, "VariableData", "VariableData", ImpStartByKey("VariableData"), "impmenu1.cmd.datamerge",         \
    "impmenu1.tip.datamerge")                                                                                          \
  X(kImpPartials, "Partials", "Partials", ImpStartByKey("SplitAndMerge"), "impmenu1.cmd.partials",                     \
    "impmenu1.tip.partials")                                                                                           \
  X(kImpNewPanel, "NewPanel", "NewPanel", ImpStartByProc(&SImpCommandProcs::newPanel), "impmenu.menu.new.panel",       \
    nullptr)                                                                                                           \
  X(kImpEditPanels, "EditPanels", "EditPanels", ImpStartByProc(&SImpCommandProcs::editPanels),                         \
    "impmenu.menu.customize.panels", nullptr)                                                                          \
  /* Customising the standard panel carries the split command's item word on purpose, as the established */            \
  /* command table gives it; menu items and panel buttons are told apart by the command numbers they carry. */         \
  X(kImpEditStandardPanel, "EditStandardPanel", "SplitPages",                                                          \
    ImpStartByProc(&SImpCommandProcs::customizeStandardPanel), "impmenu1.customize", nullptr)                          \
  X(kImpEmbedSelectPanel, "EmbedSelectPanel", nullptr, kImpNoStart, nullptr, nullptr)                                  \
  X(kImpPeelOffDataMerge, "PeelOffDataMerge", "PeelOffDataMerge", ImpStartByKey("DelVariableData"),                    \
    "impmenu1.cmd.peeloffdatamege", nullptr)                                                                           \
  X(kImpPageMonitorShow, "PageMonitor_Show", "PageMonitor_Show", ImpStartByPageMonitor(0), "impmenu1.cmd.pagemonitor", \
    "impmenu1.tip.pagemonitor")                                                                                        \
  X(kImpPageMonitorShowAtStartup, "PageMonitor_ShowAtStartup", "PageMonitor_ShowAtStartup", ImpStartByPageMonitor(1),  \
    "impmenu1.cmd.pagemonitor", nullptr)                                                                               \
  X(kImpPageMonitorHighAccuracy, "PageMonitor_HighAccuracy", "PageMonitor_HighAccuracy", ImpStartByPageMonitor(2),     \
    "impmenu1.cmd.pagemonitor", nullptr)                                                                               \
  X(kImpPageMonitorSizes, "PageMonitor_Sizes", "PageMonitor_Sizes", ImpStartByPageMonitor(3),                          \
    "impmenu1.cmd.pagemonitor", nullptr)                                                                               \
  X(kImpPageMonitorInch, "PageMonitor_Inch", "PageMonitor_Inch", ImpStartByPageMonitor(4), "impmenu1.cmd.pagemonitor", \
    nullptr)                                                                                                           \
  X(kImpPageMonitorMm, "PageMonitor_Mm", "PageMonitor_Mm", ImpStartByPageMonitor(5), "impmenu1.cmd.pagemonitor",       \
    nullptr)                                                                                                           \
  X(kImpPageMonitorPoint, "PageMonitor_Point", "PageMonitor_Point", ImpStartByPageMonitor(6),                          \
    "impmenu1.cmd.pagemonitor", nullptr)                                                                               \
  X(kImpPageMonitorPath, "PageMonitor_Path", "PageMonitor_Path", ImpStartByPageMonitor(7), "impmenu1.cmd.pagemonitor", \
    nullptr)                                                                                                           \
  X(kImpPageMonitorPDFVersion, "PageMonitor_PDFVersion", nullptr, kImpNoStart, nullptr, nullptr)                       \
  X(kImpPageMonitorFileSize, "PageMonitor_FileSize", nullptr, kImpNoStart, nullptr, nullptr)                           \
  X(kImpPageMonitorAnnotStatus, "PageMonitor_AnnotStatus", "PageMonitor_AnnotStatus", ImpStartByPageMonitor(8),        \
    "impmenu1.cmd.pagemonitor", nullptr)                                                                               \
  X(kImpPageMonitorReset, "PageMonitor_Reset", "PageMonitor_Reset", ImpStartByPageMonitor(9),                          \
    "impmenu1.cmd.pagemonitor", nullptr)                                                                               \
  X(kImpPageMonitorCopy, "PageMonitor_Copy", nullptr, kImpNoStart, nullptr, nullptr)                                   \
  X(kImpLastTabbedDialog, "LastTabbedDialog", "LastTabbedDialog",                                                      \
    ImpStartByProc(&SImpCommandProcs::restartLastTabbed), "impmenu1.cmd.vfbutton", nullptr)
