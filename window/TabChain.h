#pragma once

#include <QWidget>

#include <initializer_list>

// Makes Tab visit `widgets` one after another, in the order given (reading order).
inline void setTabChain(std::initializer_list<QWidget *> widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
