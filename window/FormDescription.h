#pragma once

#include <span>

// A form and its controls as plain data, free of any toolkit, so that every
// window built for this form takes its positions, sizes and texts from one
// place. Positions and sizes are in pixels at PixelsPerInch; control
// positions count from the top-left corner of the client area.

enum class ControlKind { Label, Edit, Button };

struct ControlDescription {
    ControlKind kind;
    const char* name;
    int left, top, width, height;
    const char* text;          // caption of a label or button, initial text of an edit
    int tabOrder;              // -1: not a tab stop
    const char* focusControl;  // a label's field, named for screen readers; or nullptr
};

struct FormDescription {
    const char* name;
    const char* caption;
    int left, top;                  // where the window is placed, not centred
    int clientWidth, clientHeight;  // fixed: the window cannot be resized
    const char* fontName;
    int fontHeight;                 // negative: character height in pixels
    int pixelsPerInch;
    std::span<const ControlDescription> controls;
};
