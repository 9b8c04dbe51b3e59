// Binds the dialog framework's status box to the PDF services' page loops,
// so that every page loop without its own progress display shows progress in
// the status box and can be cancelled with Escape. Lives in the plug-in so
// that neither the dialogs nor the PDF services depend on the other.
#pragma once

// Registers the status box with the page loops (call once at start-up).
void RegisterStatusBoxForPageLoops();
