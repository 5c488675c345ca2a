/*
 * Builds the Export Picture form from the canvas's view and the kept choices, then keeps the size
 * fields consistent through signal handlers. Picking a scale writes both sides as the canvas size
 * times the factor. Typing a side switches the scale box to custom and, with proportion kept, sets
 * the other side. The dialog's own writes go through setSide, which blocks the box's signals so
 * they never count as typing. format, view and choices read the widgets back.
 */
#include "window/ExportPictureDialog.h"

#include "model/ViewWindow.h"
#include "window/TabChain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// The scale box's data for "custom", matching ExportPictureChoices::scale being 0 for a typed
// size.
constexpr int customScale = 0;

} // namespace

// The canvas is raised to at least 1 by 1, so followSide never divides by a zero side.
ExportPictureDialog::ExportPictureDialog(QWidget *parent, const PictureView &current, const ExportPictureChoices &kept)
    : QDialog(parent), canvas(current.size.expandedTo(QSize(1, 1))), background(current.background)
{
    setWindowTitle(QStringLiteral("Export Picture"));

    // Made in reading order, the order Tab visits them.
    formatBox = new QComboBox(this);
    for (const PictureFormatInfo &info : pictureFormats())
        formatBox->addItem(QLatin1String(info.name), static_cast<int>(info.format));
    // A kept format missing from the list finds -1, which max turns into the first entry.
    formatBox->setCurrentIndex(std::max(0, formatBox->findData(static_cast<int>(kept.format))));

    const auto side = [this] {
        auto *box = new QSpinBox(this);
        box->setRange(1, maxPictureSide);
        box->setSuffix(QStringLiteral(" px"));
        return box;
    };
    widthBox = side();
    heightBox = side();

    scaleBox = new QComboBox(this);
    for (int factor : {1, 2, 4, 8})
        scaleBox->addItem(QStringLiteral("x%1").arg(factor), factor);
    scaleBox->addItem(QStringLiteral("custom"), customScale);
    const int keptScale = scaleBox->findData(kept.scale);
    const bool typed = kept.scale == customScale && kept.typedSize.isValid();
    // The kept scale is restored only when found and, for custom, only with a valid typed size;
    // otherwise x1 is chosen. E.g. scale 0 with an invalid typedSize falls back to index 0.
    scaleBox->setCurrentIndex(keptScale >= 0 && (kept.scale != customScale || typed) ? keptScale : 0);
    // These writes come before the valueChanged connections below, so neither counts as typing.
    if (typed) {
        widthBox->setValue(kept.typedSize.width());
        heightBox->setValue(kept.typedSize.height());
    } else {
        scaleChosen();
    }

    keepProportionBox = new QCheckBox(QStringLiteral("Keep proportion"), this);
    keepProportionBox->setChecked(kept.keepProportion);
    keepProportionBox->setToolTip(QStringLiteral("A side typed in sets the other in the canvas's proportion"));

    transparentBox = new QCheckBox(QStringLiteral("Transparent background"), this);
    transparentBox->setChecked(kept.transparent);

    zoomBox = new QDoubleSpinBox(this);
    zoomBox->setRange(minZoom, maxZoom);
    zoomBox->setDecimals(4);
    zoomBox->setPrefix(QStringLiteral("\u00d7"));
    // The spin box clamps a view zoom outside minZoom..maxZoom.
    zoomBox->setValue(current.zoom);
    const auto coordinate = [this](double value) {
        auto *box = new QDoubleSpinBox(this);
        box->setRange(-1e6, 1e6);
        box->setDecimals(6);
        box->setValue(value);
        return box;
    };
    centerXBox = coordinate(current.center.x());
    centerYBox = coordinate(current.center.y());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const auto labelFor = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(widthBox);
    sizeRow->addWidget(labelFor(QStringLiteral("\u00d7"), heightBox));
    sizeRow->addWidget(heightBox);
    sizeRow->addWidget(scaleBox);
    auto *centerRow = new QHBoxLayout;
    centerRow->addWidget(labelFor(QStringLiteral("x:"), centerXBox));
    centerRow->addWidget(centerXBox);
    centerRow->addWidget(labelFor(QStringLiteral("y:"), centerYBox));
    centerRow->addWidget(centerYBox);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Format:"), formatBox);
    form->addRow(QStringLiteral("Size:"), sizeRow);
    form->addRow(QString(), keepProportionBox);
    form->addRow(QString(), transparentBox);
    form->addRow(QStringLiteral("Zoom factor:"), zoomBox);
    form->addRow(QStringLiteral("Center (world units):"), centerRow);
    form->addRow(buttons);
    setTabChain({formatBox, widthBox, heightBox, scaleBox, keepProportionBox, transparentBox, zoomBox, centerXBox,
                 centerYBox});

    connect(formatBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ExportPictureDialog::formatChosen);
    connect(scaleBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ExportPictureDialog::scaleChosen);
    // Each change that reaches here was typed; setSide's blocked writes never arrive.
    connect(widthBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { sideTyped(widthBox); });
    connect(heightBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { sideTyped(heightBox); });
    // Linked again: the typed size takes the canvas's proportion; a scaled one has it already.
    connect(keepProportionBox, &QCheckBox::toggled, this, [this](bool keep) {
        // Only a custom size needs relinking; the height is recomputed from the current width.
        if (keep && scaleBox->currentData().toInt() == customScale)
            followSide(widthBox);
    });
    // The signal was connected after the kept format was set, so the transparency box's state is
    // applied once by hand.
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
    // A box checked for a format without transparency, now disabled, still exports opaque.
    v.transparent = transparentBox->isEnabled() && transparentBox->isChecked();
    return v;
}

