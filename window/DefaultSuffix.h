#pragma once

#include <QString>

// The name a save dialog's answer stands for: a file name without a dot gets "." + suffix; a name
// that has a suffix of its own keeps it. Only the file name counts, so a bare name in a folder
// such as ~/my.pictures/ gets the suffix too.
QString withDefaultSuffix(const QString &path, const QString &suffix);
