// Installs the registry constructors of the composite commands built here
// (Condition, split and merge). The plug-in's entry calls it before start-up
// builds the menus and the registry.
#pragma once

void InstallSequenceCommands();
