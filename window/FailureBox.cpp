/*
 * Both overloads end in one warning box shown with exec, so the call returns only after it is
 * dismissed. The first overload adds no informative text.
 */
#include "window/FailureBox.h"

#include <QMessageBox>

void showFailure(QWidget *parent, const QString &title, const Failure &failure)
{
    showFailure(parent, title, failure.reason, std::nullopt);
}

void showFailure(QWidget *parent, const QString &title, const QString &what, const std::optional<Failure> &why)
{
    QMessageBox box(QMessageBox::Warning, title, what, QMessageBox::Ok, parent);
    if (why)
        box.setInformativeText(why->reason);
    box.exec();
}
