#include "window/Unit1.h"

#include "index/CopyBlock.h"
#include "window/Application.h"
#include "window/QtFormBuilder.h"
#include "window/Unit1Description.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm1* Form1 = nullptr;

namespace {

template <class Control>
Control* Find(const QWidget& form, const char* name)
{
    auto* control = form.findChild<Control*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
    Q_ASSERT(control);
    return control;
}

} // namespace

TForm1::TForm1()
{
    BuildForm(*this, Form1Description);
    Label1 = Find<QLabel>(*this, "Label1");
    Label2 = Find<QLabel>(*this, "Label2");
    SEdit = Find<QLineEdit>(*this, "SEdit");
    DEdit = Find<QLineEdit>(*this, "DEdit");
    Button2 = Find<QPushButton>(*this, "Button2");
    connect(Button2, &QPushButton::clicked, this, [this] { TApplication::RunHandler([this] { Button2Click(); }); });
}

void TForm1::Button2Click()
{
    CopyBlock(SEdit->text().toStdString(), DEdit->text().toStdString());
}
