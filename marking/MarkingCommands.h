// The page-marking commands' part of the command registry: fills the
// registry's rows of the commands built in this folder with their
// constructors. The plug-in's entry calls it when the host loads the plug-in,
// before start-up builds the menus and the registry.
#pragma once

// Fills the rows; may be called more than once.
void InstallMarkingCommands();
