#include "support/Unprivileged.h"

#include <unistd.h>

namespace {
constexpr unsigned ordinaryId = 65534;
}

Unprivileged::Unprivileged()
{
    if (geteuid() != 0)
        return;
    // The group first: once the user id is given up, the group can no longer be changed.
    if (setresgid(ordinaryId, ordinaryId, 0) != 0) {
        binds = false;
        return;
    }
    if (setresuid(ordinaryId, ordinaryId, 0) != 0) {
        (void)setresgid(0, 0, 0);
        binds = false;
        return;
    }
    switched = true;
}

Unprivileged::~Unprivileged()
{
    if (!switched)
        return;
    // The saved id 0 lets the user id come back first, and with it the right to change the group.
    if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0)
        _exit(70); // a test process left without root would report nonsense from here on
}