ExportPictureChoices ExportPictureDialog::choices() const
{
    ExportPictureChoices kept;
    kept.format = format();
    kept.scale = scaleBox->currentData().toInt();
    // typedSize stays invalid for a preset scale, and the constructor then ignores it.
    if (kept.scale == customScale)
        kept.typedSize = QSize(widthBox->value(), heightBox->value());
    kept.keepProportion = keepProportionBox->isChecked();
    // The box's state is kept even while disabled, so it returns for a format with transparency.
    kept.transparent = transparentBox->isChecked();
    return kept;
}

void ExportPictureDialog::formatChosen()
{
    // JPEG and BMP have no transparency to offer.
    transparentBox->setEnabled(pictureFormatInfo(format()).transparency);
}

void ExportPictureDialog::scaleChosen()
{
    const int factor = scaleBox->currentData().toInt();
    if (factor == customScale)
        return;
    // E.g. a 640 by 480 canvas at x2 gives 1280 by 960, each clamped to maxPictureSide.
    setSide(widthBox, canvas.width() * factor);
    setSide(heightBox, canvas.height() * factor);
}

void ExportPictureDialog::sideTyped(QSpinBox *typed)
{
    {
        // Switches to custom without running scaleChosen, so the typed sides stay as typed.
        const QSignalBlocker blocker(scaleBox);
        scaleBox->setCurrentIndex(scaleBox->findData(customScale));
    }
    if (keepProportionBox->isChecked())
        followSide(typed);
}

void ExportPictureDialog::followSide(QSpinBox *typed)
{
    // E.g. width 1000 on a 640 by 480 canvas gives height 1000 * 480 / 640 = 750.
    if (typed == widthBox)
        setSide(heightBox, widthBox->value() * double(canvas.height()) / canvas.width());
    else
        setSide(widthBox, heightBox->value() * double(canvas.width()) / canvas.height());
}

// Sets a side without it counting as typed, rounded and within the picture's limits.
void ExportPictureDialog::setSide(QSpinBox *side, double value)
{
    // Blocking keeps this write from reentering sideTyped and flipping the scale to custom.
    const QSignalBlocker blocker(side);
    // Rounds to nearest, then clamps to 1..maxPictureSide: 749.6 becomes 750 and 0.3 becomes 1.
    side->setValue(static_cast<int>(std::clamp(std::lround(value), 1L, static_cast<long>(maxPictureSide))));
}
