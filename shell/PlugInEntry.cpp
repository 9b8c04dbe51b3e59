// The plug-in's entry: imports the host tables it needs and answers the
// handshake with its extension name and its initialisation and unload
// procedures.
#include <QApplication>
#include <cstring>
#include <string>

#include "dialogs/cocoa/ZvCtlCocoaWindow.h"
#include "host/api/HostCalls.h"
#include "host/api/PlugInEntry.h"
#include "shell/PlugInMain.h"

namespace {

ASBool PIHandshakeEntry(ASUns32 handshakeVersion, void* handshakeData) {
  return PIHandshake(handshakeVersion, handshakeData);
}

}  // namespace

ASBool PIHandshake(ASUns32 handshakeVersion, void* handshakeData) {
  if (handshakeVersion != kHandshakeVersion2 || handshakeData == nullptr) return false;
  auto* record = static_cast<PIHandshakeRecord*>(handshakeData);
  record->extensionName = ASAtomFromString(kExtensionName);
  record->exportHFTsCallback = nullptr;
  record->importReplaceAndRegisterCallback = nullptr;
  record->initCallback = ASCallbackCreate(record->extensionName, reinterpret_cast<void*>(&MasterInit));
  record->unloadCallback = ASCallbackCreate(record->extensionName, reinterpret_cast<void*>(&MyUnload));
  return true;
}

ASBool MasterInit() {
  // Dialogs get real windows when the host runs a Qt application.
  if (QApplication::instance()) ZvCtlCocoaInstall();
  return true;
}

ASBool MyUnload() {
  // No dialog window may outlive the plug-in's code.
  if (QApplication::instance()) ZvCtlCocoaUninstall();
  return true;
}

extern "C" __attribute__((visibility("default"))) ASBool PlugInMain(PlugInLoadRecord* record) {
  if (record == nullptr || record->version != kPlugInLoadRecordVersion) return false;
  std::string missing;
  if (!HostClientImportTables(record->coreHFT, &missing)) {
    std::strncpy(record->missingTable, missing.c_str(), sizeof record->missingTable - 1);
    record->missingTable[sizeof record->missingTable - 1] = '\0';
    return false;
  }
  gPluginBundle = record->bundlePath ? record->bundlePath : "";
  record->handshake = &PIHandshakeEntry;
  return true;
}
