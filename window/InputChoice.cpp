/*
 * Builds the Input submenu as an exclusive QActionGroup whose items carry each source's id as
 * data. Triggering an item stores that id in `chosen`, and each opening rebuilds the items from
 * listSoundInputs, checking the one whose id matches.
 */
#include "window/InputChoice.h"

#include "devices/SoundInputs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

InputChoice::InputChoice(QMenu &parentMenu) : QObject(&parentMenu)
{
    submenu = parentMenu.addMenu(QStringLiteral("&Input"));
    group = new QActionGroup(this);
    group->setExclusive(true);
    connect(submenu, &QMenu::aboutToShow, this, [this] { refill(listSoundInputs()); });
    connect(group, &QActionGroup::triggered, this,
            [this](QAction *item) { chosen = item->data().toByteArray(); });
    // The list starts with just the default item, so the submenu has an entry before it first
    // opens.
    refill({});
}

void InputChoice::refill(std::vector<SoundInput> serverInputs)
{
    // Deleting each old action also removes it from the group and the submenu, so reopening
    // doesn't pile up items.
    for (QAction *item : group->actions())
        delete item;
    // The default item's empty source equals a cleared `chosen`, so it is checked whenever nothing
    // else is chosen.
    std::vector<SoundInput> inputs{{QStringLiteral("Default Input"), QByteArray()}};
    for (SoundInput &input : serverInputs) {
        // A '&' in a device's name is shown, not taken as a mnemonic.
        input.label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        inputs.push_back(std::move(input));
    }
    bool chosenListed = false;
    for (const SoundInput &input : inputs) {
        auto *item = new QAction(input.label, group);
        item->setCheckable(true);
        item->setData(input.source);
        if (input.source == chosen) {
            item->setChecked(true);
            chosenListed = true;
        }
        submenu->addAction(item);
    }
    if (!chosenListed)
        fallBackToDefault();
}

void InputChoice::fallBackToDefault()
{
    chosen.clear();
    const QList<QAction *> items = group->actions();
    if (!items.isEmpty())
        items.constFirst()->setChecked(true);
}
