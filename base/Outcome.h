#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why something failed, in the one line the user sees ("cannot open x.wav: No such file or
// directory"). The window shows it in a box, the renderer prints it as a line.
struct Failure {
    QString reason;
};

// What a function that can fail returns: its value, or the Failure. True when it worked, so a
// caller reads `if (!result)` the same way whether or not there is a value. `value()` and `*` only
// on success, `failure()` only on failure.
template <class T>
class Result {
public:
    Result(T value) : held(std::move(value)) {}
    Result(Failure failure) : why(std::move(failure)) {}

    explicit operator bool() const { return held.has_value(); }
    T &value() { return *held; }
    const T &value() const { return *held; }
    T &operator*() { return *held; }
    const T &operator*() const { return *held; }
    T *operator->() { return &*held; }
    const T *operator->() const { return &*held; }
    const Failure &failure() const { return *why; }

private:
    std::optional<T> held;
    std::optional<Failure> why;
};

// The same for a function that returns nothing: a default Result is success.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : why(std::move(failure)) {}

    explicit operator bool() const { return !why.has_value(); }
    const Failure &failure() const { return *why; }

private:
    std::optional<Failure> why;
};
