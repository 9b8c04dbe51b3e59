// The help centre (buttons that open the manuals, the web pages when the
// message texts give addresses, and the about box) and the about box with
// its "more" page.
#pragma once

#include "dialogs/ZvCtlTypes.h"
#include "host/api/HostCalls.h"

// The help centre (command 27; the host's Help item); false only when it
// ended with Cancel (identity 2). The manual chosen opens when it closes,
// and the about box when its About button was pressed.
ASBool StartHelpCentre(ASInt16 flag);
// The about box; true when it ended with OK.
ASBool AboutProduct(ASInt16 flag);
// The logo picture (identity 202), 250 by 152 when 0 is given.
SZvCtlElem* RobotLogo(SZvCtlDialog* dialog, SZvCtlElem* parent, int width, int height);
// A row of a push button opening the address (click: the procedure given,
// else the launcher) and a text; nothing when the label or the text is empty
// or the address is not offered (UrlStringSpecified).
SZvCtlElem* NewWebButton(SZvCtlDialog* dialog, SZvCtlElem* parent, const char* label, const char* text,
                         const char* address, ZvCtlActionCallback click);
