#pragma once

#include "base/Outcome.h"

#include <QString>

#include <optional>

class QWidget;

// Where a Failure becomes text in the window: a warning box over `parent` titled `title`, waited
// for (modal) before the call returns. GUI thread only.

// The box says the failure's reason.
void showFailure(QWidget *parent, const QString &title, const Failure &failure);

// The box says `what` failed ("The file x could not be saved."), with the failure's reason below
// it when there is one.
void showFailure(QWidget *parent, const QString &title, const QString &what, const std::optional<Failure> &why);
