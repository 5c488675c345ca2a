#pragma once

#include "devices/SoundInputs.h"

#include <QByteArray>
#include <QObject>

#include <vector>

class QActionGroup;
class QMenu;

// The Record menu's "Input" submenu: radio items for "Default Input", each capture device of the
// sound server and the sound playing on each of its outputs. The list is read from the server
// each time the submenu opens, so a device plugged in later shows up. The choice lasts until the
// program ends; a chosen input that is no longer listed falls back to "Default Input". GUI thread.
class InputChoice : public QObject {
    Q_OBJECT
public:
    // Adds the submenu at the end of `parentMenu`.
    explicit InputChoice(QMenu &parentMenu);

    // The source a recording is to take; empty for the default input.
    QByteArray chosenSource() const { return chosen; }
    void fallBackToDefault();

    QMenu *menu() const { return submenu; }

private:
    void refill(std::vector<SoundInput> serverInputs);

    QMenu *submenu = nullptr;
    QActionGroup *group = nullptr;
    QByteArray chosen;
};
