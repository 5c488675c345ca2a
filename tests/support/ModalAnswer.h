#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Answers the modal windows that open while it lives, so that no test waits for a click.
// Create it before the call that opens a modal dialog (QMessageBox::about, QColorDialog::getColor,
// ...). When a modal window is shown, `answer` is called with it from inside the dialog's own event
// loop; `answer` must end the dialog (accept(), reject(), done() or close()).
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QWidget *)> answer);
    ~ModalAnswer() override;

    // How many modal windows have been answered so far.
    int answered() const { return count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(QWidget *)> answer;
    int count = 0;
};
