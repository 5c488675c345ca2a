/*
 * Builds a form of two size boxes and a frame-rate box with OK and Cancel. The caller reads
 * videoSize and framesPerSecond once exec has returned Accepted, and the size getter rounds each
 * side down to even.
 */
#include "window/VideoSettingsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

QSpinBox *evenBox(QWidget *parent, int maximum, int value)
{
    auto *box = new QSpinBox(parent);
    box->setRange(16, maximum);
    // Steps of 2 keep the arrows on even values from an even start, but a typed odd value is still
    // accepted, which is why videoSize passes each side through even.
    box->setSingleStep(2);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" px"));
    return box;
}

// An odd side typed in goes down to the even one below.
int even(int side)
{
    // For example 721 gives 720 and 720 stays 720; since the boxes start at 16, the result is
    // never below 16.
    return side - side % 2;
}

} // namespace

VideoSettingsDialog::VideoSettingsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Export Video"));
    widthBox = evenBox(this, 7680, 1280);
    heightBox = evenBox(this, 4320, 720);
    fpsBox = new QSpinBox(this);
    fpsBox->setRange(1, 120);
    fpsBox->setValue(30);
    fpsBox->setSuffix(QStringLiteral(" fps"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Width:"), widthBox);
    form->addRow(QStringLiteral("Height:"), heightBox);
    form->addRow(QStringLiteral("Frame rate:"), fpsBox);
    form->addRow(buttons);
}

QSize VideoSettingsDialog::videoSize() const
{
    return QSize(even(widthBox->value()), even(heightBox->value()));
}

int VideoSettingsDialog::framesPerSecond() const
{
    return fpsBox->value();
}
