// The masking-tape mouse tool: the user drags out rectangles on a page view,
// which become pending masks (MaskingTapeEngine.h), drawn on the view as
// white boxes with a red outline until the masking-tape command writes them.
// The tool and the modeless masking-tape dialog (MaskingTapeDialog.h) follow
// each other: choosing the tool opens the dialog, opening the dialog makes
// the tool active, and choosing another tool closes the dialog.
#pragma once

#include "host/api/HostCalls.h"

// Registers the tool, the page-view drawing of pending masks and the
// document-will-close handler once (the shell's start-up seam); true.
bool InitMaskTool();
// Makes the mask tool the active tool (not persistent) unless it is already.
void EnableMaskTool();
// The dialog closed: the previously active tool comes back (the host's
// default tool when that was the mask tool too), when the mask tool is active.
void NotifyMaskDialogBoxClosed();

// ---- The tool's procedures (registered by InitMaskTool)
// Drags out a rectangle from the device point; unless it is a single point
// it becomes a pending mask on the page the view shows. Refreshes the dialog
// and redraws the view; true.
ASBool MaskToolDoClick(AVTool tool, AVPageView view, ASInt32 x, ASInt32 y, ASInt16 flags, ASInt16 clicks);
// Draws the active masks of the page the view shows: white, red outline.
void OverlayPendingMask(AVPageView view, AVDevRect* area, void* data);
// A closing document with active masks on its view drops every mask.
void Mask1_AVDocWillCloseNotify(AVDoc doc, void* data);
