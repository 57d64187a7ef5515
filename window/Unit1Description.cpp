/*
 * Holds the form as constant data for BuildForm: tab order 0 gives the button the starting focus,
 * and labels at -1 take none.
 */
#include "window/Unit1Description.h"

namespace {

// Texts are UTF-8.
constexpr ControlDescription Form1Controls[] = {
    {ControlKind::Label, "Label1", 8, 10, 89, 13, "Исходный номер:", -1, "SEdit"},
    {ControlKind::Label, "Label2", 8, 40, 72, 13, "Новый номер:", -1, "DEdit"},
    {ControlKind::Edit, "SEdit", 104, 8, 73, 21, "0", 1, nullptr},
    {ControlKind::Edit, "DEdit", 104, 40, 73, 21, "0", 2, nullptr},
    {ControlKind::Button, "Button2", 16, 64, 153, 33, "Жги!", 0, nullptr},
};

} // namespace

// The height -11 is negated by StandInFont, which starts at 11 pixels.
const FormDescription Form1Description = {
    "Form1", "Brennvik", 243, 192, 183, 103, "MS Sans Serif", -11, 96, Form1Controls,
};
