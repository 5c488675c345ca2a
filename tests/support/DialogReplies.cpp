/*
 * Answers modal windows in tests by filtering every Show event in the application; each modal
 * window gets a zero-delay timer that calls reply from inside its own event loop. reply records
 * message boxes and clicks Yes, OK or the default button. Other windows go to the answer function
 * and are counted; any it leaves visible are rejected or closed. Free helpers build a file-dialog
 * answer and list or close non-modal message boxes.
 */
#include "support/DialogReplies.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

DialogReplies::DialogReplies(std::function<void(QWidget *)> answerWith) : answer(std::move(answerWith))
{
    // Filtering on qApp sees the events of every object; the destructor removes the filter, so
    // answering lasts exactly as long as this object.
    qApp->installEventFilter(this);
}

DialogReplies::~DialogReplies()
{
    qApp->removeEventFilter(this);
}

void DialogReplies::answerWith(std::function<void(QWidget *)> answerWith)
{
    answer = std::move(answerWith);
}

bool DialogReplies::eventFilter(QObject *watched, QEvent *event)
{
    // The static_cast below is only reached after isWidgetType has confirmed the type.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Shown before its event loop runs: answer from inside that loop. The window is the
        // timer's context, so nothing runs if it is gone first.
        if (widget->isWindow() && widget->isModal())
            QTimer::singleShot(0, widget, [this, widget] { reply(widget); });
    }
    // The event is never consumed, so the window still shows normally.
    return QObject::eventFilter(watched, event);
}

void DialogReplies::reply(QWidget *window)
{
    // A window closed before the timer fired needs no answer.
    if (!window->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        boxes.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget(), box->standardButtons(),
                      static_cast<int>(box->buttons().size()), box->informativeText()});
        // Preference runs Yes, then Ok, then the default button; a box with none of them is
        // rejected.
        QAbstractButton *button = box->button(QMessageBox::Yes);
        if (!button)
            button = box->button(QMessageBox::Ok);
        if (!button)
            button = box->defaultButton();
        if (button)
            button->click();
        else
            box->reject();
        return;
    }
    ++dialogs;
    // The answer may delete the window; the guard then becomes null and skips the follow-up.
    QPointer<QWidget> guard(window);
    if (answer)
        answer(window);
    if (guard && guard->isVisible()) {
        ++leftOpen;
        if (auto *dialog = qobject_cast<QDialog *>(guard.data()))
            dialog->reject();
        else
            guard->close();
    }
}

std::function<void(QWidget *)> acceptFileDialogWith(const QString &path)
{
    return [path](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY2(dialog, "a file dialog");
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept is protected
    };
}

QStringList openNotices(const QWidget &window)
{
    QStringList notices;
    for (QMessageBox *box : window.findChildren<QMessageBox *>())
        if (box->isVisible() && !box->isModal())
            notices << box->windowTitle() + QLatin1Char('|') + box->text();
    return notices;
}

void closeNotices(const QWidget &window)
{
    for (QMessageBox *box : window.findChildren<QMessageBox *>())
        if (!box->isModal())
            box->close();
    // Flushes deferred deletions so the closed boxes are gone before this returns and later
    // findChildren calls miss them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
