#pragma once

#include <QComboBox>

// A combo box of file paths: each entry's text is the whole path, shown elided on the left so the
// file's name stays in sight, in the box and in its list, with the whole path as the tooltip.
// Wide enough for a typical file name.
class PathComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PathComboBox(QWidget *parent);

    // The current path as the box shows it at its present width.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
