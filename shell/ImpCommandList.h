// The plug-in's command list: one row per command, in command-number order
// (the numbers are stored in panels, sequences and preferences, so a new
// command is appended, never inserted). Each row gives the command's
// enumerator and its name (the name that scripts, panels and preferences
// use). The enum EImpositionCommand, the name table and the count of
// commands (the size of the checked marks and enable procedures) are all
// expanded from this list, so they cannot disagree.
//
// X(enumerator, name)
#pragma once

#define ZV_IMP_COMMAND_LIST(X) \
  X(kImpNone, "none") \
  X(kImpBooklet, "Booklet") \
  X(kImpStepAndRepeat, "StepAndRepeat") \
  X(kImpNup, "Nup") \
  X(kImpJoinTwoPages, "JoinTwoPages") \
  X(kImpTrimAndShift, "TrimAndShift") \
  X(kImpReverse, "Reverse") \
  X(kImpShuffleEvenOdd, "ShuffleEvenOdd") \
  X(kImpShuffle, "Shuffle") \
  X(kImpCreateSample, "CreateSample") \
  X(kImpInsertBlanks, "InsertBlanks") \
  X(kImpStickOnNumbers, "StickOnNumbers") \
  X(kImpStickOnTape, "StickOnTape") \
  X(kImpPeelOffNumbers, "PeelOffNumbers") \
  X(kImpPeelOffArt, "PeelOffArt") \
  X(kImpPeelOffTape, "PeelOffTape") \
  X(kImpPeelOffMarks, "PeelOffMarks") \
  X(kImpBleeds, "Bleeds") \
  X(kImpManual, "Manual") \
  X(kImpInfo, "Info") \
  X(kImpControlPanel, "ControlPanel") \
  X(kImpRemember, "Remember") \
  X(kImpPlayback, "Playback") \
  X(kImpPrefs, "Prefs") \
  X(kImpStickOnArt, "StickOnArt") \
  X(kImpSequences, "Sequences") \
  X(kImpAbout, "About") \
  X(kImpGuide, "Guide") \
  X(kImpClose, "Close") \
  X(kImpImpDoc, "ImpDoc") \
  X(kImpFixPages, "FixPages") \
  X(kImpSplitPages, "SplitPages") \
  X(kImpAllInOne, "AllInOne") \
  X(kImpUndo, "Undo") \
  X(kImpCreep, "Creep") \
  X(kImpGenericPeel, "GenericPeel") \
  X(kImpVariableData, "VariableData") \
  X(kImpPartials, "Partials") \
  X(kImpNewPanel, "NewPanel") \
  X(kImpEditPanels, "EditPanels") \
  X(kImpEditStandardPanel, "EditStandardPanel") \
  X(kImpEmbedSelectPanel, "EmbedSelectPanel") \
  X(kImpPeelOffDataMerge, "PeelOffDataMerge") \
  X(kImpPageMonitorShow, "PageMonitor_Show") \
  X(kImpPageMonitorShowAtStartup, "PageMonitor_ShowAtStartup") \
  X(kImpPageMonitorHighAccuracy, "PageMonitor_HighAccuracy") \
  X(kImpPageMonitorSizes, "PageMonitor_Sizes") \
  X(kImpPageMonitorInch, "PageMonitor_Inch") \
  X(kImpPageMonitorMm, "PageMonitor_Mm") \
  X(kImpPageMonitorPoint, "PageMonitor_Point") \
  X(kImpPageMonitorPath, "PageMonitor_Path") \
  X(kImpPageMonitorPDFVersion, "PageMonitor_PDFVersion") \
  X(kImpPageMonitorFileSize, "PageMonitor_FileSize") \
  X(kImpPageMonitorAnnotStatus, "PageMonitor_AnnotStatus") \
  X(kImpPageMonitorReset, "PageMonitor_Reset") \
  X(kImpPageMonitorCopy, "PageMonitor_Copy") \
  X(kImpLastTabbedDialog, "LastTabbedDialog")
