#include "support/ModalAnswer.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

ModalAnswer::ModalAnswer(std::function<void(QWidget *)> answerWith) : answer(std::move(answerWith))
{
    qApp->installEventFilter(this);
}

ModalAnswer::~ModalAnswer()
{
    qApp->removeEventFilter(this);
}

bool ModalAnswer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->isModal()) {
            // The dialog is shown before its event loop starts; answer it from inside that loop.
            // The widget is the timer's context, so nothing runs if it is gone by then.
            QTimer::singleShot(0, widget, [this, widget] {
                ++count;
                answer(widget);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
