#include "window/PathComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

PathComboBox::PathComboBox(QWidget *parent) : QComboBox(parent)
{
    // Room for a name such as "Spring rehearsal.wav" and a little of its folder.
    setMinimumContentsLength(22);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    view()->setTextElideMode(Qt::ElideLeft);
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row)
            setItemData(row, itemText(row), Qt::ToolTipRole);
    });
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { setToolTip(currentText()); });
}

QRect PathComboBox::textRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString PathComboBox::displayedText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideLeft, textRect().width());
}

// QComboBox's own painting, with the current text elided on the left instead of the right.
void PathComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = displayedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
