#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

// A message box as it was shown.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QPointer<QWidget> parent;
    QMessageBox::StandardButtons buttons;
    int buttonCount = 0; // every button, standard or not
    QString detail;      // the smaller text under the main one (QMessageBox's informative text)
};

// Answers every modal window opened while it lives, from inside the window's own event loop, so no
// test waits for a click. Message boxes are recorded and answered with Yes where they offer it,
// otherwise with their OK or default button. Any other modal window goes to `answer`, which must
// close it (accept(), reject(), ...); one it leaves open is counted and rejected, so a wrong
// answer fails the test instead of hanging it.
class DialogReplies : public QObject {
public:
    explicit DialogReplies(std::function<void(QWidget *)> answer = {});
    ~DialogReplies() override;

    // Answers the next modal windows with `answer` instead.
    void answerWith(std::function<void(QWidget *)> answer);

    QList<SeenBox> boxes;
    int dialogs = 0;  // modal windows other than message boxes
    int leftOpen = 0; // of those, how many `answer` did not close

    // Every modal window answered so far, message boxes included.
    int answered() const { return boxes.size() + dialogs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reply(QWidget *window);

    std::function<void(QWidget *)> answer;
};

// An answer for DialogReplies: accepts a file dialog with `path` chosen; any other modal window
// fails the test.
std::function<void(QWidget *)> acceptFileDialogWith(const QString &path);

// The message boxes open over `window` without blocking it (those DialogReplies does not answer),
// oldest first, as "title|text".
QStringList openNotices(const QWidget &window);

// Closes them (they delete themselves on close).
void closeNotices(const QWidget &window);
