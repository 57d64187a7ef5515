#include "window/QtFormBuilder.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

QWidget* MakeControl(const ControlDescription& control, QWidget& form)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case ControlKind::Label:
        return new QLabel(text, &form);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, &form);
        // Any text of any length; the command judges it when it runs.
        edit->setMaxLength(std::numeric_limits<int>::max());
        return edit;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(text, &form);
        // Enter presses a focused button, as Space does.
        button->setAutoDefault(true);
        return button;
    }
    }
    return nullptr;
}

// Room a button's frame takes from its caption.
constexpr int ButtonPadding = 8;

// The described font is a bitmap face found only on the system it was drawn
// on. The desktop's own sans-serif font stands in (one more face would cost
// start-up time for no gain), at the described pixel height or, where it
// runs wider, at the largest size below it at which every caption fits.
QFont StandInFont(const FormDescription& description)
{
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    for (int pixels = -description.fontHeight; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const bool fits = std::all_of(description.controls.begin(), description.controls.end(),
                                      [&](const ControlDescription& control) {
                                          const int room = control.kind == ControlKind::Button
                                              ? control.width - ButtonPadding
                                              : control.width;
                                          return control.kind == ControlKind::Edit ||
                                              metrics.horizontalAdvance(QString::fromUtf8(control.text)) <= room;
                                      });
        if (fits)
            break;
    }
    return font;
}

} // namespace

void BuildForm(QWidget& form, const FormDescription& description)
{
    form.setObjectName(QString::fromUtf8(description.name));
    form.setWindowTitle(QString::fromUtf8(description.caption));
    form.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
    form.setFixedSize(description.clientWidth, description.clientHeight);
    form.move(description.left, description.top);
    form.setBackgroundRole(QPalette::Button);
    form.setAutoFillBackground(true);
    form.setFont(StandInFont(description));

    std::vector<std::pair<int, QWidget*>> tabStops;
    for (const ControlDescription& control : description.controls) {
        QWidget* widget = MakeControl(control, form);
        widget->setObjectName(QString::fromUtf8(control.name));
        widget->setGeometry(control.left, control.top, control.width, control.height);
        if (control.tabOrder >= 0)
            tabStops.emplace_back(control.tabOrder, widget);
        else
            widget->setFocusPolicy(Qt::NoFocus);
    }
    for (const ControlDescription& control : description.controls) {
        if (control.focusControl) {
            auto* label = form.findChild<QLabel*>(QString::fromUtf8(control.name));
            label->setBuddy(form.findChild<QWidget*>(QString::fromUtf8(control.focusControl)));
        }
    }

    std::sort(tabStops.begin(), tabStops.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1].second, tabStops[i].second);
    if (!tabStops.empty())
        tabStops.front().second->setFocus();
}
