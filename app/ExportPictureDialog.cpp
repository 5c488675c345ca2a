/*
 * Builds a form dialog whose widgets hold the settings of one picture export, and reads those
 * settings back on demand. The constructor fills the format and scale combos and seeds size, zoom
 * and centre from the values passed in. It then connects the two combos to private handlers.
 * formatChosen enables the transparency box only for formats that can carry it, and scaleChosen
 * overwrites width and height from the canvas size. format() and view() read the widgets as they
 * stand when called.
 */
#include "app/ExportPictureDialog.h"

#include "canvas/ViewWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSpinBox>

#include <algorithm>

// A zero or negative canvas side is raised to 1, so the spin boxes (minimum 1) start valid and
// scaling never yields 0.
ExportPictureDialog::ExportPictureDialog(QWidget *parent, QSize canvasSize, double zoom, QPointF center,
                                         const QColor &backgroundcolor)
    : QDialog(parent), canvas(canvasSize.expandedTo(QSize(1, 1))), background(backgroundcolor)
{
    setWindowTitle(QStringLiteral("Export Picture"));

    formatBox = new QComboBox(this);
    // Each entry stores its format enum as an int, which format() casts back.
    for (const PictureFormatInfo &info : pictureFormats())
        formatBox->addItem(QLatin1String(info.name), static_cast<int>(info.format));

    scaleBox = new QComboBox(this);
    // The factor is stored as item data, which scaleChosen reads.
    for (int factor : {1, 2, 4, 8})
        scaleBox->addItem(QStringLiteral("x%1").arg(factor), factor);

    const auto side = [this](int value) {
        auto *box = new QSpinBox(this);
        // Width and height are each clamped to [1, maxPictureSide], whatever the canvas or the
        // user asks for.
        box->setRange(1, maxPictureSide);
        box->setValue(value);
        box->setSuffix(QStringLiteral(" px"));
        return box;
    };
    widthBox = side(canvas.width());
    heightBox = side(canvas.height());

    transparentBox = new QCheckBox(QStringLiteral("Transparent background"), this);

    zoomBox = new QDoubleSpinBox(this);
    zoomBox->setRange(minZoom, maxZoom);
    // Decimals are set before the value so the value is not first rounded to the spin box's
    // default of two places; an out-of-range zoom is clamped into [minZoom, maxZoom].
    zoomBox->setDecimals(4);
    zoomBox->setValue(zoom);
    const auto coordinate = [this](double value) {
        auto *box = new QDoubleSpinBox(this);
        box->setRange(-1e6, 1e6);
        // Six places keep a centre such as 0.1234567 as 0.123457 rather than 0.12.
        box->setDecimals(6);
        box->setValue(value);
        return box;
    };
    centerXBox = coordinate(center.x());
    centerYBox = coordinate(center.y());

    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(widthBox);
    sizeRow->addWidget(heightBox);
    sizeRow->addWidget(scaleBox);
    auto *centerRow = new QHBoxLayout;
    centerRow->addWidget(centerXBox);
    centerRow->addWidget(centerYBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Format:"), formatBox);
    form->addRow(QStringLiteral("Size:"), sizeRow);
    form->addRow(QString(), transparentBox);
    form->addRow(QStringLiteral("Zoom:"), zoomBox);
    form->addRow(QStringLiteral("Center:"), centerRow);
    form->addRow(buttons);

    // Connected only after the combos are filled, so adding items runs no handler; formatChosen is
    // then called once by hand to set the box's initial state.
    connect(formatBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ExportPictureDialog::formatChosen);
    connect(scaleBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ExportPictureDialog::scaleChosen);
    formatChosen();
}

PictureFormat ExportPictureDialog::format() const
{
    return static_cast<PictureFormat>(formatBox->currentData().toInt());
}

PictureView ExportPictureDialog::view() const
{
    PictureView v;
    v.size = QSize(widthBox->value(), heightBox->value());
    v.zoom = zoomBox->value();
    v.center = QPointF(centerXBox->value(), centerYBox->value());
    v.background = background;
    // A box ticked under PNG and left ticked after switching to a format without transparency
    // counts as unchecked.
    v.transparent = transparentBox->isEnabled() && transparentBox->isChecked();
    return v;
}

void ExportPictureDialog::formatChosen()
{
    // JPEG and BMP have no transparency to offer.
    transparentBox->setEnabled(pictureFormatInfo(format()).transparency);
}

void ExportPictureDialog::scaleChosen()
{
    const int factor = scaleBox->currentData().toInt();
    // Each side is multiplied and capped on its own: an 800x600 canvas at x4 gives 3200x2400, each
    // then capped at maxPictureSide.
    widthBox->setValue(std::min(maxPictureSide, canvas.width() * factor));
    heightBox->setValue(std::min(maxPictureSide, canvas.height() * factor));
}
