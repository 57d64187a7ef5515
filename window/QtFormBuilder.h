#pragma once

#include "window/FormDescription.h"

class QWidget;

/// Builds `description` onto `form` with Qt widgets: the caption, placement,
/// fixed client size and title-bar buttons (system menu, minimize, close),
/// the button-face background, a font that stands in for the described one,
/// and every control with its object name, geometry, text and tab order.
/// Keyboard focus starts on the first control in tab order.
void BuildForm(QWidget& form, const FormDescription& description);
