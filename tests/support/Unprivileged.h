#pragma once

// While it lives, a process running as root runs as the ordinary user and group 65534, so file
// permissions bind as they do for any user (root reads and writes past them). Real and effective
// ids change together, since access() checks the real one; root keeps its saved id and gets its
// ids back at the end. For anyone else it does nothing: permissions bind already.
class Unprivileged {
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    // False when root could not give up its ids; permissions do not bind then.
    bool permissionsBind() const { return binds; }

private:
    bool switched = false;
    bool binds = true;
};
