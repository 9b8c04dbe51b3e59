// The command registry's list: one row per command key, in the order the
// commands are registered (the collection keeps that order). CreateSample is
// registered first, before the common commands. A row's constructor is set
// here for the commands of the command library itself; the commands built
// in the libraries above it fill their rows at load time through
// SetVFCommandConstructor (a row left empty registers nothing).
//
// X(key, constructor or nullptr)
#pragma once

#define ZV_VF_CREATE_SAMPLE_COMMAND(X) X("CreateSample", nullptr)

#define ZV_VF_COMMON_COMMAND_LIST(X)       \
  X("InsertBlanks", nullptr)               \
  X("TrimAndShift", nullptr)               \
  X("SimpleBooklet", nullptr)              \
  X("Shuffle", nullptr)                    \
  X("EvenOddShuffle", nullptr)             \
  X("Nup", nullptr)                        \
  X("ReversePageOrder", nullptr)           \
  X("Join2Pages", nullptr)                 \
  X("DefineBleed", nullptr)                \
  X("AddNumbers", nullptr)                 \
  X("AddMaskingTape", nullptr)             \
  X("DelPageNumbers", nullptr)             \
  X("DelMarks", nullptr)                   \
  X("DelMaskingTape", nullptr)             \
  X("StepAndRepeat", nullptr)              \
  X("ManualImpositionAdd", nullptr)        \
  X("ManualImpositionStart", nullptr)      \
  X("PageTools", nullptr)                  \
  X("PageSizes", nullptr)                  \
  X("Splitter", nullptr)                   \
  X("DelStickOnPages", nullptr)            \
  X("ManualImpositionRepeat", nullptr)     \
  X("StickOnPages", nullptr)               \
  X("Creep", nullptr)                      \
  X("Condition", nullptr)                  \
  X("SplitAndMerge", nullptr)              \
  X("Message", NewCmdMgrForMessageCommand) \
  X("VariableData", nullptr)               \
  X("DelVariableData", nullptr)            \
  X("ImportedSequence", NewCmdMgrForImportedSequence)

// Every key of the registry, CreateSample first.
#define ZV_VF_COMMAND_LIST(X) ZV_VF_CREATE_SAMPLE_COMMAND(X) ZV_VF_COMMON_COMMAND_LIST(X)
