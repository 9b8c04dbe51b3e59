// The contract between the host's plug-in loader and a plug-in.
//
// The loader opens the plug-in's shared library and calls its exported
// PlugInMain with the host's Core table. The plug-in imports the tables it
// needs (a missing one stops the load) and answers with its handshake
// procedure. The loader then calls the handshake with version 0x00020000 and a
// PIHandshakeRecord, which the plug-in fills with its extension name and its
// initialisation and unload callbacks.
#pragma once

#include "ASTypes.h"
#include "HostTable.h"

inline constexpr ASUns32 kHandshakeVersion2 = 0x00020000;
inline constexpr ASUns32 kPlugInLoadRecordVersion = 1;

using PIHandshakeProc = ASBool (*)(ASUns32 handshakeVersion, void* handshakeData);
using PIInitProc = ASBool (*)();
using PIUnloadProc = ASBool (*)();

struct PIHandshakeRecord {
  ASUns32 size;                                 // sizeof(PIHandshakeRecord), set by the host
  ASAtom extensionName;                         // filled by the plug-in
  ASCallback exportHFTsCallback;                // may be null
  ASCallback importReplaceAndRegisterCallback;  // may be null
  ASCallback initCallback;                      // a PIInitProc
  ASCallback unloadCallback;                    // a PIUnloadProc
};

struct PlugInLoadRecord {
  ASUns32 version;            // kPlugInLoadRecordVersion
  HFT coreHFT;                // the host's Core table
  const char* bundlePath;     // the plug-in's bundle folder (UTF-8)
  PIHandshakeProc handshake;  // out: the plug-in's handshake procedure
  char missingTable[64];      // out: the first table the host lacked
};

// Name of the entry that every plug-in exports.
inline constexpr const char* kPlugInMainSymbol = "PlugInMain";
using PlugInMainProc = ASBool (*)(PlugInLoadRecord* record);
