// Start-up and shut-down of the plug-in inside the host.
#pragma once

#include <string>

#include "core/platform/ZvBundle.h"
#include "host/api/ASTypes.h"

// The plug-in's extension name (kExtensionName) and its bundle folder
// (gPluginBundle) are declared by core/platform/ZvBundle.h; the plug-in's entry
// sets the bundle folder when the host loads it.

// Answers the host's handshake: version 0x00020000 only; fills the record with
// the extension name and the initialisation and unload procedures. Any other
// version answers false and leaves the record untouched.
ASBool PIHandshake(ASUns32 handshakeVersion, void* handshakeData);

// Brings the plug-in up inside the host; true when it is loaded and running.
ASBool MasterInit();

// Closes what the plug-in opened; always true.
ASBool MyUnload();
