// The main window's text boxes, paired by position with the form's texts.
// No windows.h: the GUI test driver uses it too.
#ifndef ZELVORIA_SHELL_FORM_CONTROLS_H
#define ZELVORIA_SHELL_FORM_CONTROLS_H

#include <iterator>

#include "form_fields.h"
#include "resource.h"

// The box of each text, in the order of kFormTextFields.
inline constexpr int kFormTextControls[] = {
    IDC_TITLE, IDC_URL, IDC_DESCRIPTION, IDC_KEYWORDS, IDC_CATEGORY, IDC_AUTHOR, IDC_EMAIL, IDC_COPYRIGHT,
    IDC_REVISIT_DAYS,
};
static_assert(std::size(kFormTextControls) == kFormTextFieldCount, "one box for each text of the form");

#endif
