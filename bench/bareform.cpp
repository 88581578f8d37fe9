// SPDX-License-Identifier: MIT
// The bare form: the console's form file, each control of the console's own class replaced by
// the Qt class it extends, shown by a bare QApplication and nothing else: no fonts of the
// program's own, no look, no wiring, no port. What any window of this form pays to start is the
// floor the console's start-up is measured against (pelx-bench-startup).

#include "ui_bareform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget form;
    Ui::Monitorfrm ui;
    ui.setupUi(&form);
    form.show();
    return QApplication::exec();
}
