#pragma once

#include "window/FormDescription.h"

/// The main window: two number fields with their labels, and the button.
extern const FormDescription Form1Description;
